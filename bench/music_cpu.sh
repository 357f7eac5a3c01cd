#!/usr/bin/env bash
# What the Linux saver's music costs in real time: a PulseAudio server with a null sink run by an
# ordinary user, `poromeki -window` at the default settings as that user, on a private Xvfb.
# Two runs with music on, labelled by what their log says of the tune: a user's first run, with
# an empty cache, which synthesises the first pass and keeps it; and a later run, which replays
# that kept pass from its start. For each: the CPU share of poromeki and of the sound server over
# the first pass and over SECONDS after it, the saver's memory (its peak, and what it holds after
# the first pass), and the time from Play to the first sound on the sink's monitor (in a start of
# its own); over SECONDS, the wake-ups a second (context switches, from /proc/PID/task/*/status)
# of the whole process and of its music-output thread. Also the CPU over SECONDS with --no-music.
#
#   bench/music_cpu.sh [SECONDS]     (default 60; POROMEKI_LINUX_BIN picks the build)
# Figures only: nothing here passes or fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
bin=${POROMEKI_LINUX_BIN:-$root/build/linux/bin}
source "$root/tests/e2e/lib.sh"
source "$root/tests/e2e/sound_lib.sh"
source "$root/bench/bench_lib.sh"
unset XSCREENSAVER_WINDOW PULSE_SERVER
export XDG_CONFIG_HOME="$E2E_TMP/config"  # no settings file: the defaults
export XDG_CACHE_HOME="$E2E_TMP/cache"  # empty: the first pass is synthesised, as on a first run
hz=$(getconf CLK_TCK)
pass_seconds=27  # the default tune's pass: 16 bars at 144 beats a minute, and a little

