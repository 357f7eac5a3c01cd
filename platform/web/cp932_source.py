#!/usr/bin/env python3
"""Copies C++ sources for a compiler without a code page 932 execution character set.

The native builds compile narrow literals to code page 932 bytes (-fexec-charset=CP932); the
browser's compiler (clang) only knows UTF-8. This writes each source with the non-ASCII characters
of its string and character literals spelt as octal escapes of their code page 932 bytes, so that
the literals hold the same bytes as in the native builds; everything else is copied unchanged.

  cp932_source.py OUT_DIR BASE_DIR FILE...   (each FILE is written to OUT_DIR/<FILE relative to BASE_DIR>)
"""
import os
import sys


def escape_literals(text):
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(text[i:j])
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(text[i:j])
            i = j
        elif c in '"\'' and i > 0 and (text[i - 1].isalnum() or text[i - 1] == '_'):
            # u8"...", u"...", U"...", L"...": not narrow literals, copied as they are.
            if text[i - 1] == 'R':
                raise ValueError('raw string literals are not handled')
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif c in '"\'':
            j = i + 1
            lit = [c]
            while j < n and text[j] != c:
                if text[j] == '\\':
                    lit.append(text[j:j + 2])
                    j += 2
                    continue
                if text[j] == '\n':
                    raise ValueError('unterminated literal')
                if ord(text[j]) < 128:
                    lit.append(text[j])
                else:
                    lit.append(''.join('\\%03o' % b for b in text[j].encode('cp932')))
                j += 1
            if j >= n:
                raise ValueError('unterminated literal')
            lit.append(c)
            out.append(''.join(lit))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    out_dir, base = argv[0], argv[1]
    for name in argv[2:]:
        with open(name, encoding='utf-8') as f:
            text = f.read()
        try:
            converted = escape_literals(text)
        except (ValueError, UnicodeEncodeError) as e:
            print(f'{name}: {e}', file=sys.stderr)
            return 1
        target = os.path.join(out_dir, os.path.relpath(name, base))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        old = None
        if os.path.exists(target):
            with open(target, encoding='utf-8') as f:
                old = f.read()
        if old != converted:
            with open(target, 'w', encoding='utf-8') as f:
                f.write(converted)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
