#!/usr/bin/env bash
# Sprite bitmaps of a --sprites directory are bounded: 14 valid 2000 x 2000 bitmaps at --scale 8
# each get a line saying they are too large and count as missing (the saver runs on, at once),
# and 14 of the largest size a sprite may be (256 x 256) are drawn at 8 times only as far as the
# drawn sprite's bound: either way the X server's memory does not grow by more than a few tens of
# megabytes.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
unset XSCREENSAVER_WINDOW
export XDG_CONFIG_HOME="$E2E_TMP/config"
e2e_start_xvfb 1024x768x24
xvfb=${E2E_PIDS[-1]}  # e2e_start_xvfb's server
grep -q "^Name:.*Xvfb" "/proc/$xvfb/status" || e2e_fail "no Xvfb of the test's own"
names=(F1 F2 F3 F4 L1 L2 L3 LD LU R1 R2 R3 RD RU)

# bitmaps DIR SIDE: the 14 sprite files, one grey SIDE x SIDE 24-bit bitmap (hard links to it).
bitmaps() {
  mkdir -p "$1"
  python3 -c '
import struct, sys
side = int(sys.argv[2]); stride = (3 * side + 3) // 4 * 4
pixels = stride * side
header = b"BM" + struct.pack("<IHHI", 54 + pixels, 0, 0, 54)
header += struct.pack("<IiiHHIIiiII", 40, side, side, 1, 24, 0, pixels, 2835, 2835, 0, 0)
open(sys.argv[1], "wb").write(header + b"\x80" * pixels)' "$1/IDB_BITMAP_PIMO_F1.bmp" "$2"
  local n
  for n in "${names[@]:1}"; do ln "$1/IDB_BITMAP_PIMO_F1.bmp" "$1/IDB_BITMAP_PIMO_$n.bmp"; done
}
peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$xvfb/status"; }

# run NAME DIR: the saver in a window at --scale 8 for two ticks; sets GROWN_KB, the X server's
# peak memory growth.
run() {
  local name=$1 dir=$2 before status=0
  before=$(peak_kb)
  timeout 60 "$E2E_POROMEKI" --verbose --no-music --sprites "$dir" --scale 8 --interval 5 \
    --ticks 2 -window 2>"$E2E_TMP/$name.log" || status=$?
  [ "$status" -eq 0 ] || e2e_fail "$name: exit status $status: $(tail -5 "$E2E_TMP/$name.log")"
  grep -q "first tick after" "$E2E_TMP/$name.log" || e2e_fail "$name: no tick: $(cat "$E2E_TMP/$name.log")"
  GROWN_KB=$(($(peak_kb) - before))
}

bitmaps "$E2E_TMP/huge" 2000
run huge "$E2E_TMP/huge"
refused=$(grep -o "PIMO_[A-Z0-9]*\.bmp is 2000 x 2000 pixels, larger than a sprite may be (256 x 256): it counts as missing" \
  "$E2E_TMP/huge.log" | sort -u | wc -l)
[ "$refused" -eq 14 ] || e2e_fail "$refused of 14 oversized bitmaps named: $(cat "$E2E_TMP/huge.log")"
[ "$GROWN_KB" -lt 65536 ] || e2e_fail "the X server grew by $GROWN_KB KB for refused bitmaps"
echo "ok: 14 bitmaps of 2000 x 2000 at --scale 8: one line each, none uploaded (X server +$GROWN_KB KB)"

bitmaps "$E2E_TMP/largest" 256
run largest "$E2E_TMP/largest"
if grep -q "larger than a sprite may be" "$E2E_TMP/largest.log"; then
  e2e_fail "a bitmap of the largest size was refused: $(cat "$E2E_TMP/largest.log")"
fi
[ "$GROWN_KB" -lt 65536 ] || e2e_fail "the X server grew by $GROWN_KB KB for 14 bitmaps of 256 x 256"
echo "ok: 14 bitmaps of 256 x 256 at --scale 8 are drawn, the X server +$GROWN_KB KB"
echo "PASS: the sprites are bounded in size and in what they upload"
