#!/usr/bin/env bash
# The Debian packages (make deb) as a user of Debian gets them: lintian finds no error or
# warning; the saver's package names no GTK package among its dependencies and recommends the
# settings window's package; apt installs both, and the settings window runs; the real XScreenSaver daemon, run as an ordinary user with a programs: line
# naming the hack, shows the clock (read back from a screenshot); MATE's screen saver finds the
# hack through its desktop entry and runs it; the settings window's package removed alone leaves
# the saver working; purging the packages leaves none of their files.
# It installs system-wide, so it holds a machine-wide lock while the package is installed, and
# removes the package again however it ends. Skipped (status 77) without root, and on a machine
# where poromeki is installed already (the user's own package is left alone).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
deb=$(ls "$E2E_BUILD"/poromeki_*_"$(dpkg --print-architecture)".deb 2>/dev/null | tail -1) ||
  e2e_fail "no package in $E2E_BUILD: run make deb"
[ -n "$deb" ] || e2e_fail "no package in $E2E_BUILD: run make deb"
settings_deb=$(ls "$E2E_BUILD"/poromeki-settings_*_"$(dpkg --print-architecture)".deb 2>/dev/null | tail -1) ||
  true
[ -n "$settings_deb" ] || e2e_fail "no settings window package in $E2E_BUILD: run make deb"
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing a package needs root"
  exit 77
fi
hack=/usr/libexec/xscreensaver/poromeki

# --- lintian -----------------------------------------------------------------------------------
lintian --fail-on error,warning "$deb" "$settings_deb" >"$E2E_TMP/lintian" 2>&1 ||
  e2e_fail "lintian: $(cat "$E2E_TMP/lintian")"
echo "ok: lintian: no errors or warnings"

# What the package must hold.
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$E2E_TMP/contents"
for path in "$hack" /usr/bin/poromeki /usr/share/xscreensaver/config/poromeki.xml \
  /usr/share/applications/screensavers/poromeki.desktop /usr/share/applications/io.github.poromeki.Poromeki.desktop \
  /usr/share/icons/hicolor/48x48/apps/io.github.poromeki.Poromeki.png \
  /usr/share/icons/hicolor/scalable/apps/io.github.poromeki.Poromeki.svg \
  /usr/share/man/man6/poromeki.6.gz /usr/share/poromeki/ポロメキ.mid \
  /usr/share/doc/poromeki/copyright /usr/share/doc/poromeki/changelog.Debian.gz \
  "/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/poromeki/poromeki-music.so"; do
  grep -qxF "$path" "$E2E_TMP/contents" || e2e_fail "the package lacks $path"
done
depends=$(dpkg-deb -f "$deb" Depends)
# Libraries opened at run time (no ELF file of the package names them).
for wanted in libfluidsynth libxinerama1 libxrandr2 libsystemd0 libstb0 libxkbcommon0 libdecor-0-0 'fonts-ipafont-gothic | fonts-noto-cjk'; do
  grep -qF -- "$wanted" <<<"$depends" || e2e_fail "Depends has no '$wanted': $depends"
done
# The small Japanese font first: apt takes the first alternative on a system with neither.
[[ "$depends" != *"fonts-noto-cjk | "* ]] || e2e_fail "Depends prefers the large font: $depends"
# The description says what the program is: X11, Wayland and the idle watcher.
description=$(dpkg-deb -f "$deb" Description)
for wanted in X11 Wayland 'poromeki --idle'; do
  grep -qF -- "$wanted" <<<"$description" || e2e_fail "the description lacks '$wanted': $description"
done
dpkg-deb -f "$deb" Recommends | grep -q 'soundfont' || e2e_fail "no soundfont recommended"

# The saver needs no GTK: its Depends name no package of the toolkit or of what only it brings.
for unwanted in gtk gdk libgraphene libpango libcairo libepoxy libharfbuzz libgdk-pixbuf; do
  ! grep -qi -- "$unwanted" <<<"$depends" || e2e_fail "poromeki's Depends name $unwanted: $depends"
done
version=$(dpkg-deb -f "$deb" Version)
dpkg-deb -f "$deb" Recommends | grep -qF "poromeki-settings (= $version)" ||
  e2e_fail "poromeki does not recommend its settings window: $(dpkg-deb -f "$deb" Recommends)"
