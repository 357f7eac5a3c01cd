#!/usr/bin/env bash
# The settings window (`poromeki --configure`) on an X server, driven with keys and clicks: a
# table of edits checked by the settings file's bytes after OK (rejected values with their
# messages), Cancel, Esc and the close button writing nothing, a missing file written fresh, a
# hand-made file keeping its other sections and comments, the layout refused on a narrow screen,
# the links handed to the desktop's handler, the saver showing the saved layout afterwards, the
# monitors choice written only where it is not the file's default, a save that fails said so with
# the window kept open, and the window in English or Japanese as the locale says.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/settings_window_lib.sh"

e2e_start_xvfb 1280x1024x24
file=$E2E_TMP/settings/poromeki.ini

interval_rejected='表示間隔範囲エラー(5～100)'
step_rejected_12='移動距離（横方向）エラー(0～5)'
step_rejected_hm='移動距離（横方向）エラー(0～1)'
resolution_rejected='解像度エラー(1024×768以上)'

# From OK (where the focus starts), Tab reaches Cancel, the checked layout, the interval, the
# step, music, fire, the idle row below, and OK again. A field is edited by selecting all of it
# and typing.
to_layout() { sw_keys Tab Tab; }
set_interval() { sw_keys Tab Tab Tab ctrl+a; sw_type "$1"; sw_keys shift+Tab shift+Tab shift+Tab; }
set_step() { sw_keys Tab Tab Tab Tab ctrl+a; sw_type "$1"; sw_keys shift+Tab shift+Tab shift+Tab shift+Tab; }
toggle_music() { sw_keys Tab Tab Tab Tab Tab space shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab; }
toggle_fire() { sw_keys Tab Tab Tab Tab Tab Tab space shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab; }

# case NAME START ACTIONS EXPECTED MESSAGES...: START is "none" (no file) or the six values
# "MODE INTERVAL STEP MUSIC FIRE" of a fresh file; ACTIONS run in the open window (ending with
# the key or click that confirms); EXPECTED is the six values the file must then hold.
run_case() {
  local name=$1 start=$2 actions=$3 expected=$4
  shift 4
  echo "case: $name"
  rm -f "$file"
  if [ "$start" != none ]; then
    # shellcheck disable=SC2086
    e2e_linux_settings "$file" $start
  fi
  sw_open "$file"
  eval "$actions"
  sw_finish "$@"
  # shellcheck disable=SC2086
  sw_expect_settings "$file" $expected
}

run_case "no file, Return at once: a fresh file with the defaults" none \
  "sw_keys Return" "1 5 1 1 1"
run_case "every setting changed by keys" "1 7 2 1 1" \
  "to_layout; sw_keys Right shift+Tab shift+Tab; set_interval 20; set_step 3; toggle_music; toggle_fire; sw_keys Return" \
  "2 20 3 0 0"
run_case "OK clicked with the mouse" "2 9 4 0 0" \
  "toggle_music; sw_click_ok" "2 9 4 1 0"
run_case "interval 4 rejected, the other settings saved" "1 7 2 1 1" \
  "set_interval 4; set_step 5; toggle_fire; sw_keys Return" "1 7 5 1 0" "$interval_rejected"
run_case "interval 101 and step 6 rejected in this order" "1 7 2 1 1" \
  "set_interval 101; set_step 6; sw_keys Return" "1 7 2 1 1" "$interval_rejected" "$step_rejected_12"
run_case "hours and minutes with step 3: the step becomes 1" "1 7 0 1 1" \
  "to_layout; sw_keys Right Right shift+Tab shift+Tab; set_step 3; sw_keys Return" "3 7 1 1 1" \
  "$step_rejected_hm"
run_case "letters are not typed into a field; an empty step is 0" "1 7 2 1 1" \
  "set_interval 1a2b; sw_keys Tab Tab Tab Tab ctrl+a BackSpace Return" "1 12 0 1 1"
run_case "an emptied interval is 0, rejected" "1 30 2 1 1" \
  "sw_keys Tab Tab Tab ctrl+a BackSpace Return" "1 30 2 1 1" "$interval_rejected"
run_case "layout 7 in the file shows the third choice" "7 5 0 1 1" \
  "sw_keys Return" "3 5 0 1 1"

