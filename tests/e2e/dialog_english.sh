#!/usr/bin/env bash
# The configuration dialog of poromeki.scr for an English user (Wine under en_US.UTF-8: code page
# 1252, user interface language English) in a fresh prefix that maps no font, so the dialog has
# the fonts Wine picks by itself: at 96, 144 and 192 DPI every control's text, read back through
# the window API, is the English one, the dialog's font is the system's dialog font ("MS Shell Dlg
# 2"), no text is cut off (measured in each control's own font inside the program), and the icon
# is drawn at the DPI's size by whole pixels; the rejection messages, the resolution message and
# the message of a save that fails, naming the file and why (a file with a byte-order mark, read
# as a Japanese system reads it but left as it was; a read-only file; no room for the new file),
# is English, and after that one the dialog stays open
# for Cancel, or for OK once the file can be written. A screenshot
# at each DPI is kept in the test's directory (POROMEKI_SHOTS, when set, is where they go).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../dialog/dialog_lib.sh"
dialog_setup 1024x768x24
export LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8 POROMEKI_DIALOG_FONT=-
acp=$(wine "$DIALOG_BIN/dialog-driver.exe" codepage 2>/dev/null | tr -d '\r')
[ "$acp" = "codepage 1252" ] || e2e_fail "the dialog does not run under code page 1252 ($acp)"
out="$E2E_TMP/report"
want="$E2E_TMP/want.ini"
shots=${POROMEKI_SHOTS:-$E2E_TMP}
export POROMEKI_FONT_LOG
POROMEKI_FONT_LOG=$(winepath -w "$E2E_TMP/fonts.log" 2>/dev/null)

for dpi in 96 144 192; do
  dialog_set_dpi "$dpi" '' '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]' '"Decorated"="N"'
  icon=$((dpi >= 144 ? 64 : 32))
  dialog_case "$dpi dpi: English texts, nothing cut off, the icon $icon pixels" "1 5 1 1 1"
  mark="$E2E_TMP/painted.$dpi"
  flag="$E2E_TMP/shot.$dpi"
  (
    dialog_run "$out" fontprobe dpi texts fit icon "mark:$(winepath -w "$mark" 2>/dev/null)" \
      "wait:$(winepath -w "$flag" 2>/dev/null)" cancel
  ) &
  driver=$!
  e2e_wait_for 90 test -e "$mark" || e2e_fail "no dialog at $dpi dpi"
  window=$(xdotool search --name '^Poromeki Settings$' | head -1)
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$shots/dialog-english-$dpi.png"
  touch "$flag"
  wait "$driver"
  grep -v '^fontprobe \(end\|loaded\)' "$out" | sed 's/ control=[0-9]*x[0-9]*//' >"$E2E_TMP/seen" || true
  dialog_expect "$E2E_TMP/seen" <<END
dpi window=$dpi awareness=2
$(dialog_texts en)
fontprobe fit checked=$DIALOG_CONTROLS clipped=0
fontprobe icon ${icon}x${icon} blocks=1 face="MS Shell Dlg 2"
exit 0
END
  # The icon control holds the whole icon.
  size=$(sed -n 's/.* control=\([0-9]*\)x\([0-9]*\).*/\1 \2/p' "$out")
  read -r cw ch <<<"$size"
  [ "$cw" -ge "$icon" ] && [ "$ch" -ge "$icon" ] || e2e_fail "the icon control is ${cw}x${ch}"
  # The screenshot holds dark text on the dialog's face: something is drawn in every text row.
  dark=$(convert "$shots/dialog-english-$dpi.png" -colorspace gray -threshold 40% -negate \
    -format '%[fx:round(mean*w*h)]' info:)
  [ "$dark" -gt $((dpi * 20)) ] || e2e_fail "the screenshot at $dpi dpi shows little text ($dark)"
done

dialog_case "192 dpi: moved to monitors of other DPIs, still nothing cut off" "1 5 1 1 1"
dialog_run "$out" fontprobe dpichanged:96 fit dpichanged:144 fit cancel
grep '^fontprobe fit' "$out" >"$E2E_TMP/seen" || true
dialog_expect "$E2E_TMP/seen" <<END
fontprobe fit checked=$DIALOG_CONTROLS clipped=0
fontprobe fit checked=$DIALOG_CONTROLS clipped=0
END

