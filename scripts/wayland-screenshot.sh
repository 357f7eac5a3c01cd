#!/usr/bin/env bash
# docs/wayland.png: the saver full screen in headless sway (layer-shell overlay, 24-hour layout),
# taken with grim from the compositor's output.
#
#   scripts/wayland-screenshot.sh [OUT.png]   (default docs/wayland.png)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs/wayland.png}
export POROMEKI_LINUX_BIN=${POROMEKI_LINUX_BIN:-$root/build/linux/bin}
source "$root/tests/e2e/wayland_lib.sh"
e2e_start_sway 1312x352
e2e_linux_settings "$E2E_TMP/shot.ini" 2 5 0 0 1
e2e_start_saver shot -fullscreen --settings "$E2E_TMP/shot.ini"
e2e_wait_log shot "first tick"
sleep 1  # the first tick drawn (a step of 0: the clock stays at the top left)
e2e_grim HEADLESS-1 "$out"
kill -TERM "$SAVER_PID"
wait "$SAVER_PID" || true
echo "$out"
