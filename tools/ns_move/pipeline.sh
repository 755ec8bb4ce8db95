#!/bin/bash
set -e
HERE="$(cd "$(dirname "$0")" && pwd)"
cd "${1:?usage: pipeline.sh CHECKOUT}"
git checkout -q -- src tests bench host fuzz 2>/dev/null || git checkout -q .
RELAX=1 python3 "$HERE/nsmove.py" all
python3 "$HERE/nested.py" --apply > /dev/null
python3 - <<'PY'
import re,subprocess
files=[f for f in subprocess.check_output(['git','ls-files','src','tests','bench','host'],text=True).split() if f.endswith(('.h','.cpp'))]
for f in files:
    s=open(f).read(); o=s
    if not f.startswith('src/domain/ledger/'):
        s=re.sub(r'(?<![:\w])sidejson::', 'ledger::sidejson::', s)
    if not f.startswith(('src/domain/ledger/','src/data/ledger/')):
        s=re.sub(r'(?<![:\w])RecordSubType::', 'ledger::RecordSubType::', s)
    if '/savings/' not in f:
        s=re.sub(r'(?<![:\w])savingsextra::', 'savings::savingsextra::', s)
    if '/ledger/' not in f:
        s=re.sub(r'(?<![:\w])ledgercodes::', 'ledger::ledgercodes::', s)
    if s!=o: open(f,'w').write(s)
p='src/domain/ledger/side_json.cpp'
s=open(p).read().replace('namespace zm::sidejson {','namespace zm::ledger::sidejson {').replace('} // namespace zm::sidejson','} // namespace zm::ledger::sidejson')
open(p,'w').write(s)
p='src/domain/ledger/side_json.h'
s=open(p).read()
s=s.replace("""namespace zm::ledger {

using Json = nlohmann::ordered_json;

""","""namespace zm::ledger {

""")
s=s.replace('#include <nlohmann/json.hpp>','#include "core/json_text.h"\n\n#include <nlohmann/json.hpp>',1)
open(p,'w').write(s)
p='src/core/json_text.h'
s=open(p).read()
s=s.replace("""namespace zm::jsontext {
""","""namespace zm {
// The JSON value every area's side data and documents use.
using Json = nlohmann::ordered_json;
} // namespace zm

namespace zm::jsontext {
""",1)
open(p,'w').write(s)
PY
for f in "$HERE"/patches/*.sh; do [ -f "$f" ] && bash "$f"; done
git diff --stat | tail -1
