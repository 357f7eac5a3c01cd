#!/usr/bin/env bash
# The Linux saver on a high-density X screen (3840 x 2160): with Xft.dpi 192 in the screen's
# resource database (loaded with xrdb) the root window's screenshot reads as the wall clock with
# 64-pixel cells, each a sharp 2x copy of its sprite; 144 dpi rounds to 2 as well; --scale 3
# overrides it (96-pixel cells); an own window grows with the scale; without Xft.dpi the cells
# stay 32 pixels. A scale out of range is refused.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
unset XSCREENSAVER_WINDOW
e2e_start_xvfb 3840x2160x24

# run_and_read NAME MODE CELL ARGS...: runs the saver on the root window, reads the clock with
# cells of CELL pixels and checks every lit cell is a sharp copy of a sprite.
run_and_read() {
  local name=$1 mode=$2 cell=$3
  shift 3
  local ini="$E2E_TMP/$name.ini" log="$E2E_TMP/$name.log" png="$E2E_TMP/$name.png"
  e2e_linux_settings "$ini" "$mode" 1 0 0 1
  "$E2E_POROMEKI" -root --settings "$ini" --verbose "$@" 2>"$log" &
  local pid=$!
  e2e_track "$pid"
  e2e_wait_for 10 grep -qs "first tick" "$log" || e2e_fail "$name: no tick: $(cat "$log")"
  grep -q "scale $((cell / 32))\$" "$log" || e2e_fail "$name: not scale $((cell / 32)): $(cat "$log")"
  # What was drawn may reach the screen a moment after the saver said so.
  local t0 t1 shown expected
  sharp_clock() {
    t0=$(date +%s)
    import -window "$1" "$2"
    t1=$(date +%s)
    shown=$("$E2E_READ_CLOCK" --cell "$3" --sharp "$2" 0 0 2>/dev/null) &&
      grep -qxF -- "$shown" <<<"$(e2e_clock_texts "$4" "$t0" "$t1")"
  }
  e2e_wait_for 10 sharp_clock root "$png" "$cell" "$mode" || true
  kill -TERM "$pid"
  wait "$pid" || e2e_fail "$name: exit status $? after SIGTERM"
  shown=$("$E2E_READ_CLOCK" --cell "$cell" --sharp "$png" 0 0) ||
    e2e_fail "$name: the cells are no sharp $((cell / 32))x sprites ($shown)"
  expected=$(e2e_clock_texts "$mode" "$t0" "$t1")
  grep -qxF -- "$shown" <<<"$expected" ||
    e2e_fail "$name: the screen shows '$shown' in $cell-pixel cells, expected one of: $(tr '\n' '|' <<<"$expected")"
  # Nothing is drawn beyond the clock's ten rows of cells.
  local below
  below=$(convert "$png" -crop "3840x$((2160 - 10 * cell))+0+$((10 * cell))" +repage -format '%[fx:maxima]' info:)
  [ "$below" = "0" ] || e2e_fail "$name: pixels lit below the clock's rows"
  echo "ok: $name: '$shown' in $cell-pixel cells, each a sharp copy of its sprite"
}

echo "Xft.dpi: 192" | xrdb -nocpp -load -
run_and_read dpi192 1 64
run_and_read dpi192-scale3 2 96 --scale 3
echo "Xft.dpi: 144" | xrdb -nocpp -load -
run_and_read dpi144 3 64
# An own window is twice 1024 x 768 on the 192-dpi screen, the clock in it in 64-pixel cells.
echo "Xft.dpi: 192" | xrdb -nocpp -load -
"$E2E_POROMEKI" -window --no-music --verbose --mode 3 --step 0 --interval 5 2>"$E2E_TMP/own.log" &
pid=$!
e2e_track "$pid"
e2e_wait_for 10 grep -qs "first tick" "$E2E_TMP/own.log" || e2e_fail "own window: no tick: $(cat "$E2E_TMP/own.log")"
win=$(xdotool search --onlyvisible --name '^(poromeki|ポロメキ)$' | head -1)
geometry=$(xwininfo -id "$win" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
[ "$geometry" = 2048x1536 ] || e2e_fail "own window of $geometry at scale 2, expected 2048x1536"
e2e_wait_for 10 sharp_clock "$win" "$E2E_TMP/own.png" 64 3 || true
shown=$("$E2E_READ_CLOCK" --cell 64 --sharp "$E2E_TMP/own.png") || e2e_fail "own window: no sharp 2x cells"
grep -qxF -- "$shown" <<<"$(e2e_clock_texts 3 "$t0" "$t1")" || e2e_fail "own window shows '$shown'"
kill -TERM "$pid"
wait "$pid" || e2e_fail "own window: exit status $?"
echo "ok: an own window of 2048x1536 at scale 2 shows '$shown' in 64-pixel cells"
# On a screen smaller than that (scale 8 on 3840 x 2160) it takes the screen's size.
"$E2E_POROMEKI" -window --no-music --verbose --scale 8 --ticks 2 --interval 5 2>"$E2E_TMP/own8.log" ||
  e2e_fail "scale 8 window: $(cat "$E2E_TMP/own8.log")"
grep -q "3840x2160, .*own, scale 8$" "$E2E_TMP/own8.log" || e2e_fail "scale 8 window: $(cat "$E2E_TMP/own8.log")"
echo "ok: at scale 8 the own window is the screen's size"

xrdb -nocpp -load /dev/null
[ -z "$(xrdb -query)" ] || e2e_fail "the resource database is not empty"
run_and_read no-dpi 2 32
run_and_read no-dpi-scale2 2 64 --scale 2

# A scale out of range: one line naming it, then the usage; status 2, nothing drawn.
for bad in 0 9 two; do
  set +e
  "$E2E_POROMEKI" -root --scale "$bad" 2>"$E2E_TMP/err" >/dev/null
  status=$?
  set -e
  [ $status -eq 2 ] || e2e_fail "--scale $bad exited $status, not 2"
  head -1 "$E2E_TMP/err" | grep -q "^poromeki: --scale takes 1 to 8, not $bad\$" ||
    e2e_fail "--scale $bad: $(head -1 "$E2E_TMP/err")"
done
echo "ok: --scale 0, 9 and two are refused"
