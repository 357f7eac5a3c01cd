#!/usr/bin/env bash
# What the Wayland saver costs, beside a popular clock from Debian (xdaliclock, an X client, under
# Xwayland) in the same run: each in a headless sway of its own (one 1920x1080 output, pixman
# renderer), at the default settings, over a minute: the CPU share of the program and of the
# compositor (sway, and Xwayland for xdaliclock), the program's peak memory, and for poromeki the
# bytes each tick damaged against the whole surface. Prints a table.
#
#   bench/wayland_cpu.sh [SECONDS]   (default 60; POROMEKI_LINUX_BIN picks the build, default
#                                     build/linux/bin)
# Figures only: nothing here passes or fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
export POROMEKI_LINUX_BIN=${POROMEKI_LINUX_BIN:-$root/build/linux/bin}
source "$root/tests/e2e/wayland_lib.sh"
hz=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
share() { awk -v d="$1" -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.3f", 100 * d / hz / s }'; }
# The pids of the processes named NAME that run with this test's XDG_RUNTIME_DIR (Xwayland of
# the test's sway: it is not sway's child).
processes_of_this_session() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(cat "$p/comm" 2>/dev/null)" = "$1" ] || continue
    tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" &&
      echo "${p#/proc/}"
  done
  return 0
}
xwayland_running() { [ -n "$(processes_of_this_session Xwayland)" ]; }

rows=()
damage_rows=()
n=0
# measure NAME KIND ARGS...: KIND poromeki (ARGS for it) or xdaliclock.
measure() {
  local name=$1 kind=$2
  shift 2
  n=$((n + 1))
  local saved_tmp=$E2E_TMP
  E2E_TMP="$saved_tmp/run$n"
  mkdir -p "$E2E_TMP"
  chmod 0755 "$saved_tmp" "$E2E_TMP"
  E2E_SWAY_XWAYLAND=$([ "$kind" = xdaliclock ] && echo force || echo disable) \
    e2e_start_sway 1920x1080
  export XDG_CONFIG_HOME="$E2E_USER_DIR/config"  # no settings file: the defaults
  local pid helpers=()
  if [ "$kind" = poromeki ]; then
    e2e_start_saver run -fullscreen "$@"
    pid=$SAVER_PID
    e2e_wait_log run "first tick" 30
  else
    e2e_wait_for 30 xwayland_running || e2e_fail "no Xwayland"
    printf '#!/bin/sh\necho $$ >%s/xdaliclock.pid\nexec xdaliclock\n' "$E2E_USER_DIR" \
      >"$E2E_USER_DIR/xdaliclock.sh"
    chmod 0755 "$E2E_USER_DIR/xdaliclock.sh"
    e2e_swaymsg exec "$E2E_USER_DIR/xdaliclock.sh" >/dev/null
    e2e_wait_for 30 test -s "$E2E_USER_DIR/xdaliclock.pid" || e2e_fail "xdaliclock did not start"
    pid=$(cat "$E2E_USER_DIR/xdaliclock.pid")
    e2e_track $pid
    sleep 3  # its window mapped and drawing
    mapfile -t helpers < <(processes_of_this_session Xwayland)
  fi
  sleep 2
  local p0 c0 p1 c1 h
  p0=$(cpu_ticks "$pid")
  c0=$(cpu_ticks "$E2E_SWAY_PID")
  for h in "${helpers[@]}"; do c0=$((c0 + $(cpu_ticks "$h"))); done
  sleep "$seconds"
  p1=$(cpu_ticks "$pid")
  c1=$(cpu_ticks "$E2E_SWAY_PID")
  for h in "${helpers[@]}"; do c1=$((c1 + $(cpu_ticks "$h"))); done
  local hwm
  hwm=$(awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  local prog comp total
  prog=$(share $((p1 - p0)))
  comp=$(share $((c1 - c0)))
  total=$(awk -v a="$prog" -v b="$comp" 'BEGIN { printf "%.3f", a + b }')
  rows+=("$(printf '%-26s %10s %12s %10s %10s' "$name" "$prog" "$comp" "$total" "$hwm")")
  if [ "$kind" = poromeki ]; then
    local summary
    summary=$(grep " ticks, .* bytes damaged" "$E2E_TMP/run.log" || true)
    damage_rows+=("$(awk -v name="$name" '{
      for (i = 1; i <= NF; i++) {
        if ($(i + 1) == "ticks,") ticks = $i
        if ($(i + 1) == "commits,") commits = $i
        if ($(i + 1) == "bytes" && $(i + 2) == "damaged;") damaged = $i
        if ($(i + 1) == "bytes," ) whole = $i
      }
      printf "%-26s %8d %12.0f %14d %9.2f%%", name, ticks, damaged / ticks, whole,
        100 * damaged / ticks / whole
    }' <<<"$summary")")
  fi
  kill -TERM "$E2E_SWAY_PID" 2>/dev/null || true
  wait "$E2E_SWAY_PID" 2>/dev/null || true
  E2E_TMP=$saved_tmp
}

measure "poromeki (music off)" poromeki --verbose --no-music
measure "poromeki (music on)" poromeki --verbose
if command -v xdaliclock >/dev/null && command -v Xwayland >/dev/null; then
  measure "xdaliclock (Xwayland)" xdaliclock
fi

echo "CPU over ${seconds} s in headless sway, one 1920x1080 output, default settings (ticks of 1/${hz} s)"
printf '%-26s %10s %12s %10s %10s\n' "program" "prog CPU%" "compositor%" "sum CPU%" "peak MB"
for row in "${rows[@]}"; do echo "$row"; done
echo "compositor: sway, and for xdaliclock also Xwayland."
echo
echo "Damage per tick (poromeki -fullscreen, layer shell)"
printf '%-26s %8s %12s %14s %10s\n' "run" "ticks" "bytes/tick" "surface bytes" "share"
for row in "${damage_rows[@]}"; do echo "$row"; done
