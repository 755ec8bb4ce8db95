#!/usr/bin/env python3
"""Moves plain `namespace zm` in area folders to `zm::<area>` and qualifies
cross-area references. Run from the repository root."""
import re, sys, os, subprocess, collections, json

ROOT = os.getcwd()
KEEP = {'db', 'command', 'framework'}
RENAME = {'record_editor': 'editor', 'import': 'imports', 'template': 'templates'}

def area_of(path):
    p = path.split('/')
    if len(p) >= 4 and p[0] in ('src', 'tests') and p[1] in ('domain', 'data', 'features'):
        a = p[2]
        if a in KEEP or '.' in a:
            return None
        return RENAME.get(a, a)
    return None

files = subprocess.check_output(['git', 'ls-files', 'src', 'tests', 'bench', 'host', 'fuzz'], text=True).split()
files = [f for f in files if f.endswith(('.h', '.cpp'))]
AREAS = sorted({a for f in files if (a := area_of(f))})

# ---- lexer: split into code and non-code segments -------------------------
TOK = re.compile(r'''
  (?P<lc>//[^\n]*)
 |(?P<bc>/\*.*?\*/)
 |(?P<raw>R"(?P<d>[^(\s]{0,16})\((?:.|\n)*?\)(?P=d)")
 |(?P<str>"(?:\\.|[^"\\\n])*")
 |(?P<chr>'(?:\\.|[^'\\\n])*')
 |(?P<pp>^[ \t]*\#(?:[^\n]*\\\n)*[^\n]*)
 |(?P<id>[A-Za-z_]\w*)
 |(?P<other>.)
''', re.S | re.X | re.M)

def lex(text):
    out = []
    for m in TOK.finditer(text):
        k = m.lastgroup
        if k == 'd':
            k = 'raw'
        out.append((k if k != 'd' else 'raw', m.group(0)))
    return out

# ---- symbol table -----------------------------------------------------------
TYPE_RE = re.compile(r'^(?:template\s*<[^;]*>\s*)?(?:class|struct|union)\s+(?:(?:ZM_\w+|alignas\([^)]*\)|\[\[\w+\]\])\s+)*([A-Za-z_]\w*)\s*(?:final\s*)?(?:[:{]|$)')
FWD_RE = re.compile(r'^(class|struct)\s+([A-Za-z_]\w*)\s*;\s*$')
ENUM_RE = re.compile(r'^enum\s+(?:class\s+|struct\s+)?([A-Za-z_]\w*)')
USING_RE = re.compile(r'^(?:template\s*<.*>\s*)?using\s+([A-Za-z_]\w*)\s*=')
USING_DECL_RE = re.compile(r'^using\s+[\w:]+::([A-Za-z_]\w*)\s*;')
VAR_RE = re.compile(r'^(?:\[\[\w+\]\]\s*)?(?:extern\s+|inline\s+|static\s+|constexpr\s+|const\s+|thread_local\s+)+[\w:<>,\s\*&]+?[\s\*&]([A-Za-z_]\w*)\s*(?:=|\{|;|\[)')
FUNC_RE = re.compile(r'^(?:\[\[[\w:]+\]\]\s*)?(?:template\s*<.*>\s*)?(?:(?:inline|static|constexpr|consteval|extern|friend|explicit|virtual)\s+)*(?:[\w:]+(?:<[^()]*>)?[\s\*&]+)+([A-Za-z_]\w*)\s*\(')
TPL_LINE = re.compile(r'^template\s*<.*>\s*$')
NS_OPEN = re.compile(r'^namespace\s+([\w:]*)\s*\{\s*(//.*)?$')

def strip_line(s):
    s = re.sub(r'"(?:\\.|[^"\\])*"', '""', s)
    return s.split('//')[0]

