#!/usr/bin/env bash
# The screen saver's size: the built poromeki.scr is within the limit the build keeps it under
# (platform/windows/saver.cmake, 88 KB). The README's figure is the bench's to measure; a README
# that gives another size is said, not failed, so that a correct change of the program passes.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
scr=${POROMEKI_WINDOWS_BIN:-$E2E_ROOT/build/windows/bin}/poromeki.scr
[ -f "$scr" ] || e2e_fail "no $scr: build the Windows target first"
limit=$(sed -n 's/.*-DLIMIT=\([0-9][0-9]*\).*/\1/p' "$E2E_ROOT/platform/windows/saver.cmake")
[ -n "$limit" ] || e2e_fail "platform/windows/saver.cmake gives no size limit"
size=$(stat -c %s "$scr")
[ "$size" -le "$limit" ] || e2e_fail "poromeki.scr is $size bytes, over the limit of $limit bytes"
shown=$(sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$size")  # 70656 -> 70,656
readme=$(grep -F '| `poromeki.scr` size |' "$E2E_ROOT/README.md" || true)
grep -qF "| $shown bytes |" <<<"$readme" || echo "note: the README says '$readme'; the build is $shown bytes"
echo "PASS: poromeki.scr is $shown bytes, within the limit of $limit bytes"
