#!/usr/bin/env bash
# What the idle watcher (poromeki --idle) costs while it watches, on a bare X server (Xvfb,
# MIT-SCREEN-SAVER) and in headless sway (org_kde_kwin_idle): its CPU share over SECONDS of
# idle-watching, its wake-ups per second (context switches of the process over that time: it
# wakes once per wait), its peak memory and the part of it that is its own (RssAnon); then, with a
# 2-second idle time and the interval a user chose (a setting of the dialog, 5 to 100; default 5,
# the default setting), the time from the idle moment (the last input plus the idle time) to the
# watcher's start of the saver, to the saver's first tick (its log) and to its first picture on
# the screen (the first pixel that is not black: poromeki-first-pixel on Xvfb, screenshots by grim
# one after another in sway, whose background swaybg makes black), over five cycles (median,
# range). Prints a table.
#
#   bench/idle_watcher.sh [SECONDS] [INTERVAL]  (default 60 and 5; POROMEKI_LINUX_BIN picks the
#                                                build)
# Figures only: nothing here passes or fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
interval=${2:-5}
[[ $interval =~ ^[0-9]+$ ]] && [ "$interval" -ge 5 ] && [ "$interval" -le 100 ] ||
  { echo "bench/idle_watcher.sh: the interval is one the settings allow, 5 to 100" >&2; exit 2; }
source "$root/tests/e2e/wayland_lib.sh"
source "$root/tests/e2e/idle_lib.sh"
source "$root/bench/bench_lib.sh"
probe=$E2E_LINUX_BIN/poromeki-first-pixel
[ -x "$probe" ] || e2e_fail "no $probe: build the native target first"
cycles=5
rows=()

switches() {
  awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print n }' "/proc/$1/status"
}

# watching NAME: the watcher's cost over $seconds while it waits (an idle time it never reaches).
watching() {
  e2e_start_watcher "$1-watch" --idle 3600 --no-music
  local pid=$WATCHER_PID
  e2e_wait_log_lines "$1-watch" "idle source" 1
  sleep 1
  local c0 s0 c1 s1
  c0=$(bench_cpu_ns "$pid") s0=$(switches "$pid")
  sleep "$seconds"
  c1=$(bench_cpu_ns "$pid") s1=$(switches "$pid")
  local hwm anon
  hwm=$(awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")
  anon=$(awk '/^RssAnon/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")
  e2e_end "$pid"
  local source
  source=$(grep -o 'idle source: [^,]*' "$E2E_TMP/$1-watch.log" | cut -d' ' -f3-)
  rows+=("$1 ($source), CPU over $seconds s while watching | $(awk -v d=$((c1 - c0)) -v s="$seconds" 'BEGIN { printf "%.4f %%", 100 * d / 1e9 / s }')")
  rows+=("$1, wake-ups per second while watching | $(awk -v d=$((s1 - s0)) -v s="$seconds" 'BEGIN { printf "%.3f (%d in %d s)", d / s, d, s }')")
  rows+=("$1, peak memory of the watcher (its own pages, without the shared libraries) | $hwm MB ($anon MB)")
}

# latency NAME PROBE INPUT...: five idle cycles with --idle 2; INPUT ends a saver run (and is
# the input the idle time counts from); PROBE (x11 or grim) sees the first picture.
latency() {
  local name=$1 kind=$2
  shift 2
  local log="$E2E_USER_DIR/$name-latency.log"
  # Each line of the watcher's (and its saver's) output with the time it arrived.
  e2e_as_user bash -c 'exec "$@" 2>&1 | while IFS= read -r line; do
      printf "%s %s\n" "$EPOCHREALTIME" "$line"; done' _ \
    "$E2E_POROMEKI" --idle 2 --verbose --no-music --settings "$ini" >"$log" &
  local pipeline=$! shown=() ticked=() pictured=() i t_in
  e2e_wait_for 30 grep -q "first tick" "$log" || e2e_fail "$name: no saver: $(cat "$log")"
  for ((i = 1; i <= cycles; i++)); do
    local before
    before=$(grep -c "first tick" "$log")
    # Input until the saver has ended; the idle time counts from the last one.
    until [ "$(grep -c "the saver ended" "$log" || true)" -ge "$i" ]; do
      "$@"
      t_in=$EPOCHREALTIME
      sleep 0.3
    done
    # The screen is back to black: the probe watches it from now on.
    if [ "$kind" = x11 ]; then
      coproc PROBE { exec "$probe"; }
    else
      coproc PROBE { e2e_as_user "$E2E_USER_DIR/probe.sh"; }
    fi
    local line t_picture
    exec {probe_fd}<&"${PROBE[0]}"  # kept: bash drops PROBE once the probe ends
    read -r line <&"$probe_fd" && [ "$line" = ready ] || e2e_fail "$name: the probe did not start"
    read -r t_picture <&"$probe_fd" || e2e_fail "$name: cycle $i: nothing on the screen"
    exec {probe_fd}<&-
    e2e_wait_for 30 e2e_log_more "$log" "first tick" "$before" || e2e_fail "$name: cycle $i"
    pictured+=("$(awk -v a="$t_picture" -v b="$t_in" 'BEGIN { printf "%.0f", a - (b + 2) * 1000 }')")
    local t_show t_tick
    t_show=$(grep "showing the saver" "$log" | tail -1 | cut -d' ' -f1)
    t_tick=$(grep "first tick" "$log" | tail -1 | cut -d' ' -f1)
    shown+=("$(awk -v a="$t_show" -v b="$t_in" 'BEGIN { printf "%.0f", (a - b - 2) * 1000 }')")
    ticked+=("$(awk -v a="$t_tick" -v b="$t_in" 'BEGIN { printf "%.0f", (a - b - 2) * 1000 }')")
  done
  e2e_as_user "$E2E_POROMEKI" --idle-stop
  wait "$pipeline" || true
  rows+=("$name, idle moment to the saver's start (median, range of $cycles) | $(stats "${shown[@]}")")
  rows+=("$name, idle moment to the first tick (the saver's log), interval $interval | $(stats "${ticked[@]}")")
  rows+=("$name, idle moment to the first picture on the screen, interval $interval | $(stats "${pictured[@]}")")
}

e2e_log_more() { [ "$(grep -c "$2" "$1" || true)" -gt "$3" ]; }
stats() { echo "$(bench_stats "$@") ms" | sed 's/ (\(.*\)) ms$/ ms (\1)/'; }

# --- Bare X: Xvfb, no screen saver daemon, no session bus ---------------------------------------
export DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_TMP/no-bus"
# For the test user and its directories; sway itself is measured below, on a black background.
E2E_SWAY_CONFIG="output * bg #000000 solid_color" e2e_start_sway 1280x720
bench_write_grim_probe "$E2E_USER_DIR/probe.sh" HEADLESS-1 1280 720
xvfb_run() {
  local saved_wayland=$WAYLAND_DISPLAY
  e2e_start_xvfb 1280x720x24
  xhost + >/dev/null
  ini="$E2E_USER_DIR/s.ini"
  e2e_linux_settings "$ini" 2 "$interval" 0 0 1
  chmod 0644 "$ini"
  watching "Xvfb"
  latency "Xvfb" x11 xdotool mousemove_relative 200 150
  export WAYLAND_DISPLAY=$saved_wayland
  unset DISPLAY
}
xvfb_run
watching "sway"
latency "sway" grim e2e_as_user wtype a

echo "| what | figure |"
echo "|---|---|"
for row in "${rows[@]}"; do echo "| ${row% | *} | ${row#* | } |"; done
