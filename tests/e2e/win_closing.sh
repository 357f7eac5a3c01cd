#!/usr/bin/env bash
# Closing the full-screen saver under Wine: a key, a click and a real mouse move each end the
# process within a few seconds; the move Wine sends when the window appears, and a drift of two
# pixels, do not. A second start while the saver runs leaves the first one alone and ends. The
# saver never writes the settings file.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/win_lib.sh"

e2e_start_xvfb 1024x768x24
e2e_wine_prefix
win_settings 3 5 0 0 1
settings_sum=$(md5sum <"$(win_settings_file)")

# Starts the saver with the pointer at the middle of the screen and waits until it draws.
start_saver() {
  xdotool mousemove 512 384
  win_start "$WIN_SCR" /s
  e2e_wait_for 30 win_running poromeki.scr || e2e_fail "$1: the saver did not start"
  e2e_wait_for 30 win_lit || e2e_fail "$1: the clock did not appear"
  # Well past Wine's synthetic move (about 50 ms after the window appears).
  sleep 1
  win_running poromeki.scr || e2e_fail "$1: the saver closed on its own at start-up"
}

expect_closed_by() {
  local what=$1
  shift
  start_saver "$what"
  "$@"
  e2e_wait_for 5 win_gone poromeki.scr || e2e_fail "$what did not close the saver"
  echo "closed by $what"
}

expect_still_running_after() {
  local what=$1
  shift
  "$@"
  # Two seconds in which the saver must stay.
  sleep 2
  win_running poromeki.scr || e2e_fail "$what closed the saver"
  echo "still running after $what"
}

expect_closed_by "a key" xdotool key a
expect_closed_by "a click" xdotool click 1
expect_closed_by "a right click" xdotool click 3

start_saver "a small drift"
expect_still_running_after "a drift of two pixels" xdotool mousemove 514 386
first=$(win_pid_of poromeki.scr)
win_start "$WIN_SCR" /s
second_launcher=$WIN_LAUNCHER
e2e_wait_for 15 bash -c "! kill -0 $second_launcher 2>/dev/null" ||
  e2e_fail "a second start did not end while the first one runs"
[ "$(win_pid_of poromeki.scr)" = "$first" ] || e2e_fail "the second start replaced the first"
echo "a second start ended and left the first running"
xdotool mousemove 600 450
e2e_wait_for 5 win_gone poromeki.scr || e2e_fail "a mouse move did not close the saver"
echo "closed by a mouse move"

[ "$(md5sum <"$(win_settings_file)")" = "$settings_sum" ] || e2e_fail "the saver wrote the settings file"
echo "PASS: closing on input"