# CPU of a process as "TICKS NANOSECONDS": clock ticks count every thread, ended ones too (a
# thread that synthesised and ended); schedstat counts in nanoseconds the threads alive now.
cpu_counts() { echo "$(awk '{ print $14 + $15 }' "/proc/$1/stat") $(bench_cpu_ns "$1")"; }
# percent "T0 N0" "T1 N1" SECONDS: the share over SECONDS, as "TICKS% (NS%)".
percent() {
  awk -v a="$1" -v b="$2" -v hz="$hz" -v s="$3" 'BEGIN { split(a, x, " "); split(b, y, " ")
    printf "%.2f(%.3f)", 100 * (y[1] - x[1]) / hz / s, 100 * (y[2] - x[2]) / 1e9 / s }'
}
size() { stat -c %s "$1"; }
# switches PID [THREAD]: the context switches so far of every thread alive (or of the threads
# named THREAD).
switches() {
  local total=0 task n
  for task in /proc/"$1"/task/*; do
    [ -z "${2:-}" ] || [ "$(cat "$task/comm" 2>/dev/null)" = "$2" ] || continue
    n=$(awk '/ctxt_switches/ { s += $2 } END { print s + 0 }' "$task/status" 2>/dev/null || echo 0)
    total=$((total + n))
  done
  echo "$total"
}

e2e_start_xvfb 1024x768x24
xhost +local: >/dev/null 2>&1 || true
e2e_start_pulse
pulse=$E2E_PULSE_PID
mkdir -p "$XDG_CACHE_HOME"
[ "$(id -u)" -ne 0 ] || chown "$E2E_USER" "$XDG_CACHE_HOME"

rows=()
# run NAME ARGS...: the saver as the test user; sets saver (its pid) and log.
run() {
  log="$E2E_TMP/$1.log"
  shift
  e2e_spawn_as_user "$bin/poromeki" -window --verbose "$@" 2>"$log"
  saver=$E2E_SPAWNED
  e2e_wait_for 30 grep -q "first tick" "$log" || e2e_fail "no tick: $(cat "$log")"
}
stop_saver() {
  kill -TERM "$saver"
  e2e_wait_for 20 e2e_gone "$saver" || e2e_fail "the saver did not end"
}
row() { rows+=("$(printf '%-44s %14s %14s %6s  %s' "$@")"); }
# measure NAME HOW: CPU of the saver and of the server over `seconds`.
measure() {
  local p0 s0 p1 s1 a b w0 t0 w1 t1 wakes
  p0=$(cpu_counts "$saver")
  s0=$(cpu_counts "$pulse")
  w0=$(switches "$saver") t0=$(switches "$saver" music-output)
  sleep "$seconds"
  p1=$(cpu_counts "$saver")
  s1=$(cpu_counts "$pulse")
  w1=$(switches "$saver") t1=$(switches "$saver" music-output)
  a=$(percent "$p0" "$p1" "$seconds")
  b=$(percent "$s0" "$s1" "$seconds")
  wakes=$(awk -v w=$((w1 - w0)) -v t=$((t1 - t0)) -v s="$seconds" \
    'BEGIN { printf "wake-ups %.1f/s, of them the output thread %.1f/s", w / s, t / s }')
  row "$1" "$a" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a + b }')" "${2:+$2; }$wakes"
}

# first_sound NAME: Play to first sound, with the sink's monitor recorded (a recording keeps the
# server busy, so it runs only here): from the saver's start to the first sound in the recording
# (above -60 dBFS), less the time from its start to Play, which it logs. Its start is counted
# from before it was spawned, so the figure errs on the long side. Sets first and how.
first_sound() {
  local rec="$E2E_TMP/$1.raw" spawned_at play_ms
  e2e_record "$rec"
  e2e_wait_for 20 test -s "$rec" || e2e_fail "parec records nothing"
  spawned_at=$(size "$rec")
  run "$1"
  e2e_wait_for 30 grep -q "music: sequencer started" "$log" || e2e_fail "no music: $(cat "$log")"
  grep -q "started with .*, playing" "$log" || e2e_fail "the music does not play: $(cat "$log")"
  sleep 3
  how=$(tune_source)
  stop_saver
  kill "$E2E_RECORD_PID"
  wait "$E2E_RECORD_PID" 2>/dev/null || true
  play_ms=$(awk '/music: Play / { print $4 }' "$log")
  first=$( (dd if="$rec" bs=4 skip=$((spawned_at / 4)) count=$((10 * 44100)) 2>/dev/null || true) |
    od -An -v -td2 -w4 | awk -v limit=33 -v play="$play_ms" '{ a = $1 < 0 ? -$1 : $1;
      b = $2 < 0 ? -$2 : $2; if (!done && (a > limit || b > limit)) {
      printf "%.0f", NR * 1000 / 44100 - play; done = 1 } }')
  firsts+=("$(printf '%-24s %6s ms  %s' "$2" "${first:-none}" "$how")")
}
# tune_source: what the running saver's log says of its tune: synthesised or a kept pass replayed.
tune_source() {
  if grep -q "replays its kept pass" "$log"; then echo "kept pass replayed, no SoundFont"; else
    echo "synthesised"; fi
}
# music NAME: music on, its first pass, then the passes after it; its memory.
music() {
  local p0 s0 p1 s1 how
  run "$1"
  grep -q "started with .*, playing" "$log" || e2e_fail "the music does not play: $(cat "$log")"
  how=$(tune_source)
  p0=$(cpu_counts "$saver")
  s0=$(cpu_counts "$pulse")
  sleep "$pass_seconds"
  p1=$(cpu_counts "$saver")
  s1=$(cpu_counts "$pulse")
  row "$2, first pass (${pass_seconds} s)" "$(percent "$p0" "$p1" $pass_seconds)" \
    "$(percent "$s0" "$s1" $pass_seconds)" "" "$how"
  sleep 3  # the sound dying away after the pass
  measure "$2, after the first pass" "$(grep -q "replays its kept pass" "$log" && echo replayed ||
    echo "replayed (kept in this run)")"
  memory+=("$(printf '%-24s peak %5s MB, resident after the first pass %5s MB' "$2" \
    "$(awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$saver/status")" \
    "$(awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$saver/status")")")
  stop_saver
}

firsts=() memory=()
# A user's first run: the cache is empty, the first pass is synthesised (the start below does not
# last a whole pass, so it keeps nothing).
first_sound first-sound-empty "first run, empty cache"
music music-empty "music on, first run"
grep -q "pass is kept in" "$E2E_TMP/music-empty.log" ||
  e2e_fail "the first run kept no pass: $(cat "$E2E_TMP/music-empty.log")"
# A later run: the pass the first run kept is replayed from its start.
first_sound first-sound-kept "later run, kept pass"
music music-kept "music on, later run"

run off --no-music
sleep 2
measure "music off" ""
stop_saver

echo "Real-time CPU: clock ticks of 1/${hz} s, every thread, ended ones too (in brackets: schedstat"
echo "nanoseconds of the threads alive at both ends; sum: of the ticks), PulseAudio null sink,"
echo "Xvfb 1024x768x24, -window at the defaults; the after-the-first-pass rows over ${seconds} s"
printf '%-44s %14s %14s %6s  %s\n' "" "poromeki%" "server%" "sum%" "the tune"
for row in "${rows[@]}"; do echo "$row"; done
echo "memory with music:"
for row in "${memory[@]}"; do echo "  $row"; done
echo "Play to first sound:"
for row in "${firsts[@]}"; do echo "  $row"; done
