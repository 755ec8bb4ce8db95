#!/usr/bin/env python3
"""Lists the includes that cross from one feature area to another
(src/features/<a>/... including "features/<b>/..." with b neither a nor
framework) and exits 1 when one is not in ALLOWED below. What two feature
areas share belongs in domain/, features/framework/ or src/ui/. Run from
anywhere; it reads the checkout it sits in."""
import os, re, sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
FEATURES = os.path.join(ROOT, 'src', 'features')
INCLUDE = re.compile(r'^\s*#\s*include\s+"features/([a-z_]+)/([^"]+)"')

# (from area, included file) pairs that remain for a reason, each named.
ALLOWED = {
    # The tags page's count badges are the stats area's per-book tag counts.
    ('tags', 'features/stats/tag_stats_providers.h'),
}


def crossings():
    """Returns (file, line number, from area, included path) of every include
    that crosses feature areas, sorted by file."""
    found = []
    for area in sorted(os.listdir(FEATURES)):
        top = os.path.join(FEATURES, area)
        if not os.path.isdir(top) or area == 'framework':
            continue
        for base, _, names in os.walk(top):
            for name in sorted(names):
                if not name.endswith(('.h', '.cpp')):
                    continue
                path = os.path.join(base, name)
                with open(path, encoding='utf-8') as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m and m.group(1) not in (area, 'framework'):
                            found.append((os.path.relpath(path, ROOT), number, area,
                                          f'features/{m.group(1)}/{m.group(2)}'))
    return found


def main():
    found = crossings()
    bad = [c for c in found if (c[2], c[3]) not in ALLOWED]
    for path, number, area, target in found:
        mark = 'allowed' if (area, target) in ALLOWED else 'NOT ALLOWED'
        print(f'{path}:{number}: {area} -> {target} ({mark})')
    print(f'{len(found)} cross-area include(s), {len(bad)} not allowed')
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
