#!/usr/bin/env python3
"""The page's own code (HTML, scripts, style, service worker, WebAssembly) is within the budget
the web build keeps it under (platform/web/page_size.cmake, run here on the built page). The
README's figure is said beside it, not required: a correct change of the page changes its size."""
import os
import re
import shutil
import subprocess
import sys

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
site = os.environ.get("POROMEKI_WEB_DIR", "")
if not os.path.isfile(os.path.join(site, "poromeki.wasm")):
    print(f"skipped: the page is not built ({site}; make web)", file=sys.stderr)
    sys.exit(77)
cmake = shutil.which("cmake")
if cmake is None:
    sys.exit("FAIL: no cmake to run the page's size check with")
check = subprocess.run([cmake, f"-DSITE={site}", "-P",
                        os.path.join(root, "platform", "web", "page_size.cmake")],
                       capture_output=True, text=True)
said = (check.stdout + check.stderr).strip()
if check.returncode != 0:
    sys.exit(f"FAIL: {said}")
# The total as the build's check counts it (its files are listed there only).
match = re.search(r"the page's own code: (\d+) bytes", said)
if match is None:
    sys.exit(f"FAIL: the size check says no total: {said}")
total = int(match.group(1))
readme = open(os.path.join(root, "README.md"), encoding="utf-8").read()
row = next((line for line in readme.splitlines() if line.startswith("| web page, files:")), None)
if row is None or f"| {total:,} bytes" not in row:
    print(f"note: the README says {row!r}; the page's own code is {total:,} bytes")
print(f"PASS: {said.removeprefix('-- ')}")
