#!/usr/bin/env bash
# The Windows installer under Wine (a 32-bit prefix, so the system folder is system32), run the
# way an administrator runs it silently: the screen saver and its tune land in the system folder
# byte for byte; it becomes the current screen saver (previous values remembered) and runs from
# there full screen with its tune; it is listed with an uninstaller. Installing again over an
# older copy upgrades it in place; /NOACTIVATE leaves the screen saver alone; the quiet uninstall
# removes both files and the key and gives back the previous screen saver. The settings file the
# dialog wrote survives all of it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/win_lib.sh"
setup=$WIN_BIN/poromeki-setup-0.5.1.exe
[ -f "$setup" ] || e2e_fail "no $setup"

e2e_start_xvfb 1024x768x24
e2e_wine_prefix
sys=$E2E_WINDOWS_DIR/system32
desktop='HKCU\Control Panel\Desktop'
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\poromeki'
previous='C:\windows\system32\other.scr'

# reg_value KEY NAME: the value's data (empty, status 1, when there is none).
reg_value() {
  local out
  out=$(wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | iconv -f CP932 -t UTF-8) || return 1
  awk -v name="$2" 'BEGIN { FS = "    " } tolower($2) == tolower(name) { print $4; found = 1 }
                    END { exit !found }' <<<"$out"
}
reg_gone() { ! wine reg query "$1" >/dev/null 2>&1; }
lower() { tr '[:upper:]' '[:lower:]' <<<"$1"; }

expect_value() {  # expect_value KEY NAME DATA (compared without ASCII case, as Windows does)
  local got
  got=$(reg_value "$1" "$2") || e2e_fail "no value $2 in $1"
  [ "$(lower "$got")" = "$(lower "$3")" ] || e2e_fail "$1 $2 is '$got', not '$3'"
}

expect_installed() {  # expect_installed WHEN [NAME]: NAME as listed (the Japanese one by default)
  cmp "$WIN_SCR" "$sys/poromeki.scr" || e2e_fail "$1: the installed poromeki.scr differs from the build"
  cmp "$WIN_BIN/ポロメキ.mid" "$sys/ポロメキ.mid" || e2e_fail "$1: the installed tune differs from the build"
  local key
  key=$(wine reg query "$uninstall" 2>/dev/null | tr -d '\r' | iconv -f CP932 -t UTF-8) ||
    e2e_fail "$1: no uninstall key"
  grep -qE "DisplayName +REG_SZ +${2:-ポロメキ} 0\.5\.1$" <<<"$key" || e2e_fail "$1: name: $key"
  expect_value "$uninstall" DisplayVersion 0.5.1
  reg_value "$uninstall" Publisher | grep -q . || e2e_fail "$1: no publisher"
  local size
  size=$(reg_value "$uninstall" EstimatedSize)
  # In KiB: at least the two files (a REG_DWORD prints as 0x...).
  [ $((size)) -ge $((($(stat -c %s "$WIN_SCR") + $(stat -c %s "$WIN_BIN/ポロメキ.mid")) / 1024)) ] ||
    e2e_fail "$1: EstimatedSize $size"
  quiet=$(reg_value "$uninstall" QuietUninstallString) || e2e_fail "$1: no quiet uninstall string"
  grep -qE '^".*\.exe" /S$' <<<"$quiet" || e2e_fail "$1: quiet uninstall string '$quiet'"
  echo "ok: $1: files identical to the build, listed as $(grep DisplayName <<<"$key" | awk -F'    ' '{print $4}')"
}

# The screen saver the user had: another one, switched off.
wine reg add "$desktop" /v SCRNSAVE.EXE /d "$previous" /f >/dev/null 2>&1
wine reg add "$desktop" /v ScreenSaveActive /d 0 /f >/dev/null 2>&1

# --- Silent install --------------------------------------------------------------------------
wine "$setup" /S || e2e_fail "the silent install ended with status $?"
expect_installed "install"
expect_value "$desktop" SCRNSAVE.EXE 'C:\windows\system32\poromeki.scr'
expect_value "$desktop" ScreenSaveActive 1
echo "ok: it is the current screen saver"

# The user sets it up in its dialog (hours and minutes, interval 7, step 0).
export POROMEKI_DIALOG_PROGRAM=$sys/poromeki.scr
source "$(dirname "$0")/../dialog/dialog_lib.sh"
DIALOG_BIN=$WIN_BIN DIALOG_SCR=$POROMEKI_DIALOG_PROGRAM DIALOG_INI=$E2E_WINDOWS_DIR/ポロメキ.ini DIALOG_CASE=1
dialog_run "$E2E_TMP/dialog" click:1013 set:1002:7 set:1003:0 ok
grep -qx "exit 1" "$E2E_TMP/dialog" || e2e_fail "the dialog's OK: $(cat "$E2E_TMP/dialog")"
dialog_ini 3 7 0 1 1 >"$E2E_TMP/settings.ini"
dialog_expect_ini "$E2E_TMP/settings.ini"

# Windows starts the screen saver the registry names, with /s.
saver=$(reg_value "$desktop" SCRNSAVE.EXE)
t0=$(date +%s)
WIN_DEBUG=+mci WIN_DEBUG_LOG=$E2E_TMP/mci.log win_start "$saver" /s
e2e_wait_for 30 win_running poromeki.scr || e2e_fail "the installed saver did not start"
ok=0
for attempt in $(seq 1 60); do
  win_shot "$E2E_TMP/shot.png"
  t1=$(date +%s)
  shown=$(win_read "$E2E_TMP/shot.png")
  if grep -qxF -- "$shown" <<<"$(e2e_clock_texts 3 "$t0" "$t1")"; then ok=1; break; fi
  sleep 0.25
