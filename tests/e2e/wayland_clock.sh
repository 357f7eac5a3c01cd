#!/usr/bin/env bash
# The Wayland saver in headless sway with two outputs, the second at scale 2: -fullscreen puts an
# overlay on each, and each shows the current time, read back from a screenshot of that output,
# in every layout: 32-pixel cells on the first, 64-pixel cells (sprites scaled 2x, buffer scale 2)
# on the second. SIGTERM and SIGINT end it with status 0.
set -euo pipefail
source "$(dirname "$0")/wayland_lib.sh"

# Both 1728 x 400 logical: wide enough for the 12-hour layout's 53 cells.
e2e_start_sway 1728x400 3456x800@2

signal=TERM
for mode in 1 2 3; do
  ini="$E2E_TMP/$mode.ini"
  e2e_linux_settings "$ini" "$mode" 1 0 0 1
  e2e_start_saver "mode$mode" -fullscreen --settings "$ini"
  e2e_wait_log "mode$mode" "first tick"
  [ "$(e2e_log_count "mode$mode" "an overlay")" -eq 2 ] || e2e_fail "not one overlay per output"
  e2e_wait_log "mode$mode" "surface 1728x400 at scale 2 (buffer 3456x800)"
  e2e_wait_log "mode$mode" "surface 1728x400 at scale 1 (buffer 1728x400)"
  e2e_wait_until_pass 10 e2e_expect_output_clock "mode$mode" HEADLESS-1 "$mode" 32
  e2e_wait_until_pass 10 e2e_expect_output_clock "mode$mode" HEADLESS-2 "$mode" 64
  kill -"$signal" "$SAVER_PID"
  e2e_saver_ends "SIG$signal"
  echo "ok: SIG$signal ends it with status 0"
  [ $signal = TERM ] && signal=INT || signal=TERM
done
