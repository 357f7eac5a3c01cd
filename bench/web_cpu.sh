#!/usr/bin/env bash
# What the web page costs in Chromium: its renderer and GPU processes' CPU share (from /proc,
# software rendering) over SECONDS at the defaults, beside an empty page and beside the same page
# redrawing its whole canvas each tick, in the same run; their memory; the size of each file of
# the page, as served and compressed.
#
#   bench/web_cpu.sh [SECONDS]    (default 60; the page from build/web, `make web`)
# Figures only: nothing here passes or fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
export POROMEKI_WEB_DIR=${POROMEKI_WEB_DIR:-$root/build/web}
[ -f "$POROMEKI_WEB_DIR/poromeki.wasm" ] || { echo "build the page first: make web" >&2; exit 1; }
python3 "$root/bench/web_cpu.py" "$seconds"
echo
echo "| file | bytes | gzip -9 |"
echo "|---|---|---|"
total=0
gz_total=0
cd "$POROMEKI_WEB_DIR"
for f in index.html page.js page.css poromeki.js poromeki.wasm tune.ogg sprites/*; do
  size=$(stat -c %s "$f")
  gz=$(gzip -9c "$f" | wc -c)
  echo "| $f | $size | $gz |"
  case $f in tune.ogg | sprites/*) ;; *) total=$((total + size)) gz_total=$((gz_total + gz)) ;; esac
done
echo "| the page's own code (HTML, script, style, WebAssembly) | $total | $gz_total |"
