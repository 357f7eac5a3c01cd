#!/usr/bin/env bash
# The screen saver's size: at most 88 KB, and the figure the README gives is the built file's.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
scr=${POROMEKI_WINDOWS_BIN:-$E2E_ROOT/build/windows/bin}/poromeki.scr
[ -f "$scr" ] || e2e_fail "no $scr: build the Windows target first"
size=$(stat -c %s "$scr")
[ "$size" -le 90112 ] || e2e_fail "poromeki.scr is $size bytes, over 88 KB"
shown=$(sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$size")  # 70656 -> 70,656
readme=$(grep -F '| `poromeki.scr` size |' "$E2E_ROOT/README.md") || e2e_fail "README gives no size"
grep -qF "| $shown bytes |" <<<"$readme" || e2e_fail "README says '$readme', the build is $shown bytes"
echo "PASS: poromeki.scr is $shown bytes, as the README says"
