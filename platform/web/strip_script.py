#!/usr/bin/env python3
"""Copies one of the page's scripts for the site without what only its readers need: lines that
are only a comment, comments after code (set off by two spaces, as the scripts write them), and
each line's indentation (the scripts hold no multi-line strings, and no string holds "  //").

    strip_script.py SOURCE DESTINATION
"""
import sys

source, destination = sys.argv[1:3]
lines = []
for line in open(source, encoding="utf-8"):
    text = line.split("  // ", 1)[0].strip()
    if text and not text.startswith("//"):
        lines.append(text)
with open(destination, "w", encoding="utf-8") as out:
    out.write("\n".join(lines) + "\n")
