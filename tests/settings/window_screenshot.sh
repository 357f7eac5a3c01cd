#!/usr/bin/env bash
# Makes docs/settings.png: the settings window (`poromeki --configure`) with the default settings,
# in Japanese, on Wayland in a headless sway (which draws its title bar), cut out of the screen.
#   POROMEKI_LINUX_BIN=build/linux/bin bash tests/settings/window_screenshot.sh [OUTPUT.png]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
output=$(realpath -m "${1:-$here/../../docs/settings.png}")
source "$here/../e2e/wayland_lib.sh"

e2e_test_user
runtime=$E2E_TMP/runtime
work=$E2E_TMP/shot
mkdir -m 0700 "$runtime"
mkdir -p "$work"
[ "$(id -u)" -ne 0 ] || chown -R "$E2E_USER" "$runtime" "$work"
printf 'output HEADLESS-1 resolution 1024x768\nfloating_modifier none\n' >"$work/sway.config"
export XDG_RUNTIME_DIR=$runtime WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1
unset DISPLAY WAYLAND_DISPLAY
start() {
  local pidfile=$1
  shift
  e2e_as_user sh -c 'echo $$ >"$0"; exec "$@"' "$pidfile" "$@" &
  e2e_track $!
  e2e_wait_for 10 test -s "$pidfile" || e2e_fail "$1 did not start"
  e2e_track "$(cat "$pidfile")"
}
start "$work/sway.pid" sway -c "$work/sway.config" >"$work/sway.log" 2>&1
socket_ready() { [ -S "$runtime/wayland-1" ]; }
e2e_wait_for 30 socket_ready || e2e_fail "sway did not start: $(cat "$work/sway.log")"
export WAYLAND_DISPLAY=wayland-1
SWAYSOCK=$(ls "$runtime"/sway-ipc.*.sock)
export SWAYSOCK GDK_BACKEND=wayland GSK_RENDERER=cairo NO_AT_BRIDGE=1 GTK_A11Y=none
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 XDG_CONFIG_HOME=$work XDG_CACHE_HOME=$work

start "$work/settings.pid" "$E2E_POROMEKI" --configure --settings "$work/poromeki.ini"
# The window with its title bar, once it is laid out.
rect() {
  e2e_as_user swaymsg -t get_tree | python3 -c '
import json, sys
def walk(node):
    if node.get("name") == "ポロメキ設定":
        r, d = node["rect"], node["deco_rect"]
        print("%d,%d %dx%d" % (r["x"], r["y"] - d["height"], r["width"], r["height"] + d["height"]))
        sys.exit(0)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))
sys.exit(1)'
}
e2e_wait_for 60 rect >/dev/null || e2e_fail "no settings window"
e2e_wait_for 30 e2e_sway_focused "ポロメキ設定" || e2e_fail "the settings window has no focus"
# Sway's tree does not say when the toolkit has drawn the focused window: a moment for that.
sleep 1
e2e_as_user grim -g "$(rect)" "$work/settings.png"
cp "$work/settings.png" "$output"
echo "wrote $output ($(identify -format '%wx%h' "$output"))"
