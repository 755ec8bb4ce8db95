#!/usr/bin/env python3
"""Lists the QML lines under src/ that compare an enum-valued property with
a bare number (`vm.dimension === 0`, `1 !== rangeKind`): QML compares codes
against their enum (or the singleton that mirrors it, `RecordTypes`,
`AccountTypes`). Enum-valued properties are every Q_PROPERTY under src/ whose
type is an enum declared with Q_ENUM or Q_ENUM_NS, and the names in
qml_enum_properties.txt (properties and model roles that still carry codes
as integers). Exits 1, naming file and line, for each one outside the files
qml_enum_numbers.allow lists, and for each entry of that file that no longer
matches anything (the list only shrinks). Run from anywhere."""
import os, re, sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..'))
ENUM_DECL = re.compile(r'Q_ENUM(?:_NS)?\(\s*(\w+)\s*\)')
PROPERTY = re.compile(r'Q_PROPERTY\(\s*([\w:]+)\s+(\w+)\s+(?:READ|MEMBER)\b')
OPS = r'(?:===|!==|==|!=)'


def names_file(path):
    out = []
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            entry = line.split('#', 1)[0].strip()
            if entry:
                out.append((entry, number))
    return out


def enum_properties(root=ROOT):
    """Names of the Q_PROPERTYs whose type is a registered enum."""
    enums, props = set(), []
    for base, _, names in os.walk(os.path.join(root, 'src')):
        for name in names:
            if not name.endswith('.h'):
                continue
            with open(os.path.join(base, name), encoding='utf-8') as f:
                text = f.read()
            enums.update(ENUM_DECL.findall(text))
            props.extend(PROPERTY.findall(text))
    return {prop for typ, prop in props if typ.split('::')[-1] in enums}


def findings(properties, root=ROOT):
    alternatives = '|'.join(sorted(re.escape(p) for p in properties))
    pattern = re.compile(r'(?<![\w$])(?:[\w$]+\.)*(?:%s)\s*%s\s*-?\d|(?<![\w.])-?\d+\s*%s\s*(?:[\w$]+\.)*(?:%s)(?![\w$])'
                         % (alternatives, OPS, OPS, alternatives))
    found = []
    for base, _, names in os.walk(os.path.join(root, 'src')):
        for name in sorted(names):
            if not name.endswith('.qml'):
                continue
            path = os.path.join(base, name)
            rel = os.path.relpath(path, root)
            with open(path, encoding='utf-8') as f:
                for number, line in enumerate(f, 1):
                    code = line.split('//', 1)[0]
                    m = pattern.search(code)
                    if m:
                        found.append((rel, number, m.group(0).strip()))
    return found


def problems(root=ROOT, names=os.path.join(HERE, 'qml_enum_properties.txt'),
             allow=os.path.join(HERE, 'qml_enum_numbers.allow')):
    """The lines to report: comparisons outside the allow-list, then stale
    allow-list entries."""
    properties = enum_properties(root) | {n for n, _ in names_file(names)}
    allowed = names_file(allow)
    used = set()
    bad = []
    for rel, number, text in findings(properties, root):
        if any(rel == a for a, _ in allowed):
            used.add(rel)
        else:
            bad.append('%s:%d: `%s` compares an enum-valued property with a bare number' % (rel, number, text))
    for entry, number in allowed:
        if entry not in used:
            bad.append('tools/qml_enum_numbers.allow:%d: %s matches nothing any more; remove it' % (number, entry))
    return bad


def main():
    bad = problems()
    for b in bad:
        print(b)
    if bad:
        print('%d bare-number comparison(s); compare against the enum' % len(bad))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
