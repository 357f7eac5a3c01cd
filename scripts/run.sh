#!/usr/bin/env bash
# The main job: the saver in a window of its own on the current Wayland or X display (q or Esc
# closes it). Without a display to open, the clock at the current local time is rendered to the
# preview GIF instead, and its place is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
wayland_usable() {
  [ -n "${WAYLAND_DISPLAY:-}" ] || return 1
  case $WAYLAND_DISPLAY in
    /*) [ -S "$WAYLAND_DISPLAY" ] ;;
    *) [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] ;;
  esac
}
display_usable() {
  wayland_usable && return 0
  [ -n "${DISPLAY:-}" ] || return 1
  # A DISPLAY naming a server that is gone counts as no display (when xdpyinfo is there to ask).
  if command -v xdpyinfo >/dev/null 2>&1; then
    xdpyinfo >/dev/null 2>&1 || return 1
  fi
}
if ! display_usable; then
  gif=$(bash scripts/preview.sh)
  echo "make run: no display to open (WAYLAND_DISPLAY=${WAYLAND_DISPLAY:-unset}, DISPLAY=${DISPLAY:-unset}); the clock at the current time is rendered to $gif"
  exit 0
fi
# poromeki itself picks Wayland when WAYLAND_DISPLAY is set, else X11; a Wayland name that leads
# nowhere is not passed on.
wayland_usable || unset WAYLAND_DISPLAY
exec build/linux/bin/poromeki -window "$@"
