#!/usr/bin/env bash
# Each output moves its own clock: full screen on two outputs of different logical widths (1728
# and 1300 pixels, the second at scale 2), hours and minutes bouncing one cell a tick. The clock
# is looked for anywhere in screenshots of each output: it shows the time on both, moves on both,
# and turns back at the narrower output's right edge while it still goes right on the wider one.
set -euo pipefail
source "$(dirname "$0")/wayland_lib.sh"
e2e_start_sway 1728x400 2600x800@2
ini="$E2E_TMP/s.ini"
e2e_linux_settings "$ini" 3 5 1 0 1
e2e_start_saver motion -fullscreen --settings "$ini"
e2e_wait_log motion "first tick"

# find OUTPUT CELL: sets X and Y (logical pixels) of the clock on OUTPUT, checks its time.
find_clock() {
  local png="$E2E_TMP/find-$1.png" t0 t1 found
  t0=$(date +%s)
  e2e_grim "$1" "$png" || e2e_fail "no screenshot of $1"
  t1=$(date +%s)
  found=$("$E2E_READ_CLOCK" "$png" find "$2") || e2e_fail "no clock on $1"
  local pos text
  pos=$(head -1 <<<"$found")
  text=$(tail -1 <<<"$found")
  grep -qxF -- "$text" <<<"$(e2e_clock_texts 3 "$t0" "$t1")" || e2e_fail "$1 shows '$text'"
  X=$(($(cut -d' ' -f1 <<<"$pos") * 32 / $2))
  Y=$(($(cut -d' ' -f2 <<<"$pos") * 32 / $2))
}

# Both outputs show a clock before the samples, a second apart, begin.
e2e_wait_until_pass 10 find_clock HEADLESS-1 32
e2e_wait_until_pass 10 find_clock HEADLESS-2 64
declare -A first last
apart=0
for ((i = 0; i < 30 && apart == 0; i++)); do
  sleep 1
  find_clock HEADLESS-1 32
  x1=$X
  find_clock HEADLESS-2 64
  x2=$X
  [ -n "${first[1]:-}" ] || { first[1]=$x1; first[2]=$x2; }
  last[1]=$x1
  last[2]=$x2
  # Two cells apart or more (a found origin may be up to a cell off).
  [ $((x1 - x2)) -ge 64 ] || [ $((x2 - x1)) -ge 64 ] && apart=1
done
[ "$apart" -eq 1 ] || e2e_fail "the two clocks stayed together: ${last[1]} and ${last[2]}"
[ "${first[1]}" != "${last[1]}" ] || e2e_fail "the clock on HEADLESS-1 did not move"
[ "${first[2]}" != "${last[2]}" ] || e2e_fail "the clock on HEADLESS-2 did not move"
echo "ok: each output moves its own clock (x ${first[1]} -> ${last[1]} and ${first[2]} -> ${last[2]} logical pixels)"
kill -TERM "$SAVER_PID"
e2e_saver_ends SIGTERM
