#!/usr/bin/env bash
# The install tree (DESTDIR): the hack where XScreenSaver looks for it, a working link on the
# path, the tune, a desktop entry, the screen savers' entry, the manual page, and an XScreenSaver
# options file whose every control gives a command line the saver takes, with the setting it
# names (as its log shows).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
unset XSCREENSAVER_WINDOW
build=$(cd "$E2E_LINUX_BIN/.." && pwd)
dest="$E2E_TMP/dest"
DESTDIR="$dest" cmake --install "$build" >"$E2E_TMP/install.log" 2>&1 || e2e_fail "install: $(cat "$E2E_TMP/install.log")"
prefix=$(awk -F= '/^CMAKE_INSTALL_PREFIX:/ { print $2 }' "$build/CMakeCache.txt")
top="$dest$prefix"

hack="$top/libexec/xscreensaver/poromeki"
[ -x "$hack" ] || e2e_fail "no hack at $hack"
[ -L "$top/bin/poromeki" ] || e2e_fail "no link on the path"
[ "$("$top/bin/poromeki" --version)" = "poromeki 0.5.1" ] || e2e_fail "the link does not run the hack"
[ -s "$top/share/poromeki/ポロメキ.mid" ] || e2e_fail "no tune in the data directory"
desktop="$top/share/applications/io.github.poromeki.Poromeki.desktop"
# By its installed path, so that it runs where the prefix's bin is not on the session's PATH.
grep -qx "Exec=$prefix/bin/poromeki -window" "$desktop" ||
  e2e_fail "desktop entry does not run $prefix/bin/poromeki -window: $(grep Exec= "$desktop")"
grep -qx "Exec=$prefix/bin/poromeki --configure" "$desktop" || e2e_fail "desktop entry has no settings action"
[ -x "$top/libexec/poromeki/poromeki-settings" ] || e2e_fail "no settings window program"
# The music's libraries come with its module, which only a saver that plays the tune loads.
libdir=$(awk -F= '/^CMAKE_INSTALL_LIBDIR:/ { print $2 }' "$build/CMakeCache.txt")
module="$top/$libdir/poromeki/poromeki-music.so"
nm -D --defined-only "$module" 2>/dev/null | grep -q ' poromeki_music_create$' ||
  e2e_fail "no music module at $module"
! readelf -d "$hack" | grep -qE 'NEEDED.*(libfluidsynth|libpulse|libasound)' ||
  e2e_fail "the hack links the music's libraries itself"
# Through the link on the path, --configure finds the settings window beside the hack (here it
# has no display, and says so, in English in this locale).
configure_out=$(LC_ALL=C.UTF-8 DISPLAY= WAYLAND_DISPLAY= "$top/bin/poromeki" --configure --settings "$E2E_TMP/s.ini" 2>&1) &&
  e2e_fail "the settings window ran without a display"
grep -q "^poromeki-settings: cannot open the display" <<<"$configure_out" ||
  e2e_fail "--configure did not run the installed settings window: $configure_out"
xml="$top/share/xscreensaver/config/poromeki.xml"
[ -f "$xml" ] || e2e_fail "no options file"
# MATE's and Xfce's screen savers run the hack named by their entry on their own window.
saver_entry="$top/share/applications/screensavers/poromeki.desktop"
grep -qx "Exec=$prefix/libexec/xscreensaver/poromeki -root" "$saver_entry" ||
  e2e_fail "the screen savers' entry does not run the installed hack with -root"
grep -qx "Categories=Screensaver;" "$saver_entry" || e2e_fail "the screen savers' entry is no screen saver"
page=$(man -l -Tutf8 "$top/share/man/man6/poromeki.6" 2>/dev/null | col -b) || true
grep -q "poromeki --add-to-xscreensaver" <<<"$page" || e2e_fail "no manual page in section 6"
echo "ok: hack, link, tune, music module, desktop entries, options file and manual page installed under $prefix"

# The desktop entries are valid and show the application's icon, which is in the hicolor theme
# at its usual sizes (PNGs of that size) and as an SVG; the entry's name is the application id
# the windows carry.
app_id=io.github.poromeki.Poromeki
for entry in "$desktop" "$saver_entry"; do
  desktop-file-validate "$entry" >"$E2E_TMP/validate" 2>&1 ||
    e2e_fail "$(basename "$entry"): $(cat "$E2E_TMP/validate")"
  grep -qx "Icon=$app_id" "$entry" || e2e_fail "$(basename "$entry") shows no icon $app_id"
