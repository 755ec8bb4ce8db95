#!/usr/bin/env python3
"""Lists every use of QNetworkAccessManager in the code under src/ outside
src/platform/net/ (the one HTTP client and the factory type it takes) and
exits 1 when one is not in ALLOWED below, or when an ALLOWED file no longer
uses it. A network client builds its request and sends it through
platform/net/http_client.h; comments do not count. Run from anywhere; it
reads the checkout it sits in."""
import os, re, sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
HOME = 'src/platform/net/'
USE = re.compile(r'\bQNetworkAccessManager\b')

# Files that still use it, each with its reason (none: every network client
# sends through the one client).
ALLOWED = {}


def code_of(line):
    return line.split('//', 1)[0]


def findings(root=ROOT):
    """Returns (file, line number, line text) of every use outside the home,
    sorted by file."""
    found = []
    for base, _, names in os.walk(os.path.join(root, 'src')):
        for name in sorted(names):
            if not name.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(base, name)
            rel = os.path.relpath(path, root).replace(os.sep, '/')
            if rel.startswith(HOME):
                continue
            with open(path, encoding='utf-8') as f:
                in_block = False
                for number, line in enumerate(f, 1):
                    text = line
                    if in_block:
                        if '*/' not in text:
                            continue
                        text = text.split('*/', 1)[1]
                        in_block = False
                    if '/*' in code_of(text):
                        head, _, rest = text.partition('/*')
                        in_block = '*/' not in rest
                        text = head + (rest.split('*/', 1)[1] if not in_block else '')
                    if USE.search(code_of(text)):
                        found.append((rel, number, line.strip()))
    return sorted(found)


def stale(found, allowed):
    """The allowed files that no finding names."""
    used = {f[0] for f in found}
    return sorted(name for name in allowed if name not in used)


def main():
    found = findings()
    status = 0
    for rel, number, text in found:
        if rel not in ALLOWED:
            print(f'{rel}:{number}: QNetworkAccessManager outside {HOME}: {text}')
            status = 1
    for rel in stale(found, ALLOWED):
        print(f'{rel}: allowed in tools/network_access.py but no longer uses QNetworkAccessManager; drop the entry')
        status = 1
    if status:
        print('send requests through platform/net/http_client.h (exchangeHttp)')
    return status


if __name__ == '__main__':
    sys.exit(main())
