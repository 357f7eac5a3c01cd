#!/usr/bin/env bash
# The dialog's OK on a full disk, for a Japanese system (code page 932) and an English one: the
# Windows directory is a full tmpfs (mounted, with the prefix's files copied in, in a mount
# namespace of this test's own, as root), and the settings file is just under one page with keys
# missing, so that OK must make it larger. OK says it could not save (naming the file and why),
# the dialog stays open, and the file keeps its bytes; Cancel then closes it.
set -euo pipefail
if [ -z "${POROMEKI_IN_NAMESPACE:-}" ]; then
  if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null; then
    echo "SKIP: needs root and unshare for a mount namespace of its own"
    exit 77
  fi
  exec env POROMEKI_IN_NAMESPACE=1 unshare --mount --propagation private bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../dialog/dialog_lib.sh"
dialog_setup 1024x768x24
out="$E2E_TMP/report"

# Only the layout's key, and a section of notes filling the file to 4,090 bytes.
{
  printf '[時刻表示]\r\n１２時間表示=2\r\n[メモ]\r\n' | iconv -f UTF-8 -t CP932
  head=$(printf '[時刻表示]\r\n１２時間表示=2\r\n[メモ]\r\n' | iconv -f UTF-8 -t CP932 | wc -c)
  printf 'note=%s\r\n' "$(head -c $((4090 - head - 7)) /dev/zero | tr '\0' x)"
} >"$DIALOG_INI"
[ "$(stat -c %s "$DIALOG_INI")" = 4090 ] || e2e_fail "the file is $(stat -c %s "$DIALOG_INI") bytes"
cp "$DIALOG_INI" "$E2E_TMP/want.ini"

# The Windows directory on a tmpfs of its own, its files copied in, then filled to the last page.
unmount_windows() { umount "$E2E_WINDOWS_DIR" 2>/dev/null || true; }
E2E_END_HOOKS+=(unmount_windows)
wineserver -w
cp -a "$E2E_WINDOWS_DIR" "$E2E_TMP/windows-copy"
size_kb=$(($(du -sk "$E2E_TMP/windows-copy" | cut -f1) + 4096))
mount -t tmpfs -o "size=${size_kb}k" poromeki-full "$E2E_WINDOWS_DIR"
cp -a "$E2E_TMP/windows-copy/." "$E2E_WINDOWS_DIR/"
rm -rf "$E2E_TMP/windows-copy"
dd if=/dev/zero of="$E2E_WINDOWS_DIR/filler" bs=4k 2>/dev/null || true
avail=$(df --output=avail -k "$E2E_WINDOWS_DIR" | tail -1 | tr -d ' ')
[ "$avail" -eq 0 ] || e2e_fail "the Windows directory still has $avail KB free"

full_case() {
  local name=$1 expected=$2
  DIALOG_CASE=$((DIALOG_CASE + 1))
  echo "-- case $DIALOG_CASE: $name"
  dialog_run "$out" set:1002:7 trysave:1 cancel
  dialog_expect "$out" <<END
$expected
dialog open
exit 0
END
  cmp -s "$E2E_TMP/want.ini" "$DIALOG_INI" || e2e_fail "$name: the file was changed"
  [ ! -e "$DIALOG_INI.new" ] || e2e_fail "$name: a new file was left beside it"
}

acp=$(wine "$DIALOG_BIN/dialog-driver.exe" codepage 2>/dev/null | tr -d '\r')
[ "$acp" = "codepage 932" ] || e2e_fail "not code page 932 ($acp)"
full_case "Japanese system, full disk" 'message caption="エラー" owner=dialog text="設定を保存できませんでした。キャンセルで保存せずに閉じます。

C:\windows\ポロメキ.ini
ファイルを書き込めませんでした（ディスクがいっぱいかもしれません）。ファイルは元のままです。"'

wineserver -k || true
export LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8
acp=$(wine "$DIALOG_BIN/dialog-driver.exe" codepage 2>/dev/null | tr -d '\r')
[ "$acp" = "codepage 1252" ] || e2e_fail "not code page 1252 ($acp)"
full_case "English system, full disk" 'message caption="Error" owner=dialog text="The settings could not be saved. Cancel closes the dialog without saving.

C:\windows\ポロメキ.ini
The file could not be written whole (the disk may be full): it is left as it was."'

echo "PASS"
