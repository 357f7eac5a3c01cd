#!/usr/bin/env bash
# The full-screen saver (/s) under Wine: for each layout at step 0, the screenshot read cell by
# cell shows the current local time at the top-left corner (with AM/PM in the 12-hour layout),
# and the picture changes from tick to tick (the sprites dance).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/win_lib.sh"

e2e_start_xvfb 1728x384x24  # 53 cells of 32 pixels across, 12 down
e2e_wine_prefix

for mode in 1 2 3; do
  win_settings "$mode" 5 0 0 1
  win_start "$WIN_SCR" /s
  e2e_wait_for 30 win_running poromeki.scr || e2e_fail "mode $mode: the saver did not start"

  # The first tick comes one period (500 ms) after the window appears.
  shot=$E2E_TMP/mode$mode.png
  seen=""
  ok=0
  for attempt in $(seq 1 40); do
    before=$(date +%s)
    win_shot "$shot"
    after=$(date +%s)
    text=$(win_read "$shot")
    seen="$seen|$text"
    for t in $(seq "$before" $((after + 1))); do
      if [ "$text" = "$(win_clock_text "$mode" "$t")" ]; then ok=1; fi
    done
    [ $ok = 1 ] && break
    sleep 0.25
  done
  [ $ok = 1 ] || e2e_fail "mode $mode: the screen never showed the time (read: $seen)"
  echo "mode $mode: the screen shows '$text'"

  # The next ticks show other frames: the picture changes.
  first=$(win_pixels "$shot")
  changed=0
  for attempt in $(seq 1 40); do
    sleep 0.2
    win_shot "$E2E_TMP/next.png"
    if [ "$(win_pixels "$E2E_TMP/next.png")" != "$first" ]; then changed=1; break; fi
  done
  [ $changed = 1 ] || e2e_fail "mode $mode: the picture did not change from tick to tick"

  wineserver -k
  e2e_wait_for 10 win_gone poromeki.scr || e2e_fail "mode $mode: the saver did not end"
done
echo "PASS: full screen in all three layouts"
