#!/usr/bin/env python3
"""Lists includes that point the wrong way on the data floor and exits 1 when
one is not in ALLOWED below: data/command/ includes no area (only core/,
domain/, data/db/ and itself); data/ledger/ includes no plan area that owns
records (debt, installment, deposit, savings, periodic) and no template;
data/catalog/ (books, categories, tags, currencies) includes neither the
ledger nor anything above it; data/sync/ (the cloud stores and the sync engine)
includes nothing of data/backup/; data/archive/ (the archive format, the
snapshot of the 22 tables and its replace, which backup and sync share)
includes neither; data/files/ (FileAccess, which backup, the catalog's
category transfer and the import use) includes no other data area, and no
file of src/, tests/ or bench/ reaches it through data/backup/ (the old
place of file_access.h). The arrows point one way: plan areas and templates
-> ledger -> catalog, backup -> sync -> archive. Run from anywhere; it reads the
checkout it sits in."""
import os, re, sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
INCLUDE = re.compile(r'^\s*#\s*include\s+"data/([a-z_]+)/')
PLAN_AREAS = {'debt', 'installment', 'deposit', 'savings', 'periodic'}
ABOVE_LEDGER = PLAN_AREAS | {'template'}
RULES = {
    'command': lambda area: area not in ('db', 'command'),
    'ledger': lambda area: area in ABOVE_LEDGER,
    'catalog': lambda area: area == 'ledger' or area in ABOVE_LEDGER,
    'sync': lambda area: area == 'backup',
    'archive': lambda area: area in ('backup', 'sync'),
    'files': lambda area: area != 'files',
}

# (file, included area) pairs that remain for a reason, each named: the
# generator of test ledgers, which writes the plans the way their services do;
# the category transfer, which moves a book's records to another category
# through the ledger's edit door (data/ledger/record_edit.h); the file access,
# which reads a picked file on a pool thread with data/db/background_work.h
# (`runInBackground`, which touches no database).
ALLOWED = {
    ('src/data/ledger/ledger_generator_plans.cpp', 'debt'),
    ('src/data/catalog/category_transfer_service.cpp', 'ledger'),
    ('src/data/files/file_access.cpp', 'db'),
}


# Headers that moved out of an area: an include of the old path is refused
# wherever it appears, with the new place.
MOVED = {
    'data/backup/file_access.h': 'data/files/file_access.h',
    **{f'data/backup/{name}.h': f'data/archive/{name}.h'
       for name in ('zip_archive', 'zorvel_archive', 'snapshot_document', 'snapshot_text', 'restore_tables',
                    'preference_repair', 'attachment_files')},
    **{f'data/backup/{name}.h': f'data/sync/{name}.h' for name in ('sync_state', 'sync_delta_apply')},
    'data/sync/credential_store.h': 'platform/credential_store.h',
    'data/sync/in_memory_cloud_store.h': 'support/in_memory_cloud_store.h',
    'data/recognition/http/bounded_http_connection.h': 'platform/net/http_connection.h',
}
MOVED_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def moved_findings():
    found = []
    for top in ('src', 'tests', 'bench'):
        for base, _, names in os.walk(os.path.join(ROOT, top)):
            for name in sorted(names):
                if not name.endswith(('.h', '.cpp')):
                    continue
                path = os.path.join(base, name)
                with open(path, encoding='utf-8') as f:
                    for number, line in enumerate(f, 1):
                        m = MOVED_INCLUDE.match(line)
                        if m and m.group(1) in MOVED:
                            found.append((os.path.relpath(path, ROOT), number, MOVED[m.group(1)], line.strip()))
    return sorted(found)


def findings():
    found = []
    for folder, wrong in RULES.items():
        top = os.path.join(ROOT, 'src', 'data', folder)
        for base, _, names in os.walk(top):
            for name in sorted(names):
                if not name.endswith(('.h', '.cpp')):
                    continue
                path = os.path.join(base, name)
                with open(path, encoding='utf-8') as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m and wrong(m.group(1)):
                            found.append((os.path.relpath(path, ROOT), number, m.group(1), line.strip()))
    return sorted(found)


def main():
    bad = [f for f in findings() if (f[0], f[2]) not in ALLOWED]
    for rel, number, area, text in bad:
        print(f'{rel}:{number}: includes data/{area}/: {text}')
    moved = moved_findings()
    for rel, number, now, text in moved:
        print(f'{rel}:{number}: the header is now {now}: {text}')
    return 1 if bad or moved else 0


if __name__ == '__main__':
    sys.exit(main())
