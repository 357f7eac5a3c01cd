#!/usr/bin/env bash
# The idle watcher on a bare X server (Xvfb, no screen saver daemon) through MIT-SCREEN-SAVER:
# after the idle time the clock is on the screen; the pointer or a key (xdotool) brings the
# desktop back; more idle time shows it again. An org.freedesktop.ScreenSaver inhibitor, which
# the watcher offers on the session bus, keeps it away until the program that took it leaves.
# SIGTERM ends the watcher and its saver; so does killing the watcher. --idle-stop ends the
# running watcher, a new one replaces it. Where MATE's or Xfce's screen saver owns its name on
# the bus, or the XScreenSaver daemon runs, --idle refuses, in the user's language.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/idle_lib.sh"
unset XSCREENSAVER_WINDOW WAYLAND_DISPLAY
e2e_start_xvfb 1280x720x24
xhost + >/dev/null
e2e_test_user
export E2E_USER_HOME="$E2E_TMP/home" XDG_RUNTIME_DIR="$E2E_TMP/run"
mkdir -p "$E2E_USER_HOME" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
[ "$(id -u)" -ne 0 ] || chown "$E2E_USER:" "$E2E_USER_HOME" "$XDG_RUNTIME_DIR"
e2e_session_bus
ini="$E2E_TMP/s.ini"
e2e_linux_settings "$ini" 2 1 0 0 1  # 24-hour layout, standing at the origin
chmod 0644 "$ini"

expect_clock() {
  local t0 t1
  t0=$(date +%s)
  import -window root "$E2E_TMP/shot.png"
  t1=$(date +%s)
  e2e_expect_clock "$E2E_TMP/shot.png" 2 "$t0" "$t1"
  echo "ok: $1: the clock shows '$("$E2E_READ_CLOCK" "$E2E_TMP/shot.png")'"
}
# input_until_ended CMD...: repeats an input (xdotool) until the saver shown has ended.
input_until_ended() {
  local i
  for ((i = 0; i < 10; i++)); do
    "$@"
    e2e_wait_for 2 e2e_gone "$SHOWN_PID" && return 0
  done
  e2e_fail "'$*' did not end the saver: $(tail -5 "$E2E_TMP/x11.log")"
}

e2e_start_watcher x11 --idle 2 --settings "$ini" --no-music
e2e_wait_log_lines x11 "idle source: X11 MIT-SCREEN-SAVER, 2 s" 1
e2e_wait_shows x11 1
expect_clock "after 2 s without input"
input_until_ended xdotool mousemove_relative 200 150
echo "ok: the pointer brings the desktop back"
e2e_wait_shows x11 2
expect_clock "after more idle time"

# An inhibitor taken while the saver shows; a key ends the saver, and the idle time passes.
e2e_bus_helper player screensaver-inhibit test-player
e2e_bus_wait player inhibited
input_until_ended xdotool key a
echo "ok: a key brings the desktop back"
e2e_wait_log_lines x11 "idle, but inhibited (org.freedesktop.ScreenSaver, by test-player)" 1
[ "$(e2e_shows x11)" -eq 2 ] || e2e_fail "the saver showed although inhibited"
echo "ok: an org.freedesktop.ScreenSaver inhibitor keeps the saver away"
# The player goes (its connection leaves the bus): the idle session gets its saver.
e2e_end "$BUS_PID_player"
e2e_wait_shows x11 3
expect_clock "once the inhibiting program has gone"
e2e_watcher_ends x11

# Killed outright, the watcher leaves no saver behind.
e2e_start_watcher killed --idle 2 --settings "$ini" --no-music
e2e_wait_shows killed 1
kill -KILL "$WATCHER_PID"
{ wait "$WATCHER_PID"; } 2>/dev/null || true
e2e_wait_for 20 e2e_gone "$SHOWN_PID" || e2e_fail "the saver outlived the killed watcher"
echo "ok: a killed watcher leaves no saver"

