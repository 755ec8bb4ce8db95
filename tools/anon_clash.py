#!/usr/bin/env python3
"""Lists names defined at the top of anonymous namespaces (or static at
namespace scope) in more than one source file of the same target and the same
namespace (an area's `zm::<area>`), which collide when the target is compiled
in unity batches. Exits 1 when it finds
any. Run from anywhere; it reads the checkout it sits in."""
import re, sys, os, collections, glob
os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
groups = {
 'core': ['src/core'], 'domain': ['src/domain'], 'data': ['src/data'],
 'features': ['src/features', 'src/platform'], 'ui': ['src/ui'], 'app': ['src/app'],
}
for d in glob.glob('tests/*/'):
    a = os.path.basename(d.rstrip('/'))
    groups['test_'+a] = [d]
defre = [
  re.compile(r'^(?:\[\[\w+\]\]\s*)?(?:static\s+)?(?:inline\s+)?(?:constexpr\s+|const\s+)?[\w:<>,\s\*&]+?[\s\*&]([A-Za-z_]\w*)\s*\((?!.*\);\s*$)'),
  re.compile(r'^(?:\[\[\w+\]\]\s*)?(?:static\s+)?(?:inline\s+)?(?:constexpr|const)\s+[\w:<>,\s\*&]+?\s([A-Za-z_]\w*)\s*(?:=|\{|\[)'),
  re.compile(r'^(?:struct|class|enum(?:\s+class)?|union)\s+([A-Za-z_]\w*)\b[^;]*$'),
  re.compile(r'^using\s+([A-Za-z_]\w*)\s*='),
  re.compile(r'^#define\s+([A-Za-z_]\w*)'),
]
kw = {'if','for','while','switch','return','namespace','operator','Q_DECLARE_METATYPE','TEST','TEST_F','TEST_P'}
def strip(line):
    line = re.sub(r'"(?:\\.|[^"\\])*"', '""', line)
    line = re.sub(r"'(?:\\.|[^'\\])*'", "''", line)
    return line.split('//')[0]
def names(path):
    out = set(); depth = 0; anon_depth = None
    for line in open(path, encoding='utf-8', errors='replace'):
        s = line.rstrip('\n')
        code = strip(s)
        if s.startswith('#define'):
            m = defre[4].match(s)
            if m: out.add(m.group(1))
            continue
        at_top = anon_depth is not None and depth == anon_depth
        if re.match(r'^\s*namespace\s*\{', code) and anon_depth is None:
            anon_depth = depth + 1
        elif (at_top or (depth <= 1 and s.startswith('static '))) and s[:1] not in (' ', '\t', '}', '/', '#', ''):
            for k, r in enumerate(defre[:4]):
                m = r.match(s)
                if m and m.group(1) not in kw:
                    # An alias may be declared again for the same type.
                    out.add(m.group(1) + ('=' + s.split('=', 1)[1].strip() if k == 3 else ''))
                    break
        depth += code.count('{') - code.count('}')
        if anon_depth is not None and depth < anon_depth: anon_depth = None
    return out
NS_RE = re.compile(r'^namespace\s+(zm[\w:]*)\s*\{', re.M)
def namespace_of(path):
    """The file's first named namespace (its area's), or '' when it has none."""
    m = NS_RE.search(open(path, encoding='utf-8', errors='replace').read())
    return m.group(1) if m else ''
found = 0
for g, dirs in groups.items():
    files = []
    for d in dirs:
        files += glob.glob(d + '/**/*.cpp', recursive=True)
    where = collections.defaultdict(list)
    for f in sorted(files):
        ns = namespace_of(f)
        for n in names(f): where[(ns, n)].append(f)
    where = {ns + ' ' + n if ns else n: fs for (ns, n), fs in where.items()}
    for n, fs in sorted(where.items()):
        if len(fs) > 1 and '=' not in n:
            print(g, n, ' '.join(fs)); found += 1
    aliases = collections.defaultdict(set)
    for n in where:
        if '=' in n: aliases[n.split('=')[0]].add(n)
    for n, forms in sorted(aliases.items()):
        if len(forms) > 1:
            print(g, n, 'declared as different types'); found += 1
sys.exit(1 if found else 0)
