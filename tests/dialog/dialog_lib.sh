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
#   dialog_set_dpi N [REGEDIT4 LINES]   the display scale of the next programs (and the lines)
#   dialog_texts ja|en                  the texts a Japanese or an English user reads in it
#   dialog_url_stub                     a stub stands in for the browser and the mail program
#   dialog_opened                       what the stub was asked to open, sorted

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

# dialog_set_dpi N [REGEDIT4 LINES]: the display scale (LogPixels) the next programs of the prefix
# start with, the dialog font's stand-in as dialog_registry gives it, and any further lines.
dialog_set_dpi() {
  local dpi=$1
  shift
  dialog_registry "$@" '' '[HKEY_CURRENT_USER\Control Panel\Desktop]' \
    "$(printf '"LogPixels"=dword:%08x' "$dpi")"
}

# dialog_texts ja|en: the caption and every control's text, through the window API, as the
# driver's "texts" prints them: template 2003 and its strings for a Japanese user, the English
# copy for every other one.
dialog_texts() {
  local t
  if [ "$1" = ja ]; then
    t=("ポロメキ設定" "キャンセル" "１２時間" "２４時間" "２４時間（時分）" "BGMあり" "毎時００分に火を噴く"
      "表示間隔" "Copyright (C) 2026 ポロメキ" "ポロメキ" "移動距離（横方向）" "時刻表示" "踊り方"
      "全モニタに１つ" "モニタごとに１つ" "メインモニタのみ" "マルチモニタ")
  else
    # (with the mnemonics of the English copy)
    t=("Poromeki Settings" "&Cancel" "&12 hours" "2&4 hours" "24 hours (&h:m)" "Play &BGM"
      "Breathe &fire on the hour" "Interval" "Copyright (C) 2026 Poromeki" "Poromeki"
      "Step (across)" "Time display" "Dance" "&One clock across all monitors"
      "A clock on &each monitor" "&Main monitor only" "Monitors")
  fi
  cat <<END
caption "${t[0]}"
item 1 id=1 text="OK"
item 2 id=2 text="${t[1]}"
item 3 id=1011 text="${t[2]}"
item 4 id=1012 text="${t[3]}"
item 5 id=1013 text="${t[4]}"
item 6 id=1002 text="5"
item 7 id=1003 text="1"
item 8 id=1000 text="${t[5]}"
item 9 id=1001 text="${t[6]}"
item 10 id=-1 text="${t[7]}"
item 11 id=-1 icon
item 12 id=1007 text="${t[8]}"
item 13 id=-1 text="[*100msec]"
item 14 id=-1 text="URL: "
item 15 id=-1 text="E-mail:"
item 16 id=-1 text="Version:"
item 17 id=-1 text="${t[9]}"
item 18 id=-1 text="${t[10]}"
item 19 id=-1 text="[*32pixel]"
item 20 id=-1 text=""
item 21 id=1008 text="0.5.1"
item 22 id=1009 text="http://poromeki.example/"
item 23 id=1010 text="pimo@poromeki.example"
item 24 id=-1 text="${t[11]}"
item 25 id=-1 text="BGM"
item 26 id=-1 text="${t[12]}"
item 27 id=1014 text="${t[13]}"
item 28 id=1015 text="${t[14]}"
item 29 id=1016 text="${t[15]}"
item 30 id=-1 text="${t[16]}"
END
}

# The number of controls the fit probe checks.
DIALOG_CONTROLS=30

# dialog_url_stub: url-stub.exe registered for http and mailto in the prefix, standing in for the
# browser and the mail program; it appends what it is asked to open to $DIALOG_URL_LOG.
dialog_url_stub() {
  local stub scheme
  stub=$(winepath -w "$DIALOG_BIN/url-stub.exe" 2>/dev/null)
  stub=${stub//\\/\\\\}
  {
    printf 'REGEDIT4\r\n\r\n'
    for scheme in http mailto; do
      printf '[-HKEY_CLASSES_ROOT\\%s\\shell]\r\n\r\n' "$scheme"
      printf '[HKEY_CLASSES_ROOT\\%s]\r\n@="URL:%s"\r\n"URL Protocol"=""\r\n\r\n' "$scheme" "$scheme"
      printf '[HKEY_CLASSES_ROOT\\%s\\shell\\open\\command]\r\n@="%s %%1"\r\n\r\n' "$scheme" "$stub"
    done
  } >"$E2E_TMP/stub.reg"
  wine regedit /S "$(winepath -w "$E2E_TMP/stub.reg" 2>/dev/null)" 2>/dev/null
  wineserver -w
  DIALOG_URL_LOG="$E2E_TMP/opened.log"
  export POROMEKI_URL_LOG
  POROMEKI_URL_LOG=$(winepath -w "$DIALOG_URL_LOG" 2>/dev/null)
}

# The lines the stub wrote, sorted, once every process it started has ended.
dialog_opened() {
  wineserver -w
  if [ -f "$DIALOG_URL_LOG" ]; then tr -d '\r' <"$DIALOG_URL_LOG" | sort; fi
}
