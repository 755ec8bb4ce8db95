#!/usr/bin/env python3
"""Applies the compiler's 'did you mean zm::area::X' suggestions (and table
lookups) from a build log. Usage: fix.py LOG [LOG...] (run from repo root)."""
import re, sys, os, json, collections

table = json.load(open(os.environ.get('NS_TABLE', '/tmp/ns_table.json')))
T = table['table']
MULTI = table['multi']
ROOT = os.getcwd()
AREA_NS = {'imports', 'templates', 'editor'}

Q = r"[‘'`]([^’'`]*)[’'`]"
ERR = re.compile(r'^(\S+?):(\d+):(\d+): error: (.*)$')

def norm(path):
    if path.startswith(ROOT + '/'):
        path = path[len(ROOT) + 1:]
    m = re.search(r'(?:^|/)((?:src|tests|bench|host|fuzz)/(?!.*/\.\./).*)$', path)
    if m and not path.startswith(('src/', 'tests/', 'bench/', 'host/', 'fuzz/')):
        path = m.group(1)
    return path

edits = collections.defaultdict(set)  # path -> {(line, col, old, new)}
unresolved = collections.Counter()

def area_of(path):
    p = path.split('/')
    if len(p) >= 4 and p[0] in ('src', 'tests') and p[1] in ('domain', 'data', 'features'):
        a = p[2]
        if a in ('db', 'command', 'framework'):
            return None
        return {'record_editor': 'editor', 'import': 'imports', 'template': 'templates'}.get(a, a)
    return None

for log in sys.argv[1:]:
    for raw in open(log, encoding='utf-8', errors='replace'):
        m = ERR.match(raw.strip())
        if not m:
            continue
        path, line, col, msg = norm(m.group(1)), int(m.group(2)), int(m.group(3)), m.group(4)
        if not os.path.exists(path) or path.startswith('build/'):
            continue
        names = re.findall(Q, msg)
        if not names:
            continue
        name = names[0]
        sug = None
        mm = re.search(r'did you mean ' + Q, msg)
        if mm and mm.group(1).startswith('zm::') and mm.group(1).endswith('::' + name.split('::')[-1]):
            sug = mm.group(1)
        if 'is not a member of' in msg:
            # zm::X -> zm::area::X
            owner = names[1] if len(names) > 1 else ''
            if sug:
                edits[path].add((line, col, name, sug, 'member', owner))
            elif owner == 'zm' and name in T:
                edits[path].add((line, col, name, f'zm::{T[name]}::{name}', 'member', owner))
            else:
                unresolved[(path, line, msg)] += 1
            continue
        if any(k in msg for k in ('was not declared in this scope', 'does not name a type', 'has not been declared',
                                   'is not a type', 'not declared in this scope', 'is not a template',
                                   'is not a class, namespace')):
            if sug:
                edits[path].add((line, col, name, sug, 'plain', ''))
            elif name in T:
                edits[path].add((line, col, name, f'zm::{T[name]}::{name}', 'plain', ''))
            else:
                unresolved[(path, line, msg)] += 1

def apply(path, es):
    text = open(path, encoding='utf-8').read()
    has_zm = bool(re.search(r'^(namespace zm\b|using namespace zm;)', text, re.M))
    lines = text.split('\n')
    a = area_of(path)
    done = 0
    # right to left per line
    for (ln, col, name, sug, kind, owner) in sorted(es, key=lambda e: (e[0], -e[1])):
        pass
    bylines = collections.defaultdict(list)
    for e in es:
        bylines[e[0]].append(e)
    for ln, lst in bylines.items():
        s = lines[ln - 1]
        b = s.encode('utf-8')
        for (_, col, name, sug, kind, owner) in sorted(lst, key=lambda e: -e[1]):
            area = sug.split('::')[1] if sug.startswith('zm::') else None
            short = sug[len('zm::'):] if sug.startswith('zm::') and has_zm else sug
            c = col - 1
            if kind == 'member':
                # find "zm::name" or "owner::name" ending at the token
                tok = name.encode()
                if b[c:c + len(tok)] != tok:
                    idx = b.find(tok)
                    if idx < 0:
                        continue
                    c = idx
                # walk back over the qualifier
                start = c
                pre = b[:c]
                mq = re.search(rb'((?:\b[\w]+::)+)$', pre)
                if mq:
                    start = c - len(mq.group(1))
                b = b[:start] + sug.encode() + b[c + len(tok):]
                done += 1
            else:
                tok = name.encode()
                if b[c:c + len(tok)] != tok:
                    continue
                if c >= 2 and b[c - 2:c] == b'::':
                    continue
                b = b[:c] + short.encode() + b[c + len(tok):]
                done += 1
        lines[ln - 1] = b.decode('utf-8')
    open(path, 'w', encoding='utf-8').write('\n'.join(lines))
    return done

total = 0
for path, es in edits.items():
    total += apply(path, es)
# every other unqualified use of a name the compiler placed, in the same file
for path, es in edits.items():
    text = open(path, encoding='utf-8').read()
    has_zm = bool(re.search(r'^(namespace zm\b|using namespace zm;)', text, re.M))
    o = text
    for (_, _, name, sug, kind, _) in es:
        if kind != 'plain' or '::' in name:
            continue
        short = sug[len('zm::'):] if sug.startswith('zm::') and has_zm else sug
        if name[0].islower() and not re.match(r'^k[A-Z]', name):
            pat = r'(?<![\w:.>])' + re.escape(name) + r'(?=\s*\()'
        else:
            pat = r'(?<![\w:.>])' + re.escape(name) + r'\b'
        text = re.sub(pat, short, text)
    if text != o:
        open(path, 'w', encoding='utf-8').write(text)
print('applied', total, 'in', len(edits), 'files; unresolved', len(unresolved))
for (p, l, msg), n in sorted(unresolved.items())[:400]:
    print(f'{p}:{l}: {msg}')
