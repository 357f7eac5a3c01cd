#!/usr/bin/env bash
# The screen saver on systems whose ANSI code page is not 932 (Wine under en_US.UTF-8 runs with
# code page 1252, under zh_CN.UTF-8 with the double-byte 936): the settings file keeps the bytes,
# name and place it has on a Japanese system, the saver reads a hand-made file and shows its
# layout, and the full-screen saver opens its tune from the system folder, from a folder whose
# name code page 932 cannot write (C:\José, also on a Japanese system) and by a full path from the
# settings file.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/win_lib.sh"

english() { export LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8; }
japanese() { export LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8; }
chinese() { export LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8; }

e2e_start_xvfb 1728x384x24 # 53 cells of 32 pixels across
e2e_wine_prefix

english
acp=$(wine "$WIN_BIN/dialog-driver.exe" codepage 2>/dev/null | tr -d '\r')
[ "$acp" = "codepage 1252" ] || e2e_fail "en_US.UTF-8 gives Wine '$acp', not code page 1252"
japanese
acp=$(wine "$WIN_BIN/dialog-driver.exe" codepage 2>/dev/null | tr -d '\r')
[ "$acp" = "codepage 932" ] || e2e_fail "ja_JP.UTF-8 gives Wine '$acp', not code page 932"
chinese
acp=$(wine "$WIN_BIN/dialog-driver.exe" codepage 2>/dev/null | tr -d '\r')
[ "$acp" = "codepage 936" ] || e2e_fail "zh_CN.UTF-8 gives Wine '$acp', not code page 936"

# --- The settings store: the scenario table through the saver's store under each code page. -----
# Under 932 it is the profile functions; elsewhere our INI document, which must read every value
# and leave every file as the functions do (and keep the form of files Wine would rewrite, as our
# store on Linux does). Files with a byte-order mark (made by hand only) it leaves alone: those
# scenarios are left out here, and the dialog's test checks that such a file stays as it was.
probe() { wine "$WIN_BIN/profile-probe.exe" 2>"$E2E_TMP/probe.err" | cat; }
japanese
probe >"$E2E_TMP/cp932.txt" || e2e_fail "profile-probe under 932: $(cat "$E2E_TMP/probe.err")"
mkdir "$E2E_TMP/linux"
"$WIN_TOOLS/profile-probe" "$E2E_TMP/linux" >"$E2E_TMP/linux.txt"
without_kept() {
  awk '/^kept: / { next } /^file left / { skip = 1; next } skip && /^  / { next } { skip = 0; print }' "$1"
}
without_marked() { awk '/^## / { skip = /byte-order mark/ } !skip' "$1"; }
for locale in english chinese; do
  $locale
  report=$E2E_TMP/$locale.txt
  probe >"$report" || e2e_fail "profile-probe under $LC_ALL: $(cat "$E2E_TMP/probe.err")"
  scenarios=$(grep -c '^## ' "$report" || true)
  [ "$scenarios" -ge 40 ] || e2e_fail "the $LC_ALL report holds only $scenarios scenarios"
  marked=$(grep -c '^## .*byte-order mark' "$report" || true)
  diff -u <(without_marked "$E2E_TMP/linux.txt") <(without_marked "$report") >&2 ||
    e2e_fail "under $LC_ALL the saver's store differs from our store on Linux"
  diff -u <(without_kept "$E2E_TMP/cp932.txt" | without_marked /dev/stdin) \
    <(without_kept "$report" | without_marked /dev/stdin) >&2 ||
    e2e_fail "under $LC_ALL the saver's store differs from the profile functions under 932"
  [ -f "$E2E_WINDOWS_DIR/ポロメキ.ini" ] || e2e_fail "no ポロメキ.ini in the Windows directory"
  echo "settings ($LC_ALL): $((scenarios - marked)) of $scenarios scenarios read and written as under 932"
done

