#!/usr/bin/env bash
# Shared parts of the idle watcher's end-to-end tests (poromeki --idle): a private session bus,
# the bus helpers of idle_bus.py (inhibitors, a session-manager stand-in, names owned), and the
# watcher as the test user with its log.
#
#   source tests/e2e/wayland_lib.sh   # or lib.sh, then e2e_test_user
#   source tests/e2e/idle_lib.sh
#   e2e_session_bus
#   e2e_start_watcher NAME --idle 2 ...
#   e2e_wait_shows NAME 1            # the first saver run has ticked

# e2e_session_bus: a session bus of the test's own, as the test user; exports
# DBUS_SESSION_BUS_ADDRESS.
e2e_session_bus() {
  local dir="$E2E_TMP/bus.d"
  mkdir -m 0700 "$dir"
  [ "$(id -u)" -ne 0 ] || chown "$E2E_USER:" "$dir"
  e2e_spawn_logged_as_user "$E2E_TMP/dbus.log" dbus-daemon --session --nofork --nopidfile \
    --address="unix:path=$dir/bus"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus"
  e2e_wait_for 20 test -S "$dir/bus" || e2e_fail "no session bus: $(cat "$E2E_TMP/dbus.log")"
}

# e2e_bus_helper NAME ROLE ARGS...: starts idle_bus.py ROLE ARGS as the test user (with Debian's
# python3, which has python3-gi); its commands go through e2e_bus_command NAME, its output is in
# $E2E_TMP/NAME.log; BUS_PID_NAME is its pid.
e2e_bus_helper() {
  local name=$1 fifo="$E2E_TMP/$1.in" fd
  shift
  mkfifo "$fifo"
  exec {fd}<>"$fifo"
  E2E_SPAWN_INPUT=/dev/fd/$fd e2e_spawn_logged_as_user "$E2E_TMP/$name.log" \
    /usr/bin/python3 "$E2E_ROOT/tests/e2e/idle_bus.py" "$@"
  printf -v "BUS_FD_$name" %s "$fd"
  printf -v "BUS_PID_$name" %s "$E2E_SPAWNED"
}

# e2e_bus_wait NAME TEXT [SECONDS]: waits until the helper's output has a line starting with TEXT.
e2e_bus_wait() {
  e2e_wait_for "${3:-20}" grep -q "^$2" "$E2E_TMP/$1.log" ||
    e2e_fail "the bus helper $1 did not say '$2': $(cat "$E2E_TMP/$1.log")"
}

# e2e_bus_command NAME COMMAND...: one command to the helper; returns once it is done.
e2e_bus_command() {
  local name=$1 before fd_var="BUS_FD_$1"
  shift
  before=$(grep -c '^\(done\|error\)' "$E2E_TMP/$name.log" || true)
  echo "$*" >&"${!fd_var}"
  e2e_wait_for 20 e2e_bus_answered "$name" "$before" ||
    e2e_fail "the bus helper $name did not do '$*': $(cat "$E2E_TMP/$name.log")"
  ! tail -1 "$E2E_TMP/$name.log" | grep -q '^error' ||
    e2e_fail "the bus helper $name: '$*': $(tail -1 "$E2E_TMP/$name.log")"
}

e2e_bus_answered() {
  [ "$(grep -c '^\(done\|error\)' "$E2E_TMP/$1.log" || true)" -gt "$2" ]
}

# e2e_end PID: ends a process the test started and waits until it has gone.
e2e_end() {
  kill -TERM "$1" 2>/dev/null || true
  e2e_wait_for 20 e2e_gone "$1" || e2e_fail "process $1 did not end"
}

# e2e_start_watcher NAME ARGS...: poromeki --verbose ARGS as the test user, its output in
# $E2E_TMP/NAME.log; sets WATCHER_PID.
e2e_start_watcher() {
  local name=$1
  shift
  e2e_spawn_logged_as_user "$E2E_TMP/$name.log" "$E2E_POROMEKI" --verbose "$@"
  WATCHER_PID=$E2E_SPAWNED
}

# e2e_shows NAME: how many saver runs the watcher has started; e2e_ticked NAME: how many of
# them have drawn their first tick.
e2e_shows() {
  grep -c "showing the saver" "$E2E_TMP/$1.log" || true
}
e2e_ticked() {
  grep -c "first tick" "$E2E_TMP/$1.log" || true
}
e2e_ticked_at_least() {
  [ "$(e2e_ticked "$1")" -ge "$2" ]
}

