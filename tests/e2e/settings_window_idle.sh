#!/usr/bin/env bash
# The settings window's row below the dialog ("start when idle for N minutes") and its
# XScreenSaver button, on an X server. OK with the row on asks the saver's --idle SECONDS --check
# first, then writes the autostart entry poromeki-idle.desktop under $XDG_CONFIG_HOME with the
# saver's --idle SECONDS and starts the watcher; where the check refuses, the window shows its
# reason and writes nothing; a saver path with a line break is refused with a message. The window
# shows the entry's minutes when it opens again; off removes the entry and ends the watcher, the
# window drawing itself meanwhile however long that takes; the unit after the minutes reads
# "minute" for 1 and "minutes" otherwise; Cancel does nothing; the settings
# file's bytes stay as they are. The button is there only where XScreenSaver is installed, runs
# the saver's --add-to-xscreensaver and shows how it went. Last, the real saver beside a running
# XScreenSaver daemon: OK shows the daemon as the reason and writes no entry.
#
# The saver here is a stand-in beside a copy of the settings program: it logs each run's
# arguments and, run with --idle, stays as the watcher (replacing the one before) until
# --idle-stop, as the real saver's watcher does (--check answers as the test tells it). So the
# test decides on what the settings window
# owes: the entry, and which command ran when. A last case opens the real program of the build
# tree and checks that its entry runs the real saver beside it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/settings_window_lib.sh"

e2e_start_xvfb 1280x1024x24
sw_locale en_US.UTF-8
file=$E2E_TMP/settings/poromeki.ini
entry=$XDG_CONFIG_HOME/autostart/poromeki-idle.desktop

# The settings program and the stand-in saver beside it, with the build's catalogues.
stub=$E2E_TMP/stub
mkdir -p "$stub/bin" "$E2E_TMP/path"
cp "$E2E_SETTINGS_PROGRAM" "$stub/bin/poromeki-settings"
ln -s "$(cd "$E2E_LINUX_BIN/../locale" && pwd)" "$stub/locale"
saver=$stub/bin/poromeki
log=$stub/runs.log
pidfile=$stub/watcher.pid
cat >"$saver" <<STUB
#!/bin/bash
PATH=/usr/bin:/bin
printf '%s\n' "\$*" >>"$log"
case \$1 in
  --idle)
    if [ "\${3:-}" = --check ]; then
      [ -e "$stub/check-fails" ] || exit 0
      # (A library's warning first, as Xlib's may come.)
      echo 'Xlib:  extension "GLX" missing on display ":1".' >&2
      echo "poromeki: --idle: the XScreenSaver daemon already manages this session" >&2
      exit 1
    fi
    [ -s "$pidfile" ] && kill "\$(cat "$pidfile")" 2>/dev/null
    echo \$\$ >"$pidfile"
    echo \$\$ >>"$stub/watchers"
    trap 'exit 0' TERM
    while :; do sleep 1 & wait \$!; done ;;
  --idle-stop)
    # As slow as a watcher whose saver takes its time to go, while the test wants it so.
    for ((i = 0; i < 600; i++)); do [ -e "$stub/stop-slowly" ] || break; sleep 0.1; done
    [ -s "$pidfile" ] && kill "\$(cat "$pidfile")" 2>/dev/null
    rm -f "$pidfile" ;;
  --add-to-xscreensaver)
    [ -e "$stub/xss-fails" ] && { echo "cannot read ~/.xscreensaver" >&2; exit 1; }
    echo "added" ;;
esac
exit 0
STUB
chmod +x "$saver"
# An XScreenSaver "installed" on the window's PATH, or not.
printf '#!/bin/sh\nexit 0\n' >"$E2E_TMP/path/xscreensaver"
chmod +x "$E2E_TMP/path/xscreensaver"
SW_COMMAND=(env "PATH=$E2E_TMP/path" "$stub/bin/poromeki-settings")
no_xscreensaver=(env "PATH=$E2E_TMP/none" "$stub/bin/poromeki-settings")
# The watcher is ended however the test ends.
stop_watcher() {
  local pid
  for pid in $(cat "$stub/watchers" 2>/dev/null); do kill "$pid" 2>/dev/null || true; done
}
E2E_END_HOOKS+=(stop_watcher)

