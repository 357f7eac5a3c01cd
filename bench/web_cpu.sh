#!/usr/bin/env bash
# What the web page costs: in Chromium its renderer and GPU processes' CPU share (from /proc,
# software rendering) over SECONDS at the defaults, in Firefox ESR all its processes', beside an
# empty page and beside a minimal canvas clock drawing its text twice a second, in the same run;
# their memory; the size of each file of the page, as served and compressed.
#
#   bench/web_cpu.sh [SECONDS]    (default 60; the page from build/web, `make web`)
# Figures only: nothing here passes or fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
export POROMEKI_WEB_DIR=${POROMEKI_WEB_DIR:-$root/build/web}
[ -f "$POROMEKI_WEB_DIR/poromeki.wasm" ] || { echo "build the page first: make web" >&2; exit 1; }
/usr/bin/python3 "$root/bench/web_cpu.py" "$seconds"  # Debian's python3-websocket is its own
echo
echo "| file | bytes | gzip -9 |"
echo "|---|---|---|"
total=0
gz_total=0
cd "$POROMEKI_WEB_DIR"
for f in index.html page.js core.js page.css sw.js poromeki.js poromeki.wasm manifest.webmanifest tune.ogg sprites/* icons/*; do
  size=$(stat -c %s "$f")
  gz=$(gzip -9c "$f" | wc -c)
  echo "| $f | $size | $gz |"
  case $f in tune.ogg | sprites/* | icons/* | manifest.webmanifest) ;; *) total=$((total + size)) gz_total=$((gz_total + gz)) ;; esac
done
echo "| the page's own code (HTML, scripts, style, service worker, WebAssembly) | $total | $gz_total |"
