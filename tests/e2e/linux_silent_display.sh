#!/usr/bin/env bash
# A display server that accepts the connection and never answers holds neither the saver nor the
# idle watcher. A silent Wayland compositor: within a bounded wait each says the compositor did
# not answer and ends with status 1 (-window, -fullscreen, --idle 5 and --idle 5 --check alike),
# and a SIGTERM during that wait ends it at once: with status 0, as in the loop (a check that did
# not finish fails, quietly). A silent X server: the watcher says the X server did not answer and
# ends with status 1, and SIGTERM ends the watcher and the X11 saver at once.
set -euo pipefail
source "$(dirname "$0")/wayland_lib.sh"
e2e_test_user
unset DISPLAY XSCREENSAVER_WINDOW WAYLAND_DISPLAY SWAYSOCK
# No session bus (the watcher would ask it for GNOME's idle monitor first).
export DBUS_SESSION_BUS_ADDRESS=unix:path=$E2E_TMP/no-bus
export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
[ "$(id -u)" -ne 0 ] || chown "$E2E_USER:" "$XDG_RUNTIME_DIR"

# start_silent SOCKET LOG: a server that accepts every connection on SOCKET, keeps it open and
# reads nothing; it writes "accepted N" to LOG at each.
start_silent() {
  /usr/bin/python3 -u - "$1" >"$2" 2>&1 <<'PY' &
import os, socket, sys
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(sys.argv[1])
os.chmod(sys.argv[1], 0o777)
server.listen(8)
print("listening")
held = []
while True:
    connection, _ = server.accept()
    held.append(connection)
    print("accepted", len(held))
PY
  e2e_track $!
  e2e_wait_for 10 grep -q listening "$2" || e2e_fail "the silent server on $1 did not start"
}

# try NAME STATUS_AFTER_SIGTERM MESSAGE LOG ARGS...: ARGS once left to give up on the silent
# server (status 1 and MESSAGE; MESSAGE empty: not tried) and once ended by SIGTERM while it waits.
accepted() { [ "$(grep -c accepted "$1")" -gt "$2" ]; }
try() {
  local name=$1 expected=$2 message=$3 log=$4 how status before
  shift 4
  for how in wait term; do
    [ $how = term ] || [ -n "$message" ] || continue
    before=$(grep -c accepted "$log" || true)
    e2e_start_saver "$name-$how" "$@" --no-music
    e2e_wait_for 10 accepted "$log" "$before" ||
      e2e_fail "$name-$how: no connection: $(cat "$E2E_TMP/$name-$how.log")"
    if [ $how = term ]; then
      kill -TERM "$SAVER_PID"
      e2e_wait_for 10 e2e_gone "$SAVER_PID" ||
        e2e_fail "$name: SIGTERM did not end it while it waits: $(cat "$E2E_TMP/$name-$how.log")"
      status=0
      wait "$SAVER_PID" || status=$?
      [ $status = "$expected" ] ||
        e2e_fail "$name: status $status after SIGTERM: $(cat "$E2E_TMP/$name-$how.log")"
      ! grep -q "did not answer" "$E2E_TMP/$name-$how.log" ||
        e2e_fail "$name: the wait ran out before SIGTERM was obeyed: $(cat "$E2E_TMP/$name-$how.log")"
      echo "ok: $name: SIGTERM ends it while it waits, status $expected"
    else
      e2e_wait_for 30 e2e_gone "$SAVER_PID" ||
        e2e_fail "$name: it still waits for the silent server: $(cat "$E2E_TMP/$name-$how.log")"
      status=0
      wait "$SAVER_PID" || status=$?
      [ $status = 1 ] || e2e_fail "$name: status $status: $(cat "$E2E_TMP/$name-$how.log")"
      grep -Eq "^poromeki: .*$message" "$E2E_TMP/$name-$how.log" ||
        e2e_fail "$name: no message: $(cat "$E2E_TMP/$name-$how.log")"
      echo "ok: $name: $(grep "did not answer" "$E2E_TMP/$name-$how.log"), status 1"
    fi
  done
}

# --- a silent Wayland compositor -----------------------------------------------------------------
start_silent "$XDG_RUNTIME_DIR/wayland-silent" "$E2E_TMP/silent-wayland.log"
export WAYLAND_DISPLAY=wayland-silent
answer="the Wayland compositor did not answer within"
try wayland-window 0 "$answer" "$E2E_TMP/silent-wayland.log" -window
try wayland-fullscreen 0 "$answer" "$E2E_TMP/silent-wayland.log" -fullscreen
try wayland-idle 0 "$answer" "$E2E_TMP/silent-wayland.log" --idle 5
try wayland-idle-check 1 "$answer" "$E2E_TMP/silent-wayland.log" --idle 5 --check
unset WAYLAND_DISPLAY

# --- a silent X server, on a display number no server holds (its lock file taken meanwhile) ------
mkdir -p /tmp/.X11-unix
number=""
for candidate in $(seq 640 699); do
  if [ ! -e "/tmp/.X11-unix/X$candidate" ] && (set -o noclobber; echo "$$" >"/tmp/.X$candidate-lock") 2>/dev/null; then
    number=$candidate
    break
  fi
done
[ -n "$number" ] || e2e_fail "no free X display number"
free_display() { rm -f "/tmp/.X11-unix/X$number" "/tmp/.X$number-lock"; }
E2E_END_HOOKS+=(free_display)
start_silent "/tmp/.X11-unix/X$number" "$E2E_TMP/silent-x.log"
export DISPLAY=":$number"
try x11-idle 0 "the X server did not answer within" "$E2E_TMP/silent-x.log" --idle 5
try x11-idle-check 1 "the X server did not answer within" "$E2E_TMP/silent-x.log" --idle 5 --check
# The X11 saver waits in Xlib's own open, which no bound reaches; SIGTERM ends it there.
try x11-window 0 "" "$E2E_TMP/silent-x.log" -window
