#!/usr/bin/env python3
"""The page's own code (HTML, script, style, WebAssembly) is at most 150 KB before compression,
and the figure the README gives is the built page's."""
import os
import sys

site = os.environ.get("POROMEKI_WEB_DIR", "")
names = ["index.html", "page.js", "page.css", "poromeki.js", "poromeki.wasm"]
if not os.path.isfile(os.path.join(site, "poromeki.wasm")):
    print(f"skipped: the page is not built ({site}; make web)", file=sys.stderr)
    sys.exit(77)
total = sum(os.path.getsize(os.path.join(site, n)) for n in names)
readme = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md"),
              encoding="utf-8").read()
row = next((line for line in readme.splitlines() if line.startswith("| web page, files:")), None)
if total > 150 * 1024:
    sys.exit(f"FAIL: the page's own code is {total} bytes, more than 150 KB")
if row is None or f"| {total:,} bytes" not in row:
    sys.exit(f"FAIL: the README says {row!r}; the page's own code is {total:,} bytes")
print(f"PASS: the page's own code is {total:,} bytes, as the README says")
