#!/usr/bin/env bash
# The configuration dialog of poromeki.scr under Wine on a 1024-pixel-wide screen: what it shows
# for a settings file, and the file and exit code that OK leaves for what was typed or clicked.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../dialog/dialog_lib.sh"
dialog_setup 1024x768x24
out="$E2E_TMP/report"
want="$E2E_TMP/want.ini"
zeros30=000000000000000000000000000000

dialog_case "no file: the defaults shown and saved" -
dialog_run "$out" checks text:1002 text:1003 ok
dialog_expect "$out" <<'END'
checks 1011=1 1012=0 1013=0 1000=1 1001=1
text 1002 "5"
text 1003 "1"
exit 1
END
dialog_ini 1 5 1 1 1 >"$want"
dialog_expect_ini "$want"

dialog_case "displayMode 7 opens with the third choice checked" "7 5 1 1 1"
dialog_run "$out" checks ok
dialog_expect "$out" <<'END'
checks 1011=0 1012=0 1013=1 1000=1 1001=1
exit 1
END
dialog_ini 3 5 1 1 1 >"$want"
dialog_expect_ini "$want"

# Each row: file values | actions | expected file values | expected messages (| separated).
while IFS='|' read -r name seed actions expected messages; do
  dialog_case "$name" "$seed"
  # shellcheck disable=SC2086
  dialog_run "$out" $actions ok
  {
    if [ -n "$messages" ]; then
      IFS=';' read -ra list <<<"$messages"
      for m in "${list[@]}"; do echo "message caption=\"エラー\" owner=dialog text=\"$m\""; done
    fi
    echo "exit 1"
  } >"$E2E_TMP/want.report"
  dialog_expect "$out" <"$E2E_TMP/want.report"
  dialog_ini $expected >"$want"
  dialog_expect_ini "$want"
done <<END
empty interval rejected, old one saved back|1 20 2 1 1|set:1002:|1 20 2 1 1|表示間隔範囲エラー(5～100)
empty step accepted as 0|1 5 3 1 1|set:1003:|1 5 0 1 1|
digits then letters read as the digits|1 5 3 1 1|set:1002:12abc set:1003:2xyz|1 12 2 1 1|
only the first 31 characters are read|1 5 3 1 1|set:1002:${zeros30}77 set:1003:${zeros30}45|1 7 4 1 1|
interval bounds|1 50 1 1 1|set:1002:100 set:1003:5|1 100 5 1 1|
interval 4 and step 6 rejected|1 50 1 1 1|set:1002:4 set:1003:6|1 50 1 1 1|表示間隔範囲エラー(5～100);移動距離（横方向）エラー(0～5)
third choice at exactly 1024 pixels|1 5 0 1 1|click:1013|3 5 0 1 1|
mode 1 to 3 with step 3 typed|1 5 1 1 1|click:1013 set:1003:3|3 5 1 1 1|移動距離（横方向）エラー(0～1)
second choice judges the step like the first|1 5 4 1 1|click:1012 set:1003:9|2 5 4 1 1|移動距離（横方向）エラー(0～5)
check boxes cleared|1 5 1 1 1|click:1000 click:1001|1 5 1 0 0|
check boxes set|1 5 1 0 0|click:1000 click:1001|1 5 1 1 1|
negative values from the file are shown and rejected|1 -3 -1 1 1||1 -3 -1 1 1|表示間隔範囲エラー(5～100);移動距離（横方向）エラー(0～5)
END

dialog_case "clicking the third choice clears the other two" "1 5 1 1 1"
dialog_run "$out" click:1013 checks click:1012 checks click:1011 checks cancel
dialog_expect "$out" <<'END'
checks 1011=0 1012=0 1013=1 1000=1 1001=1
checks 1011=0 1012=1 1013=0 1000=1 1001=1
checks 1011=1 1012=0 1013=0 1000=1 1001=1
exit 0
END

dialog_case "the Enter key confirms through the default button" "2 5 1 1 1"
dialog_run "$out" set:1002:30 enter
dialog_expect "$out" <<'END'
exit 1
END
dialog_ini 2 30 1 1 1 >"$want"
dialog_expect_ini "$want"

# The music file is not shown; it is written back byte for byte (second bytes 0x5C included).
dialog_case "the music file name is kept" -
dialog_ini 1 5 1 1 1 'C:\音楽\表ソ.mid' >"$DIALOG_INI"
cp "$DIALOG_INI" "$want"
dialog_run "$out" ok
dialog_expect "$out" <<'END'
exit 1
END
dialog_expect_ini "$want"

echo "PASS"
