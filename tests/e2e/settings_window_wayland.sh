#!/usr/bin/env bash
# The settings window (`poromeki --configure`) on Wayland: in a headless sway, typed into through
# the virtual keyboard (wtype), OK saves the edited interval; a second window closed by the
# compositor (as its close button would) writes nothing. In the C.UTF-8 locale the window is in
# English.
set -euo pipefail
source "$(dirname "$0")/wayland_lib.sh"

e2e_start_sway 1280x1024
work=$E2E_USER_DIR
mkdir -p "$work/xdg-config" "$work/xdg-cache" "$work/xdg-data"
[ "$(id -u)" -ne 0 ] || chown -R "$E2E_USER:" "$work"

export GDK_BACKEND=wayland GSK_RENDERER=cairo NO_AT_BRIDGE=1 GTK_A11Y=none LANG=C.UTF-8 LC_ALL=C.UTF-8
export XDG_CONFIG_HOME=$work/xdg-config XDG_CACHE_HOME=$work/xdg-cache XDG_DATA_HOME=$work/xdg-data
file=$work/poromeki.ini

window_open() { e2e_sway_focused "Poromeki Settings"; }
# open: the settings window on $file, as the test user, focused by the compositor.
open() {
  e2e_spawn_logged_as_user "$work/settings.log" "$E2E_POROMEKI" --configure --settings "$file"
  pid=$E2E_SPAWNED
  e2e_wait_for 60 window_open || e2e_fail "no focused settings window in sway: $(cat "$work/settings.log")"
}
# keys STEP...: wtype steps ("-k Tab", "-M ctrl", "4"), with a pause before the first (the
# virtual keyboard is new to the window) and between the others.
keys() {
  local args=(-s 1000) step
  for step in "$@"; do
    # shellcheck disable=SC2206
    args+=($step -s 150)
  done
  e2e_as_user wtype "${args[@]}"
}
finished() {
  e2e_wait_for 30 e2e_gone "$pid" || e2e_fail "the settings window did not close"
  wait "$pid" || e2e_fail "the settings window ended with status $?: $(cat "$work/settings.log")"
}

e2e_linux_settings "$file" 1 7 2 1 1
[ "$(id -u)" -ne 0 ] || chown "$E2E_USER" "$file"
cp "$file" "$work/before.ini"
open
e2e_as_user grim "$work/window.png" || e2e_fail "no screenshot"
# The compositor knows the window by the application id.
app_id=$(e2e_as_user swaymsg -t get_tree | python3 -c '
import json, sys
def walk(node):
    if node.get("name") == "Poromeki Settings":
        print(node.get("app_id"))
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))')
[ "$app_id" = io.github.poromeki.Poromeki ] || e2e_fail "the settings window's app id: $app_id"
# From OK: Tab to Cancel, the layout, the interval; select it all and type 42; Return is OK.
keys "-k Tab" "-k Tab" "-k Tab" "-M ctrl" a "-m ctrl" 4 2 "-k Return"
finished
e2e_linux_settings "$work/expected.ini" 1 42 2 1 1
cmp -s "$work/expected.ini" "$file" ||
  e2e_fail "after OK the file holds: $(iconv -f CP932 -t UTF-8 "$file" | tr '\r\n' '  ')"
echo "ok: the window opens on Wayland and OK saves what was typed"

cp "$file" "$work/before.ini"
open
keys "-k Tab" "-k Tab" "-k Tab" "-M ctrl" a "-m ctrl" 9 9
e2e_as_user swaymsg '[title="Poromeki Settings"] kill' >/dev/null
finished
cmp -s "$work/before.ini" "$file" || e2e_fail "closing the window changed the file"
echo "ok: closed by the compositor, nothing written"
echo "PASS"
