#!/usr/bin/env python3
"""Lists the QML Text and Label objects under src/ that show a text from a
binding but leave textFormat unset: Qt then guesses rich text from the text
itself, so a name from the data holding markup is drawn as markup and an
<img> in it is fetched. A label whose text is a string literal (or qsTr of
one) is left alone. Exits 1, naming file and line, for each one. Run from
anywhere."""
import os, re, sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..'))
TYPES = ('Text', 'Label')
OPEN = re.compile(r'(?:^|[:\s])(?:[A-Za-z]\w*\.)?(%s)\s*\{' % '|'.join(TYPES))
LITERAL = re.compile(r'''^\s*(?:qsTr\(\s*)?(?:"(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*')\s*\)?\s*;?\s*(?://.*)?$''')
MEMBER = re.compile(r'^\s*(text|textFormat)\s*:(.*)$')


def code_mask(text):
    """`text` with every comment and the inside of every string replaced by
    spaces (line breaks kept), so braces in them do not count."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif c in '"\'`':
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            out.append(c + re.sub(r'[^\n]', ' ', text[i + 1:j]) + (c if j < n else ''))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def blocks(text):
    """(type, start offset, body start, body end) of every Text or Label
    object in `text`."""
    masked = code_mask(text)
    for m in OPEN.finditer(masked):
        start = m.end()
        depth, j = 1, start
        while j < len(masked) and depth:
            if masked[j] == '{':
                depth += 1
            elif masked[j] == '}':
                depth -= 1
            j += 1
        yield m.group(1), m.start(1), start, j - 1, masked


def direct_members(text, masked, start, end):
    """(name, value text) of the text and textFormat members written
    directly in the object between `start` and `end` (not in its children)."""
    depth, line_start, members = 0, start, []
    i = start
    while i <= end:
        c = masked[i] if i < end else '\n'
        if c in '\n;' or i == end:
            if depth == 0:
                piece = text[line_start:i]
                m = MEMBER.match(piece)
                if m:
                    members.append((m.group(1), m.group(2)))
            line_start = i + 1
        elif c == '{':
            depth += 1
        elif c == '}':
            depth -= 1
        i += 1
    return members


def findings(root=ROOT):
    found = []
    for base, _, names in os.walk(os.path.join(root, 'src')):
        for name in sorted(names):
            if not name.endswith('.qml'):
                continue
            path = os.path.join(base, name)
            rel = os.path.relpath(path, root)
            with open(path, encoding='utf-8') as f:
                text = f.read()
            for typ, at, start, end, masked in blocks(text):
                members = direct_members(text, masked, start, end)
                if any(n == 'textFormat' for n, _ in members):
                    continue
                texts = [v for n, v in members if n == 'text']
                if texts and all(LITERAL.match(v) for v in texts):
                    continue
                found.append((rel, text.count('\n', 0, at) + 1, typ))
    return sorted(found)


def main():
    found = findings()
    for rel, line, typ in found:
        print('%s:%d: %s without textFormat shows its text as markup when it looks like markup' % (rel, line, typ))
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
