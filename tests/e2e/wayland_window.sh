#!/usr/bin/env bash
# -window on Wayland (headless sway): an xdg-shell toplevel that shows the clock at its size
# (sway tiles it over the output), plays the music as the settings say (an own window is never a
# preview), does not end on a pointer move or a click, and ends with q, with Esc and with the
# close request (swaymsg kill), each with status 0.
set -euo pipefail
source "$(dirname "$0")/wayland_lib.sh"
e2e_start_sway 1728x400
ini="$E2E_TMP/s.ini"
e2e_linux_settings "$ini" 3 1 0 0 1
missing_sf2="$E2E_TMP/none.sf2"
e2e_pointer_start

for how in q Escape close; do
  e2e_start_saver "$how" -window --settings "$ini"
  e2e_wait_log "$how" "a window (xdg-shell)"
  e2e_wait_log "$how" "first tick"
  e2e_wait_log "$how" "xdg-shell"
  sleep 1  # the pointer's cursor hidden again (hide_cursor)
  if [ $how = q ]; then
    e2e_expect_output_clock window HEADLESS-1 3 32
    e2e_pointer move 30 20 wait 200 click
    sleep 0.5
    e2e_alive "$SAVER_PID" || e2e_fail "a pointer move or click ended -window"
  fi
  case $how in
    q) e2e_key_until_end "$how" q ;;
    Escape) e2e_key_until_end "$how" -k Escape ;;
    close) e2e_swaymsg '[app_id="io.github.poromeki.Poromeki"] kill' >/dev/null ;;
  esac
  e2e_saver_ends "$how"
  echo "ok: $how ends -window"
done
e2e_pointer_stop

# The music: on in the settings, the window plays it; off, or --no-music, it does not.
e2e_linux_settings "$E2E_TMP/on.ini" 3 1 0 1 1
for case in on:"--settings $E2E_TMP/on.ini" off:"--settings $ini" no-music:"--settings $E2E_TMP/on.ini --no-music"; do
  name=${case%%:*}
  # shellcheck disable=SC2086
  e2e_start_saver "music-$name" -window --ticks 3 --soundfont "$missing_sf2" ${case#*:}
  e2e_saver_ends "music-$name" 20
  if grep -q "music: sequencer started" "$E2E_TMP/music-$name.log"; then started=on; else started=off; fi
  [ "$started" = "$([ "$name" = on ] && echo on || echo off)" ] ||
    e2e_fail "music $name: sequencer $started: $(cat "$E2E_TMP/music-$name.log")"
  echo "ok: music $name: sequencer $started"
done
