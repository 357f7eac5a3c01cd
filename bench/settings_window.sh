#!/usr/bin/env bash
# Figures of the settings window (`poromeki --configure`) on Xvfb: time from start until its
# window is mapped (in Japanese), and its peak memory, over RUNS runs (default 5); also whether
# the saver itself links GTK (it should not).
#   POROMEKI_LINUX_BIN=build/linux/bin bash bench/settings_window.sh [RUNS]
set -euo pipefail
runs=${1:-5}
source "$(dirname "$0")/../tests/e2e/lib.sh"
e2e_start_xvfb 1280x1024x24
export GDK_BACKEND=x11 GSK_RENDERER=cairo NO_AT_BRIDGE=1 GTK_A11Y=none LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
export XDG_CONFIG_HOME=$E2E_TMP/config XDG_CACHE_HOME=$E2E_TMP/cache
times=()
peaks=()
for ((i = 0; i < runs; i++)); do
  start=$(date +%s%N)
  "$E2E_POROMEKI" --configure --settings "$E2E_TMP/poromeki.ini" &
  pid=$!
  e2e_track $pid
  win=
  until [ -n "$win" ]; do
    win=$(xdotool search --onlyvisible --name '^ポロメキ設定$' 2>/dev/null | head -1) || true
    [ -n "$win" ] || sleep 0.01
  done
  times+=($((($(date +%s%N) - start) / 1000000)))
  sleep 1
  peaks+=("$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")")
  xdotool windowfocus --sync "$win" key Escape
  wait "$pid"
done
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
echo "settings window, start to mapped window: median $(median "${times[@]}") ms over $runs runs (${times[*]})"
echo "settings window, peak memory: median $(median "${peaks[@]}") kB"
gtk=$(ldd "$E2E_POROMEKI" | grep -c 'libgtk' || true)
echo "saver links GTK: $([ "$gtk" -eq 0 ] && echo no || echo yes)"
