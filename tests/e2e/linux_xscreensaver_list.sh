#!/usr/bin/env bash
# poromeki --add-to-xscreensaver, as an ordinary user with a home of the test's own, against the
# real XScreenSaver 6.06: without a ~/.xscreensaver it writes one whose list the running daemon
# reads and runs Poromeki from (`xscreensaver-command -select N` shows the clock); in a file that
# has a list it adds the entry and keeps every other byte, and the settings program then shows
# Poromeki's preview; a second run changes nothing; a home it cannot write is an error.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
unset XSCREENSAVER_WINDOW DBUS_SESSION_BUS_ADDRESS
for tool in xscreensaver xscreensaver-settings xscreensaver-command xdotool; do
  command -v "$tool" >/dev/null || e2e_fail "$tool is not installed"
done
[ -f /etc/X11/app-defaults/XScreenSaver ] || e2e_fail "no XScreenSaver app-defaults file"
e2e_start_xvfb 1920x1080x24
xhost + >/dev/null
e2e_test_user

home="$E2E_TMP/home"
export XDG_RUNTIME_DIR="$E2E_TMP/run" DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_TMP/no-bus"
export NO_AT_BRIDGE=1 XDG_CONFIG_HOME="$home/.config"
# The saver is on the user's path, as the package's link puts it: the list names it "poromeki".
export PATH="$(dirname "$E2E_POROMEKI"):$PATH"
mkdir -p "$home" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
# Hours and minutes, standing still, silent: a clock the reader finds on the screen.
e2e_linux_settings "$XDG_CONFIG_HOME/poromeki/ポロメキ.ini" 3 5 0 0 0
[ "$(id -u)" -ne 0 ] || chown -R "$E2E_USER:" "$home" "$XDG_RUNTIME_DIR"
user() { E2E_USER_HOME=$home e2e_as_user "$@"; }
start() {
  E2E_USER_HOME=$home e2e_spawn_logged_as_user "$@"
  started=$E2E_SPAWNED
}
descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1"); do
    echo "$child"
    descendants "$child"
  done
}
# our_saver_below PID [PATTERN]: the first process below PID that runs this build's poromeki with
# a command line matching PATTERN.
our_saver_below() {
  local pid
  for pid in $(descendants "$1"); do
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$(readlink -f "$E2E_POROMEKI")" ] || continue
    tr '\0' ' ' <"/proc/$pid/cmdline" | grep -qe "${2:-.}" || continue
    echo "$pid"
    return 0
  done
  return 1
}
# A process as PID:START (its start time), so that a number the system has given to another
# process since is never signalled.
ident() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  echo "$1:$(awk '{ print $20 }' <<<"${stat##*) }")"
}
same() { [ -n "$1" ] && [ "$(ident "${1%%:*}")" = "$1" ]; }
# end_tree IDENT...: ends the given processes (PID:START, or a child's PID) and what they started,
# listed beforehand, waiting for each to be gone.
end_tree() {
  local all=() p child
  for p in "$@"; do
    [[ $p == *:* ]] || p=$(ident "$p")
    [ -n "$p" ] || continue
    all+=("$p")
    for child in $(descendants "${p%%:*}"); do all+=("$(ident "$child")"); done
  done
  for p in "${all[@]}"; do same "$p" && kill -TERM "${p%%:*}" 2>/dev/null; done
  for p in "${all[@]}"; do
    e2e_wait_for 10 eval '! same "$p"' || { same "$p" && kill -KILL "${p%%:*}" 2>/dev/null; } || true
  done
}
daemon="" settings=""
end_started() { end_tree $daemon $settings; }
E2E_END_HOOKS+=(end_started)
# entries FILE: the entries of the programs resource, one a line.
entries() {
  awk '/^programs:/ { on = 1; next } on && /^[ \t]*$/ { exit } on { print } on && !/\\$/ { exit }' "$1"
}

# --- No ~/.xscreensaver: XScreenSaver's own list and Poromeki. ---------------------------------
# The daemon runs already; it reads the new file by itself.
start "$E2E_TMP/daemon.log" xscreensaver -no-splash -verbose
daemon=$started
e2e_wait_for 20 user xscreensaver-command -version >/dev/null 2>&1 ||
  e2e_fail "the daemon does not answer: $(cat "$E2E_TMP/daemon.log")"
out=$(user "$E2E_POROMEKI" --add-to-xscreensaver) || e2e_fail "exit status $?: $out"
grep -qF 'added "poromeki --root"' <<<"$out" || e2e_fail "said: $out"
[ -f "$home/.xscreensaver" ] || e2e_fail "no ~/.xscreensaver"
defaults=$(awk '/^\*programs:/ { on = 1; next } on { print } on && !/\\$/ { exit }' /etc/X11/app-defaults/XScreenSaver | grep -c .)
count=$(entries "$home/.xscreensaver" | grep -c '\\n')
[ "$count" -eq $((defaults + 1)) ] || e2e_fail "$count entries, expected the $defaults of XScreenSaver and one more"
entries "$home/.xscreensaver" | tail -1 | grep -qP '^\t\t\t\tporomeki --root\t+ +\\n\\$' ||
  e2e_fail "the last entry is '$(entries "$home/.xscreensaver" | tail -1)'"
cp "$home/.xscreensaver" "$E2E_TMP/first"
out=$(user "$E2E_POROMEKI" --add-to-xscreensaver) || e2e_fail "second run: exit status $?: $out"
grep -qF "has Poromeki already" <<<"$out" || e2e_fail "second run said: $out"
cmp -s "$E2E_TMP/first" "$home/.xscreensaver" || e2e_fail "the second run changed the file"
echo "ok: a new ~/.xscreensaver lists XScreenSaver's $defaults hacks and Poromeki; a second run changes nothing"

