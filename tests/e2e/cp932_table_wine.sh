#!/usr/bin/env bash
# Our code page 932 table against Windows' own: cp932-table.exe prints what IsDBCSLeadByteEx and
# MultiByteToWideChar(932) say under Wine, cp932-table what the project splits text by (its lead
# and trail bytes) and how Linux decodes each pair. The lead bytes and the trail bytes must be
# the same, and so must the character of every pair.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

windows_table="$POROMEKI_WINDOWS_BIN/cp932-table.exe"
linux_table="$POROMEKI_LINUX_BIN/cp932-table"
[ -f "$windows_table" ] || e2e_fail "missing $windows_table (build the Windows build first)"
[ -x "$linux_table" ] || e2e_fail "missing $linux_table"

export DISPLAY=  # the text functions need no display
e2e_wine_prefix
wine "$windows_table" 2>"$E2E_TMP/wine.err" | tr -d '\r' >"$E2E_TMP/windows.txt" ||
  e2e_fail "cp932-table.exe failed: $(cat "$E2E_TMP/wine.err")"
"$linux_table" >"$E2E_TMP/ours.txt"

for kind in lead trail pair; do
  grep "^$kind " "$E2E_TMP/windows.txt" >"$E2E_TMP/windows-$kind.txt" ||
    e2e_fail "Windows' table has no $kind lines: $(head -3 "$E2E_TMP/windows.txt")"
  grep "^$kind " "$E2E_TMP/ours.txt" >"$E2E_TMP/ours-$kind.txt" || true
  if ! diff -u "$E2E_TMP/windows-$kind.txt" "$E2E_TMP/ours-$kind.txt" >"$E2E_TMP/$kind.diff"; then
    head -40 "$E2E_TMP/$kind.diff" >&2
    e2e_fail "our $kind bytes differ from Windows' ($(grep -c '^[-+][a-z]' "$E2E_TMP/$kind.diff") lines)"
  fi
  echo "ok: $(wc -l <"$E2E_TMP/ours-$kind.txt") $kind lines, as Windows has them"
done
