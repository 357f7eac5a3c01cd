#!/usr/bin/env bash
# The main job: the saver in a window of its own on the current X display (q or Esc closes it).
# Without a display to open, the clock at the current local time is rendered to the preview GIF
# instead, and its place is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
display_usable() {
  [ -n "${DISPLAY:-}" ] || return 1
  # A DISPLAY naming a server that is gone counts as no display (when xdpyinfo is there to ask).
  if command -v xdpyinfo >/dev/null 2>&1; then
    xdpyinfo >/dev/null 2>&1 || return 1
  fi
}
if ! display_usable; then
  gif=$(bash scripts/preview.sh)
  echo "make run: no X display to open (DISPLAY=${DISPLAY:-unset}); the clock at the current time is rendered to $gif"
  exit 0
fi
exec build/linux/bin/poromeki -window "$@"