settings_window=/usr/libexec/poromeki/poromeki-settings
dpkg-deb -c "$settings_deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$E2E_TMP/settings-contents"
grep -qxF "$settings_window" "$E2E_TMP/settings-contents" || e2e_fail "poromeki-settings lacks $settings_window"
! grep -qxF "$settings_window" "$E2E_TMP/contents" || e2e_fail "poromeki holds $settings_window"
settings_depends=$(dpkg-deb -f "$settings_deb" Depends)
grep -q 'libgtk-4' <<<"$settings_depends" || e2e_fail "poromeki-settings does not depend on GTK 4: $settings_depends"
grep -qF "poromeki (= $version)" <<<"$settings_depends" ||
  e2e_fail "poromeki-settings does not depend on this poromeki: $settings_depends"
echo "ok: the saver's package needs no GTK and recommends the settings window's"

# --- install (one package test at a time on this machine) -------------------------------------
exec 8>/tmp/poromeki-system-package.lock
flock -w 1800 8 || e2e_fail "another test holds the package lock"
# A machine where poromeki is installed (or its configuration files are left) is a user's: the
# test would purge their package, so it leaves it alone and is skipped.
for package in poromeki poromeki-settings; do
  state=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
  if [ -n "$state" ] && [ "${state:1:1}" != "n" ]; then
    echo "SKIP: $package is installed on this machine already (dpkg state '${state% }'); this" \
      "test installs and purges the packages, so it leaves yours alone. Remove it to run the test."
    exit 77
  fi
done
apt_quiet() {
  DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=600 "$@" >"$E2E_TMP/apt.log" 2>&1
}
# The packages go at the end, as the library's ending runs its hooks (a trap of this script's own
# would have to hand the test's status on, and under errexit a failed status ends the trap there).
purge_packages() {
  if dpkg -s poromeki >/dev/null 2>&1 || dpkg -s poromeki-settings >/dev/null 2>&1; then
    apt_quiet purge poromeki poromeki-settings || true
  fi
}
E2E_END_HOOKS+=(purge_packages)
apt_quiet install --no-install-recommends "$deb" "$settings_deb" ||
  e2e_fail "apt-get install: $(cat "$E2E_TMP/apt.log")"
[ "$(poromeki --version)" = "poromeki $(dpkg-deb -f "$deb" Version | sed 's/-[^-]*$//')" ] ||
  e2e_fail "poromeki on the path: $(poromeki --version 2>&1)"
man -w 6 poromeki >/dev/null || e2e_fail "no manual page in section 6"
"$settings_window" --help >"$E2E_TMP/settings-help" 2>&1 ||
  e2e_fail "the installed settings window: $(cat "$E2E_TMP/settings-help")"
grep -q 'usage: poromeki-settings' "$E2E_TMP/settings-help" ||
  e2e_fail "the installed settings window: $(cat "$E2E_TMP/settings-help")"
echo "ok: installed with apt"

# --- the XScreenSaver daemon, as an ordinary user ---------------------------------------------
e2e_test_user
e2e_start_xvfb 1024x768x24
xhost + >/dev/null
# The installed saver finds its music module (here with no sound server: it starts, silent).
XDG_CACHE_HOME="$E2E_TMP/cache" timeout 30 poromeki -window --verbose --interval 5 --ticks 2 \
  2>"$E2E_TMP/music.log" || e2e_fail "poromeki -window: $(cat "$E2E_TMP/music.log")"
grep -q "music: sequencer started" "$E2E_TMP/music.log" ||
  e2e_fail "the installed saver has no music module: $(cat "$E2E_TMP/music.log")"
echo "ok: the installed saver loads its music module"
home=$E2E_TMP/home
mkdir -p "$home" "$E2E_TMP/run" "$E2E_TMP/user"  # user: files the user's programs write
chmod 0700 "$E2E_TMP/run"
# The user's own settings file is read: hours and minutes at the top-left corner.
e2e_linux_settings "$home/.config/poromeki/ポロメキ.ini" 3 5 0 0 1
chown -R "$E2E_USER" "$home" "$E2E_TMP/run" "$E2E_TMP/user"
# as_user CMD...: CMD as the test user, with a home and runtime folder of this test's own.
as_user() {
  E2E_USER_HOME=$home XDG_RUNTIME_DIR="$E2E_TMP/run" XDG_CONFIG_HOME="$home/.config" \
    e2e_as_user "$@"
}

