#!/usr/bin/env bash
# A soak of the full-screen saver under Wine at interval 1 (ten ticks a second), sliding in the
# 12-hour layout, for POROMEKI_SOAK_SECONDS (default 180). The counting build reports every drawing
# context and frame selection its ticks make and give back: all are given back, none is refused.
# Its memory is sampled after warming up and at the end, and must not grow by more than 4 MiB
# (Wine's GDI handle counts are not available: GetGuiResources is not implemented).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/win_lib.sh"

seconds=${POROMEKI_SOAK_SECONDS:-180}
scr=$WIN_BIN/poromeki-gdi-count.scr
[ -f "$scr" ] || e2e_fail "no $scr"
e2e_start_xvfb 1024x768x24
e2e_wine_prefix
win_settings 1 1 1 0 1
export POROMEKI_GDI_COUNT_FILE='C:\gdi-count.txt'
counts=$WINEPREFIX/drive_c/gdi-count.txt

rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
# One figure of the counts file (which the saver rewrites every ten ticks: read again if caught
# empty).
field() {
  local value="" try
  for try in 1 2 3 4 5 6 7 8 9 10; do
    value=$(tr -d '\r' <"$counts" | awk -v name="$1" '{for (i = 1; i < NF; i += 2) if ($i == name) print $(i + 1)}')
    [ -n "$value" ] && break
    sleep 0.05
  done
  echo "$value"
}

win_start "$scr" /s
e2e_wait_for 30 test -s "$counts" || e2e_fail "the saver did not start ticking"
pid=$(win_pid_of poromeki-gdi-count.scr) || e2e_fail "no saver process"
sleep 20
rss_start=$(rss_kib "$pid")
ticks_start=$(field ticks)
[ -n "$ticks_start" ] || e2e_fail "the counts could not be read: $(cat "$counts")"
sleep $((seconds > 20 ? seconds - 20 : 1))
win_running poromeki-gdi-count.scr || e2e_fail "the saver ended during the soak"
rss_end=$(rss_kib "$pid")
cat "$counts"
ticks=$(field ticks) acquired=$(field acquired) released=$(field released) failed=$(field failed)
echo "soak: $((ticks - ticks_start)) ticks measured, memory ${rss_start} KiB -> ${rss_end} KiB"

[ "$failed" = 0 ] || e2e_fail "$failed releases were refused or left a context alive"
[ "$acquired" = "$released" ] || e2e_fail "acquired $acquired but released $released"
[ "$ticks" -gt "$ticks_start" ] || e2e_fail "the clock stopped ticking"
[ $((rss_end - rss_start)) -le 4096 ] || e2e_fail "memory grew by $((rss_end - rss_start)) KiB"
echo "PASS: soak"
