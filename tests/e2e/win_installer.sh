#!/usr/bin/env bash
# The Windows installer under Wine, run the way an administrator runs it silently, in a 32-bit
# prefix (the system folder is system32) or, with the argument win64, a 64-bit one (SysWOW64;
# the uninstall key in the 32-bit view, under Wow6432Node).
#
# First a walk-through: the screen saver and its tune land in the system folder byte for byte;
# it becomes the current screen saver (previous values remembered) and runs from there full
# screen with its tune; it is listed with an uninstaller. Installing again over an older copy
# upgrades it in place; /NOACTIVATE leaves the screen saver alone; the quiet uninstall (as
# registered, run to its end for its exit code) removes both files and the key and gives back
# the previous screen saver; the plain "uninstall.exe /S" finishes from its copy in the
# temporary folder. The settings file the dialog wrote survives all of it.
#
# Then a table of states, each in a fresh prefix: what was there before, the user's choices,
# what runs or holds the files, and what every silent run must leave: its exit code (0 done,
# 3010 done once Windows restarts), the files on disk, the registry values, and the renames
# Windows has pending for the next restart (PendingFileRenameOperations; wineboot -r is the
# restart). After every run the uninstall key names no version whose files are not on disk.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/win_lib.sh"
arch=${1:-win32}
setup=$WIN_BIN/poromeki-setup-0.5.1.exe
probe=$WIN_BIN/installer-probe.exe
# An older version, as the table has it: another build that runs as well.
older=$WIN_BIN/poromeki-gdi-count.scr
tune=$WIN_BIN/ポロメキ.mid
for file in "$setup" "$probe" "$older" "$tune" "$WIN_BIN/poromeki-missing-l1.scr"; do [ -f "$file" ] || e2e_fail "no $file"; done

case $arch in
  win32)
    sysname=system32
    programs='Program Files'
    uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\poromeki' ;;
  win64)
    sysname=syswow64
    programs='Program Files (x86)'
    uninstall='HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall\poromeki' ;;
  *) e2e_fail "unknown prefix kind '$arch' (win32 or win64)" ;;
esac
winsys="C:\\windows\\$sysname"
desktop='HKCU\Control Panel\Desktop'
remembered='HKCU\Software\poromeki\Installer'
# Windows runs RunOnce from its own view: the 64-bit one in a 64-bit prefix.
runonce='HKLM\Software\Microsoft\Windows\CurrentVersion\RunOnce'
runonce_view=
[ "$arch" = win32 ] || runonce_view=/reg:64
session='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager'

# --- Prefixes ----------------------------------------------------------------------------------

# The 64-bit template prefix, made once per build tree like lib.sh's 32-bit one.
win64_template() {
  local template="$E2E_BUILD/wine-template-win64"
  (
    flock 9
    if [ ! -f "$template/.ready" ]; then
      rm -rf "$template"
      WINEARCH=win64 WINEPREFIX="$template" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
        LC_ALL=ja_JP.UTF-8 DISPLAY='' wineboot --init >/dev/null 2>&1
      WINEPREFIX="$template" wineserver -w
      touch "$template/.ready"
    fi
  ) 9>"$E2E_BUILD/wine-template-win64.lock"
  echo "$template"
}

