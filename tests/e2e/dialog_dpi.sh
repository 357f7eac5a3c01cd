#!/usr/bin/env bash
# The configuration dialog at 96, 144 and 192 DPI (Windows' display scale in the prefix): the
# dialog is per-monitor DPI aware at that DPI, and no control is cut off (its text fits it, it
# lies inside the dialog and its group box, measured inside the program's own thread); told that
# it moved to a monitor of another DPI, it makes its two link fonts again (deleting the old ones)
# and still cuts nothing off; at 192 DPI the 1024-pixel rule of the third layout measures real
# pixels, so a 1024-pixel screen takes it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../dialog/dialog_lib.sh"
dialog_setup 1024x768x24
out="$E2E_TMP/report"
want="$E2E_TMP/want.ini"
export POROMEKI_FONT_LOG
POROMEKI_FONT_LOG=$(winepath -w "$E2E_TMP/fonts.log" 2>/dev/null)

# set_dpi N: the display scale the next programs of the prefix start with, and the dialog font's
# stand-in as the screenshots have it.
set_dpi() {
  dialog_registry '' '[HKEY_CURRENT_USER\Control Panel\Desktop]' \
    "$(printf '"LogPixels"=dword:%08x' "$1")"
}

for dpi in 96 144 192; do
  set_dpi "$dpi"
  dialog_case "$dpi dpi: aware of it, nothing cut off" "1 5 1 1 1"
  dialog_run "$out" fontprobe dpi fit cancel
  grep -v '^fontprobe \(end\|loaded\)' "$out" >"$E2E_TMP/seen" || true
  dialog_expect "$E2E_TMP/seen" <<END
dpi window=$dpi awareness=2
fontprobe fit checked=26 clipped=0
exit 0
END
done

dialog_case "192 dpi: moved twice to a monitor of another DPI" "1 5 1 1 1"
dialog_run "$out" fontprobe dpichanged:144 fonts fit dpichanged:192 fonts fit cancel
# (The cursor counts depend on where the pointer is.)
grep -v '^fontprobe loaded' "$out" | sed 's/ cursor110=.*//' >"$E2E_TMP/seen" || true
dialog_expect "$E2E_TMP/seen" <<END
fontprobe report created=4 deleted=2
fontprobe fit checked=26 clipped=0
fontprobe report created=6 deleted=4
fontprobe fit checked=26 clipped=0
fontprobe end created=6 deleted=6
exit 0
END

dialog_case "192 dpi: the third layout on a 1024-pixel screen" "1 5 1 1 1"
dialog_run "$out" click:1013 ok
dialog_expect "$out" <<END
exit 1
END
dialog_ini 3 5 1 1 1 >"$want"
dialog_expect_ini "$want"

echo "PASS"
