#!/usr/bin/env bash
# make run's script on a machine without a display (DISPLAY unset, or naming no server, and a
# WAYLAND_DISPLAY with no compositor behind it): it renders the clock at the current time to the
# preview GIF, names the file, and succeeds. The GIF gets the mode the user's umask leaves, as any
# file the user makes.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
export XDG_CONFIG_HOME=$E2E_TMP/config
# Hours and minutes, standing still at the top-left corner, where the screen is read.
e2e_linux_settings "$XDG_CONFIG_HOME/poromeki/ポロメキ.ini" 3 5 0 0 1
export POROMEKI_PREVIEW_GIF=$E2E_TMP/now.gif
export XDG_RUNTIME_DIR=$E2E_TMP/runtime WAYLAND_DISPLAY=wayland-gone
mkdir -m 0700 "$XDG_RUNTIME_DIR"
umask 022

for display in unset ":$((900 + RANDOM % 90))"; do
  rm -f "$POROMEKI_PREVIEW_GIF"
  t0=$(date +%s)
  if [ "$display" = unset ]; then
    out=$(env -u DISPLAY bash "$E2E_ROOT/scripts/run.sh" 2>&1) || e2e_fail "no display: status $?: $out"
  else
    out=$(DISPLAY=$display bash "$E2E_ROOT/scripts/run.sh" 2>&1) || e2e_fail "DISPLAY=$display: status $?: $out"
  fi
  t1=$(date +%s)
  grep -qF "$POROMEKI_PREVIEW_GIF" <<<"$out" || e2e_fail "the message does not name the GIF: $out"
  frames=$(identify "$POROMEKI_PREVIEW_GIF" | wc -l)
  [ "$frames" -eq 32 ] || e2e_fail "the GIF has $frames frames, not 32"
  [ "$(stat -c %a "$POROMEKI_PREVIEW_GIF")" = 644 ] ||
    e2e_fail "the GIF's mode under umask 022: $(stat -c %a "$POROMEKI_PREVIEW_GIF")"
  convert "$POROMEKI_PREVIEW_GIF[0]" "$E2E_TMP/first.png"
  e2e_expect_clock "$E2E_TMP/first.png" 3 "$t0" "$t1"
  echo "ok: DISPLAY $display: $out"
done
echo "PASS: make run without a display renders the preview"
