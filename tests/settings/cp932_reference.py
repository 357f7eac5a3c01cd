#!/usr/bin/env python3
"""Python's cp932 codec (Microsoft's code page 932: the NEC and IBM rows, the user-defined rows
F0-F9 as private-use characters) printed as cp932_table.h says: the lead bytes are those its
incremental decoder holds back waiting for a second byte, the pairs those that decode to one
character, the trail bytes the second bytes of those pairs."""
import codecs
import sys


def lead(byte):
    decoder = codecs.getincrementaldecoder("cp932")()
    try:
        return decoder.decode(bytes([byte]), final=False) == ""
    except UnicodeDecodeError:
        return False


def table():
    leads = [b for b in range(256) if lead(b)]
    lines = [f"lead {b:02X}" for b in leads]
    trails = set()
    for b in leads:
        for t in range(256):
            try:
                text = bytes([b, t]).decode("cp932")
            except UnicodeDecodeError:
                continue
            if len(text) == 1 and ord(text) < 0x10000:
                trails.add(t)
                lines.append(f"pair {b:02X}{t:02X} {ord(text):04X}")
    lines += [f"trail {t:02X}" for t in sorted(trails)]
    return lines


if __name__ == "__main__":
    sys.stdout.write("".join(line + "\n" for line in table()))
