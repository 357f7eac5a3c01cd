#!/usr/bin/env bash
# The idle watcher on a bare X server (Xvfb, no screen saver daemon) through MIT-SCREEN-SAVER:
# after the idle time the clock is on the screen; the pointer or a key (xdotool) brings the
# desktop back; more idle time shows it again. An org.freedesktop.ScreenSaver inhibitor, which
# the watcher offers on the session bus, keeps it away until the program that took it leaves.
# SIGTERM ends the watcher and its saver; so does killing the watcher; a watcher started with
# SIGCHLD ignored still sees its saver end; the saver is named poromeki. Only the client that
# took an inhibitor ends it. A link (symbolic or hard) at the pid file, a runtime directory open
# to others or of another user is refused. --idle-stop ends the running watcher and no -window
# run; a new one replaces it; of three started at once one runs and the others say so. A watcher
# whose program is removed ends; one whose X server ends waits for it to come back on the same
# display and carries on, or ends after a minute with its pid file emptied. Where MATE's or Xfce's screen saver owns its name on
# the bus, or the XScreenSaver daemon runs, --idle refuses, in the user's language. --idle
# SECONDS --check answers at once, starting nothing: 0 where the watcher can run (also beside a
# running one), 1 and the same reason where it cannot.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/idle_lib.sh"
unset XSCREENSAVER_WINDOW WAYLAND_DISPLAY
e2e_start_xvfb 1280x720x24
xhost + >/dev/null
e2e_test_user
export E2E_USER_HOME="$E2E_TMP/home" XDG_RUNTIME_DIR="$E2E_TMP/run"
mkdir -p "$E2E_USER_HOME" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
[ "$(id -u)" -ne 0 ] || chown "$E2E_USER:" "$E2E_USER_HOME" "$XDG_RUNTIME_DIR"
e2e_session_bus
ini="$E2E_TMP/s.ini"
e2e_linux_settings "$ini" 2 1 0 0 1  # 24-hour layout, standing at the origin
chmod 0644 "$ini"

expect_clock() {
  local t0 t1
  t0=$(date +%s)
  import -window root "$E2E_TMP/shot.png"
  t1=$(date +%s)
  e2e_expect_clock "$E2E_TMP/shot.png" 2 "$t0" "$t1"
  echo "ok: $1: the clock shows '$("$E2E_READ_CLOCK" "$E2E_TMP/shot.png")'"
}
# input_until_ended CMD...: repeats an input (xdotool) until the saver shown has ended.
input_until_ended() {
  local i
  for ((i = 0; i < 10; i++)); do
    "$@"
    e2e_wait_for 2 e2e_gone "$SHOWN_PID" && return 0
  done
  e2e_fail "'$*' did not end the saver: $(tail -5 "$E2E_TMP/x11.log")"
}

e2e_start_watcher x11 --idle 2 --settings "$ini" --no-music
e2e_wait_log_lines x11 "idle source: X11 MIT-SCREEN-SAVER, 2 s" 1
e2e_wait_shows x11 1
expect_clock "after 2 s without input"
# The saver is named as the program (its process name is what pgrep and top show).
pgrep -x poromeki | grep -qx "$SHOWN_PID" ||
  e2e_fail "pgrep -x poromeki misses the saver $SHOWN_PID, named '$(cat "/proc/$SHOWN_PID/comm")'"
echo "ok: pgrep -x poromeki finds the saver the watcher started"
input_until_ended xdotool mousemove_relative 200 150
echo "ok: the pointer brings the desktop back"
e2e_wait_shows x11 2
expect_clock "after more idle time"

# An inhibitor taken while the saver shows; a key ends the saver, and the idle time passes.
e2e_bus_helper player screensaver-inhibit test-player
e2e_bus_wait player inhibited
# Another client can neither end it with its cookie nor fill the watcher's table.
cookie=$(grep -o '^inhibited [0-9]*' "$E2E_TMP/player.log" | grep -o '[0-9]*$')
e2e_bus_helper stranger screensaver-client
e2e_bus_wait stranger ready
e2e_bus_command stranger try-uninhibit "$cookie"
grep -q "^uninhibit refused" "$E2E_TMP/stranger.log" ||
  e2e_fail "another client ended the player's inhibitor: $(cat "$E2E_TMP/stranger.log")"