# e2e_wait_shows NAME N [SECONDS]: waits until the Nth saver run has ticked; sets SHOWN_PID to
# the running saver's pid.
e2e_wait_shows() {
  e2e_wait_for "${3:-30}" e2e_ticked_at_least "$1" "$2" ||
    e2e_fail "$1: no saver run number $2: $(tail -${E2E_LOG_LINES:-20} "$E2E_TMP/$1.log")"
  SHOWN_PID=$(grep -o 'showing the saver (pid [0-9]*' "$E2E_TMP/$1.log" | tail -1 | grep -o '[0-9]*$')
  [ -n "$SHOWN_PID" ] || e2e_fail "$1: the log names no saver"
}

# e2e_log_lines NAME TEXT: how many lines of the log hold TEXT.
e2e_log_lines() {
  grep -c -- "$2" "$E2E_TMP/$1.log" || true
}
e2e_log_lines_at_least() {
  [ "$(e2e_log_lines "$1" "$2")" -ge "$3" ]
}

# e2e_wait_log_lines NAME TEXT N [SECONDS]: waits until N lines of the log hold TEXT.
e2e_wait_log_lines() {
  e2e_wait_for "${4:-30}" e2e_log_lines_at_least "$1" "$2" "$3" ||
    e2e_fail "$1: not $3 lines with '$2': $(tail -20 "$E2E_TMP/$1.log")"
}

# e2e_watcher_ends NAME: SIGTERM ends the watcher with status 0 and the saver it shows; no
# process is left below it.
e2e_watcher_ends() {
  local saver=${SHOWN_PID:-}
  kill -TERM "$WATCHER_PID"
  e2e_wait_for 20 e2e_gone "$WATCHER_PID" || e2e_fail "$1: SIGTERM did not end the watcher"
  wait "$WATCHER_PID" || e2e_fail "$1: the watcher's exit status was $?"
  if [ -n "$saver" ]; then
    e2e_gone "$saver" || e2e_fail "$1: the saver $saver outlived the watcher"
  fi
  echo "ok: $1: SIGTERM ends the watcher and its saver"
}

# e2e_sway_has_app APP_ID: sway shows a window of that app_id.
e2e_sway_has_app() {
  e2e_swaymsg -t get_tree 2>/dev/null | grep -q "\"app_id\": \"$1\""
}

# e2e_start_own_xvfb WxHxD: an Xvfb of the test's own that e2e_restart_own_xvfb can end and start
# again on the same display (as a session's X server restarted); sets OWN_DISPLAY and
# OWN_XVFB_PID. e2e_end_own_xvfb ends it. Its number is taken far above the ones -displayfd
# hands out (the lowest free), so that no other test's server takes it while it is down.
e2e_start_own_xvfb() {
  OWN_XVFB_GEOMETRY=$1
  local n attempt
  for ((attempt = 0; attempt < 20; attempt++)); do
    n=$((600 + RANDOM % 300))
    [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ] || continue
    OWN_DISPLAY=":$n"
    e2e_run_own_xvfb && return 0
  done
  e2e_fail "no Xvfb of the test's own: $(tail -5 "$E2E_TMP/own-xvfb.log")"
}
e2e_run_own_xvfb() {
  Xvfb "$OWN_DISPLAY" -screen 0 "$OWN_XVFB_GEOMETRY" -nolisten tcp -noreset \
    2>>"$E2E_TMP/own-xvfb.log" &
  OWN_XVFB_PID=$!
  e2e_track "$OWN_XVFB_PID"
  e2e_wait_for 20 e2e_own_xvfb_answers || return 1
  DISPLAY=$OWN_DISPLAY xhost + >/dev/null
}
e2e_own_xvfb_answers() {
  e2e_alive "$OWN_XVFB_PID" && DISPLAY=$OWN_DISPLAY xdpyinfo >/dev/null 2>&1
}
e2e_end_own_xvfb() {
  kill -TERM "$OWN_XVFB_PID"
  e2e_wait_for 20 e2e_gone "$OWN_XVFB_PID" || e2e_fail "Xvfb $OWN_XVFB_PID did not end"
  wait "$OWN_XVFB_PID" 2>/dev/null || true
}
e2e_restart_own_xvfb() {
  e2e_end_own_xvfb
  e2e_run_own_xvfb ||
    e2e_fail "Xvfb did not start again on $OWN_DISPLAY: $(tail -5 "$E2E_TMP/own-xvfb.log")"
}

# e2e_pid_file_names: what the session's pid file names (empty when it names nobody).
e2e_pid_file_names() {
  tr -d '\n' <"$XDG_RUNTIME_DIR/poromeki/idle.pid"
}