# --- A hand-made file: the 24-hour layout at step 0 is what the screen shows. ---------------------
english
win_settings 2 5 0 0 1
win_start "$WIN_SCR" /s
e2e_wait_for 30 win_running poromeki.scr || e2e_fail "the saver did not start"
ok=0
seen=""
for attempt in $(seq 1 40); do
  before=$(date +%s)
  win_shot "$E2E_TMP/clock.png"
  after=$(date +%s)
  text=$(win_read "$E2E_TMP/clock.png")
  seen="$seen|$text"
  for t in $(seq "$before" $((after + 1))); do
    [ "$text" = "$(win_clock_text 2 "$t")" ] && ok=1
  done
  [ $ok = 1 ] && break
  sleep 0.25
done
[ $ok = 1 ] || e2e_fail "under 1252 the screen never showed the file's 24-hour layout (read: $seen)"
echo "a hand-made file under 1252: the screen shows '$text'"
wineserver -k
e2e_wait_for 10 win_gone poromeki.scr || e2e_fail "the saver did not end"

# --- The tune. Wine's trace of the open names the file given to the sequencer (which may be its
# short name) and the open's result: the open must succeed and the name lead to the tune.
# plays_tune SCR TUNE LABEL: the full-screen saver SCR (Unix path) opens TUNE (Unix path).
plays_tune() {
  local scr=$1 tune=$2 label="$3 ($LC_ALL)" log=$E2E_TMP/mci-$RANDOM.log
  WIN_DEBUG=+mci WIN_DEBUG_LOG=$log win_start "$scr" /s
  e2e_wait_for 30 grep -q 'MCI_Open.*dwRet=' "$log" || {
    wineserver -k
    e2e_fail "$label: the saver sent no MCI open"
  }
  wineserver -k
  e2e_wait_for 10 win_gone poromeki.scr || e2e_fail "$label: the saver did not end"
  grep -q 'MCI_Open.*dwRet=0$' "$log" || e2e_fail "$label: the open failed: $(grep MCI_Open "$log")"
  local element opened
  # The trace writes a character outside ASCII as \XXXX and a backslash as \\.
  element=$(grep -m1 -o 'lpstrElementName=L".*"' "$log" | python3 -c '
import re, sys
s = sys.stdin.read().strip()[len("lpstrElementName=L\""):-1]
print(re.sub(r"\\([0-9a-f]{4})|\\\\", lambda m: chr(int(m.group(1), 16)) if m.group(1) else "\\", s))')
  opened=$(realpath -m "$(winepath -u "$element" 2>/dev/null)")
  [ "$opened" = "$(realpath "$tune")" ] ||
    e2e_fail "$label: the sequencer got '$element' ($opened), not $tune"
  echo "$label: the tune opens as '$element'"
}

# opens_tune FOLDER: the saver in FOLDER (a Windows path) opens the ポロメキ.mid beside it.
opens_tune() {
  local unix_folder
  unix_folder=$(winepath -u "$1" 2>/dev/null)
  mkdir -p "$unix_folder"
  cp "$WIN_SCR" "$WIN_BIN/ポロメキ.mid" "$unix_folder/"
  win_settings 1 5 0 1 1
  plays_tune "$unix_folder/poromeki.scr" "$unix_folder/ポロメキ.mid" "$1"
}

# opens_named_tune PATH: the file's music name is the full path PATH (code page 932 in the file,
# second bytes 0x5C included), and the saver opens that file.
opens_named_tune() {
  local unix_tune
  unix_tune=$(winepath -u "$1" 2>/dev/null)
  mkdir -p "$(dirname "$unix_tune")"
  cp "$WIN_BIN/ポロメキ.mid" "$unix_tune"
  win_settings 1 5 0 1 1 "$1"
  plays_tune "$WIN_SCR" "$unix_tune" "$1 named in the settings"
}

english
opens_tune 'C:\windows\system32'
opens_tune 'C:\José'
opens_tune 'C:\Ελληνικά ñ'
opens_named_tune 'C:\音楽\表ソ.mid'
chinese
opens_tune 'C:\José'
opens_named_tune 'C:\音楽\表ソ.mid'
japanese
opens_tune 'C:\José'
opens_tune 'C:\windows\system32'
opens_named_tune 'C:\音楽\表ソ.mid'
echo "PASS: the saver under code pages 1252 and 936, and from folders code page 932 cannot name"
