#!/usr/bin/env bash
# Driving the settings window (`poromeki --configure`, GTK 4) on an X display as a person would:
# keys to the focused window, clicks where the buttons and links are seen on a screenshot, the
# modal messages answered with Return, and the settings file's bytes afterwards.
#
#   source tests/e2e/lib.sh; source tests/e2e/settings_window_lib.sh
#   e2e_start_xvfb 1280x1024x24
#   sw_locale en_US.UTF-8 # the window's language (Japanese, ja_JP.UTF-8, unless told)
#   sw_open FILE          # runs poromeki --configure --settings FILE, waits until it is drawn
#                         # (SW_COMMAND: another command than poromeki --configure)
#   sw_keys Tab Tab Right # keys; sw_type TEXT types text
#   sw_click_ok / sw_click_cancel / sw_close / sw_click_link home|mail
#   sw_finish MESSAGE...  # answers each message in order and waits for the program to end
#   sw_answer TITLE       # answers the next message window of this title

# GTK on the X server, drawn without OpenGL, without the accessibility bus, with its own
# configuration (no settings of the machine's user).
export GDK_BACKEND=x11 GSK_RENDERER=cairo NO_AT_BRIDGE=1 GTK_A11Y=none
export XDG_CONFIG_HOME=$E2E_TMP/xdg-config XDG_DATA_HOME=$E2E_TMP/xdg-data
export XDG_CACHE_HOME=$E2E_TMP/xdg-cache
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"

E2E_SETTINGS_PROGRAM=$E2E_LINUX_BIN/poromeki-settings
[ -x "$E2E_SETTINGS_PROGRAM" ] || e2e_fail "no $E2E_SETTINGS_PROGRAM (build first)"

# sw_locale LOCALE [LANGUAGE]: the locale the window is opened in (LANG and LC_ALL; LANGUAGE,
# gettext's list of languages, when given), and the titles of the window and its messages in
# the language it then has.
sw_locale() {
  unset LANGUAGE LC_MESSAGES
  export LANG=$1 LC_ALL=$1
  [ -z "${2:-}" ] || export LANGUAGE=$2
  case ${2:-$1} in
    ja*)
      SW_TITLE='ポロメキ設定'
      SW_MESSAGE_TITLE='エラー'
      ;;
    *)
      SW_TITLE='Poromeki Settings'
      SW_MESSAGE_TITLE='Error'
      ;;
  esac
}
sw_locale ja_JP.UTF-8

# The first visible window with exactly this title.
sw_window_named() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1
}

