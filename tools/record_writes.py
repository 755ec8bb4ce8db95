#!/usr/bin/env python3
"""Lists the places under src/ that write, edit or remove ledger record rows
outside src/data/ledger/ (the ledger's doors, record_posting.h and
record_edit.h) and exits 1 when one is not in ALLOWED below: an INSERT INTO,
UPDATE or DELETE FROM record in SQL text, a record-row companion
(RecordsCompanion), an insert, upsert, update or delete through the record
table, the tag links of records written or removed by record id, a balance
moved with applyNet, and a record id made with QUuid::createUuid. The table
layer that declares the table (src/data/db/tables/) is not a writer. An
ALLOWED entry that matches nothing fails too (stale). Run from anywhere; it
reads the checkout it sits in."""
import os, re, sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
EXEMPT = (os.path.join('src', 'data', 'ledger') + os.sep, os.path.join('src', 'data', 'db', 'tables') + os.sep)

PATTERNS = [
    ('SQL insert into record', re.compile(r'INSERT\s+(?:OR\s+\w+\s+)?INTO\s+record\b(?!_)', re.I)),
    ('SQL delete from record', re.compile(r'DELETE\s+FROM\s+record\b(?!_)', re.I)),
    ('SQL update of record', re.compile(r'UPDATE\s+(?:OR\s+\w+\s+)?record\b(?!_)', re.I)),
    ('SQL delete of tag links by record', re.compile(r'DELETE\s+FROM\s+tag_record\s+WHERE\s+record_id', re.I)),
    ('record-row companion', re.compile(r'\bRecordsCompanion\b')),
    ('record table write', re.compile(r'\b(?:insert|upsert|update|deleteWhere)\s*\(\s*db::RecordsTable\s*\(')),
    ('balance moved outside the ledger', re.compile(r'\bapplyNet\b')),
    ('record id made outside the ledger', re.compile(r'(?i)record.*QUuid::createUuid|QUuid::createUuid.*record')),
    ('tag link write by record', re.compile(r'\b(?:insert\s*\(\s*db::TagRecordsTable|TagRecordsCompanion\b)')),
    ('tag link delete by record',
     re.compile(r'deleteWhere\s*\(\s*db::TagRecordsTable\s*\(\s*\)\s*,\s*QStringLiteral\("record_id')),
]

# (file, what) pairs that remain for a reason, each named: a whole-ledger
# replacement (restore, sync pull) copies stored rows as they are and the
# owners refresh from the replace announcement.
ALLOWED = {
    ('src/data/archive/restore_tables.cpp', 'SQL delete from record'),  # replication of a whole snapshot
}


def findings(root=ROOT):
    """Returns (file, line number, what, line text) of every record write
    outside the ledger under `root`/src, sorted by file."""
    found = []
    for base, _, names in os.walk(os.path.join(root, 'src')):
        for name in sorted(names):
            if not name.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(base, name)
            rel = os.path.relpath(path, root)
            if rel.startswith(EXEMPT):
                continue
            with open(path, encoding='utf-8') as f:
                for number, line in enumerate(f, 1):
                    if line.lstrip().startswith('//'):
                        continue
                    for what, pattern in PATTERNS:
                        if pattern.search(line):
                            found.append((rel, number, what, line.strip()))
    return sorted(found)


def stale(found, allowed=ALLOWED):
    """Returns the entries of `allowed` that match no finding, sorted."""
    seen = {(f[0], f[2]) for f in found}
    return sorted(entry for entry in allowed if entry not in seen)


def main():
    found = findings()
    bad = [f for f in found if (f[0], f[2]) not in ALLOWED]
    for rel, number, what, text in bad:
        print(f'{rel}:{number}: {what} outside data/ledger/: {text}')
    if bad:
        print(f'{len(bad)} record write(s) outside the ledger\'s doors (data/ledger/record_posting.h, record_edit.h)')
    old = stale(found)
    for rel, what in old:
        print(f'stale ALLOWED entry in tools/record_writes.py: {rel} ({what}) matches nothing')
    return 1 if bad or old else 0


if __name__ == '__main__':
    sys.exit(main())
