#!/usr/bin/env bash
# Shared steps of the configuration dialog's end-to-end tests; source it after tests/e2e/lib.sh.
#
#   dialog_setup 1024x768x24            Xvfb, a fresh Wine prefix, the programs' paths
#   dialog_ini MODE INTERVAL STEP BGM FIRE [BGMFILE] >"$DIALOG_INI"
#                                       a settings file as the platform writes a fresh one
#   dialog_run OUT ACTION...            drives "poromeki.scr /c" (see dialog_driver.cpp)
#   dialog_expect OUT <<EOF ... EOF     the driver's report must be exactly these lines
#   dialog_expect_ini EXPECTED          the settings file must hold exactly these bytes
#   dialog_registry [REGEDIT4 LINES]    the font stand-in for the dialog's face (and the lines)

dialog_setup() {
  e2e_start_xvfb "${1:-1024x768x24}"
  e2e_wine_prefix
  DIALOG_BIN=${POROMEKI_WINDOWS_BIN:?}
  DIALOG_SCR=${POROMEKI_DIALOG_PROGRAM:-$DIALOG_BIN/poromeki.scr}
  [ -f "$DIALOG_SCR" ] || e2e_fail "no $DIALOG_SCR"
  [ -f "$DIALOG_BIN/dialog-driver.exe" ] || e2e_fail "no dialog-driver.exe in $DIALOG_BIN"
  DIALOG_INI="$E2E_WINDOWS_DIR/ポロメキ.ini"
  DIALOG_CASE=0
}

# The six keys in the order of a fresh file, in code page 932 with CR LF line ends.
dialog_ini() {
  local mode=$1 interval=$2 step=$3 bgm=$4 fire=$5 file=${6:-ポロメキ.mid}
  printf '%s\r\n' "[時刻表示]" "１２時間表示=$mode" "[表示間隔]" "インターバル(*100msec)=$interval" \
    "[移動距離]" "横方向(*32Pixel)=$step" "[ＢＧＭ]" "ＢＧＭあり=$bgm" "ＢＧＭタイトル=$file" \
    "[ぴもすけの踊り方]" "毎時００分に火を噴く=$fire" | iconv -f UTF-8 -t CP932
}

dialog_run() {
  local out=$1
  shift
  local scr
  scr=$(winepath -w "$DIALOG_SCR" 2>/dev/null)
  timeout 180 wine "$DIALOG_BIN/dialog-driver.exe" run "\"$scr\" /c" "$@" 2>"$out.err" |
    tr -d '\r' >"$out"
  if grep -q '^error' "$out"; then
    cat "$out.err" >&2
    e2e_fail "driver: $(grep '^error' "$out")"
  fi
}

dialog_expect() {
  local out=$1
  if ! diff -u - "$out" >&2; then
    e2e_fail "case $DIALOG_CASE: the dialog's report differs (- expected, + seen)"
  fi
}

dialog_expect_ini() {
  local expected=$1
  [ -f "$DIALOG_INI" ] || e2e_fail "case $DIALOG_CASE: no settings file"
  if ! cmp -s "$expected" "$DIALOG_INI"; then
    diff -u <(iconv -f CP932 -t UTF-8 "$expected") <(iconv -f CP932 -t UTF-8 "$DIALOG_INI") >&2
    e2e_fail "case $DIALOG_CASE: settings file differs (- expected, + written)"
  fi
}

# Starts the next case with the given settings file (or none: "-").
dialog_case() {
  DIALOG_CASE=$((DIALOG_CASE + 1))
  echo "-- case $DIALOG_CASE: $1"
  rm -f "$DIALOG_INI"
  if [ "$2" != "-" ]; then
    dialog_ini $2 >"$DIALOG_INI"
  fi
}

# Gives the dialog's face "ＭＳ Ｐゴシック" the font that stands in for it here (IPAPGothic, also
# proportional, unless POROMEKI_DIALOG_FONT names another; "-" maps none, leaving the fonts Wine
# picks by itself), with any further registry lines given (REGEDIT4 text), before the next
# program of the prefix starts.
dialog_registry() {
  {
    printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
    if [ "${POROMEKI_DIALOG_FONT:-}" = "-" ]; then
      printf '"%s"=-\r\n' "ＭＳ Ｐゴシック"
    else
      printf '"%s"="%s"\r\n' "ＭＳ Ｐゴシック" "${POROMEKI_DIALOG_FONT:-IPAPGothic}"
    fi
    local line
    for line in "$@"; do printf '%s\r\n' "$line"; done
  } | iconv -f UTF-8 -t CP932 >"$E2E_TMP/dialog.reg"
  wine regedit /S "$(winepath -w "$E2E_TMP/dialog.reg" 2>/dev/null)" 2>/dev/null
  wineserver -w
}
