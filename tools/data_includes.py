#!/usr/bin/env python3
"""Lists includes that point the wrong way on the data and domain floors and
exits 1 when one is not in ALLOWED below, or when an entry of ALLOWED no
longer occurs: data/command/ includes no area (only core/,
domain/, data/db/ and itself); data/ledger/ includes no plan area that owns
records (debt, installment, deposit, savings, periodic), no template and not
the category transfer (which moves a book's records through the ledger's
edit door); data/catalog/ (books, categories, tags, currencies) includes
neither the ledger nor anything above it; data/sync/ (the cloud stores and the sync engine)
includes nothing of data/backup/; data/archive/ (the archive format, the
snapshot of the 22 tables and its replace, which backup and sync share)
includes neither; data/files/ (FileAccess, which backup, the catalog's
category transfer and the import use) includes no other data area, and no
file of src/, tests/ or bench/ reaches it through data/backup/ (the old
place of file_access.h). On the domain floor, domain/automation/ (the link
grammar, the entity references, the widget snapshot) includes nothing of
domain/auto_bill/: the payment-text readers, quick entry and the AI reply
reader build on it; the card tail and the currency a text names, which both
read, sit below them in domain/bank_card/ and domain/catalog/, which include
neither. The arrows point one way: plan areas, templates and the
category transfer -> ledger -> catalog, backup -> sync -> archive, auto_bill
-> automation. Run from anywhere; it reads the checkout it sits in."""
import os, re, sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
INCLUDE = re.compile(r'^\s*#\s*include\s+"data/([a-z_]+)/')
PLAN_AREAS = {'debt', 'installment', 'deposit', 'savings', 'periodic'}
ABOVE_LEDGER = PLAN_AREAS | {'template', 'category_transfer'}
RULES = {
    'command': lambda area: area not in ('db', 'command'),
    'ledger': lambda area: area in ABOVE_LEDGER,
    'catalog': lambda area: area == 'ledger' or area in ABOVE_LEDGER,
    'sync': lambda area: area == 'backup',
    'archive': lambda area: area in ('backup', 'sync'),
    'files': lambda area: area != 'files',
}
DOMAIN_INCLUDE = re.compile(r'^\s*#\s*include\s+"domain/([a-z_]+)/')
DOMAIN_RULES = {
    'automation': lambda area: area == 'auto_bill',
    'bank_card': lambda area: area in ('auto_bill', 'automation'),
    'catalog': lambda area: area in ('auto_bill', 'automation'),
}

# (file, included area) pairs that remain for a reason, each named: the
# generator of test ledgers, which writes the plans the way their services do;
# the file access, which reads a picked file on a pool thread with
# data/db/background_work.h (`runInBackground`, which touches no database).
ALLOWED = {
    ('src/data/ledger/ledger_generator_plans.cpp', 'data/debt'),
    ('src/data/files/file_access.cpp', 'data/db'),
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
    'data/catalog/category_transfer_service.h': 'data/category_transfer/category_transfer_service.h',
}
MOVED_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def moved_findings(root=ROOT):
    found = []
    for top in ('src', 'tests', 'bench'):
        for base, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if not name.endswith(('.h', '.cpp')):
                    continue
                path = os.path.join(base, name)
                with open(path, encoding='utf-8') as f:
                    for number, line in enumerate(f, 1):
                        m = MOVED_INCLUDE.match(line)
                        if m and m.group(1) in MOVED:
                            found.append((os.path.relpath(path, root), number, MOVED[m.group(1)], line.strip()))
    return sorted(found)


def floor_findings(root, floor, rules, include):
    """Returns (file, line number, included area, line) of every include
    under src/<floor>/<folder>/ that `rules[folder]` refuses (the area as
    <floor>/<area>), sorted."""
    found = []
    for folder, wrong in rules.items():
        top = os.path.join(root, 'src', floor, folder)
        for base, _, names in os.walk(top):
            for name in sorted(names):
                if not name.endswith(('.h', '.cpp')):
                    continue
                path = os.path.join(base, name)
                with open(path, encoding='utf-8') as f:
                    for number, line in enumerate(f, 1):
                        m = include.match(line)
                        if m and wrong(m.group(1)):
                            found.append((os.path.relpath(path, root), number, f'{floor}/{m.group(1)}', line.strip()))
    return sorted(found)


def findings(root=ROOT):
    """The wrong-way includes of both floors, each area named with its floor
    ("data/ledger", "domain/auto_bill")."""
    return sorted(floor_findings(root, 'data', RULES, INCLUDE) + floor_findings(root, 'domain', DOMAIN_RULES,
                                                                                DOMAIN_INCLUDE))


def stale(found, allowed):
    """The (file, area) entries of `allowed` that match no finding, sorted."""
    return sorted(allowed - {(f[0], f[2]) for f in found})


def main():
    found = findings()
    bad = [f for f in found if (f[0], f[2]) not in ALLOWED]
    for rel, number, area, text in bad:
        print(f'{rel}:{number}: includes {area}/: {text}')
    stale_entries = stale(found, ALLOWED)
    for rel, area in stale_entries:
        print(f'stale allowed entry: {rel} -> {area} (no longer occurs: remove it)')
    moved = moved_findings()
    for rel, number, now, text in moved:
        print(f'{rel}:{number}: the header is now {now}: {text}')
    return 1 if bad or moved or stale_entries else 0


if __name__ == '__main__':
    sys.exit(main())
