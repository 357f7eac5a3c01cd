#!/usr/bin/env bash
# The full-screen saver under Wine on two monitors (Xephyr with Xinerama and RandR off: 1280 x 800
# and 1024 x 768 beside it), in each monitor choice, read back from screenshots cut to each
# monitor: one clock across the virtual screen (no value in the file, and "one across"); a whole
# clock inside each monitor, twice as they move, none astride the seam ("each"); a clock on the
# main monitor and the other one black ("main only"). A key on either monitor's window ends the
# saver; a second start while it runs ends and leaves it running; WM_DISPLAYCHANGE with the same
# monitors keeps a clock on each. POROMEKI_SHOTS, when set, is where the screenshots of "each" and "main only" go.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/win_lib.sh"
command -v Xephyr >/dev/null || e2e_fail "Xephyr is not installed (package xserver-xephyr)"

e2e_start_xvfb 2400x900x24
e2e_start_xephyr -extension RANDR 1280x800 1024x768
e2e_wine_prefix
heads=("1280x800+0+0" "1024x768+1280+0")
xdpyinfo -ext XINERAMA | grep -q "head #1: 1024x768 @ 1280,0" ||
  e2e_fail "Xephyr has not the two heads: $(xdpyinfo -ext XINERAMA | grep head)"

# settings STEP [CHOICE]: hours and minutes, a tick every half second, no music; the monitor
# choice appended when given.
settings() {
  win_settings 3 5 "$1" 0 0
  if [ -n "${2:-}" ]; then
    printf '[マルチモニタ]\r\n時計の置き方=%s\r\n' "$2" | iconv -f UTF-8 -t CP932 >>"$(win_settings_file)"
  fi
}

start_saver() {
  xdotool mousemove 10 10
  win_start "$WIN_SCR" /s
  e2e_wait_for 30 win_running poromeki.scr || e2e_fail "$1: the saver did not start"
  e2e_wait_for 30 win_lit "${heads[0]}" || e2e_fail "$1: no clock appeared on the main monitor"
  sleep 1
}

stop_saver() {
  wineserver -k
  e2e_wait_for 10 win_gone poromeki.scr || e2e_fail "$1: the saver did not end"
}

# The clock at the top-left corner of a monitor, standing still (step 0).
still_clock_at() {
  local name=$1 geometry=$2 t0 t1
  t0=$(date +%s)
  win_shot "$E2E_TMP/$name.png" "$geometry"
  t1=$(date +%s)
  e2e_expect_clock "$E2E_TMP/$name.png" 3 "$t0" "$t1"
  echo "$name: the clock at the top-left corner of $geometry"
}

black() {
  local name=$1 geometry=$2 shot
  for shot in 1 2 3; do
    win_lit "$geometry" && e2e_fail "$name: $geometry is not black"
    sleep 0.5
  done
  echo "$name: $geometry stays black"
}

# One across, as without a value: one clock at the virtual screen's corner, none on the second
# monitor.
for choice in "" 1; do
  name="one-across${choice:+-key}"
  settings 0 "$choice"
  start_saver "$name"
  still_clock_at "$name" "${heads[0]}"
  black "$name" "${heads[1]}"
  stop_saver "$name"
done

# Each: a clock of its own on each monitor, standing still at each one's corner, and moving.
settings 0 2
start_saver each-still
still_clock_at each-still-1 "${heads[0]}"
e2e_wait_for 10 win_lit "${heads[1]}" || e2e_fail "each: the second monitor stays black"
still_clock_at each-still-2 "${heads[1]}"
# One saver at a time: a second start brings the running one to the front and ends.
win_start "$WIN_SCR" /s
second=$WIN_LAUNCHER
launcher_gone() { ! kill -0 "$second" 2>/dev/null; }
e2e_wait_for 30 launcher_gone || e2e_fail "a second start did not end"
win_running poromeki.scr || e2e_fail "a second start ended the running saver"
still_clock_at each-still-again-1 "${heads[0]}"
still_clock_at each-still-again-2 "${heads[1]}"
stop_saver each-still
settings 1 2
start_saver each
e2e_clock_in_each each-a "${heads[@]}"
# Told that the display changed (the monitors are the same), the saver keeps a clock on each.
[ "$(wine "$WIN_BIN/dialog-driver.exe" displaychange 2>/dev/null | tr -d '\r')" = "displaychange sent" ] ||
  e2e_fail "each: could not send WM_DISPLAYCHANGE"
sleep 2
win_running poromeki.scr || e2e_fail "each: the saver ended on WM_DISPLAYCHANGE"
e2e_clock_in_each each-b "${heads[@]}"
[ -z "${POROMEKI_SHOTS:-}" ] || cp "$E2E_TMP/each-b.png" "$POROMEKI_SHOTS/windows-each-monitor.png"
stop_saver each

# Main only: the clock moves on the main monitor; the other stays black.
settings 1 3
start_saver main
e2e_clock_in_each main-a "${heads[0]}"
black main "${heads[1]}"
e2e_clock_in_each main-b "${heads[0]}"
[ -z "${POROMEKI_SHOTS:-}" ] || cp "$E2E_TMP/main-b.png" "$POROMEKI_SHOTS/windows-main-monitor.png"
stop_saver main

# A key on either monitor's window ends the saver (both windows go).
settings 0 2
for head in 0 1; do
  start_saver "key-$head"
  e2e_wait_for 10 win_lit "${heads[1]}" || e2e_fail "key-$head: the second monitor stays black"
  geometry=${heads[$head]}
  x=${geometry#*+}
  x=${x%+*}
  window=""
  for id in $(xdotool search --onlyvisible --name "Screen Saver" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    # shellcheck disable=SC2153
    if [ "$X" -eq "$x" ]; then window=$id; fi
  done
  [ -n "$window" ] || e2e_fail "key-$head: no saver window at x = $x"
  # The window takes the keyboard (the other one going inactive must not end the saver), then a key.
  xdotool windowfocus --sync "$window"
  sleep 1
  win_running poromeki.scr || e2e_fail "key-$head: the saver ended when its other window went inactive"
  xdotool key a
  e2e_wait_for 5 win_gone poromeki.scr || e2e_fail "key-$head: the saver is still running"
  echo "key-$head: ended"
done
echo "PASS: one clock across, a clock on each monitor, the main monitor only"
