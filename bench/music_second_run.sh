#!/usr/bin/env bash
# The music's first run against its second, as a user gets them: `poromeki -window` at the
# default settings (music on) as an ordinary user, heard through a PulseAudio null sink, on a
# private Xvfb, with a cache directory of its own that is empty for the first run. The first run
# synthesises the tune's first pass and keeps it in $XDG_CACHE_HOME/poromeki; the second, started
# after it in the same script, replays it from its start. For each: the CPU the saver took over
# its first SECONDS (from /proc/PID/task/*/schedstat, in nanoseconds, and from /proc/PID/stat in
# clock ticks, which counts threads that have ended too), its peak memory (VmHWM) and what it
# holds at the end (VmRSS), and whether it loaded the SoundFont (its log).
#
#   bench/music_second_run.sh [SECONDS]   (default 40: the default tune's pass, its end, and a replay;
#                                          POROMEKI_LINUX_BIN picks the build)
# Figures only: nothing here passes or fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-40}
bin=${POROMEKI_LINUX_BIN:-$root/build/linux/bin}
source "$root/tests/e2e/lib.sh"
source "$root/tests/e2e/sound_lib.sh"
unset XSCREENSAVER_WINDOW PULSE_SERVER WAYLAND_DISPLAY
hz=$(getconf CLK_TCK)

e2e_start_xvfb 1024x768x24
xhost +local: >/dev/null 2>&1 || true
e2e_test_user
export XDG_CONFIG_HOME="$E2E_TMP/config" XDG_CACHE_HOME="$E2E_TMP/cache"
export E2E_USER_HOME="$E2E_TMP/home"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$E2E_USER_HOME"
[ "$(id -u)" -ne 0 ] || chown "$E2E_USER" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$E2E_USER_HOME"
e2e_start_pulse

schedstat_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { print n + 0 }'; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
status_mb() { awk -v k="$2:" '$1 == k { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

rows=()
# run NAME: one run of $seconds from its start; a row of figures.
run() {
  local log="$E2E_TMP/$1.log" pid started ns ticks
  started=$EPOCHREALTIME
  e2e_spawn_logged_as_user "$log" "$bin/poromeki" -window --verbose
  pid=$E2E_SPAWNED
  e2e_wait_for 30 grep -q "first tick" "$log" || e2e_fail "no tick: $(cat "$log")"
  grep -q "started with .*, playing" "$log" || e2e_fail "no music: $(cat "$log")"
  sleep "$(awk -v s="$seconds" -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { d = s - (b - a); printf "%.3f", (d > 0 ? d : 0) }')"
  ns=$(schedstat_ns "$pid")
  ticks=$(cpu_ticks "$pid")
  local hwm rss how
  hwm=$(status_mb "$pid" VmHWM)
  rss=$(status_mb "$pid" VmRSS)
  if grep -q "replays its kept pass" "$log"; then how="replayed, no SoundFont"; else how="synthesised"; fi
  kill -TERM "$pid"
  e2e_wait_for 20 e2e_gone "$pid" || e2e_fail "the saver did not end"
  rows+=("$(printf '%-8s %-24s %9s %9s %9s %9s' "$1" "$how" \
    "$(awk -v n="$ns" -v s="$seconds" 'BEGIN { printf "%.2f", n / 1e7 / s }')" \
    "$(awk -v t="$ticks" -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * t / hz / s }')" \
    "$hwm" "$rss")")
}

run first
# The first run keeps the pass once it and the sound after it have been heard.
grep -q "pass is kept in" "$E2E_TMP/first.log" ||
  e2e_fail "the first run kept no pass in $seconds s: $(cat "$E2E_TMP/first.log")"
run second

echo "The music's first and second run, ${seconds} s from each start; PulseAudio null sink, Xvfb 1024x768x24"
printf '%-8s %-24s %9s %9s %9s %9s\n' run "the tune" "cpu%(ns)" "cpu%(tk)" "peak MB" "end MB"
for row in "${rows[@]}"; do echo "$row"; done
