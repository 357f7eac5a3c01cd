#!/usr/bin/env bash
# --scale N on Wayland (headless sway), as on X11: the sprites are N times as large in the
# output's own pixels whatever the output's scale, the buffer keeps the output's scale. Full
# screen on a scale-1 and a scale-2 output and in a window, --scale 3 gives 96-pixel cells; each
# lit cell is a sharp 3x sprite and nothing else is lit.
set -euo pipefail
source "$(dirname "$0")/wayland_lib.sh"
# 26 cells of 96 pixels and 10 rows: 2496 x 960 pixels.
e2e_start_sway 2560x1000 2560x1000@2
ini="$E2E_TMP/s.ini"
e2e_linux_settings "$ini" 3 1 0 0 1

e2e_start_saver full -fullscreen --scale 3 --settings "$ini"
e2e_wait_log full "first tick"
e2e_wait_log full "surface 2560x1000 at scale 1 (buffer 2560x1000), layer shell"
e2e_wait_log full "surface 1280x500 at scale 2 (buffer 2560x1000), layer shell"
e2e_wait_until_pass 10 e2e_expect_sharp_clock full HEADLESS-1 3 96
e2e_wait_until_pass 10 e2e_expect_sharp_clock full HEADLESS-2 3 96
# The output's own scale changing leaves the sprites at 3.
e2e_swaymsg output HEADLESS-1 scale 2 >/dev/null
e2e_wait_for 10 bash -c "[ \$(grep -c 'surface 1280x500 at scale 2 (buffer 2560x1000), layer shell, sprites at scale 3' '$E2E_TMP/full.log') -ge 2 ]" ||
  e2e_fail "HEADLESS-1 not drawn again at scale 2: $(cat "$E2E_TMP/full.log")"
e2e_wait_until_pass 10 e2e_expect_sharp_clock full-rescaled HEADLESS-1 3 96
kill -TERM "$SAVER_PID"
e2e_saver_ends full
e2e_swaymsg output HEADLESS-1 scale 1 >/dev/null

e2e_swaymsg focus output HEADLESS-1 >/dev/null
e2e_start_saver window -window --scale 3 --settings "$ini"
e2e_wait_log window "first tick"
e2e_wait_log window "surface 2560x1000 at scale 1 (buffer 2560x1000), xdg-shell"
e2e_wait_until_pass 10 e2e_expect_sharp_clock window HEADLESS-1 3 96
kill -TERM "$SAVER_PID"
e2e_saver_ends window
