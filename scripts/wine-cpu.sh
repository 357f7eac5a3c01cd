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

e2e_start_xvfb 1024x768x24
e2e_wine_prefix
rm -f "$E2E_WINDOWS_DIR/ポロメキ.ini"

# utime + stime of a process, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

win_start "$WIN_SCR" /s
e2e_wait_for 30 win_running poromeki.scr || e2e_fail "the saver did not start"
pid=$(win_pid_of poromeki.scr)
server=$(pgrep -u "$(id -u)" -n wineserver)
sleep 5  # past start-up
hz=$(getconf CLK_TCK)
saver0=$(cpu_ticks "$pid") server0=$(cpu_ticks "$server") t0=$(date +%s.%N)
sleep "$seconds"
saver1=$(cpu_ticks "$pid") server1=$(cpu_ticks "$server") t1=$(date +%s.%N)
rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")

awk -v s0="$saver0" -v s1="$saver1" -v w0="$server0" -v w1="$server1" -v t0="$t0" -v t1="$t1" \
  -v hz="$hz" -v rss="$rss" 'BEGIN {
    wall = t1 - t0
    printf "saver CPU over %.0f s: %.2f %% of one core (wineserver: %.2f %%); memory %d KiB\n",
           wall, 100 * (s1 - s0) / hz / wall, 100 * (w1 - w0) / hz / wall, rss
  }'
echo "poromeki.scr: $(stat -c %s "$WIN_SCR") bytes"
