#!/usr/bin/env bash
# -fullscreen on Xvfb: a key, a click and a mouse move (xdotool, real input events) each end the
# saver within a few seconds with status 0; a pointer move of one pixel does not.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
unset XSCREENSAVER_WINDOW
e2e_start_xvfb 1024x768x24

# start_fullscreen NAME: runs the saver full screen and waits until it has taken the input.
start_fullscreen() {
  local log="$E2E_TMP/$1.log"
  "$E2E_POROMEKI" -fullscreen --no-music --verbose 2>"$log" &
  pid=$!
  E2E_PIDS+=($pid)
  e2e_wait_for 10 grep -q "keyboard and pointer taken" "$log" ||
    e2e_fail "$1: the full-screen window did not take the input: $(cat "$log")"
  e2e_wait_for 10 grep -q "first tick" "$log" || e2e_fail "$1: no tick"
}

expect_end() {
  local name=$1
  e2e_wait_for 3 e2e_gone "$pid" ||
    e2e_fail "$name did not end the full-screen saver"
  wait "$pid" || e2e_fail "$name: exit status $?"
  echo "ok: $name ends it"
}

for input in key click move; do
  start_fullscreen "$input"
  # A pointer that trembles by a pixel is no reason to end.
  xdotool mousemove_relative -- 1 0
  sleep 0.5
  xdotool mousemove_relative -- -1 1
  sleep 1
  e2e_alive "$pid" || e2e_fail "a one-pixel move ended the saver"
  case $input in
    key) xdotool key a ;;
    click) xdotool click 1 ;;
    move) xdotool mousemove_relative -- 40 30 ;;
  esac
  expect_end "$input"
done
echo "ok: one-pixel moves did not end it"
