#!/usr/bin/env bash
# XScreenSaver's own programs, run as an ordinary user on Xvfb with a PulseAudio null sink: the
# settings program (xscreensaver-settings) with Poromeki selected shows the clock in its preview
# pane (read back from a screenshot) and the sink stays silent; the daemon's full-screen run with
# the same settings draws the clock and plays the tune into the sink.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
unset XSCREENSAVER_WINDOW DBUS_SESSION_BUS_ADDRESS
for tool in xscreensaver xscreensaver-settings xscreensaver-command pulseaudio pactl parec sox xdotool; do
  command -v "$tool" >/dev/null || e2e_fail "$tool is not installed"
done
[ -f /usr/share/sounds/sf2/default-GM.sf2 ] || e2e_fail "no default SoundFont"
e2e_start_xvfb 1920x1080x24
xhost + >/dev/null
e2e_test_user

# The user's own home, runtime directory and settings, private to this test. No session bus:
# GTK would start one that outlives the test.
home="$E2E_TMP/home"
export XDG_RUNTIME_DIR="$E2E_TMP/run" DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_TMP/no-bus"
export NO_AT_BRIDGE=1 XDG_CONFIG_HOME="$home/.config"
rec="$E2E_TMP/rec"  # the recordings, written by the user
mkdir -p "$home" "$rec" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
# Hours and minutes fit the 725-pixel preview pane widened below; standing still at the origin.
e2e_linux_settings "$XDG_CONFIG_HOME/poromeki/ポロメキ.ini" 3 1 0 1 0
cat >"$home/.xscreensaver" <<CONF
mode: one
selected: 0
lock: False
splash: False
programs: $E2E_POROMEKI -root \\n
CONF
[ "$(id -u)" -ne 0 ] || chown -R "$E2E_USER:" "$home" "$rec" "$XDG_RUNTIME_DIR"
user() { E2E_USER_HOME=$home e2e_as_user "$@"; }
# start LOG CMD...: starts CMD as the user in the background, its output in LOG; $started is its
# own pid (not a subshell's), so that ending it ends the program.
start() {
  E2E_USER_HOME=$home e2e_spawn_logged_as_user "$@"
  started=$E2E_SPAWNED
}
# end_tree PID...: ends the given processes (and whatever they started, listed beforehand), by
# pid, waiting for each to be gone.
end_tree() {
  local all=() pid
  for pid in "$@"; do all+=("$pid" $(descendants "$pid")); done
  for pid in "${all[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${all[@]}"; do e2e_wait_for 10 e2e_gone "$pid" || kill -KILL "$pid" 2>/dev/null || true; done
}

# Whatever the daemon and the settings program started ends with the test, also on a failure.
daemon="" settings=""
end_started() { end_tree $daemon $settings; }
E2E_END_HOOKS+=(end_started)

# descendants PID: every process below PID.
descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1"); do
    echo "$child"
    descendants "$child"
  done
}
# poromeki_below PID [PATTERN]: the first poromeki below PID whose command line matches.
poromeki_below() {
  local pid args
  for pid in $(descendants "$1"); do
    args=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) || continue
    case $args in "$E2E_POROMEKI "*) grep -qe "${2:-.}" <<<"$args" && { echo "$pid"; return 0; } ;; esac
  done
  return 1
}

# record NAME: records the null sink into $rec/NAME.raw until stop_recording.
record() {
  start "$E2E_TMP/$1.log" sh -c "exec parec -d nul.monitor --format=s16le --rate=44100 --channels=2 >'$rec/$1.raw'"
  recorder=$started
}
stop_recording() {
  end_tree "$recorder"
}
# loudness NAME: "SECONDS MAXIMUM" of a recording.
loudness() {
  sox -t raw -r 44100 -e signed -b 16 -c 2 "$rec/$1.raw" -n stat 2>&1 |
    awk '/^Length/ { l = $3 } /^Maximum amplitude/ { m = $3 } END { print l, m }'
}

start "$E2E_TMP/pulse.log" pulseaudio --daemonize=no --exit-idle-time=-1 -n \
  --load="module-null-sink sink_name=nul" --load="module-native-protocol-unix"
e2e_wait_for 20 user pactl info >/dev/null 2>&1 || e2e_fail "no sound server: $(cat "$E2E_TMP/pulse.log")"
user pactl set-default-sink nul
start "$E2E_TMP/daemon.log" xscreensaver -no-splash -verbose
daemon=$started
e2e_wait_for 20 user xscreensaver-command -version >/dev/null 2>&1 ||
  e2e_fail "the daemon does not answer: $(cat "$E2E_TMP/daemon.log")"

