#!/usr/bin/env bash
# The Wayland saver's closing rules in headless sway, full screen on two outputs (one at scale
# 2): a key (wtype, a virtual keyboard), a click and a pointer move of more than 4 pixels each end
# it with status 0; pointer drifts of 2 pixels do not. The same with the xdg-shell fallback
# (--no-layer-shell), which covers an output with one full-screen toplevel and shows the clock.
set -euo pipefail
source "$(dirname "$0")/wayland_lib.sh"
e2e_start_sway 1728x400 3456x800@2
ini="$E2E_TMP/s.ini"
e2e_linux_settings "$ini" 2 1 0 0 1
e2e_pointer_start

for shell in layer xdg; do
  args=(-fullscreen --settings "$ini")
  [ $shell = layer ] || args+=(--no-layer-shell)
  for input in key click move; do
    name="$shell-$input"
    e2e_start_saver "$name" "${args[@]}"
    e2e_wait_log "$name" "first tick"
    if [ $shell = xdg ]; then
      e2e_wait_log "$name" "one full-screen toplevel (xdg-shell)"
      [ "$(e2e_log_count "$name" "an overlay")" -eq 0 ] || e2e_fail "--no-layer-shell made overlays"
      if [ $input = key ]; then
        e2e_wait_log "$name" "surface 1728x400 at scale 1 (buffer 1728x400), xdg-shell"
        sleep 0.5
        e2e_expect_output_clock "$name" HEADLESS-1 2 32
      fi
    fi
    # Drifts of up to 2 pixels from where the pointer was, back to it: no end.
    e2e_pointer move 2 0 wait 300 move 0 2 wait 300 move -2 -2 wait 300 move -2 -2 wait 300 move 2 2
    sleep 0.5
    e2e_alive "$SAVER_PID" || e2e_fail "$name: a 2-pixel drift ended the saver: $(cat "$E2E_TMP/$name.log")"
    case $input in
      key) e2e_key_until_end "$name" a ;;
      click) e2e_pointer click ;;
      move) e2e_pointer move 3 0 wait 200 move 3 0 ;;  # 6 pixels in two steps
    esac
    e2e_saver_ends "$name"
    case $input in key) why="a key" ;; click) why="a button" ;; move) why="a pointer move" ;; esac
    grep -q "ending: $why" "$E2E_TMP/$name.log" ||
      e2e_fail "$name: ended for another reason: $(tail -3 "$E2E_TMP/$name.log")"
    echo "ok: $shell shell: 2-pixel drifts do not end it, a $input does"
  done
done
e2e_pointer_stop