# The monitors choice: from OK, seven Tabs reach its checked button, the arrows move the choice.
# Each choice round-trips byte for byte: a file without the key keeps it away while the Linux
# default (each monitor) stays; any other choice, or any choice where the file has the key, is
# written as [マルチモニタ] 時計の置き方=N (1 one across, 2 each, 3 main only).
to_monitors() { sw_keys Tab Tab Tab Tab Tab Tab Tab; }
# with_monitors FILE N: FILE (a fresh file of the five sections) with the monitors key N after.
with_monitors() {
  printf '[マルチモニタ]\r\n時計の置き方=%s\r\n' "$2" | iconv -f UTF-8 -t CP932 >>"$1"
}
monitors_case() {
  local name=$1 start=$2 keys=$3 expected=$4
  echo "case: monitors: $name"
  rm -f "$file"
  e2e_linux_settings "$file" 1 7 2 1 1
  [ "$start" = none ] || with_monitors "$file" "$start"
  sw_open "$file"
  to_monitors
  # shellcheck disable=SC2086
  [ -z "$keys" ] || sw_keys $keys
  sw_keys Return
  sw_finish
  e2e_linux_settings "$E2E_TMP/expected.ini" 1 7 2 1 1
  [ "$expected" = none ] || with_monitors "$E2E_TMP/expected.ini" "$expected"
  cmp -s "$E2E_TMP/expected.ini" "$file" ||
    e2e_fail "monitors, $name: the file holds $(iconv -f CP932 -t UTF-8 "$file" | tr '\r\n' '  ')"
}
monitors_case "the default kept: no key" none "" none
monitors_case "one across chosen" none Up 1
monitors_case "main only chosen" none Down 3
monitors_case "one across back to each: written" 1 Down 2
monitors_case "each kept where the file has it" 2 "" 2
monitors_case "main only kept" 3 "" 3
monitors_case "main only to one across" 3 "Up Up" 1
monitors_case "a value that is no choice shows each and is left as it is" 7 "" 7

# The window and its messages in the locale's language: English where it is not Japanese (the
# titles are read from the X server; the messages' texts from what the program reports).
for locale in en_US.UTF-8 C.UTF-8 "en_US.UTF-8 ja" ja_JP.UTF-8; do
  echo "case: in the locale $locale"
  # shellcheck disable=SC2086
  sw_locale $locale
  case $SW_TITLE in
    Poromeki*) messages=("Interval out of range (5 to 100)" "Step out of range (0 to 5)") ;;
    *) messages=("$interval_rejected" "$step_rejected_12") ;;
  esac
  e2e_linux_settings "$file" 1 7 2 1 1
  sw_open "$file"
  set_interval 4
  set_step 9
  sw_keys Return
  sw_finish "${messages[@]}"
  sw_expect_settings "$file" 1 7 2 1 1
done
sw_locale ja_JP.UTF-8

echo "case: the window's X11 class is the application id"
app_class='WM_CLASS(STRING) = "io.github.poromeki.Poromeki", "io.github.poromeki.Poromeki"'
sw_open "$file"
[ "$(xprop -id "$SW_WIN" WM_CLASS)" = "$app_class" ] ||
  e2e_fail "the settings window's class: $(xprop -id "$SW_WIN" WM_CLASS)"
sw_keys Escape
sw_finish

# Cancel, Esc and the close button write nothing, to an existing file or a missing one.
for how in sw_click_cancel "sw_keys Escape" sw_close "sw_keys Tab Return"; do
  echo "case: closed with $how"
  rm -f "$file"
  e2e_linux_settings "$file" 1 7 2 1 1
  cp "$file" "$E2E_TMP/before.ini"
  touch -d '2001-01-01' "$file"
  sw_open "$file"
  set_interval 50
  toggle_music
  eval "$how"
  sw_finish
  cmp -s "$E2E_TMP/before.ini" "$file" || e2e_fail "$how changed the file"
  [ "$(stat -c %Y "$file")" = "$(date -d 2001-01-01 +%s)" ] || e2e_fail "$how rewrote the file"
  rm -f "$file"
  sw_open "$file"
  set_interval 50
  eval "$how"
  sw_finish
  [ ! -e "$file" ] || e2e_fail "$how created the file"
done

# A file the save cannot replace: OK says so and the window stays, with the user's changes; the
# file is as it was. Once the file is put right, OK saves; or Cancel closes without a word more.
save_failed='設定を保存できませんでした。キャンセルで保存せずに閉じます。'
for kind in read-only fifo directory "link to /dev/zero"; do
  echo "case: OK on a file that cannot be saved ($kind)"
  rm -rf "$file"
  mkdir -p "$(dirname "$file")"
  case $kind in
    read-only) e2e_linux_settings "$file" 1 7 2 1 1 && chmod 0444 "$file" ;;
    fifo) mkfifo "$file" ;;
    directory) mkdir "$file" ;;
    "link to /dev/zero") ln -s /dev/zero "$file" ;;
  esac
  before=$(stat -c '%F %a %s %Y' "$file")
  sw_open "$file"
  set_interval 20
  # (The read-only file: "one across" chosen, and "each" again after the failed save.)
  [ "$kind" != read-only ] || { to_monitors; sw_keys Up; }
  sw_keys Return
  sw_answer "$SW_MESSAGE_TITLE"
  e2e_alive "$SW_PID" || e2e_fail "the window closed after a save that failed ($kind)"
  [ -n "$(sw_window_named "$SW_TITLE")" ] || e2e_fail "the window is gone ($kind)"
  [ "$(stat -c '%F %a %s %Y' "$file")" = "$before" ] || e2e_fail "the $kind file was changed"
  sw_focus "$SW_WIN"
  if [ "$kind" = read-only ]; then
    # Made writable, the same window saves what it holds (the interval typed before), and the
    # monitors choice back at the default the file had by leaving it out is still left out.
    chmod 0644 "$file"
    sw_keys Down Return
    sw_ended "$save_failed"
    sw_expect_settings "$file" 1 20 2 1 1
  else
    sw_keys Escape
    sw_ended "$save_failed"
    [ "$(stat -c '%F %a %s %Y' "$file")" = "$before" ] || e2e_fail "the $kind file was changed"
  fi
  rm -rf "$file"
