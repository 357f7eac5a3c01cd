#!/usr/bin/env bash
# The installer's language dialog (shown when it runs without /S) answered with Esc, or with its
# Cancel button, under a Japanese and an English system: the installer ends as cancelled by the
# user (exit code 1, not 2, "failed"), having installed nothing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/win_lib.sh"
setup=$WIN_BIN/poromeki-setup-0.5.1.exe
[ -f "$setup" ] || e2e_fail "no $setup"
e2e_start_xvfb 1024x768x24

language_dialog() { xdotool search --onlyvisible --name '^Installer Language$' >/dev/null 2>&1; }

for locale in ja_JP.UTF-8 en_US.UTF-8; do
  for answer in Escape cancel-button; do
    name="$locale, $answer"
    rm -rf "$E2E_TMP/wineprefix"
    e2e_wine_prefix
    export LC_ALL=$locale LANG=$locale
    code_file="$E2E_TMP/code"
    rm -f "$code_file"
    ( status=0; wine "$setup" >/dev/null 2>&1 || status=$?; echo "$status" >"$code_file" ) &
    e2e_track $!
    e2e_wait_for 60 language_dialog || e2e_fail "$name: no language dialog"
    window=$(xdotool search --onlyvisible --name '^Installer Language$' | head -1)
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    sleep 0.5
    if [ "$answer" = Escape ]; then
      xdotool key Escape
    else
      # Tab from the language list to OK, then to Cancel, then Space.
      xdotool key Tab Tab space
    fi
    e2e_wait_for 30 test -s "$code_file" || e2e_fail "$name: the installer did not end"
    code=$(cat "$code_file")
    [ "$code" = 1 ] || e2e_fail "$name: exit code $code, not 1 (cancelled)"
    [ ! -e "$E2E_WINDOWS_DIR/system32/poromeki.scr" ] || e2e_fail "$name: poromeki.scr was installed"
    wineserver -k || true
    echo "ok: $name: cancelled, exit code 1"
  done
done
echo "PASS"
