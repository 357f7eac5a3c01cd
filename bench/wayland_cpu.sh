#!/usr/bin/env bash
# What the Wayland saver costs, beside a popular clock from Debian (xdaliclock, a GTK program run
# as an X client: GDK_BACKEND=x11, so that it goes through Xwayland, which sway's tree is checked
# to say) in the same run: each in a headless sway of its own (one 1920x1080 output, pixman
# renderer, a black background from swaybg), all at the same time, each covering the output (the
# saver -fullscreen, xdaliclock made full screen), at the default settings, over the same
# SECONDS: the CPU share of the program and of the compositor side (sway and swaybg, and
# Xwayland for xdaliclock; nanoseconds on a CPU from /proc/PID/task/*/schedstat, every thread),
# the program's peak memory, for poromeki the bytes each tick damaged against the whole surface;
# and, in starts of their own, the time from the start to the first picture (the first
# screenshot of the output, taken one after another with grim, that shows a figure: pixels of two
# colours or more that are not black, as poromeki-first-pixel --ppm --figure sees it, so that
# xdaliclock's coloured window background does not count, only its first digit). Prints a table.
#
#   bench/wayland_cpu.sh [SECONDS] [STARTS]   (default 60 and 5; POROMEKI_LINUX_BIN picks the
#                                              build, default build/linux/bin)
# Figures only: nothing here passes or fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
starts=${2:-5}
export POROMEKI_LINUX_BIN=${POROMEKI_LINUX_BIN:-$root/build/linux/bin}
source "$root/tests/e2e/wayland_lib.sh"
source "$root/bench/bench_lib.sh"
probe=$POROMEKI_LINUX_BIN/poromeki-first-pixel
[ -x "$probe" ] || e2e_fail "no $probe: build the native target first"
width=1920 height=1080
export E2E_SWAY_CONFIG="output * bg #000000 solid_color"

share() { awk -v d="$1" -v s="$seconds" 'BEGIN { printf "%.4f", 100 * d / 1e9 / s }'; }
now_ms() { date +%s%3N; }
# The pids of the processes named NAME that run with this sway's XDG_RUNTIME_DIR (Xwayland and
# swaybg are not children of the shell that started sway).
processes_of_this_session() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(cat "$p/comm" 2>/dev/null)" = "$1" ] || continue
    tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" &&
      echo "${p#/proc/}"
  done
  return 0
}
running_in_session() { [ -n "$(processes_of_this_session "$1")" ]; }
# The shell sway gives xdaliclock's window and its size, from sway's tree.
xdaliclock_in_tree() {
  e2e_swaymsg -t get_tree | python3 -c '
import json, sys
def walk(n):
    props = n.get("window_properties") or {}
    if "xdaliclock" in (props.get("class", "") + (n.get("app_id") or "") + (n.get("name") or "")).lower():
        r = n["rect"]
        print(n.get("shell"), "%dx%d" % (r["width"], r["height"]), n.get("fullscreen_mode"))
        sys.exit(0)
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        walk(c)
walk(json.load(sys.stdin))
sys.exit(1)'
}

write_scripts() {
  bench_write_grim_probe "$E2E_USER_DIR/probe.sh" HEADLESS-1 "$width" "$height" "$probe"
  printf '#!/bin/sh\necho $$ >%s/xdaliclock.pid\nexport GDK_BACKEND=x11\nexec xdaliclock\n' "$E2E_USER_DIR" \
    >"$E2E_USER_DIR/xdaliclock.sh"
  chmod 0755 "$E2E_USER_DIR/xdaliclock.sh"
}

# launch KIND NAME ARGS...: starts the program in the current sway; PROGRAM_PID.
launch() {
  local kind=$1 name=$2
  shift 2
  if [ "$kind" = poromeki ]; then
    e2e_start_saver "$name" -fullscreen "$@"
    PROGRAM_PID=$SAVER_PID
  else
    rm -f "$E2E_USER_DIR/xdaliclock.pid"
    e2e_swaymsg exec "$E2E_USER_DIR/xdaliclock.sh" >/dev/null
    e2e_wait_for 30 test -s "$E2E_USER_DIR/xdaliclock.pid" || e2e_fail "xdaliclock did not start"
    PROGRAM_PID=$(cat "$E2E_USER_DIR/xdaliclock.pid")
    e2e_track "$PROGRAM_PID"
    # The pid is the program's own (the script has become it).
    e2e_wait_for 10 grep -qx xdaliclock "/proc/$PROGRAM_PID/comm" ||
      e2e_fail "pid $PROGRAM_PID is $(cat "/proc/$PROGRAM_PID/comm" 2>/dev/null), not xdaliclock"
  fi
}
stop() {
  kill -TERM "$1" 2>/dev/null || true
  e2e_wait_for 20 e2e_gone "$1" || e2e_fail "process $1 did not end"
  wait "$1" 2>/dev/null || true
}

names=("poromeki (music off)" "poromeki (music on)" "xdaliclock (Xwayland)")
kinds=(poromeki poromeki xdaliclock)
options=("--verbose --no-music" "--verbose" "")
if ! command -v xdaliclock >/dev/null || ! command -v Xwayland >/dev/null; then
  names=("${names[@]:0:2}")
