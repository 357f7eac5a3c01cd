#!/usr/bin/env bash
# -window's frame where the compositor offers server-side decorations (sway, with its borders on):
# the window asks for them (through libdecor) and draws no title bar of its own: sway's title bar
# stands above it, the window's geometry is the content the saver draws, and the clock stands at
# the content's top left. (Where there are none, libdecor draws the title bar: wayland_gnome.sh.)
set -euo pipefail
source "$(dirname "$0")/wayland_lib.sh"
e2e_start_sway 1728x720
e2e_swaymsg default_border normal >/dev/null
ini="$E2E_TMP/s.ini"
e2e_linux_settings "$ini" 3 1 0 0 1
e2e_start_saver frame -window --settings "$ini"
e2e_wait_log frame "decorations: the compositor's (xdg-decoration)"
e2e_wait_log frame "first tick"
# read_view: the view as sway has it: its title bar, and the window's geometry inside; sway lays
# the view out a moment after the saver's first picture.
read_view() {
  read -r dx dy dw dh wx wy ww wh rx ry <<<"$(e2e_swaymsg -t get_tree | /usr/bin/python3 -c '
import json, sys
def views(n):
    if n.get("app_id") == "io.github.poromeki.Poromeki":
        yield n
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        yield from views(c)
v = next(views(json.load(sys.stdin)))
d, w, r = v["deco_rect"], v["window_rect"], v["rect"]
print(d["x"], d["y"], d["width"], d["height"], w["x"], w["y"], w["width"], w["height"], r["x"], r["y"])')"
  [ "$dh" -gt 0 ] || e2e_fail "sway drew no title bar ($dw x $dh)"
  content=$(grep -o 'surface [0-9]*x[0-9]* ' "$E2E_TMP/frame.log" | tail -1 | cut -d' ' -f2)
  [ "$content" = "${ww}x$wh" ] ||
    e2e_fail "the window's geometry ${ww}x$wh is not its content $content: a frame of its own"
}
e2e_wait_until_pass 10 read_view
read_view
# clock_at_corner: a screenshot shows the clock at the content's top left corner.
clock_at_corner() {
  t0=$(date +%s)
  e2e_grim HEADLESS-1 "$E2E_TMP/shot.png"
  t1=$(date +%s)
  shown=$("$E2E_READ_CLOCK" --sharp "$E2E_TMP/shot.png" $((rx + wx)) $((ry + wy)) 32) ||
    e2e_fail "no sharp clock at the content's corner $((rx + wx)),$((ry + wy)) ('$shown')"
  grep -qxF -- "$shown" <<<"$(e2e_clock_texts 3 "$t0" "$t1")" || e2e_fail "the window shows '$shown'"
}
e2e_wait_until_pass 10 clock_at_corner
echo "ok: sway's title bar ($dw x $dh) above the content $content, the clock at its corner"
e2e_swaymsg '[app_id="io.github.poromeki.Poromeki"] kill' >/dev/null
e2e_saver_ends frame
