#!/usr/bin/env bash
# The Linux saver on Xvfb at the slowest interval the settings allow (100: a tick every ten
# seconds) shows the clock at once, read back from a screenshot taken within a few seconds of its
# window: full screen, in a window of its own, and on the root window. The clock is back at once,
# not at the next tick, where the server laid the background over it: the window uncovered (a
# white window over it destroyed), an own window resized, a foreign window unmapped and mapped
# again.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
unset XSCREENSAVER_WINDOW

e2e_start_xvfb 1728x400x24
# With seconds where the screen is wide enough; an own window is 1024 pixels wide: hours and
# minutes.
e2e_linux_settings "$E2E_TMP/2.ini" 2 100 0 0 1
e2e_linux_settings "$E2E_TMP/3.ini" 3 100 0 0 1

shoot() { import -window root "png:$1" 2>/dev/null; }
# uncover NAME MODE: a white window over the clock's top left, then destroyed; the clock is back
# within a few seconds (while the window is there, or where it was left black, it cannot be read).
uncover() {
  e2e_test_window 600x300 white
  e2e_window_command destroy
  e2e_expect_clock_at_once "$1, uncovered" 4 "$2" "$(date +%s)" "$E2E_TMP/$1-uncovered.png" 32 shoot
}

for case in -fullscreen:2 -window:3 -root:2; do
  target=${case%:*} mode=${case#*:} name=${target#-}
  log="$E2E_TMP/$name.log"
  "$E2E_POROMEKI" --settings "$E2E_TMP/$mode.ini" --verbose "$target" 2>"$log" &
  pid=$!
  e2e_track $pid
  e2e_wait_for 20 grep -q "^poromeki: window 0x" "$log" || e2e_fail "$name: no window: $(cat "$log")"
  seen=$(date +%s)
  grep -q "timer period 10000 ms" "$log" || e2e_wait_for 5 grep -q "timer period 10000 ms" "$log" ||
    e2e_fail "$name: not the ten-second period: $(cat "$log")"
  e2e_expect_clock_at_once "$name" 6 "$mode" "$seen" "$E2E_TMP/$name.png" 32 shoot
  grep -q "first tick after" "$log" || e2e_fail "$name: the log has no first tick: $(cat "$log")"
  uncover "$name" "$mode"
  if [ "$name" = window ]; then
    xdotool windowsize --sync "$(sed -n 's/^poromeki: window \(0x[0-9a-f]*\),.*/\1/p' "$log")" 1200 420
    e2e_expect_clock_at_once "window, resized" 4 3 "$(date +%s)" "$E2E_TMP/resized.png" 32 shoot
  fi
  grep -q "picture drawn again" "$log" || e2e_fail "$name: nothing drawn again: $(cat "$log")"
  kill -TERM "$pid"
  wait "$pid" || e2e_fail "$name: exit status $? after SIGTERM"
done

# A foreign window (as XScreenSaver's) unmapped and mapped again: its contents are gone.
e2e_test_window 1728x400 black
"$E2E_POROMEKI" --settings "$E2E_TMP/2.ini" --verbose -window-id "$E2E_WINDOW_ID" 2>"$E2E_TMP/id.log" &
pid=$!
e2e_track $pid
e2e_expect_clock_at_once "window-id" 6 2 "$(date +%s)" "$E2E_TMP/id.png" 32 shoot
xdotool windowunmap --sync "$E2E_WINDOW_ID"
xdotool windowmap --sync "$E2E_WINDOW_ID"
e2e_expect_clock_at_once "window-id, mapped again" 4 2 "$(date +%s)" "$E2E_TMP/id-mapped.png" 32 shoot
kill -TERM "$pid"
wait "$pid" || e2e_fail "window-id: exit status $? after SIGTERM"
echo "PASS: the clock at once, full screen, in a window and on the root window, and back at once"
echo "after it was uncovered, resized, or unmapped and mapped again"
