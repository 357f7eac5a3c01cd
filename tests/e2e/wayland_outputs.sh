#!/usr/bin/env bash
# Outputs that come and go under the running Wayland saver: in a sway nested in headless sway
# (its outputs are windows of the outer one, so closing one unplugs an output), an output that
# goes takes only its own overlay and the saver draws on at the other; a new output gets an
# overlay with a clock at its own scale.
set -euo pipefail
source "$(dirname "$0")/wayland_lib.sh"
e2e_start_sway 3600x1000
# Two outputs of 1800 x 1000 (tiled halves); WL-2 at scale 2: 900 x 500 logical, 28 cells.
e2e_start_nested_sway 2 "output WL-2 scale 2"
ini="$E2E_TMP/s.ini"
e2e_linux_settings "$ini" 3 1 0 0 1
e2e_start_saver outputs -fullscreen --settings "$ini"
e2e_wait_log outputs "first tick"
e2e_wait_for 10 bash -c "[ \$(grep -c 'layer shell' '$E2E_TMP/outputs.log') -ge 2 ]" ||
  e2e_fail "not two overlays: $(cat "$E2E_TMP/outputs.log")"
e2e_wait_until_pass 10 e2e_expect_output_clock both WL-1 3 32
e2e_wait_until_pass 10 e2e_expect_output_clock both WL-2 3 64

# Closing WL-2's window unplugs it.
SWAYSOCK=$E2E_OUTER_SWAYSOCK e2e_swaymsg '[title="WL-2"] kill' >/dev/null
e2e_wait_log outputs "output at .* gone"
e2e_wait_for 10 e2e_sway_lost_output WL-2 || e2e_fail "WL-2 is still there"
# Two seconds in which the saver must not end.
sleep 2
e2e_alive "$SAVER_PID" || e2e_fail "an output that went ended the saver"
# WL-1 has the whole outer screen now; the clock is drawn at its new size.
e2e_wait_until_pass 10 e2e_expect_output_clock one-left WL-1 3 32

e2e_swaymsg create_output >/dev/null
e2e_wait_for 10 bash -c "[ \$(grep -c 'an overlay' '$E2E_TMP/outputs.log') -ge 3 ]" ||
  e2e_fail "a new output got no overlay: $(cat "$E2E_TMP/outputs.log")"
e2e_wait_until_pass 10 e2e_expect_output_clock new WL-3 3 32
e2e_wait_until_pass 10 e2e_expect_output_clock new WL-1 3 32

kill -TERM "$SAVER_PID"
e2e_saver_ends SIGTERM
echo "ok: outputs came and went; the saver drew on each one it had"
