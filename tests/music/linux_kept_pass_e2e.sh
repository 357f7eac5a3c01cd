#!/usr/bin/env bash
# The kept pass across runs of the Linux saver, as an ordinary user with a PulseAudio null sink:
# the first run synthesises the tune and keeps its pass in $XDG_CACHE_HOME/poromeki (private);
# the next run replays it from its start with no synthesizer and no SoundFont loaded (FluidSynth
# not even mapped), and is heard; a damaged kept file is replaced, a read-only cache directory
# still replays what it holds and plays the tune without one, two savers starting at once leave
# one whole kept pass. And the music's libraries are mapped only where a tune plays: not by the
# idle watcher, not with --no-music (read from /proc/PID/maps while they run).
set -euo pipefail
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/../e2e/sound_lib.sh"
source "$(dirname "$0")/../e2e/idle_lib.sh"
unset XSCREENSAVER_WINDOW PULSE_SERVER WAYLAND_DISPLAY
[ -f /usr/share/sounds/sf2/default-GM.sf2 ] || e2e_fail "no default SoundFont (fluid-soundfont-gm)"

e2e_start_xvfb 1024x768x24
xhost +local: >/dev/null 2>&1 || true  # the test user draws on this display
e2e_test_user
export XDG_CONFIG_HOME="$E2E_TMP/config"  # no settings file: the defaults, music on
export XDG_CACHE_HOME="$E2E_TMP/cache"
export E2E_USER_HOME="$E2E_TMP/home"
mkdir -p "$XDG_CONFIG_HOME" "$E2E_USER_HOME"
[ "$(id -u)" -ne 0 ] || chown "$E2E_USER" "$XDG_CONFIG_HOME" "$E2E_USER_HOME"
# The cache's parent is the user's; the saver makes $XDG_CACHE_HOME/poromeki itself.
mkdir -p "$XDG_CACHE_HOME"
[ "$(id -u)" -ne 0 ] || chown "$E2E_USER" "$XDG_CACHE_HOME"
cache=$XDG_CACHE_HOME/poromeki
e2e_start_pulse

music_libraries='libfluidsynth|libpulse|libasound|poromeki-music\.so|libSDL2|libjack|libsndfile|libinstpatch'
maps_music() { grep -E "$music_libraries" "/proc/$1/maps" | awk '{ print $6 }' | sort -u | tr '\n' ' '; }
logged() { grep -q -- "$2" "$E2E_TMP/$1.log"; }
# play NAME: a saver in a window of its own as the test user, until its tune has been heard for
# a second; its log is $E2E_TMP/NAME.log, its pid $pid.
play() {
  e2e_spawn_logged_as_user "$E2E_TMP/$1.log" "$E2E_POROMEKI" -window --verbose --interval 5
  pid=$E2E_SPAWNED
  e2e_wait_for 30 logged "$1" "sequencer started with .*, playing" ||
    e2e_fail "$1: no music: $(cat "$E2E_TMP/$1.log")"
}
# heard NAME: the sink's monitor for three seconds holds the tune, not silence nor noise.
heard() {
  local rec="$E2E_TMP/$1.raw" peak
  e2e_record "$rec"
  e2e_wait_for 20 test -s "$rec" || e2e_fail "parec records nothing"
  sleep 3
  kill "$E2E_RECORD_PID"
  wait "$E2E_RECORD_PID" 2>/dev/null || true
  peak=$(sox -t raw -r 44100 -e signed -b 16 -c 2 "$rec" -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }')
  awk -v p="${peak:-0}" 'BEGIN { exit !(p > 0.01 && p < 0.99) }' ||
    e2e_fail "$1: the tune is not heard (peak $peak)"
}
stop() {
  kill -TERM "$pid"
  e2e_wait_for 20 e2e_gone "$pid" || e2e_fail "the saver did not end on SIGTERM"
}
kept_files() { find "$cache" -maxdepth 1 -name '*.pass' -type f | wc -l; }

# --- The first run keeps the pass; the second replays it. --------------------------------------
play first
grep -q libfluidsynth "/proc/$pid/maps" || e2e_fail "a saver synthesising the tune maps no FluidSynth"
heard first
# One pass of the default tune (about 30 s) and the sound after it.
e2e_wait_for 90 logged first "pass is kept in $cache/" || e2e_fail "no pass kept: $(cat "$E2E_TMP/first.log")"
stop
[ "$(kept_files)" -eq 1 ] || e2e_fail "kept files: $(ls -la "$cache")"
[ "$(stat -c %a "$cache")" = 700 ] || e2e_fail "the cache directory is $(stat -c %a "$cache")"
kept=$(find "$cache" -maxdepth 1 -name '*.pass' -type f)
[ "$(stat -c %a "$kept")" = 600 ] || e2e_fail "the kept pass is $(stat -c %a "$kept")"
[ "$(stat -c %U "$kept")" = "$E2E_USER" ] || e2e_fail "the kept pass is $(stat -c %U "$kept")'s"
echo "ok: the first run keeps its pass in \$XDG_CACHE_HOME/poromeki, private to the user"

