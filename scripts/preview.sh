#!/usr/bin/env bash
# The clock at the current local time with the user's settings, rendered to an animated GIF
# (build/poromeki-now.gif, or the file POROMEKI_PREVIEW_GIF names). Prints the GIF's path.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${POROMEKI_PREVIEW_GIF:-build/poromeki-now.gif}
build/linux/bin/poromeki-render --ticks 32 --out "$out"
realpath "$out"
