#!/usr/bin/env bash
# The idle watcher outlives its compositor: headless sway 1.7 ends (as after a crash) while the
# saver shows, and a new sway starts on the same Wayland socket; the watcher says the idle source
# has gone, finds it back, and after the idle time shows the clock on the new compositor. The
# saver it starts is named poromeki (pgrep -x finds it).
set -euo pipefail
source "$(dirname "$0")/wayland_lib.sh"
source "$(dirname "$0")/idle_lib.sh"
e2e_start_sway 1280x400
# No session bus: the watcher goes by the compositor alone.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_TMP/no-bus"
export E2E_USER_HOME="$E2E_TMP/home"
mkdir -p "$E2E_USER_HOME"
[ "$(id -u)" -ne 0 ] || chown "$E2E_USER:" "$E2E_USER_HOME"
ini="$E2E_TMP/s.ini"
e2e_linux_settings "$ini" 2 1 0 0 1  # 24-hour layout, standing at the origin
chmod 0644 "$ini"
socket=$WAYLAND_DISPLAY

e2e_start_watcher restart --idle 2 --settings "$ini" --no-music
e2e_wait_log_lines restart "idle source: Wayland org_kde_kwin_idle, 2 s" 1
e2e_wait_shows restart 1
e2e_expect_output_clock "before the compositor's end" HEADLESS-1 2 32
pgrep -x poromeki | grep -qx "$SHOWN_PID" ||
  e2e_fail "pgrep -x poromeki misses the saver $SHOWN_PID, named '$(cat "/proc/$SHOWN_PID/comm")'"
echo "ok: pgrep -x poromeki finds the saver the watcher started"

# The compositor goes all at once, as in a crash (its socket is left behind).
kill -KILL "$E2E_SWAY_PID"
e2e_wait_for 20 e2e_gone "$E2E_SWAY_PID" || e2e_fail "sway did not end"
wait "$E2E_SWAY_PID" 2>/dev/null || true
e2e_wait_log_lines restart "the idle source (Wayland org_kde_kwin_idle) has gone: waiting up to 60 s" 1
e2e_wait_for 20 e2e_gone "$SHOWN_PID" || e2e_fail "the saver outlived its compositor"
e2e_alive "$WATCHER_PID" || e2e_fail "the watcher ended with its compositor"

# The same configuration again: sway takes the first free socket name, the one it had.
WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=1 \
  e2e_spawn_logged_as_user "$E2E_TMP/sway-again.log" sway -c "$E2E_TMP/sway.config"
E2E_SWAY_PID=$E2E_SPAWNED
export SWAYSOCK="$XDG_RUNTIME_DIR/sway-ipc.$(id -u "$E2E_USER").$E2E_SWAY_PID.sock"
e2e_wait_for 20 e2e_swaymsg -t get_version >/dev/null 2>&1 ||
  e2e_fail "sway did not start again: $(tail -20 "$E2E_TMP/sway-again.log")"
E2E_SWAYS+=("$E2E_SWAY_PID $SWAYSOCK")
sockets=$(cd "$XDG_RUNTIME_DIR" && ls -d wayland-* | grep -v '\.lock$')
[ "$sockets" = "$socket" ] || e2e_fail "the new sway is not on $socket alone: $sockets"
e2e_wait_log_lines restart "the idle source (Wayland org_kde_kwin_idle) is back" 1
e2e_wait_shows restart 2
e2e_expect_output_clock "on the compositor started again" HEADLESS-1 2 32
echo "ok: the watcher outlives its compositor and shows the saver on the one started again"
e2e_watcher_ends restart
