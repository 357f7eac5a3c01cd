#!/usr/bin/env bash
# The saver as the idle screen saver of a wlroots compositor, the way the README says:
# swayidle -w timeout N 'poromeki -fullscreen' in headless sway. After N seconds without input
# it starts and shows the clock; a key ends it; after N more idle seconds it starts again.
set -euo pipefail
source "$(dirname "$0")/wayland_lib.sh"
e2e_start_sway 1728x400
ini="$E2E_TMP/s.ini"
e2e_linux_settings "$ini" 2 1 0 0 1
log="$E2E_USER_DIR/idle.log"
e2e_spawn_logged_as_user "$E2E_TMP/swayidle.log" swayidle -w timeout 2 \
  "$E2E_POROMEKI -fullscreen --verbose --settings $ini 2>>$log"
runs() {
  local n
  n=$(grep -c "first tick" "$log" 2>/dev/null || true)
  echo "${n:-0}"
}
at_least_runs() { [ "$(runs)" -ge "$1" ]; }
e2e_wait_for 20 at_least_runs 1 ||
  e2e_fail "swayidle did not start the saver: $(cat "$E2E_TMP/swayidle.log")"
e2e_wait_until_pass 10 e2e_expect_output_clock idle HEADLESS-1 2 32
for ((i = 0; i < 10; i++)); do
  e2e_as_user wtype -s 700 a
  e2e_wait_for 1 grep -q "ending: a key" "$log" && break
done
grep -q "ending: a key" "$log" || e2e_fail "a key did not end it: $(cat "$log")"
echo "ok: a key ends the saver swayidle started"
e2e_wait_for 20 at_least_runs 2 ||
  e2e_fail "the saver did not start again after more idle time: $(cat "$log")"
echo "ok: after more idle time swayidle starts it again ($(runs) runs)"
