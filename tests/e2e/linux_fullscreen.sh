#!/usr/bin/env bash
# -fullscreen on Xvfb: a key, a click and a mouse move (xdotool, real input events) each end the
# saver within a few seconds with status 0; the pointer may wander up to 4 pixels in x and in y
# from where it was when the saver took it (1-pixel and 4-pixel moves do not end it), and a move of
# 5 pixels in either direction does. -root takes no input: a move leaves it running.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
# reaped PID: PID has been waited for; its number may go to another process now, so the test's
# end must not signal it.
reaped() {
  local p kept=()
  for p in "${E2E_PIDS[@]}"; do [ "$p" = "$1" ] || kept+=("$p"); done
  E2E_PIDS=("${kept[@]}")
}
unset XSCREENSAVER_WINDOW
e2e_start_xvfb 1024x768x24

# start_fullscreen NAME: runs the saver full screen and waits until it has taken the input.
start_fullscreen() {
  local log="$E2E_TMP/$1.log"
  "$E2E_POROMEKI" -fullscreen --no-music --verbose 2>"$log" &
  pid=$!
  e2e_track $pid
  e2e_wait_for 10 grep -q "keyboard and pointer taken" "$log" ||
    e2e_fail "$1: the full-screen window did not take the input: $(cat "$log")"
  e2e_wait_for 10 grep -q "first tick" "$log" || e2e_fail "$1: no tick"
}

expect_end() {
  local name=$1
  e2e_wait_for 3 e2e_gone "$pid" ||
    e2e_fail "$name did not end the full-screen saver"
  wait "$pid" || e2e_fail "$name: exit status $?"
  reaped "$pid"
  echo "ok: $name ends it"
}

# at X Y: moves the pointer to X,Y (absolute, so no acceleration) and checks that it is there.
at() {
  xdotool mousemove "$1" "$2"
  local where
  where=$(xdotool getmouselocation --shell | grep -E '^[XY]=' | tr '\n' ' ')
  [ "$where" = "X=$1 Y=$2 " ] || e2e_fail "the pointer is at $where, not at $1,$2"
}

for input in key click move move5x move5y; do
  at 500 400
  start_fullscreen "$input"
  grep -q "pointer at 500,400" "$E2E_TMP/$input.log" || e2e_fail "$input: $(cat "$E2E_TMP/$input.log")"
  # A pointer that trembles by a pixel, or wanders up to 4 in x and in y, is no reason to end.
  for position in "501 400" "500 401" "499 399" "504 400" "500 396" "496 404" "504 404"; do
    at $position
    sleep 0.3
  done
  sleep 0.7
  e2e_alive "$pid" || e2e_fail "a move within 4 pixels ended the saver: $(cat "$E2E_TMP/$input.log")"
  case $input in
    key) xdotool key a ;;
    click) xdotool click 1 ;;
    move) xdotool mousemove_relative -- 40 30 ;;
    move5x) at 495 400 ;;
    move5y) at 504 405 ;;
  esac
  expect_end "$input"
done
echo "ok: moves within 4 pixels did not end it, 5-pixel moves did"

# -root: drawn on, its input left alone; a pointer move does not end it.
"$E2E_POROMEKI" -root --no-music --verbose 2>"$E2E_TMP/root.log" &
pid=$!
e2e_track $pid
e2e_wait_for 10 grep -q "first tick" "$E2E_TMP/root.log" || e2e_fail "-root: no tick"
at 600 500
xdotool click 1
sleep 1
e2e_alive "$pid" || e2e_fail "-root ended on input: $(cat "$E2E_TMP/root.log")"
kill -TERM "$pid"
wait "$pid" || e2e_fail "-root: exit status $?"
reaped "$pid"
echo "ok: -root is not ended by pointer moves or clicks"
