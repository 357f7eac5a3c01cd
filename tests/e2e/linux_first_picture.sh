#!/usr/bin/env bash
# The Linux saver on Xvfb at the slowest interval the settings allow (100: a tick every ten
# seconds) shows the clock at once, read back from a screenshot taken within a few seconds of its
# window: full screen, in a window of its own, and on the root window.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
unset XSCREENSAVER_WINDOW

e2e_start_xvfb 1728x400x24
# With seconds where the screen is wide enough; an own window is 1024 pixels wide: hours and
# minutes.
e2e_linux_settings "$E2E_TMP/2.ini" 2 100 0 0 1
e2e_linux_settings "$E2E_TMP/3.ini" 3 100 0 0 1

shoot() { import -window root "png:$1" 2>/dev/null; }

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
  kill -TERM "$pid"
  wait "$pid" || e2e_fail "$name: exit status $? after SIGTERM"
done
echo "PASS: the clock at once, full screen, in a window and on the root window"
