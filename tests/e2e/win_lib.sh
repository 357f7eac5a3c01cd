#!/usr/bin/env bash
# Shared steps of the screen saver's end-to-end tests under Wine (sourced after lib.sh): the
# settings file, starting the .scr, finding its process, screenshots and the clock they show.
#
#   POROMEKI_WINDOWS_BIN  the cross build's bin directory (poromeki.scr and the test programs)
#   POROMEKI_LINUX_BIN    the native build's bin directory (poromeki-read-clock)

WIN_BIN=${POROMEKI_WINDOWS_BIN:-$E2E_ROOT/build/windows/bin}
WIN_TOOLS=${POROMEKI_LINUX_BIN:-$E2E_ROOT/build/linux/bin}
WIN_SCR=$WIN_BIN/poromeki.scr
[ -f "$WIN_SCR" ] || e2e_fail "no $WIN_SCR: build the Windows target first"
[ -x "$WIN_TOOLS/poromeki-read-clock" ] || e2e_fail "no $WIN_TOOLS/poromeki-read-clock"

# win_settings MODE INTERVAL STEP BGM FIRE [BGMFILE]: writes the settings file, code page 932,
# into the prefix's Windows directory.
win_settings() {
  local file="$E2E_WINDOWS_DIR/ポロメキ.ini"
  printf '[時刻表示]\r\n１２時間表示=%s\r\n[表示間隔]\r\nインターバル(*100msec)=%s\r\n[移動距離]\r\n横方向(*32Pixel)=%s\r\n[ＢＧＭ]\r\nＢＧＭあり=%s\r\nＢＧＭタイトル=%s\r\n[ぴもすけの踊り方]\r\n毎時００分に火を噴く=%s\r\n' \
    "$1" "$2" "$3" "$4" "${6:-ポロメキ.mid}" "$5" | iconv -f UTF-8 -t CP932 >"$file"
}

win_settings_file() { echo "$E2E_WINDOWS_DIR/ポロメキ.ini"; }

# win_start SCR ARGS...: starts a Windows program in the background; WIN_LAUNCHER is its pid.
# WIN_DEBUG, when set, is the program's WINEDEBUG (its output goes to $WIN_DEBUG_LOG).
win_start() {
  local program=$1
  shift
  WINEDEBUG=${WIN_DEBUG:-$WINEDEBUG} wine "$program" "$@" >>"${WIN_DEBUG_LOG:-$E2E_TMP/wine.log}" 2>&1 &
  WIN_LAUNCHER=$!
  e2e_track "$WIN_LAUNCHER"
}

# The Linux pid of the running Windows process whose command line names NAME (e.g. poromeki.scr).
win_pid_of() {
  local name=$1 pid
  for pid in $(pgrep -u "$(id -u)" -f "$name" 2>/dev/null); do
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then
      echo "$pid"
      return 0
    fi
  done
  return 1
}

# True while a Windows process named NAME runs in this prefix.
win_running() { win_pid_of "$1" >/dev/null; }
win_gone() { ! win_running "$1"; }

# win_shot FILE [GEOMETRY]: a PNG of the screen (or of WxH+X+Y of it).
win_shot() {
  if [ -n "${2:-}" ]; then
    import -window root -crop "$2" +repage "png:$1" 2>/dev/null
  else
    import -window root "png:$1" 2>/dev/null
  fi
}

# win_read FILE: the clock the screenshot shows with its origin at the top-left corner.
win_read() { "$WIN_TOOLS/poromeki-read-clock" "$1" 0 0; }

# win_lit_cells FILE: how many 32 x 32 cells of the picture are not all black.
win_lit_cells() {
  convert "$1" -scale 3.125% -threshold 0 -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null
}

# win_lit [GEOMETRY]: the screen (or its rectangle WxH+X+Y) has something other than black.
win_lit() {
  win_shot "$E2E_TMP/lit.png" "${1:-}"
  [ "$(win_lit_cells "$E2E_TMP/lit.png")" -gt 0 ]
}

# win_clock_text MODE [EPOCH]: the text the clock shows for the local time EPOCH (default now).
win_clock_text() {
  local at=@${2:-$(date +%s)}
  case $1 in
    1) LC_ALL=C date -d "$at" +'%l:%M:%S %p' ;;
    2) LC_ALL=C date -d "$at" +'%k:%M:%S' ;;
    *) LC_ALL=C date -d "$at" +'%k:%M' ;;
  esac
}

# win_pixels FILE: a digest of the picture's pixels (not of the PNG's metadata).
win_pixels() { convert "$1" rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