# A fresh prefix of the kind under test (the previous one ended and removed), with the
# installer and the probe at C:\.
fresh_prefix() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
  fi
  if [ "$arch" = win32 ]; then
    e2e_wine_prefix
  else
    local template prefix="$E2E_TMP/wineprefix" reg
    template=$(win64_template)
    cp -al "$template" "$prefix"
    for reg in "$prefix"/*.reg "$prefix"/drive_c/windows/*.ini; do
      [ -e "$reg" ] && cp --remove-destination "$template/${reg#"$prefix"/}" "$reg"
    done
    rm -f "$prefix/.ready"
    export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8
    export WINEDLLOVERRIDES="mscoree,mshtml="
    export E2E_WINDOWS_DIR="$prefix/drive_c/windows"
  fi
  sys=$E2E_WINDOWS_DIR/$sysname
  [ -d "$sys" ] || e2e_fail "no $sys in the $arch prefix"
  cp "$setup" "$probe" "$WINEPREFIX/drive_c/"
  start_session
}

# Wine boots the prefix (pending renames, RunOnce) whenever its server starts anew, so the
# server is kept running until the table's restart ends it.
start_session() {
  wineserver -p
  wine cmd.exe /c exit >/dev/null 2>&1
}

# The Unix path of a path on drive C:.
unix_path() {
  local path=${1#[Cc]:\\}
  echo "$WINEPREFIX/drive_c/${path//\\//}"
}

# --- The registry ------------------------------------------------------------------------------

# reg_value KEY NAME [/reg:64]: the value's data (empty, status 1, when there is none). "wine
# reg" is the 32-bit reg.exe, which sees the 32-bit view of a 64-bit prefix.
reg_value() {
  local out
  out=$(wine reg query "$1" /v "$2" ${3:+"$3"} 2>/dev/null | tr -d '\r' | iconv -f CP932 -t UTF-8) ||
    return 1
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

# run_line LINE: runs a Windows command line exactly as given and prints its full exit code.
run_line() {
  local out
  out=$(wine 'C:\installer-probe.exe' run "$1" 2>/dev/null | tr -d '\r')
  [[ $out =~ ^exit\ ([0-9]+)$ ]] || e2e_fail "could not run $1: $out"
  echo "${BASH_REMATCH[1]}"
}

# The quiet uninstall command line as registered ($quiet), and the uninstaller's folder
# ($uninstaller_dir).
quiet_uninstall() {
  quiet=$(reg_value "$uninstall" QuietUninstallString) || e2e_fail "no quiet uninstall string"
  [[ $quiet =~ ^\"(.*)\\uninstall\.exe\"\ /S\ _\?=(.*)$ ]] && [ "${BASH_REMATCH[1]}" = "${BASH_REMATCH[2]}" ] ||
    e2e_fail "quiet uninstall string '$quiet' (the uninstaller /S, run in place by _?= its folder)"
  uninstaller_dir=$(unix_path "${BASH_REMATCH[1]}")
}

# --- The walk-through --------------------------------------------------------------------------

# expect_installed WHEN [NAME [PUBLISHER [LANGUAGE]]]: NAME and PUBLISHER as listed, LANGUAGE the
# installer's, which the uninstaller speaks (the Japanese ones by default)
expect_installed() {
  cmp "$WIN_SCR" "$sys/poromeki.scr" || e2e_fail "$1: the installed poromeki.scr differs from the build"
  cmp "$tune" "$sys/ポロメキ.mid" || e2e_fail "$1: the installed tune differs from the build"
  local key
  key=$(wine reg query "$uninstall" 2>/dev/null | tr -d '\r' | iconv -f CP932 -t UTF-8) ||
    e2e_fail "$1: no uninstall key"
  grep -qE "DisplayName +REG_SZ +${2:-ポロメキ} 0\.5\.1$" <<<"$key" || e2e_fail "$1: name: $key"
  expect_value "$uninstall" DisplayVersion 0.5.1
  local publisher
  publisher=$(reg_value "$uninstall" Publisher)
  [ "$publisher" = "${3:-ポロメキ}" ] || e2e_fail "$1: publisher '$publisher', not '${3:-ポロメキ}'"
  expect_value "$uninstall" InstallerLanguage "${4:-1041}"
  local size
  size=$(reg_value "$uninstall" EstimatedSize)
  # In KiB: at least the two files (a REG_DWORD prints as 0x...).
  [ $((size)) -ge $((($(stat -c %s "$WIN_SCR") + $(stat -c %s "$tune")) / 1024)) ] ||
    e2e_fail "$1: EstimatedSize $size"
  quiet_uninstall
  echo "ok: $1: files identical to the build, listed as $(grep DisplayName <<<"$key" | awk -F'    ' '{print $4}')"
}

walk_through() {
  fresh_prefix
  local previous="$winsys\\other.scr" saver_value="$winsys\\poromeki.scr" code
  # The screen saver the user had: another one, switched off.
  wine reg add "$desktop" /v SCRNSAVE.EXE /d "$previous" /f >/dev/null 2>&1
  wine reg add "$desktop" /v ScreenSaveActive /d 0 /f >/dev/null 2>&1

  # Silent install.
  code=$(run_line 'C:\poromeki-setup-0.5.1.exe /S')
  [ "$code" = 0 ] || e2e_fail "the silent install ended with status $code"
  expect_installed "install"
  expect_value "$desktop" SCRNSAVE.EXE "$saver_value"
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
  local saver t0 t1 ok=0 shown attempt
  saver=$(reg_value "$desktop" SCRNSAVE.EXE)
  t0=$(date +%s)
  WIN_DEBUG=+mci WIN_DEBUG_LOG=$E2E_TMP/mci.log win_start "$saver" /s
  e2e_wait_for 30 win_running poromeki.scr || e2e_fail "the installed saver did not start"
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
  local tune_trace="lpstrElementName=L\"C:\\\\windows\\\\$sysname\\\\\\30dd\\30ed\\30e1\\30ad.mid\""
  e2e_wait_for 30 grep -qiF "$tune_trace" "$E2E_TMP/mci.log" ||
    e2e_fail "the saver did not open the tune beside it: $(grep -a MCI_Open "$E2E_TMP/mci.log" | head -5)"
  echo "ok: the installed saver runs full screen from the system folder ('$shown') with its tune"
  wineserver -k
  e2e_wait_for 15 win_gone poromeki.scr || e2e_fail "the saver did not end"

  # Upgrade over an older copy.
  cp "$WIN_BIN/poromeki-missing-l1.scr" "$sys/poromeki.scr"
  printf 'MThd' >"$sys/ポロメキ.mid"
  wine reg add "$uninstall" /v DisplayVersion /d 0.5.0 /f >/dev/null 2>&1
  code=$(run_line 'C:\poromeki-setup-0.5.1.exe /S')
  [ "$code" = 0 ] || e2e_fail "the upgrade ended with status $code"
  expect_installed "upgrade"
  expect_value "$desktop" SCRNSAVE.EXE "$saver_value"
  dialog_expect_ini "$E2E_TMP/settings.ini"
  echo "ok: upgraded in place; the settings file is as the dialog wrote it"

  # /NOACTIVATE leaves the user's choice alone.
  wine reg add "$desktop" /v SCRNSAVE.EXE /d "$winsys\\third.scr" /f >/dev/null 2>&1
  code=$(run_line 'C:\poromeki-setup-0.5.1.exe /S /NOACTIVATE')
  [ "$code" = 0 ] || e2e_fail "the /NOACTIVATE install ended with status $code"
  expect_installed "/NOACTIVATE"
  expect_value "$desktop" SCRNSAVE.EXE "$winsys\\third.scr"
  echo "ok: /NOACTIVATE keeps the current screen saver"
  # Back to poromeki as the current one (the values from before the first install are remembered).
  wine reg add "$desktop" /v SCRNSAVE.EXE /d "$saver_value" /f >/dev/null 2>&1

  # Quiet uninstall, as the installed-programs list runs it, to its end.
  quiet_uninstall
  code=$(run_line "$quiet")
  [ "$code" = 0 ] || e2e_fail "the quiet uninstall ended with status $code"
  reg_gone "$uninstall" || e2e_fail "the uninstall key is still there after the quiet uninstall"
  [ ! -e "$sys/poromeki.scr" ] || e2e_fail "poromeki.scr is still installed"
  [ ! -e "$sys/ポロメキ.mid" ] || e2e_fail "the tune is still installed"
  # The uninstaller's own file goes once it has ended (a copy of it waits for that).
  e2e_wait_for 60 test ! -e "$uninstaller_dir" || e2e_fail "the uninstaller's folder is still there"
  expect_value "$desktop" SCRNSAVE.EXE "$previous"
  expect_value "$desktop" ScreenSaveActive 0
  reg_gone 'HKCU\Software\poromeki' || e2e_fail "the remembered values are still in the registry"
  dialog_expect_ini "$E2E_TMP/settings.ini"
  echo "ok: uninstalled; the previous screen saver is back; the settings file is kept"

  # In English, where Windows is set to English; uninstalled by the plain "uninstall.exe /S",
  # which returns at once and finishes from a copy of itself in the temporary folder.
  code=$(LC_ALL=C.UTF-8 LANG=C.UTF-8 run_line 'C:\poromeki-setup-0.5.1.exe /S /NOACTIVATE')
  [ "$code" = 0 ] || e2e_fail "the English install: status $code"
  expect_installed "English" Poromeki Poromeki 1033
  expect_value "$desktop" SCRNSAVE.EXE "$previous"
  quiet_uninstall
  LC_ALL=C.UTF-8 LANG=C.UTF-8 wine "$(sed -E 's/^"([^"]*)".*/\1/' <<<"$quiet")" /S ||
    e2e_fail "the English uninstall: status $?"
  e2e_wait_for 60 test ! -e "$uninstaller_dir" || e2e_fail "the English uninstaller did not remove itself"
  local attempt
  for attempt in $(seq 1 60); do reg_gone "$uninstall" && break; sleep 0.5; done
  reg_gone "$uninstall" || e2e_fail "the English uninstall left its key"
  [ ! -e "$sys/poromeki.scr" ] && [ ! -e "$sys/ポロメキ.mid" ] || e2e_fail "the English uninstall left files"
  echo "ok: English install and uninstall"
}

