#!/usr/bin/env python3
"""How much of a folder's headers is comment, and how many of the classes and
structs its headers define have a comment right above them.

    scripts/header-comments.py [--missing] FOLDER...

Header comment:code counts non-blank lines of .h/.hpp files outside tests/,
leaving out each file's opening comment block; a line is comment when it is
inside /* */ or starts with //. A class or struct counts when a header defines
it (a body, not a forward declaration) at the start of a line; it has a comment
when the line above it (or above its template line) is one. --missing lists
those without."""
import os, re, sys
def files(root, exts):
    for d, dirs, fs in os.walk(root):
        dirs[:] = [x for x in dirs if x not in ('tests', 'build') and not x.startswith('.')]
        for f in fs:
            if os.path.splitext(f)[1] in exts:
                yield os.path.join(d, f)
def classify(text):
    lines = text.split('\n')
    out = []  # (kind, line) kind in 'c','k','b'
    inblock = False
    for ln in lines:
        s = ln.strip()
        if not s:
            out.append('b'); continue
        if inblock:
            out.append('c')
            if '*/' in s: inblock = False
            continue
        if s.startswith('//'):
            out.append('c'); continue
        if s.startswith('/*'):
            out.append('c')
            if '*/' not in s[2:]: inblock = True
            continue
        out.append('k')
    return lines, out
def ratio(root, exts=('.h', '.hpp')):
    c = k = 0
    for p in files(root, exts):
        lines, kinds = classify(open(p, errors='replace').read())
        i = 0
        while i < len(kinds) and kinds[i] == 'b': i += 1
        if i < len(kinds) and kinds[i] == 'c':
            while i < len(kinds) and kinds[i] in 'cb': i += 1
        for kd in kinds[i:]:
            if kd == 'c': c += 1
            elif kd == 'k': k += 1
    return c, k
cls_re = re.compile(r'^\s*(?:template\s*<.*>\s*)?(class|struct)\s+(?:[A-Z_]+_API\s+|LIBZELT_API\s+)?(\w+)(\s*final)?\s*(?::[^;{]*)?\{?\s*$')
def classes(root, exts=('.h', '.hpp')):
    n = withc = 0
    missing = []
    for p in files(root, exts):
        lines, kinds = classify(open(p, errors='replace').read())
        for idx, ln in enumerate(lines):
            m = cls_re.match(ln)
            if not m: continue
            # a definition: '{' on this line or the next non-blank lines before ';'
            j = idx; body = False
            while j < len(lines) and j < idx + 4:
                if '{' in lines[j]: body = True; break
                if ';' in lines[j]: break
                j += 1
            if not body: continue
            if lines[idx].startswith((' ', '\t')) and not ln.lstrip().startswith(('class', 'struct', 'template')):
                continue
            n += 1
            b = idx - 1
            while b >= 0 and (kinds[b] == 'b' or re.match(r'^\s*template\s*<', lines[b])):
                if kinds[b] == 'b': break
                b -= 1
            if b >= 0 and kinds[b] == 'c': withc += 1
            else: missing.append(f'{p}:{idx+1}: {m.group(2)}')
    return n, withc, missing
if __name__ == '__main__':
    args = sys.argv[1:]
    show = '--missing' in args
    for root in [a for a in args if a != '--missing']:
        c, k = ratio(root); n, w, miss = classes(root)
        print(f'{root}: header comment:code {c/k:.2f} ({c}/{k}); classes with a comment above {w}/{n} ({100*w/max(n,1):.0f} %)')
        if show:
            print('\n'.join(miss))