cat >"$home/.xscreensaver" <<'EOF'
mode:		one
selected:	0
timeout:	0:30:00
lock:		False
fade:		False
unfade:		False
splash:		False
programs:	poromeki -root \n\
EOF
chown "$E2E_USER" "$home/.xscreensaver"

shows_clock() {  # shows_clock T0: the screen shows the hours and minutes since T0
  import -window root "png:$E2E_TMP/shot.png" 2>/dev/null || return 1
  local shown
  shown=$("$E2E_READ_CLOCK" "$E2E_TMP/shot.png" 0 0 2>/dev/null) || return 1
  grep -qxF -- "$shown" <<<"$(e2e_clock_texts 3 "$1" "$(date +%s)")"
}

as_user xscreensaver -no-splash >"$E2E_TMP/xscreensaver.log" 2>&1 &
e2e_track $!
daemon=$!
e2e_wait_for 30 as_user xscreensaver-command -version >/dev/null 2>&1 ||
  e2e_fail "the XScreenSaver daemon did not start: $(cat "$E2E_TMP/xscreensaver.log")"
t0=$(date +%s)
as_user xscreensaver-command -activate >/dev/null 2>&1 || e2e_fail "xscreensaver-command -activate"
e2e_wait_for 60 shows_clock "$t0" ||
  e2e_fail "XScreenSaver did not show the clock (read: '$("$E2E_READ_CLOCK" "$E2E_TMP/shot.png" 0 0 2>&1)'): $(tail -5 "$E2E_TMP/xscreensaver.log")"
# A process of the test user runs the package's program (other tests run their own builds as
# the same user).
ran_installed_hack() {
  local pid
  for pid in $(pgrep -u "$E2E_USER" -x poromeki); do
    [ "$(readlink "/proc/$pid/exe")" = "$hack" ] && return 0
  done
  return 1
}
no_installed_hack() { ! ran_installed_hack; }
ran_installed_hack || e2e_fail "no $hack process under XScreenSaver: $(ps -u "$E2E_USER" -o pid,args)"
echo "ok: XScreenSaver runs the installed hack and the screen shows the time"
as_user xscreensaver-command -exit >/dev/null 2>&1 || true
e2e_wait_for 30 e2e_gone "$daemon" || kill "$daemon"
e2e_wait_for 30 no_installed_hack || e2e_fail "the hack outlived the daemon"

# --- MATE's screen saver, through the desktop entry -------------------------------------------
cat >"$E2E_TMP/mate.sh" <<EOF
set -u
gsettings set org.mate.screensaver lock-enabled false
gsettings set org.mate.screensaver mode single
gsettings set org.mate.screensaver themes "['screensavers-poromeki']"
mate-screensaver --no-daemon --debug >"$E2E_TMP/user/mate.log" 2>&1 &
saver=\$!
for i in \$(seq 1 300); do mate-screensaver-command --query >/dev/null 2>&1 && break; sleep 0.1; done
mate-screensaver-command --activate
# Stay until the test has looked (it removes this file).
while [ -e "$E2E_TMP/user/mate-running" ]; do sleep 0.2; done
kill \$saver
wait
EOF
touch "$E2E_TMP/user/mate-running"
chmod 0644 "$E2E_TMP/mate.sh"
t0=$(date +%s)
as_user env XDG_CURRENT_DESKTOP=MATE dbus-run-session -- bash "$E2E_TMP/mate.sh" \
  >"$E2E_TMP/mate-session.log" 2>&1 &
e2e_track $!
session=$!
e2e_wait_for 60 grep -q "Setting command for job.*$hack" "$E2E_TMP/user/mate.log" 2>/dev/null ||
  e2e_fail "MATE's screen saver did not take the hack from its desktop entry: $(grep -i 'command\|theme' "$E2E_TMP/user/mate.log" 2>/dev/null | tail -5)"
e2e_wait_for 60 shows_clock "$t0" ||
  e2e_fail "MATE's screen saver did not show the clock (read: '$("$E2E_READ_CLOCK" "$E2E_TMP/shot.png" 0 0 2>&1)')"
