#!/usr/bin/env python3
"""cp932_source.py spells the narrow literals' Japanese as the code page 932 bytes the native
compilers make of them, and leaves everything else alone: a table of sources and what they must
become, and the bytes the escapes stand for."""
import ast
import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platform", "web"))
from cp932_source import escape_literals  # noqa: E402

CASES = [
    # (source, converted)
    ('const char* a = "表";', 'const char* a = "\\225\\134";'),  # a second byte 0x5C is no escape
    ('"ソ1"', '"\\203\\1341"'),  # octal escapes take three digits: the 1 stays a character
    ('"(5～100)"', '"(5\\201\\140100)"'),  # U+FF5E, as code page 932 maps it
    ("char c = 'ｱ';", "char c = '\\261';"),  # a half-width katakana, one byte
    ('"a\\"表"', '"a\\"\\225\\134"'),  # an escaped quote does not end the literal
    ('u8"ポロメキ.ini"', 'u8"ポロメキ.ini"'),  # UTF-8 literals stay UTF-8
    ('L"表" u"表" U"表"', 'L"表" u"表" U"表"'),
    ('// 表 "表"\n/* "ソ" */ "x"', '// 表 "表"\n/* "ソ" */ "x"'),  # comments as they are
    ('#include "settings/validation.h"', '#include "settings/validation.h"'),
]


def main():
    failures = 0
    for source, want in CASES:
        got = escape_literals(source)
        if got != want:
            print(f"FAIL: {source!r} became {got!r}, not {want!r}", file=sys.stderr)
            failures += 1
    # What the escapes stand for is the text in code page 932.
    text = "解像度エラー(1024×768以上)"
    literal = escape_literals(f'"{text}"')
    if ast.literal_eval("b" + literal) != text.encode("cp932"):
        print(f"FAIL: {literal} is not {text} in code page 932", file=sys.stderr)
        failures += 1
    for bad in ('R"(表)"', '"表'):
        try:
            escape_literals(bad)
            print(f"FAIL: {bad!r} was taken", file=sys.stderr)
            failures += 1
        except ValueError:
            pass
    print(f"cp932_source: {len(CASES) + 3 - failures} of {len(CASES) + 3} cases")
    return 1 if failures else 0


sys.exit(main())