e2e_bus_command stranger inhibit-many 40
grep -q "^inhibit-many: 16 taken, then: .*too many inhibitors" "$E2E_TMP/stranger.log" ||
  e2e_fail "the inhibitors of one client are not bounded: $(cat "$E2E_TMP/stranger.log")"
e2e_end "$BUS_PID_stranger"
echo "ok: only the client that took an inhibitor ends it; a client holds at most 16"
input_until_ended xdotool key a
echo "ok: a key brings the desktop back"
e2e_wait_log_lines x11 "idle, but inhibited (org.freedesktop.ScreenSaver, by test-player)" 1
[ "$(e2e_shows x11)" -eq 2 ] || e2e_fail "the saver showed although inhibited"
echo "ok: an org.freedesktop.ScreenSaver inhibitor keeps the saver away"
# The player goes (its connection leaves the bus): the idle session gets its saver.
e2e_end "$BUS_PID_player"
e2e_wait_shows x11 3
expect_clock "once the inhibiting program has gone"
e2e_watcher_ends x11

# Started by a launcher that ignores SIGCHLD (which lasts through exec): the watcher still sees
# its saver close on input, and shows it again after the next idle time.
e2e_spawn_logged_as_user "$E2E_TMP/ignored.log" /usr/bin/python3 -c \
  'import os, signal, sys; signal.signal(signal.SIGCHLD, signal.SIG_IGN); os.execv(sys.argv[1], sys.argv[1:])' \
  "$E2E_POROMEKI" --verbose --idle 2 --settings "$ini" --no-music
WATCHER_PID=$E2E_SPAWNED
e2e_wait_shows ignored 1
input_until_ended xdotool mousemove_relative -- -200 -150
e2e_wait_log_lines ignored "the saver ended (status 0)" 1
e2e_wait_shows ignored 2
expect_clock "after more idle time, started with SIGCHLD ignored"
e2e_watcher_ends ignored

# Killed outright, the watcher leaves no saver behind.
e2e_start_watcher killed --idle 2 --settings "$ini" --no-music
e2e_wait_shows killed 1
kill -KILL "$WATCHER_PID"
{ wait "$WATCHER_PID"; } 2>/dev/null || true
e2e_wait_for 20 e2e_gone "$SHOWN_PID" || e2e_fail "the saver outlived the killed watcher"
echo "ok: a killed watcher leaves no saver"

# One watcher per session: a new one replaces the running one; --idle-stop ends it.
e2e_start_watcher first --idle 600 --no-music
first=$WATCHER_PID
e2e_wait_log_lines first "idle source" 1
e2e_start_watcher second --idle 600 --no-music
e2e_wait_log_lines second "idle source" 1
e2e_gone "$first" || e2e_fail "the first watcher still runs beside the second"
# The first one left the bus before the second came: the second serves the inhibitors.
grep -q "offering org.freedesktop.ScreenSaver's inhibitors" "$E2E_TMP/second.log" ||
  e2e_fail "the second watcher does not offer the inhibitors: $(cat "$E2E_TMP/second.log")"
# check_answers STATUS TEXT [ENV...]: --idle 2 --check as the user (with ENV) exits with STATUS,
# saying exactly TEXT.
check_answers() {
  local want=$1 text=$2 status=0
  shift 2
  e2e_as_user env "$@" "$E2E_POROMEKI" --idle 2 --check --no-music >"$E2E_TMP/check.log" 2>&1 ||
    status=$?
  [ "$status" -eq "$want" ] && [ "$(cat "$E2E_TMP/check.log")" = "$text" ] ||
    e2e_fail "--check $* (status $status): $(cat "$E2E_TMP/check.log")"
}
check_answers 0 ""
e2e_alive "$WATCHER_PID" || e2e_fail "--check ended the running watcher"
check_answers 1 "poromeki: --idle: XDG_RUNTIME_DIR is not set: no place for the session's watcher" \
  -u XDG_RUNTIME_DIR
check_answers 1 "poromeki: --idle: no idle source in this session: cannot open the X display" \
  -u DISPLAY
