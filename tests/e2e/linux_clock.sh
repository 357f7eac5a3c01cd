#!/usr/bin/env bash
# The Linux saver on Xvfb draws the current time, read back cell by cell from a screenshot, in
# each layout, on the root window and on a foreign window given by -window-id, at 24-bit,
# 16-bit and 8-bit (colour-mapped) depth; a foreign window that grows is followed.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
unset XSCREENSAVER_WINDOW

# run_and_read DEPTH MODE WHAT ARGS...: starts the saver, waits until it ticks, reads the clock.
run_and_read() {
  local depth=$1 mode=$2 what=$3
  shift 3
  local ini="$E2E_TMP/$depth-$mode.ini" log="$E2E_TMP/$depth-$mode-$what.log"
  e2e_linux_settings "$ini" "$mode" 1 0 0 1
  "$E2E_POROMEKI" --settings "$ini" --verbose "$@" 2>"$log" &
  local pid=$!
  e2e_track $pid
  e2e_wait_for 10 grep -q "first tick" "$log" || e2e_fail "$what: no tick: $(cat "$log")"
  grep -q "mode $mode, interval 1, step 0, music 0" "$log" || e2e_fail "settings not read: $(cat "$log")"
  local png="$E2E_TMP/$depth-$mode-$what.png"
  e2e_wait_for_clock 10 "$png" "$mode" 0 0 import -window root
  kill -TERM "$pid"
  wait "$pid" || e2e_fail "$what: exit status $? after SIGTERM"
  echo "ok: depth $depth, layout $mode, $what: $("$E2E_READ_CLOCK" "$png")"
}

for depth in 24 16 8; do
  # Wide enough for the 12-hour layout (53 cells of 32 pixels).
  rm -f "$E2E_TMP/displayfd"
  e2e_start_xvfb "1728x400x$depth"
  for mode in 1 2 3; do
    run_and_read "$depth" "$mode" root -root
    # A white foreign window: the saver paints it black and draws on it.
    e2e_test_window 1700x330 white
    run_and_read "$depth" "$mode" window-id -window-id "$E2E_WINDOW_ID"
    e2e_window_command destroy
  done
done

# A foreign window that starts narrow and grows: the clock is drawn to the new width.
e2e_test_window 300x330 black
ini="$E2E_TMP/grow.ini"
e2e_linux_settings "$ini" 2 1 0 0 1
"$E2E_POROMEKI" --settings "$ini" --verbose --window-id "$E2E_WINDOW_ID" 2>"$E2E_TMP/grow.log" &
pid=$!
e2e_track $pid
e2e_wait_for 10 grep -q "first tick" "$E2E_TMP/grow.log" || e2e_fail "no tick"
e2e_window_command "resize 1300 330"
e2e_wait_for_log "$E2E_TMP/grow.log" "picture drawn again" || e2e_fail "not drawn again: $(cat "$E2E_TMP/grow.log")"
e2e_wait_for_clock 10 "$E2E_TMP/grow.png" 2 0 0 import -window root
kill -TERM "$pid"
wait "$pid"
echo "ok: a growing foreign window is followed"
