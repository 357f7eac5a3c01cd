#!/usr/bin/env bash
# The idle watcher in KWin (kwin_wayland --virtual, two outputs), through ext-idle-notify-v1:
# after the idle time the clock is on both outputs (KWin's workspace screenshot, read back); a
# key from KWin's fake-input protocol brings the desktop back; more idle time shows it again;
# KWin killed and started again on the same socket: the watcher waits for it and shows the saver
# there after the idle time. SIGTERM ends the watcher and its saver. KWin runs as the test user
# from a copy of its binary (the installed one has file capabilities), with a session bus of the
# test's own; its restricted interfaces (fake input, screenshots) are opened to the test's
# clients.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/idle_lib.sh"
command -v kwin_wayland >/dev/null || e2e_fail "kwin_wayland is not installed"
unset DISPLAY WAYLAND_DISPLAY XSCREENSAVER_WINDOW
e2e_test_user
export E2E_USER_HOME="$E2E_TMP/home" XDG_RUNTIME_DIR="$E2E_TMP/run"
E2E_USER_DIR="$E2E_TMP/user"
mkdir -p "$E2E_USER_HOME" "$E2E_USER_DIR/kwin" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
cp /usr/bin/kwin_wayland "$E2E_USER_DIR/kwin/kwin_wayland"
[ "$(id -u)" -ne 0 ] || chown -R "$E2E_USER:" "$E2E_USER_HOME" "$XDG_RUNTIME_DIR" "$E2E_USER_DIR"
e2e_session_bus
# start_kwin LOG: KWin on the socket poromeki-kwin; sets KWIN_PID.
start_kwin() {
  KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 QT_QPA_PLATFORM= \
    e2e_spawn_logged_as_user "$E2E_TMP/$1" "$E2E_USER_DIR/kwin/kwin_wayland" --virtual \
    --socket poromeki-kwin --width 1280 --height 720 --output-count 2 --no-lockscreen
  KWIN_PID=$E2E_SPAWNED
}
start_kwin kwin.log
e2e_wait_for 60 test -S "$XDG_RUNTIME_DIR/poromeki-kwin" ||
  e2e_fail "KWin did not start: $(tail -20 "$E2E_TMP/kwin.log")"
export WAYLAND_DISPLAY=poromeki-kwin
width=1280  # both outputs 1280 x 720, side by side: 0..1279 and 1280..2559
ini="$E2E_TMP/s.ini"
e2e_linux_settings "$ini" 2 1 0 0 1  # 24-hour layout, standing at the origin
chmod 0644 "$ini"

# clock_on_outputs WHAT: KWin's screenshot shows the clock at the origin of each output.
clock_on_outputs() {
  local raw="$E2E_USER_DIR/shot-$RANDOM.bgra" t0 t1 size n shown
  t0=$(date +%s)
  size=$(e2e_as_user /usr/bin/python3 "$E2E_ROOT/tests/e2e/idle_bus.py" kwin-shot "$raw") ||
    e2e_fail "no screenshot"
  t1=$(date +%s)
  for n in 0 1; do
    convert -size "${size// /x}" -depth 8 "bgra:$raw" -crop "${width}x720+$((n * width))+0" \
      +repage "$raw.$n.png"
    shown=$("$E2E_READ_CLOCK" "$raw.$n.png") || e2e_fail "cannot read $raw.$n.png"
    grep -qxF -- "$shown" <<<"$(e2e_clock_texts 2 "$t0" "$t1")" ||
      e2e_fail "$1: output $n shows '$shown' at $(date +%T)"
    echo "ok: $1: output $n shows '$shown'"
  done
}
clock_shown() {
  (clock_on_outputs "$1") >/dev/null 2>&1
}
key_until_ended() {
  local i
  for ((i = 0; i < 10; i++)); do
    e2e_as_user "$E2E_LINUX_BIN/poromeki-kwin-key" 30 || e2e_fail "no key"  # KEY_A
    e2e_wait_for 2 e2e_gone "$SHOWN_PID" && return 0
  done
  e2e_fail "keys did not end the saver: $(tail -8 "$E2E_TMP/kwin-idle.log")"
}

e2e_start_watcher kwin-idle --idle 2 --settings "$ini" --no-music
e2e_wait_log_lines kwin-idle "idle source: Wayland ext-idle-notify-v1, 2 s" 1
e2e_wait_shows kwin-idle 1
e2e_wait_for 10 clock_shown "after 2 s without input" || true
clock_on_outputs "after 2 s without input"
key_until_ended
echo "ok: a key brings the desktop back"
e2e_wait_shows kwin-idle 2
e2e_wait_for 10 clock_shown "after more idle time" || true
clock_on_outputs "after more idle time"
key_until_ended

# KWin crashes (SIGKILL) and is started again on the same socket, as a Plasma session restarts
# it: the watcher waits for it and carries on.
kill -KILL "$KWIN_PID"
e2e_wait_for 20 e2e_gone "$KWIN_PID" || e2e_fail "KWin did not end"
wait "$KWIN_PID" 2>/dev/null || true
e2e_wait_log_lines kwin-idle "the idle source (Wayland ext-idle-notify-v1) has gone: waiting up to 60 s" 1
start_kwin kwin-again.log
e2e_wait_log_lines kwin-idle "the idle source (Wayland ext-idle-notify-v1) is back" 1 60
e2e_alive "$WATCHER_PID" || e2e_fail "the watcher ended with KWin"
e2e_wait_shows kwin-idle 3
e2e_wait_for 10 clock_shown "on the KWin started again" || true
clock_on_outputs "on the KWin started again"
echo "ok: the watcher outlives KWin and shows the saver on the one started again"
e2e_watcher_ends kwin-idle