done
[ $ok = 1 ] || e2e_fail "the installed saver shows '$shown', not the time"
[ "$(identify -format '%wx%h' "$E2E_TMP/shot.png")" = 1024x768 ] || e2e_fail "not a full screen"
# The tune it opens is the one beside it (ポロメキ.mid, in Wine's UTF-16 trace).
tune_trace='lpstrElementName=L"C:\\windows\\system32\\\30dd\30ed\30e1\30ad.mid"'
e2e_wait_for 30 grep -qiF "$tune_trace" "$E2E_TMP/mci.log" ||
  e2e_fail "the saver did not open the tune beside it: $(grep -a MCI_Open "$E2E_TMP/mci.log" | head -5)"
echo "ok: the installed saver runs full screen from the system folder ('$shown') with its tune"
wineserver -k
e2e_wait_for 15 win_gone poromeki.scr || e2e_fail "the saver did not end"

# --- Upgrade over an older copy ---------------------------------------------------------------
cp "$WIN_BIN/poromeki-missing-l1.scr" "$sys/poromeki.scr"
printf 'MThd' >"$sys/ポロメキ.mid"
wine reg add "$uninstall" /v DisplayVersion /d 0.5.0 /f >/dev/null 2>&1
wine "$setup" /S || e2e_fail "the upgrade ended with status $?"
expect_installed "upgrade"
expect_value "$desktop" SCRNSAVE.EXE 'C:\windows\system32\poromeki.scr'
dialog_expect_ini "$E2E_TMP/settings.ini"
echo "ok: upgraded in place; the settings file is as the dialog wrote it"

# --- /NOACTIVATE leaves the user's choice alone -----------------------------------------------
wine reg add "$desktop" /v SCRNSAVE.EXE /d 'C:\windows\system32\third.scr' /f >/dev/null 2>&1
wine "$setup" /S /NOACTIVATE || e2e_fail "the /NOACTIVATE install ended with status $?"
expect_installed "/NOACTIVATE"
expect_value "$desktop" SCRNSAVE.EXE 'C:\windows\system32\third.scr'
echo "ok: /NOACTIVATE keeps the current screen saver"
# Back to poromeki as the current one (the values from before the first install are remembered).
wine reg add "$desktop" /v SCRNSAVE.EXE /d 'C:\windows\system32\poromeki.scr' /f >/dev/null 2>&1

# --- Quiet uninstall, as the installed-programs list runs it ----------------------------------
quiet=$(reg_value "$uninstall" QuietUninstallString)
program=$(sed -E 's/^"([^"]*)".*/\1/' <<<"$quiet")
uninstaller=$(winepath -u "$program" 2>/dev/null)
[ -f "$uninstaller" ] || e2e_fail "no uninstaller at $program"
wine "$program" /S || e2e_fail "the uninstaller ended with status $?"
# The uninstaller goes on from a copy of itself in the temporary folder.
e2e_wait_for 60 test ! -e "$uninstaller" || e2e_fail "the uninstaller did not remove itself"
for attempt in $(seq 1 60); do reg_gone "$uninstall" && break; sleep 0.5; done
reg_gone "$uninstall" || e2e_fail "the uninstall key is still there"
[ ! -e "$sys/poromeki.scr" ] || e2e_fail "poromeki.scr is still installed"
[ ! -e "$sys/ポロメキ.mid" ] || e2e_fail "the tune is still installed"
[ ! -e "$(dirname "$uninstaller")" ] || e2e_fail "the uninstaller's folder is still there"
expect_value "$desktop" SCRNSAVE.EXE "$previous"
expect_value "$desktop" ScreenSaveActive 0
reg_gone 'HKCU\Software\poromeki' || e2e_fail "the remembered values are still in the registry"
dialog_expect_ini "$E2E_TMP/settings.ini"
echo "ok: uninstalled; the previous screen saver is back; the settings file is kept"

# --- In English, where Windows is set to English ----------------------------------------------
LC_ALL=C.UTF-8 LANG=C.UTF-8 wine "$setup" /S /NOACTIVATE || e2e_fail "the English install: status $?"
expect_installed "English" poromeki
expect_value "$desktop" SCRNSAVE.EXE "$previous"
quiet=$(reg_value "$uninstall" QuietUninstallString)
LC_ALL=C.UTF-8 LANG=C.UTF-8 wine "$(sed -E 's/^"([^"]*)".*/\1/' <<<"$quiet")" /S ||
  e2e_fail "the English uninstall: status $?"
e2e_wait_for 60 test ! -e "$uninstaller" || e2e_fail "the English uninstaller did not remove itself"
for attempt in $(seq 1 60); do reg_gone "$uninstall" && break; sleep 0.5; done
reg_gone "$uninstall" || e2e_fail "the English uninstall left its key"
[ ! -e "$sys/poromeki.scr" ] && [ ! -e "$sys/ポロメキ.mid" ] || e2e_fail "the English uninstall left files"
echo "ok: English install and uninstall"
echo "PASS: installer"
