#!/usr/bin/env bash
# The configuration dialog at 96, 144 and 192 DPI (Windows' display scale in the prefix), with the
# tests' stand-in for its face and with the font Wine picks by itself: the dialog is per-monitor
# DPI aware at that DPI, its Japanese texts are the template's, no control is cut off (its text
# fits it, it lies inside the dialog and its group box, measured inside the program's own thread)
# and the icon is drawn at the DPI's size (64 pixels from 144 DPI on, by whole pixels); told that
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

# With the tests' stand-in for the dialog's face, and with none (the font Wine picks by itself
# for it, wider than the template was drawn for): the Japanese texts as they are, nothing cut
# off, the template's font, the icon at the DPI's size by whole pixels.
for font in - IPAPGothic; do
  for dpi in 96 144 192; do
    [ "$font" = - ] && [ "$dpi" = 144 ] && continue
    POROMEKI_DIALOG_FONT=$font dialog_set_dpi "$dpi"
    icon=$((dpi >= 144 ? 64 : 32))
    dialog_case "$dpi dpi, face $font: aware of it, Japanese, nothing cut off" "1 5 1 1 1"
    dialog_run "$out" fontprobe dpi texts fit icon cancel
    grep -v '^fontprobe \(end\|loaded\)' "$out" | sed 's/ control=[0-9]*x[0-9]*//' \
      >"$E2E_TMP/seen" || true
    dialog_expect "$E2E_TMP/seen" <<END
dpi window=$dpi awareness=2
$(dialog_texts ja)
fontprobe fit checked=$DIALOG_CONTROLS clipped=0
fontprobe icon ${icon}x${icon} blocks=1 face="ＭＳ Ｐゴシック"
exit 0
END
  done
done

dialog_case "192 dpi: moved twice to a monitor of another DPI" "1 5 1 1 1"
dialog_run "$out" fontprobe dpichanged:144 fonts fit dpichanged:192 fonts fit cancel
# (The cursor counts depend on where the pointer is.)
grep -v '^fontprobe loaded' "$out" | sed 's/ cursor110=.*//' >"$E2E_TMP/seen" || true
dialog_expect "$E2E_TMP/seen" <<END
fontprobe report created=4 deleted=2
fontprobe fit checked=$DIALOG_CONTROLS clipped=0
fontprobe report created=6 deleted=4
fontprobe fit checked=$DIALOG_CONTROLS clipped=0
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
