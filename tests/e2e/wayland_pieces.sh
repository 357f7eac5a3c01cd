#!/usr/bin/env bash
# The picture of a moving clock as the compositor puts it together, read back with grim, in both
# ways of drawing: the glyphs in subsurfaces over a small stretched black buffer (sway offers the
# viewporter) and full-size buffers (POROMEKI_WAYLAND_NO_VIEWPORTER=1, as on a compositor
# without it). Two outputs, the second at scale 2; the hours and minutes bouncing one cell a
# tick; each screenshot shows a sharp clock of the current time wherever it stands and nothing
# lit anywhere else (no trace of where it was), and the clock moves. Then the 24-hour clock with
# --scale 1 on the scale-2 output, re-entering at random heights (between logical pixels too),
# until it is seen whole. The pieces' buffers stay less than a full-size one.
# At the end the outputs are released (wl_output.release).
set -euo pipefail
source "$(dirname "$0")/wayland_lib.sh"
e2e_start_sway 1728x400 3456x800@2

ini="$E2E_TMP/bounce.ini"
e2e_linux_settings "$ini" 3 5 1 0 1
for way in pieces full; do
  if [ $way = pieces ]; then
    e2e_start_saver $way -fullscreen --settings "$ini"
    e2e_wait_log $way "buffers: the clock's glyphs in subsurfaces"
  else
    e2e_spawn_logged_as_user "$E2E_TMP/$way.log" env POROMEKI_WAYLAND_NO_VIEWPORTER=1 \
      "$E2E_POROMEKI" --verbose -fullscreen --settings "$ini"
    SAVER_PID=$E2E_SPAWNED
    e2e_wait_log $way "buffers: full size"
  fi
  e2e_wait_log $way "first tick"
  e2e_wait_log $way "surface 1728x400 at scale 2 (buffer 3456x800)"
  e2e_wait_log $way "surface 1728x400 at scale 1 (buffer 1728x400)"
  sleep 1
  declare -A first=() last=()
  for ((i = 0; i < 5; i++)); do
    e2e_check_moving_clock $way HEADLESS-1 3 32 || e2e_fail "$way: no whole clock on HEADLESS-1"
    last[1]=$X
    e2e_check_moving_clock $way HEADLESS-2 3 64 || e2e_fail "$way: no whole clock on HEADLESS-2"
    last[2]=$X
    [ -n "${first[1]:-}" ] || { first[1]=${last[1]}; first[2]=${last[2]}; }
    sleep 0.7
  done
  [ "${first[1]}" != "${last[1]}" ] && [ "${first[2]}" != "${last[2]}" ] ||
    e2e_fail "$way: the clocks did not move (${first[1]} ${last[1]}, ${first[2]} ${last[2]})"
  kill -TERM "$SAVER_PID"
  e2e_saver_ends "$way"
  summary=$(grep -o "surfaces of [0-9]* bytes, [0-9]* buffers of [0-9]* bytes" "$E2E_TMP/$way.log") ||
    e2e_fail "$way: no summary: $(tail -3 "$E2E_TMP/$way.log")"
  read -r surface kept <<<"$(awk '{ print $3, $8 }' <<<"$summary")"
  if [ $way = pieces ]; then
    # Both outputs' surfaces (2.8 + 11.1 MB, the clock a large part of them): the pieces'
    # buffers, two or three a glyph, less than one full-size buffer each (where the full-size
    # way keeps two or three). Two a glyph of wide digits ("20:02") are more than half of one.
    [ "$kept" -lt "$surface" ] || e2e_fail "pieces: $kept bytes of buffers for $surface"
  else
    [ "$kept" -ge "$surface" ] || e2e_fail "full: $kept bytes of buffers for $surface"
  fi
  echo "ok: $way: a sharp moving clock on both outputs, nothing else lit; $kept bytes of buffers for surfaces of $surface"
done

# Sprites at scale 1 on the scale-2 output: cells of 32 buffer pixels, random heights.
ini="$E2E_TMP/slide.ini"
e2e_linux_settings "$ini" 2 5 4 0 1
e2e_start_saver odd -fullscreen --scale 1 --settings "$ini"
e2e_wait_log odd "first tick"
seen=0
for ((i = 0; i < 60 && seen < 3; i++)); do
  sleep 0.5
  # (a clock partly off the output is not read)
  if e2e_check_moving_clock odd HEADLESS-2 2 32; then seen=$((seen + 1)); fi
done
[ "$seen" -ge 3 ] || e2e_fail "odd: the 24-hour clock was not seen whole on HEADLESS-2"
kill -TERM "$SAVER_PID"
e2e_saver_ends odd
echo "ok: the 24-hour clock in 32-pixel cells at buffer scale 2: sharp and alone wherever it stood"

# The outputs, bound at version 3, are released at the end, not merely forgotten.
e2e_spawn_logged_as_user "$E2E_TMP/release.log" env WAYLAND_DEBUG=client "$E2E_POROMEKI" \
  -fullscreen --no-music --ticks 2
SAVER_PID=$E2E_SPAWNED
e2e_saver_ends release 15
released=$(grep -c -- '-> wl_output@[0-9]*\.release()' "$E2E_TMP/release.log" || true)
[ "$released" -eq 2 ] || e2e_fail "$released of the 2 outputs released: $(grep wl_output "$E2E_TMP/release.log" | tail -4)"
echo "ok: both outputs released with wl_output.release"
