#!/usr/bin/env bash
# The real profile functions under Wine as the reference for our Linux settings store: the same
# table of settings-file scenarios runs through both (profile-probe.exe under Wine, profile-probe
# natively), and the reports -- every value read and every file's bytes -- must be identical.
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

if ! diff -u "$E2E_TMP/wine.txt" "$E2E_TMP/linux.txt" >"$E2E_TMP/diff.txt"; then
  head -80 "$E2E_TMP/diff.txt" >&2
  e2e_fail "our settings store differs from the profile functions under Wine"
fi
echo "settings_wine_reference: $scenarios scenarios identical"