# --- The table of states -----------------------------------------------------------------------

# The SCRNSAVE.EXE value a name of the table stands for.
saver_path() {
  case $1 in
    POROMEKI) echo "C:\\WINDOWS\\${sysname^^}\\POROMEKI.SCR" ;;  # as another tool may write it
    *) echo "$winsys\\$1.scr" ;;
  esac
}

# What a file of the system folder holds: new (this build), old (the older build), gone, other.
file_kind() {
  local path=$sys/$1 new=$WIN_SCR
  [ "$1" = poromeki.scr ] || new=$tune
  if [ ! -e "$path" ]; then echo gone
  elif cmp -s "$new" "$path"; then echo new
  elif cmp -s "$older" "$path"; then echo old
  else echo other
  fi
}
kind_of() { case $1 in scr) file_kind poromeki.scr ;; tune) file_kind ポロメキ.mid ;; esac; }

# The renames pending for the next restart in the system folder and the uninstaller's folder,
# one word each, sorted: del:NAME (deleted) or ren:NAME (NAME replaced), where NAME is scr,
# tune, aside (a temporary name in the system folder) or the file's own name; "-" for none.
# NSIS's own uninstaller copy in the temporary folder, always deleted at restart, is not ours;
# an entry whose file is gone does nothing at the restart.
# With --asides: the Unix paths of the files in the system folder to be deleted.
pending_ops() {
  local data
  data=$(reg_value "$session" PendingFileRenameOperations) || data=
  python3 - "$data" "$winsys" "$sys" "${1:-}" <<'EOF'
import ntpath, os, sys
data, winsys, unixsys, mode = sys.argv[1:5]
parts = data.split('\\0') if data else []
if len(parts) % 2:
    parts.append('')
def where(path):
    path = path.lstrip('!')
    if path.startswith('\\??\\'):
        path = path[4:]
    folder, name = ntpath.split(path)
    return folder.lower(), name
def word(name):
    if name.lower() == 'poromeki.scr':
        return 'scr'
    if name == 'ポロメキ.mid':
        return 'tune'
    if name.lower().startswith('ns') and name.lower().endswith('.tmp'):
        return 'aside'
    return name
ops, asides = [], []
for source, target in zip(parts[0::2], parts[1::2]):
    folder, name = where(source)
    if folder != winsys.lower() and not folder.endswith('\\poromeki'):
        continue
    if folder == winsys.lower() and not os.path.exists(unixsys + '/' + name):
        continue
    if target:
        ops.append('ren:' + word(where(target)[1]))
    else:
        ops.append('del:' + word(name))
        if folder == winsys.lower() and word(name) == 'aside':
            asides.append(unixsys + '/' + name)
if mode == '--asides':
    print('\n'.join(asides))
else:
    print(','.join(sorted(ops)) or '-')
EOF
}