e2e_alive "$WATCHER_PID" || e2e_fail "--check ended the running watcher"
echo "ok: --check answers 0 beside the running watcher, 1 and the reason without a runtime directory or a display"
# Three watchers started at the same moment (released together by a starter that then reports
# how each ended) all end the running one; exactly one of them runs then, and the others say
# which (none says that the ended watcher did not end).
replaced=$WATCHER_PID
for n in 0 1 2; do
  : >"$E2E_TMP/trio-$n.log"
  [ "$(id -u)" -ne 0 ] || chown "$E2E_USER:" "$E2E_TMP/trio-$n.log"
done
e2e_spawn_logged_as_user "$E2E_TMP/trio.log" /usr/bin/python3 -c '
import os, sys
program, folder = sys.argv[1], sys.argv[2]
ready, go = os.pipe()
pids = []
for n in range(3):
    pid = os.fork()
    if pid == 0:
        os.close(go)
        os.read(ready, 1)  # until the starter closes its end
        log = os.open("%s/trio-%d.log" % (folder, n), os.O_WRONLY | os.O_TRUNC)
        os.dup2(log, 1)
        os.dup2(log, 2)
        os.execv(program, [program, "--verbose", "--idle", "600", "--no-music"])
    pids.append(pid)
print("started", *pids, flush=True)
os.close(go)
for _ in pids:
    pid, status = os.wait()
    print("ended", pid, os.waitstatus_to_exitcode(status), flush=True)
' "$E2E_POROMEKI" "$E2E_TMP"
e2e_wait_for 20 grep -q "^started" "$E2E_TMP/trio.log" || e2e_fail "the starter: $(cat "$E2E_TMP/trio.log")"
read -r -a trio <<<"$(grep "^started" "$E2E_TMP/trio.log" | cut -d' ' -f2-)"
e2e_track "${trio[@]}"
trio_settled() { [ "$(grep -c "^ended" "$E2E_TMP/trio.log")" -eq 2 ]; }
e2e_wait_for 40 trio_settled || e2e_fail "three watchers at once: $(cat "$E2E_TMP"/trio*.log)"
e2e_gone "$replaced" || e2e_fail "the watcher the three replaced still runs"
WATCHER_PID=""
for n in 0 1 2; do
  pid=${trio[$n]}
  log="$E2E_TMP/trio-$n.log"
  if ! grep -q "^ended $pid " "$E2E_TMP/trio.log"; then
    e2e_alive "$pid" || e2e_fail "watcher $pid of three is neither running nor ended"
    WATCHER_PID=$pid
    continue
  fi
  ! grep -q "did not end" "$log" && grep -q "^ended $pid 0$" "$E2E_TMP/trio.log" ||
    e2e_fail "watcher $pid of three ($(grep "^ended $pid " "$E2E_TMP/trio.log")): $(cat "$log")"
  # The one it names is one of the three (which may have been replaced since by another one).
  if named=$(grep -o "another watcher (pid [0-9]*" "$log" | grep -o '[0-9]*$'); then
    [[ " ${trio[*]} " == *" $named "* ]] || e2e_fail "watcher $pid names pid $named: $(cat "$log")"
  fi
done
[ "$(e2e_pid_file_names)" = "$WATCHER_PID" ] ||
  e2e_fail "the pid file names '$(e2e_pid_file_names)', not the running watcher $WATCHER_PID"
echo "ok: of three watchers started at once one runs (pid $WATCHER_PID); the others: $(grep -h "another watcher\|ending the running" "$E2E_TMP"/trio-*.log | tr '\n' '|')"
e2e_as_user "$E2E_POROMEKI" --idle-stop || e2e_fail "--idle-stop failed"
e2e_wait_for 20 e2e_gone "$WATCHER_PID" || e2e_fail "--idle-stop did not end the watcher"
e2e_as_user "$E2E_POROMEKI" --idle-stop || e2e_fail "--idle-stop without a watcher failed"
# With no watcher, a check does not take the session's inhibitors for its moment on the bus.
e2e_as_user "$E2E_POROMEKI" --idle 2 --check --verbose >"$E2E_TMP/check.log" 2>&1 ||
  e2e_fail "--check --verbose: $(cat "$E2E_TMP/check.log")"
grep -q "idle source: X11 MIT-SCREEN-SAVER" "$E2E_TMP/check.log" &&
  ! grep -q "offering" "$E2E_TMP/check.log" ||
  e2e_fail "--check offered the inhibitors: $(cat "$E2E_TMP/check.log")"
