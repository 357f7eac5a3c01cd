#!/usr/bin/env bash
# The title of -window on Wayland (headless sway) from the catalogue: "Poromeki" outside Japanese
# locales, ポロメキ in Japanese, as sway names the view; its app id is the application's id.
set -euo pipefail
source "$(dirname "$0")/wayland_lib.sh"
e2e_start_sway 1728x400
ini="$E2E_TMP/s.ini"
e2e_linux_settings "$ini" 3 1 0 0 0
for case in C.UTF-8:Poromeki ja_JP.UTF-8:ポロメキ; do
  locale=${case%%:*} want=${case#*:}
  e2e_spawn_logged_as_user "$E2E_TMP/$locale.log" env LC_ALL= LANGUAGE= LANG="$locale" \
    "$E2E_POROMEKI" --verbose -window --settings "$ini"
  SAVER_PID=$E2E_SPAWNED
  e2e_wait_log "$locale" "first tick"
  title() {
    e2e_swaymsg -t get_tree | /usr/bin/python3 -c '
import json, sys
def views(n):
    if n.get("app_id") == "io.github.poromeki.Poromeki":
        yield n
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        yield from views(c)
print("\n".join(v.get("name") or "" for v in views(json.load(sys.stdin))))'
  }
  titled() { [ "$(title)" = "$want" ]; }
  e2e_wait_for 10 titled || e2e_fail "$locale: the view is titled '$(title)', not $want"
  e2e_swaymsg '[app_id="io.github.poromeki.Poromeki"] kill' >/dev/null
  e2e_saver_ends "$locale"
  echo "ok: $locale: the window is titled $want"
done
