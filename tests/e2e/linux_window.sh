#!/usr/bin/env bash
# -window: an own 1024 x 768 window titled "poromeki" with the clock in it, which a window
# manager's close request, q or Esc ends (status 0), and another key does not.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
unset XSCREENSAVER_WINDOW
e2e_start_xvfb 1280x1024x24
export XDG_CONFIG_HOME="$E2E_TMP/config"

# start NAME: the saver in its own window; sets pid and win.
start() {
  local log="$E2E_TMP/$1.log"
  "$E2E_POROMEKI" -window --no-music --verbose --mode 3 --step 0 --interval 5 2>"$log" &
  pid=$!
  e2e_track $pid
  e2e_wait_for 10 grep -q "first tick" "$log" || e2e_fail "$1: no tick: $(cat "$log")"
  win=$(xdotool search --onlyvisible --name '^(poromeki|ポロメキ)$' | head -1)
  [ -n "$win" ] || e2e_fail "$1: no window named poromeki"
  xdotool mousemove --window "$win" 500 300
}
expect_end() {
  e2e_wait_for 3 e2e_gone "$pid" || e2e_fail "$1 did not close the window"
  wait "$pid" || e2e_fail "$1: exit status $?"
  echo "ok: $1 closes it"
}

start geometry
geometry=$(xwininfo -id "$win" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
[ "$geometry" = 1024x768 ] || e2e_fail "window of $geometry, expected 1024x768"
t0=$(date +%s)
import -window "$win" "$E2E_TMP/window.png"
t1=$(date +%s)
e2e_expect_clock "$E2E_TMP/window.png" 3 "$t0" "$t1"
xdotool key a
sleep 1
e2e_alive "$pid" || e2e_fail "the key a closed the window"
echo "ok: a 1024x768 window with the clock; other keys leave it open"
xdotool key q
expect_end "q"

start escape
xdotool key Escape
expect_end "Esc"

start close
"$E2E_TEST_WINDOW" close "$win"
expect_end "the close request"