dialog_case "rejected values: English messages, the other settings saved" "1 50 1 1 1"
dialog_run "$out" set:1002:4 set:1003:6 click:1000 ok
dialog_expect "$out" <<'END'
message caption="Error" owner=dialog text="Interval out of range (5 to 100)"
message caption="Error" owner=dialog text="Step out of range (0 to 5)"
exit 1
END
dialog_ini 1 50 1 0 1 >"$want"
dialog_expect_ini "$want"

dialog_case "a file with a byte-order mark: read as on a Japanese system; OK says it cannot save \
it and why, the file keeps its bytes" -
printf '\xEF\xBB\xBF[時刻表示]\r\n１２時間表示=2\r\n' >"$DIALOG_INI"
cp "$DIALOG_INI" "$want"
dialog_run "$out" checks set:1002:7 trysave:1 trysave:1 cancel
dialog_expect "$out" <<'END'
checks 1011=0 1012=1 1013=0 1000=1 1001=1
message caption="Error" owner=dialog text="The settings could not be saved. Cancel closes the dialog without saving.

C:\windows\ポロメキ.ini
The file starts with a byte-order mark, which this program does not write: it is left as it is."
dialog open
message caption="Error" owner=dialog text="The settings could not be saved. Cancel closes the dialog without saving.

C:\windows\ポロメキ.ini
The file starts with a byte-order mark, which this program does not write: it is left as it is."
dialog open
exit 0
END
cmp -s "$want" "$DIALOG_INI" || e2e_fail "case $DIALOG_CASE: the file was changed"

dialog_case "a read-only file: OK says it cannot save; once writable again, OK saves" "2 5 1 1 1"
chmod a-w "$DIALOG_INI"
cp "$DIALOG_INI" "$want"
(
  dialog_run "$out" set:1002:9 trysave:1 "mark:$(winepath -w "$E2E_TMP/refused" 2>/dev/null)" \
    "wait:$(winepath -w "$E2E_TMP/writable" 2>/dev/null)" trysave:0
) &
driver=$!
e2e_wait_for 90 test -e "$E2E_TMP/refused" || e2e_fail "no refusal"
cmp -s "$want" "$DIALOG_INI" || e2e_fail "case $DIALOG_CASE: the read-only file was changed"
chmod u+w "$DIALOG_INI"
touch "$E2E_TMP/writable"
wait "$driver"
dialog_expect "$out" <<'END'
message caption="Error" owner=dialog text="The settings could not be saved. Cancel closes the dialog without saving.

C:\windows\ポロメキ.ini
The file is read-only."
dialog open
dialog closed
exit 1
END
dialog_ini 2 9 1 1 1 >"$want"
dialog_expect_ini "$want"

dialog_case "no room for the new file (its name leads to /dev/full): OK says so, the file stays" \
  "2 5 1 1 1"
ln -s /dev/full "$DIALOG_INI.new"
cp "$DIALOG_INI" "$want"
dialog_run "$out" set:1002:9 trysave:1 cancel
dialog_expect "$out" <<'END'
message caption="Error" owner=dialog text="The settings could not be saved. Cancel closes the dialog without saving.

C:\windows\ポロメキ.ini
The file could not be written whole (the disk may be full): it is left as it was."
dialog open
exit 0
END
cmp -s "$want" "$DIALOG_INI" || e2e_fail "case $DIALOG_CASE: the file was changed"
rm -f "$DIALOG_INI.new"

# The resolution message needs a screen narrower than 1024 pixels.
wineserver -k || true
rm -f "$E2E_TMP/displayfd"
e2e_start_xvfb 800x600x24
dialog_case "800 x 600: the resolution message in English" "1 5 1 1 1"
dialog_run "$out" click:1013 ok
dialog_expect "$out" <<'END'
message caption="Error" owner=dialog text="Resolution error (1024x768 or more)"
exit 1
END

echo "PASS"