play second
logged second "replays its kept pass from $kept (no synthesizer, no SoundFont loaded)" ||
  e2e_fail "the second run does not replay the kept pass: $(cat "$E2E_TMP/second.log")"
heard second
maps=$(maps_music "$pid")
grep -q 'poromeki-music\.so' <<<"$maps" || e2e_fail "a saver replaying the tune maps no music module"
! grep -qE 'libfluidsynth|libinstpatch' <<<"$maps" ||
  e2e_fail "a saver replaying the kept pass maps the synthesizer: $maps"
stop
! logged second "pass is kept in" || e2e_fail "the second run kept the pass again"
echo "ok: the next run replays the kept pass from its start, without the SoundFont, and is heard"

# --- A damaged kept pass is replaced. ----------------------------------------------------------
size=$(stat -c %s "$kept")
e2e_as_user truncate -s $((size / 2)) "$kept"
play cut
heard cut
e2e_wait_for 90 logged cut "pass is kept in" || e2e_fail "a cut kept pass was not replaced: $(cat "$E2E_TMP/cut.log")"
stop
! logged cut "replays its kept pass" || e2e_fail "a cut kept pass was replayed"
[ "$(stat -c %s "$kept")" = "$size" ] || e2e_fail "the kept pass was not written whole again"
echo "ok: a kept pass cut short is not played, the tune is synthesised and kept again"

# --- A read-only cache directory. ---------------------------------------------------------------
chmod 0500 "$cache"
play readonly
logged readonly "replays its kept pass" || e2e_fail "a read-only cache does not replay: $(cat "$E2E_TMP/readonly.log")"
heard readonly
stop
chmod 0700 "$cache"
e2e_as_user rm -f "$kept"
chmod 0500 "$cache"
play readonly-empty
heard readonly-empty
e2e_wait_for 90 logged readonly-empty "pass cannot be kept" ||
  e2e_fail "no word of the pass not kept: $(cat "$E2E_TMP/readonly-empty.log")"
e2e_alive "$pid" || e2e_fail "the saver ended"
stop
chmod 0700 "$cache"
[ "$(kept_files)" -eq 0 ] || e2e_fail "a file was written in a read-only directory"
echo "ok: a read-only cache directory replays what it holds, and plays the tune without it"

# --- Two savers of two sessions (each its own runtime directory) starting at once. ------------
second_runtime="$E2E_TMP/runtime2"
mkdir -m 0700 "$second_runtime"
[ "$(id -u)" -ne 0 ] || chown "$E2E_USER" "$second_runtime"
e2e_spawn_logged_as_user "$E2E_TMP/twin1.log" "$E2E_POROMEKI" -window --verbose --interval 5
twin1=$E2E_SPAWNED
server="unix:$XDG_RUNTIME_DIR/pulse/native"  # the one sound server, from the other session
XDG_RUNTIME_DIR=$second_runtime PULSE_SERVER=$server \
  e2e_spawn_logged_as_user "$E2E_TMP/twin2.log" "$E2E_POROMEKI" \
  -window --verbose --interval 5
twin2=$E2E_SPAWNED
for twin in twin1 twin2; do
  e2e_wait_for 30 logged $twin "sequencer started with .*, playing" ||
    e2e_fail "$twin: no music: $(cat "$E2E_TMP/$twin.log")"
done
for twin in twin1 twin2; do
  e2e_wait_for 90 logged $twin "pass is kept in" || e2e_fail "$twin kept no pass: $(cat "$E2E_TMP/$twin.log")"
done
for p in "$twin1" "$twin2"; do
  kill -TERM "$p"
  e2e_wait_for 20 e2e_gone "$p" || e2e_fail "a saver did not end"
done
[ "$(kept_files)" -eq 1 ] || e2e_fail "two savers at once left: $(ls -la "$cache")"
[ -z "$(find "$cache" -name '.*.tmp')" ] || e2e_fail "a temporary file was left: $(ls -la "$cache")"
play after-twins
logged after-twins "replays its kept pass" || e2e_fail "not replayed after two savers: $(cat "$E2E_TMP/after-twins.log")"
heard after-twins
stop
echo "ok: two savers keeping the pass at once leave one whole kept pass, replayed after them"

# --- Where no tune plays, no music library is mapped. ------------------------------------------
e2e_spawn_logged_as_user "$E2E_TMP/silent.log" "$E2E_POROMEKI" -window --verbose --no-music --interval 5
pid=$E2E_SPAWNED
e2e_wait_for 30 logged silent "first tick" || e2e_fail "--no-music does not tick: $(cat "$E2E_TMP/silent.log")"
[ -z "$(maps_music "$pid")" ] || e2e_fail "--no-music maps: $(maps_music "$pid")"
stop
echo "ok: --no-music maps no music library"

export E2E_USER_HOME="$E2E_TMP/home"
e2e_session_bus
e2e_start_watcher watcher --idle 600
e2e_wait_for 30 logged watcher "idle source" || e2e_fail "the watcher did not start: $(cat "$E2E_TMP/watcher.log")"
[ -z "$(maps_music "$WATCHER_PID")" ] || e2e_fail "the watcher maps: $(maps_music "$WATCHER_PID")"
e2e_watcher_ends watcher
echo "ok: the idle watcher maps no music library"
