#!/usr/bin/env python3
"""Lists what crosses from one feature area to another and exits 1 on a
crossing that is not allowed, or on an allowed entry that no longer occurs:

- C++ includes from src/features/<a>/... of "features/<b>/..." with b
  neither a nor framework, other than b's public header
  "features/<b>/<b>_public.h" (ALLOWED below);
- a public header that includes another header of its own area (it would
  hand the area's private headers on), and a public header that no other
  area includes (it is private: fold it back into the area);
- C++ includes from src/features/framework/ of any area: none is allowed
  (the framework knows no area; the assembly in src/app/ knows them all);
- C++ includes from src/features/framework/ of a data area other than the
  floors every screen shares (FRAMEWORK_DATA below), unless named in
  FRAMEWORK_DATA_ALLOWED: the framework holds mechanism, and an area's
  services and reads belong in that area's public header;
- QML uses of another area's type, by name (`Type {`) or by file
  ("Type.qml"), from the QML of an area or of the framework; the types of
  the framework and the kit are everyone's (QML_ALLOWED below).

What two feature areas share belongs in the owning area's public header, in
domain/, features/framework/ or src/ui/; a screen that shows another area's
piece takes it from the shell's slots (features/framework/shell_slots.h). Run from anywhere; it reads the
checkout it sits in."""
import os, re, sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
INCLUDE = re.compile(r'^\s*#\s*include\s+"features/([a-z_]+)/([^"]+)"')
QML_NAME = re.compile(r'\b([A-Z][A-Za-z0-9_]*)(?:\s*\{|\.qml")')

# (from area, included file) pairs that remain for a reason, each named.
ALLOWED = set()

# (from area, QML type of another area) pairs that remain for a reason.
QML_ALLOWED = {
    # A bill's image strip is the attachment area's: the record editor binds
    # its list and callbacks, and the record detail shows it read-only.
    ('record_detail', 'BillAttachmentStrip'),
    ('record_editor', 'BillAttachmentStrip'),
    # The auto-bill page's first tab is the quick-entry panel in its embedded
    # form, with the capture page's recognition card in its status slot.
    ('capture', 'SmartQuickContent'),
}

# The data floors the framework may include: the database, picked files, the
# ledger's and the catalog's reads, search and the app settings.
FRAMEWORK_DATA = {'db', 'files', 'ledger', 'catalog', 'search', 'settings'}
DATA_INCLUDE = re.compile(r'^\s*#\s*include\s+"data/([a-z_]+)/')

# (framework file, data area) pairs that remain for a reason, each named.
FRAMEWORK_DATA_ALLOWED = {
    # The one bill-attachment service, which the record editor, its detail,
    # the gallery and the data health check share.
    ('src/features/framework/app_providers.cpp', 'attachment'),
}


def features(root):
    return os.path.join(root, 'src', 'features')


def areas(root=ROOT):
    return sorted(a for a in os.listdir(features(root)) if os.path.isdir(os.path.join(features(root), a)))


def files_of(area, endings, root=ROOT):
    for base, _, names in os.walk(os.path.join(features(root), area)):
        for name in sorted(names):
            if name.endswith(endings):
                yield os.path.join(base, name)


def include_crossings(root=ROOT):
    """Returns (file, line number, from area, included path) of every include
    under `root` that crosses feature areas (the framework's includes of any
    area among them), sorted by file."""
    found = []
    for area in areas(root):
        for path in files_of(area, ('.h', '.cpp'), root):
            with open(path, encoding='utf-8') as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m and m.group(1) not in (area, 'framework'):
                        found.append((os.path.relpath(path, root), number, area,
                                      f'features/{m.group(1)}/{m.group(2)}'))
    return found


def is_public(target):
    """Whether `target` ("features/<b>/<file>") is area b's public header."""
    _, area, name = target.split('/', 2)
    return name == f'{area}_public.h'


def public_header_problems(found, root=ROOT):
    """Returns (file, line number, problem) for each public header under `root`
    that includes another header of its own area, or that no other area
    includes (`found`: the include crossings)."""
    included = {c[3] for c in found if c[2] != 'framework'}
    problems = []
    for area in areas(root):
        path = os.path.join(features(root), area, f'{area}_public.h')
        if not os.path.exists(path):
            continue
        rel = os.path.relpath(path, root)
        with open(path, encoding='utf-8') as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if m and m.group(1) == area:
                    problems.append((rel, number, f'includes features/{area}/{m.group(2)} of its own area'))
        if f'features/{area}/{area}_public.h' not in included:
            problems.append((rel, 1, 'no other area includes it: fold it back into the area'))
    return problems


def qml_types(root=ROOT):
    """Maps each QML type of an area (its file name) to the area."""
    owner = {}
    for area in areas(root):
        for path in files_of(area, ('.qml',), root):
            owner[os.path.basename(path)[:-4]] = area
    return owner