ran_installed_hack || e2e_fail "no $hack process under MATE's screen saver: $(ps -u "$E2E_USER" -o pid,args)"
echo "ok: MATE's screen saver lists the hack through its desktop entry and runs it"
rm -f "$E2E_TMP/user/mate-running"
e2e_wait_for 30 e2e_gone "$session" || e2e_fail "MATE's screen saver did not end"

# --- the desktop entry, where /usr/bin is not on the PATH --------------------------------------
# GLib's launcher (GNOME's and others') finds the program by the entry's Exec key: the saver's
# window opens. The launched saver is found by a mark in its environment.
launched_saver() {
  local pid
  for pid in $(pgrep -x poromeki); do
    [ "$(readlink "/proc/$pid/exe")" = "$hack" ] || continue
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "POROMEKI_TEST_MARK=$E2E_TMP" || continue
    launched=$pid
    return 0
  done
  return 1
}
launched=
env PATH=/nonexistent DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent POROMEKI_TEST_MARK="$E2E_TMP" \
  XDG_CACHE_HOME="$E2E_TMP/cache" /usr/bin/gio launch /usr/share/applications/io.github.poromeki.Poromeki.desktop \
  >"$E2E_TMP/gio.log" 2>&1 || e2e_fail "gio launch: $(cat "$E2E_TMP/gio.log")"
e2e_wait_for 30 launched_saver || e2e_fail "the desktop entry started no saver off the PATH"
e2e_track "$launched"
grep -qa -- '-window' "/proc/$launched/cmdline" || e2e_fail "the entry did not run -window"
e2e_wait_for 30 xdotool search --onlyvisible --name '^(poromeki|ポロメキ)$' >/dev/null ||
  e2e_fail "the saver started by the desktop entry shows no window"
kill "$launched"
e2e_wait_for 30 e2e_gone "$launched" || e2e_fail "the saver started by the desktop entry did not end"
echo "ok: the desktop entry runs the saver's window where /usr/bin is not on the PATH"

# --- the settings window removed alone ---------------------------------------------------------
apt_quiet remove poromeki-settings || e2e_fail "apt-get remove poromeki-settings: $(cat "$E2E_TMP/apt.log")"
dpkg -s poromeki >/dev/null 2>&1 || e2e_fail "removing the settings window removed the saver"
[ ! -e "$settings_window" ] || e2e_fail "$settings_window outlived its package"
XDG_CACHE_HOME="$E2E_TMP/cache" timeout 30 poromeki -window --interval 5 --ticks 2 --no-music \
  2>"$E2E_TMP/alone.log" || e2e_fail "poromeki without its settings window: $(cat "$E2E_TMP/alone.log")"
status=0
timeout 30 poromeki --configure >"$E2E_TMP/configure.log" 2>&1 || status=$?
[ "$status" -eq 1 ] && grep -qF 'apt install poromeki-settings' "$E2E_TMP/configure.log" ||
  e2e_fail "poromeki --configure without the settings window (status $status): $(cat "$E2E_TMP/configure.log")"
echo "ok: without the settings window the saver runs, and --configure says what is missing"

# --- purge -------------------------------------------------------------------------------------
apt_quiet purge poromeki poromeki-settings || e2e_fail "apt-get purge: $(cat "$E2E_TMP/apt.log")"
! dpkg -s poromeki >/dev/null 2>&1 || e2e_fail "still installed after purge"
cat "$E2E_TMP/settings-contents" >>"$E2E_TMP/contents"
while IFS= read -r path; do
  [ "$path" = / ] && continue
  if [ -e "$path" ] || [ -L "$path" ]; then
    # Folders other packages share stay; anything of ours must go.
    if [ -d "$path" ] && [ ! -L "$path" ]; then
      dpkg -S "$path" >/dev/null 2>&1 || [ -n "$(ls -A "$path")" ] || e2e_fail "purge left $path"
    else
      e2e_fail "purge left $path"
    fi
  fi
done <"$E2E_TMP/contents"
for dir in /usr/share/poromeki /usr/share/doc/poromeki /usr/share/doc/poromeki-settings \
  /usr/libexec/poromeki; do
  [ ! -e "$dir" ] || e2e_fail "purge left $dir"
done
echo "PASS: the Debian packages"
