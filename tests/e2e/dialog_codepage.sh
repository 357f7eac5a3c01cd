#!/usr/bin/env bash
# The configuration dialog of poromeki.scr on a system whose ANSI code page is not 932 (Wine under
# en_US.UTF-8 runs with code page 1252) for a user whose interface language is Japanese (Wine's
# comes from LC_MESSAGES): OK writes the settings file a Japanese system writes, a hand-made file
# is shown, the Japanese rejection messages and the about area read right through the wide
# functions, the links open, and a UTF-16 file is read as a Japanese system reads it but left as
# it was (OK says it could not save, naming the file and why). The English user of the same system: dialog_english.sh.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../dialog/dialog_lib.sh"
dialog_setup 1024x768x24
unset LC_ALL
export LANG=en_US.UTF-8 LC_MESSAGES=ja_JP.UTF-8
acp=$(wine "$DIALOG_BIN/dialog-driver.exe" codepage 2>/dev/null | tr -d '\r')
[ "$acp" = "codepage 1252" ] || e2e_fail "the dialog does not run under code page 1252 ($acp)"
out="$E2E_TMP/report"
want="$E2E_TMP/want.ini"

dialog_case "no file: the defaults shown, and the bytes a Japanese system writes" -
dialog_run "$out" checks text:1002 text:1003 ok
dialog_expect "$out" <<'END'
checks 1011=1 1012=0 1013=0 1000=1 1001=1
text 1002 "5"
text 1003 "1"
exit 1
END
dialog_ini 1 5 1 1 1 >"$want"
dialog_expect_ini "$want"

dialog_case "a hand-made file is shown; cancel keeps it" "2 30 3 0 1"
cp "$DIALOG_INI" "$want"
dialog_run "$out" checks text:1002 text:1003 cancel
dialog_expect "$out" <<'END'
checks 1011=0 1012=1 1013=0 1000=0 1001=1
text 1002 "30"
text 1003 "3"
exit 0
END
dialog_expect_ini "$want"

dialog_case "rejected values: the messages' texts" "1 50 1 1 1"
dialog_run "$out" set:1002:4 set:1003:6 ok
dialog_expect "$out" <<'END'
message caption="エラー" owner=dialog text="表示間隔範囲エラー(5～100)"
message caption="エラー" owner=dialog text="移動距離（横方向）エラー(0～5)"
exit 1
END
dialog_ini 1 50 1 1 1 >"$want"
dialog_expect_ini "$want"

dialog_case "the music file name is written back byte for byte" -
dialog_ini 2 5 1 1 1 'C:\音楽\表ソ.mid' >"$DIALOG_INI"
dialog_run "$out" set:1002:7 ok
dialog_expect "$out" <<'END'
exit 1
END
dialog_ini 2 7 1 1 1 'C:\音楽\表ソ.mid' >"$want"
dialog_expect_ini "$want"

dialog_case "the about area" "1 5 1 1 1"
dialog_run "$out" text:1007 text:1008 text:1009 text:1010 cancel
dialog_expect "$out" <<'END'
text 1007 "Copyright (C) 2026 ポロメキ"
text 1008 "0.5.1"
text 1009 "http://poromeki.example/"
text 1010 "pimo@poromeki.example"
exit 0
END

dialog_case "a UTF-16 file is read, and left as it was; OK says so, naming the file and why" -
printf '[時刻表示]\r\n１２時間表示=2\r\n' | iconv -f UTF-8 -t UTF-16 >"$DIALOG_INI"
cp "$DIALOG_INI" "$want"
dialog_run "$out" checks trysave:1 cancel
dialog_expect "$out" <<'END'
checks 1011=0 1012=1 1013=0 1000=1 1001=1
message caption="エラー" owner=dialog text="設定を保存できませんでした。キャンセルで保存せずに閉じます。

C:\windows\ポロメキ.ini
ファイルがバイト順マークで始まるため、変更しません。"
dialog open
exit 0
END
cmp -s "$want" "$DIALOG_INI" || e2e_fail "case $DIALOG_CASE: the UTF-16 file was changed"

# The links open through the shell: a stub registered for http and mailto notes what it gets.
dialog_url_stub
dialog_case "one click on each link" "1 5 1 1 1"
dialog_run "$out" linkclick:1009 linkclick:1010 cancel
dialog_expect "$out" <<'END'
exit 0
END
diff -u - <(dialog_opened) <<'END' || e2e_fail "the links did not open once each"
http://poromeki.example/
mailto:pimo@poromeki.example
END

echo "PASS"
