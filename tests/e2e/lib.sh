#!/usr/bin/env bash
# Shared set-up for the end-to-end tests: a private Xvfb display and a private Wine prefix per
# test, so tests run side by side without sharing a settings file, a wineserver or a screen.
#
#   source tests/e2e/lib.sh
#   e2e_start_xvfb 1024x768x24      # sets DISPLAY
#   e2e_wine_prefix                 # sets WINEPREFIX (a fresh prefix, Japanese locale)
#   ... wine "$POROMEKI_SCR" /s ...
# Every test has its own XDG_RUNTIME_DIR (mode 0700, under its temporary folder), so tests share no
# session lock, socket or watcher with each other or with the session that runs them, and reaches
# neither that session's bus nor its displays; a test that starts a server of its own (sway,
# PulseAudio, a bus) may set another.
# Everything started here is ended when the script exits. A test that fails keeps its temporary
# folder (its logs and screenshots; the Wine prefix is removed) and prints its logs' last lines;
# E2E_KEEP=1 keeps it after a success too. A test that must end something of its own adds a
# function to E2E_END_HOOKS rather than a trap of its own, so the test's status is kept.

E2E_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
E2E_BUILD=${POROMEKI_BUILD_DIR:-$E2E_ROOT/build}
E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/poromeki-e2e.XXXXXX")
E2E_RUNTIME_DIR="$E2E_TMP/xdg-runtime"
mkdir -m 0700 "$E2E_RUNTIME_DIR"
if [ -z "${E2E_GNOME_INSIDE:-}" ]; then
  # Not the session that runs the test either: its bus and its displays are out of reach (a test
  # starts the ones it needs). Inside a session the test made itself (gnome_lib.sh), that
  # session's own are kept.
  export XDG_RUNTIME_DIR="$E2E_RUNTIME_DIR"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_RUNTIME_DIR/no-session-bus"
  unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
fi
E2E_PIDS=()
declare -A E2E_PID_START=()
# Functions the test's end calls before it ends the tracked processes (a server ended its own way,
# processes a test started outside e2e_track).
E2E_END_HOOKS=()

# The start time of a process (clock ticks since boot), empty when it is gone.
e2e_pid_start() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*) }  # the fields after the command name, which may hold spaces
  # shellcheck disable=SC2086
  set -- $stat
  echo "${20}"
}

# e2e_track PID...: processes the test's end ends. Each is remembered with its start time, so that
# a number the system has given to another process since is left alone.
e2e_track() {
  local pid
  for pid in "$@"; do
    E2E_PIDS+=("$pid")
    E2E_PID_START[$pid]=$(e2e_pid_start "$pid")
    [ -n "${E2E_PID_START[$pid]}" ] || E2E_PID_START[$pid]=gone
  done
}

# Ends a tracked process that is still the one it was (a number added to E2E_PIDS by hand is
# ended as it is).
e2e_end_tracked() {
  local pid=$1
  local was=${E2E_PID_START[$pid]:-}
  if [ -n "$was" ] && [ "$(e2e_pid_start "$pid")" != "$was" ]; then
    return 0
  fi
  kill "$pid" 2>/dev/null || true
}

e2e_cleanup() {
  local status=$?
  if [ -n "${WINEPREFIX:-}" ] && [ -d "${WINEPREFIX:-}" ]; then
    wineserver -k >/dev/null 2>&1 || true
  fi
  local hook
  for hook in "${E2E_END_HOOKS[@]}"; do "$hook" || true; done
  # The last started first: clients end before the servers they are connected to.
  local i
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do e2e_end_tracked "${E2E_PIDS[$i]}"; done
  local pid
  for pid in "${E2E_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -z "${E2E_KEEP:-}" ] && { [ "$status" -eq 0 ] || [ "$status" -eq 77 ]; }; then
    rm -rf "$E2E_TMP"
    return
  fi
  rm -rf "$E2E_TMP/wineprefix"
  local log
  while IFS= read -r log; do
    echo "--- the last lines of $log:" >&2
    tail -n 15 "$log" | tr -d '\000' >&2
  done < <(find "$E2E_TMP" -maxdepth 3 -type f -name '*.log' -size +0 2>/dev/null | sort)
  echo "e2e: exit status $status; the test's files are kept in $E2E_TMP" >&2
}
trap e2e_cleanup EXIT

e2e_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Starts Xvfb with one screen of the given geometry (WxHxDEPTH) on a free display number.
e2e_start_xvfb() {
  local geometry=${1:-1024x768x24}
  local fifo="$E2E_TMP/displayfd"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp -noreset 3>"$fifo" 2>"$E2E_TMP/xvfb.log" &
  e2e_track $!
  local number
  read -r number <"$fifo" || e2e_fail "Xvfb did not start: $(cat "$E2E_TMP/xvfb.log")"
  export DISPLAY=":$number"
  unset WAYLAND_DISPLAY  # the saver's own windows would otherwise go to a Wayland session
}