user xscreensaver-command -select "$count" >/dev/null
e2e_wait_for 30 our_saver_below "$daemon" >/dev/null ||
  e2e_fail "-select $count started no poromeki: $(grep forked "$E2E_TMP/daemon.log" | tail -3)"
saver=$(ident "$(our_saver_below "$daemon")")
echo "the daemon runs '$(tr '\0' ' ' <"/proc/${saver%%:*}/cmdline")' as hack $count"
e2e_wait_for_clock 30 "$E2E_TMP/screen.png" 3 0 0 import -window root
echo "ok: the daemon runs Poromeki from the list, and it shows the clock"

# Not on the path: the entry names the program by its full path, broken into lines as XScreenSaver
# breaks a long command, and the daemon runs it from there.
user xscreensaver-command -deactivate >/dev/null
e2e_wait_for 20 eval '! same "$saver"' || e2e_fail "the saver did not end on -deactivate"
# The daemon notices a changed file by its time in whole seconds: the new one is written in a
# later second than the daemon's last look (at the deactivation), and it looks again later.
sleep 1.1
rm "$home/.xscreensaver"
out=$(PATH=/usr/bin:/bin user "$E2E_POROMEKI" --add-to-xscreensaver) || e2e_fail "exit status $?: $out"
full=$(readlink -f "$E2E_POROMEKI")
grep -qF "added \"$full --root\"" <<<"$out" || e2e_fail "said: $out"
[ "$(entries "$home/.xscreensaver" | grep -c '\\n')" -eq "$count" ] || e2e_fail "not $count entries"
grep -qF "$full" "$home/.xscreensaver" || e2e_fail "no $full in the file"
# A selection while the daemon still fades back from the last run may start another hack: asked
# again, it switches to the one selected.
selected=""
for attempt in 1 2 3 4 5; do
  user xscreensaver-command -select "$count" >/dev/null
  if e2e_wait_for 8 our_saver_below "$daemon" >/dev/null; then selected=yes; break; fi
done
[ -n "$selected" ] || e2e_fail "-select $count started no poromeki: $(grep -E "forked|init file|select" "$E2E_TMP/daemon.log" | grep -v gl-visual | tail -12)"
saver=$(ident "$(our_saver_below "$daemon")")
args=$(tr '\0' ' ' <"/proc/${saver%%:*}/cmdline")
[ "${args%% *}" = "$full" ] || e2e_fail "the daemon ran '$args'"
echo "ok: by its full path when it is not on the path: the daemon runs '$args'"
below=$(for p in $(descendants "$daemon"); do ident "$p"; done)
user xscreensaver-command -exit >/dev/null || true
e2e_wait_for 20 eval '! same "$saver"' || e2e_fail "the saver did not end with the daemon"
# shellcheck disable=SC2086
end_tree "$daemon" $below
daemon=""

# --- A file with a list of its own, one hack chosen: the rest is kept byte for byte. -------------
head=$'# mine\nmode:\t\tone\nselected:\t1\n\nprograms:\t\t\t\t\t\t\t\t      \\\n\t\t\t\tqix --root\t\t\t\t    \\n\\\n'
tail=$'\n\ntextMode:\turl\n! the end, without a line end'
printf '%s%s' "$head" "$tail" >"$home/.xscreensaver"
chmod 0640 "$home/.xscreensaver"
[ "$(id -u)" -ne 0 ] || chown "$E2E_USER:" "$home/.xscreensaver"
out=$(user "$E2E_POROMEKI" --add-to-xscreensaver) || e2e_fail "exit status $?: $out"
printf '%s\t\t\t\tporomeki --root\t\t\t\t    \\n\\\n%s' "$head" "$tail" >"$E2E_TMP/expected"
cmp "$E2E_TMP/expected" "$home/.xscreensaver" ||
  e2e_fail "the file is not the old one with the entry: $(diff "$E2E_TMP/expected" "$home/.xscreensaver")"
[ "$(stat -c %a "$home/.xscreensaver")" = 640 ] || e2e_fail "the file's mode changed"
echo "ok: an entry added to an existing list, everything else kept, the mode too"

# The settings program shows the chosen hack, Poromeki (entry 1 from 0), in its preview pane.
start "$E2E_TMP/settings.log" xscreensaver-settings --debug
settings=$started
# A loaded machine can take a while to bring GTK and the preview up.
e2e_wait_for 90 our_saver_below "$settings" "window-id" >/dev/null ||
  e2e_fail "the settings program started no preview of poromeki: $(tail -20 "$E2E_TMP/settings.log")"
grep -q 'preview "poromeki --root"' "$E2E_TMP/settings.log" ||
  e2e_fail "no preview of 'poromeki --root': $(grep preview "$E2E_TMP/settings.log" | tail -3)"
end_tree "$settings"
settings=""
echo "ok: xscreensaver-settings lists Poromeki and previews it"

# --- A home the user cannot write: an error, the file untouched. --------------------------------
if [ "$(id -u)" -eq 0 ]; then
  locked="$E2E_TMP/locked"
  mkdir -p "$locked"
  printf 'programs: qix -root\n' >"$locked/.xscreensaver"
  chmod 0755 "$locked"
  chmod 0644 "$locked/.xscreensaver"
  if out=$(E2E_USER_HOME=$locked e2e_as_user "$E2E_POROMEKI" --add-to-xscreensaver 2>&1); then
    e2e_fail "an unwritable home was reported as success: $out"
  fi
  grep -qF "cannot write $locked/.xscreensaver" <<<"$out" || e2e_fail "said: $out"
  [ "$(cat "$locked/.xscreensaver")" = "programs: qix -root" ] || e2e_fail "the file changed"
  echo "ok: a home that cannot be written: '$out'"
fi
