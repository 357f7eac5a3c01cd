#!/usr/bin/env bash
# A build without the bitmap IDB_BITMAP_PIMO_L1 under Wine: one message box "ポロメキ" for each of
# the three entries of the dance sequence that name it, one after the other; after the last one
# the saver runs and draws the clock with the frames it has. For an English user (en_US.UTF-8)
# the three boxes are titled "Poromeki".
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/win_lib.sh"

scr=$WIN_BIN/poromeki-missing-l1.scr
[ -f "$scr" ] || e2e_fail "no $scr"
e2e_start_xvfb 1024x768x24
e2e_wine_prefix
win_settings 3 2 0 0 1

caption='^ポロメキ$'
message_box() { xdotool search --onlyvisible --name "$caption" 2>/dev/null | head -n 1; }
box_gone() { [ "$(message_box)" != "$1" ]; }

# Answers the box with one Return (a sent key, as the box does not take the focus here) once it
# has settled. Keys sent any earlier, or again, may reach the saver and rightly close it. Wine's
# box shows nothing of being ready (no focus, no X window for its button): hence the delay.
answer() {
  sleep 1.5
  xdotool key --window "$1" Return
  e2e_wait_for 10 box_gone "$1"
}

# count_boxes: starts the saver and answers its message boxes titled $caption; BOXES is their number.
count_boxes() {
  win_start "$scr" /s
  boxes=0
  while e2e_wait_for 10 bash -c "[ -n \"\$(xdotool search --onlyvisible --name '$caption' 2>/dev/null)\" ]"; do
    box=$(message_box)
    [ -n "$box" ] || continue
    boxes=$((boxes + 1))
    [ $boxes -le 5 ] || e2e_fail "more message boxes than entries naming the bitmap"
    # The saver waits for the box: no second box is up meanwhile, and nothing is drawn yet.
    [ "$(xdotool search --onlyvisible --name "$caption" | wc -l)" = 1 ] || e2e_fail "two boxes at once"
    answer "$box" || e2e_fail "message box $boxes did not close"
  done
}

count_boxes
[ $boxes = 3 ] || e2e_fail "$boxes message boxes, expected 3"
echo "three message boxes, one per entry naming IDB_BITMAP_PIMO_L1"
win_running poromeki-missing-l1.scr || e2e_fail "the saver ended after the message boxes"

# Then the saver runs; ticks whose frame is missing draw nothing, the others draw the time.
ok=0
for attempt in $(seq 1 60); do
  before=$(date +%s)
  win_shot "$E2E_TMP/shot.png"
  text=$(win_read "$E2E_TMP/shot.png")
  for t in $(seq "$before" $((before + 2))); do
    [ "$text" = "$(win_clock_text 3 "$t")" ] && ok=1
  done
  [ $ok = 1 ] && break
  sleep 0.2
done
[ $ok = 1 ] || e2e_fail "the saver did not show the time after the message boxes (read '$text')"
win_running poromeki-missing-l1.scr || e2e_fail "the saver is not running"
echo "PASS: missing bitmap reported per entry, then the clock runs ('$text')"

# An English user: the same three boxes, titled in English.
wineserver -k || true
export LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8
caption='^Poromeki$'
count_boxes
[ $boxes = 3 ] || e2e_fail "$boxes message boxes titled Poromeki, expected 3"
win_running poromeki-missing-l1.scr || e2e_fail "the English saver ended after the message boxes"
echo "PASS: the English user's three boxes are titled Poromeki"