# Temporary files in the system folder that no pending rename accounts for.
stray_files() {
  local file named
  named=$(pending_ops --asides)
  local waiting
  waiting=$(reg_value "$uninstall" PendingScr 2>/dev/null; reg_value "$uninstall" PendingTune 2>/dev/null) || true
  for file in "$sys"/ns*.tmp; do
    [ -e "$file" ] || continue
    grep -qxF "$file" <<<"$named" && continue
    grep -qiF "\\$(basename "$file")" <<<"$waiting" && continue
    echo "$file"
  done
}

# After every run: the uninstall key names no version whose files are not on disk, and no
# temporary file is left that nothing will remove.
check_invariants() {
  local version name
  if version=$(reg_value "$uninstall" DisplayVersion); then
    name=$(reg_value "$uninstall" DisplayName)
    [[ $name == *" $version" ]] || e2e_fail "$case_name: DisplayName '$name' with DisplayVersion $version"
    case $version in
      0.5.1) [ "$(kind_of scr)/$(kind_of tune)" = new/new ] ;;
      0.5.0) [ "$(kind_of scr)" = old ] ;;
      *) false ;;
    esac || e2e_fail "$case_name: the key says $version; on disk: scr $(kind_of scr), tune $(kind_of tune)"
  fi
  local strays
  strays=$(stray_files)
  [ -z "$strays" ] || e2e_fail "$case_name: left behind: $strays"
}

