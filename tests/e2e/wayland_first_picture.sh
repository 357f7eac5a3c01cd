#!/usr/bin/env bash
# The Wayland saver in headless sway at the slowest interval the settings allow (100: a tick
# every ten seconds) shows the clock at once on each output (scale 1 and scale 2), read back from
# screenshots taken within a few seconds of its start: run full screen, and shown by the idle
# watcher after the idle time.
set -euo pipefail
source "$(dirname "$0")/wayland_lib.sh"
source "$(dirname "$0")/idle_lib.sh"

e2e_start_sway 1728x400 3456x800@2
export DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_TMP/no-bus"  # the watcher goes by sway alone
ini="$E2E_TMP/slow.ini"
e2e_linux_settings "$ini" 2 100 0 0 1
chmod 0644 "$ini"

shoot1() { e2e_grim HEADLESS-1 "$1"; }
shoot2() { e2e_grim HEADLESS-2 "$1"; }

e2e_start_saver full -fullscreen --settings "$ini"
e2e_wait_log full "full screen: a surface per output" 20
seen=$(date +%s)
e2e_wait_log full "timer period 10000 ms"
e2e_expect_clock_at_once "full screen, HEADLESS-1" 6 2 "$seen" "$E2E_TMP/full-1.png" 32 shoot1
e2e_expect_clock_at_once "full screen, HEADLESS-2" 6 2 "$seen" "$E2E_TMP/full-2.png" 64 shoot2
kill -TERM "$SAVER_PID"
e2e_saver_ends SIGTERM

e2e_start_watcher watcher --idle 2 --settings "$ini" --no-music
e2e_wait_for 30 grep -q "showing the saver" "$E2E_TMP/watcher.log" ||
  e2e_fail "the watcher showed no saver: $(tail -20 "$E2E_TMP/watcher.log")"
seen=$(date +%s)
e2e_expect_clock_at_once "under the watcher, HEADLESS-1" 6 2 "$seen" "$E2E_TMP/idle-1.png" 32 shoot1
e2e_expect_clock_at_once "under the watcher, HEADLESS-2" 6 2 "$seen" "$E2E_TMP/idle-2.png" 64 shoot2
e2e_watcher_ends watcher
echo "PASS: the clock at once on Wayland, full screen and under the watcher"
