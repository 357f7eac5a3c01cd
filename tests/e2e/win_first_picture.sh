#!/usr/bin/env bash
# The screen saver under Wine at the slowest interval the dialog offers (100: a tick every ten
# seconds) draws the clock at once: full screen, the screenshot taken within a few seconds of its
# window shows the current time; in the preview (whose drawing Wine does not show), the counting
# build has drawn its first tick within a few seconds of the child window. A later paint (the
# window invalidated and erased, as when it is uncovered) brings the clock back at once, where it
# stands: full screen read from a screenshot, in the preview from the counts (drawn again, with
# no step).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/win_lib.sh"

e2e_start_xvfb 1728x384x24  # 53 cells of 32 pixels across, 12 down
e2e_wine_prefix
win_settings 2 100 0 0 1  # 24-hour layout with seconds, standing at the origin, no music

parent_exe=$WIN_BIN/preview-parent.exe
[ -f "$parent_exe" ] || e2e_fail "no $parent_exe"
handle_file=$WINEPREFIX/drive_c/parent.txt
start_parent() {
  rm -f "$handle_file" "$handle_file".*
  win_start "$parent_exe" 'C:\parent.txt'
  e2e_wait_for 30 test -s "$handle_file" || e2e_fail "the preview parent did not start"
}
# repaint [TITLE]: the parent invalidates the preview, or the top-level window of that title;
# returns when it has.
repaint() {
  echo "${1:-}" >"$handle_file.repaint"
  e2e_wait_for 5 bash -c "! test -e '$handle_file.repaint'" || e2e_fail "nothing was repainted"
}

start_parent  # here only to repaint the full-screen window, which covers it
saver_window() { xwininfo -root -tree 2>/dev/null | grep -q '"Screen Saver"'; }
win_start "$WIN_SCR" /s
e2e_wait_for 60 saver_window || e2e_fail "the saver's window did not appear"
seen=$(date +%s)
e2e_expect_clock_at_once "full screen" 6 2 "$seen" "$E2E_TMP/full.png" 32 win_shot
# Two seconds on, so that a time read after the repaint cannot be the first picture's.
shown=$(date +%s)
e2e_wait_for 4 bash -c "[ \$(date +%s) -ge $((shown + 2)) ]" || e2e_fail "the clock stopped"
repaint "Screen Saver"
e2e_expect_clock_at_once "full screen, repainted" 4 2 "$(date +%s)" "$E2E_TMP/repainted.png" 32 \
  win_shot
wineserver -k
e2e_wait_for 10 win_gone poromeki.scr || e2e_fail "the saver did not end"

start_parent
parent=$(tr -d '\r\n' <"$handle_file")
export POROMEKI_GDI_COUNT_FILE='C:\gdi-count.txt'
counts=$WINEPREFIX/drive_c/gdi-count.txt
win_start "$WIN_BIN/poromeki-gdi-count.scr" /p "$parent"
e2e_wait_for 30 test -s "$handle_file.child" || e2e_fail "the parent got no child window"
seen=$SECONDS
drawn() { [ -s "$counts" ] && [ "$(tr -d '\r' <"$counts" | awk '{print $4}')" -ge 1 ]; }
e2e_wait_for 6 drawn || e2e_fail "the preview drew nothing within 6 s: $(cat "$counts" 2>/dev/null)"
echo "ok: the preview drew its first tick $((SECONDS - seen)) s after its window: $(cat "$counts")"
count() {
  tr -d '\r' <"$counts" | awk -v name="$1" '{for (i = 1; i < NF; i += 2) if ($i == name) print $(i + 1)}'
}
before=$(count repaints)
repainted() { [ "$(count repaints)" -gt "$before" ]; }
repaint
e2e_wait_for 4 repainted || e2e_fail "the preview was not drawn again: $(cat "$counts")"
read -r ticks drawn repaints frame <<<"$(count ticks) $(count drawn) $(count repaints) $(count frame)"
# Every drawing (the timer's ticks and the repaints) drew, and the frame counts the timer's ticks
# alone.
[ "$drawn" = "$ticks" ] || e2e_fail "a drawing of the preview drew nothing: $(cat "$counts")"
[ "$frame" = $((ticks - repaints)) ] || e2e_fail "a repaint took a step: $(cat "$counts")"
echo "ok: the preview, repainted, drew the clock again at once without a step: $(cat "$counts")"
touch "$handle_file.quit"
e2e_wait_for 15 win_gone poromeki-gdi-count.scr || e2e_fail "the preview outlived its parent"
echo "PASS: the clock at once under Wine, full screen and in the preview, and again after a repaint"
