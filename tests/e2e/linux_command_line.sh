#!/usr/bin/env bash
# The saver's command line as a user meets it: a malformed or out-of-range value is refused with
# exit status 2 and one message that names the option and its range, in English, or in Japanese
# where the locale is Japanese (gettext's catalogue from the build tree); --help likewise.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
unset XSCREENSAVER_WINDOW WAYLAND_DISPLAY DISPLAY LANGUAGE LC_ALL LC_MESSAGES
locale -a | grep -qix 'ja_JP.utf8' || e2e_fail "the ja_JP.UTF-8 locale is not generated"

# refused LANG EXPECTED ARGS...: the saver refuses ARGS with status 2 and EXPECTED as its first line.
refused() {
  local lang=$1 expected=$2 status=0 first
  shift 2
  LANG=$lang "$E2E_POROMEKI" "$@" >"$E2E_TMP/out" 2>"$E2E_TMP/err" || status=$?
  [ "$status" -eq 2 ] || e2e_fail "$*: exit status $status, expected 2"
  [ ! -s "$E2E_TMP/out" ] || e2e_fail "$*: wrote to standard output"
  first=$(head -1 "$E2E_TMP/err")
  [ "$first" = "poromeki: $expected" ] || e2e_fail "$* ($lang): '$first', expected 'poromeki: $expected'"
}

while IFS='|' read -r args expected; do
  # shellcheck disable=SC2086
  refused C.UTF-8 "$expected" $args
done <<'CASES'
--interval abc|--interval takes a whole number from 5 to 100, not abc
--interval -5|--interval takes a whole number from 5 to 100, not -5
--interval 4|--interval takes a whole number from 5 to 100, not 4
-interval=101|--interval takes a whole number from 5 to 100, not 101
--mode 7|--mode takes a whole number from 1 to 3, not 7
--step 99|--step takes a whole number from 0 to 5, not 99
--fire 2|--fire takes 0 or 1, not 2
--music 2|--music takes 0 or 1, not 2
--scale 0|--scale takes 1 to 8, not 0
--scale 9|--scale takes 1 to 8, not 9
--ticks -1|--ticks takes a count of ticks, 0 or more, not -1
--step|option --step needs a value
--bogus|unknown option --bogus
CASES
echo "ok: out-of-range and malformed values are refused with status 2, naming the option and its range"

refused ja_JP.UTF-8 "--interval には 5 から 100 までの整数を指定してください (指定された値: abc)" --interval abc
refused ja_JP.UTF-8 "--fire には 0 または 1 を指定してください (指定された値: 2)" --fire 2
refused ja_JP.UTF-8 "不明なオプションです: --bogus" --bogus
grep -q "^使用法: poromeki" "$E2E_TMP/err" || e2e_fail "no Japanese usage after the message"
LANG=ja_JP.UTF-8 "$E2E_POROMEKI" --help | head -1 | grep -q "^使用法: poromeki" || e2e_fail "--help is not in Japanese"
LANG=C.UTF-8 "$E2E_POROMEKI" --help | head -1 | grep -q "^usage: poromeki" || e2e_fail "--help is not in English"
LANG=en_US.UTF-8 "$E2E_POROMEKI" --help | head -1 | grep -q "^usage: poromeki" || e2e_fail "--help is not in English"
echo "ok: the messages and --help are in Japanese under ja_JP.UTF-8, in English otherwise"