# One watcher per session: a new one replaces the running one; --idle-stop ends it.
e2e_start_watcher first --idle 600 --no-music
first=$WATCHER_PID
e2e_wait_log_lines first "idle source" 1
e2e_start_watcher second --idle 600 --no-music
e2e_wait_log_lines second "idle source" 1
e2e_gone "$first" || e2e_fail "the first watcher still runs beside the second"
# The first one left the bus before the second came: the second serves the inhibitors.
grep -q "offering org.freedesktop.ScreenSaver's inhibitors" "$E2E_TMP/second.log" ||
  e2e_fail "the second watcher does not offer the inhibitors: $(cat "$E2E_TMP/second.log")"
e2e_as_user "$E2E_POROMEKI" --idle-stop || e2e_fail "--idle-stop failed"
e2e_wait_for 20 e2e_gone "$WATCHER_PID" || e2e_fail "--idle-stop did not end the watcher"
e2e_as_user "$E2E_POROMEKI" --idle-stop || e2e_fail "--idle-stop without a watcher failed"
echo "ok: a new watcher replaces the running one (and its inhibitors); --idle-stop ends it, and succeeds with none"

# refuses NAME TEXT: --idle exits non-zero saying TEXT, in a log of its own (not the log of the
# daemon it runs beside, which that daemon still writes).
refuses() {
  local status=0
  e2e_as_user "$E2E_POROMEKI" --idle 2 --no-music >"$E2E_TMP/refusal-$1.log" 2>&1 || status=$?
  [ "$status" -ne 0 ] || e2e_fail "--idle ran beside $2"
  grep -F "$2" "$E2E_TMP/refusal-$1.log" | grep -qF "already manages" ||
    e2e_fail "$1: $(cat "$E2E_TMP/refusal-$1.log")"
  echo "ok: beside $2 --idle refuses: $(cat "$E2E_TMP/refusal-$1.log")"
}
for name in org.mate.ScreenSaver org.xfce.ScreenSaver; do
  helper=${name//./_}
  e2e_bus_helper "$helper" own "$name"
  e2e_bus_wait "$helper" owned
  case $name in
    org.mate.*) refuses mate "MATE's screen saver" ;;
    *) refuses xfce "Xfce's screen saver" ;;
  esac
  pid_var="BUS_PID_$helper"
  e2e_end "${!pid_var}"
done
e2e_spawn_logged_as_user "$E2E_TMP/xscreensaver.log" env DBUS_SESSION_BUS_ADDRESS= \
  xscreensaver -no-splash
daemon=$E2E_SPAWNED
e2e_wait_for 20 e2e_as_user xscreensaver-command -version >/dev/null 2>&1 ||
  e2e_fail "the XScreenSaver daemon does not answer: $(cat "$E2E_TMP/xscreensaver.log")"
refuses xscreensaver "the XScreenSaver daemon"
# The refusal is a command-line message: in the user's language.
while IFS='|' read -r lang expected; do
  status=0
  e2e_as_user env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG="$lang" "$E2E_POROMEKI" --idle 2 \
    --no-music >"$E2E_TMP/refusal.log" 2>&1 || status=$?
  [ "$status" -ne 0 ] && [ "$(cat "$E2E_TMP/refusal.log")" = "poromeki: --idle: $expected" ] ||
    e2e_fail "beside the daemon under LANG=$lang (status $status): $(cat "$E2E_TMP/refusal.log")"
done <<'CASES'
ja_JP.UTF-8|このセッションのスクリーンセーバーは既に XScreenSaver デーモン が管理しています。代わりにその設定で poromeki を選んでください
C.UTF-8|the XScreenSaver daemon already manages this session's screen saver; choose poromeki in its settings instead
CASES
echo "ok: the refusal is in Japanese under LANG=ja_JP.UTF-8, in English under C.UTF-8"
e2e_end "$daemon"
