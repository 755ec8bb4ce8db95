#!/usr/bin/env python3
"""Lists the C++ lines under src/ that compare a type-valued expression with
a bare number (`record.type == 2`, `3 != billType`): code compares a record
type against `ledger::RecordType` (or a named set of kinds of
src/domain/ledger), never its stored code. A type-valued expression is an
identifier chain whose last name is `type` or ends in `Type`, except the names
NOT_RECORD_TYPES gives (sub-types, periods, budgets and other codes of their
own). The rules of src/domain/ledger, where the codes are declared, are not
scanned. A comparison of another kind of type (a category's, an account's)
is listed in record_type_numbers.allow as `path: expression`. Exits 1,
naming file and line, for each comparison the list does not name, and for
each entry of the list that matches nothing any more (the list only
shrinks). Run from anywhere."""
import os, re, sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..'))
EXEMPT = 'src/domain/ledger/'
# Names ending in "Type" that never hold a record type.
NOT_RECORD_TYPES = {
    'subType', 'recordSubType', 'periodType', 'budgetType', 'cardType', 'planType', 'presetType', 'mimeType',
    'contentType', 'metaType', 'userType', 'typeId',
}
OPS = r'(?:==|!=|<=|>=|<(?![<=])|>(?![>=]))'
CHAIN = r'[A-Za-z_][\w]*(?:(?:\.|->)[A-Za-z_][\w]*)*'
LEFT = re.compile(r'(?<![\w.>])(%s)\s*%s\s*-?\d+\b(?!\.)' % (CHAIN, OPS))
RIGHT = re.compile(r'(?<![\w.])-?\d+\s*(?:==|!=)\s*(%s)(?![\w(])' % CHAIN)
STRING = re.compile(r'"(?:[^"\\]|\\.)*"')


def is_type_valued(expression):
    last = re.split(r'\.|->', expression)[-1]
    if last.startswith('m_'):
        last = last[2:3].lower() + last[3:]
    if last in NOT_RECORD_TYPES:
        return False
    return last == 'type' or last.endswith('Type')


def findings(root=ROOT):
    """(path, line, expression, text) of each type-valued comparison with a
    number, in path and line order."""
    found = []
    for base, dirs, names in os.walk(os.path.join(root, 'src')):
        dirs.sort()
        for name in sorted(names):
            if not name.endswith(('.cpp', '.h')):
                continue
            path = os.path.join(base, name)
            rel = os.path.relpath(path, root).replace(os.sep, '/')
            if rel.startswith(EXEMPT):
                continue
            with open(path, encoding='utf-8') as f:
                for number, line in enumerate(f, 1):
                    code = STRING.sub('""', line.split('//', 1)[0])
                    for pattern in (LEFT, RIGHT):
                        for m in pattern.finditer(code):
                            if is_type_valued(m.group(1)):
                                found.append((rel, number, m.group(1), m.group(0).strip()))
    return sorted(found, key=lambda f: (f[0], f[1]))


def allowed_entries(path):
    out = []
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            entry = line.split('#', 1)[0].strip()
            if entry:
                rel, _, expression = entry.partition(':')
                out.append(((rel.strip(), expression.strip()), number))
    return out


def problems(root=ROOT, allow=os.path.join(HERE, 'record_type_numbers.allow')):
    """The lines to report: comparisons the allow-list does not name, then
    its stale entries."""
    entries = allowed_entries(allow)
    names = {entry for entry, _ in entries}
    used = set()
    bad = []
    for rel, number, expression, text in findings(root):
        if (rel, expression) in names:
            used.add((rel, expression))
        else:
            bad.append('%s:%d: `%s` compares a record type with a bare number; use ledger::RecordType'
                       % (rel, number, text))
    for (rel, expression), number in entries:
        if (rel, expression) not in used:
            bad.append('tools/record_type_numbers.allow:%d: %s: %s matches nothing any more; remove it'
                       % (number, rel, expression))
    return bad


def main():
    bad = problems()
    for line in bad:
        print(line)
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
