#!/usr/bin/env bash
# The manual page and `poromeki --help` name the same options: every option in one is in the
# other, and the page is formatted without a warning.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
saver=$POROMEKI_LINUX_BIN/poromeki
page=$E2E_ROOT/platform/linux/install/poromeki.6

# Options as the help prints them: words starting with - or -- at the start of a line or after
# a space or a bracket.
"$saver" --help >"$E2E_TMP/help" 2>&1 || e2e_fail "--help: status $?"
grep -oE '(^|[][ |])--?[a-z][a-z0-9-]*' "$E2E_TMP/help" | sed -E 's/^[][ |]//' | sort -u \
  >"$E2E_TMP/help-options"
# Options as the page names them: roff's \- is a dash.
sed 's/\\-/-/g' "$page" | grep -E '^\.(B|BI|BR|RB|IR|TP)( |$)' |
  grep -oE '(^|[ "])--?[a-z][a-z0-9-]*' | sed -E 's/^[ "]//' | grep -vxE -- '-+' | sort -u \
  >"$E2E_TMP/page-options"
[ -s "$E2E_TMP/help-options" ] || e2e_fail "no options found in --help"
only_help=$(comm -23 "$E2E_TMP/help-options" "$E2E_TMP/page-options")
only_page=$(comm -13 "$E2E_TMP/help-options" "$E2E_TMP/page-options")
[ -z "$only_help" ] || e2e_fail "in --help but not in the manual page: $(echo $only_help)"
[ -z "$only_page" ] || e2e_fail "in the manual page but not in --help: $(echo $only_page)"
echo "ok: the same $(wc -l <"$E2E_TMP/help-options") options in --help and the manual page"

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
[ -z "$warnings" ] || e2e_fail "the manual page has warnings: $warnings"
echo "ok: the manual page formats without warnings"