# --- The settings program: Poromeki is selected, its preview starts on the pane. ----------------
record preview
start "$E2E_TMP/settings.log" xscreensaver-settings --debug
settings=$started
e2e_wait_for 30 poromeki_below "$settings" "window-id" >/dev/null ||
  e2e_fail "the settings program started no preview of poromeki: $(tail -20 "$E2E_TMP/settings.log")"
hack=$(poromeki_below "$settings" "window-id")
e2e_track "$hack"
pane=$(tr '\0' '\n' <"/proc/$hack/cmdline" | grep -A1 -e '-window-id' | tail -1)
size=$(xwininfo -id "$pane" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
echo "the preview runs as '$(tr '\0' ' ' <"/proc/$hack/cmdline")' on a $size pane"
# The pane is narrower than the clock: make the dialog (and with it the pane) wider.
toplevel=$(xdotool search --pid "$settings" --onlyvisible --name . | head -1)
[ -n "$toplevel" ] || e2e_fail "no settings window"
xdotool windowsize "$toplevel" 1900 1000
grown() {
  local w
  w=$(xwininfo -id "$pane" 2>/dev/null | awk '/Width:/ { print $2 }')
  [ "${w:-0}" -ge 900 ]
}
e2e_wait_for 20 grown || e2e_fail "the preview pane did not grow: $(xwininfo -id "$pane")"
sleep 4
t0=$(date +%s)
import -window "$pane" "$E2E_TMP/preview.png"
t1=$(date +%s)
e2e_expect_clock "$E2E_TMP/preview.png" 3 "$t0" "$t1"
sleep 2
e2e_alive "$hack" || e2e_fail "the preview ended"
stop_recording
read -r seconds peak <<<"$(loudness preview)"
echo "preview: '$("$E2E_READ_CLOCK" "$E2E_TMP/preview.png")' on the pane, $seconds s recorded, peak $peak"
awk -v s="$seconds" 'BEGIN { exit !(s >= 2) }' || e2e_fail "the sink was not recorded ($seconds s)"
awk -v p="$peak" 'BEGIN { exit !(p == 0) }' || e2e_fail "the preview played sound (peak $peak)"
echo "ok: the settings program's preview shows the clock and is silent"

end_tree "$settings"
e2e_gone "$hack" || e2e_fail "the preview did not end"

# --- The daemon's full-screen run with the same settings: the clock and the tune. -------------
record fullscreen
user xscreensaver-command -activate >/dev/null
e2e_wait_for 30 poromeki_below "$daemon" >/dev/null ||
  e2e_fail "the daemon started no poromeki: $(tail -20 "$E2E_TMP/daemon.log")"
saver=$(poromeki_below "$daemon")
e2e_track "$saver"
args=$(tr '\0' ' ' <"/proc/$saver/cmdline")
if grep -q -e "window-id" <<<"$args"; then e2e_fail "the daemon ran '$args'"; fi
grep -q "^XSCREENSAVER_WINDOW=" <(tr '\0' '\n' <"/proc/$saver/environ") ||
  e2e_fail "the daemon's run has no XSCREENSAVER_WINDOW"
sleep 6
t0=$(date +%s)
import -window root "$E2E_TMP/fullscreen.png"
t1=$(date +%s)
e2e_expect_clock "$E2E_TMP/fullscreen.png" 3 "$t0" "$t1"
stop_recording
read -r seconds peak <<<"$(loudness fullscreen)"
echo "full screen: '$("$E2E_READ_CLOCK" "$E2E_TMP/fullscreen.png")', $seconds s recorded, peak $peak"
awk -v p="$peak" 'BEGIN { exit !(p > 0.01) }' || e2e_fail "the full-screen run played nothing (peak $peak)"
echo "ok: the daemon's full-screen run shows the clock and plays the tune"

# The run ends as the daemon ends one: it unblanks, and the hack is sent SIGTERM. How soon
# XScreenSaver's own programs get to that is theirs; what the saver owes is to end on SIGTERM.
# Then the daemon and everything it started are ended by pid.
below=$(descendants "$daemon")
user xscreensaver-command -deactivate >/dev/null || true
if e2e_wait_for 10 e2e_gone "$saver"; then
  echo "ok: the full-screen run ends when the daemon unblanks"
else
  kill -TERM "$saver" 2>/dev/null || true
  e2e_wait_for 20 e2e_gone "$saver" || e2e_fail "the saver did not end on SIGTERM"
  echo "ok: the full-screen run ends on SIGTERM (the daemon had not ended it)"
fi
# shellcheck disable=SC2086
end_tree "$daemon" $below