echo "ok: a new watcher replaces the running one (and its inhibitors); --idle-stop ends it, and succeeds with none"

# refuses_runtime NAME TEXT CMD...: CMD (--idle or --idle-stop) exits non-zero saying TEXT.
refuses_runtime() {
  local name=$1 text=$2 status=0
  shift 2
  # (bounded: a watcher that takes what it should refuse runs on)
  e2e_as_user timeout 30 "$E2E_POROMEKI" "$@" >"$E2E_TMP/$name.log" 2>&1 || status=$?
  [ "$status" -ne 0 ] && grep -qF -- "$text" "$E2E_TMP/$name.log" ||
    e2e_fail "$name: $* (status $status): $(cat "$E2E_TMP/$name.log")"
  echo "ok: $name: $(cat "$E2E_TMP/$name.log")"
}
# A link planted at the pid file is never followed: its target stays as it was.
run_dir="$XDG_RUNTIME_DIR/poromeki"
printf 'keep me\n' >"$E2E_TMP/precious"
chmod 0666 "$E2E_TMP/precious"
rm -f "$run_dir/idle.pid"
ln -s "$E2E_TMP/precious" "$run_dir/idle.pid"
refuses_runtime linked-pid "$run_dir/idle.pid is a symbolic link: refused" --idle 2 --no-music
refuses_runtime linked-pid-stop "$run_dir/idle.pid is a symbolic link: refused" --idle-stop
[ "$(cat "$E2E_TMP/precious")" = "keep me" ] || e2e_fail "the link's target was changed"
rm "$run_dir/idle.pid"
# Nor a hard link: the file it names, the user's own, keeps its contents.
[ "$(id -u)" -ne 0 ] || chown "$E2E_USER:" "$E2E_TMP/precious"
ln "$E2E_TMP/precious" "$run_dir/idle.pid"
refuses_runtime hard-linked-pid "$run_dir/idle.pid has another name (a hard link): refused" \
  --idle 2 --no-music
refuses_runtime hard-linked-pid-stop "$run_dir/idle.pid has another name (a hard link): refused" \
  --idle-stop
[ "$(cat "$E2E_TMP/precious")" = "keep me" ] || e2e_fail "the hard link's file was changed"
rm "$run_dir/idle.pid"
# A runtime directory open to others, or another user's, is refused.
chmod 0777 "$run_dir"
refuses_runtime open-dir "$run_dir is open to other users (mode 0777): refused" --idle 2 --no-music
chmod 0700 "$run_dir"
if [ "$(id -u)" -eq 0 ]; then
  chown root: "$run_dir"
  refuses_runtime foreign-dir "$run_dir belongs to another user: refused" --idle 2 --no-music
  chown "$E2E_USER:" "$run_dir"
fi
[ ! -e "$run_dir/idle.pid" ] || e2e_fail "a refused watcher made its pid file"
# A pid file whose lock another program holds names that program, or a -window run of the saver
# (called poromeki as a watcher is): --idle-stop signals neither.
e2e_spawn_logged_as_user "$E2E_TMP/window.log" "$E2E_POROMEKI" -window --no-music --verbose
window=$E2E_SPAWNED
e2e_wait_for 20 grep -q "first tick" "$E2E_TMP/window.log" ||
  e2e_fail "the -window run did not start: $(cat "$E2E_TMP/window.log")"
for named in self "$window"; do
  e2e_spawn_logged_as_user "$E2E_TMP/holder.log" /usr/bin/python3 -c '
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o600)
fcntl.flock(fd, fcntl.LOCK_EX)
pid = os.getpid() if sys.argv[2] == "self" else int(sys.argv[2])
os.write(fd, b"%d\n" % pid)
print("locked", flush=True)
time.sleep(600)' "$run_dir/idle.pid" "$named"
  holder=$E2E_SPAWNED
  [ "$named" != self ] || named=$holder
  e2e_wait_for 20 grep -q locked "$E2E_TMP/holder.log" || e2e_fail "no lock: $(cat "$E2E_TMP/holder.log")"
  refuses_runtime foreign-pid "the running watcher (pid $named) did not end" --idle-stop
  e2e_alive "$holder" && e2e_alive "$window" ||
    e2e_fail "--idle-stop signalled the program its pid file named ($named)"
  e2e_end "$holder"
  rm "$run_dir/idle.pid"
