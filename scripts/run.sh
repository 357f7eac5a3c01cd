#!/usr/bin/env bash
# The main job: the saver in a window of its own on the current X display (q or Esc closes it).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then
  echo "make run: no X display (DISPLAY is unset); 'make preview' renders the clock to an animated GIF instead" >&2
  exit 1
fi
exec build/linux/bin/poromeki -window "$@"