done

echo "case: a hand-made file keeps its comments and other sections"
mkdir -p "$(dirname "$file")"
printf '; my settings\r\n[他の設定]\r\n色=青\r\n\r\n[表示間隔]\r\n; slow\r\nインターバル(*100msec) = 8\r\n\r\n[最後]\r\nx=1\r\n' |
  iconv -f UTF-8 -t CP932 >"$file"
sw_open "$file"
set_interval 12
sw_keys Return
sw_finish
printf '; my settings\r\n[他の設定]\r\n色=青\r\n\r\n[表示間隔]\r\n; slow\r\nインターバル(*100msec) =12\r\n\r\n[最後]\r\nx=1\r\n[時刻表示]\r\n１２時間表示=1\r\n[移動距離]\r\n横方向(*32Pixel)=1\r\n[ＢＧＭ]\r\nＢＧＭあり=1\r\nＢＧＭタイトル=ポロメキ.mid\r\n[ぴもすけの踊り方]\r\n毎時００分に火を噴く=1\r\n' |
  iconv -f UTF-8 -t CP932 >"$E2E_TMP/expected.ini"
cmp -s "$E2E_TMP/expected.ini" "$file" ||
  e2e_fail "the hand-made file became: $(iconv -f CP932 -t UTF-8 "$file" | tr '\r\n' '  ')"

echo "case: the links go to the desktop's handler for their addresses, the window stays"
opened=$E2E_TMP/opened.txt
mkdir -p "$XDG_DATA_HOME/applications"
cat >"$E2E_TMP/opener.sh" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >>"$opened"
EOF
chmod +x "$E2E_TMP/opener.sh"
cat >"$XDG_DATA_HOME/applications/poromeki-test-opener.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Test opener
Exec=$E2E_TMP/opener.sh %u
MimeType=x-scheme-handler/http;x-scheme-handler/mailto;
NoDisplay=true
EOF
printf '[Default Applications]\nx-scheme-handler/http=poromeki-test-opener.desktop\nx-scheme-handler/mailto=poromeki-test-opener.desktop\n' \
  >"$XDG_CONFIG_HOME/mimeapps.list"
e2e_linux_settings "$file" 1 7 2 1 1
cp "$file" "$E2E_TMP/before.ini"
sw_open "$file"
sw_click_link home
e2e_wait_for 30 grep -qxF 'http://poromeki.example/' "$opened" || e2e_fail "the home page was not opened"
sw_click_link mail
e2e_wait_for 30 grep -qxF 'mailto:pimo@poromeki.example' "$opened" || e2e_fail "the mail link was not opened"
e2e_alive "$SW_PID" || e2e_fail "the window closed after a link"
sw_focus "$SW_WIN"
sw_keys Escape
sw_finish
[ "$(wc -l <"$opened")" -eq 2 ] || e2e_fail "links opened: $(cat "$opened")"
cmp -s "$E2E_TMP/before.ini" "$file" || e2e_fail "a link click changed the file"

echo "case: the saver shows the layout saved"
e2e_linux_settings "$file" 1 5 0 0 1
sw_open "$file"
to_layout
sw_keys Right Right shift+Tab shift+Tab Return
sw_finish
sw_expect_settings "$file" 3 5 0 0 1
"$E2E_POROMEKI" -window --settings "$file" --verbose 2>"$E2E_TMP/saver.log" &
saver=$!
e2e_track "$saver"
e2e_wait_for 30 grep -q "first tick" "$E2E_TMP/saver.log" || e2e_fail "the saver did not tick"
sleep 1
saver_win=$(xdotool search --onlyvisible --name '^(poromeki|ポロメキ)$' | head -1)
[ "$(xprop -id "$saver_win" WM_CLASS)" = "$app_class" ] ||
  e2e_fail "the saver's window class: $(xprop -id "$saver_win" WM_CLASS)"
t0=$(date +%s)
import -window "$saver_win" "$E2E_TMP/clock.png"
t1=$(date +%s)
e2e_expect_clock "$E2E_TMP/clock.png" 3 "$t0" "$t1"
kill "$saver"

echo "case: on a screen 800 pixels wide the third layout is refused"
rm -f "$E2E_TMP/displayfd" # (the first server's)
e2e_start_xvfb 800x600x24
e2e_linux_settings "$file" 1 7 4 1 1
sw_open "$file"
to_layout
sw_keys Right Right shift+Tab shift+Tab
set_step 5
sw_keys Return
# The step is judged by the 12-hour rule the layout kept: 5 is accepted.
sw_finish "$resolution_rejected"
sw_expect_settings "$file" 1 7 5 1 1

echo "PASS"
