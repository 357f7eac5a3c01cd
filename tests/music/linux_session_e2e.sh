#!/usr/bin/env bash
# The Linux saver's music over a long run, heard through a PulseAudio null sink as an ordinary
# user: two full-size savers of one session (two XScreenSaver windows, one runtime directory)
# play one tune, and when the one playing it ends, the other takes it over; the sound server is
# killed and started again, and the tune comes back; the sink goes and comes back, and so does the
# tune; the kept pass goes to $XDG_CACHE_HOME, and a file size limit that fails its write does not
# end the saver.
set -euo pipefail
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/../e2e/sound_lib.sh"
unset XSCREENSAVER_WINDOW PULSE_SERVER
[ -f /usr/share/sounds/sf2/default-GM.sf2 ] || e2e_fail "no default SoundFont (fluid-soundfont-gm)"

e2e_start_xvfb 1024x768x24
xhost +local: >/dev/null 2>&1 || true  # the test user draws on this display
e2e_test_user
export XDG_CONFIG_HOME="$E2E_TMP/config"  # no settings file: the defaults, music on
export XDG_CACHE_HOME="$E2E_TMP/cache"
export E2E_USER_HOME="$E2E_TMP/home"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$E2E_USER_HOME"
[ "$(id -u)" -ne 0 ] || chown "$E2E_USER" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$E2E_USER_HOME"
e2e_start_pulse

# streams: the pids of the programs with a stream on the sink, one a line.
streams() {
  e2e_as_user pactl list sink-inputs 2>/dev/null |
    sed -n 's/^[[:space:]]*application.process.id = "\([0-9]*\)"/\1/p' | sort
}
streams_are() { [ "$(streams | paste -sd " ")" = "$*" ]; }
logged() { grep -q -- "$2" "$E2E_TMP/$1.log"; }
# saver NAME WINDOW: a full-size run on WINDOW, as the XScreenSaver daemon starts one per screen.
saver() {
  XSCREENSAVER_WINDOW=$2 e2e_spawn_logged_as_user "$E2E_TMP/$1.log" "$E2E_POROMEKI" -root --verbose
  pid=$E2E_SPAWNED
}

# --- Two screens, one tune. ---------------------------------------------------------------------
e2e_test_window 800x600 black
first_window=$E2E_WINDOW_ID
e2e_test_window 800x600 black
second_window=$E2E_WINDOW_ID
saver first "$first_window"
first=$pid
e2e_wait_for 30 streams_are "$first" || e2e_fail "the first saver ($first) plays no tune: $(streams) $(cat "$E2E_TMP/first.log")"
saver second "$second_window"
second=$pid
e2e_wait_for 30 logged second "waits for it" ||
  e2e_fail "the second saver does not wait for the tune: $(cat "$E2E_TMP/second.log")"
e2e_wait_for 30 logged second "first tick" || e2e_fail "the second saver does not tick"
sleep 3
streams_are "$first" || e2e_fail "two screens, streams of: $(streams | tr '\n' ' ')"
e2e_alive "$first" && e2e_alive "$second" || e2e_fail "a saver ended"
echo "ok: two full-size savers of one session play one tune"

# The kept pass goes to an unnamed file in $XDG_CACHE_HOME/poromeki, none under the home.
kept_in_cache() { ls -l "/proc/$first/fd" 2>/dev/null | grep -q -- "-> $XDG_CACHE_HOME/poromeki/"; }
e2e_wait_for 20 kept_in_cache || e2e_fail "no kept pass in \$XDG_CACHE_HOME: $(ls -l "/proc/$first/fd")"
[ ! -e "$E2E_USER_HOME/.cache" ] || e2e_fail "the saver used ~/.cache with XDG_CACHE_HOME set"
echo "ok: the kept pass is in \$XDG_CACHE_HOME/poromeki"

kill -TERM "$first"
e2e_wait_for 20 e2e_gone "$first" || e2e_fail "the first saver did not end on SIGTERM"
e2e_wait_for 30 streams_are "$second" ||
  e2e_fail "the second saver did not take the tune over: $(streams) $(cat "$E2E_TMP/second.log")"
