#!/usr/bin/env python3
"""Lists every `catch (...)` under src/ that does not say why it is kept and
exits 1 when there is one. A dropped error catches `Failure` or a named
type, so a programming error is never swallowed; the few handlers that must
take everything (an error carrier, a provider's error value, an action's
shown failure) carry a comment with "Kept" on their line or one of the two
lines after it. Run from anywhere; it reads the checkout it sits in."""
import os, re, sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
CATCH_ALL = re.compile(r'\bcatch\s*\(\s*\.\.\.\s*\)')
KEPT = re.compile(r'//.*\bkept\b', re.I)


def findings(root=ROOT):
    """Returns (file, line number, line text) of every catch-all under
    `root`/src without a "Kept" comment, sorted by file."""
    found = []
    for base, _, names in os.walk(os.path.join(root, 'src')):
        for name in sorted(names):
            if not name.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(base, name)
            with open(path, encoding='utf-8') as f:
                lines = f.readlines()
            for index, line in enumerate(lines):
                code = line.split('//', 1)[0]
                if not CATCH_ALL.search(code):
                    continue
                window = [line] + [l for l in lines[index + 1:index + 3]]
                # A reason belongs to the nearest handler above it.
                for at, later in enumerate(window[1:], 1):
                    if 'catch' in later.split('//', 1)[0]:
                        window = window[:at]
                        break
                if not any(KEPT.search(l) for l in window):
                    found.append((os.path.relpath(path, root), index + 1, line.strip()))
    return sorted(found)


def main():
    found = findings()
    for rel, number, text in found:
        print(f'{rel}:{number}: catch (...) without a "Kept:" reason: {text}')
    if found:
        print(f'{len(found)} catch-all handler(s): catch Failure or a named type instead')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