watcher() { cat "$pidfile" 2>/dev/null; }
watching() { [ -s "$pidfile" ] && e2e_alive "$(cat "$pidfile")"; }
# From OK: Tab six times to fire, once to the monitors choice, then the row's check box and its
# minutes.
to_idle() { sw_keys Tab Tab Tab Tab Tab Tab Tab Tab; }
set_minutes() { sw_keys Tab ctrl+a; sw_type "$1"; }

# expect_entry SECONDS: the entry is exactly the one that runs the saver with --idle SECONDS.
expect_entry() {
  printf '%s\n' '[Desktop Entry]' 'Type=Application' 'Name=Poromeki idle watcher' \
    'Name[ja]=ポロメキ アイドル監視' \
    'Comment=Shows the Poromeki clock when the session has been idle' \
    "TryExec=$saver" "Exec=$saver --idle $1" 'Icon=io.github.poromeki.Poromeki' 'Terminal=false' \
    'NoDisplay=true' >"$E2E_TMP/expected.desktop"
  cmp -s "$E2E_TMP/expected.desktop" "$entry" || e2e_fail "the entry holds: $(cat "$entry" 2>&1)"
  desktop-file-validate "$entry" || e2e_fail "the entry is not a valid desktop entry"
}
# expect_runs LINE...: the saver was run exactly so since the last call (a watcher starts after
# the window has gone: its line is waited for).
log_lines() { [ "$(cat "$log" 2>/dev/null | wc -l)" -ge "$1" ]; }
expect_runs() {
  e2e_wait_for 30 log_lines $# || true
  local want
  want=$(printf '%s\n' "$@")
  [ $# -gt 0 ] || want=""
  [ "$(cat "$log" 2>/dev/null)" = "$want" ] || e2e_fail "the saver ran with: '$(cat "$log" 2>/dev/null)', expected '$want'"
  rm -f "$log"
}

e2e_linux_settings "$file" 1 7 2 1 1
cp "$file" "$E2E_TMP/before.ini"

echo "case: turned on with 5 minutes, the entry is written and the watcher starts"
sw_open "$file"
to_idle
sw_keys space
set_minutes 5
sw_keys Return
sw_finish
expect_entry 300
e2e_wait_for 30 watching || e2e_fail "no watcher runs"
expect_runs "--idle 300 --check" "--idle 300"
first=$(watcher)
cmp -s "$E2E_TMP/before.ini" "$file" || e2e_fail "the idle row changed the settings file"

echo "case: opened again, the row shows the entry's minutes; OK starts a watcher in its place"
sw_open "$file"
sw_keys Return
sw_finish
expect_entry 300
e2e_wait_for 30 e2e_gone "$first" || e2e_fail "the first watcher was not replaced"
e2e_wait_for 30 watching || e2e_fail "no watcher runs"
expect_runs "--idle 300 --check" "--idle 300"

echo "case: Cancel with the row changed does nothing"
sw_open "$file"
to_idle
sw_keys space
set_minutes 9
sw_click_cancel
sw_finish
expect_entry 300
watching || e2e_fail "Cancel ended the watcher"
expect_runs

echo "case: minutes out of range are refused with a message, the entry stays"
for minutes in 0 1441; do
  sw_open "$file"
  to_idle
  set_minutes "$minutes"
  sw_keys Return
  sw_finish "Idle time out of range (1 to 1440 minutes)"
  expect_entry 300
  expect_runs
done

echo "case: turned off, the entry is removed and the watcher ends; the window is drawn meanwhile"
running=$(watcher)
touch "$stub/stop-slowly"
sw_open "$file"
to_idle
sw_keys space Return
# While --idle-stop runs, the window is drawn as waiting: its blue OK button is gone from the
# screen (a window stuck in the call would still show it as it was).
stopping() { log_lines 1 && [ "$(cat "$log")" = "--idle-stop" ]; }
e2e_wait_for 30 stopping || e2e_fail "--idle-stop did not run: $(cat "$log" 2>/dev/null)"
drawn_waiting() { e2e_alive "$SW_PID" && ! sw_find_ok; }
e2e_wait_for 30 drawn_waiting || e2e_fail "the window was not drawn while --idle-stop ran"
e2e_alive "$SW_PID" || e2e_fail "the window closed before --idle-stop had ended"
rm -f "$stub/stop-slowly"
sw_finish
[ ! -e "$entry" ] || e2e_fail "the entry is still there"
expect_runs "--idle-stop"
e2e_wait_for 30 e2e_gone "$running" || e2e_fail "the watcher still runs"
cmp -s "$E2E_TMP/before.ini" "$file" || e2e_fail "the idle row changed the settings file"

echo "case: where the saver's check refuses, the window shows why and writes no entry"
touch "$stub/check-fails"
sw_open "$file"
to_idle
sw_keys space
set_minutes 5
sw_keys Return
sw_finish "The idle watcher cannot run in this session: the XScreenSaver daemon already manages this session"
[ ! -e "$entry" ] || e2e_fail "an entry was written: $(cat "$entry")"
expect_runs "--idle 300 --check"
rm -f "$stub/check-fails"

echo "case: a saver path with a line break is refused with a message, nothing is run or written"
odd=$E2E_TMP/odd$'\n'Hidden
mkdir -p "$odd/bin"
cp "$stub/bin/poromeki-settings" "$saver" "$odd/bin/"
ln -s "$stub/locale" "$odd/locale"
SW_COMMAND=(env "PATH=$E2E_TMP/path" "$odd/bin/poromeki-settings")
sw_open "$file"
to_idle
sw_keys space Return
sw_finish "The saver's path holds a line break or another control character, which an autostart entry cannot carry: $E2E_TMP/odd\\nHidden/bin/poromeki"
[ ! -e "$entry" ] || e2e_fail "an entry was written: $(cat "$entry")"
expect_runs
SW_COMMAND=(env "PATH=$E2E_TMP/path" "$stub/bin/poromeki-settings")

echo "case: off and left off runs nothing"
sw_open "$file"
sw_keys Return
sw_finish
[ ! -e "$entry" ] || e2e_fail "an entry was written"
expect_runs

echo "case: an entry written by hand with --idle 90 shows 2 minutes, in Japanese too"
mkdir -p "$(dirname "$entry")"
printf '[Desktop Entry]\nType=Application\nName=mine\nExec=%s --idle 90\n' "$saver" >"$entry"
sw_locale ja_JP.UTF-8
sw_open "$file"
sw_keys Return
sw_finish
expect_entry 120
expect_runs "--idle 120 --check" "--idle 120"
sw_locale en_US.UTF-8

echo "case: the XScreenSaver button adds the saver to the list and says so"
sw_open "$file"
# Shift+Tab from OK: the row's last control, the button.
sw_keys shift+Tab Return
sw_answer Poromeki
e2e_alive "$SW_PID" || e2e_fail "the window closed after the button"
expect_runs "--add-to-xscreensaver"
touch "$stub/xss-fails"
sw_focus "$SW_WIN"
sw_keys Return
sw_answer Error
expect_runs "--add-to-xscreensaver"
sw_focus "$SW_WIN"
sw_keys Escape
sw_ended "Poromeki is in XScreenSaver's list." \
  "Poromeki could not be added to XScreenSaver's list: cannot read ~/.xscreensaver"
expect_runs

echo "case: without XScreenSaver there is no button"
SW_COMMAND=("${no_xscreensaver[@]}")
sw_open "$file"
# Shift+Tab from OK: the minutes; Return there is OK (the row is on since the hand-made entry).
sw_keys shift+Tab Return
sw_finish
expect_runs "--idle 120 --check" "--idle 120"
expect_entry 120

echo "case: the unit after the minutes takes the number's plural form (1 minute, 2 minutes)"
# unit_shot OUT: what the row shows right of the minutes field (the one white box of the row
# below the frame, there being no XScreenSaver button), as a picture.
unit_shot() {
  local shot=$E2E_TMP/unit-shot.png box
  import -window root "$shot"
  eval "$(xdotool getwindowgeometry --shell "$SW_WIN")"
  local top=$((Y + HEIGHT * 4 / 5))
  convert "$shot" -crop "${WIDTH}x$((HEIGHT / 5))+${X}+${top}" +repage "$E2E_TMP/row.png"
  box=$(convert "$E2E_TMP/row.png" -fill black +opaque white -format '%@' info:)
  [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || e2e_fail "no minutes field seen"
  local right=$((BASH_REMATCH[3] + BASH_REMATCH[1] + 8))
  convert "$E2E_TMP/row.png" -crop "$((WIDTH - right))x$((HEIGHT / 5))+${right}+0" +repage "$1"
}
differs() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" != 0 ]; }
# Each number from an entry, in a window drawn afresh (so the picture is the one for it).
for minutes in 1 2 3; do
  printf '[Desktop Entry]\nType=Application\nName=mine\nExec=%s --idle %d\n' "$saver" \
    $((minutes * 60)) >"$entry"
  sw_open "$file"
  unit_shot "$E2E_TMP/unit-$minutes.png"
  sw_keys Escape
  sw_finish
done
differs "$E2E_TMP/unit-1.png" "$E2E_TMP/unit-2.png" || e2e_fail "the unit reads the same for 1 and 2"
! differs "$E2E_TMP/unit-2.png" "$E2E_TMP/unit-3.png" || e2e_fail "the unit differs for 2 and 3"
expect_runs
SW_COMMAND=(env "PATH=$E2E_TMP/path" "$stub/bin/poromeki-settings")

echo "case: the real saver beside the settings program is the one the entry runs"
# (Its watcher, where the saver has one, lives in a runtime directory of this test's own, and is
# ended by turning the row off again.)
rm -f "$entry"
unset SW_COMMAND
export XDG_RUNTIME_DIR=$E2E_TMP/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
sw_open "$file"
to_idle
sw_keys space
set_minutes 1
sw_keys Return
sw_finish
real_saver=$(realpath "$E2E_POROMEKI")
grep -qxF "Exec=$real_saver --idle 60" "$entry" || e2e_fail "the entry runs: $(grep Exec "$entry")"
sw_open "$file"
to_idle
sw_keys space Return
# The saver's own answer to --idle-stop is not this test's to judge: a message, if any, is answered.
gone_or_message() { e2e_gone "$SW_PID" || sw_has_message; }
e2e_wait_for 60 gone_or_message || true
e2e_gone "$SW_PID" || sw_answer Error
e2e_wait_for 30 e2e_gone "$SW_PID" || e2e_fail "the settings window did not close"
[ ! -e "$entry" ] || e2e_fail "the entry is still there"
cmp -s "$E2E_TMP/before.ini" "$file" || e2e_fail "the idle row changed the settings file"

echo "case: beside a running XScreenSaver daemon, OK shows it as the reason and writes no entry"
# The daemon runs as an ordinary user (it refuses root), with a home of its own and no session
# bus; the window and its saver ask the X server, as the watcher does.
e2e_test_user
xhost + >/dev/null
xss_home=$E2E_TMP/xss-home
mkdir -p "$xss_home"
[ "$(id -u)" -ne 0 ] || chown "$E2E_USER:" "$xss_home"
E2E_USER_HOME=$xss_home e2e_spawn_logged_as_user "$E2E_TMP/xss-daemon.log" \
  env DBUS_SESSION_BUS_ADDRESS= xscreensaver -no-splash
daemon=$E2E_SPAWNED
E2E_USER_HOME=$xss_home e2e_wait_for 20 e2e_as_user xscreensaver-command -version >/dev/null 2>&1 ||
  e2e_fail "the XScreenSaver daemon does not answer: $(cat "$E2E_TMP/xss-daemon.log")"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_TMP/no-bus"
sw_open "$file"
to_idle
sw_keys space
set_minutes 5
sw_keys Return
sw_finish "The idle watcher cannot run in this session: the XScreenSaver daemon already manages this session's screen saver; choose poromeki in its settings instead"
[ ! -e "$entry" ] || e2e_fail "an entry was written beside the daemon: $(cat "$entry")"
lock=$XDG_RUNTIME_DIR/poromeki/idle.pid
[ ! -e "$lock" ] || flock -n "$lock" true || e2e_fail "a watcher runs beside the daemon"
cmp -s "$E2E_TMP/before.ini" "$file" || e2e_fail "the idle row changed the settings file"
kill "$daemon"
e2e_wait_for 20 e2e_gone "$daemon" || e2e_fail "the XScreenSaver daemon did not end"

echo "PASS"