e2e_wait_for 30 logged second "takes it over" ||
  e2e_fail "no takeover logged: $(cat "$E2E_TMP/second.log")"
echo "ok: when the saver playing the tune ends, the other one takes it over"

# --- The sound server is killed and started again. ----------------------------------------------
old_pulse=$E2E_PULSE_PID
kill -KILL "$old_pulse"
e2e_wait_for 20 e2e_gone "$old_pulse" || e2e_fail "PulseAudio did not end"
e2e_wait_for 30 logged second "sound output failed" ||
  e2e_fail "the saver did not notice the server's end: $(cat "$E2E_TMP/second.log")"
sleep 3  # away for a while: the saver tries again now and then, and goes on drawing
e2e_alive "$second" || e2e_fail "the saver ended with the sound server: $(cat "$E2E_TMP/second.log")"
e2e_start_pulse
restarted=$(date +%s.%N)
e2e_wait_for 30 streams_are "$second" ||
  e2e_fail "the tune did not come back: $(streams) $(cat "$E2E_TMP/second.log")"
back=$(date +%s.%N)
# The stream is there as soon as the output is open again; the tune starts on it just after.
e2e_wait_for 30 logged second "is back; the tune starts again" ||
  e2e_fail "no return logged: $(cat "$E2E_TMP/second.log")"
rec="$E2E_TMP/after.raw"
e2e_record "$rec"
sleep 4
kill "$E2E_RECORD_PID"
wait "$E2E_RECORD_PID" 2>/dev/null || true
peak=$(sox -t raw -r 44100 -e signed -b 16 -c 2 "$rec" -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }')
awk -v p="${peak:-0}" 'BEGIN { exit !(p > 0.01) }' || e2e_fail "nothing heard after the restart (peak $peak)"
awk -v a="$restarted" -v b="$back" 'BEGIN { printf "the tune came back %.1f s after the server answered\n", b - a }'
echo "ok: after the sound server is killed and started again, the tune is heard again (peak $peak)"

# --- The server stays, but the device the tune played on goes and comes back (as on a device
# change under PipeWire's PulseAudio service): the stream ends, and the tune comes back on the
# device when it is there again.
count() { grep -c -- "$1" "$E2E_TMP/second.log" || true; }
more_than() { [ "$(count "$1")" -gt "$2" ]; }
failures=$(count "sound output failed")
returns=$(count "is back; the tune starts again")
e2e_as_user pactl unload-module module-null-sink
e2e_wait_for 30 more_than "sound output failed" "$failures" ||
  e2e_fail "the stream's end was not noticed: $(cat "$E2E_TMP/second.log")"
sleep 2
e2e_as_user pactl load-module module-null-sink sink_name=nul >/dev/null
e2e_as_user pactl set-default-sink nul
e2e_wait_for 30 more_than "is back; the tune starts again" "$returns" ||
  e2e_fail "the tune did not come back on the device: $(cat "$E2E_TMP/second.log")"
e2e_wait_for 30 streams_are "$second" || e2e_fail "streams of: $(streams | tr '\n' ' ')"
echo "ok: when the device goes and comes back, so does the tune"
kill -TERM "$second"
e2e_wait_for 20 e2e_gone "$second" || e2e_fail "the saver did not end on SIGTERM"

# --- A kept pass that cannot be written (a full disk; here a file size limit): the saver plays on.
e2e_as_user sh -c 'ulimit -f 64 && exec "$0" -window --verbose --interval 5 --ticks 12' \
  "$E2E_POROMEKI" 2>"$E2E_TMP/limited.log" || e2e_fail "with a file size limit: exit status $?: $(cat "$E2E_TMP/limited.log")"
logged limited "sequencer started with .*, playing" || e2e_fail "no music: $(cat "$E2E_TMP/limited.log")"
echo "ok: a kept pass that cannot be written leaves the saver playing to its end"
