#!/usr/bin/env bash
# One clock per XRandR monitor on Xvfb: a root window split into two monitors of different sizes
# (`xrandr --setmonitor`) gets a clock in each monitor's rectangle, read back from a screenshot cut
# to that rectangle, none astride the seam, with the clocks moving; -fullscreen follows the
# monitors when they change while it runs, -root when one goes; a window XScreenSaver gives
# (XSCREENSAVER_WINDOW) keeps one clock. The settings' monitors choice: "one across" is one clock
# over the whole root window, "main only" a clock in the primary monitor and the other black.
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
command -v xrandr >/dev/null || e2e_fail "xrandr is not installed"
e2e_start_xvfb 2304x1024x24
export XDG_CONFIG_HOME="$E2E_TMP/config"
# Hours and minutes, moving a cell a tick.
e2e_linux_settings "$XDG_CONFIG_HOME/poromeki/ポロメキ.ini" 3 5 1 0 0
monitors=("1280x1024+0+0" "1024x768+1280+128")
two_monitors() {
  xrandr --setmonitor left 1280/339x1024/271+0+0 screen >/dev/null
  xrandr --setmonitor right 1024/271x768/203+1280+128 none >/dev/null
  [ "$(xrandr --listmonitors | head -1)" = "Monitors: 2" ] || e2e_fail "$(xrandr --listmonitors)"
}

clock_in_each() { e2e_clock_in_each "$1" "${monitors[@]}"; }

# wait_clocks LOG N: the run has laid out N clocks last.
wait_clocks() {
  e2e_wait_for 10 sh -c "grep 'clock 1 of ' '$1' | tail -1 | grep -q 'of $2:'" ||
    e2e_fail "not $2 clocks: $(grep clock "$1")"
}

# -root on the two monitors.
two_monitors
"$E2E_POROMEKI" -root --no-music --verbose 2>"$E2E_TMP/root.log" &
pid=$!
e2e_track $pid
e2e_wait_for 10 grep -q "first tick" "$E2E_TMP/root.log" || e2e_fail "-root: no tick: $(cat "$E2E_TMP/root.log")"
grep -q "clock 1 of 2: 1280x1024+0+0" "$E2E_TMP/root.log" &&
  grep -q "clock 2 of 2: 1024x768+1280+128" "$E2E_TMP/root.log" ||
  e2e_fail "-root: $(grep clock "$E2E_TMP/root.log")"
sleep 2
clock_in_each root-a
sleep 3
clock_in_each root-b
echo "ok: -root shows a whole clock on each monitor, twice, as they move"
# One monitor left: one clock over the whole root window.
xrandr --delmonitor right >/dev/null
wait_clocks "$E2E_TMP/root.log" 1
grep "clock 1 of 1" "$E2E_TMP/root.log" | tail -1 | grep -q "2304x1024+0+0" ||
  e2e_fail "-root: $(grep clock "$E2E_TMP/root.log")"
kill -TERM "$pid"
wait "$pid" || e2e_fail "-root: exit status $?"
reaped "$pid"
echo "ok: with one monitor left, -root has one clock again"

# -fullscreen, started on one monitor; the second one comes while it runs.
xrandr --delmonitor left >/dev/null
"$E2E_POROMEKI" -fullscreen --no-music --verbose 2>"$E2E_TMP/full.log" &
pid=$!
e2e_track $pid
e2e_wait_for 10 grep -q "first tick" "$E2E_TMP/full.log" || e2e_fail "-fullscreen: no tick"
wait_clocks "$E2E_TMP/full.log" 1
two_monitors
wait_clocks "$E2E_TMP/full.log" 2
sleep 2
clock_in_each full
e2e_alive "$pid" || e2e_fail "-fullscreen ended: $(cat "$E2E_TMP/full.log")"
kill -TERM "$pid"
wait "$pid" || e2e_fail "-fullscreen: exit status $?"
reaped "$pid"
echo "ok: -fullscreen follows the monitors: a whole clock on each"

# The monitors choice in the settings file ([マルチモニタ] 時計の置き方): 1 one across, 3 main only.
with_choice() {
  e2e_linux_settings "$XDG_CONFIG_HOME/poromeki/ポロメキ.ini" 3 5 1 0 0
  printf '[マルチモニタ]\r\n時計の置き方=%s\r\n' "$1" | iconv -f UTF-8 -t CP932 \
    >>"$XDG_CONFIG_HOME/poromeki/ポロメキ.ini"
}
# black PNG GEOMETRY: the screenshot is black all over GEOMETRY.
black() {
  [ "$(convert "$1" -crop "$2" +repage -format '%[fx:maxima]' info:)" = 0 ]
}
xrandr --delmonitor left >/dev/null 2>&1 || true
xrandr --delmonitor right >/dev/null 2>&1 || true
xrandr --setmonitor left 1280/339x1024/271+0+0 screen >/dev/null
xrandr --setmonitor '*right' 1024/271x768/203+1280+128 none >/dev/null
xrandr --listmonitors | grep -q '^ *[0-9]: +\?\*right ' || e2e_fail "no primary right: $(xrandr --listmonitors)"
# shows_choice TARGET VALUE NAME SAID AREA: the saver on TARGET with the choice VALUE says SAID
# ("monitors: ...") and has its one clock on AREA, read back from the screen.
shows_choice() {
  local target=$1 value=$2 name=$3 said=$4 area=$5 log="$E2E_TMP/$3$1.log" pid
  with_choice "$value"
  "$E2E_POROMEKI" "$target" --no-music --verbose 2>"$log" &
  pid=$!
  e2e_track $pid
  e2e_wait_for 10 grep -q "first tick" "$log" || e2e_fail "$target: no tick"
  grep -q "monitors: $said" "$log" &&
    [ "$(grep "clock 1 of" "$log" | tail -1)" = "poromeki: clock 1 of 1: $area" ] ||
    e2e_fail "$said, $target: $(grep -E "clock|monitors" "$log")"
  sleep 1
  e2e_clock_in_each "$name$target" "$area"
  [ "$name" != main ] || black "$E2E_TMP/main$target.png" 1280x1024+0+0 ||
    e2e_fail "main only, $target: the other monitor is not black"
  kill -TERM "$pid"
  wait "$pid" || e2e_fail "$said, $target: exit status $?"
  reaped "$pid"
}
for target in -root -fullscreen; do
  shows_choice "$target" 1 across "one across" 2304x1024+0+0
  echo "ok: one across, $target: one clock over the whole root window"
  shows_choice "$target" 3 main "main only" 1024x768+1280+128
  echo "ok: main only, $target: a clock on the primary monitor, the other black"
done

# XScreenSaver's window for one monitor (here a window over both): one clock.
e2e_test_window 2304x1024
XSCREENSAVER_WINDOW=$E2E_WINDOW_ID "$E2E_POROMEKI" -root --no-music --verbose --ticks 2 \
  2>"$E2E_TMP/xss.log" || e2e_fail "XSCREENSAVER_WINDOW: $(cat "$E2E_TMP/xss.log")"
[ "$(grep -c "clock " "$E2E_TMP/xss.log")" -eq 1 ] && grep -q "clock 1 of 1: 2304x1024+0+0" "$E2E_TMP/xss.log" ||
  e2e_fail "XSCREENSAVER_WINDOW: $(grep clock "$E2E_TMP/xss.log")"
echo "ok: XScreenSaver's window keeps one clock"

