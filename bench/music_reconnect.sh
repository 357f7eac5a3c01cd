#!/usr/bin/env bash
# What a sound server that goes away costs the Linux saver, and how soon the tune is back when it
# returns: a PulseAudio server with a null sink run by an ordinary user and `poromeki -window` at
# the default settings as that user, on a private Xvfb. The server is killed; the saver's CPU is
# measured over SECONDS while it stays away; then the server is started again, and the time from
# its first answer to the saver's stream on it and to the first sound on the sink's monitor is
# printed (ROUNDS restarts, each after the server was away a little longer).
#
# The cache starts empty, so the tune is synthesised, as on a user's first run; with CACHE "kept"
# a saver is run first until it has kept the tune's pass, so the measured saver replays it, as on
# every later run.
#
#   bench/music_reconnect.sh [SECONDS] [ROUNDS] [CACHE]   (default 60, 4 and "empty";
#                                                         POROMEKI_LINUX_BIN picks the build)
# Figures only: nothing here passes or fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
rounds=${2:-4}
cache=${3:-empty}
bin=${POROMEKI_LINUX_BIN:-$root/build/linux/bin}
source "$root/tests/e2e/lib.sh"
source "$root/tests/e2e/sound_lib.sh"
source "$root/bench/bench_lib.sh"
unset XSCREENSAVER_WINDOW PULSE_SERVER
export XDG_CONFIG_HOME="$E2E_TMP/config"  # no settings file: the defaults
export XDG_CACHE_HOME="$E2E_TMP/cache"  # empty, and the test user's own cache left alone
hz=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
has_stream() {
  e2e_as_user pactl list sink-inputs 2>/dev/null | grep -q "application.process.id = \"$saver\""
}

e2e_start_xvfb 1024x768x24
xhost +local: >/dev/null 2>&1 || true
e2e_start_pulse
mkdir -p "$XDG_CACHE_HOME"
[ "$(id -u)" -ne 0 ] || chown "$E2E_USER" "$XDG_CACHE_HOME"
if [ "$cache" = kept ]; then
  e2e_spawn_as_user "$bin/poromeki" -window --verbose 2>"$E2E_TMP/keeper.log"
  keeper=$E2E_SPAWNED
  e2e_wait_for 90 grep -q "pass is kept in" "$E2E_TMP/keeper.log" ||
    e2e_fail "no pass kept: $(cat "$E2E_TMP/keeper.log")"
  kill -TERM "$keeper"
  e2e_wait_for 20 e2e_gone "$keeper" || e2e_fail "the first saver did not end"
fi
e2e_spawn_as_user "$bin/poromeki" -window --verbose 2>"$E2E_TMP/saver.log"
saver=$E2E_SPAWNED
e2e_wait_for 30 has_stream || e2e_fail "the saver plays no tune: $(cat "$E2E_TMP/saver.log")"

away=$((seconds + 10))
for ((round = 1; round <= rounds; round++)); do
  kill -KILL "$E2E_PULSE_PID"
  e2e_wait_for 20 e2e_gone "$E2E_PULSE_PID" || e2e_fail "PulseAudio did not end"
  if [ "$round" -eq 1 ]; then
    sleep 10  # the tries back off to their longest pause first
    t0=$(cpu_ticks "$saver") n0=$(bench_cpu_ns "$saver")
    sleep "$seconds"
    t1=$(cpu_ticks "$saver") n1=$(bench_cpu_ns "$saver")
    awk -v d=$((t1 - t0)) -v n=$((n1 - n0)) -v hz="$hz" -v s="$seconds" \
      'BEGIN { printf "saver CPU while the server stays away (%d s): %.4f %% (schedstat, threads alive at both ends), %.3f %% (clock ticks of 1/%d s, every thread)\n", s, 100 * n / 1e9 / s, 100 * d / hz / s, hz }'
  else
    away=$((round * 2))
    sleep "$away"
  fi
  # The server's first answer is taken as its return; parec then waits for the first sound.
  e2e_start_pulse
  answered=$(now)
  rec="$E2E_TMP/round$round.raw"
  e2e_record "$rec"
  e2e_wait_for 30 has_stream || e2e_fail "the tune did not come back: $(cat "$E2E_TMP/saver.log")"
  stream=$(since "$answered")
  heard() {
    local loud
    loud=$(od -An -v -td2 -w4 "$rec" 2>/dev/null | awk '{ a = $1 < 0 ? -$1 : $1; b = $2 < 0 ? -$2 : $2
      if (a > 33 || b > 33) { print 1; exit } }') || true
    [ "$loud" = 1 ]
  }
  e2e_wait_for 30 heard || e2e_fail "nothing heard after the restart: $(tail -5 "$E2E_TMP/saver.log")"
  sound=$(since "$answered")
  kill "$E2E_RECORD_PID"
  wait "$E2E_RECORD_PID" 2>/dev/null || true
  echo "restart $round (away about ${away} s): stream back after $stream s, sound heard after $sound s"
done
if grep -q "replays its kept pass" "$E2E_TMP/saver.log"; then
  echo "the tune: a kept pass replayed"
else
  echo "the tune: synthesised (empty cache), its first pass $(grep -q "pass is kept in" "$E2E_TMP/saver.log" && echo "kept during the run" || echo "not kept during the run")"
fi
kill -TERM "$saver"
