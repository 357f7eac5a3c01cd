#!/usr/bin/env bash
# A live change of an output's scale or mode under the running Wayland saver (headless sway), as
# when a laptop is docked: the overlay is drawn afresh at the new scale, its frames loaded again,
# so the screenshot reads as the clock in sharp cells of the new size with nothing of the old
# picture left (scale 1 to 2, 2 to 1, a new resolution). A window moved to an output of another
# scale is drawn afresh at that scale too, and so is a floating window whose output changes its
# scale: it keeps its logical size, gets no new configure, and only the scale tells of the change.
# At a ten-second period, the clock is back at once after each change, not at the next tick.
set -euo pipefail
source "$(dirname "$0")/wayland_lib.sh"
# 26 cells of 64 pixels and 10 rows fit 1728 x 720 (the clock stands still at the top left).
e2e_start_sway 1728x720 1728x720@2
ini="$E2E_TMP/s.ini"
e2e_linux_settings "$ini" 3 1 0 0 1

e2e_start_saver live -fullscreen --settings "$ini"
e2e_wait_log live "first tick"
e2e_wait_log live "surface 1728x720 at scale 1 (buffer 1728x720)"
e2e_wait_until_pass 10 e2e_expect_sharp_clock scale1 HEADLESS-1 3 32

e2e_swaymsg output HEADLESS-1 scale 2 >/dev/null
e2e_wait_log live "surface 864x360 at scale 2 (buffer 1728x720)"
e2e_wait_until_pass 10 e2e_expect_sharp_clock scale1to2 HEADLESS-1 3 64

e2e_swaymsg output HEADLESS-1 scale 1 >/dev/null
e2e_wait_for 10 bash -c "[ \$(grep -c 'surface 1728x720 at scale 1 (buffer 1728x720)' '$E2E_TMP/live.log') -ge 2 ]" ||
  e2e_fail "no redraw at scale 1: $(cat "$E2E_TMP/live.log")"
e2e_wait_until_pass 10 e2e_expect_sharp_clock scale2to1 HEADLESS-1 3 32

e2e_swaymsg output HEADLESS-1 resolution 1664x640 >/dev/null
e2e_wait_log live "surface 1664x640 at scale 1 (buffer 1664x640)"
e2e_wait_until_pass 10 e2e_expect_sharp_clock mode HEADLESS-1 3 32
e2e_alive "$SAVER_PID" || e2e_fail "the saver ended: $(tail -5 "$E2E_TMP/live.log")"
kill -TERM "$SAVER_PID"
e2e_saver_ends live

# A window on the scale-1 output moved to the scale-2 one.
e2e_swaymsg output HEADLESS-1 resolution 1728x720 >/dev/null
e2e_swaymsg focus output HEADLESS-1 >/dev/null
e2e_start_saver window -window --settings "$ini"
e2e_wait_log window "first tick"
e2e_wait_log window "surface 1728x720 at scale 1 (buffer 1728x720)"
e2e_wait_until_pass 10 e2e_expect_sharp_clock window HEADLESS-1 3 32
e2e_swaymsg '[app_id="io.github.poromeki.Poromeki"] move container to output HEADLESS-2' >/dev/null
e2e_wait_log window "surface 864x360 at scale 2 (buffer 1728x720)"
e2e_wait_until_pass 10 e2e_expect_sharp_clock window-moved HEADLESS-2 3 64
kill -TERM "$SAVER_PID"
e2e_saver_ends window

# A floating window at the top left of the scale-1 output, as large as the clock (26 x 10 cells of
# 32 pixels, so the clock stands at its top left); the output then doubles its resolution and its
# scale. Sway leaves a floating window's logical size alone: the window is read from a screenshot
# cut to it (sway's background around it is grey).
e2e_swaymsg output HEADLESS-1 resolution 1728x720 scale 1 >/dev/null
e2e_swaymsg focus output HEADLESS-1 >/dev/null
e2e_start_saver float -window --settings "$ini"
e2e_wait_log float "first tick"
e2e_swaymsg '[app_id="io.github.poromeki.Poromeki"] floating enable, resize set 832 320, move position 0 0' >/dev/null
e2e_wait_log float "surface 832x320 at scale 1 (buffer 832x320)"
# float_clock NAME CELL: the window, cut from a screenshot, shows the clock in CELL-pixel cells.
float_clock() {
  local t0 t1 png="$E2E_TMP/$1.png"
  t0=$(date +%s)
  e2e_grim HEADLESS-1 "$png" || e2e_fail "no screenshot of HEADLESS-1"
  t1=$(date +%s)
  convert "$png" -crop "$((26 * $2))x$((10 * $2))+0+0" +repage "$png-window.png"
  e2e_check_sharp_clock "$1: the floating window" "$png-window.png" 3 "$2" "$t0" "$t1"
}
e2e_wait_until_pass 10 float_clock float 32
sizes=$(e2e_log_count float "surface ")
e2e_swaymsg output HEADLESS-1 resolution 3456x1440 scale 2 >/dev/null
e2e_wait_log float "surface 832x320 at scale 2 (buffer 1664x640)"
e2e_wait_until_pass 10 float_clock float-rescaled 64
echo "float: $(($(e2e_log_count float "surface ") - sizes)) new surface line(s) after the rescale"
kill -TERM "$SAVER_PID"
e2e_saver_ends float