# step WORD: one word of the table (see the table's legend).
step() {
  local word=$1 code want
  case $word in
    saver=-) wine reg delete "$desktop" /v SCRNSAVE.EXE /f >/dev/null 2>&1 ;;
    saver=*) wine reg add "$desktop" /v SCRNSAVE.EXE /d "$(saver_path "${word#saver=}")" /f >/dev/null 2>&1 ;;
    active=*) wine reg add "$desktop" /v ScreenSaveActive /d "${word#active=}" /f >/dev/null 2>&1 ;;
    remembered=*)
      wine reg add "$remembered" /v SCRNSAVE.EXE /d "$(saver_path "${word#remembered=}")" /f >/dev/null 2>&1
      wine reg add "$remembered" /v Saved /d 1 /f >/dev/null 2>&1 ;;
    handcopy) cp "$WIN_SCR" "$sys/poromeki.scr"; cp "$tune" "$sys/ポロメキ.mid" ;;
    older)
      cp "$older" "$sys/poromeki.scr"
      wine reg add "$uninstall" /v DisplayVersion /d 0.5.0 /f >/dev/null 2>&1
      wine reg add "$uninstall" /v DisplayName /d "ポロメキ 0.5.0" /f >/dev/null 2>&1 ;;
    blockuninstaller)
      # A folder where the uninstaller belongs: it cannot be written.
      rm -f "$WINEPREFIX/drive_c/$programs/poromeki/uninstall.exe"
      mkdir -p "$WINEPREFIX/drive_c/$programs/poromeki/uninstall.exe" ;;
    run)
      # The saver as Windows runs it, with its tune (which it keeps open while it plays).
      win_settings 3 5 1 1 1
      win_start "$winsys\\poromeki.scr" /s
      e2e_wait_for 30 win_running poromeki.scr || e2e_fail "$case_name: the saver did not start"
      e2e_wait_for 30 in_use "$winsys\\ポロメキ.mid" || e2e_fail "$case_name: the saver does not hold its tune" ;;
    hold:scr | hold:tune)
      local name=poromeki.scr
      [ "$word" = hold:scr ] || name=ポロメキ.mid
      win_start 'C:\installer-probe.exe' hold "$winsys\\$name" "C:\\${word#hold:}"
      e2e_wait_for 30 test -e "$WINEPREFIX/drive_c/${word#hold:}.held" ||
        e2e_fail "$case_name: could not hold $name" ;;
    install*=*)
      local options=${word%=*}
      options=${options#install}
      want=${word##*=}
      code=$(run_line "C:\\poromeki-setup-0.5.1.exe /S${options:+ $options}")
      [ "$code" = "$want" ] || e2e_fail "$case_name: $word: the install ended with $code"
      check_invariants ;;
    uninstall=*)
      quiet_uninstall
      code=$(run_line "$quiet")
      [ "$code" = "${word#uninstall=}" ] || e2e_fail "$case_name: the quiet uninstall ended with $code"
      reg_gone "$uninstall" || e2e_fail "$case_name: the uninstall key is still there"
      reg_gone 'HKCU\Software\poromeki' || e2e_fail "$case_name: the remembered values are still there"
      e2e_wait_for 60 test ! -e "$uninstaller_dir" || e2e_fail "$case_name: the uninstaller's folder is left"
      check_invariants ;;
    restart)
      wineserver -k >/dev/null 2>&1 || true
      wineserver -w >/dev/null 2>&1 || true
      wineserver -p
      timeout 120 wineboot -r >/dev/null 2>&1 || e2e_fail "$case_name: the restart did not end"
      [ "$(pending_ops)" = - ] || e2e_fail "$case_name: still pending after the restart: $(pending_ops)"
      compgen -G "$sys/ns*.tmp" >/dev/null && e2e_fail "$case_name: left after the restart: $(ls "$sys"/ns*.tmp)"
      check_invariants ;;
    \?scr=* | \?tune=*)
      want=${word#*=}
      word=${word#\?}
      [ "$(kind_of "${word%=*}")" = "$want" ] ||
        e2e_fail "$case_name: $word: it is $(kind_of "${word%=*}")" ;;
    \?version=-) reg_gone "$uninstall" || e2e_fail "$case_name: the uninstall key is there" ;;
    \?version=*)
      want=${word#*=}
      [ "$(reg_value "$uninstall" DisplayVersion)" = "$want" ] ||
        e2e_fail "$case_name: DisplayVersion is '$(reg_value "$uninstall" DisplayVersion)', not $want" ;;
    \?saver=-)
      ! reg_value "$desktop" SCRNSAVE.EXE >/dev/null ||
        e2e_fail "$case_name: SCRNSAVE.EXE is '$(reg_value "$desktop" SCRNSAVE.EXE)', not none" ;;
    \?saver=*) expect_value "$desktop" SCRNSAVE.EXE "$(saver_path "${word#*=}")" ;;
    \?active=*) expect_value "$desktop" ScreenSaveActive "${word#*=}" ;;
    \?remembered=-)
      ! reg_value "$remembered" SCRNSAVE.EXE >/dev/null ||
        e2e_fail "$case_name: remembered '$(reg_value "$remembered" SCRNSAVE.EXE)' as the earlier screen saver" ;;
    \?remembered=*) expect_value "$remembered" SCRNSAVE.EXE "$(saver_path "${word#*=}")" ;;
    \?pending=*)
      [ "$(pending_ops)" = "${word#*=}" ] ||
        e2e_fail "$case_name: pending for the restart: $(pending_ops), not ${word#*=}" ;;
    \?aside=*)
      local file kind=$WIN_SCR
      [ "${word#*=}" = new ] || kind=$older
      file=$(pending_ops --asides)
      [ -n "$file" ] && [ "$(wc -l <<<"$file")" = 1 ] && cmp -s "$kind" "$file" ||
        e2e_fail "$case_name: the copy moved aside ('$file') is not the ${word#*=} saver"
      ;;
    \?runonce=yes)
      reg_value "$runonce" poromeki $runonce_view | grep -qE '"[^"]*\\uninstall\.exe" /S /REGISTER _\?=' ||
        e2e_fail "$case_name: nothing runs once after the restart to name the version" ;;
    \?runonce=no)
      ! reg_value "$runonce" poromeki $runonce_view >/dev/null || e2e_fail "$case_name: a RunOnce entry is left" ;;
    *) e2e_fail "$case_name: unknown step $word" ;;
  esac
}

