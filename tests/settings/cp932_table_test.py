#!/usr/bin/env python3
"""The project's code page 932 table (the lead and trail bytes every front-end splits text by,
and the Linux decoder) against Python's cp932 codec, which is Windows' own table: the same lead
bytes 81-9F and E0-FC (the user-defined rows F0-F9 and the IBM rows FA-FC too), the same trail
bytes, the same character for every pair. Usage: cp932_table_test.py PATH/TO/cp932-table"""
import difflib
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cp932_reference  # noqa: E402

ours = subprocess.run([sys.argv[1]], capture_output=True, text=True, check=True).stdout.splitlines()
reference = cp932_reference.table()
if ours != reference:
    diff = list(difflib.unified_diff(reference, ours, "Python's cp932", "ours", lineterm="", n=0))
    print("\n".join(diff[:60]), file=sys.stderr)
    sys.exit(f"FAIL: our code page 932 table differs from Windows' ({len(diff)} lines of difference)")
leads = sum(1 for line in ours if line.startswith("lead "))
pairs = sum(1 for line in ours if line.startswith("pair "))
print(f"PASS: {leads} lead bytes and {pairs} characters, as Windows has them")