# At the slowest interval (100: a tick every ten seconds) the picture is back at once, not at the
# next tick: after a rescale, after a new resolution, and on an output plugged in, in both ways
# of showing it (pieces over a black pixel, full-size buffers). Each change is made two to four
# and a half seconds into a period (counted from the first tick) and the clock read within three
# seconds of it, in the cells of the new scale and with the seconds of that moment (so not the
# picture the last tick left).
e2e_linux_settings "$E2E_TMP/slow.ini" 2 100 0 0 1  # 39 cells with seconds, at the top left
e2e_swaymsg output HEADLESS-1 resolution 2560x720 scale 1 >/dev/null
now_ms() { local t=${EPOCHREALTIME/./}; echo $((t / 1000)); }
early_in_period() {
  local phase=$((($(now_ms) - first) % 10000))
  [ "$phase" -ge 2000 ] && [ "$phase" -le 4500 ]
}
# back_at_once NAME OUTPUT CELL: the clock on OUTPUT in CELL-pixel cells, read within 3 s.
back_at_once() {
  local t0
  t0=$(date +%s)
  e2e_expect_clock_at_once "$1" 3 2 "$t0" "$E2E_TMP/$1.png" "$3" e2e_grim "$2"
}
for way in pieces full; do
  if [ $way = pieces ]; then
    e2e_start_saver slow-$way -fullscreen --settings "$E2E_TMP/slow.ini"
  else
    e2e_spawn_logged_as_user "$E2E_TMP/slow-$way.log" env POROMEKI_WAYLAND_NO_VIEWPORTER=1 \
      "$E2E_POROMEKI" --verbose -fullscreen --settings "$E2E_TMP/slow.ini"
    SAVER_PID=$E2E_SPAWNED
  fi
  e2e_wait_log slow-$way "timer period 10000 ms"
  e2e_wait_log slow-$way "first tick"
  first=$(now_ms)
  e2e_wait_log slow-$way "surface 2560x720 at scale 1 (buffer 2560x720)"
  e2e_wait_for 12 early_in_period || e2e_fail "no time"
  e2e_swaymsg output HEADLESS-1 scale 2 >/dev/null
  e2e_wait_log slow-$way "surface 1280x360 at scale 2 (buffer 2560x720)"
  back_at_once "$way-rescaled" HEADLESS-1 64
  e2e_wait_for 12 early_in_period || e2e_fail "no time"
  e2e_swaymsg output HEADLESS-1 resolution 2560x700 >/dev/null
  e2e_wait_log slow-$way "surface 1280x350 at scale 2 (buffer 2560x700)"
  back_at_once "$way-resized" HEADLESS-1 64
  e2e_wait_for 12 early_in_period || e2e_fail "no time"
  e2e_swaymsg create_output >/dev/null
  plugged=$(e2e_swaymsg -t get_outputs | grep -o '"name": "HEADLESS-[0-9]*"' | tail -1 | cut -d'"' -f4)
  e2e_wait_log slow-$way "a screen's first picture"
  back_at_once "$way-plugged" "$plugged" 32
  grep -q "picture drawn again" "$E2E_TMP/slow-$way.log" ||
    e2e_fail "$way: nothing drawn again: $(cat "$E2E_TMP/slow-$way.log")"
  kill -TERM "$SAVER_PID"
  e2e_saver_ends slow-$way
  e2e_swaymsg output HEADLESS-1 resolution 2560x720 scale 1 >/dev/null
done
echo "PASS: the picture back at once after a rescale, a new resolution and an output plugged in"