done
e2e_end "$window"
echo "ok: --idle-stop leaves a -window run of the saver alone"

# refuses NAME TEXT: --idle exits non-zero saying TEXT, in a log of its own (not the log of the
# daemon it runs beside, which that daemon still writes).
refuses() {
  local status=0
  e2e_as_user "$E2E_POROMEKI" --idle 2 --no-music >"$E2E_TMP/refusal-$1.log" 2>&1 || status=$?
  [ "$status" -ne 0 ] || e2e_fail "--idle ran beside $2"
  grep -F "$2" "$E2E_TMP/refusal-$1.log" | grep -qF "already manages" ||
    e2e_fail "$1: $(cat "$E2E_TMP/refusal-$1.log")"
  echo "ok: beside $2 --idle refuses: $(cat "$E2E_TMP/refusal-$1.log")"
  # --check says the same in one line of its own, and starts nothing.
  status=0
  e2e_as_user "$E2E_POROMEKI" --idle 2 --check --no-music >"$E2E_TMP/$1-check.log" 2>&1 ||
    status=$?
  [ "$status" -eq 1 ] && [ "$(wc -l <"$E2E_TMP/$1-check.log")" -eq 1 ] &&
    grep -F "poromeki: --idle: $2" "$E2E_TMP/$1-check.log" | grep -qF "already manages" ||
    e2e_fail "$1: --check (status $status): $(cat "$E2E_TMP/$1-check.log")"
  flock -n "$XDG_RUNTIME_DIR/poromeki/idle.pid" true || e2e_fail "a watcher runs beside $2"
}
for name in org.mate.ScreenSaver org.xfce.ScreenSaver; do
  helper=${name//./_}
  e2e_bus_helper "$helper" own "$name"
  e2e_bus_wait "$helper" owned
  case $name in
    org.mate.*) refuses mate "MATE's screen saver" ;;
    *) refuses xfce "Xfce's screen saver" ;;
  esac
  pid_var="BUS_PID_$helper"
  e2e_end "${!pid_var}"
done
e2e_spawn_logged_as_user "$E2E_TMP/xscreensaver.log" env DBUS_SESSION_BUS_ADDRESS= \
  xscreensaver -no-splash
daemon=$E2E_SPAWNED
e2e_wait_for 20 e2e_as_user xscreensaver-command -version >/dev/null 2>&1 ||
  e2e_fail "the XScreenSaver daemon does not answer: $(cat "$E2E_TMP/xscreensaver.log")"
refuses xscreensaver "the XScreenSaver daemon"
# The refusal is a command-line message: in the user's language.
while IFS='|' read -r lang expected; do
  status=0
  e2e_as_user env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG="$lang" "$E2E_POROMEKI" --idle 2 \
    --no-music >"$E2E_TMP/refusal.log" 2>&1 || status=$?
  [ "$status" -ne 0 ] && [ "$(cat "$E2E_TMP/refusal.log")" = "poromeki: --idle: $expected" ] ||
    e2e_fail "beside the daemon under LANG=$lang (status $status): $(cat "$E2E_TMP/refusal.log")"
done <<'CASES'
ja_JP.UTF-8|このセッションのスクリーンセーバーは既に XScreenSaver デーモン が管理しています。代わりにその設定で poromeki を選んでください
C.UTF-8|the XScreenSaver daemon already manages this session's screen saver; choose poromeki in its settings instead
CASES
echo "ok: the refusal is in Japanese under LANG=ja_JP.UTF-8, in English under C.UTF-8"
e2e_end "$daemon"

# The program removed (here renamed away) under a running watcher: it ends, saying so, and starts
# no saver of a program that is gone.
rm -f "$run_dir/idle.pid"  # (flock, run by root above, made it root's)
mkdir -m 0755 "$E2E_TMP/bin"
cp "$E2E_POROMEKI" "$E2E_TMP/bin/poromeki"
e2e_spawn_logged_as_user "$E2E_TMP/removed.log" "$E2E_TMP/bin/poromeki" --verbose --idle 2 \
  --no-music