# e2e_start_xephyr [-extension NAME]... WxH...: a nested Xephyr server with Xinerama, one head per
# geometry side by side from the left, shown on the current display (an Xvfb); sets DISPLAY to it.
# Leading options go to Xephyr as they are (-extension RANDR: Wine then sees the heads as monitors).
e2e_start_xephyr() {
  local screens=() geometry
  while [ "${1:-}" = -extension ]; do
    screens+=("$1" "$2")
    shift 2
  done
  for geometry in "$@"; do screens+=(-screen "$geometry"); done
  local fifo="$E2E_TMP/xephyr-displayfd"
  mkfifo "$fifo"
  Xephyr +xinerama "${screens[@]}" -displayfd 3 -nolisten tcp -noreset 3>"$fifo" \
    2>"$E2E_TMP/xephyr.log" &
  e2e_track $!
  local number
  read -r number <"$fifo" || e2e_fail "Xephyr did not start: $(cat "$E2E_TMP/xephyr.log")"
  export DISPLAY=":$number"
}

# The template prefix is made once per build tree (about ten seconds); each test gets a copy
# whose files are hard links, except the registry, which Wine rewrites.
e2e_wine_template() {
  local template="$E2E_BUILD/wine-template"
  (
    flock 9
    if [ ! -f "$template/.ready" ]; then
      rm -rf "$template"
      WINEARCH=win32 WINEPREFIX="$template" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
        LC_ALL=ja_JP.UTF-8 DISPLAY= wineboot --init >/dev/null 2>&1
      WINEPREFIX="$template" wineserver -w
      touch "$template/.ready"
    fi
  ) 9>"$E2E_BUILD/wine-template.lock"
  echo "$template"
}

