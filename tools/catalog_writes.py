#!/usr/bin/env python3
"""Lists the places under src/ that write the catalog's tables outside
src/data/catalog/ (the catalog's door, catalog_service.h and
currency_service.h) and exits 1 when one is not in ALLOWED below: an INSERT
INTO, UPDATE or DELETE FROM account_book, record_category, tag or currency
in SQL text, an insert, upsert, update or delete through their tables, and
the creation of an account (an INSERT INTO asset, an insert or upsert
through the asset table: accounts are made only by
CatalogService::insertAccountIn; their balances and side documents are the
ledger's and the plans'). The table layer that declares the tables
(src/data/db/tables/) is not a writer. An ALLOWED entry that matches nothing
fails too (stale). Run from anywhere; it reads the checkout it sits in."""
import os, re, sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
EXEMPT = (os.path.join('src', 'data', 'catalog') + os.sep, os.path.join('src', 'data', 'db', 'tables') + os.sep)

# Space between words, across the quotes of adjacent string literals.
SP = r'(?:\s|"\s*")+'
TABLES = r'(?:account_book|record_category|tag|currency)\b'
TABLE_TYPES = r'(?:AccountBooks|RecordCategories|Tags|Currencies)Table'
PATTERNS = [
    ('SQL insert into a catalog table', re.compile(r'INSERT' + SP + r'(?:OR' + SP + r'\w+' + SP + r')?INTO' + SP + TABLES, re.I)),
    ('SQL update of a catalog table', re.compile(r'UPDATE' + SP + r'(?:OR' + SP + r'\w+' + SP + r')?' + TABLES, re.I)),
    ('SQL delete from a catalog table', re.compile(r'DELETE' + SP + r'FROM' + SP + TABLES, re.I)),
    ('catalog table write',
     re.compile(r'\b(?:insert|upsert|update|deleteWhere)\s*\(\s*(?:db::)?' + TABLE_TYPES + r'\s*\(')),
    ('SQL insert of an account', re.compile(r'INSERT' + SP + r'(?:OR' + SP + r'\w+' + SP + r')?INTO' + SP + r'asset\b', re.I)),
    ('account made by table', re.compile(r'\b(?:insert|upsert)\s*\(\s*(?:db::)?AssetsTable\s*\(')),
]

# (file, what) pairs that remain for a reason, each named.
ALLOWED = {
    # The replacement of a whole snapshot empties every table before it
    # copies the stored rows back.
    ('src/data/archive/restore_tables.cpp', 'SQL delete from a catalog table'),
    # The first start writes the default books and categories of the schema.
    ('src/data/db/seed.cpp', 'catalog table write'),
    # The generator of test ledgers writes books, currencies, categories,
    # tags and accounts with the ids its fixtures name.
    ('src/data/ledger/ledger_generator.cpp', 'SQL insert into a catalog table'),
    ('src/data/ledger/ledger_generator.cpp', 'catalog table write'),
    ('src/data/ledger/ledger_generator.cpp', 'account made by table'),
    ('src/data/ledger/ledger_generator_plans.cpp', 'account made by table'),
}


def findings(root=ROOT):
    """Returns (file, line number, what, line text) of every catalog write
    outside data/catalog/ under `root`/src, sorted by file. A statement that
    spans lines counts at the line it starts on."""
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
                lines = f.read().split('\n')
            code = '\n'.join('' if line.lstrip().startswith('//') else line for line in lines)
            for what, pattern in PATTERNS:
                for m in pattern.finditer(code):
                    number = code.count('\n', 0, m.start()) + 1
                    found.append((rel, number, what, lines[number - 1].strip()))
    return sorted(found)


def stale(found, allowed=ALLOWED):
    """Returns the entries of `allowed` that match no finding, sorted."""
    seen = {(f[0], f[2]) for f in found}
    return sorted(entry for entry in allowed if entry not in seen)


def main():
    found = findings()
    bad = [f for f in found if (f[0], f[2]) not in ALLOWED]
    for rel, number, what, text in bad:
        print(f'{rel}:{number}: {what} outside data/catalog/: {text}')
    if bad:
        print(f'{len(bad)} catalog write(s) outside the catalog\'s door (data/catalog/catalog_service.h)')
    old = stale(found)
    for rel, what in old:
        print(f'stale ALLOWED entry in tools/catalog_writes.py: {rel} ({what}) matches nothing')
    print(f'{len(found)} catalog write(s) outside data/catalog/, {len(bad)} not allowed, {len(old)} stale')
    return 1 if bad or old else 0


if __name__ == '__main__':
    sys.exit(main())
