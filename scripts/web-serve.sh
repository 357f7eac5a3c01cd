#!/usr/bin/env bash
# Serves the web page (build/web, made by `make web`) on 127.0.0.1 for a look in a browser:
# PORT (default 8000). Ends with Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/../build/web"
port=${PORT:-8000}
echo "poromeki's page: http://127.0.0.1:$port/ (Ctrl-C ends)"
exec python3 -m http.server --bind 127.0.0.1 "$port"