done
for size in 16 24 32 48 64 128 256; do
  png="$top/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  [ "$(identify -format '%wx%h %[channels]' "$png" 2>/dev/null)" = "${size}x${size} srgba" ] ||
    e2e_fail "no ${size}x${size} RGBA icon at $png: $(identify "$png" 2>&1)"
done
svg="$top/share/icons/hicolor/scalable/apps/$app_id.svg"
python3 -c 'import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); assert r.tag.endswith("svg") and len(r) > 50' "$svg" ||
  e2e_fail "no scalable icon at $svg"
# The 256-pixel icon is the 32-pixel one, each pixel an 8 x 8 block.
convert "$top/share/icons/hicolor/256x256/apps/$app_id.png" -sample 32x32 "$E2E_TMP/icon-sampled.png"
[ "$(compare -metric AE "$E2E_TMP/icon-sampled.png" "$top/share/icons/hicolor/32x32/apps/$app_id.png" null: 2>&1)" = 0 ] ||
  e2e_fail "the large icon is not the small one scaled up"
echo "ok: valid desktop entries with the application icon at 16 to 256 pixels and scalable"
# Nothing starts the idle watcher by itself: the settings window writes the user's own entry.
autostart=$(find "$dest" -path '*autostart*')
[ -z "$autostart" ] || e2e_fail "the install tree starts something by itself: $autostart"

# Every command line the options file can make: one per control value, with the line it should
# produce in the saver's log (a setting as read, or the window's scale).
python3 - "$xml" >"$E2E_TMP/controls" <<'PY'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "screensaver" and root.get("name") == "poromeki"
print(root.find("command").get("arg"), "|", "")
setting = lambda text: "settings from .*" + text
for select in root.iter("select"):
    expect = {"mode": lambda v: setting("mode " + v + ","),
              "scale": lambda v: "window .*, scale " + v + "$"}[select.get("id")]
    for option in select.iter("option"):
        arg = option.get("arg-set")
        if arg:
            print(arg, "|", expect(arg.split()[-1]))
for number in root.iter("number"):
    low, high = number.get("low"), number.get("high")
    key = {"interval": "interval", "step": "step"}[number.get("id")]
    for v in (low, high):
        print(number.get("arg").replace("%", v), "|", setting(key + " " + v + ","))
for boolean in root.iter("boolean"):
    arg = boolean.get("arg-unset") or boolean.get("arg-set")
    key = {"fire": "fire", "music": "music"}[boolean.get("id")]
    print(arg, "|", setting(key + " " + arg.split()[-1]))
for f in root.iter("file"):
    print(f.get("arg").replace("%", "/tmp/tune.mid"), "|", "")
PY
[ "$(wc -l <"$E2E_TMP/controls")" -ge 16 ] || e2e_fail "too few controls: $(cat "$E2E_TMP/controls")"
e2e_start_xvfb 1024x768x24
export XDG_CONFIG_HOME="$E2E_TMP/config"
control=0
while IFS='|' read -r args expect; do
  expect=${expect# }
  # A log of its own per control: the shell may truncate a shared one only after the wait below
  # has already read the previous control's line.
  log="$E2E_TMP/control-$((++control)).log"
  # shellcheck disable=SC2086
  "$hack" -root --soundfont "$E2E_TMP/none.sf2" --verbose $args 2>"$log" </dev/null &
  pid=$!
  e2e_track $pid
  e2e_wait_for 10 grep -q "settings from" "$log" || e2e_fail "the options file's '$args' is refused: $(cat "$log")"
  kill -TERM "$pid"
  wait "$pid" || e2e_fail "'$args': exit status $?: $(cat "$log")"
  if [ -n "$expect" ]; then
    grep -q -- "$expect" "$log" || e2e_fail "'$args' did not give '$expect': $(cat "$log")"
  fi
done <"$E2E_TMP/controls"
echo "ok: every control of the options file gives a command line the saver takes"

# Installed under another prefix than /usr, the install says where XScreenSaver looks.
if [ "$prefix" != /usr ]; then
  grep -q "reads the options of its settings dialog only from /usr/share/xscreensaver/config" \
    "$E2E_TMP/install.log" || e2e_fail "no word on where XScreenSaver looks: $(cat "$E2E_TMP/install.log")"
  echo "ok: the install under $prefix says where XScreenSaver looks for options"
fi
usr_log=$(DESTDIR="$E2E_TMP/dest-usr" cmake --install "$build" --prefix /usr 2>&1) ||
  e2e_fail "install with prefix /usr: $usr_log"
! grep -q "XScreenSaver runs the hack" <<<"$usr_log" || e2e_fail "prefix /usr warned: $usr_log"
echo "ok: no such word for the prefix /usr"
