#!/usr/bin/env bash
# The idle watcher in headless sway 1.7 with two outputs, through org_kde_kwin_idle (sway 1.7
# has no ext-idle-notify-v1): after the idle time the clock is on both outputs; a key brings
# the desktop back; more idle time shows it again. A window sway keeps idle-inhibited
# (inhibit_idle open, as for a video player) keeps the saver away until it closes. SIGTERM
# ends the watcher and its saver.
set -euo pipefail
source "$(dirname "$0")/wayland_lib.sh"
source "$(dirname "$0")/idle_lib.sh"
e2e_start_sway 1280x400 1280x400
# No session bus: the watcher goes by the compositor alone.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_TMP/no-bus"
ini="$E2E_TMP/s.ini"
e2e_linux_settings "$ini" 2 1 0 0 1  # 24-hour layout, standing at the origin
chmod 0644 "$ini"

both_outputs_show_clock() {
  e2e_expect_output_clock "$1" HEADLESS-1 2 32
  e2e_expect_output_clock "$1" HEADLESS-2 2 32
}
key_until_ended() {
  local i
  for ((i = 0; i < 10; i++)); do
    e2e_as_user wtype -s 700 a || true
    e2e_wait_for 2 e2e_gone "$SHOWN_PID" && return 0
  done
  e2e_fail "keys did not end the saver: $(tail -5 "$E2E_TMP/sway-idle.log")"
}

e2e_start_watcher sway-idle --idle 2 --settings "$ini" --no-music
e2e_wait_log_lines sway-idle "idle source: Wayland org_kde_kwin_idle, 2 s" 1
e2e_wait_shows sway-idle 1
both_outputs_show_clock "after 2 s without input"
key_until_ended
echo "ok: a key brings the desktop back"
e2e_wait_shows sway-idle 2
both_outputs_show_clock "after more idle time"

# A window that inhibits idleness while it is open, opened while the saver shows.
e2e_spawn_logged_as_user "$E2E_TMP/player.log" "$E2E_POROMEKI" -window --no-music --settings "$ini"
player=$E2E_SPAWNED
e2e_wait_for 20 e2e_sway_has_app io.github.poromeki.Poromeki || e2e_fail "the inhibiting window did not open"
e2e_swaymsg '[app_id=io.github.poromeki.Poromeki] inhibit_idle open' >/dev/null || e2e_fail "inhibit_idle failed"
key_until_ended
# The compositor tells nothing while inhibited: three times the idle time without a saver.
sleep 6
[ "$(e2e_shows sway-idle)" -eq 2 ] || e2e_fail "the saver showed although idle was inhibited"
echo "ok: an idle-inhibited window keeps the saver away"
e2e_end "$player"
e2e_wait_shows sway-idle 3
both_outputs_show_clock "once the inhibiting window has closed"
e2e_watcher_ends sway-idle
