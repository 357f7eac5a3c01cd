#!/usr/bin/env bash
# The Linux saver's start on X11 to its first picture, beside a popular clock from Debian
# (xdaliclock): each start on a private Xvfb screen (1024x768x24) of its own, from the exec to the
# first look at the screen that shows a figure (poromeki-first-pixel --figure: pixels of two
# colours or more that are neither black nor what was there before, so that xdaliclock's coloured
# window background does not count, only its first digit). Every program runs as an ordinary
# user (the sound server's), with the music on and off:
#   --no-music; music on without a sound server; music on with a PulseAudio server (null sink)
#   and an empty cache (the tune synthesised: FluidSynth and the SoundFont loaded); music on
#   behind that server stopped (SIGSTOP: it takes the connection and does not answer);
#   xdaliclock.
# Prints the median (range) of STARTS starts of each.
#
#   bench/first_picture.sh [STARTS]   (default 5; POROMEKI_LINUX_BIN picks the build)
# Figures only: nothing here passes or fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
starts=${1:-5}
bin=${POROMEKI_LINUX_BIN:-$root/build/linux/bin}
source "$root/tests/e2e/lib.sh"
source "$root/tests/e2e/sound_lib.sh"
source "$root/bench/bench_lib.sh"
unset XSCREENSAVER_WINDOW PULSE_SERVER
probe=$bin/poromeki-first-pixel
[ -x "$probe" ] || e2e_fail "no $probe: build the native target first"
now_ms() { date +%s%3N; }

e2e_pulse_env
export XDG_CONFIG_HOME="$E2E_TMP/config"  # no settings file: the defaults (music on)
mkdir -p "$XDG_CONFIG_HOME"
[ "$(id -u)" -ne 0 ] || chown "$E2E_USER" "$XDG_CONFIG_HOME"
silent="$E2E_TMP/no-server"  # a runtime directory with no sound server in it
mkdir -p "$silent"
chmod 0700 "$silent"
[ "$(id -u)" -ne 0 ] || chown "$E2E_USER" "$silent"
e2e_start_pulse
resume_pulse() { kill -CONT "$E2E_PULSE_PID" 2>/dev/null || true; }
E2E_END_HOOKS+=(resume_pulse)

names=("poromeki --no-music" "poromeki, music on, no sound server"
  "poromeki, music on, sound server, empty cache" "poromeki, music on, server stopped")
commands=("$bin/poromeki -window --no-music" "env XDG_RUNTIME_DIR=$silent $bin/poromeki -window"
  "$bin/poromeki -window" "$bin/poromeki -window")
if command -v xdaliclock >/dev/null; then
  names+=("xdaliclock")
  commands+=("xdaliclock")
fi

rows=()
for i in "${!names[@]}"; do
  values=()
  [ "${names[$i]}" = "poromeki, music on, server stopped" ] && kill -STOP "$E2E_PULSE_PID"
  for ((s = 0; s < starts; s++)); do
    rm -f "$E2E_TMP/displayfd"
    e2e_start_xvfb 1024x768x24
    xvfb=${E2E_PIDS[-1]}
    xhost +local: >/dev/null 2>&1 || true
    export XDG_CACHE_HOME="$E2E_TMP/cache-$i-$s"  # empty: a first run
    mkdir -p "$XDG_CACHE_HOME"
    [ "$(id -u)" -ne 0 ] || chown "$E2E_USER" "$XDG_CACHE_HOME"
    coproc PROBE { exec "$probe" --figure; }
    exec {probe_fd}<&"${PROBE[0]}"  # kept: bash drops PROBE once the probe ends
    read -r line <&"$probe_fd"
    [ "$line" = ready ] || e2e_fail "the probe did not start"
    start=$(now_ms)
    # shellcheck disable=SC2086
    e2e_spawn_as_user ${commands[$i]} 2>/dev/null >/dev/null
    pid=$E2E_SPAWNED
    read -r seen <&"$probe_fd" || e2e_fail "${names[$i]}: nothing on the screen"
    exec {probe_fd}<&-
    values+=($((seen - start)))
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null || true
    kill "$xvfb"
    wait "$xvfb" 2>/dev/null || true
  done
  resume_pulse
  rows+=("$(printf '%-48s %s' "${names[$i]}" "$(bench_stats "${values[@]}")")")
done
echo "X11: exec to the first picture with a figure on a fresh Xvfb 1024x768x24, default settings,"
echo "as an ordinary user; median (range) of $starts starts, ms"
for row in "${rows[@]}"; do echo "$row"; done
