#!/usr/bin/env bash
# Reports what the Windows screen saver costs under Wine: the CPU share of the saver process (and
# of the wineserver beside it) over a minute, full screen at the default settings (no settings
# file), and the size of the .scr. Figures only; nothing is asserted.
#
#   scripts/wine-cpu.sh [SECONDS]      (default 60; POROMEKI_WINDOWS_BIN overrides build/windows/bin)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
export POROMEKI_LINUX_BIN=${POROMEKI_LINUX_BIN:-$PWD/build/linux/bin}
source tests/e2e/lib.sh
source tests/e2e/win_lib.sh
source bench/bench_lib.sh

e2e_start_xvfb 1024x768x24
e2e_wine_prefix
rm -f "$E2E_WINDOWS_DIR/ポロメキ.ini"

# The CPU time of a process, every thread, in nanoseconds (schedstat).
cpu_ns() { bench_cpu_ns "$1"; }

win_start "$WIN_SCR" /s
e2e_wait_for 30 win_running poromeki.scr || e2e_fail "the saver did not start"
pid=$(win_pid_of poromeki.scr)
# This prefix's wineserver (others of the same user may run beside it, for other prefixes): it
# works in a directory server-DEV-INODE (in the user's Wine temporary directory) named after the
# prefix's directory.
server_dir=$(stat -c '%d %i' "$WINEPREFIX" | awk '{ printf "server-%x-%x", $1, $2 }')
server=
for p in $(pgrep -u "$(id -u)" wineserver); do
  if [ "$(basename "$(readlink "/proc/$p/cwd")")" = "$server_dir" ]; then server=$p; fi
done
[ -n "$server" ] || e2e_fail "no wineserver in $server_dir: $(for p in $(pgrep wineserver); do
  echo "$p $(readlink "/proc/$p/cwd")"; done)"
sleep 5  # past start-up
saver0=$(cpu_ns "$pid") server0=$(cpu_ns "$server") t0=$(date +%s.%N)
sleep "$seconds"
saver1=$(cpu_ns "$pid") server1=$(cpu_ns "$server") t1=$(date +%s.%N)
rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")

awk -v s0="$saver0" -v s1="$saver1" -v w0="$server0" -v w1="$server1" -v t0="$t0" -v t1="$t1" \
  -v rss="$rss" 'BEGIN {
    wall = t1 - t0
    printf "saver CPU over %.0f s (schedstat): %.3f %% of one core (wineserver: %.3f %%); memory %d KiB\n",
           wall, 100 * (s1 - s0) / 1e9 / wall, 100 * (w1 - w0) / 1e9 / wall, rss
  }'
echo "poromeki.scr: $(stat -c %s "$WIN_SCR") bytes"
