#!/usr/bin/env bash
# Headless GNOME Shell for the end-to-end tests, as an ordinary user in a session of its own: a
# mount namespace hides the machine's logind and system bus behind a private system bus, and the
# test runs inside dbus-run-session with a home and runtime directory of its own.
#
#   source tests/e2e/gnome_lib.sh
#   e2e_gnome_session "$@"                   # runs this script again inside such a session
#   e2e_start_gnome_shell 1280x720 1024x768  # monitors side by side; sets WAYLAND_DISPLAY
#   e2e_gnome_screenshot shot.png            # the whole desktop, every monitor
#   e2e_gnome_pointer_start; e2e_gnome_pointer move 10 5 click  # Mutter's remote desktop
# The saver's helpers of wayland_lib.sh (e2e_start_saver, e2e_wait_log, ...) work here too.
# Everything started here is ended when the script exits (lib.sh's trap), by pid.
source "$(dirname "${BASH_SOURCE[0]}")/wayland_lib.sh"
E2E_PYTHON=${E2E_PYTHON:-/usr/bin/python3}  # Debian's, with python3-gi

# e2e_gnome_session ARGS...: outside, runs the calling script again inside a private session
# (needs root for the mount namespace) and exits with its status; inside, returns at once.
e2e_gnome_session() {
  [ -z "${E2E_GNOME_INSIDE:-}" ] || return 0
  [ "$(id -u)" -eq 0 ] || e2e_fail "headless GNOME Shell needs root here, for the mount namespace"
  e2e_test_user
  local home="$E2E_TMP/home" script
  script=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
  mkdir -m 0700 "$home" "$E2E_TMP/runtime" "$E2E_TMP/tmp"
  chown "$E2E_USER:" "$home" "$E2E_TMP/runtime" "$E2E_TMP/tmp"
  local status=0
  unshare -m bash -c '
    set -e
    mount -t tmpfs none /run/systemd 2>/dev/null || { mkdir -p /run/systemd && mount -t tmpfs none /run/systemd; }
    mkdir -p /run/dbus && mount -t tmpfs none /run/dbus
    dbus-daemon --system --fork --print-pid=3 3>"$1/system-bus.pid"
    set +e
    setpriv --reuid="$2" --regid="$2" --init-groups env -i PATH=/usr/bin:/bin HOME="$1/home" \
      USER="$2" LOGNAME="$2" XDG_RUNTIME_DIR="$1/runtime" LANG=C.UTF-8 E2E_GNOME_INSIDE=1 \
      POROMEKI_BUILD_DIR="$3" POROMEKI_LINUX_BIN="$4" TMPDIR="$1/tmp" \
      dbus-run-session -- bash "${@:5}"
    status=$?
    kill "$(cat "$1/system-bus.pid")"
    exit $status' \
    gnome-session "$E2E_TMP" "$E2E_USER" "$E2E_BUILD" "$E2E_LINUX_BIN" "$script" "$@" || status=$?
  exit $status
}

# e2e_start_gnome_shell MONITOR...: GNOME Shell with one virtual monitor per WxH argument, out of
# its overview; WAYLAND_DISPLAY names its socket. On a loaded machine the Shell's start-up now
# and then hangs in a child it forks (a lock held across the fork; such a Shell answers no
# SIGTERM): it is then ended with SIGKILL, with what it started, and started again.
e2e_start_gnome_shell() {
  local args=() m attempt
  for m in "$@"; do args+=(--virtual-monitor "$m"); done
  unset DISPLAY
  export WAYLAND_DISPLAY=poromeki-gnome
  # No banners over what the screenshots look at (e.g. "Screen Lock disabled"), and no overview
  # when the pointer passes the top left corner.
  gsettings set org.gnome.desktop.notifications show-banners false
  gsettings set org.gnome.desktop.interface enable-hot-corners false
  for attempt in 1 2 3; do
    gnome-shell --headless --wayland --no-x11 --unsafe-mode "${args[@]}" \
      --wayland-display="$WAYLAND_DISPLAY" >"$E2E_TMP/gnome-shell.log" 2>&1 &
    E2E_GNOME_SHELL_PID=$!
    e2e_wait_for 60 e2e_gnome_eval 'Main.layoutManager._startingUp === false' && break
    echo "GNOME Shell did not start (attempt $attempt): $(tail -3 "$E2E_TMP/gnome-shell.log")" >&2
    e2e_gnome_kill_shell
    [ "$attempt" -lt 3 ] || e2e_fail "GNOME Shell did not start"
  done
  e2e_track $E2E_GNOME_SHELL_PID
  e2e_gnome_eval 'Main.overview.hide(); true' || e2e_fail "cannot leave the overview"
  e2e_wait_for 10 e2e_gnome_eval '!Main.overview.visible' || e2e_fail "the overview stays"
}

