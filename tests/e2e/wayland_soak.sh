#!/usr/bin/env bash
# A soak of the Wayland saver under AddressSanitizer in headless sway: full screen on two outputs
# (one at scale 2), the shortest period, a step of 5 cells in the 12-hour layout, music on, 3000
# ticks: no sanitizer report, no leak, status 0; buffers for the clock's glyphs only, and no
# growth of the resident memory between the first and the last thousand ticks beyond noise.
set -euo pipefail
source "$(dirname "$0")/wayland_lib.sh"
asan_bin=${POROMEKI_ASAN_BIN:-$E2E_BUILD/linux-asan/bin/poromeki}
[ -x "$asan_bin" ] || asan_bin=$E2E_POROMEKI  # without the sanitizer build: the plain program
e2e_start_sway 1728x400 3456x800@2
ini="$E2E_TMP/soak.ini"
e2e_linux_settings "$ini" 1 0 5 1 1
# A small quarantine (the freed memory the sanitizer holds back, 256 MB by default), so that its
# own growth does not hide the saver's.
ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:exitcode=23:quarantine_size_mb=8 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 E2E_POROMEKI=$asan_bin \
  e2e_start_saver soak -fullscreen --settings "$ini" --ticks 3000 \
  --soundfont /usr/share/sounds/sf2/TimGM6mb.sf2

rss() { awk '/^VmRSS/ {print $2}' "/proc/$SAVER_PID/status" 2>/dev/null || echo 0; }
e2e_wait_log soak "first tick" 60
sleep 10  # about a thousand ticks
early=$(rss)
late=$early
deadline=$((SECONDS + 300))
while e2e_alive "$SAVER_PID"; do
  [ $SECONDS -lt $deadline ] || e2e_fail "the soak did not end"
  now=$(rss)
  [ "${now:-0}" -gt 0 ] && late=$now
  sleep 1
done
wait "$SAVER_PID" || e2e_fail "soak: status $?: $(tail -40 "$E2E_TMP/soak.log")"
if grep -qE "ERROR: |runtime error|LeakSanitizer" "$E2E_TMP/soak.log"; then
  e2e_fail "soak: $(cat "$E2E_TMP/soak.log")"
fi
summary=$(grep "3000 ticks" "$E2E_TMP/soak.log") || e2e_fail "no summary: $(tail "$E2E_TMP/soak.log")"
read -r surfaces buffers kept <<<"$(sed -n \
  's/.* surfaces of \([0-9]*\) bytes, \([0-9]*\) buffers of \([0-9]*\) bytes.*/\1 \2 \3/p' <<<"$summary")"
# The clock's glyphs in subsurfaces (sway has the viewporter): at most three buffers for each of
# the 12-hour clock's nine glyphs on each output, each a quarter more than its glyph at most, so
# together less than two full-size buffers per output even where the compositor holds three
# of each (this clock covers most of these small outputs).
[ "${buffers:-99}" -le 54 ] || e2e_fail "${buffers:-no} buffers for two outputs: $summary"
[ "${kept:-$surfaces}" -lt $((2 * surfaces)) ] ||
  e2e_fail "${kept:-no} bytes of buffers for surfaces of $surfaces: $summary"
# Noise: the sanitizer's own bookkeeping and the sound library; a leak of buffers or damage lists
# would be hundreds of megabytes.
[ $((late - early)) -lt 32768 ] ||
  e2e_fail "resident memory grew from $early kB to $late kB over 2000 ticks"
echo "ok: 3000 ticks on two outputs: no sanitizer report, no leak; $summary"
echo "ok: resident memory $early kB after about 1000 ticks, $late kB near the end"
