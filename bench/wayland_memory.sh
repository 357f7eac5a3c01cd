#!/usr/bin/env bash
# The Wayland saver's peak memory as a user runs it (poromeki -fullscreen --no-music, default
# settings otherwise, no settings file) in a headless sway of its own, one output of 1920x1080 and one of
# 3840x2160 at scale 2, each run long enough for the clock to cross the output and come back
# whole: the peak resident memory (VmHWM), the part of it in shared-memory buffers (RssShmem at
# the end), and what the saver says it kept (its buffers and their bytes). Each build given runs
# in the same sway setup one after the other, labelled with what ran; with POROMEKI_NO_VIEWPORTER=1
# also the first build as on a compositor without the viewporter (full-size buffers); with
# POROMEKI_BENCH_MUSIC=1 also the first build with the music on (its default). Also per
# tick, from the saver's own count: the bytes of the cells the tick drew, and the bytes of its
# buffers it damaged for the compositor (the clock's pieces, moved whole); and the saver's CPU.
#
#   bench/wayland_memory.sh [SECONDS] [LABEL=BIN_DIR ...]
#     SECONDS: per run, default 70 (the 12-hour clock needs about 55 s to come back whole at the
#     default interval); BIN_DIRs default to "this build=build/linux/bin".
# Figures only: nothing here passes or fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-70}
shift || true
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=("this build=$root/build/linux/bin")
export POROMEKI_LINUX_BIN=${POROMEKI_LINUX_BIN:-$root/build/linux/bin}
source "$root/tests/e2e/wayland_lib.sh"

rows=()
n=0
# The nanoseconds the process's threads have run (the kernel's scheduler statistics).
on_cpu_ns() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%d", n }'
}
# measure LABEL BIN_DIR OUTPUT MUSIC [ENV...]: MUSIC "on" or "off" (--no-music).
measure() {
  local label=$1 bin=$2 output=$3 music=()
  [ "$4" = on ] || music=(--no-music)
  shift 4
  n=$((n + 1))
  local saved_tmp=$E2E_TMP
  E2E_TMP="$saved_tmp/run$n"
  mkdir -p "$E2E_TMP"
  chmod 0755 "$saved_tmp" "$E2E_TMP"
  e2e_start_sway "$output"
  export XDG_CONFIG_HOME="$E2E_USER_DIR/config"  # no settings file: the defaults
  local saved_poromeki=$E2E_POROMEKI
  E2E_POROMEKI=$bin/poromeki
  if [ $# -gt 0 ]; then
    e2e_spawn_logged_as_user "$E2E_TMP/run.log" env "$@" "$E2E_POROMEKI" --verbose -fullscreen \
      "${music[@]}"
    SAVER_PID=$E2E_SPAWNED
  else
    e2e_start_saver run -fullscreen "${music[@]}"
  fi
  E2E_POROMEKI=$saved_poromeki
  local pid=$SAVER_PID
  e2e_wait_log run "first tick" 30
  # The process under the env wrapper, if any, is the saver itself (env execs it).
  local cpu0 cpu1
  cpu0=$(on_cpu_ns "$pid")
  sleep "$seconds"
  cpu1=$(on_cpu_ns "$pid")
  local hwm shmem
  hwm=$(awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")
  shmem=$(awk '/^RssShmem/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  local summary kept drawn sent
  summary=$(grep " ticks, .* bytes damaged;" "$E2E_TMP/run.log" | tail -1 || true)
  kept=$(awk '{ for (i = 1; i <= NF; i++) if ($(i + 1) == "buffers" && $(i + 2) == "of")
      printf "%d/%.1f", $i, $(i + 3) / 1048576 }' <<<"$summary")
  drawn=$(awk '{ for (i = 1; i <= NF; i++) {
      if ($(i + 1) == "ticks,") t = $i
      if ($(i + 1) == "bytes" && $(i + 2) == "damaged;") d = $i }
    if (t > 0) printf "%.0f", d / t }' <<<"$summary")
  sent=$(awk '{ for (i = 1; i <= NF; i++) {
      if ($(i + 1) == "ticks,") t = $i
      if ($(i + 1) == "bytes" && $(i + 3) == "buffers" && $(i + 4) == "damaged") d = $i }
    if (t > 0 && d != "") printf "%.0f", d / t; else printf "-" }' <<<"$summary")
  local cpu
  cpu=$(awk -v d=$((cpu1 - cpu0)) -v s="$seconds" 'BEGIN { printf "%.3f", 100 * d / (s * 1e9) }')
  rows+=("$(printf '%-40s %-12s %8s %8s %9s %12s %12s %8s' "$label" "$output" "$hwm" "$shmem" \
    "${kept:-?}" "${drawn:-?}" "${sent:-?}" "$cpu")")
  kill -TERM "$E2E_SWAY_PID" 2>/dev/null || true
  wait "$E2E_SWAY_PID" 2>/dev/null || true
  E2E_TMP=$saved_tmp
}

for build in "${builds[@]}"; do
  for output in 1920x1080 3840x2160@2; do
    measure "${build%%=*}" "${build#*=}" "$output" off
  done
done
if [ "${POROMEKI_BENCH_MUSIC:-}" = 1 ]; then
  for output in 1920x1080 3840x2160@2; do
    measure "${builds[0]%%=*}, music on" "${builds[0]#*=}" "$output" on
  done
fi
if [ "${POROMEKI_NO_VIEWPORTER:-}" = 1 ]; then
  for output in 1920x1080 3840x2160@2; do
    measure "${builds[0]%%=*}, no viewporter" "${builds[0]#*=}" "$output" off \
      POROMEKI_WAYLAND_NO_VIEWPORTER=1
  done
fi

echo "Peak memory of poromeki -fullscreen (--no-music unless said) in headless sway (pixman),"
echo "${seconds} s each, default settings (12-hour layout, 500 ms)"
printf '%-40s %-12s %8s %8s %9s %12s %12s %8s\n' "build" "output" "peak MB" "shm MB" "bufs/MB" \
  "drawn B/tick" "damaged B/t" "CPU %"
echo "(bufs/MB: the buffers the saver kept at its end and their MB; drawn: the cells a tick drew;"
echo "damaged: what it damaged of its buffers for the compositor; CPU: the saver's own share of a"
echo "core over the run, from /proc/PID/task/*/schedstat)"
for row in "${rows[@]}"; do echo "$row"; done
