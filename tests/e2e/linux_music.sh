#!/usr/bin/env bash
# When the Linux saver starts the FluidSynth sequencer: with music on (the default) it does, with
# the default tune and a real SoundFont as with a missing one (which the sequencer then reports);
# --no-music, music off in the settings file, a preview-sized window and any window named with
# -window-id start none.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
unset XSCREENSAVER_WINDOW
e2e_start_xvfb 1024x768x24
export XDG_CONFIG_HOME="$E2E_TMP/config"  # no settings file: the defaults, music on
missing_sf2="$E2E_TMP/none.sf2"

# run NAME ARGS...: runs the saver for three ticks; its standard error is in $E2E_TMP/NAME.log.
run() {
  local name=$1
  shift
  timeout 20 "$E2E_POROMEKI" --verbose --interval 5 --ticks 3 "$@" 2>"$E2E_TMP/$name.log" ||
    e2e_fail "$name: exit status $?: $(cat "$E2E_TMP/$name.log")"
}
started() { grep -q "music: sequencer started" "$E2E_TMP/$1.log"; }
asked_for_soundfont() { grep -q "SoundFont" "$E2E_TMP/$1.log"; }

if [ -f /usr/share/sounds/sf2/default-GM.sf2 ]; then
  run real -window
  started real || e2e_fail "music on with a real SoundFont started no sequencer: $(cat "$E2E_TMP/real.log")"
  grep -q "default-GM.sf2" "$E2E_TMP/real.log" || e2e_fail "not the default SoundFont"
  echo "ok: music on, the sequencer starts with the default SoundFont"
fi

run missing -window --soundfont "$missing_sf2"
started missing && asked_for_soundfont missing ||
  e2e_fail "music on did not start the sequencer: $(cat "$E2E_TMP/missing.log")"
echo "ok: music on, a missing SoundFont: the sequencer starts, reports it, the saver runs on"

run no-music -window --no-music --soundfont "$missing_sf2"
if started no-music || asked_for_soundfont no-music; then
  e2e_fail "--no-music started a sequencer: $(cat "$E2E_TMP/no-music.log")"
fi
echo "ok: --no-music starts no sequencer"

e2e_linux_settings "$E2E_TMP/off.ini" 1 5 1 0 1
run file-off -window --settings "$E2E_TMP/off.ini" --soundfont "$missing_sf2"
if started file-off || asked_for_soundfont file-off; then
  e2e_fail "music off in the file started a sequencer: $(cat "$E2E_TMP/file-off.log")"
fi
echo "ok: music off in the settings file starts no sequencer"

e2e_linux_settings "$E2E_TMP/on.ini" 1 5 1 1 1
run file-on-cli-off -window --settings "$E2E_TMP/on.ini" --music 0 --soundfont "$missing_sf2"
if started file-on-cli-off; then e2e_fail "--music 0 did not override the file"; fi
echo "ok: --music 0 overrides music on in the file"

# A full-size window from XSCREENSAVER_WINDOW (the daemon's) is no preview: the music starts
# there. A window named with -window-id is a host's preview (XScreenSaver's settings pane is
# 725 x 407): silent whatever its size, even as large as the screen.
e2e_test_window 800x600 black
XSCREENSAVER_WINDOW=$E2E_WINDOW_ID run big-window -root --soundfont "$missing_sf2"
started big-window || e2e_fail "a full-size XSCREENSAVER_WINDOW started no music: $(cat "$E2E_TMP/big-window.log")"
echo "ok: a full-size XSCREENSAVER_WINDOW plays music"
for size in 725x407 1024x768; do
  e2e_test_window "$size" black
  XSCREENSAVER_WINDOW=$E2E_WINDOW_ID run "window-id-$size" -root --window-id "$E2E_WINDOW_ID" --soundfont "$missing_sf2"
  log="$E2E_TMP/window-id-$size.log"
  grep -q "window $E2E_WINDOW_ID, ${size}, .*foreign, preview" "$log" || e2e_fail "-window-id $size is no preview: $(cat "$log")"
  if started "window-id-$size" || asked_for_soundfont "window-id-$size"; then
    e2e_fail "-window-id on a $size window started a sequencer: $(cat "$log")"
  fi
  grep -q "music: off" "$log" || e2e_fail "no music decision: $(cat "$log")"
done
echo "ok: a window named with -window-id plays no music, at 725x407 and at full screen size"

# A --bgm-file that cannot be played says so on standard error without --verbose, in one line
# naming the file; the saver runs on, silent.
if [ -f /usr/share/sounds/sf2/default-GM.sf2 ]; then
  printf 'not a tune\n' >"$E2E_TMP/text.mid"
  for bad in "$E2E_TMP/none.mid" "$E2E_TMP/text.mid" "$E2E_TMP"; do
    timeout 20 "$E2E_POROMEKI" -window --interval 5 --ticks 3 --bgm-file "$bad" \
      2>"$E2E_TMP/bad-bgm.log" || e2e_fail "--bgm-file $bad: exit status $?: $(cat "$E2E_TMP/bad-bgm.log")"
    lines=$(grep -c "the tune $bad .*the music stays off" "$E2E_TMP/bad-bgm.log" || true)
    [ "$lines" -eq 1 ] && [ "$(wc -l <"$E2E_TMP/bad-bgm.log")" -eq 1 ] ||
      e2e_fail "--bgm-file $bad: not one line naming it: $(cat "$E2E_TMP/bad-bgm.log")"
    echo "ok: --bgm-file $bad: $(cat "$E2E_TMP/bad-bgm.log")"
  done
fi