fi
saved_tmp=$E2E_TMP
pids=() compositors=() firsts=() windows=() logs=()
for i in "${!names[@]}"; do
  E2E_TMP="$saved_tmp/run$i"
  mkdir -p "$E2E_TMP"
  chmod 0755 "$saved_tmp" "$E2E_TMP"
  E2E_SWAY_XWAYLAND=$([ "${kinds[$i]}" = xdaliclock ] && echo force || echo disable) \
    e2e_start_sway "${width}x${height}"
  export XDG_CONFIG_HOME="$E2E_USER_DIR/config"  # no settings file: the defaults
  e2e_wait_for 30 running_in_session swaybg || e2e_fail "no swaybg"
  if [ "${kinds[$i]}" = xdaliclock ]; then
    e2e_wait_for 30 running_in_session Xwayland || e2e_fail "no Xwayland"
  fi
  write_scripts
  values=()
  for ((s = 0; s < starts; s++)); do
    coproc PROBE { e2e_as_user "$E2E_USER_DIR/probe.sh"; }
    exec {probe_fd}<&"${PROBE[0]}"  # kept: bash drops PROBE once the probe ends
    read -r line <&"$probe_fd"
    [ "$line" = ready ] || e2e_fail "the probe did not start"
    start=$(now_ms)
    # shellcheck disable=SC2086
    launch "${kinds[$i]}" "start$s" ${options[$i]}
    read -r seen <&"$probe_fd" || e2e_fail "${names[$i]}: nothing on the screen"
    exec {probe_fd}<&-
    values+=($((seen - start)))
    stop "$PROGRAM_PID"
  done
  firsts+=("$(bench_stats "${values[@]}")")
  # shellcheck disable=SC2086
  launch "${kinds[$i]}" run ${options[$i]}
  pids+=("$PROGRAM_PID")
  logs+=("$E2E_TMP/run.log")
  if [ "${kinds[$i]}" = xdaliclock ]; then
    e2e_wait_for 30 xdaliclock_in_tree >/dev/null || e2e_fail "xdaliclock: not in sway's tree: $(tail -5 "$E2E_TMP/sway.log")"
    e2e_swaymsg '[class="(?i)xdaliclock"] fullscreen enable' >/dev/null
    sleep 1
    read -r shell size _ < <(xdaliclock_in_tree)
    [ "$shell" = xwayland ] || e2e_fail "xdaliclock runs through '$shell', not Xwayland"
    windows+=("$size $shell")
  else
    e2e_wait_log run "first tick" 30
    windows+=("${width}x${height} layer")
  fi
  compositors+=("$E2E_SWAY_PID $(processes_of_this_session swaybg | tr '\n' ' ')$(processes_of_this_session Xwayland | tr '\n' ' ')")
done
E2E_TMP=$saved_tmp

sum_cpu() { local n=0 p; for p in "$@"; do n=$((n + $(bench_cpu_ns "$p"))); done; echo $n; }
sleep 2
p0=() c0=()
for i in "${!names[@]}"; do
  p0+=("$(bench_cpu_ns "${pids[$i]}")")
  # shellcheck disable=SC2086
  c0+=("$(sum_cpu ${compositors[$i]})")
done
sleep "$seconds"
rows=() damage_rows=()
for i in "${!names[@]}"; do
  p1=$(bench_cpu_ns "${pids[$i]}")
  # shellcheck disable=SC2086
  c1=$(sum_cpu ${compositors[$i]})
  hwm=$(awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/${pids[$i]}/status")
  prog=$(share $((p1 - p0[i]))) comp=$(share $((c1 - c0[i])))
  total=$(awk -v a="$prog" -v b="$comp" 'BEGIN { printf "%.4f", a + b }')
  rows+=("$(printf '%-24s %-19s %9s %11s %9s %8s %18s' "${names[$i]}" "${windows[$i]}" "$prog" \
    "$comp" "$total" "$hwm" "${firsts[$i]}")")
done
for i in "${!names[@]}"; do stop "${pids[$i]}"; done
for i in "${!names[@]}"; do
  [ "${kinds[$i]}" = poromeki ] || continue
  summary=$(grep " ticks, .* bytes damaged" "${logs[$i]}" || true)
  damage_rows+=("$(awk -v name="${names[$i]}" '{
    for (i = 1; i <= NF; i++) {
      if ($(i + 1) == "ticks,") ticks = $i
      if ($(i + 1) == "bytes" && $(i + 2) == "damaged;") damaged = $i
      if ($(i + 1) == "bytes,") whole = $i
    }
    printf "%-24s %8d %12.0f %14d %9.2f%%", name, ticks, damaged / ticks, whole,
      100 * damaged / ticks / whole
  }' <<<"$summary")")
done

echo "Wayland: each program in its own headless sway, one ${width}x${height} output, default settings,"
echo "all at once over ${seconds} s (CPU from schedstat, every thread); first picture: median (range) of $starts starts"
printf '%-24s %-19s %9s %11s %9s %8s %18s\n' "program" "window" "prog CPU%" "compositor%" "sum CPU%" \
  "peak MB" "first picture ms"
for row in "${rows[@]}"; do echo "$row"; done
echo "window: its size and how sway shows it (layer shell; xwayland: sway's tree says the window is an X client's)."
echo "compositor: sway and swaybg, and for xdaliclock also Xwayland."
echo "first picture: from the start to the first screenshot (grim, one after another) with pixels of two colours"
echo "  that are not black: a figure (xdaliclock's coloured window background alone does not count)."
echo
echo "Damage per tick (poromeki -fullscreen, layer shell)"
printf '%-24s %8s %12s %14s %10s\n' "run" "ticks" "bytes/tick" "surface bytes" "share"
for row in "${damage_rows[@]}"; do echo "$row"; done
