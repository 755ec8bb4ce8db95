import re,subprocess,sys
KNOWN={'db','fw','ui','icons','pickers','jsontext','editor','ledger','debt','installment','catalog','backup','sidejson_'}
files=subprocess.check_output(['git','ls-files','src','tests','bench'],text=True).split()
apply='--apply' in sys.argv
for f in files:
    if not f.endswith(('.h','.cpp')): continue
    lines=open(f).read().split('\n')
    # find outer area block
    changed=False
    i=0
    outer=None; outer_i=None
    while i < len(lines):
        m=re.match(r'^namespace zm::([a-z_]+) \{',lines[i])
        if m: outer=m.group(1); outer_i=i
        m2=re.match(r'^namespace ([a-z_]+) \{\s*$',lines[i])
        if m2 and outer and m2.group(1) in KNOWN | {outer} :
            n=m2.group(1)
            # find close: first line '}' or '} // namespace n' at col 0 after i
            # a short forward-declaration block may close with a bare brace;
            # anything longer must close with its comment
            j=i+1
            while j<len(lines) and not (re.match(r'^\} // namespace '+n+r'\s*$',lines[j]) or (j-i<=4 and lines[j].strip()=='}')): j+=1
            body=lines[i+1:j]
            print(f, i+1, n, 'in', outer, 'lines', len(body))
            if apply:
                if n==outer:
                    del lines[j]; del lines[i]
                else:
                    blk=[f'namespace zm::{n} {{']+body+['}','']
                    del lines[i:j+1]
                    # drop a blank line left behind
                    if i<len(lines) and lines[i]=='' and i>0 and lines[i-1]=='': del lines[i]
                    lines[outer_i:outer_i]=blk
                    i+=len(blk)
                changed=True
                continue
        i+=1
    if apply and changed: open(f,'w').write('\n'.join(lines))
