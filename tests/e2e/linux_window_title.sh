#!/usr/bin/env bash
# The saver's own X11 window says what it is: its title from the catalogue ("Poromeki" outside
# Japanese locales, ポロメキ in Japanese) in _NET_WM_NAME and WM_NAME, its class the application's
# id, and the application icon as _NET_WM_ICON: 16, 32 and 64 pixels square, the 32-pixel one
# the very picture of the installed 32 x 32 icon (alpha included).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
unset XSCREENSAVER_WINDOW
e2e_start_xvfb 1280x1024x24
export XDG_CONFIG_HOME="$E2E_TMP/config"
id=io.github.poromeki.Poromeki
icon_png=$E2E_BUILD/linux/gen/icons/hicolor/32x32/apps/$id.png
[ -f "$icon_png" ] || e2e_fail "no icon at $icon_png"

for case in C.UTF-8:Poromeki en_US.UTF-8:Poromeki ja_JP.UTF-8:ポロメキ; do
  locale=${case%%:*} want=${case#*:}
  LC_ALL= LANGUAGE= LANG=$locale "$E2E_POROMEKI" -window --no-music 2>"$E2E_TMP/$locale.log" &
  pid=$!
  e2e_track $pid
  e2e_wait_for 10 sh -c "xdotool search --classname '$id' >'$E2E_TMP/windows'" ||
    e2e_fail "$locale: no window of the class $id: $(cat "$E2E_TMP/$locale.log")"
  window=$(head -1 "$E2E_TMP/windows")
  props=$(xprop -id "$window" _NET_WM_NAME WM_NAME WM_CLASS)
  grep -qxF "_NET_WM_NAME(UTF8_STRING) = \"$want\"" <<<"$props" ||
    e2e_fail "$locale: not titled $want: $props"
  grep -Eq "^WM_NAME\((STRING|COMPOUND_TEXT)\) = \"$want\"$" <<<"$props" ||
    e2e_fail "$locale: WM_NAME is not $want: $props"
  grep -qxF "WM_CLASS(STRING) = \"$id\", \"$id\"" <<<"$props" || e2e_fail "$locale: $props"
  echo "ok: $locale: the window is titled $want"
  if [ "$locale" = C.UTF-8 ]; then
    # The icon's cardinals: width, height, then ARGB pixels, for each size in turn.
    xprop -id "$window" -notype -f _NET_WM_ICON 32c _NET_WM_ICON |
      sed 's/^_NET_WM_ICON = //' | tr -d ' ' | tr ',' '\n' >"$E2E_TMP/icon.txt"
    sizes=$(awk 'BEGIN { at = 1 } NR == at { w = $1 } NR == at + 1 { printf "%dx%d ", w, $1; at += 2 + w * $1 }' "$E2E_TMP/icon.txt")
    [ "$sizes" = "16x16 32x32 64x64 " ] || e2e_fail "the icon's sizes: '$sizes'"
    # The 32-pixel image against the installed icon, pixel by pixel, as 0xAARRGGBB.
    awk 'NR > 2 + 256 + 2 && NR <= 2 + 256 + 2 + 1024 { printf "%08x\n", $1 }' "$E2E_TMP/icon.txt" >"$E2E_TMP/icon-x.txt"
    convert "$icon_png" -depth 8 RGBA:- | od -An -v -tx1 -w4 |
      awk '{ print $4 $1 $2 $3 }' >"$E2E_TMP/icon-png.txt"
    [ "$(wc -l <"$E2E_TMP/icon-png.txt")" = 1024 ] || e2e_fail "cannot read $icon_png"
    cmp -s "$E2E_TMP/icon-x.txt" "$E2E_TMP/icon-png.txt" ||
      e2e_fail "the 32-pixel icon differs from $icon_png: $(diff "$E2E_TMP/icon-x.txt" "$E2E_TMP/icon-png.txt" | head -4)"
    opaque=$(grep -c '^ff' "$E2E_TMP/icon-x.txt" || true)
    clear=$(grep -c '^00' "$E2E_TMP/icon-x.txt" || true)
    [ "$opaque" -gt 100 ] && [ "$clear" -gt 100 ] || e2e_fail "the icon: $opaque opaque, $clear clear"
    echo "ok: _NET_WM_ICON at 16, 32 and 64 pixels; the 32-pixel one is the installed icon ($opaque opaque, $clear clear pixels)"
  fi
  kill -TERM "$pid"
  wait "$pid" || e2e_fail "$locale: exit status $?"
done
