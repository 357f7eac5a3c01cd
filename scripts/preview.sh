#!/usr/bin/env bash
# The clock at the current local time with the user's settings, rendered to an animated GIF.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/poromeki-now.gif
build/linux/bin/poromeki-render --ticks 32 --out "$out"
echo "$(pwd)/$out"