# e2e_gnome_kill_shell: ends a Shell that hangs, and whatever it started, with SIGKILL.
e2e_gnome_kill_shell() {
  local all=("$E2E_GNOME_SHELL_PID") pid
  e2e_gnome_descendants "$E2E_GNOME_SHELL_PID" >"$E2E_TMP/gnome-shell.children" || true
  mapfile -t -O 1 all <"$E2E_TMP/gnome-shell.children"
  for pid in "${all[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  wait "$E2E_GNOME_SHELL_PID" 2>/dev/null || true
}

e2e_gnome_descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1"); do
    echo "$child"
    e2e_gnome_descendants "$child"
  done
}

# e2e_gnome_eval JS: runs JS in the Shell; succeeds when it gives true. E2E_GNOME_EVAL holds what
# it gave.
e2e_gnome_eval() {
  local out
  out=$(gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.gnome.Shell.Eval "$1" 2>/dev/null) || return 1
  E2E_GNOME_EVAL=$out
  [ "$out" = "(true, 'true')" ]
}

# e2e_gnome_value JS: prints what JS gives (a string or a number), or fails.
e2e_gnome_value() {
  local out
  out=$(gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.gnome.Shell.Eval "$1") || return 1
  case $out in "(true, '"*) ;; *) return 1 ;; esac
  out=${out#"(true, '"}
  out=${out%"')"}
  out=${out#\"}
  echo "${out%\"}"
}

e2e_gnome_screenshot() {
  gdbus call --session --dest org.gnome.Shell.Screenshot --object-path /org/gnome/Shell/Screenshot \
    --method org.gnome.Shell.Screenshot.Screenshot false false "$1" >/dev/null && [ -s "$1" ]
}

# A pointer of Mutter's remote desktop (headless GNOME has none): the session lives as long as
# the D-Bus connection that made it, so one process holds it. e2e_gnome_pointer COMMANDS...:
# "move DX DY", "click" (the left button), "key CODE" (an evdev key code), "wait MS"; it returns
# when they are done.
e2e_gnome_pointer_start() {
  local fifo="$E2E_TMP/gnome-pointer"
  mkfifo "$fifo"
  exec {E2E_GNOME_POINTER_FD}<>"$fifo"
  "$E2E_PYTHON" /dev/fd/3 <&$E2E_GNOME_POINTER_FD >"$E2E_TMP/gnome-pointer.log" 2>&1 3<<'PY' &
import sys, time
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
def call(path, iface, method, args=None, reply=None, dest="org.gnome.Mutter.RemoteDesktop"):
    return bus.call_sync(dest, path, iface, method, args, reply, Gio.DBusCallFlags.NONE, -1, None)
session = call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop",
               "CreateSession", None, GLib.VariantType("(o)")).unpack()[0]
S = "org.gnome.Mutter.RemoteDesktop.Session"
call(session, S, "Start")
print("ready", flush=True)
for line in sys.stdin:
    words = line.split()
    while words:
        w = words.pop(0)
        if w == "move":
            dx, dy = float(words.pop(0)), float(words.pop(0))
            call(session, S, "NotifyPointerMotionRelative", GLib.Variant("(dd)", (dx, dy)))
        elif w == "click":
            for pressed in (True, False):
                call(session, S, "NotifyPointerButton", GLib.Variant("(ib)", (0x110, pressed)))
                time.sleep(0.05)
        elif w == "key":
            code = int(words.pop(0))
            for pressed in (True, False):
                call(session, S, "NotifyKeyboardKeycode", GLib.Variant("(ub)", (code, pressed)))
                time.sleep(0.05)
        elif w == "wait":
            time.sleep(int(words.pop(0)) / 1000)
        elif w == "quit":
            call(session, S, "Stop")
            sys.exit(0)
    print("done", flush=True)
PY
  E2E_GNOME_POINTER_PID=$!
  e2e_track $E2E_GNOME_POINTER_PID
  e2e_wait_for 10 grep -q '^ready$' "$E2E_TMP/gnome-pointer.log" ||
    e2e_fail "no remote-desktop pointer: $(cat "$E2E_TMP/gnome-pointer.log")"
}

e2e_gnome_pointer() {
  local before
  before=$(grep -c '^done$' "$E2E_TMP/gnome-pointer.log" || true)
  echo "$*" >&$E2E_GNOME_POINTER_FD
  e2e_wait_for 20 e2e_gnome_pointer_done "$before" ||
    e2e_fail "the remote-desktop pointer did not do '$*': $(cat "$E2E_TMP/gnome-pointer.log")"
}

e2e_gnome_pointer_done() {
  [ "$(grep -c '^done$' "$E2E_TMP/gnome-pointer.log" || true)" -gt "$1" ]
}

e2e_gnome_pointer_to() {
  local at
  e2e_gnome_pointer move 100000 100000  # to the bottom right corner, wherever it was
  at=$(e2e_gnome_value 'global.get_pointer().slice(0, 2).join(" ")') || e2e_fail "no pointer position"
  e2e_gnome_pointer move $(($1 - ${at% *})) $(($2 - ${at#* }))
  at=$(e2e_gnome_value 'global.get_pointer().slice(0, 2).join(" ")')
  [ "$at" = "$1 $2" ] || e2e_fail "the pointer is at $at, not at $1 $2"
}
