#!/usr/bin/env python3
"""Lists every `catch (...)` under src/ that does not say why it is kept,
every handler whose body holds no code, and every entry of
tools/catch_all.allow that matches nothing; exits 1 when there is one.

A dropped error catches `Failure` or a named type, so a programming error is
never swallowed; the few handlers that must take everything (an error
carrier, a provider's error value, an action's shown failure) carry a
comment with "Kept" on their line or one of the two lines after it. A
handler that drops what it caught says why in code: it calls
`countDropped(DropReason::…)` (core/dropped.h), or it passes the error on;
only the signals listed in the allow file (a type that ends a step, not a
failure) may leave a handler empty. Run from anywhere; it reads the checkout
it sits in."""
import os, re, sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
ALLOW = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'catch_all.allow')
CATCH_ALL = re.compile(r'\bcatch\s*\(\s*\.\.\.\s*\)')
CATCH = re.compile(r'\bcatch\s*\(')
KEPT = re.compile(r'//.*\bkept\b', re.I)
RAW_STRING = re.compile(r'R"([^(\s]*)\(')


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


def code_only(text):
    """`text` with comments, string and character literals blanked out
    (newlines kept), so that braces and parentheses are the code's own."""
    out = list(text)
    i, n = 0, len(text)

    def blank(start, end):
        for k in range(start, min(end, n)):
            if out[k] != '\n':
                out[k] = ' '

    while i < n:
        if text.startswith('//', i):
            end = text.find('\n', i)
            end = n if end < 0 else end
            blank(i, end)
            i = end
        elif text.startswith('/*', i):
            end = text.find('*/', i + 2)
            end = n if end < 0 else end + 2
            blank(i, end)
            i = end
        elif text[i] == 'R' and RAW_STRING.match(text, i) and not (i and (text[i - 1].isalnum() or text[i - 1] == '_')):
            m = RAW_STRING.match(text, i)
            close = ')' + m.group(1) + '"'
            end = text.find(close, m.end())
            end = n if end < 0 else end + len(close)
            blank(i + 1, end)
            i = end
        elif text[i] == "'" and i and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
            i += 1  # a digit separator (1'000)
        elif text[i] in '"\'':
            quote, j = text[i], i + 1
            while j < n and text[j] != quote and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            blank(i + 1, j)
            i = j + 1
        else:
            i += 1
    return ''.join(out)


def closing(code, at, opening, close):
    """Index just past the bracket that closes the one at `at`."""
    depth, i = 1, at + 1
    while depth and i < len(code):
        if code[i] == opening:
            depth += 1
        elif code[i] == close:
            depth -= 1
        i += 1
    return i


def empty_handlers(root=ROOT):
    """Returns (file, line number, caught type) of every handler under
    `root`/src whose body holds no code (comments do not count), sorted. The
    caught type is the declaration without const, & and namespaces
    (`Failure`, `ContainerDisposed`)."""
    found = []
    for base, _, names in os.walk(os.path.join(root, 'src')):
        for name in sorted(names):
            if not name.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(base, name)
            with open(path, encoding='utf-8') as f:
                text = f.read()
            if 'catch' not in text:
                continue
            code = code_only(text)
            for m in CATCH.finditer(code):
                end = closing(code, m.end() - 1, '(', ')')
                brace = code.find('{', end)
                if brace < 0:
                    continue
                body_end = closing(code, brace, '{', '}')
                if code[brace + 1:body_end - 1].strip():
                    continue
                declared = code[m.end():end - 1]
                caught = re.sub(r'\bconst\b|[&*\s]', '', declared).split('::')[-1]
                found.append((os.path.relpath(path, root), code.count('\n', 0, m.start()) + 1, caught))
    return sorted(found)


def read_allow(path=ALLOW):
    """The (file, caught type) pairs of the allow file, with their lines."""
    allowed = {}
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            entry = line.split('#', 1)[0].split()
            if len(entry) == 2:
                allowed[(entry[0], entry[1])] = number
    return allowed


def empty_problems(root=ROOT, allow=ALLOW):
    """The messages for empty handlers outside the allow file and for allow
    entries that match no empty handler any more."""
    allowed = read_allow(allow)
    found = empty_handlers(root)
    problems = [f'{rel}:{number}: empty catch ({caught}) handler: call countDropped with its reason or pass it on'
                for rel, number, caught in found if (rel, caught) not in allowed]
    seen = {(rel, caught) for rel, _, caught in found}
    problems += [f'tools/catch_all.allow:{number}: {rel} {caught} matches nothing any more; remove it'
                 for (rel, caught), number in sorted(allowed.items(), key=lambda e: e[1]) if (rel, caught) not in seen]
    return problems


def main():
    found = findings()
    for rel, number, text in found:
        print(f'{rel}:{number}: catch (...) without a "Kept:" reason: {text}')
    if found:
        print(f'{len(found)} catch-all handler(s): catch Failure or a named type instead')
    problems = empty_problems()
    for problem in problems:
        print(problem)
    return 1 if found or problems else 0


if __name__ == '__main__':
    sys.exit(main())
