#!/usr/bin/env bash
# The preview (/p N) ends when its parent window goes away, however the parent's owner ends: it
# destroys the window, exits without destroying it, is terminated, or is killed from outside.
# The parent is the test program preview-parent.exe; each way runs in a fresh pair.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/win_lib.sh"

parent_exe=$WIN_BIN/preview-parent.exe
[ -f "$parent_exe" ] || e2e_fail "no $parent_exe"
e2e_start_xvfb 1024x768x24
e2e_wine_prefix
# The longest timer period the settings allow: the preview must not wait for a clock tick.
win_settings 2 100 1 1 1
handle_file=$WINEPREFIX/drive_c/parent.txt

for way in destroy exit terminate kill; do
  rm -f "$handle_file" "$handle_file.child" "$handle_file.quit"
  win_start "$parent_exe" 'C:\parent.txt'
  e2e_wait_for 30 test -s "$handle_file" || e2e_fail "$way: the preview parent did not start"
  parent=$(tr -d '\r\n' <"$handle_file")
  win_start "$WIN_SCR" /p "$parent"
  e2e_wait_for 30 test -s "$handle_file.child" || e2e_fail "$way: the parent got no child window"
  win_running poromeki.scr || e2e_fail "$way: the preview ended by itself"
  case $way in
    destroy) : >"$handle_file.quit" ;;
    exit | terminate) echo "$way" >"$handle_file.quit" ;;
    kill) kill -KILL "$(win_pid_of preview-parent.exe)" ;;
  esac
  e2e_wait_for 20 win_gone preview-parent.exe || e2e_fail "$way: the parent did not end"
  e2e_wait_for 15 win_gone poromeki.scr || e2e_fail "$way: the preview outlived its parent"
  echo "$way: the preview ended with its parent"
done
echo "PASS: the preview ends with its parent, however the parent ends"