def scan_decls(path, ns_of_block):
    """Yields (name, kind) of names at the top level of the file's area
    namespace blocks (not inside anonymous or nested namespaces)."""
    out = []
    depth = 0
    stack = []  # (name, depth_at_open)
    in_bc = False
    prev_tpl = False
    for raw in open(path, encoding='utf-8'):
        s = raw.rstrip('\n')
        if in_bc:
            if '*/' in s:
                in_bc = False
            continue
        if s.lstrip().startswith('/*') and '*/' not in s:
            in_bc = True
            continue
        if s.startswith('#'):
            continue
        code = strip_line(s)
        m = NS_OPEN.match(code)
        if m:
            stack.append((m.group(1), depth))
            depth += 1
            continue
        top = stack and depth == stack[-1][1] + 1 and ns_of_block(stack)
        if top and s[:1] not in (' ', '\t', '}', '/', '#', '') and not code.startswith(('Q_', 'QML_')):
            name = kind = None
            if (mm := FWD_RE.match(code)):
                pass
            elif (mm := ENUM_RE.match(code)):
                name, kind = mm.group(1), 'type'
            elif (mm := TYPE_RE.match(code)):
                name, kind = mm.group(1), 'type'
            elif (mm := USING_RE.match(code)):
                name, kind = mm.group(1), 'type'
            elif (mm := USING_DECL_RE.match(code)):
                name, kind = mm.group(1), 'type'
            elif '(' in code and (mm := FUNC_RE.match(code)) and '::' not in code.split('(')[0].split()[-1]:
                name, kind = mm.group(1), 'func'
            elif (mm := VAR_RE.match(code)):
                name, kind = mm.group(1), 'var'
            elif prev_tpl and (mm := re.match(r'^(?:inline\s+|constexpr\s+)*[\w:<>,\s\*&]+?[\s\*&]([A-Za-z_]\w*)\s*\(', code)):
                name, kind = mm.group(1), 'func'
            if name and name not in ('operator', 'if', 'for', 'while', 'return', 'switch'):
                out.append((name, kind))
        prev_tpl = bool(TPL_LINE.match(code)) and top
        depth += code.count('{') - code.count('}')
        while stack and depth <= stack[-1][1]:
            stack.pop()
    return out

def is_area_block(stack):
    # only the plain or area namespace itself, not anonymous/nested helpers
    return len(stack) == 1 and (stack[0][0] == 'zm' or stack[0][0].startswith('zm::') and stack[0][0].count('::') == 1)

def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else 'all'
    owners = collections.defaultdict(set)   # name -> areas
    kinds = {}
    plain_zm = set()  # names staying in plain zm (not moved)
    for f in files:
        a = area_of(f)
        for name, kind in scan_decls(f, is_area_block):
            if a and not f.startswith('tests/'):
                owners[name].add(a)
                kinds[(name, a)] = kind
            elif not a and not f.startswith('tests/'):
                plain_zm.add(name)
    # names already in an area namespace (zm::ledger etc.) count for that area
    # anyway (the block test above takes zm::x blocks).
    members = set()
    for f in files:
        for line in open(f, encoding='utf-8'):
            mm = re.match(r'^\s+(?:(?:virtual|static|inline|explicit|constexpr|Q_INVOKABLE)\s+)*[\w:<>,\s\*&]*?\b([a-z]\w*)\s*\(', line)
            if mm:
                members.add(mm.group(1))
            mm = re.match(r'^\s+(?:(?:static|inline|constexpr|const|auto|mutable)\s+)*[\w:<>,\*&]+[\s\*&]+([a-zA-Z_]\w*)\s*(?:=[^=].*|\{.*\})?;', line)
            if mm:
                members.add(mm.group(1))
    table = {}
    for name, areas in owners.items():
        if len(areas) != 1 or name in plain_zm:
            continue
        a = next(iter(areas))
        k = kinds[(name, a)]
        if RELAX == 0 and k in ('func', 'var') and name in members:
            continue
        table[name] = a
        KIND[name] = k
    json.dump({'table': table, 'multi': {n: sorted(a) for n, a in owners.items() if len(a) > 1}},
              open(os.environ.get('NS_TABLE', '/tmp/ns_table.json'), 'w'), indent=1, ensure_ascii=False)
    print('symbols', len(table), 'ambiguous', sum(1 for a in owners.values() if len(a) > 1), file=sys.stderr)
    if mode == 'table':
        return
    only = os.environ.get('FILES')
    targets = [f for f in files if not only or f in set(only.split())]
    for f in targets:
        rewrite(f, table)

KIND = {}
CALLKW = {'return', 'co_return', 'co_await', 'co_yield', 'throw', 'else', 'case', 'do', 'new', 'not', 'and', 'or'}
RELAX = int(os.environ.get('RELAX', '0'))
MEM_RE1 = re.compile(r'^\s+(?:(?:virtual|static|inline|explicit|constexpr|Q_INVOKABLE)\s+)*[\w:<>,\s\*&]*?\b([a-z]\w*)\s*\(')
MEM_RE2 = re.compile(r'^\s+(?:(?:static|inline|constexpr|const|auto|mutable)\s+)*[\w:<>,\*&]+[\s\*&]+([a-zA-Z_]\w*)\s*(?:=[^=].*|\{.*\})?;')

