#!/usr/bin/env bash
# The idle watcher under headless GNOME Shell with two virtual monitors, through Mutter's idle
# monitor: after the idle time the clock is on both monitors (a screenshot of the whole desktop,
# read back); a key from the remote-desktop keyboard brings the desktop back (the watcher ends
# the saver when the idle monitor reports the user active: GNOME gives the saver no keyboard
# focus); more idle time shows it again. An idle inhibitor held on the session bus keeps the
# saver away until it is released. gnome-session cannot run headless, so a small stand-in for
# its org.gnome.SessionManager (IsInhibited, InhibitorRemoved) holds the inhibitor on the test's
# bus. SIGTERM ends the watcher and its saver.
#
# GNOME Shell needs a system bus and must not see the machine's logind: as root, the test gives
# it a mount namespace with a system bus of its own and runs the rest as the test user in a
# session bus of its own (the part after --inside).
set -euo pipefail
if [ "${1:-}" != --inside ]; then
  source "$(dirname "$0")/lib.sh"
  command -v gnome-shell >/dev/null || e2e_fail "gnome-shell is not installed"
  [ "$(id -u)" -eq 0 ] || e2e_fail "run as root: GNOME Shell gets a private system bus (unshare -m)"
  e2e_test_user
  home="$E2E_TMP/home"
  mkdir -p "$home" && chown "$E2E_USER:" "$home"
  trap '[ -s "$E2E_TMP/system-bus.pid" ] && kill "$(cat "$E2E_TMP/system-bus.pid")" 2>/dev/null; e2e_cleanup' EXIT
  E2E_TRACE=${E2E_TRACE:-} unshare -m bash -c '
    mount -t tmpfs none /run/systemd && mkdir -p /run/dbus && mount -t tmpfs none /run/dbus || exit 1
    dbus-daemon --system --fork --nopidfile --print-pid=1 >"$1/system-bus.pid" || exit 1
    setpriv --reuid="$2" --regid="$2" --init-groups env -i PATH=/usr/bin:/bin HOME="$3" \
      USER="$2" LOGNAME="$2" POROMEKI_BUILD_DIR="$5" POROMEKI_LINUX_BIN="$6" \
      E2E_GNOME_EXPECT_SECOND_MONITOR="$7" dbus-run-session -- bash ${E2E_TRACE:+-x} "$4" --inside
  ' _ "$E2E_TMP" "$E2E_USER" "$home" "$(cd "$(dirname "$0")" && pwd)/$(basename "$0")" \
    "$E2E_BUILD" "$E2E_LINUX_BIN" "${E2E_GNOME_EXPECT_SECOND_MONITOR:-1}"
  exit $?
fi

# --- Inside: the test user, a session bus of its own --------------------------------------------
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/idle_lib.sh"
e2e_test_user
export XDG_RUNTIME_DIR="$E2E_TMP/run" NO_AT_BRIDGE=1
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY
width=1280  # both monitors 1280 x 720, side by side: 0..1279 and 1280..2559
# No banners: at start the shell tells that screen locking needs GNOME's display manager, and
# its banner lies over full-screen windows, the clock among them.
gsettings set org.gnome.desktop.notifications show-banners false
gsettings set org.gnome.desktop.lockdown disable-lock-screen true
shell_eval() {
  gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.gnome.Shell.Eval "$1" 2>/dev/null
}
# The shell starts in the overview, once its start-up is over: leave it then.
shell_started() {
  shell_eval 'Main.layoutManager._startingUp' | grep -q "(true, 'false')"
}
desktop_shown() {
  shell_eval 'Main.overview.hide(); Main.overview.visible || Main.overview.animationInProgress' |
    grep -q "(true, 'false')"
}
descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1"); do
    echo "$child"
    descendants "$child"
  done
}
# end_shell: ends GNOME Shell and what it started, by pid; what does not go gets SIGKILL (a
# shell hung in its start-up does not answer SIGTERM).
shell=""
end_shell() {
  [ -n "$shell" ] || return 0
  local all=("$shell" $(descendants "$shell")) pid
  for pid in "${all[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${all[@]}"; do
    e2e_wait_for 10 e2e_gone "$pid" || kill -KILL "$pid" 2>/dev/null || true
  done
  wait "$shell" 2>/dev/null || true
  shell=""
}
trap 'end_shell; e2e_cleanup' EXIT
start_shell() {
  gnome-shell --headless --wayland --no-x11 --unsafe-mode --virtual-monitor 1280x720 \
    --virtual-monitor 1280x720 --wayland-display=poromeki-gnome >"$E2E_TMP/shell.log" 2>&1 &
  shell=$!
  e2e_wait_for 60 shell_started
}
# On a loaded machine the shell's start-up now and then hangs in a child it forks (a lock held
# across fork): such a shell is ended and started again.
for attempt in 1 2 3; do
  start_shell && break
  echo "GNOME Shell did not start (attempt $attempt): $(tail -3 "$E2E_TMP/shell.log")" >&2
  end_shell
  [ "$attempt" -lt 3 ] || e2e_fail "GNOME Shell did not start"
