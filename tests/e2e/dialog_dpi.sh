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

# set_dpi N: the display scale the next programs of the prefix start with, and the dialog font's
# stand-in as the screenshots have it.
set_dpi() {
  dialog_registry '' '[HKEY_CURRENT_USER\Control Panel\Desktop]' \
    "$(printf '"LogPixels"=dword:%08x' "$1")"
}

# The texts a Japanese user reads, through the window API, as template 2003 and its strings have
# them.
japanese_texts() {
  cat <<'END'
caption "ポロメキ設定"
item 1 id=1 text="OK"
item 2 id=2 text="キャンセル"
item 3 id=1011 text="１２時間"
item 4 id=1012 text="２４時間"
item 5 id=1013 text="２４時間（時分）"
item 6 id=1002 text="5"
item 7 id=1003 text="1"
item 8 id=1000 text="BGMあり"
item 9 id=1001 text="毎時００分に火を噴く"
item 10 id=-1 text="表示間隔"
item 11 id=-1 icon
item 12 id=1007 text="Copyright (C) 2026 ポロメキ"
item 13 id=-1 text="[*100msec]"
item 14 id=-1 text="URL: "
item 15 id=-1 text="E-mail:"
item 16 id=-1 text="Version:"
item 17 id=-1 text="ポロメキ"
item 18 id=-1 text="移動距離（横方向）"
item 19 id=-1 text="[*32pixel]"
item 20 id=-1 text=""
item 21 id=1008 text="0.5.1"
item 22 id=1009 text="http://poromeki.example/"
item 23 id=1010 text="pimo@poromeki.example"
item 24 id=-1 text="時刻表示"
item 25 id=-1 text="BGM"
item 26 id=-1 text="踊り方"
END
}

# With the tests' stand-in for the dialog's face, and with none (the font Wine picks by itself
# for it, wider than the template was drawn for): the Japanese texts as they are, nothing cut
# off, the template's font, the icon at the DPI's size by whole pixels.
for font in - IPAPGothic; do
  for dpi in 96 144 192; do
    [ "$font" = - ] && [ "$dpi" = 144 ] && continue
    POROMEKI_DIALOG_FONT=$font set_dpi "$dpi"
    icon=$((dpi >= 144 ? 64 : 32))
    dialog_case "$dpi dpi, face $font: aware of it, Japanese, nothing cut off" "1 5 1 1 1"
    dialog_run "$out" fontprobe dpi texts fit icon cancel
    grep -v '^fontprobe \(end\|loaded\)' "$out" | sed 's/ control=[0-9]*x[0-9]*//' \
      >"$E2E_TMP/seen" || true
    dialog_expect "$E2E_TMP/seen" <<END
dpi window=$dpi awareness=2
$(japanese_texts)
fontprobe fit checked=26 clipped=0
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
