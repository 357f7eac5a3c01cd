#!/usr/bin/env bash
# A monitor that moves while the saver runs, the number of monitors staying the same: the clock
# follows it and its old place is left black (no stale pixels), read back from screenshots, for
# -root and -fullscreen on Xvfb with two XRandR monitors (`xrandr --setmonitor`). The right one is
# moved in one request: a monitor of another name takes over its output, and the server drops the
# monitor left without one (it refuses to redefine a monitor under the same name).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
unset XSCREENSAVER_WINDOW
command -v xrandr >/dev/null || e2e_fail "xrandr is not installed"
e2e_start_xvfb 2304x1792x24
export XDG_CONFIG_HOME="$E2E_TMP/config"
# Hours and minutes, standing still: whatever the clock drew at the old place stays unless it is
# cleared.
e2e_linux_settings "$XDG_CONFIG_HOME/poromeki/ポロメキ.ini" 3 5 0 0 0
left=1280x1024+0+0
old=1024x768+1280+0
new=1024x768+1280+1024

# monitor NAME WxH+X+Y OUTPUT: sets the RandR monitor NAME.
monitor() {
  local w h x y
  IFS='x+' read -r w h x y <<<"$2"
  xrandr --setmonitor "$1" "$w/$((w * 254 / 960))x$h/$((h * 254 / 960))+$x+$y" "$3" >/dev/null
}

# whole_clock PNG GEOMETRY: the screenshot cut to GEOMETRY shows a whole clock of the time.
whole_clock() {
  local found shown
  convert "$1" -crop "$2" +repage "$1-$2.png"
  found=$("$E2E_READ_CLOCK" "$1-$2.png" find) || return 1
  shown=$(tail -1 <<<"$found")
  grep -qxF -- "$shown" <<<"$(e2e_clock_texts 3 "$(($3 - 60))" "$(($3 + 1))")"
}

# lit PNG GEOMETRY: the number of pixels in the cut that are not black.
lit() {
  convert "$1" -crop "$2" +repage -threshold 0 -format "%[fx:mean*w*h]" info:
}

# wait_area LOG AREA: the run has laid out its second clock on AREA.
wait_area() {
  e2e_wait_for 10 sh -c "grep 'clock 2 of 2' '$1' | tail -1 | grep -q ': $2'" ||
    e2e_fail "the clock did not follow the monitor to $2: $(grep clock "$1")"
}

for target in -root -fullscreen; do
  monitor left "$left" none
  monitor right-a "$old" screen
  [ "$(xrandr --listmonitors | head -1)" = "Monitors: 2" ] || e2e_fail "$(xrandr --listmonitors)"
  log="$E2E_TMP/saver$target.log"
  "$E2E_POROMEKI" "$target" --no-music --verbose 2>"$log" &
  pid=$!
  e2e_track $pid
  e2e_wait_for 10 grep -q "first tick" "$log" || e2e_fail "$target: no tick: $(cat "$log")"
  wait_area "$log" "$old"
  shot="$E2E_TMP/before$target.png"
  e2e_wait_for 10 sh -c "import -window root '$shot' && [ \"\$(convert '$shot' -crop '$old' +repage -threshold 0 -format '%[fx:mean>0]' info:)\" = 1 ]" ||
    e2e_fail "$target: nothing drawn on the monitor $old"
  whole_clock "$shot" "$old" "$(date +%s)" || e2e_fail "$target: no whole clock on $old"
  echo "$target: a clock on $old, $(lit "$shot" "$old") pixels lit"

  monitor right-b "$new" screen
  [ "$(xrandr --listmonitors | head -1)" = "Monitors: 2" ] || e2e_fail "$(xrandr --listmonitors)"
  wait_area "$log" "$new"
  grep -q "clock 1 of 2: 1280x1024+0+0" <<<"$(grep 'clock 1 of 2' "$log" | tail -1)" ||
    e2e_fail "$target: the left monitor's clock moved: $(grep clock "$log")"
  # The next ticks draw the clock at its new place; the old place stays black.
  shot="$E2E_TMP/after$target.png"
  e2e_wait_for 10 sh -c "import -window root '$shot' && [ \"\$(convert '$shot' -crop '$new' +repage -threshold 0 -format '%[fx:mean>0]' info:)\" = 1 ]" ||
    e2e_fail "$target: nothing drawn on the moved monitor $new"
  sleep 1
  import -window root "$shot"
  stale=$(lit "$shot" "$old")
  [ "$stale" = 0 ] || e2e_fail "$target: $stale stale pixels left where the monitor was ($old)"
  whole_clock "$shot" "$new" "$(date +%s)" || e2e_fail "$target: no whole clock on $new"
  whole_clock "$shot" "$left" "$(date +%s)" || e2e_fail "$target: no whole clock on $left"
  e2e_alive "$pid" || e2e_fail "$target ended: $(cat "$log")"
  kill -TERM "$pid"
  wait "$pid" || e2e_fail "$target: exit status $?"
  echo "ok: $target: the clock follows the moved monitor and its old place is black"
  xrandr --delmonitor left >/dev/null
  xrandr --delmonitor right-b >/dev/null
done
