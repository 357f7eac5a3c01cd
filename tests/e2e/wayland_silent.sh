#!/usr/bin/env bash
# A Wayland socket that accepts the connection and never answers holds neither the saver nor the
# idle watcher: within a bounded wait each says the compositor did not answer and ends with status
# 1 (-window, -fullscreen, --idle 5 and --idle 5 --check alike), and a SIGTERM during that wait
# ends it at once: with status 0, as in the loop (a check that did not finish fails, quietly).
set -euo pipefail
source "$(dirname "$0")/wayland_lib.sh"
e2e_test_user
unset DISPLAY XSCREENSAVER_WINDOW WAYLAND_DISPLAY SWAYSOCK
# No session bus (the watcher would ask it for GNOME's idle monitor first).
export DBUS_SESSION_BUS_ADDRESS=unix:path=$E2E_TMP/no-bus
export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
[ "$(id -u)" -ne 0 ] || chown "$E2E_USER:" "$XDG_RUNTIME_DIR"

# The silent compositor: it accepts every connection, keeps it open and reads nothing; it
# writes "accepted N" to its log at each.
/usr/bin/python3 -u - "$XDG_RUNTIME_DIR/wayland-silent" >"$E2E_TMP/silent.log" 2>&1 <<'PY' &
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
e2e_wait_for 10 grep -q listening "$E2E_TMP/silent.log" || e2e_fail "the silent compositor did not start"
export WAYLAND_DISPLAY=wayland-silent

n=0
for args in "-window" "-fullscreen" "--idle 5" "--idle 5 --check"; do
  for how in wait term; do
    n=$((n + 1))
    name="$(echo "${args#-}" | tr -d ' -')-$how"
    expected=0  # after SIGTERM
    [ "$args" != "--idle 5 --check" ] || expected=1
    e2e_start_saver "$name" $args --no-music
    e2e_wait_for 10 grep -q "accepted $n\$" "$E2E_TMP/silent.log" ||
      e2e_fail "$name: the saver did not connect: $(cat "$E2E_TMP/$name.log")"
    if [ $how = term ]; then
      kill -TERM "$SAVER_PID"
      e2e_wait_for 10 e2e_gone "$SAVER_PID" ||
        e2e_fail "$name: SIGTERM did not end the waiting saver: $(cat "$E2E_TMP/$name.log")"
      status=0
      wait "$SAVER_PID" || status=$?
      [ $status = $expected ] ||
        e2e_fail "$name: status $status after SIGTERM: $(cat "$E2E_TMP/$name.log")"
      ! grep -q "did not answer" "$E2E_TMP/$name.log" ||
        e2e_fail "$name: the wait ran out before SIGTERM was obeyed: $(cat "$E2E_TMP/$name.log")"
      echo "ok: $name: SIGTERM ends it waiting for the compositor, status $expected"
    else
      e2e_wait_for 30 e2e_gone "$SAVER_PID" ||
        e2e_fail "$name: the saver still waits for the silent compositor: $(cat "$E2E_TMP/$name.log")"
      status=0
      wait "$SAVER_PID" || status=$?
      [ $status = 1 ] || e2e_fail "$name: status $status: $(cat "$E2E_TMP/$name.log")"
      grep -Eq "^poromeki: (--idle: )?the Wayland compositor did not answer within" \
        "$E2E_TMP/$name.log" ||
        e2e_fail "$name: no message: $(cat "$E2E_TMP/$name.log")"
      echo "ok: $name: $(grep "did not answer" "$E2E_TMP/$name.log"), status 1"
    fi
  done
done
