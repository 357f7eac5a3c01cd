#!/usr/bin/env bash
# Full screen where there is no layer shell (--no-layer-shell in sway, as on GNOME): one
# full-screen xdg-shell toplevel per output, each with its own clock at its own scale; outputs
# unplugged and plugged in while it runs are followed (in a sway nested in headless sway, whose
# outputs are windows of the outer one). The pointer on the output that goes: the saver, built
# with the address sanitizer, neither reads the screen that went nor takes the compositor's
# moving of the pointer for a move of the user's; the user's moves still end it.
set -euo pipefail
source "$(dirname "$0")/wayland_lib.sh"
E2E_POROMEKI=${E2E_POROMEKI_ASAN:-$E2E_BUILD/linux-asan/bin/poromeki}
# A surface destroyed while the pointer is on it stays allocated inside libwayland 1.21 until the
# end (one proxy); leaks are not what this test looks for.
export ASAN_OPTIONS=detect_leaks=0
[ -x "$E2E_POROMEKI" ] || E2E_POROMEKI=$E2E_LINUX_BIN/poromeki
e2e_start_sway 3600x1000
# Two outputs of 1800 x 1000 (tiled halves); WL-2 at scale 2: 900 x 500 logical.
e2e_start_nested_sway 2 "output WL-1 position 0 0" "output WL-2 position 1800 0 scale 2" \
  "seat seat0 hide_cursor 500"
ini="$E2E_TMP/s.ini"
e2e_linux_settings "$ini" 3 1 0 0 1
e2e_pointer_start
e2e_pointer move 2500 300  # onto WL-2

e2e_start_saver top -fullscreen --no-layer-shell --settings "$ini"
e2e_wait_log top "first tick"
e2e_wait_for 10 bash -c "[ \$(grep -c 'one full-screen toplevel (xdg-shell)' '$E2E_TMP/top.log') -ge 2 ]" ||
  e2e_fail "not a toplevel per output: $(cat "$E2E_TMP/top.log")"
[ "$(e2e_log_count top "an overlay")" -eq 0 ] || e2e_fail "--no-layer-shell made overlays"
e2e_wait_log top "surface 1800x1000 at scale 1 (buffer 1800x1000), xdg-shell, full screen"
e2e_wait_log top "surface 900x500 at scale 2 (buffer 1800x1000), xdg-shell, full screen"
e2e_wait_until_pass 10 e2e_expect_sharp_clock both WL-1 3 32
e2e_wait_until_pass 10 e2e_expect_sharp_clock both WL-2 3 64
e2e_pointer move 2 0 wait 200 move -2 0
e2e_alive "$SAVER_PID" || e2e_fail "a 2-pixel drift ended the saver: $(cat "$E2E_TMP/top.log")"

# Closing WL-2's window unplugs it, with the pointer on it.
SWAYSOCK=$E2E_OUTER_SWAYSOCK e2e_swaymsg '[title="WL-2"] kill' >/dev/null
e2e_wait_log top "output at .* gone"
e2e_wait_for 10 e2e_sway_lost_output WL-2 || e2e_fail "WL-2 is still there"
e2e_pointer move 2 0 wait 200 move -2 0 wait 200 move 0 2 wait 200 move 0 -2
# A second in which the saver must not end.
sleep 1
e2e_alive "$SAVER_PID" || e2e_fail "the output that went ended the saver: $(tail -8 "$E2E_TMP/top.log")"
# WL-1 has the whole outer screen now.
e2e_wait_until_pass 10 e2e_expect_sharp_clock one-left WL-1 3 32

e2e_swaymsg create_output >/dev/null
e2e_wait_for 10 bash -c "[ \$(grep -c 'one full-screen toplevel (xdg-shell)' '$E2E_TMP/top.log') -ge 3 ]" ||
  e2e_fail "a new output got no toplevel: $(cat "$E2E_TMP/top.log")"
e2e_wait_until_pass 10 e2e_expect_sharp_clock new WL-3 3 32
e2e_wait_until_pass 10 e2e_expect_sharp_clock new WL-1 3 32

e2e_pointer move 3 0 wait 200 move 3 0
e2e_saver_ends top
grep -q "ending: a pointer move" "$E2E_TMP/top.log" || e2e_fail "ended for another reason: $(tail -3 "$E2E_TMP/top.log")"
e2e_pointer_stop
if grep -qE "ERROR: |runtime error" "$E2E_TMP/top.log"; then
  e2e_fail "the sanitizers found a fault: $(grep -A12 -E "ERROR: |runtime error" "$E2E_TMP/top.log")"
fi
echo "ok: a toplevel per output, followed as outputs came and went; the pointer's output went harmlessly"