done
e2e_wait_for 30 desktop_shown || e2e_fail "GNOME Shell stays in the overview"
export WAYLAND_DISPLAY=poromeki-gnome
ini="$E2E_TMP/s.ini"
e2e_linux_settings "$ini" 2 1 0 0 1  # 24-hour layout, standing at the origin

shot() {
  gdbus call --session --dest org.gnome.Shell.Screenshot --object-path /org/gnome/Shell/Screenshot \
    --method org.gnome.Shell.Screenshot.Screenshot false false "$1" >/dev/null
}
# monitor_shot PNG N OUT: the part of the desktop's screenshot that monitor N (0, 1) shows.
monitor_shot() {
  convert "$1" -crop "${width}x720+$(($2 * width))+0" +repage "$3"
}
# monitor_clock WHAT WHICH PNG T0 T1: the monitor's picture shows a time between T0 - 1 and T1.
monitor_clock() {
  local shown
  shown=$("$E2E_READ_CLOCK" "$3") || e2e_fail "cannot read $3"
  grep -qxF -- "$shown" <<<"$(e2e_clock_texts 2 "$4" "$5")" ||
    e2e_fail "$1: the $2 monitor shows '$shown' at $(date +%T)"
  echo "ok: $1: the $2 monitor shows '$shown'"
}
# clock_on_monitors WHAT: a screenshot shows the clock at the origin of each monitor.
clock_on_monitors() {
  local png="$E2E_TMP/shot-$RANDOM.png" t0 t1
  t0=$(date +%s)
  shot "$png" || e2e_fail "no screenshot"
  t1=$(date +%s)
  monitor_shot "$png" 0 "$png.0.png" && monitor_shot "$png" 1 "$png.1.png"
  monitor_clock "$1" first "$png.0.png" "$t0" "$t1"
  if [ "$E2E_GNOME_EXPECT_SECOND_MONITOR" = 1 ]; then
    monitor_clock "$1" second "$png.1.png" "$t0" "$t1"
  else
    echo "not checked (E2E_GNOME_EXPECT_SECOND_MONITOR=0): $1: the clock on the second monitor"
  fi
}
# clock_shown WHAT: the same, without failing (the first frame may still be on its way).
clock_shown() {
  (clock_on_monitors "$1") >/dev/null 2>&1
}
# desktop_back: a screenshot shows no clock on either monitor (the last reading of a monitor
# that still shows one is in $E2E_TMP/not-desktop).
desktop_back() {
  local png="$E2E_TMP/desktop-$RANDOM.png" n status
  shot "$png" || return 1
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
    e2e_bus_command keyboard key 30  # KEY_A
    e2e_wait_for 2 e2e_gone "$SHOWN_PID" && return 0
  done
  e2e_fail "keys did not end the saver: $(tail -8 "$E2E_TMP/gnome-idle.log")"
}

e2e_bus_helper session session-manager
e2e_bus_wait session owned
e2e_bus_helper keyboard remote-desktop
e2e_bus_wait keyboard started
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
