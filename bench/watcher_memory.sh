#!/usr/bin/env bash
# What the programs that live all session long hold in memory, side by side in one run, each
# as a user starts it with its defaults: the idle watcher (`poromeki --idle 600`, music on in
# its settings, as the default) against XScreenSaver's daemon on one Xvfb, and against swayidle
# in one headless sway; and the silent X11 saver (`poromeki -window --no-music`) against a
# simple XScreenSaver hack (deco) in a window of the same size. For each: its peak memory
# (VmHWM), its own pages (RssAnon), the shared objects it maps (the music's among them), and the
# resident pages of libsystemd and the libraries it brings (sd-bus: the session bus's client).
#
#   bench/watcher_memory.sh     (POROMEKI_LINUX_BIN picks the build)
# Figures only: nothing here passes or fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${POROMEKI_LINUX_BIN:-$root/build/linux/bin}
source "$root/tests/e2e/wayland_lib.sh"
source "$root/tests/e2e/idle_lib.sh"
settle=3

e2e_test_user
export E2E_USER_HOME="$E2E_TMP/home" XDG_CONFIG_HOME="$E2E_TMP/config"
mkdir -p "$E2E_USER_HOME" "$XDG_CONFIG_HOME"
[ "$(id -u)" -ne 0 ] || chown "$E2E_USER:" "$E2E_USER_HOME" "$XDG_CONFIG_HOME"

rows=()
status_mb() { awk -v k="$2:" '$1 == k { printf "%.2f", $2 / 1024 }' "/proc/$1/status"; }
# The resident size of the mappings of libsystemd and what it brings, from smaps.
sd_bus_mb() {
  awk '/^[0-9a-f]+-[0-9a-f]+ / { lib = ($6 ~ /lib(systemd|gcrypt|gpg-error|zstd|lzma|lz4|cap)\.so/) }
       lib && $1 == "Rss:" { kb += $2 } END { printf "%.2f", kb / 1024 }' "/proc/$1/smaps"
}
objects() { awk '$6 ~ /\.so/ { print $6 }' "/proc/$1/maps" | sort -u | wc -l; }
music() {
  if grep -qE 'libfluidsynth|libpulse|libasound|poromeki-music' "/proc/$1/maps"; then echo yes; else echo no; fi
}
# measure LABEL PID: a row, once it has run for a while.
measure() {
  sleep "$settle"
  [ -d "/proc/$2" ] || e2e_fail "$1 ended"
  rows+=("$(printf '%-58s %8s %8s %8s %6s %7s' "$1" "$(status_mb "$2" VmHWM)" "$(status_mb "$2" RssAnon)" \
    "$(objects "$2")" "$(music "$2")" "$(sd_bus_mb "$2")")")
  kill -TERM "$2" 2>/dev/null || true
  e2e_wait_for 20 e2e_gone "$2" || e2e_fail "$1 did not end"
}
# spawn LOG CMD...: CMD as the test user; sets pid.
spawn() {
  local log=$1
  shift
  e2e_spawn_logged_as_user "$log" "$@"
  pid=$E2E_SPAWNED
}

# --- X11: one Xvfb, a session bus. ----------------------------------------------------------------
e2e_start_xvfb 1280x720x24
xhost +local: >/dev/null 2>&1 || true
export XDG_RUNTIME_DIR="$E2E_TMP/xrun"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
[ "$(id -u)" -ne 0 ] || chown "$E2E_USER:" "$XDG_RUNTIME_DIR"
e2e_session_bus
spawn "$E2E_TMP/x-watch.log" "$bin/poromeki" --idle 600 --verbose
e2e_wait_for 30 grep -q "idle source" "$E2E_TMP/x-watch.log" || e2e_fail "no watcher: $(cat "$E2E_TMP/x-watch.log")"
measure "idle watcher (poromeki --idle 600), Xvfb" "$pid"
spawn "$E2E_TMP/xss.log" xscreensaver -no-splash
measure "XScreenSaver's daemon (xscreensaver -no-splash), Xvfb" "$pid"
spawn "$E2E_TMP/x-saver.log" "$bin/poromeki" -window --no-music --verbose
e2e_wait_for 30 grep -q "first tick" "$E2E_TMP/x-saver.log" || e2e_fail "no saver: $(cat "$E2E_TMP/x-saver.log")"
measure "silent X11 saver (poromeki -window --no-music, 1024x768)" "$pid"
spawn "$E2E_TMP/deco.log" /usr/libexec/xscreensaver/deco -window -geometry 1024x768
measure "XScreenSaver hack deco (-window -geometry 1024x768)" "$pid"

# --- Wayland: one headless sway. -----------------------------------------------------------------
e2e_start_sway 1280x720
spawn "$E2E_TMP/w-watch.log" "$bin/poromeki" --idle 600 --verbose
e2e_wait_for 30 grep -q "idle source" "$E2E_TMP/w-watch.log" || e2e_fail "no watcher: $(cat "$E2E_TMP/w-watch.log")"
measure "idle watcher (poromeki --idle 600), sway" "$pid"
spawn "$E2E_TMP/swayidle.log" swayidle -w timeout 600 true
measure "swayidle (-w timeout 600 true), sway" "$pid"

printf '%-58s %8s %8s %8s %6s %7s\n' "" "peak MB" "own MB" "objects" "music" "sd-bus"
for row in "${rows[@]}"; do echo "$row"; done
