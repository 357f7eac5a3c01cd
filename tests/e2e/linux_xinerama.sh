#!/usr/bin/env bash
# One clock per Xinerama head where XRandR lists fewer monitors: Xephyr +xinerama with two screens
# has two heads but one RandR monitor. -root and -fullscreen each show a whole clock inside each
# head, read back from a screenshot cut to the head (none astride the seam at x = 1280), also after
# RandR's notices, which give the first head's size for the whole screen.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
unset XSCREENSAVER_WINDOW
command -v Xephyr >/dev/null || e2e_fail "Xephyr is not installed (package xserver-xephyr)"
e2e_start_xvfb 2400x1100x24
e2e_start_xephyr 1280x1024 1024x768
export XDG_CONFIG_HOME="$E2E_TMP/config"
# Hours and minutes, moving a cell a tick.
e2e_linux_settings "$XDG_CONFIG_HOME/poromeki/ポロメキ.ini" 3 5 1 0 0
heads=("1280x1024+0+0" "1024x768+1280+0")
# The server as the test expects it: two heads, fewer RandR monitors.
xdpyinfo -ext XINERAMA | grep -q "head #1: 1024x768 @ 1280,0" ||
  e2e_fail "Xephyr has not the two heads: $(xdpyinfo -ext XINERAMA | grep head)"
[ "$(xrandr --listmonitors | head -1)" = "Monitors: 1" ] ||
  e2e_fail "RandR lists other monitors: $(xrandr --listmonitors)"

clock_in_each() { e2e_clock_in_each "$1" "${heads[@]}"; }

for target in -root -fullscreen; do
  log="$E2E_TMP/saver$target.log"
  "$E2E_POROMEKI" "$target" --no-music --verbose 2>"$log" &
  pid=$!
  e2e_track $pid
  e2e_wait_for 10 grep -q "first tick" "$log" || e2e_fail "$target: no tick: $(cat "$log")"
  grep -q "clock 1 of 2: 1280x1024+0+0" "$log" && grep -q "clock 2 of 2: 1024x768+1280+0" "$log" ||
    e2e_fail "$target: not a clock per head: $(grep clock "$log")"
  sleep 2
  clock_in_each "a$target"
  sleep 3
  clock_in_each "b$target"
  e2e_alive "$pid" || e2e_fail "$target ended: $(cat "$log")"
  if [ "$target" = -root ]; then
    # A RandR monitor set and taken away again: the notices give Xephyr's RandR screen, the
    # first head only, also in the root's configure notice; the clocks stay one per head.
    xrandr --setmonitor moved 1280/339x1024/271+0+0 default >/dev/null 2>&1 ||
      e2e_fail "xrandr --setmonitor"
    xrandr --delmonitor moved >/dev/null 2>&1 || e2e_fail "xrandr --delmonitor"
    e2e_wait_for 10 grep -q "the screen is 2304x1024" "$log" ||
      e2e_fail "-root: the RandR notice was not seen: $(cat "$log")"
    sleep 1 # (the root's configure notice follows the RandR one)
    [ "$(grep "clock 1 of" "$log" | tail -1)" = "poromeki: clock 1 of 2: 1280x1024+0+0" ] ||
      e2e_fail "-root after a RandR notice: $(grep clock "$log")"
    clock_in_each "c$target"
    echo "ok: -root keeps a clock on each head after a RandR notice"
  fi
  kill -TERM "$pid"
  wait "$pid" || e2e_fail "$target: exit status $?"
  echo "ok: $target shows a whole clock on each Xinerama head, twice, as they move"
done
