#!/usr/bin/env bash
# What the Linux saver costs, beside a popular clock from Debian (xdaliclock) in the same run:
# on a private Xvfb screen each, at the default settings, the CPU share of the program and of
# the X server over a minute, the program's peak memory (with and without music), and the time
# from start to the first tick (for xdaliclock: to its window on screen). Prints a table.
#
#   bench/linux_cpu.sh [SECONDS]     (default 60; POROMEKI_LINUX_BIN picks the build, default
#                                     build/linux/bin)
# Figures only: nothing here passes or fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
bin=${POROMEKI_LINUX_BIN:-$root/build/linux/bin}
source "$root/tests/e2e/lib.sh"
unset XSCREENSAVER_WINDOW
export XDG_CONFIG_HOME="$E2E_TMP/config"  # no settings file: the defaults
hz=$(getconf CLK_TCK)

cpu_ticks() {  # utime + stime of a process, in clock ticks
  awk '{ print $14 + $15 }' "/proc/$1/stat"
}
now_ms() { date +%s%3N; }

rows=()
# measure NAME READY-CHECK COMMAND...: READY-CHECK is "log" (wait for poromeki's first tick) or
# "window" (wait for a visible window of xdaliclock).
measure() {
  local name=$1 ready=$2
  shift 2
  rm -f "$E2E_TMP/displayfd"
  e2e_start_xvfb 1024x768x24
  local xvfb=${E2E_PIDS[-1]}
  local log="$E2E_TMP/$RANDOM.log"
  local start first
  start=$(now_ms)
  "$@" 2>"$log" &
  local pid=$!
  e2e_track $pid
  if [ "$ready" = log ]; then
    e2e_wait_for 30 grep -q "first tick" "$log" || e2e_fail "$name: no tick"
    first=$(($(now_ms) - start))
  else
    e2e_wait_for 30 xdotool search --onlyvisible --class xdaliclock >/dev/null ||
      e2e_fail "$name: no window"
    first=$(($(now_ms) - start))
  fi
  sleep 2
  local p0 x0 p1 x1
  p0=$(cpu_ticks "$pid")
  x0=$(cpu_ticks "$xvfb")
  sleep "$seconds"
  p1=$(cpu_ticks "$pid")
  x1=$(cpu_ticks "$xvfb")
  local hwm
  hwm=$(awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")
  kill -TERM "$pid"
  wait "$pid" || true
  local prog xsrv total
  prog=$(awk -v d=$((p1 - p0)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.3f", 100 * d / hz / s }')
  xsrv=$(awk -v d=$((x1 - x0)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.3f", 100 * d / hz / s }')
  total=$(awk -v a="$prog" -v b="$xsrv" 'BEGIN { printf "%.3f", a + b }')
  rows+=("$(printf '%-28s %10s %10s %10s %12s %12s' "$name" "$prog" "$xsrv" "$total" "$hwm" "$first")")
}

measure "poromeki (music off)" log "$bin/poromeki" -window --verbose --no-music
measure "poromeki (music on)" log "$bin/poromeki" -window --verbose
if command -v xdaliclock >/dev/null; then
  measure "xdaliclock" window xdaliclock
fi

echo "CPU over ${seconds} s on Xvfb 1024x768x24, default settings (clock ticks of 1/${hz} s)"
printf '%-28s %10s %10s %10s %12s %12s\n' "program" "prog CPU%" "Xvfb CPU%" "sum CPU%" "peak MB" "first (ms)"
for row in "${rows[@]}"; do echo "$row"; done
echo "first: poromeki = its first tick drawn; xdaliclock = its window visible."
echo "music on: without a sound server or device no SoundFont is loaded and nothing is heard."
