#!/usr/bin/env bash
# The Linux saver on bad input and hard ends: a settings file with every field out of range,
# bitmaps that fail (one line per failing entry, the clock still shown), no SoundFont, SIGTERM
# and SIGINT mid-run (prompt, quiet, status 0), and a soak of thousands of ticks under
# AddressSanitizer (or valgrind) with no error and no leak.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
unset XSCREENSAVER_WINDOW
e2e_start_xvfb 1728x400x24
export XDG_CONFIG_HOME="$E2E_TMP/config"
sprites="$E2E_LINUX_BIN/../gen/sprites"

# ends_on SIGNAL NAME ARGS...: the saver runs for a second, then the signal ends it at once,
# quietly and with status 0.
ends_on() {
  local signal=$1 name=$2
  shift 2
  "$E2E_POROMEKI" "$@" 2>"$E2E_TMP/$name.log" &
  local pid=$!
  e2e_track $pid
  sleep 1
  e2e_alive "$pid" || e2e_fail "$name: ended early: $(cat "$E2E_TMP/$name.log")"
  kill "-$signal" "$pid"
  e2e_wait_for 2 e2e_gone "$pid" ||
    e2e_fail "$name: still running 2 s after SIG$signal"
  local status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || e2e_fail "$name: exit status $status after SIG$signal"
}

# Every field out of range (a huge step, a mode of 7, a negative interval, flags of 9 and 5, a
# file name longer than the record), then a huge interval.
e2e_linux_settings "$E2E_TMP/wild.ini" 7 -5 2000000000 9 5 "$(printf 'x%.0s' {1..400}).mid"
ends_on TERM wild --settings "$E2E_TMP/wild.ini" --soundfont "$E2E_TMP/none.sf2" -window
e2e_linux_settings "$E2E_TMP/slow.ini" 2 2147483647 -2147483648 1 1
ends_on TERM slow --settings "$E2E_TMP/slow.ini" --soundfont "$E2E_TMP/none.sf2" -root
e2e_linux_settings "$E2E_TMP/quiet.ini" 1 1 1 0 1
ends_on INT sigint --settings "$E2E_TMP/quiet.ini" -root
[ ! -s "$E2E_TMP/sigint.log" ] || e2e_fail "not quiet: $(cat "$E2E_TMP/sigint.log")"
echo "ok: out-of-range settings, a huge interval, SIGTERM and SIGINT: no crash, status 0, quiet"

# Nothing to draw on: a window that does not exist, a display that cannot be opened. One line,
# status 1.
for case in "no-window:-window-id 0x7ffffff0" "no-display:-display :9999 -root"; do
  name=${case%%:*}
  # shellcheck disable=SC2086
  status=0
  "$E2E_POROMEKI" ${case#*:} 2>"$E2E_TMP/$name.log" || status=$?
  [ "$status" -eq 1 ] || e2e_fail "$name: exit status $status"
  [ "$(wc -l <"$E2E_TMP/$name.log")" -eq 1 ] || e2e_fail "$name: not one line: $(cat "$E2E_TMP/$name.log")"
done
echo "ok: no window, no display: one line, status 1"

# Bitmaps that fail: L1 missing (dance entries 0, 2 and 4), R2 cut short (entry 6), F4 not a
# bitmap at all (fire entry 5): one line each, five in all, and the clock is still shown.
[ -f "$sprites/IDB_BITMAP_PIMO_L1.bmp" ] || e2e_fail "no sprite files in $sprites"
art="$E2E_TMP/art"
mkdir -p "$art"
cp "$sprites"/IDB_BITMAP_PIMO_*.bmp "$art/"
rm "$art/IDB_BITMAP_PIMO_L1.bmp"
head -c 300 "$sprites/IDB_BITMAP_PIMO_R2.bmp" >"$art/IDB_BITMAP_PIMO_R2.bmp"
head -c 2000 /dev/urandom >"$art/IDB_BITMAP_PIMO_F4.bmp"
e2e_linux_settings "$E2E_TMP/still.ini" 1 1 0 0 1
"$E2E_POROMEKI" --settings "$E2E_TMP/still.ini" --sprites "$art" -root 2>"$E2E_TMP/art.log" &
pid=$!
e2e_track $pid
sleep 2.5  # more than a pass of 16 frames at 100 ms, so a drawn frame follows the failing ones
t0=$(date +%s)
import -window root "$E2E_TMP/art.png"
t1=$(date +%s)
kill -TERM "$pid"
wait "$pid" || e2e_fail "failing bitmaps: exit status $?"
failures=$(grep -c "could not be loaded" "$E2E_TMP/art.log" || true)
[ "$failures" -eq 5 ] || e2e_fail "$failures failure lines, expected 5: $(cat "$E2E_TMP/art.log")"
[ "$(grep -c "IDB_BITMAP_PIMO_L1" "$E2E_TMP/art.log")" -eq 3 ] || e2e_fail "L1 not reported 3 times"
e2e_expect_clock "$E2E_TMP/art.png" 1 "$t0" "$t1"
echo "ok: failing bitmaps are reported once per entry and the clock runs on"

# The soak: interval 0 (the shortest period, 10 ms), a step of 5 cells in the 12-hour layout (many
# re-entries), music on, 3000 ticks.
e2e_linux_settings "$E2E_TMP/soak.ini" 1 0 5 1 1
asan_bin=${POROMEKI_ASAN_BIN:-$E2E_BUILD/linux-asan/bin/poromeki}
if [ -x "$asan_bin" ]; then
  ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:exitcode=23 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    timeout 300 "$asan_bin" --settings "$E2E_TMP/soak.ini" --ticks 3000 --verbose -root \
    2>"$E2E_TMP/soak.log" || e2e_fail "soak under AddressSanitizer: status $?: $(tail -40 "$E2E_TMP/soak.log")"
  tool="AddressSanitizer"
else
  timeout 600 valgrind -q --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=23 \
    "$E2E_POROMEKI" --settings "$E2E_TMP/soak.ini" --ticks 3000 --verbose -root \
    2>"$E2E_TMP/soak.log" || e2e_fail "soak under valgrind: status $?: $(tail -40 "$E2E_TMP/soak.log")"
  tool="valgrind"
fi
grep -q "first tick" "$E2E_TMP/soak.log" || e2e_fail "the soak did not tick"
if grep -qE "ERROR: |runtime error|LeakSanitizer" "$E2E_TMP/soak.log"; then
  e2e_fail "soak: $(cat "$E2E_TMP/soak.log")"
fi
echo "ok: 3000 ticks at the shortest period under $tool: no error, no leak"
