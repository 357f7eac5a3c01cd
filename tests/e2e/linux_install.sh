#!/usr/bin/env bash
# The install tree (DESTDIR): the hack where XScreenSaver looks for it, a working link on the
# path, the tune, a desktop entry, and an XScreenSaver options file whose every control gives a
# command line the saver takes, with the setting it names (as its log shows).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
unset XSCREENSAVER_WINDOW
build=$(cd "$E2E_LINUX_BIN/.." && pwd)
dest="$E2E_TMP/dest"
DESTDIR="$dest" cmake --install "$build" >"$E2E_TMP/install.log" || e2e_fail "install: $(cat "$E2E_TMP/install.log")"
prefix=$(awk -F= '/^CMAKE_INSTALL_PREFIX:/ { print $2 }' "$build/CMakeCache.txt")
top="$dest$prefix"

hack="$top/libexec/xscreensaver/poromeki"
[ -x "$hack" ] || e2e_fail "no hack at $hack"
[ -L "$top/bin/poromeki" ] || e2e_fail "no link on the path"
[ "$("$top/bin/poromeki" --version)" = "poromeki 0.5.1" ] || e2e_fail "the link does not run the hack"
[ -s "$top/share/poromeki/ポロメキ.mid" ] || e2e_fail "no tune in the data directory"
desktop="$top/share/applications/poromeki.desktop"
grep -qx "Exec=poromeki -window" "$desktop" || e2e_fail "desktop entry does not run poromeki -window"
xml="$top/share/xscreensaver/config/poromeki.xml"
[ -f "$xml" ] || e2e_fail "no options file"
echo "ok: hack, link, tune, desktop entry and options file installed under $prefix"

# Every command line the options file can make: one per control value, with the setting it
# should produce in the saver's log.
python3 - "$xml" >"$E2E_TMP/controls" <<'PY'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "screensaver" and root.get("name") == "poromeki"
print(root.find("command").get("arg"), "|", "")
for option in root.iter("option"):
    arg = option.get("arg-set")
    if arg:
        print(arg, "|", "mode " + arg.split()[-1] + ",")
for number in root.iter("number"):
    low, high = number.get("low"), number.get("high")
    key = {"interval": "interval", "step": "step"}[number.get("id")]
    for v in (low, high):
        print(number.get("arg").replace("%", v), "|", key + " " + v + ",")
for boolean in root.iter("boolean"):
    arg = boolean.get("arg-unset") or boolean.get("arg-set")
    key = {"fire": "fire", "music": "music"}[boolean.get("id")]
    print(arg, "|", key + " " + arg.split()[-1])
for f in root.iter("file"):
    print(f.get("arg").replace("%", "/tmp/tune.mid"), "|", "")
PY
[ "$(wc -l <"$E2E_TMP/controls")" -ge 10 ] || e2e_fail "too few controls: $(cat "$E2E_TMP/controls")"
e2e_start_xvfb 1024x768x24
export XDG_CONFIG_HOME="$E2E_TMP/config"
while IFS='|' read -r args expect; do
  expect=${expect# }
  log="$E2E_TMP/control.log"
  # shellcheck disable=SC2086
  "$hack" -root --soundfont "$E2E_TMP/none.sf2" --verbose $args 2>"$log" </dev/null &
  pid=$!
  E2E_PIDS+=($pid)
  e2e_wait_for 10 grep -q "settings from" "$log" || e2e_fail "the options file's '$args' is refused: $(cat "$log")"
  kill -TERM "$pid"
  wait "$pid" || e2e_fail "'$args': exit status $?: $(cat "$log")"
  if [ -n "$expect" ]; then
    grep -q "settings from .*$expect" "$log" || e2e_fail "'$args' did not give '$expect': $(cat "$log")"
  fi
done <"$E2E_TMP/controls"
echo "ok: every control of the options file gives a command line the saver takes"