# Sets SW_OK (centre x y, height) from a screenshot: the OK button is the one blue button at the
# right of the window. Fails while the window is not drawn yet.
sw_find_ok() {
  local shot="$E2E_TMP/sw-shot.png" geometry
  import -window root "$shot" 2>/dev/null || return 1
  eval "$(xdotool getwindowgeometry --shell "$SW_WIN")" || return 1
  local right=$((X + WIDTH * 3 / 5))
  geometry=$(convert "$shot" -crop "$((WIDTH * 2 / 5))x${HEIGHT}+${right}+${Y}" +repage -fuzz 3% \
    -fill black +opaque '#3383e4' -fill white -opaque '#3383e4' -format '%@' info: 2>/dev/null) ||
    return 1
  [[ $geometry =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
  local w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
  [ "$w" -gt 30 ] && [ "$h" -gt 15 ] || return 1
  SW_OK_X=$((right + x + w / 2))
  SW_OK_Y=$((Y + y + h / 2))
  SW_OK_H=$h
}

# sw_open FILE [ARGS...]: opens the window on FILE and waits until it is drawn and focused.
sw_open() {
  local file=$1
  shift
  SW_STDERR="$E2E_TMP/sw-stderr.$RANDOM"
  SW_ANSWERED=none
  local command=("${SW_COMMAND[@]:-$E2E_POROMEKI}")
  [ -n "${SW_COMMAND:-}" ] || command+=(--configure)
  "${command[@]}" --settings "$file" "$@" 2>"$SW_STDERR" &
  SW_PID=$!
  e2e_track "$SW_PID"
  e2e_wait_for 60 sw_has_window || e2e_fail "the settings window did not open: $(cat "$SW_STDERR")"
  e2e_wait_for 30 sw_find_ok || e2e_fail "the settings window shows no OK button"
  sw_focus "$SW_WIN"
}

# sw_focus WINDOW: gives the window the X focus; --sync polls the server until it is there. The
# toolkit takes the focus in a moment later and shows no sign of it outside (no property, no
# other window's change): a short pause for that.
sw_focus() {
  xdotool windowfocus --sync "$1"
  sleep 0.5
}
sw_has_window() {
  SW_WIN=$(sw_window_named "$SW_TITLE")
  [ -n "$SW_WIN" ]
}

sw_keys() {
  xdotool key --delay 80 "$@"
}
sw_type() {
  xdotool type --delay 80 "$1"
}

sw_click() {
  xdotool mousemove --sync "$1" "$2" click 1
}
sw_click_ok() {
  sw_click "$SW_OK_X" "$SW_OK_Y"
}
# Cancel lies right below OK, the same size.
sw_click_cancel() {
  sw_click "$SW_OK_X" $((SW_OK_Y + SW_OK_H + 6))
}
# The close button of a window manager: a WM_DELETE_WINDOW message.
sw_close() {
  "$E2E_TEST_WINDOW" close "$SW_WIN"
}
# sw_click_link home|mail: the two blue underlined texts of the about area, home page above.
sw_click_link() {
  local shot="$E2E_TMP/sw-shot.png" geometry
  import -window root "$shot"
  eval "$(xdotool getwindowgeometry --shell "$SW_WIN")"
  geometry=$(convert "$shot" -crop "${WIDTH}x$((HEIGHT / 2))+${X}+${Y}" +repage \
    -fill black +opaque '#0000ff' -fill white -opaque '#0000ff' -format '%@' info:)
  [[ $geometry =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || e2e_fail "no links seen"
  local h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
  if [ "$1" = home ]; then
    sw_click $((X + x + 6)) $((Y + y + 4))
  else
    sw_click $((X + x + 6)) $((Y + y + h - 5))
  fi
}

# sw_finish [MESSAGE...]: each message must appear, in this order, as a modal message window
# (answered with Return); then the program must end with status 0 and have reported exactly
# these messages.
sw_finish() {
  local expected=("$@") message window
  for message in "${expected[@]}"; do
    e2e_wait_for 30 sw_has_message || e2e_fail "no message window for: $message"
    sw_focus "$SW_MESSAGE_WIN"
    xdotool key Return
    e2e_wait_for 30 sw_message_gone || e2e_fail "the message window stays open"
    SW_ANSWERED=$SW_MESSAGE_WIN
  done
  sw_ended "${expected[@]}"
}
# sw_ended [MESSAGE...]: the program ends with status 0, having reported exactly these messages
# (answered already).
sw_ended() {
  local expected=("$@")
  e2e_wait_for 30 e2e_gone "$SW_PID" || e2e_fail "the settings window did not close"
  local status=0
  wait "$SW_PID" || status=$?
  [ "$status" -eq 0 ] || e2e_fail "the settings window ended with status $status"
  local shown
  shown=$(sed -n 's/^poromeki-settings: //p' "$SW_STDERR")
  local want
  want=$(printf '%s\n' "${expected[@]}")
  [ ${#expected[@]} -gt 0 ] || want=""
  [ "$shown" = "$want" ] || e2e_fail "messages shown: '$shown', expected: '$want'"
}
sw_has_message() {
  SW_MESSAGE_WIN=$(xdotool search --onlyvisible --name "^$SW_MESSAGE_TITLE\$" 2>/dev/null |
    grep -vxF "${SW_ANSWERED:-none}" | head -1)
  [ -n "$SW_MESSAGE_WIN" ]
}
# (The next message may already be open: it is another window.)
sw_message_gone() {
  ! xdotool search --onlyvisible --name "^$SW_MESSAGE_TITLE\$" 2>/dev/null | grep -qx "$SW_MESSAGE_WIN"
}

# sw_expect_settings FILE MODE INTERVAL STEP MUSIC FIRE: FILE holds exactly the six keys of a
# fresh file with these values (five sections in their order, code page 932, CRLF).
sw_expect_settings() {
  local file=$1
  shift
  e2e_linux_settings "$E2E_TMP/sw-expected.ini" "$@"
  cmp -s "$E2E_TMP/sw-expected.ini" "$file" ||
    e2e_fail "$(basename "$file") holds: $(iconv -f CP932 -t UTF-8 "$file" 2>&1 | tr '\r\n' '  ')"
}

# sw_answer TITLE: a message window of this title appears; Return answers it.
sw_answer() {
  local SW_MESSAGE_TITLE=$1
  e2e_wait_for 30 sw_has_message || e2e_fail "no message window titled $1"
  sw_focus "$SW_MESSAGE_WIN"
  xdotool key Return
  e2e_wait_for 30 sw_message_gone || e2e_fail "the message window titled $1 stays open"
  SW_ANSWERED=$SW_MESSAGE_WIN
}