WATCHER_PID=$E2E_SPAWNED
e2e_wait_log_lines removed "idle source" 1
shows=$(e2e_shows removed)
mv "$E2E_TMP/bin/poromeki" "$E2E_TMP/bin/poromeki.old"
e2e_wait_for 30 e2e_gone "$WATCHER_PID" ||
  e2e_fail "the watcher runs on without its program: $(tail -5 "$E2E_TMP/removed.log")"
status=0
wait "$WATCHER_PID" || status=$?
grep -qF "this program ($E2E_TMP/bin/poromeki) has been removed, renamed or replaced: the watcher ends" \
  "$E2E_TMP/removed.log" && [ "$status" -eq 1 ] ||
  e2e_fail "the watcher of a removed program (status $status): $(tail -5 "$E2E_TMP/removed.log")"
[ "$(e2e_shows removed)" -eq "$shows" ] || e2e_fail "a saver was started after the program was removed"
[ -z "$(e2e_pid_file_names)" ] || e2e_fail "the pid file still names $(e2e_pid_file_names)"
echo "ok: a watcher whose program is removed ends: $(grep -F "this program" "$E2E_TMP/removed.log")"

# The X server ends and starts again on the same display (a session's server restarted): the
# watcher waits for it, and carries on showing the saver; when it does not come back within a
# minute, the watcher ends with a message and its pid file emptied.
e2e_start_own_xvfb 1280x720x24
DISPLAY=$OWN_DISPLAY e2e_start_watcher restart --idle 2 --settings "$ini" --no-music
e2e_wait_shows restart 1
e2e_restart_own_xvfb
e2e_wait_log_lines restart "the idle source (X11 MIT-SCREEN-SAVER) has gone: waiting up to 60 s" 1
e2e_wait_log_lines restart "the idle source (X11 MIT-SCREEN-SAVER) is back" 1
e2e_alive "$WATCHER_PID" || e2e_fail "the watcher ended with its X server"
e2e_wait_shows restart 2
DISPLAY=$OWN_DISPLAY expect_clock "after the X server came back"
[ "$(e2e_pid_file_names)" = "$WATCHER_PID" ] || e2e_fail "the pid file names '$(e2e_pid_file_names)'"
echo "ok: the watcher outlives its X server and shows the saver on the one started again"
e2e_end_own_xvfb
e2e_wait_for 90 e2e_gone "$WATCHER_PID" ||
  e2e_fail "the watcher waits on for a server that does not come back"
status=0
wait "$WATCHER_PID" || status=$?
e2e_wait_log_lines restart "has gone and did not come back: the watcher ends" 1
[ "$status" -eq 1 ] || e2e_fail "the watcher without its X server ended with status $status"
[ -z "$(e2e_pid_file_names)" ] || e2e_fail "the ended watcher left its pid $(e2e_pid_file_names)"
echo "ok: without its X server for a minute the watcher ends, its pid file emptied"

# GNOME Shell restarted on Xorg: Mutter's idle monitor (a stand-in on the session bus) leaves the
# bus and comes back; the watcher waits for its name and carries on with the new one.
e2e_bus_helper monitor1 idle-monitor
e2e_bus_wait monitor1 owned
e2e_start_watcher mutter --idle 2 --settings "$ini" --no-music
e2e_wait_log_lines mutter "idle source: GNOME Mutter IdleMonitor, 2 s" 1
e2e_bus_wait monitor1 idle-watch
e2e_bus_command monitor1 idle
e2e_wait_shows mutter 1
e2e_bus_wait monitor1 active-watch
e2e_bus_command monitor1 active
e2e_wait_for 20 e2e_gone "$SHOWN_PID" || e2e_fail "the monitor's user-active watch did not end the saver"
e2e_end "$BUS_PID_monitor1"
e2e_wait_log_lines mutter "the idle source (GNOME Mutter IdleMonitor) has gone: waiting up to 60 s" 1
e2e_bus_helper monitor2 idle-monitor
e2e_bus_wait monitor2 owned
e2e_wait_log_lines mutter "the idle source (GNOME Mutter IdleMonitor) is back" 1
e2e_bus_wait monitor2 idle-watch
e2e_bus_command monitor2 idle
e2e_wait_shows mutter 2
expect_clock "after Mutter's idle monitor came back"
e2e_watcher_ends mutter
echo "ok: the watcher outlives Mutter's idle monitor and carries on with the one that comes back"
