#!/usr/bin/env bash
# The idle watcher under headless GNOME Shell with two virtual monitors, through Mutter's idle
# monitor: after the idle time the clock is on both monitors (the Shell's screenshot of the whole
# desktop, read back per monitor); a key from the remote-desktop keyboard brings the desktop back
# on both (the watcher ends the saver when the idle monitor reports the user active: GNOME gives
# the saver no keyboard focus); more idle time shows it again. An idle inhibitor held on the
# session bus keeps the saver away until it is released: gnome-session cannot run headless, so
# a small stand-in for its org.gnome.SessionManager (IsInhibited, InhibitorRemoved; idle_bus.py)
# holds the inhibitor on the test's bus. SIGTERM ends the watcher and its saver.
set -euo pipefail
source "$(dirname "$0")/gnome_lib.sh"
source "$(dirname "$0")/idle_lib.sh"
e2e_gnome_session "$@"
e2e_start_gnome_shell 1280x720 1280x720  # side by side: 0..1279 and 1280..2559
width=1280
ini="$E2E_TMP/s.ini"
e2e_linux_settings "$ini" 2 1 0 0 1  # 24-hour layout, standing at the origin

# monitor_shot PNG N OUT: the part of the desktop's screenshot that monitor N (0, 1) shows.
monitor_shot() {
  convert "$1" -crop "${width}x720+$(($2 * width))+0" +repage "$3"
}
# clock_on_monitors WHAT: a screenshot shows the clock at the origin of each monitor.
clock_on_monitors() {
  local png="$E2E_TMP/shot-$RANDOM.png" t0 t1 n shown
  t0=$(date +%s)
  e2e_gnome_screenshot "$png" || e2e_fail "no screenshot"
  t1=$(date +%s)
  for n in 0 1; do
    monitor_shot "$png" "$n" "$png.$n.png"
    shown=$("$E2E_READ_CLOCK" "$png.$n.png") || e2e_fail "cannot read $png.$n.png"
    grep -qxF -- "$shown" <<<"$(e2e_clock_texts 2 "$t0" "$t1")" ||
      e2e_fail "$1: monitor $n shows '$shown' at $(date +%T)"
    echo "ok: $1: monitor $n shows '$shown'"
  done
}
# clock_shown WHAT: the same, without failing (the first frame may still be on its way).
clock_shown() {
  (clock_on_monitors "$1") >/dev/null 2>&1
}
# desktop_back: a screenshot shows no clock on either monitor (the last reading of a monitor
# that still shows one is in $E2E_TMP/not-desktop).
desktop_back() {
  local png="$E2E_TMP/desktop-$RANDOM.png" n status
  e2e_gnome_screenshot "$png" || return 1
  for n in 0 1; do
    monitor_shot "$png" "$n" "$png.$n.png" || return 1
    status=0
    "$E2E_READ_CLOCK" "$png.$n.png" find >"$E2E_TMP/not-desktop" 2>&1 || status=$?
    [ "$status" -eq 3 ] || return 1
  done
}
# desktop_on_monitors: the desktop comes back on both monitors (GNOME animates a window's end).
desktop_on_monitors() {
  e2e_wait_for 20 desktop_back ||
    e2e_fail "the desktop is not back: $(tr '\n' ' ' <"$E2E_TMP/not-desktop")"
  echo "ok: the desktop is back on both monitors"
}
# key_until_ended: keys from the remote-desktop keyboard until the saver shown has ended.
key_until_ended() {
  local i
  for ((i = 0; i < 10; i++)); do
    e2e_gnome_pointer key 30  # KEY_A
    e2e_wait_for 2 e2e_gone "$SHOWN_PID" && return 0
  done
  e2e_fail "keys did not end the saver: $(tail -8 "$E2E_TMP/gnome-idle.log")"
}

e2e_bus_helper session session-manager
e2e_bus_wait session owned
e2e_gnome_pointer_start
e2e_start_watcher gnome-idle --idle 2 --settings "$ini" --no-music
e2e_wait_log_lines gnome-idle "idle source: GNOME Mutter IdleMonitor, 2 s" 1
e2e_wait_shows gnome-idle 1
e2e_wait_for 10 clock_shown "after 2 s without input" || true
clock_on_monitors "after 2 s without input"
key_until_ended
grep -q "user active: ending the saver" "$E2E_TMP/gnome-idle.log" ||
  e2e_fail "the saver did not end through the idle monitor: $(tail -8 "$E2E_TMP/gnome-idle.log")"
desktop_on_monitors
e2e_wait_shows gnome-idle 2
e2e_wait_for 10 clock_shown "after more idle time" || true
clock_on_monitors "after more idle time"

# An idle inhibitor taken while the saver shows; a key, and the idle time passes again.
e2e_bus_command session inhibit
key_until_ended
e2e_wait_log_lines gnome-idle "idle, but inhibited (org.gnome.SessionManager)" 1
[ "$(e2e_shows gnome-idle)" -eq 2 ] || e2e_fail "the saver showed although inhibited"
echo "ok: a session inhibitor keeps the saver away"
e2e_bus_command session release
e2e_wait_shows gnome-idle 3
e2e_wait_for 10 clock_shown "once the inhibitor is released" || true
clock_on_monitors "once the inhibitor is released"
e2e_watcher_ends gnome-idle
