#!/usr/bin/env bash
# Makes docs/dialog.png: the configuration dialog of poromeki.scr under Wine on Xvfb, with the
# Japanese locale and Wine drawing the caption itself (there is no window manager).
#   POROMEKI_WINDOWS_BIN=build/windows/bin bash tests/dialog/screenshot.sh [OUTPUT.png [DPI [en]]]
# With DPI (e.g. 192, for docs/dialog-192dpi.png) Windows' display scale is set to that density;
# with "en" (docs/dialog-english.png) the dialog is the English user's (en_US.UTF-8), with the
# fonts Wine picks by itself (no stand-in for the Japanese face).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
output=${1:-$here/../../docs/dialog.png}
dpi=${2:-}
source "$here/../e2e/lib.sh"
source "$here/dialog_lib.sh"
dialog_setup 1024x768x24
if [ "${3:-}" = en ]; then
  export LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8 POROMEKI_DIALOG_FONT=-
fi
extra=('' '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]' '"Decorated"="N"')
if [ -n "$dpi" ]; then
  extra+=('' '[HKEY_CURRENT_USER\Control Panel\Desktop]'
          "$(printf '"LogPixels"=dword:%08x' "$dpi")")
fi
dialog_registry "${extra[@]}"
mark="$E2E_TMP/painted"
flag="$E2E_TMP/shot.done"
(
  dialog_run "$E2E_TMP/report" rect:1009 "mark:$(winepath -w "$mark" 2>/dev/null)" \
    "wait:$(winepath -w "$flag" 2>/dev/null)" cancel
) &
driver=$!
e2e_wait_for 60 test -e "$mark" || e2e_fail "no dialog"
window=$(xdotool search --name "^(ポロメキ設定|Poromeki Settings)$" | head -1)
eval "$(xdotool getwindowgeometry --shell "$window")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$output"
touch "$flag"
wait "$driver"
echo "wrote $output (${WIDTH}x${HEIGHT})"
