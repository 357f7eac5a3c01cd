#!/usr/bin/env bash
# SIGTERM and SIGINT end the Linux saver at every moment, also before its loop runs: here while it
# waits for a display server that accepts the connection and never answers (a Wayland socket that
# only listens), in a window of its own and full screen. The saver ends at once with status 0, as
# it does on a signal in its loop.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
unset XSCREENSAVER_WINDOW DISPLAY
export XDG_CONFIG_HOME="$E2E_TMP/config"

# A socket that accepts every connection and never says a word; one line per connection taken.
socket="$XDG_RUNTIME_DIR/silent-0"
python3 -c '
import socket, sys
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(sys.argv[1])
server.listen(16)
print("listening", flush=True)
held = []
while True:
    connection, _ = server.accept()
    held.append(connection)
    print("accepted", flush=True)
' "$socket" >"$E2E_TMP/silent.log" 2>&1 &
e2e_track $!
e2e_wait_for 10 grep -q listening "$E2E_TMP/silent.log" || e2e_fail "the silent socket did not open"
export WAYLAND_DISPLAY="$socket"

for case in -window:TERM -fullscreen:INT -window:INT; do
  target=${case%:*} signal=${case#*:}
  name="${target#-}-$signal"
  before=$(grep -c accepted "$E2E_TMP/silent.log" || true)
  "$E2E_POROMEKI" --verbose "$target" 2>"$E2E_TMP/$name.log" &
  pid=$!
  e2e_track $pid
  e2e_wait_for 20 test "$(grep -c accepted "$E2E_TMP/silent.log")" -gt "$before" ||
    e2e_fail "$name: the saver never connected: $(cat "$E2E_TMP/$name.log")"
  e2e_alive "$pid" || e2e_fail "$name: ended without a signal: $(cat "$E2E_TMP/$name.log")"
  kill "-$signal" "$pid"
  e2e_wait_for 2 e2e_gone "$pid" ||
    e2e_fail "$name: still running 2 s after SIG$signal, waiting for a display that never answers"
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || e2e_fail "$name: exit status $status after SIG$signal"
  echo "ok: $name: SIG$signal ended the saver at once (status $status) while its display was silent"
done
echo "PASS: SIGTERM and SIGINT end the saver before its loop runs"
