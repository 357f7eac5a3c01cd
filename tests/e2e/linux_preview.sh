#!/usr/bin/env bash
# A preview-sized foreign window (152 x 112, as XScreenSaver's settings dialog shows one), given
# through XSCREENSAVER_WINDOW: the saver runs there with no music and ends, with status 0, when
# the window is destroyed.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_start_xvfb 1024x768x24
export XDG_CONFIG_HOME="$E2E_TMP/config"
e2e_linux_settings "$XDG_CONFIG_HOME/poromeki/ポロメキ.ini" 1 1 1 1 1  # music on

e2e_test_window 152x112 white
log="$E2E_TMP/preview.log"
XSCREENSAVER_WINDOW=$E2E_WINDOW_ID "$E2E_POROMEKI" -root --verbose --soundfont "$E2E_TMP/none.sf2" \
  2>"$log" &
pid=$!
e2e_track $pid
e2e_wait_for 10 grep -q "first tick" "$log" || e2e_fail "no tick: $(cat "$log")"
grep -q "window $E2E_WINDOW_ID, 152x112, .*foreign, preview" "$log" ||
  e2e_fail "not drawn on the preview window: $(cat "$log")"
grep -q "settings from $XDG_CONFIG_HOME/poromeki/ポロメキ.ini: mode 1, interval 1, step 1, music 1" "$log" ||
  e2e_fail "not the user's settings file: $(cat "$log")"
sleep 2
e2e_alive "$pid" || e2e_fail "the saver ended in the preview: $(cat "$log")"
grep -q "music: off" "$log" || e2e_fail "music in the preview: $(cat "$log")"
if grep -q "SoundFont" "$log"; then e2e_fail "the preview started a sequencer: $(cat "$log")"; fi
# The window was painted black: a screenshot of it has black pixels where the test window was
# white (the clock of step 1 starts off the left edge of so small a window).
import -window "$E2E_WINDOW_ID" "$E2E_TMP/preview.png"
colours=$(convert "$E2E_TMP/preview.png" -format '%k' info:)
mean=$(convert "$E2E_TMP/preview.png" -colorspace Gray -format '%[fx:mean]' info:)
awk -v m="$mean" 'BEGIN { exit !(m < 0.5) }' || e2e_fail "the preview window is not black (mean $mean, $colours colours)"
echo "ok: runs in a 152x112 window, black, no music"

e2e_window_command destroy
e2e_wait_for 5 e2e_gone "$pid" ||
  e2e_fail "the saver did not end when its window was destroyed"
wait "$pid" || e2e_fail "exit status $? after the window was destroyed: $(cat "$log")"
echo "ok: ends when the window is destroyed"