e2e_wine_prefix() {
  local template
  template=$(e2e_wine_template)
  local prefix="$E2E_TMP/wineprefix"
  cp -al "$template" "$prefix"
  local reg
  for reg in "$prefix"/*.reg "$prefix"/drive_c/windows/*.ini; do
    [ -e "$reg" ] && cp --remove-destination "$template/${reg#"$prefix"/}" "$reg"
  done
  rm -f "$prefix/.ready"
  export WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export E2E_WINDOWS_DIR="$prefix/drive_c/windows"
}

# Waits up to N seconds (default 10) for a command to succeed.
e2e_wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# e2e_wait_for_log FILE REGEX [SECONDS]: waits up to SECONDS (default 10) for a line of FILE (a
# program's log) that matches the extended regular expression REGEX.
e2e_wait_for_log() {
  local file=$1 regex=$2 seconds=${3:-10}
  e2e_wait_for "$seconds" grep -qsE -- "$regex" "$file"
}

# e2e_wait_until_pass SECONDS CHECK...: runs CHECK (a command that ends the test with e2e_fail
# when what it looks at is wrong) again and again, each time in a subshell with its complaints
# silenced, until it passes; at the deadline once more as it is, so its complaint is the test's.
# For a state shown a moment after the program said so (a screenshot, a window manager's tree).
e2e_wait_until_pass() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  while [ $SECONDS -lt $deadline ]; do
    ("$@") 2>/dev/null && return 0
    sleep 0.2
  done
  "$@"
}

# --- The Linux saver -------------------------------------------------------------------------

# e2e_linux_settings FILE MODE INTERVAL STEP MUSIC FIRE [BGMFILE]: writes a settings file in
# code page 932 with the six keys.
e2e_linux_settings() {
  local file=$1 mode=$2 interval=$3 step=$4 music=$5 fire=$6 bgm=${7:-ポロメキ.mid}
  mkdir -p "$(dirname "$file")"
  printf '[時刻表示]\r\n１２時間表示=%s\r\n[表示間隔]\r\nインターバル(*100msec)=%s\r\n[移動距離]\r\n横方向(*32Pixel)=%s\r\n[ＢＧＭ]\r\nＢＧＭあり=%s\r\nＢＧＭタイトル=%s\r\n[ぴもすけの踊り方]\r\n毎時００分に火を噴く=%s\r\n' \
    "$mode" "$interval" "$step" "$music" "$bgm" "$fire" | iconv -f UTF-8 -t CP932 >"$file"
}

# e2e_clock_texts MODE T0 T1: the texts poromeki-read-clock gives for every second from T0 - 1
# to T1 (epoch seconds), one a line, in the layout MODE (1, 2, other).
e2e_clock_texts() {
  local mode=$1 t
  local format='%k:%M'
  case $mode in
    1) format='%l:%M:%S %p' ;;
    2) format='%k:%M:%S' ;;
  esac
  for ((t = $2 - 1; t <= $3; t++)); do LC_ALL=C date -d "@$t" +"$format"; done
}

# e2e_clock_in_each NAME GEOMETRY...: a screenshot of the root window, cut to each rectangle (a
# monitor or a head, WxH+X+Y); each piece shows a whole clock of the current time. A moving clock
# may be caught between erasing and drawing a tick: a piece is read from up to three screenshots.
e2e_clock_in_each() {
  local name=$1 t0 t1 geometry found at shown attempt
  shift
  for geometry in "$@"; do
    for attempt in 1 2 3; do
      t0=$(date +%s)
      import -window root "$E2E_TMP/$name.png"
      t1=$(date +%s)
      convert "$E2E_TMP/$name.png" -crop "$geometry" +repage "$E2E_TMP/$name-$geometry.png"
      if found=$("$E2E_READ_CLOCK" "$E2E_TMP/$name-$geometry.png" find); then
        shown=$(tail -1 <<<"$found")
        grep -qxF -- "$shown" <<<"$(e2e_clock_texts 3 "$t0" "$t1")" && break
      fi
      [ "$attempt" -lt 3 ] || e2e_fail "$name: no whole clock in $geometry (${found:-none})"
      sleep 0.2
    done
    at=$(head -1 <<<"$found")
    echo "$name: '$shown' at $at in $geometry"
  done
}

# e2e_expect_clock PNG MODE T0 T1 [X Y]: the screenshot shows one of the times of e2e_clock_texts
# with the clock's origin at (X, Y).
e2e_expect_clock() {
  local png=$1 mode=$2 t0=$3 t1=$4 x=${5:-0} y=${6:-0}
  local shown expected
  shown=$("$E2E_READ_CLOCK" "$png" "$x" "$y") || e2e_fail "cannot read $png"
  expected=$(e2e_clock_texts "$mode" "$t0" "$t1")
  if ! grep -qxF -- "$shown" <<<"$expected"; then
    e2e_fail "the screen shows '$shown', expected one of: $(tr '\n' '|' <<<"$expected")"
  fi
}

# e2e_wait_for_clock SECONDS PNG MODE X Y SHOOT...: takes screenshots ("SHOOT... PNG") until one
# shows a time of layout MODE (one of e2e_clock_texts over the shot) with the clock's origin at
# (X, Y), for up to SECONDS: what was drawn may reach the screen a moment after the saver said so.
e2e_wait_for_clock() {
  local seconds=$1 png=$2 mode=$3 x=$4 y=$5 shown="" t0 t1
  shift 5
  local deadline=$((SECONDS + seconds))
  while :; do
    t0=$(date +%s)
    "$@" "$png"
    t1=$(date +%s)
    shown=$("$E2E_READ_CLOCK" "$png" "$x" "$y" 2>/dev/null) &&
      grep -qxF -- "$shown" <<<"$(e2e_clock_texts "$mode" "$t0" "$t1")" && return 0
    [ $SECONDS -lt $deadline ] || break
    sleep 0.1
  done
  e2e_expect_clock "$png" "$mode" "$t0" "$t1" "$x" "$y"  # says what the screen shows
}

# e2e_expect_clock_at_once NAME SECONDS MODE T0 PNG CELL SHOOT...: the screen shows the clock at
# once: "SHOOT... PNG" takes screenshots, one after another, until one reads (origin at the top
# left, cells of CELL pixels) as a time of layout MODE from T0 (epoch seconds, when the window
# was seen) on; it must come within SECONDS of T0. Meant for a period longer than SECONDS (the
# interval 100, ten seconds), so that only a first tick at once can pass.
e2e_expect_clock_at_once() {
  local name=$1 seconds=$2 mode=$3 t0=$4 png=$5 cell=$6 shown="" seen=""
  shift 6
  while [ "$(date +%s)" -le $((t0 + seconds)) ]; do
    if "$@" "$png" && shown=$("$E2E_READ_CLOCK" "$png" 0 0 "$cell" 2>/dev/null) &&
      grep -qxF -- "$shown" <<<"$(e2e_clock_texts "$mode" "$t0" "$(date +%s)")"; then
      echo "ok: $name: the clock at once: '$shown' (window seen at $(date -d "@$t0" +%T))"
      return 0
    fi
    seen="$seen|$shown"
    sleep 0.1
  done
  e2e_fail "$name: no clock on the screen within $seconds s of its window (read: ${seen:1:200})"
}

# The Linux programs under test: the native build's (POROMEKI_LINUX_BIN) unless told otherwise.
E2E_LINUX_BIN=${POROMEKI_LINUX_BIN:-$E2E_BUILD/linux/bin}
E2E_POROMEKI=${E2E_POROMEKI:-$E2E_LINUX_BIN/poromeki}
E2E_READ_CLOCK=${E2E_READ_CLOCK:-$E2E_LINUX_BIN/poromeki-read-clock}
E2E_TEST_WINDOW=${E2E_TEST_WINDOW:-$E2E_LINUX_BIN/poromeki-test-window}

# e2e_test_window WxH [white|black]: opens a foreign window; sets E2E_WINDOW_ID and
# E2E_WINDOW_CTL (write "resize W H" or "destroy" to it).
e2e_test_window() {
  local fifo="$E2E_TMP/window-$RANDOM"
  mkfifo "$fifo" "$fifo.out"
  "$E2E_TEST_WINDOW" "$@" <"$fifo" >"$fifo.out" &
  e2e_track $!
  exec {E2E_WINDOW_FD}>"$fifo"
  read -r E2E_WINDOW_ID <"$fifo.out" || e2e_fail "the test window did not open"
  E2E_WINDOW_CTL=$fifo
}

# e2e_window_command TEXT: one command to the last test window.
e2e_window_command() {
  echo "$1" >&"$E2E_WINDOW_FD"
}

# e2e_alive PID: the process runs (and is no zombie).
e2e_alive() {
  [ -e "/proc/$1" ] && ! grep -q '^State:.*Z' "/proc/$1/status" 2>/dev/null
}

# e2e_gone PID: the process has ended.
e2e_gone() {
  ! e2e_alive "$1"
}

# --- Programs that refuse to run as root (sway, the XScreenSaver daemon, a sound server) -------

# e2e_test_user: sets E2E_USER to an ordinary user to run them as. Run as root, it is the
# account poromeki-e2e (made once, under a lock, since tests run side by side); run as an
# ordinary user, it is that user. E2E_TMP is opened to it.
e2e_test_user() {
  if [ "$(id -u)" -ne 0 ]; then
    E2E_USER=$(id -un)
    return 0
  fi
  E2E_USER=poromeki-e2e
  (
    flock 9
    id -u "$E2E_USER" >/dev/null 2>&1 || useradd -m -s /bin/bash "$E2E_USER" >/dev/null 2>&1
  ) 9>/tmp/poromeki-e2e-user.lock
  id -u "$E2E_USER" >/dev/null 2>&1 || e2e_fail "cannot make the test user $E2E_USER"
  chmod 0755 "$E2E_TMP"
  # The test's own runtime directory is the user's (the programs check that it is theirs).
  chown "$E2E_USER:" "$E2E_RUNTIME_DIR"
}

# e2e_as_user CMD...: runs CMD as E2E_USER with its own HOME (E2E_USER_HOME when set, e.g. a
# home of the test's own), keeping the rest of the environment (DISPLAY, XDG_RUNTIME_DIR,
# WAYLAND_DISPLAY, ...). Started in the background (`e2e_as_user CMD &`), the subshell becomes
# CMD, so $! is CMD's own pid.
e2e_as_user() {
  local run=()
  if [ "$(id -u)" -eq 0 ]; then
    local home=${E2E_USER_HOME:-}
    [ -n "$home" ] || home=$(getent passwd "$E2E_USER" | cut -d: -f6)
    run=(env HOME="$home" USER="$E2E_USER" LOGNAME="$E2E_USER"
         setpriv --reuid="$E2E_USER" --regid="$E2E_USER" --init-groups --)
  elif [ -n "${E2E_USER_HOME:-}" ]; then
    run=(env HOME="$E2E_USER_HOME")
  fi
  if [ "$BASHPID" != "$$" ]; then
    exec "${run[@]}" "$@"
  fi
  "${run[@]}" "$@"
}

# e2e_spawn_as_user CMD...: CMD in the background as E2E_USER (e2e_as_user), standard input from
# $E2E_SPAWN_INPUT (default /dev/null), output where the caller sends it; E2E_SPAWNED is the
# program's own pid, so a signal reaches the program itself, and the test's end ends it.
e2e_spawn_as_user() {
  e2e_as_user "$@" <"${E2E_SPAWN_INPUT:-/dev/null}" &
  E2E_SPAWNED=$!
  e2e_track $E2E_SPAWNED
}

# e2e_spawn_logged_as_user LOG CMD...: the same, with standard output and error in LOG, which
# exists before anyone reads it.
e2e_spawn_logged_as_user() {
  local log=$1
  shift
  : >"$log"
  e2e_spawn_as_user "$@" >"$log" 2>&1
}
