#!/usr/bin/env bash
# The preview (/p N) under Wine, inside a 152 x 112 window made by a small test program: the saver's
# child window is the visible "Preview" filling the parent's client area, no music starts (while
# the same settings start it in full screen), the clock ticks and draws in it, and destroying the
# parent ends the saver.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/win_lib.sh"

parent_exe=$WIN_BIN/preview-parent.exe
[ -f "$parent_exe" ] || e2e_fail "no $parent_exe"
e2e_start_xvfb 1024x768x24
e2e_wine_prefix
# The 24-hour layout sliding one cell per 100 ms tick: its cells pass through the small window.
win_settings 2 1 1 1 1

handle_file=$WINEPREFIX/drive_c/parent.txt
win_start "$parent_exe" 'C:\parent.txt'
e2e_wait_for 30 test -s "$handle_file" || e2e_fail "the preview parent did not start"
parent=$(tr -d '\r\n' <"$handle_file")

# Wine 8 shows nothing a process draws into a child of another process's window, so the picture
# cannot be read here: the parent reports the child it got, and the counting build of the saver
# reports the ticks it drew.
WIN_DEBUG=+mci WIN_DEBUG_LOG=$E2E_TMP/preview-mci.log win_start "$WIN_SCR" /p "$parent"
child_reported() { test -s "$handle_file.child"; }
e2e_wait_for 30 child_reported || e2e_fail "the parent got no child window"
# A second in which the preview must neither end nor start the music.
sleep 1
child=$(tr -d '\r\n' <"$handle_file.child")
[ "$child" = "WindowsScreenSaverClass|Preview|1|0 0 152 112" ] ||
  e2e_fail "the preview window is not the visible child filling the parent: '$child'"
echo "the preview window: $child"
win_running poromeki.scr || e2e_fail "the preview ended by itself"
! grep -q 'MCI_OPEN' "$E2E_TMP/preview-mci.log" || e2e_fail "the preview started the music"
echo "no music in the preview"

# Destroying the parent ends the saver.
touch "$handle_file.quit"
e2e_wait_for 15 win_gone poromeki.scr || e2e_fail "the saver outlived its preview parent"
echo "destroying the parent ended the saver"

# The clock runs in the child: the counting build draws tick after tick there.
rm -f "$handle_file" "$handle_file.child" "$handle_file.quit"
win_start "$parent_exe" 'C:\parent.txt'
e2e_wait_for 30 test -s "$handle_file" || e2e_fail "the preview parent did not start again"
parent=$(tr -d '\r\n' <"$handle_file")
export POROMEKI_GDI_COUNT_FILE='C:\gdi-count.txt'
counts=$WINEPREFIX/drive_c/gdi-count.txt
win_start "$WIN_BIN/poromeki-gdi-count.scr" /p "$parent"
drawn_at_least() { [ -s "$counts" ] && [ "$(tr -d '\r' <"$counts" | awk '{print $4}')" -ge "$1" ]; }
e2e_wait_for 30 drawn_at_least 30 || e2e_fail "the clock does not run in the preview: $(cat "$counts" 2>/dev/null)"
echo "the clock runs in the preview: $(cat "$counts")"
touch "$handle_file.quit"
e2e_wait_for 15 win_gone poromeki-gdi-count.scr || e2e_fail "the counting saver outlived its parent"
unset POROMEKI_GDI_COUNT_FILE

# The same settings do start the music in full screen (so the check above can see it).
WIN_DEBUG=+mci WIN_DEBUG_LOG=$E2E_TMP/full-mci.log win_start "$WIN_SCR" /s
e2e_wait_for 30 grep -q 'MCI_OPEN' "$E2E_TMP/full-mci.log" ||
  e2e_fail "the full-screen saver did not start the music"
echo "PASS: preview"
