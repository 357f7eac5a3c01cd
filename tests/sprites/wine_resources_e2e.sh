#!/usr/bin/env bash
# The generated bitmaps, icon and cursor as Windows loads and draws them: a small probe program
# with them as resources is cross-built and run under Wine on Xvfb.
#   wine_resources_e2e.sh GENERATED_SPRITES_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib.sh"
gen=${1:?generated sprites directory}
command -v i686-w64-mingw32-g++ >/dev/null || e2e_fail "no i686 mingw-w64 compiler"

cat >"$E2E_TMP/probe.rc" <<RC
IDB_BITMAP_PIMO_L1 BITMAP "$gen/IDB_BITMAP_PIMO_L1.bmp"
IDB_BITMAP_PIMO_F4 BITMAP "$gen/IDB_BITMAP_PIMO_F4.bmp"
102 ICON "$gen/poromeki.ico"
110 CURSOR "$gen/poromeki.cur"
RC
i686-w64-mingw32-windres "$E2E_TMP/probe.rc" -O coff -o "$E2E_TMP/probe.res"
i686-w64-mingw32-g++ -std=c++20 -O1 -static "$here/wine_resource_probe.cpp" "$E2E_TMP/probe.res" \
  -o "$E2E_TMP/probe.exe" -lgdi32 -luser32

e2e_start_xvfb 640x480x24
e2e_wine_prefix
out=$(wine "$E2E_TMP/probe.exe" 2>/dev/null | tr -d '\r')
echo "$out"

expect() { grep -qxF "$1" <<<"$out" || e2e_fail "expected the line: $1"; }
# The body colour FFC83C on the belly of the standing frame; black corners.
expect "IDB_BITMAP_PIMO_L1 32x32 corner 000000 belly ffc83c"
grep -qE '^IDB_BITMAP_PIMO_F4 32x32 corner 000000 ' <<<"$out" || e2e_fail "F4 not 32 x 32"
expect "IDB_BITMAP_PIMO_XX missing"
expect "icon 102 loaded"
expect "cursor 110 loaded"
expect "cursor hot spot 0,0"
for what in icon32 icon16; do
  size=32; [ $what = icon16 ] && size=16
  m=$((size - 1)) c=$((size / 2))
  for corner in "0,0" "$m,0" "0,$m" "$m,$m"; do expect "$what pixel $corner background"; done
  expect "$what pixel $c,$c drawn"
done
# The arrow's tip is drawn at the hot spot; the other corners are see-through.
expect "cursor pixel 0,0 drawn"
expect "cursor pixel 31,0 background"
expect "cursor pixel 0,31 background"
expect "cursor pixel 16,16 drawn"
echo "PASS"