def qml_crossings(root=ROOT):
    """Returns (file, line number, from area, type, its area) of every QML use
    under `root` of a type that belongs to another area (not the framework)."""
    owner = qml_types(root)
    found = []
    for area in areas(root):
        for path in files_of(area, ('.qml',), root):
            with open(path, encoding='utf-8') as f:
                for number, line in enumerate(f, 1):
                    code = line.split('//', 1)[0]
                    for m in QML_NAME.finditer(code):
                        other = owner.get(m.group(1))
                        if other and other not in (area, 'framework'):
                            found.append((os.path.relpath(path, root), number, area, m.group(1), other))
    return found


def framework_data_includes(root=ROOT):
    """Returns (file, line number, data area) of every include under `root`
    from src/features/framework/ of a data area outside FRAMEWORK_DATA,
    sorted by file."""
    found = []
    for path in files_of('framework', ('.h', '.cpp'), root):
        with open(path, encoding='utf-8') as f:
            for number, line in enumerate(f, 1):
                m = DATA_INCLUDE.match(line)
                if m and m.group(1) not in FRAMEWORK_DATA:
                    found.append((os.path.relpath(path, root), number, m.group(1)))
    return found


def framework_data_report(found, allowed):
    """Prints the framework's data includes outside the shared floors;
    returns the number not allowed plus the allowed entries that no longer
    occur."""
    bad = [c for c in found if (c[0], c[2]) not in allowed]
    for path, number, area in found:
        mark = 'allowed' if (path, area) in allowed else 'NOT ALLOWED'
        print(f'{path}:{number}: framework -> data/{area} ({mark})')
    old = sorted(allowed - {(c[0], c[2]) for c in found})
    for path, area in old:
        print(f'stale framework data entry: {path} -> data/{area} (no longer occurs: remove it)')
    print(f'{len(found)} framework include(s) of an area\'s data, {len(bad)} not allowed, {len(old)} stale')
    return len(bad) + len(old)


SLOT_ENTRY = re.compile(r'X\("([a-z0-9-]+)", "([A-Za-z0-9_]+)\.qml"\)')
SLOT_USE = re.compile(r'ShellSlots\.url\("([^"]*)"\)')


def slot_problems():
    """Checks the shell's slots (src/app/shell_slots.cpp) against the QML that
    asks for them: every slot asked for is in the table and every slot of the
    table is asked for; returns the number of problems."""
    with open(os.path.join(ROOT, 'src', 'app', 'shell_slots.cpp'), encoding='utf-8') as f:
        table = dict(SLOT_ENTRY.findall(f.read()))
    asked = set()
    problems = 0
    for area in areas():
        for path in files_of(area, ('.qml',)):
            with open(path, encoding='utf-8') as f:
                for number, line in enumerate(f, 1):
                    for name in SLOT_USE.findall(line):
                        asked.add(name)
                        if name not in table:
                            print(f'{os.path.relpath(path, ROOT)}:{number}: unknown shell slot "{name}"')
                            problems += 1
    for name in sorted(set(table) - asked):
        print(f'shell slot "{name}" is asked for by no screen: remove it')
        problems += 1
    print(f'{len(table)} shell slot(s), {problems} problem(s)')
    return problems


def stale(found, allowed):
    """Returns the (area, target) entries of `allowed` that match no crossing
    of `found`, sorted."""
    seen = {(c[2], c[3]) for c in found}
    return sorted(allowed - seen)


def passes(crossing, allowed):
    """Whether a crossing is allowed: listed, or an area's include of another
    area's public header."""
    area, target = crossing[2], crossing[3]
    if (area, target) in allowed:
        return True
    return len(crossing) == 4 and area != 'framework' and is_public(target)


def report(found, allowed, label):
    """Prints the crossings; returns the number of those not allowed plus the
    allowed entries that no longer occur."""
    bad = [c for c in found if not passes(c, allowed)]
    for c in found:
        path, number, area, target = c[:4]
        mark = 'allowed' if (area, target) in allowed else 'public' if passes(c, allowed) else 'NOT ALLOWED'
        print(f'{path}:{number}: {area} -> {target} ({mark})')
    stale_entries = stale(found, allowed)
    for area, target in stale_entries:
        print(f'stale allowed entry: {area} -> {target} (no longer occurs: remove it)')
    pairs = {(c[2], c[4] if len(c) > 4 else c[3].split('/')[1]) for c in found}
    print(f'{len(found)} {label} in {len(pairs)} pair(s), {len(bad)} not allowed, {len(stale_entries)} stale')
    return len(bad) + len(stale_entries)


def main():
    includes = include_crossings()
    framework = [c for c in includes if c[2] == 'framework']
    problems = report(includes, ALLOWED, 'cross-area include(s)')
    print(f'{len(framework)} framework -> area include(s)')
    problems += framework_data_report(framework_data_includes(), FRAMEWORK_DATA_ALLOWED)
    public = public_header_problems(includes)
    for path, number, problem in public:
        print(f'{path}:{number}: public header {problem}')
    problems += len(public)
    problems += report(qml_crossings(), QML_ALLOWED, 'cross-area QML type use(s)')
    problems += slot_problems()
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
