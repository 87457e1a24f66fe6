#!/usr/bin/env python3
"""Checks that the test programs build in unity batches as they build one source at a time.

A unity batch compiles several test sources as one, so a name one source declares in its unnamed
namespace is seen by the sources after it. Two sources declaring one name fail the build; but a
later source that uses a name of a header (a global, a fixture's type) while an earlier source of
its batch declares the same name in its unnamed namespace compiles silently against the earlier
source's name, and tests something else. This finds such uses with clang-query.

  scripts/check_unity.py [build folder] [--jobs N]

The build folder (default: build/ in the clone) must be configured with -DKESTRIN_UNITY=ON (CI's
builds are). Prints each use and the declaration it lands on; exits 1 if there is any. Mend one by
naming the earlier source's name after its file (docs/architecture.md, House rules).
"""
import argparse, concurrent.futures, json, os, re, subprocess, sys, tempfile

QUERY = '''set output diag
set bind-root false
match declRefExpr(to(namedDecl(hasDeclContext(namespaceDecl(isAnonymous()))).bind("d"))).bind("r")
match typeLoc(loc(qualType(hasDeclaration(namedDecl(hasDeclContext(namespaceDecl(isAnonymous()))).bind("d"))))).bind("r")
'''
BIND = re.compile(r'^(\S+?):(\d+):\d+: note: "(r|d)" binds here')


def captures(build, query, batch):
    p = subprocess.run(['clang-query', '-p', build, '--extra-arg=-w', '-f', query, batch], capture_output=True, text=True)
    found, pair = set(), {}
    # A batch clang cannot compile binds nothing: that is no pass.
    if 'Error while processing' in p.stdout + p.stderr:
        errors = [l for l in p.stderr.splitlines() if 'error' in l][:5]
        return {f'{batch}: clang-query could not compile it:\n  ' + '\n  '.join(errors)}
    for line in (p.stdout + p.stderr).splitlines():
        m = BIND.match(line)
        if not m:
            continue
        pair[m.group(3)] = (m.group(1), m.group(2))
        if len(pair) == 2:
            (use, use_line), (decl, decl_line) = pair['r'], pair['d']
            pair = {}
            if use != decl and use.endswith('.cpp') and decl.endswith('.cpp'):
                found.add(f'{use}:{use_line}: uses the name declared at {decl}:{decl_line}')
    return found


PCH = re.compile(r'-include (\S*/cmake_pch\.hxx)(?=\s|$)')


def without_gcc_pch(entries, database):
    """The compile database to give clang-query: a batch that starts from a precompiled header
    (KESTRIN_PCH) includes a copy of that header instead, one with no GCC-made .gch beside it,
    which clang would take for its own and fail on. The folder `database` gets the database and
    the copies."""
    copies = {}
    out = []
    for e in entries:
        e = dict(e)
        def copy(m):
            header = m.group(1)
            if header not in copies:
                copies[header] = os.path.join(database, f'pch{len(copies)}', 'cmake_pch.hxx')
                os.makedirs(os.path.dirname(copies[header]))
                with open(header) as src, open(copies[header], 'w') as dst:
                    dst.write(src.read())
            return f'-include {copies[header]}'
        if 'command' in e:
            e['command'] = PCH.sub(copy, e['command'])
        out.append(e)
    with open(os.path.join(database, 'compile_commands.json'), 'w') as f:
        json.dump(out, f)
    return database


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description='Finds uses that a unity batch binds to another source\'s name.')
    ap.add_argument('build', nargs='?', default=os.path.join(root, 'build'))
    ap.add_argument('--jobs', type=int, default=os.cpu_count())
    args = ap.parse_args()
    commands = os.path.join(args.build, 'compile_commands.json')
    if not os.path.exists(commands):
        sys.exit(f'check_unity: no {commands} (configure the build first)')
    entries = json.load(open(commands))
    batches = [e['file'] for e in entries if re.search(r'/Unity/[^/]+/unity_\d+\.cpp$', e['file'])]
    if not batches:
        sys.exit(f'check_unity: {args.build} has no unity batches (configure it with -DKESTRIN_UNITY=ON)')
    with tempfile.NamedTemporaryFile('w', suffix='.query') as query, tempfile.TemporaryDirectory() as database:
        query.write(QUERY)
        query.flush()
        db = without_gcc_pch(entries, database)
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            found = sorted(set().union(*pool.map(lambda b: captures(db, query.name, b), batches)))
    print('\n'.join(found) if found else f'check_unity: {len(batches)} batches, no use bound to another source')
    sys.exit(1 if found else 0)


if __name__ == '__main__':
    main()
