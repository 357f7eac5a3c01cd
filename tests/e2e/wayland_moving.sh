#!/usr/bin/env bash
# A moving clock leaves nothing behind, whichever way the saver's surface is shown in headless
# sway with its own damage tracking: -window (a tiled toplevel), a full-screen toplevel
# (--no-layer-shell) and the layer-shell overlays, the clock's glyphs in subsurfaces over a
# stretched black buffer each time. The hours and minutes bounce one cell a tick, and the 12-hour
# clock runs leftwards three cells a tick and comes back at the right edge, ten ticks a second; every
# screenshot over many ticks shows a sharp clock of the current time and not one lit pixel outside
# its current cells (no glyph's subsurface stays where it was or where it is no longer shown).
set -euo pipefail
source "$(dirname "$0")/wayland_lib.sh"
e2e_start_sway 3456x400 3456x800@2

for case in window:3 window:1 toplevel:3 toplevel:1 overlay:3 overlay:1; do
  way=${case%:*} mode=${case#*:} ini="$E2E_TMP/mode-${case#*:}.ini" step=1
  [ "$mode" = 3 ] || step=3
  e2e_linux_settings "$ini" "$mode" 1 "$step" 0 1
  case $way in
    window) args=(-window) outputs=(HEADLESS-1:32) ;;
    toplevel) args=(-fullscreen --no-layer-shell) outputs=(HEADLESS-1:32 HEADLESS-2:64) ;;
    overlay) args=(-fullscreen) outputs=(HEADLESS-1:32 HEADLESS-2:64) ;;
  esac
  e2e_start_saver "$way-$mode" "${args[@]}" --settings "$ini"
  e2e_wait_log "$way-$mode" "buffers: the clock's glyphs in subsurfaces"
  e2e_wait_log "$way-$mode" "first tick"
  e2e_wait_log "$way-$mode" "surface 3456x400 at scale 1 (buffer 3456x400)"
  [ $way = window ] || e2e_wait_log "$way-$mode" "surface 1728x400 at scale 2 (buffer 3456x800)"
  sleep 1  # the pointer's cursor hidden (hide_cursor)
  declare -A places=()
  whole=0
  # Until the clock has been read whole often enough, at several places (the 12-hour clock first
  # runs off the left edge and comes back at the right one): at most 200 screenshots.
  for ((i = 0; i < 200 && (whole < 12 || ${#places[@]} < 5); i++)); do
    for at in "${outputs[@]}"; do
      status=0
      e2e_check_moving_clock "$way-$mode" "${at%:*}" "$mode" "${at#*:}" || status=$?
      [ $status = 0 ] || [ $status = 3 ] || exit $status
      [ $status = 3 ] && continue
      whole=$((whole + 1))
      places["${at%:*} $X"]=1
    done
  done
  [ "$whole" -ge 12 ] && [ "${#places[@]}" -ge 5 ] ||
    e2e_fail "$way, layout $mode: the clock was read whole only $whole times, at ${#places[@]} places (pixels lit beside it keep it from being found)"
  kill -TERM "$SAVER_PID"
  e2e_saver_ends "$way-$mode"
  echo "ok: $way, layout $mode: a sharp clock and nothing else in $whole screenshots, at ${#places[@]} places"
done
