#!/usr/bin/env bash
# The real profile functions under Wine as the reference for our Linux settings store: the same
# table of settings-file scenarios runs through both (profile-probe.exe under Wine, profile-probe
# natively). Every value read must be the same, and so must the bytes of every file that starts
# out missing or in the tidy form the functions write. A file in any other form (blank lines,
# spaces around '=', other line ends, ...) Wine rewrites as a whole, while our store changes only
# the written keys' lines, as Windows does: for those scenarios ("file left") our file must be
# the one the table expects ("kept: yes"), and Wine's form is shown as a known difference.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

windows_probe="$POROMEKI_WINDOWS_BIN/profile-probe.exe"
linux_probe="$POROMEKI_LINUX_BIN/profile-probe"
[ -f "$windows_probe" ] || e2e_fail "missing $windows_probe (build the Windows build first)"
[ -x "$linux_probe" ] || e2e_fail "missing $linux_probe"

export DISPLAY=  # the profile functions need no display
e2e_wine_prefix
wine "$windows_probe" >"$E2E_TMP/wine.txt" 2>"$E2E_TMP/wine.err" ||
  e2e_fail "profile-probe.exe failed: $(cat "$E2E_TMP/wine.err")"

mkdir "$E2E_TMP/linux"
"$linux_probe" "$E2E_TMP/linux" >"$E2E_TMP/linux.txt"

scenarios=$(grep -c '^## ' "$E2E_TMP/wine.txt" || true)
[ "$scenarios" -ge 40 ] || e2e_fail "the Wine report holds only $scenarios scenarios"
# The first scenario saves under the saver's own bare name: the file is in the Windows directory.
[ -f "$E2E_WINDOWS_DIR/ポロメキ.ini" ] || e2e_fail "no ポロメキ.ini in the Windows directory"

# The reports without the files of the scenarios that keep their file's form.
without_kept() {
  awk '/^kept: / { next } /^file left / { skip = 1; next } skip && /^  / { next } { skip = 0; print }' "$1"
}
without_kept "$E2E_TMP/wine.txt" >"$E2E_TMP/wine.common"
without_kept "$E2E_TMP/linux.txt" >"$E2E_TMP/linux.common"
if ! diff -u "$E2E_TMP/wine.common" "$E2E_TMP/linux.common" >"$E2E_TMP/diff.txt"; then
  head -80 "$E2E_TMP/diff.txt" >&2
  e2e_fail "our settings store differs from the profile functions under Wine"
fi

kept=$(grep -c '^kept: ' "$E2E_TMP/linux.txt" || true)
[ "$kept" -ge 10 ] || e2e_fail "only $kept scenarios check that a file keeps its form"
if grep -q '^kept: no' "$E2E_TMP/linux.txt"; then
  awk '/^## / { name = $0; show = 0 } /^kept: no/ { print name; show = 1; next }
       show && (/^file left/ || /^  /) { print }' "$E2E_TMP/linux.txt" >&2
  e2e_fail "our store changed more of a file than the written keys' lines"
fi

echo "known differences: Wine rewrites these files in its own form"
awk '/^## / { name = $0 } /^file left / { print name; show = 1; print; next } show && /^  / { print; next } { show = 0 }' \
  "$E2E_TMP/wine.txt"
if grep -q '^kept: yes' "$E2E_TMP/wine.txt"; then
  echo "note: Wine too keeps some of these files as they were (they need no 'kept' expectation)"
fi
echo "settings_wine_reference: $scenarios scenarios, values identical; $kept keep their file's form"
