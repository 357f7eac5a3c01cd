#!/usr/bin/env bash
# The Linux saver's clock never waits for the sound server. Behind a PulseAudio server that takes
# the connection and then does not answer (stopped with SIGSTOP), the saver with music on (the
# default) shows the clock at once, before its music has even started, while the server is still
# stopped, and SIGTERM ends it at once. A saver started while no server runs finds the one that
# comes up five seconds later and plays the tune on it (recorded from the null sink's monitor).
set -euo pipefail
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/../e2e/sound_lib.sh"
unset XSCREENSAVER_WINDOW PULSE_SERVER
[ -f /usr/share/sounds/sf2/default-GM.sf2 ] || e2e_fail "no default SoundFont (fluid-soundfont-gm)"

e2e_start_xvfb 1024x768x24
xhost +local: >/dev/null 2>&1 || true  # the test user draws on this display
e2e_pulse_env
export XDG_CONFIG_HOME="$E2E_TMP/config" XDG_CACHE_HOME="$E2E_TMP/cache"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
[ "$(id -u)" -ne 0 ] || chown "$E2E_USER" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
# Music on, hours and minutes, a tick every ten seconds: only a first picture at once shows.
e2e_linux_settings "$XDG_CONFIG_HOME/slow.ini" 3 100 0 1 1
chmod 0644 "$XDG_CONFIG_HOME/slow.ini"
shoot() { import -window root "png:$1" 2>/dev/null; }

# --- Behind a stopped server ---------------------------------------------------------------
e2e_start_pulse
kill -STOP "$E2E_PULSE_PID"
resume_pulse() { kill -CONT "$E2E_PULSE_PID" 2>/dev/null || true; }
E2E_END_HOOKS+=(resume_pulse)  # a stopped server would not end
log="$E2E_TMP/stopped.log"
e2e_spawn_as_user "$E2E_POROMEKI" --settings "$XDG_CONFIG_HOME/slow.ini" --verbose -fullscreen \
  2>"$log"
saver=$E2E_SPAWNED
e2e_wait_for 20 grep -q "^poromeki: window 0x" "$log" || e2e_fail "no window: $(cat "$log")"
e2e_expect_clock_at_once "behind a stopped sound server" 10 3 "$(date +%s)" \
  "$E2E_TMP/stopped.png" 32 shoot
grep -q "State:.*T" "/proc/$E2E_PULSE_PID/status" || e2e_fail "the sound server is not stopped"
# The music is started after the first picture, not before it.
e2e_wait_for 20 grep -q "music: Play" "$log" || e2e_fail "the music did not start: $(cat "$log")"
first=$(grep -n "first tick after" "$log" | head -1 | cut -d: -f1)
play=$(grep -n "music: Play" "$log" | head -1 | cut -d: -f1)
[ -n "$first" ] && [ "$first" -lt "$play" ] ||
  e2e_fail "the first picture waited for the music: $(cat "$log")"
echo "ok: the clock at once behind a stopped sound server, its music started after it"
# Ended while its output thread still waits for the stopped server.
kill -TERM "$saver"
e2e_wait_for 2 e2e_gone "$saver" ||
  e2e_fail "still running 2 s after SIGTERM, behind a stopped sound server: $(cat "$log")"
status=0
wait "$saver" || status=$?
[ "$status" -eq 0 ] || e2e_fail "exit status $status after SIGTERM: $(cat "$log")"
echo "ok: SIGTERM ends it at once while the sound server is stopped"
resume_pulse
kill "$E2E_PULSE_PID"
wait "$E2E_PULSE_PID" 2>/dev/null || true
e2e_wait_for 10 test ! -e "$XDG_RUNTIME_DIR/pulse/native" || rm -f "$XDG_RUNTIME_DIR/pulse/native"

# --- A server that comes up later ----------------------------------------------------------
log="$E2E_TMP/later.log"
e2e_spawn_as_user "$E2E_POROMEKI" --verbose -window 2>"$log"
saver=$E2E_SPAWNED
started=$SECONDS
e2e_wait_for 30 grep -q "no sound output answers" "$log" ||
  e2e_fail "the saver did not find the sound server missing: $(cat "$log")"
while [ $((SECONDS - started)) -lt 5 ]; do sleep 0.2; done  # the server comes up 5 s later
e2e_start_pulse
rec="$E2E_TMP/later.raw"
e2e_record "$rec"
e2e_wait_for 30 grep -q "the sound output is back; the tune starts again" "$log" ||
  e2e_fail "the saver did not find the sound server that came up: $(cat "$log")"
# peak FILE: the largest sample (s16le) recorded so far.
peak() {
  python3 -c 'import sys, array
a = array.array("h"); data = open(sys.argv[1], "rb").read(); a.frombytes(data[: len(data) // 2 * 2])
print(max((abs(x) for x in a), default=0))' "$1"
}
loud() { [ "$(peak "$rec")" -gt 1000 ]; }
e2e_wait_for 30 loud || e2e_fail "nothing heard from the server that came up (peak $(peak "$rec"))"
e2e_alive "$saver" || e2e_fail "the saver ended: $(cat "$log")"
echo "ok: a sound server that comes up 5 s after the saver is found, and the tune is heard (peak $(peak "$rec"))"
kill -TERM "$saver"
e2e_wait_for 10 e2e_gone "$saver" || e2e_fail "the saver did not end on SIGTERM"
echo "PASS: the clock never waits for the sound server, and a late one is found"
