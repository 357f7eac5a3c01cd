#!/usr/bin/env bash
# What the Linux saver costs on X11, beside a popular clock from Debian (xdaliclock) in the same
# run: each program on a private Xvfb screen of the same size (1024x768x24), in a window of the
# same size (the saver's own -window, 1024x768; xdaliclock's window resized to it), at the
# default settings, all measured at the same time over the same SECONDS: the CPU share of the
# program and of its X server (nanoseconds on a CPU from /proc/PID/task/*/schedstat, every
# thread), the program's peak memory. Prints a table. (The start to the first picture:
# bench/first_picture.sh.)
#
#   bench/linux_cpu.sh [SECONDS]   (default 60; POROMEKI_LINUX_BIN picks the build, default
#                                   build/linux/bin)
# Figures only: nothing here passes or fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
bin=${POROMEKI_LINUX_BIN:-$root/build/linux/bin}
source "$root/tests/e2e/lib.sh"
source "$root/bench/bench_lib.sh"
unset XSCREENSAVER_WINDOW
export XDG_CONFIG_HOME="$E2E_TMP/config"  # no settings file: the defaults
width=1024 height=768

share() { awk -v d="$1" -v s="$seconds" 'BEGIN { printf "%.4f", 100 * d / 1e9 / s }'; }
new_screen() {
  rm -f "$E2E_TMP/displayfd"
  e2e_start_xvfb "${width}x${height}x24"
  XVFB_PID=${E2E_PIDS[-1]}
}
xdaliclock_window() {
  local w
  w=$(xdotool search --onlyvisible --class xdaliclock 2>/dev/null | head -1)
  [ -n "$w" ] && echo "$w"
}
# Sizes xdaliclock's window like the saver's, once it is mapped.
size_xdaliclock() {
  local w
  e2e_wait_for 30 xdaliclock_window >/dev/null || e2e_fail "xdaliclock: no window to size"
  w=$(xdaliclock_window)
  xdotool windowmove "$w" 0 0 windowsize "$w" "$width" "$height"
}
program_window() {  # the program's visible top-level window on this screen
  { xdotool search --onlyvisible --class xdaliclock; xdotool search --onlyvisible --name '^poromeki$' || true; } \
    2>/dev/null | head -1
}
window_size() {
  local w
  w=$(program_window) && [ -n "$w" ] || return 1
  xwininfo -id "$w" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'
}

names=("poromeki (music off)" "poromeki (music on)" "xdaliclock")
commands=("$bin/poromeki -window --no-music" "$bin/poromeki -window" "xdaliclock")
command -v xdaliclock >/dev/null || { names=("${names[@]:0:2}"); commands=("${commands[@]:0:2}"); }

# All of them at once, side by side, over the same seconds.
pids=() servers=() sizes=()
for i in "${!names[@]}"; do
  new_screen
  # shellcheck disable=SC2086
  ${commands[$i]} 2>/dev/null &
  pids+=($!)
  e2e_track $!
  servers+=("$XVFB_PID")
  [ "${names[$i]}" = xdaliclock ] && size_xdaliclock
  e2e_wait_for 30 window_size >/dev/null || e2e_fail "${names[$i]}: no window"
  sleep 1
  sizes+=("$(window_size)")
done
sleep 2
p0=() x0=()
for i in "${!names[@]}"; do p0+=("$(bench_cpu_ns "${pids[$i]}")") x0+=("$(bench_cpu_ns "${servers[$i]}")"); done
sleep "$seconds"
rows=()
for i in "${!names[@]}"; do
  p1=$(bench_cpu_ns "${pids[$i]}") x1=$(bench_cpu_ns "${servers[$i]}")
  hwm=$(awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/${pids[$i]}/status")
  music_mapped=$(grep -qE 'libfluidsynth|libpulse' "/proc/${pids[$i]}/maps" && echo yes || echo no)
  prog=$(share $((p1 - p0[i]))) xsrv=$(share $((x1 - x0[i])))
  total=$(awk -v a="$prog" -v b="$xsrv" 'BEGIN { printf "%.4f", a + b }')
  rows+=("$(printf '%-22s %9s %9s %9s %9s %8s %6s' "${names[$i]}" "${sizes[$i]}" "$prog" "$xsrv" \
    "$total" "$hwm" "$music_mapped")")
done
for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done

echo "X11: each program on its own Xvfb ${width}x${height}x24, default settings, all at once over ${seconds} s"
echo "(CPU from schedstat, every thread)"
printf '%-22s %9s %9s %9s %9s %8s %6s\n' "program" "window" "prog CPU%" "Xvfb CPU%" "sum CPU%" \
  "peak MB" "sound"
for row in "${rows[@]}"; do echo "$row"; done
echo "music on: without a sound server or device no SoundFont is loaded and nothing is heard."
echo "sound: whether FluidSynth or PulseAudio's client library is mapped into the program."
