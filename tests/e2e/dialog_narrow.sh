#!/usr/bin/env bash
# The configuration dialog of poromeki.scr on an 800 x 600 screen: the third layout is refused
# with the resolution message, the old layout stays and judges the step, and the messages come
# in the order resolution, interval, step, each owned by the dialog with the default caption.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../dialog/dialog_lib.sh"
dialog_setup 800x600x24
out="$E2E_TMP/report"
want="$E2E_TMP/want.ini"
resolution='message caption="エラー" owner=dialog text="解像度エラー(1024×768以上)"'

dialog_case "third choice refused, step judged by the old 0..5 rule" "1 5 2 1 1"
dialog_run "$out" click:1013 set:1003:4 ok
dialog_expect "$out" <<END
$resolution
exit 1
END
dialog_ini 1 5 4 1 1 >"$want"
dialog_expect_ini "$want"

dialog_case "mode 3 from the file stays 3 and takes the 0..1 rule" "3 5 1 1 1"
dialog_run "$out" checks set:1003:0 ok
dialog_expect "$out" <<END
checks 1011=0 1012=0 1013=1 1000=1 1001=1
$resolution
exit 1
END
dialog_ini 3 5 0 1 1 >"$want"
dialog_expect_ini "$want"

dialog_case "three messages in order, all three values kept" "2 5 2 1 1"
dialog_run "$out" click:1013 set:1002:101 set:1003:6 click:1001 ok
dialog_expect "$out" <<END
$resolution
message caption="エラー" owner=dialog text="表示間隔範囲エラー(5～100)"
message caption="エラー" owner=dialog text="移動距離（横方向）エラー(0～5)"
exit 1
END
dialog_ini 2 5 2 1 0 >"$want"
dialog_expect_ini "$want"

dialog_case "the first and second choices need no width" "3 5 1 1 1"
dialog_run "$out" click:1011 set:1003:5 ok
dialog_expect "$out" <<END
exit 1
END
dialog_ini 1 5 5 1 1 >"$want"
dialog_expect_ini "$want"

echo "PASS"
