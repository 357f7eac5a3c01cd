#!/usr/bin/env bash
# The configuration dialog as poromeki.scr carries and shows it: template 2003 read back from the
# program field by field (language, styles, ids, classes, texts, places, sizes, font) and the
# string table in a Japanese and an English user interface (string 1 the saver's name); the
# version resource; the running dialog's controls in template order, its tab stops and first focus;
# the links drawn in blue; the link fonts made once, kept over many repaints, deleted at the end,
# and the program's cursor 110 set on WM_SETCURSOR (counted inside the program by a probe hooked
# into its thread).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../dialog/dialog_lib.sh"
dialog_setup 1024x768x24
out="$E2E_TMP/report"
expected="$(dirname "$0")/../dialog/expected_template.txt"

echo "-- the template in the program"
wine "$DIALOG_BIN/dialog-driver.exe" template "$(winepath -w "$DIALOG_SCR" 2>/dev/null)" \
  2>/dev/null | tr -d '\r' >"$out"
diff -u "$expected" "$out" >&2 || e2e_fail "template 2003 differs (- expected, + in the program)"

echo "-- string 1, the name Windows lists the saver by, in an English user interface"
LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8 wine "$DIALOG_BIN/dialog-driver.exe" template \
  "$(winepath -w "$DIALOG_SCR" 2>/dev/null)" 2>/dev/null | tr -d '\r' | grep '^string' >"$out"
dialog_expect "$out" <<'END'
string 1 bytes=8 text="Poromeki"
string 2 bytes=5 text="0.5.1"
string 3 bytes=24 text="http://poromeki.example/"
string 4 bytes=21 text="pimo@poromeki.example"
string 5 bytes=27 text="Copyright (C) 2026 Poromeki"
END

echo "-- the version resource"
wine "$DIALOG_BIN/dialog-driver.exe" version "$(winepath -w "$DIALOG_SCR" 2>/dev/null)" \
  2>/dev/null | tr -d '\r' >"$out"
dialog_expect "$out" <<'END'
fixed file=0.5.1.0 product=0.5.1.0
translation 041104b0
  ProductName="ポロメキ"
  FileDescription="ポロメキ"
  FileVersion="0.5.1"
  ProductVersion="0.5.1"
  LegalCopyright="Copyright (C) 2026 ポロメキ"
translation 040904b0
  ProductName="Poromeki"
  FileDescription="Poromeki"
  FileVersion="0.5.1"
  ProductVersion="0.5.1"
  LegalCopyright="Copyright (C) 2026 Poromeki"
END

echo "-- the running dialog"
dialog_case "controls, tab stops and focus" "1 5 1 1 1"
dialog_run "$out" layout cancel
# Controls in z order: the template's ids and classes, in the template's order.
sed -n 's/^item [0-9]* id=\([-0-9]*\) class=\([a-z]*\) .*/\1 \2/p' "$expected" >"$E2E_TMP/want.children"
sed -n 's/^child id=\([-0-9]*\) class=\([A-Za-z]*\) .*/\1 \L\2/p' "$out" >"$E2E_TMP/children"
diff -u "$E2E_TMP/want.children" "$E2E_TMP/children" >&2 || e2e_fail "controls out of order"
# The checked radio button of each group joins the tab stops (the platform's rule for a group of
# radio buttons); the two links are tab stops.
grep -v '^child' "$out" >"$E2E_TMP/rest" || true
dialog_expect "$E2E_TMP/rest" <<'END'
tab 1 2 1011 1002 1003 1000 1001 1009 1010 1014
focus 1
dialog style=0x94C800C4 caption="ポロメキ設定"
exit 0
END

dialog_case "link fonts made once, kept over repaints, deleted at the end; cursor 110" "1 5 1 1 1"
export POROMEKI_FONT_LOG
POROMEKI_FONT_LOG=$(winepath -w "$E2E_TMP/fonts.log" 2>/dev/null)
mark="$E2E_TMP/painted"
flag="$E2E_TMP/shot.done"
(
  dialog_run "$out" fontprobe rect:1009 rect:1010 fonts setcursor setcursor paint:50 fonts partial \
    "mark:$(winepath -w "$mark" 2>/dev/null)" "wait:$(winepath -w "$flag" 2>/dev/null)" \
    paint:5 fonts cancel
) &
driver=$!
# After many full repaints and one of a corner only, look at what the screen shows.
e2e_wait_for 90 test -e "$mark" || e2e_fail "the dialog was not repainted"
import -window root "$E2E_TMP/screen.png"
touch "$flag"
wait "$driver"
grep '^rect' "$out" >"$E2E_TMP/rects"
grep -v '^rect' "$out" >"$E2E_TMP/rest" || true
dialog_expect "$E2E_TMP/rest" <<'END'
fontprobe report created=2 deleted=0 cursor110=0 othercursor=0
fontprobe report created=2 deleted=0 cursor110=2 othercursor=0
fontprobe report created=2 deleted=0 cursor110=2 othercursor=0
fontprobe end created=2 deleted=2 cursor110=2 othercursor=0
exit 0
END
# The two links are drawn in pure blue (0x00FF0000 as a Windows colour) and nothing else is.
blue=$(convert "$E2E_TMP/screen.png" -fill black +opaque "#0000FF" -fill white -opaque "#0000FF" \
  -colorspace gray -format "%[fx:round(mean*w*h)]" info:)
[ "$blue" -gt 100 ] || e2e_fail "the links are not drawn in blue ($blue blue pixels)"
# Each link's own place on the screen holds blue text.
while read -r _ id crop; do
  n=$(convert "$E2E_TMP/screen.png" -crop "$crop" -fill black +opaque "#0000FF" -fill white \
    -opaque "#0000FF" -colorspace gray -format "%[fx:round(mean*w*h)]" info:)
  [ "$n" -gt 20 ] || e2e_fail "link $id shows no blue ($n pixels in $crop)"
done <"$E2E_TMP/rects"
[ "$(wc -l <"$E2E_TMP/rects")" = 2 ] || e2e_fail "no places of the links"

echo "PASS"
