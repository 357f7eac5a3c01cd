#!/usr/bin/env bash
# Leaving the configuration dialog of poromeki.scr without OK: the Cancel button, the Esc key and
# the close box end it with 0 and leave the settings file as it was, whatever was edited.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../dialog/dialog_lib.sh"
dialog_setup 1024x768x24
out="$E2E_TMP/report"
kept="$E2E_TMP/kept.ini"
edits="set:1002:50 set:1003:0 click:1013 click:1000 click:1001"

for leave in cancel esc closebox; do
  dialog_case "edits, then $leave" "2 40 3 1 0"
  cp "$DIALOG_INI" "$kept"
  # shellcheck disable=SC2086
  dialog_run "$out" $edits $leave
  dialog_expect "$out" <<'END'
exit 0
END
  dialog_expect_ini "$kept"
done

dialog_case "no file, edits, then cancel: still no file" -
# shellcheck disable=SC2086
dialog_run "$out" $edits cancel
dialog_expect "$out" <<'END'
exit 0
END
[ ! -e "$DIALOG_INI" ] || e2e_fail "Cancel created a settings file"

echo "PASS"
