#!/usr/bin/env bash
# The configuration dialog by keyboard alone and its monitor choice. Real keys (xdotool, through
# the X server) to the English dialog: the mnemonics check the layouts, the monitor choice and the
# check boxes; Tab reaches the two links, and Enter opens the home page, Space the mail link (a
# stub stands in for the browser and the mail program); OK by Enter saves what the keys chose.
# The monitor choice through the dialog, in Japanese: no key in the file shows "one across" and
# keeping it writes no key (the file of default choices keeps its bytes); each choice is written
# as its own key and read back; a file with a choice goes back to "one across" only by writing it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../dialog/dialog_lib.sh"
dialog_setup 1024x768x24
dialog_url_stub
out="$E2E_TMP/report"
want="$E2E_TMP/want.ini"

# keyed_run ACTIONS... -- KEYS... -- ACTIONS...: runs the dialog with the first actions, then
# types the keys into it with xdotool (each an xdotool key name), then performs the last actions.
keyed_run() {
  local before=() keys=() after=() part=0 arg
  for arg in "$@"; do
    if [ "$arg" = -- ]; then part=$((part + 1)); continue; fi
    case $part in 0) before+=("$arg") ;; 1) keys+=("$arg") ;; *) after+=("$arg") ;; esac
  done
  local mark="$E2E_TMP/ready.$DIALOG_CASE" flag="$E2E_TMP/typed.$DIALOG_CASE"
  (
    dialog_run "$out" "${before[@]}" "mark:$(winepath -w "$mark" 2>/dev/null)" \
      "wait:$(winepath -w "$flag" 2>/dev/null)" "${after[@]}"
  ) &
  local driver=$!
  e2e_wait_for 90 test -e "$mark" || e2e_fail "case $DIALOG_CASE: no dialog"
  local window
  window=$(xdotool search --onlyvisible --name "$DIALOG_CAPTION" | head -1)
  [ -n "$window" ] || e2e_fail "case $DIALOG_CASE: no window named $DIALOG_CAPTION"
  xdotool windowfocus --sync "$window"
  sleep 0.5
  local key
  for key in "${keys[@]}"; do
    xdotool key "$key"
    sleep 0.3
  done
  touch "$flag"
  wait "$driver"
}

export LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8
DIALOG_CAPTION='^Poromeki Settings$'
dialog_case "English, by mnemonics: 24 hours, each monitor, no BGM, no fire (the focus on the last)" \
  "1 5 1 1 1"
keyed_run focus -- alt+4 alt+e alt+b alt+f -- checks monitors focus ok
dialog_expect "$out" <<'END'
focus 1
checks 1011=0 1012=1 1013=0 1000=0 1001=0
monitors 1014=0 1015=1 1016=0
focus 1001
exit 1
END
{ dialog_ini 2 5 1 0 0; printf '[マルチモニタ]\r\n時計の置き方=2\r\n' | iconv -f UTF-8 -t CP932; } >"$want"
dialog_expect_ini "$want"

dialog_case "English: the main monitor by its mnemonic, then 24 hours (h:m); Enter is OK" \
  "1 5 1 1 1"
keyed_run -- alt+m alt+h Return -- 
dialog_expect "$out" <<'END'
exit 1
END
{ dialog_ini 3 5 1 1 1; printf '[マルチモニタ]\r\n時計の置き方=3\r\n' | iconv -f UTF-8 -t CP932; } >"$want"
dialog_expect_ini "$want"

dialog_case "English: Tab to the home page link and Enter, Tab to the mail link and Space" \
  "1 5 1 1 1"
rm -f "$DIALOG_URL_LOG"
keyed_run -- Tab Tab Tab Tab Tab Tab Tab Return Tab space -- focus cancel
dialog_expect "$out" <<'END'
focus 1010
exit 0
END
diff -u - <(dialog_opened) <<'END' || e2e_fail "the links did not open by keyboard"
http://poromeki.example/
mailto:pimo@poromeki.example
END
export LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8
wineserver -k || true

echo "-- the monitor choice through the Japanese dialog"
dialog_case "no key: one across shown; OK keeps the file's bytes (no key written)" "1 5 1 1 1"
cp "$DIALOG_INI" "$want"
dialog_run "$out" monitors ok
dialog_expect "$out" <<'END'
monitors 1014=1 1015=0 1016=0
exit 1
END
dialog_expect_ini "$want"

# One across chosen where the file has no key is the default kept: still no key.
for choice in 1 2 3; do
  id=$((1013 + choice))
  dialog_case "choice $choice written (1: as no key), then read back" "1 5 1 1 1"
  dialog_run "$out" "click:$id" ok
  dialog_ini 1 5 1 1 1 >"$want"
  if [ "$choice" != 1 ]; then
    printf '[マルチモニタ]\r\n時計の置き方=%s\r\n' "$choice" | iconv -f UTF-8 -t CP932 >>"$want"
  fi
  dialog_expect_ini "$want"
  dialog_run "$out" monitors ok
  dialog_expect "$out" <<END
monitors 1014=$((choice == 1)) 1015=$((choice == 2)) 1016=$((choice == 3))
exit 1
END
  dialog_expect_ini "$want"
done

dialog_case "a file with 'each': back to one across is written" "1 5 1 1 1"
printf '[マルチモニタ]\r\n時計の置き方=2\r\n' | iconv -f UTF-8 -t CP932 >>"$DIALOG_INI"
dialog_run "$out" monitors click:1014 ok
dialog_expect "$out" <<'END'
monitors 1014=0 1015=1 1016=0
exit 1
END
{ dialog_ini 1 5 1 1 1; printf '[マルチモニタ]\r\n時計の置き方=1\r\n' | iconv -f UTF-8 -t CP932; } >"$want"
dialog_expect_ini "$want"

dialog_case "a value that is no choice shows one across and stays as it is" "1 5 1 1 1"
printf '[マルチモニタ]\r\n時計の置き方=7\r\n' | iconv -f UTF-8 -t CP932 >>"$DIALOG_INI"
cp "$DIALOG_INI" "$want"
dialog_run "$out" monitors ok
dialog_expect "$out" <<'END'
monitors 1014=1 1015=0 1016=0
exit 1
END
dialog_expect_ini "$want"

echo "PASS"