def file_members(path):
    out = set()
    paths = [path]
    if path.endswith('.cpp') and os.path.exists(path[:-4] + '.h'):
        paths.append(path[:-4] + '.h')
    for p in paths:
        for line in open(p, encoding='utf-8'):
            for r in (MEM_RE1, MEM_RE2):
                mm = r.match(line)
                if mm:
                    out.add(mm.group(1))
    return out

def any_block(stack):
    return True

def rewrite(path, table):
    a = area_of(path)
    local = {n for n, k in scan_decls(path, any_block)}
    if RELAX:
        local |= file_members(path)
    full = table
    table = {k: v for k, v in table.items() if k not in local}
    text = open(path, encoding='utf-8').read()
    orig = text
    # 1. move the namespace blocks
    if a:
        text = re.sub(r'^namespace zm \{', f'namespace zm::{a} {{', text, flags=re.M)
        text = re.sub(r'^\} // namespace zm$', f'}} // namespace zm::{a}', text, flags=re.M)
        if path.startswith('tests/') and re.search(r'^using namespace zm;', text, re.M) and not re.search(r'^using namespace zm::' + a + ';', text, re.M):
            text = re.sub(r'^using namespace zm;', f'using namespace zm;\nusing namespace zm::{a};', text, count=1, flags=re.M)
        if path.startswith('tests/') and re.search(r'^namespace zm::test \{', text, re.M) and f'using namespace zm::{a};' not in text:
            text = re.sub(r'^namespace zm::test \{\n', f'namespace zm::test {{\nusing namespace zm::{a};\n', text, count=1, flags=re.M)
    # 2. forward declarations of other areas' classes
    text = move_forward_decls(text, a, table)
    # 3. qualify references
    toks = lex(text)
    out = []
    n = len(toks)
    def prev_sig(i):
        j = i - 1
        while j >= 0 and toks[j][0] == 'other' and toks[j][1].isspace():
            j -= 1
        return (toks[j][1] if j >= 0 else ''), j
    def next_sig(i):
        j = i + 1
        while j < n and toks[j][0] == 'other' and toks[j][1].isspace():
            j += 1
        return (toks[j][1] if j < n else ''), j
    i = 0
    while i < n:
        k, v = toks[i]
        if k == 'id' and v in full:
            owner = full[v]
            p, pj = prev_sig(i)
            p2 = toks[pj - 1][1] if pj >= 1 else ''
            if p == ':' and p2 == ':':
                # zm::X -> zm::owner::X
                q, qj = prev_sig(pj - 1)
                if q == 'zm':
                    q2, _ = prev_sig(qj)
                    if not (q2 == ':' ):
                        out.append(f'{owner}::{v}')
                        i += 1
                        continue
                out.append(v)
            elif v not in table:
                out.append(v)
            elif owner != a and p not in ('.', '~') and not (p == '>' and p2 == '-'):
                nx, _ = next_sig(i)
                if KIND.get(v) == 'func' and (nx not in ('(', '<') or (re.match(r'^[A-Za-z_]\w*$', p) and p not in CALLKW) or p in ('&', '*')):
                    out.append(v)
                    i += 1
                    continue
                if p in ('class', 'struct', 'enum') and nx in (';',):
                    out.append(v)
                elif p == 'namespace':
                    out.append(v)
                else:
                    out.append(f'{owner}::{v}')
            else:
                out.append(v)
        else:
            out.append(v)
        i += 1
    text = ''.join(out)
    if text != orig:
        open(path, 'w', encoding='utf-8').write(text)

def move_forward_decls(text, a, table):
    lines = text.split('\n')
    out = []
    pending = collections.OrderedDict()
    block_start = None
    for line in lines:
        m = NS_OPEN.match(line)
        if m and m.group(1).startswith('zm'):
            block_start = len(out)
            pending = collections.OrderedDict()
        mm = FWD_RE.match(line)
        if mm and block_start is not None and mm.group(2) in table and table[mm.group(2)] != a:
            pending.setdefault(table[mm.group(2)], []).append(line)
            # insert before the block
            ins = []
            for ar, decls in pending.items():
                pass
            out.insert(block_start, f'namespace zm::{table[mm.group(2)]} {{\n{line}\n}}')
            block_start += 1
            continue
        out.append(line)
    return '\n'.join(out)

if __name__ == '__main__':
    main()
