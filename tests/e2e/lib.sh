#!/usr/bin/env bash
# Shared set-up for the end-to-end tests: a private Xvfb display and a private Wine prefix per
# test, so tests run side by side without sharing a settings file, a wineserver or a screen.
#
#   source tests/e2e/lib.sh
#   e2e_start_xvfb 1024x768x24      # sets DISPLAY
#   e2e_wine_prefix                 # sets WINEPREFIX (a fresh prefix, Japanese locale)
#   ... wine "$POROMEKI_SCR" /s ...
# Everything started here is ended when the script exits.

E2E_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
E2E_BUILD=${POROMEKI_BUILD_DIR:-$E2E_ROOT/build}
E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/poromeki-e2e.XXXXXX")
E2E_PIDS=()

e2e_cleanup() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "${WINEPREFIX:-}" ]; then
    wineserver -k >/dev/null 2>&1 || true
  fi
  local pid
  for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${E2E_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

e2e_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Starts Xvfb with one screen of the given geometry (WxHxDEPTH) on a free display number.
e2e_start_xvfb() {
  local geometry=${1:-1024x768x24}
  local fifo="$E2E_TMP/displayfd"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp -noreset 3>"$fifo" 2>"$E2E_TMP/xvfb.log" &
  E2E_PIDS+=($!)
  local number
  read -r number <"$fifo" || e2e_fail "Xvfb did not start: $(cat "$E2E_TMP/xvfb.log")"
  export DISPLAY=":$number"
}

# The template prefix is made once per build tree (about ten seconds); each test gets a copy
# whose files are hard links, except the registry, which Wine rewrites.
e2e_wine_template() {
  local template="$E2E_BUILD/wine-template"
  (
    flock 9
    if [ ! -f "$template/.ready" ]; then
      rm -rf "$template"
      WINEARCH=win32 WINEPREFIX="$template" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
        LC_ALL=ja_JP.UTF-8 DISPLAY= wineboot --init >/dev/null 2>&1
      WINEPREFIX="$template" wineserver -w
      touch "$template/.ready"
    fi
  ) 9>"$E2E_BUILD/wine-template.lock"
  echo "$template"
}

e2e_wine_prefix() {
  local template
  template=$(e2e_wine_template)
  local prefix="$E2E_TMP/wineprefix"
  cp -al "$template" "$prefix"
  local reg
  for reg in "$prefix"/*.reg "$prefix"/drive_c/windows/*.ini; do
    [ -e "$reg" ] && cp --remove-destination "$template/${reg#"$prefix"/}" "$reg"
  done
  rm -f "$prefix/.ready"
  export WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export E2E_WINDOWS_DIR="$prefix/drive_c/windows"
}

# Waits up to N seconds (default 10) for a command to succeed.
e2e_wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}