in_use() { [ "$(wine 'C:\installer-probe.exe' inuse "$1" 2>/dev/null | tr -d '\r')" = held ]; }

# Legend: saver=NAME|- and active=N are the user's choices (NAME other, third, poromeki, or
# POROMEKI in capitals; - none), remembered=NAME what an earlier installer remembered;
# handcopy: the saver copied into the system folder by hand; blockuninstaller: a folder stands
# where the uninstaller belongs; older: the installed copy is an
# older version (0.5.0); run: the saver runs full screen with its tune; hold:scr|hold:tune: a
# program holds the file open without sharing; install[/OPTION]=CODE and uninstall=CODE: the
# silent runs and their exit codes; restart: Windows restarts. ?WHAT=VALUE: what must be so.
cases=(
  "first install|saver=other active=0 install=0 ?scr=new ?tune=new ?version=0.5.1 ?saver=poromeki ?active=1 ?remembered=other ?pending=- ?runonce=no"
  "first install over a hand-made copy that is current: poromeki is not the earlier saver|handcopy saver=POROMEKI active=1 install=0 ?saver=poromeki ?remembered=- uninstall=0 ?saver=- ?scr=gone ?tune=gone"
  "/NOACTIVATE|saver=other active=1 install/NOACTIVATE=0 ?saver=other ?remembered=- uninstall=0 ?saver=other ?active=1"
  "upgrade over a running saver: the old copy moves aside|saver=other active=0 install=0 older run install=3010 ?scr=new ?tune=new ?version=0.5.1 ?pending=del:aside ?aside=old ?saver=poromeki ?runonce=no restart ?scr=new ?version=0.5.1"
  "reinstall over a running saver: nothing to replace|install=0 run install=0 ?pending=- ?scr=new"
  "upgrade over a saver held without sharing: replaced at the restart|install=0 older hold:scr install=3010 ?scr=old ?version=0.5.0 ?pending=ren:scr ?runonce=yes restart ?scr=new ?version=0.5.1 ?runonce=no"
  "upgrade while the tune is held: both files wait for the restart|install=0 older hold:tune install=3010 ?scr=old ?tune=new ?version=0.5.0 ?pending=ren:scr,ren:tune restart ?scr=new ?tune=new ?version=0.5.1"
  "uninstall before the restart of a held upgrade: the restart brings nothing back|install=0 older hold:scr install=3010 uninstall=3010 ?pending=del:scr ?runonce=no restart ?scr=gone ?tune=gone"
  "silent uninstall while the saver runs|saver=other active=0 install=0 run uninstall=3010 ?scr=gone ?tune=new ?pending=del:aside,del:tune ?aside=new ?version=- ?saver=other ?active=0 restart ?tune=gone"
  "uninstall after the user switched screen savers off|saver=other active=1 install=0 active=0 uninstall=0 ?saver=other ?active=0"
  "uninstall after the user chose no screen saver|saver=other active=1 install=0 saver=- uninstall=0 ?saver=- ?active=1"
  "uninstall after the user chose another saver|saver=other active=0 install=0 saver=third active=1 uninstall=0 ?saver=third ?active=1 ?scr=gone"
  "reinstall after the user chose another saver|saver=other active=0 install=0 saver=third install=0 ?saver=third ?remembered=other uninstall=0 ?saver=third ?active=1"
  "reinstall while poromeki is current keeps the earlier saver|saver=other active=0 install=0 install=0 ?saver=poromeki ?remembered=other uninstall=0 ?saver=other ?active=0"
  "uninstall where an earlier installer remembered poromeki itself|install=0 remembered=POROMEKI uninstall=0 ?saver=-"
  "a first install that cannot write its uninstaller fails and changes nothing|saver=other active=0 blockuninstaller install=2 ?scr=gone ?tune=gone ?version=- ?saver=other ?active=0 ?pending=-"
  "an upgrade that cannot write its uninstaller fails and keeps the old version|install=0 older blockuninstaller install=2 ?scr=old ?version=0.5.0 ?pending=-"
)

e2e_start_xvfb 1024x768x24
walk_through
for row in "${cases[@]}"; do
  case_name=${row%%|*}
  fresh_prefix
  for word in ${row#*|}; do step "$word"; done
  echo "ok: $arch: $case_name"
done
echo "PASS: installer ($arch)"
