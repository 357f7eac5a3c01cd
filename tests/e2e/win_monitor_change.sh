#!/usr/bin/env bash
# The full-screen saver under Wine when its monitor changes while it runs, in a Wine desktop
# window on Xvfb (whose display mode a program can change, as a user changes a monitor's
# resolution, and Wine then tells every window): with a clock on each monitor and the music on,
# the monitor of 1280 x 800 goes and one of 1024 x 768 comes, then one of 1280 x 1024. Each time
# the saver keeps running with one whole clock on the monitor it now has, and the tune plays on,
# started again at each of its ends. Wine has no MIDI device here, so the prefix's sequencer is a
# stand-in (fake-mci-sequencer.dll) whose tunes end after 700 ms and notify the window the play
# named; it writes each command and notice, and "lost" for a notice whose window was gone.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/win_lib.sh"

driver="$WIN_BIN/dialog-driver.exe"
fake="$WIN_BIN/fake-mci-sequencer.dll"
[ -f "$driver" ] || e2e_fail "no $driver"
[ -f "$fake" ] || e2e_fail "no $fake"
[ -f "$WIN_BIN/ポロメキ.mid" ] || e2e_fail "no default tune beside the saver"

e2e_start_xvfb 1600x1200x24
e2e_wine_prefix
desktop=/desktop=poromeki,1280x800
log="$E2E_TMP/mci.log"
cp "$fake" "$E2E_WINDOWS_DIR/fake-mci-sequencer.dll"
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\MCI' /v Sequencer \
  /d 'C:\windows\fake-mci-sequencer.dll' /f >/dev/null 2>&1 ||
  e2e_fail "could not register the stand-in sequencer"
export POROMEKI_FAKE_MCI_LOG="Z:${log//\//\\}" POROMEKI_FAKE_TUNE_MS=700

# Hours and minutes standing still, the music on, a clock on each monitor.
win_settings 3 5 0 1 0
printf '[マルチモニタ]\r\n時計の置き方=2\r\n' | iconv -f UTF-8 -t CP932 >>"$(win_settings_file)"

plays() { if [ -f "$log" ]; then grep -c "^play " "$log" || true; else echo 0; fi; }
plays_beyond() { [ "$(plays)" -ge "$1" ]; }

# clock_found GEOMETRY: the clock reader finds a clock in that part of the screen.
clock_found() {
  win_shot "$E2E_TMP/found.png" "$1"
  "$E2E_READ_CLOCK" "$E2E_TMP/found.png" find >/dev/null 2>&1
}

# clock_on NAME WIDTH HEIGHT: one whole clock at the corner of the desktop (which stands at the
# corner of the Xvfb) while the saver runs.
clock_on() {
  local name=$1 width=$2 height=$3
  e2e_wait_for 30 win_running poromeki.scr || e2e_fail "$name: the saver is not running"
  # The windows of the new monitor are made and drawn in their own time on a busy machine.
  e2e_wait_for 30 clock_found "${width}x${height}+0+0" ||
    e2e_fail "$name: no clock on the monitor of $width x $height"
  e2e_clock_in_each "$name" "${width}x${height}+0+0"
  echo "$name: a clock on the monitor of $width x $height"
}

xdotool mousemove 5 5
win_start explorer "$desktop" "$WIN_SCR" /s
e2e_wait_for 30 win_running poromeki.scr || e2e_fail "the saver did not start"
e2e_wait_for 30 plays_beyond 3 || e2e_fail "the tune did not play again at its end: $(cat "$log" 2>/dev/null)"
clock_on before 1280 800

for mode in 1024x768 1280x1024; do
  out=$(wine explorer "$desktop" "$driver" displaymode "${mode%x*}" "${mode#*x}" 2>/dev/null | tr -d '\r')
  echo "$out"
  grep -qx "monitor 0,0,${mode%x*},${mode#*x}" <<<"$out" || e2e_fail "$mode: the monitor did not change: $out"
  at_change=$(plays)
  # Three more ends of the tune after the change, each one starting it again.
  e2e_wait_for 30 plays_beyond $((at_change + 3)) ||
    e2e_fail "$mode: the tune stopped after the change: $(tail -5 "$log")"
  clock_on "after-$mode" "${mode%x*}" "${mode#*x}"
done
! grep -q '^lost ' "$log" || e2e_fail "a notice of the tune went to a window that was gone: $(grep '^lost ' "$log")"
windows=$(grep '^play ' "$log" | sort -u | wc -l)
echo "the tune played $(plays) times, its notices to $windows window(s)"
echo "PASS: the monitor changed twice while the saver ran; a clock on each, and the tune played on"
