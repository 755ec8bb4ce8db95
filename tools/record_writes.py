#!/usr/bin/env python3
"""Lists the places under src/ that write or remove ledger record rows
outside src/data/ledger/ (the ledger's door, record_posting.h) and exits 1
when one is not in ALLOWED below: an INSERT INTO record or DELETE FROM record
in SQL text, a record-row companion (RecordsCompanion), an insert, upsert or
delete through the record table, and the tag links of records written or
removed by record id. The table layer that declares the table
(src/data/db/tables/) is not a writer. Run from anywhere; it reads the
checkout it sits in."""
import os, re, sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
SRC = os.path.join(ROOT, 'src')
EXEMPT = (os.path.join('src', 'data', 'ledger') + os.sep, os.path.join('src', 'data', 'db', 'tables') + os.sep)

PATTERNS = [
    ('SQL insert into record', re.compile(r'INSERT\s+(?:OR\s+\w+\s+)?INTO\s+record\b(?!_)', re.I)),
    ('SQL delete from record', re.compile(r'DELETE\s+FROM\s+record\b(?!_)', re.I)),
    ('SQL delete of tag links by record', re.compile(r'DELETE\s+FROM\s+tag_record\s+WHERE\s+record_id', re.I)),
    ('record-row companion', re.compile(r'\bRecordsCompanion\b')),
    ('record table write', re.compile(r'\b(?:insert|upsert|deleteWhere)\s*\(\s*db::RecordsTable\s*\(')),
    ('tag link write by record', re.compile(r'\b(?:insert\s*\(\s*db::TagRecordsTable|TagRecordsCompanion\b)')),
    ('tag link delete by record',
     re.compile(r'deleteWhere\s*\(\s*db::TagRecordsTable\s*\(\s*\)\s*,\s*QStringLiteral\("record_id')),
]

# (file, what) pairs that remain for a reason, each named. The first is the
# one exception by design: a whole-ledger replacement (restore, sync pull)
# copies stored rows as they are and the owners refresh from the replace
# announcement. The others edit columns of stored records in place (no row
# is made or removed); the record owners' change hooks are to take them over.
ALLOWED = {
    ('src/data/backup/restore_tables.cpp', 'SQL delete from record'),  # replication of a whole snapshot
    ('src/data/attachment/bill_attachment_service.cpp', 'record-row companion'),  # a record's image list
    ('src/data/batch/batch_record_service.cpp', 'record-row companion'),  # the batch edit of time and columns
    ('src/data/debt/debt_service.cpp', 'record-row companion'),  # the edit of a loan record's amount
}


def findings():
    """Returns (file, line number, what, line text) of every record write
    outside the ledger, sorted by file."""
    found = []
    for base, _, names in os.walk(SRC):
        for name in sorted(names):
            if not name.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(base, name)
            rel = os.path.relpath(path, ROOT)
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


def main():
    bad = [f for f in findings() if (f[0], f[2]) not in ALLOWED]
    for rel, number, what, text in bad:
        print(f'{rel}:{number}: {what} outside data/ledger/: {text}')
    if bad:
        print(f'{len(bad)} record write(s) outside the ledger\'s door (data/ledger/record_posting.h)')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
