#!/usr/bin/env python3
"""Lists every QVariantMap or QVariantList that a view model under
src/features/ hands to QML or takes from it: a Q_PROPERTY of that type, and a
Q_INVOKABLE whose parameters or result name one. View models speak typed
values (Q_GADGETs, list models, enums). Exits 1, naming file and line, for
each one that view_model_values.allow does not list, and for each entry of
that file that no longer matches anything (remove it: the list only
shrinks).

view_model_values.allow: one entry a line, `path` (a header whose view
model is not converted yet) or `path:member` (a member that carries an
open-ended JSON document), then `#` and the reason. Run from anywhere; it
reads the checkout it sits in."""
import os, re, sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
ALLOW = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'view_model_values.allow')
UNTYPED = re.compile(r'\bQVariant(?:Map|List)\b|\bQList<\s*QVariant\s*>')
PROPERTY = re.compile(r'Q_PROPERTY\(\s*([^)]*?)\s+(\w+)\s+(?:READ|MEMBER)\b')
INVOKABLE_NAME = re.compile(r'(\w+)\s*\(')


def strip_comment(line):
    cut = line.find('//')
    return line if cut < 0 else line[:cut]


def declaration_from(lines, start):
    """The text of the declaration that starts at line `start`, up to its
    first `;` or `{` (declarations may span lines)."""
    text = ''
    for line in lines[start:start + 12]:
        part = strip_comment(line)
        for stop in (';', '{'):
            if stop in part:
                part = part[:part.index(stop)]
                return text + ' ' + part
        text += ' ' + part
    return text


def findings(root=ROOT):
    """(path, line, member, what) for every untyped value a view model
    exchanges with QML, paths relative to `root`."""
    found = []
    for base, _, names in os.walk(os.path.join(root, 'src', 'features')):
        for name in sorted(names):
            if not name.endswith('.h'):
                continue
            path = os.path.join(base, name)
            rel = os.path.relpath(path, root)
            with open(path, encoding='utf-8') as f:
                lines = f.read().split('\n')
            for number, line in enumerate(lines, 1):
                code = strip_comment(line)
                m = PROPERTY.search(code)
                if m and UNTYPED.search(m.group(1)):
                    found.append((rel, number, m.group(2), 'property'))
                    continue
                if 'Q_INVOKABLE' in code:
                    decl = declaration_from(lines, number - 1)
                    if UNTYPED.search(decl):
                        after = decl.split('Q_INVOKABLE', 1)[1]
                        n = INVOKABLE_NAME.search(after)
                        found.append((rel, number, n.group(1) if n else '?', 'invokable'))
    return found


def allowed_entries(allow=ALLOW):
    entries = []
    with open(allow, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            entry = line.split('#', 1)[0].strip()
            if entry:
                entries.append((entry, number))
    return entries


def problems(root=ROOT, allow=ALLOW):
    """The lines to report: findings outside the allow-list, then stale
    allow-list entries."""
    entries = allowed_entries(allow)
    used = set()
    bad = []
    for rel, number, member, what in findings(root):
        hit = next((e for e, _ in entries if e == rel or e == rel + ':' + member), None)
        if hit is None:
            bad.append('%s:%d: %s %s exchanges a QVariantMap/QVariantList with QML' % (rel, number, what, member))
        else:
            used.add(hit)
    for entry, number in entries:
        if entry not in used:
            bad.append('tools/view_model_values.allow:%d: %s matches nothing any more; remove it' % (number, entry))
    return bad


def main():
    bad = problems()
    for b in bad:
        print(b)
    if bad:
        print('%d untyped view model value(s); use Q_GADGET values, list models or enums' % len(bad))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
