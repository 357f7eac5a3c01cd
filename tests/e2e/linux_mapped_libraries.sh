#!/usr/bin/env bash
# Each library is mapped only by the paths that call it (read from /proc/PID/maps while the
# programs run, as the test user on Xvfb with a session bus): the idle watcher maps the session
# bus's libsystemd but no sprite decoder, no monitor extension and nothing of Wayland's saver;
# the silent X11 saver maps the sprite decoder (it draws the clock) but not libsystemd, nor the
# Wayland saver's keyboard and frame libraries.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/idle_lib.sh"
unset XSCREENSAVER_WINDOW WAYLAND_DISPLAY

e2e_start_xvfb 1024x768x24
xhost +local: >/dev/null 2>&1 || true
e2e_test_user
export XDG_CONFIG_HOME="$E2E_TMP/config" E2E_USER_HOME="$E2E_TMP/home"
mkdir -p "$XDG_CONFIG_HOME" "$E2E_USER_HOME"
[ "$(id -u)" -ne 0 ] || chown "$E2E_USER" "$XDG_CONFIG_HOME" "$E2E_USER_HOME"
export XDG_RUNTIME_DIR="$E2E_TMP/run"  # the watcher's lock
mkdir -m 0700 "$XDG_RUNTIME_DIR"
[ "$(id -u)" -ne 0 ] || chown "$E2E_USER:" "$XDG_RUNTIME_DIR"
e2e_session_bus

mapped() { awk '$6 ~ /\.so/ { n = $6; sub(/.*\//, "", n); print n }' "/proc/$1/maps" | sort -u; }
# check NAME PID MAPPED UNMAPPED: the program's libraries include every one of MAPPED and none
# matching UNMAPPED (extended regular expressions on the file names).
check() {
  local libraries wanted
  libraries=$(mapped "$2")
  for wanted in $3; do
    grep -qE "^$wanted" <<<"$libraries" || e2e_fail "$1 maps no $wanted: $(tr '\n' ' ' <<<"$libraries")"
  done
  ! grep -E "^($4)" <<<"$libraries" >"$E2E_TMP/unwanted" ||
    e2e_fail "$1 maps $(tr '\n' ' ' <"$E2E_TMP/unwanted")"
}

# name | arguments | the log line it is running at | mapped | not mapped
cases=(
  "idle watcher|--idle 600|offering org.freedesktop.ScreenSaver|libsystemd\.so libXss\.so|libstb|libm\.so|libXrandr|libXinerama|libxkbcommon|libdecor|libfluidsynth|poromeki-music"
  "silent X11 saver|-window --no-music|first tick|libstb\.so libX11\.so|libsystemd|libgcrypt|libxkbcommon|libdecor|libfluidsynth|poromeki-music"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name args ready want unwanted <<<"$row"
  log="$E2E_TMP/${name// /-}.log"
  # shellcheck disable=SC2086  # the arguments are words
  e2e_spawn_logged_as_user "$log" "$E2E_POROMEKI" --verbose $args
  pid=$E2E_SPAWNED
  e2e_wait_for 30 grep -q -- "$ready" "$log" || e2e_fail "$name did not start: $(cat "$log")"
  check "$name" "$pid" "$want" "$unwanted"
  kill -TERM "$pid"
  e2e_wait_for 20 e2e_gone "$pid" || e2e_fail "$name: SIGTERM did not end it"
  echo "ok: the $name maps ${want//\\/} and none of the others"
done
