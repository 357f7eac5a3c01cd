#!/usr/bin/env bash
# The Linux saver's music as a listener hears it: a PulseAudio server with a null sink, run by an
# ordinary user, and `poromeki -window` at the default settings as that user; the sink's monitor
# is recorded. The tune is heard and matches the offline render of the same tune (length of a
# pass, loudness, note onsets), loops without a gap longer than the output's buffer, and falls
# silent when the saver is ended. With no sound server the saver runs silent, starting none, and
# says so.
set -euo pipefail
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/../e2e/sound_lib.sh"
unset XSCREENSAVER_WINDOW PULSE_SERVER
bin=$E2E_LINUX_BIN
[ -f /usr/share/sounds/sf2/default-GM.sf2 ] || e2e_fail "no default SoundFont (fluid-soundfont-gm)"
bytes_per_second=176400  # 44100 frames of two 16-bit samples
size() { stat -c %s "$1"; }
grown_to() { [ "$(size "$1")" -ge "$2" ]; }

e2e_start_xvfb 1024x768x24
xhost +local: >/dev/null 2>&1 || true  # the test user draws on this display
e2e_start_pulse
export XDG_CONFIG_HOME="$E2E_TMP/config"  # no settings file: the defaults, music on
# An empty cache of the test's own: the tune is synthesised, as on a first run.
export XDG_CACHE_HOME="$E2E_TMP/cache"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
chmod -R 0777 "$XDG_CONFIG_HOME"
[ "$(id -u)" -ne 0 ] || chown "$E2E_USER" "$XDG_CACHE_HOME"

"$bin/poromeki-music-render" --seconds 70 "$bin/ポロメキ.mid" "$E2E_TMP/offline.raw" \
  >"$E2E_TMP/offline.txt" || e2e_fail "the offline render failed"

rec="$E2E_TMP/heard.raw"
e2e_record "$rec"
e2e_wait_for 20 test -s "$rec" || e2e_fail "parec records nothing"
e2e_spawn_as_user "$E2E_POROMEKI" -window --verbose 2>"$E2E_TMP/saver.log"
saver=$E2E_SPAWNED
started=$(size "$rec")
e2e_wait_for 30 grep -q "music: sequencer started" "$E2E_TMP/saver.log" ||
  e2e_fail "the saver did not start its music: $(cat "$E2E_TMP/saver.log")"
grep -q "started with .*, playing" "$E2E_TMP/saver.log" ||
  e2e_fail "the music does not play with a sound server: $(cat "$E2E_TMP/saver.log")"

# Two passes and the start of a third, then the saver's end.
want=$((started + 60 * bytes_per_second))
e2e_wait_for 120 grown_to "$rec" "$want" || e2e_fail "the recording stalled"
e2e_alive "$saver" || e2e_fail "the saver ended by itself: $(cat "$E2E_TMP/saver.log")"
ended=$(size "$rec")
kill -TERM "$saver"
e2e_wait_for 20 e2e_gone "$saver" || e2e_fail "the saver did not end on SIGTERM"
after=$(size "$rec")
e2e_wait_for 20 grown_to "$rec" $((after + 2 * bytes_per_second)) || e2e_fail "the recording stalled"
kill "$E2E_RECORD_PID"
wait "$E2E_RECORD_PID" 2>/dev/null || true

"$bin/poromeki-sound-compare" "$E2E_TMP/offline.raw" "$rec" >"$E2E_TMP/figures.txt" ||
  e2e_fail "nothing heard: $(cat "$E2E_TMP/figures.txt")"
cat "$E2E_TMP/figures.txt"
fig() { awk -v k="$1" '$1 == k { print $2 }' "$E2E_TMP/figures.txt"; }
# check DESCRIPTION AWK-CONDITION: the condition over the figures (and s = the saver's start,
# t = its end, in seconds of the recording) must hold.
check() {
  local what=$1 cond=$2
  awk -v s="$(awk -v b="$started" -v r=$bytes_per_second 'BEGIN { print b / r }')" \
    -v t="$(awk -v b="$ended" -v r=$bytes_per_second 'BEGIN { print b / r }')" \
    -v first="$(fig first_sound)" -v po="$(fig pass_offline)" -v pr="$(fig pass_recorded)" \
    -v pn="$(fig pass_recorded_next)" -v loud="$(fig loudness_db)" -v on="$(fig onsets)" \
    -v om="$(fig onsets_matched)" -v go="$(fig longest_gap_offline)" \
    -v gr="$(fig longest_gap_recorded)" -v last="$(fig last_sound)" \
    "BEGIN { exit !($cond) }" || e2e_fail "$what: $(tr '\n' ' ' <"$E2E_TMP/figures.txt")"
  echo "ok: $what"
}
check "the tune is heard within a few seconds of the saver's start" "first >= s && first - s < 5"
check "a pass lasts as long as the offline render's" "pr != \"\" && pr - po < 0.1 && po - pr < 0.1"
check "the next pass too (played again from the kept samples)" "pn != \"\" && pn - po < 0.1 && po - pn < 0.1"
check "as loud as the offline render, within 1 dB" "loud < 1 && loud > -1"
check "the notes start when they do offline" "on >= 20 && om >= 0.9 * on"
check "no gap longer than the output's buffer" "gr <= go + 0.4"
check "the music plays up to the saver's end" "last > t - 0.5"
check "and is silent within 0.2 s of it" "last < t + 0.2 + 0.15"

# No sound server (a runtime directory with none in it): the saver runs silent and starts none.
empty="$E2E_TMP/no-server"
mkdir -p "$empty"
chmod 0700 "$empty"
[ "$(id -u)" -ne 0 ] || chown "$E2E_USER" "$empty"
unset PULSE_CLIENTCONFIG
XDG_RUNTIME_DIR=$empty e2e_as_user timeout 30 "$E2E_POROMEKI" -window --verbose --interval 5 \
  --ticks 5 2>"$E2E_TMP/silent.log" || e2e_fail "without a sound server: $(cat "$E2E_TMP/silent.log")"
grep -q "first tick" "$E2E_TMP/silent.log" || e2e_fail "no tick without a sound server"
grep -q "no sound output answers" "$E2E_TMP/silent.log" ||
  e2e_fail "no word of the missing sound server: $(cat "$E2E_TMP/silent.log")"
[ ! -e "$empty/pulse/native" ] || e2e_fail "the saver started a sound server"
echo "ok: without a sound server the saver runs silent and starts none"
