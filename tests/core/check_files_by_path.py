#!/usr/bin/env python3
"""Fails on every call in scribora/, vantiro/, lumavex/, clinova/ and platform/
that makes, opens for writing, truncates, renames, changes the mode of or
removes a file or folder by its path, unless a row of the allow-list says why.

The security rule is that such files are reached through platform/'s held
folders (descriptors, openat/unlinkat/renameat, O_NOFOLLOW). The calls are
found by what they call in the compiled code: files_by_path_scan (clang's AST)
reads each translation unit of those folders with the build's own compile
command, as a build step (cmake/FilesByPath.cmake), and names each such call
with the function it stands in. This script

    commands --manifest M --compile-commands J --clang CLANG++
        derives each step's clang command from compile_commands.json (gcc's
        precompiled header replaced by clang's, gcc's warnings and outputs
        dropped), writing a file only when it changed;
    check --manifest M --root SRC --allow ALLOW
        gathers the steps' results and applies the allow-list (CTest
        "files_by_path");
    self-test --manifest M --root SRC --scan SCAN --clang CLANG++ --cases DIR
        runs the scan on the case files and on a copy of a product file with
        the forms planted in it, and the allow-list's own cases (CTest
        "files_by_path_checker").

An allow-list row is "file | function | calls | docs text | reason": the file
the calls stand in, the function they stand in (its qualified name as the
check names it), the calls (as the check names them, comma separated), a text
that stands in docs/files.md (the row that says how the place is reached) and
why in a few words. A row allows those calls in that function only; a call
it names that the function no longer makes fails too."""
import argparse
import concurrent.futures
import os
import re
import shlex
import subprocess
import sys
import tempfile

AREAS = ('scribora', 'vantiro', 'lumavex', 'clinova', 'platform')
SUFFIXES = ('.cpp', '.h', '.c', '.cc', '.cxx', '.hpp', '.hh')
INVENTORY = 'docs/files.md'
HERE = os.path.dirname(os.path.abspath(__file__))


# ---- the manifest (written by cmake/FilesByPath.cmake)


class Manifest:
    """tu <source> <target> <args> <result>; pch <targets> <headers> <args> <pch>,
    targets and headers comma separated: the targets that precompile the same
    Qt headers, and their cmake_pch.hxx."""

    def __init__(self, path):
        self.units = []
        self.pchs = []
        with open(path, encoding='utf-8') as f:
            for line in f:
                fields = line.rstrip('\n').split('\t')
                if fields[0] == 'tu' and len(fields) == 5:
                    self.units.append(dict(source=fields[1], target=fields[2], args=fields[3], result=fields[4]))
                elif fields[0] == 'pch' and len(fields) == 5:
                    self.pchs.append(dict(targets=fields[1].split(','), headers=fields[2].split(','),
                                          args=fields[3], pch=fields[4]))


# ---- clang's command from the build's


# Options of gcc's that take a value and say nothing about the code.
DROPPED_WITH_VALUE = {'-o', '-MF', '-MT', '-MQ', '--param', '-dumpbase', '-dumpdir', '-aux-info'}
# Options that say nothing about the code (outputs, warnings, optimisation,
# debug information, dependency files) or that only gcc knows.
DROPPED_PREFIXES = ('-W', '-O', '-g', '-fdiagnostics', '-flto', '-fno-fat-lto', '-ffat-lto', '-fmax-errors',
                    '-fcompare-debug', '-fdump', '-fopt-info', '-fstack-usage', '-fconcepts-diagnostics',
                    '-fno-semantic-interposition', '-fipa', '-fno-ipa', '-ftree', '-fno-tree', '-fgcse',
                    '-fvar-tracking', '-fno-var-tracking', '-fprofile', '-fcallgraph-info')
DROPPED = {'-c', '-MD', '-MMD', '-MP', '-M', '-MM', '-pipe', '-pedantic-errors', '-save-temps', '-v'}


def split_command(entry):
    if 'arguments' in entry:
        return list(entry['arguments'])
    return shlex.split(entry['command'])


def clang_arguments(args, clang, source=None):
    """The options of a compile command that say what the code means, for
    clang. The header of gcc's precompiled header is included as the header it
    is (clang would take gcc's PCH beside it); use_pch() puts clang's PCH of it
    in its place. The source is left out."""
    out = [clang]
    it = iter(args[1:])
    for arg in it:
        if arg == '-Xclang':
            # A build made with clang names its own PCH (-Xclang -include-pch
            # -Xclang X) and includes the header so (-Xclang -include -Xclang H).
            option = next(it, '')
            if option in ('-emit-pch', '-fno-pch-timestamp'):
                continue  # how a PCH of the build's own is made
            if option in ('-include-pch', '-include'):
                next(it, None)  # its "-Xclang"
                value = next(it, '')
                if option == '-include':
                    out += ['-Xclang', '-include', '-Xclang', value]
                continue
            out += [arg, option]
            continue
        if arg == '-include-pch':
            next(it, None)
            continue
        if arg in DROPPED_WITH_VALUE:
            next(it, None)
            continue
        if arg in DROPPED or arg.startswith(DROPPED_PREFIXES):
            continue
        if arg.startswith('-o') and len(arg) > 2:
            continue
        if arg == '-include':
            header = next(it, '')
            if header.endswith('cmake_pch.hxx'):
                out += ['-Xclang', '-include', '-Xclang', header]
            else:
                out += [arg, header]
            continue
        if source is not None and os.path.abspath(arg) == source:
            continue
        if arg == '-x':
            next(it, None)  # given again below where it matters
            continue
        out.append(arg)
    return out


SEARCH_PATHS = ('-I', '-isystem', '-iquote', '-idirafter')


def meaning(args):
    """The definitions, and the other options but the search paths, of clang's
    arguments (the compiler and the source left out): a PCH made with some
    definitions serves a unit that has those and more, and the other options
    the same."""
    definitions = []
    other = []
    it = iter(args)
    for arg in it:
        if arg == '-D':
            definitions.append('-D' + next(it, ''))
        elif arg.startswith('-D'):
            definitions.append(arg)
        elif arg in SEARCH_PATHS:
            next(it, None)
        elif arg.startswith(SEARCH_PATHS) or arg.startswith('-fpch-'):
            continue  # -fpch-*: how a PCH is made, not what the code means
        else:
            other.append(arg)
    return definitions, other


def textual_pch(args):
    """(index, header) of the "-Xclang -include -Xclang <cmake_pch.hxx>" in args."""
    for i in range(len(args) - 3):
        if args[i:i + 3] == ['-Xclang', '-include', '-Xclang'] and args[i + 3].endswith('cmake_pch.hxx'):
            return i, args[i + 3]
    return None, None


class Pch:
    """clang's PCH of a set of Qt headers, made with the definitions every
    target that precompiles them shares."""

    def __init__(self, spec, entries, clang):
        self.spec = spec
        self.headers = set(spec['headers'])
        self.file = spec['pch']
        self.args = None
        shared = None
        for target, header in zip(spec['targets'], spec['headers']):
            entry = find_entry(entries, header + '.cxx', target)
            if entry is None:
                continue
            args = clang_arguments(split_command(entry), clang, header + '.cxx')
            at, _ = textual_pch(args)
            if at is not None:
                del args[at:at + 4]
            definitions, _ = meaning(args[1:])
            shared = [d for d in (shared if shared is not None else definitions) if d in definitions]
            if self.args is None:
                self.args, self.header = args, header
        if self.args is None:
            return
        self.definitions = shared
        base = [a for a in self.args if not (a.startswith('-D') and a not in shared)]
        # The templates the headers use are instantiated once, in the PCH,
        # not again in every unit (which halves a unit's read).
        self.args = base + ['-w', '-fpch-instantiate-templates', '-x', 'c++-header', self.header, '-o', self.file]
        _, self.other = meaning(base[1:])

    def serves(self, args):
        """Whether a unit with these arguments (its textual include taken
        out, no source) can read this PCH."""
        definitions, other = meaning(args[1:])
        return self.args is not None and set(other) == set(self.other) and set(self.definitions) <= set(definitions)


def use_pch(args, pchs):
    """args with clang's PCH in place of the textual include of the Qt
    headers, where one serves them."""
    at, header = textual_pch(args)
    if at is None:
        return args
    rest = args[:at] + args[at + 4:]
    for pch in pchs:
        if header in pch.headers and pch.serves(rest):
            return args[:at] + ['-include-pch', pch.file] + args[at + 4:]
    return args


def any_pch(args, pchs):
    """args with the first of clang's PCHs that serves them, for a unit that
    precompiles nothing itself (the case files: they read faster so)."""
    if textual_pch(args)[0] is not None:
        return use_pch(args, pchs)
    for pch in pchs:
        if pch.serves(args):
            return args[:1] + ['-include-pch', pch.file] + args[1:]
    return args


def group_pchs(manifest, entries, clang):
    return [Pch(spec, entries, clang) for spec in manifest.pchs]


def write_if_changed(path, text):
    try:
        with open(path, encoding='utf-8') as f:
            if f.read() == text:
                return False
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    part = path + '.part'
    with open(part, 'w', encoding='utf-8') as f:
        f.write(text)
    os.replace(part, path)
    return True


def load_compile_commands(path):
    import json
    with open(path, encoding='utf-8') as f:
        return json.load(f)


def find_entry(entries, source, target):
    """The compile command of `source` in `target` (by its object folder)."""
    mark = '/%s.dir/' % target
    fallback = None
    for entry in entries:
        if os.path.normpath(os.path.join(entry.get('directory', ''), entry['file'])) != source:
            continue
        output = entry.get('output', '')
        if not output:
            args = split_command(entry)
            if '-o' in args:
                output = args[args.index('-o') + 1]
        if mark in '/' + output:
            return entry
        fallback = fallback or entry
    return fallback


def unit_arguments(entries, unit, clang, pchs):
    entry = find_entry(entries, unit['source'], unit['target'])
    if entry is None:
        return None
    args = use_pch(clang_arguments(split_command(entry), clang, unit['source']), pchs)
    return args + ['-fsyntax-only', '-w', unit['source']]


def rsp_quote(arg):
    """One argument of a response file as clang reads it (GNU style)."""
    if arg and re.fullmatch(r'[\w@%+=:,./-]+', arg):
        return arg
    return '"' + arg.replace('\\', '\\\\').replace('"', '\\"') + '"'


def cmd_commands(options):
    manifest = Manifest(options.manifest)
    entries = load_compile_commands(options.compile_commands)
    pchs = group_pchs(manifest, entries, options.clang)
    missing = []
    for pch in pchs:
        if pch.args is None:
            missing.append(', '.join(h + '.cxx' for h in pch.spec['headers']))
            continue
        write_if_changed(pch.spec['args'], ' '.join(rsp_quote(a) for a in pch.args[1:]) + '\n')
    for unit in manifest.units:
        args = unit_arguments(entries, unit, options.clang, pchs)
        if args is None:
            missing.append(unit['source'])
            continue
        write_if_changed(unit['args'], ''.join(a + '\n' for a in args))
    if missing:
        for source in missing:
            print('files_by_path: %s has no compile command in %s' % (source, options.compile_commands),
                  file=sys.stderr)
        return 1
    with open(options.stamp, 'w', encoding='utf-8') as f:
        f.write('')
    return 0


# ---- the results


class Call:
    def __init__(self, fields):
        self.file, line, column, self.function, self.call, self.how, self.text = fields
        self.line = int(line)
        self.column = int(column)

    def key(self):
        return (self.file, self.line, self.column, self.call)

    def where(self):
        return '%s:%d' % (self.file, self.line)


def read_result(path):
    """The calls and the files seen, or None when the result is not whole."""
    calls = []
    seen = set()
    complete = False
    try:
        with open(path, encoding='utf-8', errors='replace') as f:
            for line in f:
                fields = line.rstrip('\n').split('\t')
                if fields[0] == 'call' and len(fields) == 8:
                    calls.append(Call(fields[1:]))
                elif fields[0] == 'seen' and len(fields) == 2:
                    seen.add(fields[1])
                elif fields[0] == 'done':
                    complete = True
    except OSError:
        return None
    return (calls, seen) if complete else None


def merge(calls):
    """Each call once (a header's calls come with every unit that includes
    it), with every function name it was seen in (the same)."""
    merged = {}
    for call in calls:
        merged.setdefault(call.key(), call)
    return sorted(merged.values(), key=lambda c: (c.file, c.line, c.column, c.call))


# ---- the allow-list


class Row:
    def __init__(self, number, path, function, calls, docs, reason):
        self.number = number
        self.path = path
        self.function = function
        self.calls = [c.strip() for c in calls.split(',') if c.strip()]
        self.docs = docs
        self.reason = reason
        self.used = {c: 0 for c in self.calls}

    def covers(self, call):
        if call.file != self.path or call.function != self.function or call.call not in self.used:
            return False
        self.used[call.call] += 1
        return True

    def describe(self):
        return '%s | %s' % (self.path, self.function)


def read_allow_list(path, shown):
    """The rows, and the problems of rows that are not well-formed."""
    rows = []
    problems = []
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            text = line.strip()
            if not text or text.startswith('#'):
                continue
            fields = [x.strip() for x in text.split(' | ')]
            if len(fields) != 5 or not all(fields):
                problems.append('%s:%d: a row is "file | function | calls | docs text | reason", all five given: %s'
                                % (shown, number, text))
                continue
            if fields[0].endswith('/') or fields[1] in ('all', '*') or fields[2] in ('all', '*'):
                problems.append('%s:%d: a row names one file, one function and its calls, not "%s"'
                                % (shown, number, text))
                continue
            rows.append(Row(number, *fields))
    return rows, problems


def docs_text(path):
    try:
        with open(path, encoding='utf-8') as f:
            return ' '.join(f.read().replace('`', '').split())
    except OSError:
        return None


def source_files(root):
    for area in AREAS:
        top = os.path.join(root, area)
        for folder, dirs, files in os.walk(top):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root)


def judge(calls, rows, problems, inventory, shown_allow, out, files=None, unseen=()):
    """Prints what fails; returns the number of failures."""
    failures = list(problems)
    if inventory is None:
        failures.append('%s is missing: the allow-list names its rows' % INVENTORY)
    else:
        for row in rows:
            if ' '.join(row.docs.replace('`', '').split()) not in inventory:
                failures.append('%s:%d: "%s" stands nowhere in %s: name the row there that says how %s '
                                'is reached (add one when it has none)'
                                % (shown_allow, row.number, row.docs, INVENTORY, row.function))
    for path in unseen:
        failures.append('%s: no translation unit of the build reads it, so the check cannot see its calls: '
                        'list it in a target of its folder (or remove it)' % path)
    for call in calls:
        covering = [row for row in rows if row.covers(call)]
        if not covering:
            failures.append(
                '%s: %s (%s) in %s: %s\n    Reach the file or folder through platform/\'s held folders '
                '(HeldFolder::reach/below/level, createFile, removeFile, HeldSaveFile), or, when a path '
                'is right there, add a row "%s | %s | %s | <its row in %s> | <why>" to %s.'
                % (call.where(), call.call, call.how, call.function, call.text, call.file, call.function,
                   call.call, INVENTORY, shown_allow))
    for row in rows:
        for name, used in row.used.items():
            if not used:
                failures.append('%s:%d: the row "%s" names %s, which that function no longer calls by path: '
                                'remove it from the row (the row with its last call)'
                                % (shown_allow, row.number, row.describe(), name))
    for text in failures:
        print('FAIL: ' + text, file=out)
    if not failures:
        print('ok: %d calls by path%s, each allowed by one of the %d rows of %s'
              % (len(calls), ' in %d translation units' % files if files is not None else '', len(rows),
                 shown_allow), file=out)
    return len(failures)


def cmd_check(options, out=sys.stdout):
    root = os.path.abspath(options.root)
    manifest = Manifest(options.manifest)
    allow_path = os.path.abspath(options.allow)
    shown_allow = os.path.relpath(allow_path, root) if allow_path.startswith(root + '/') else allow_path
    if options.missing:
        print('FAIL: the check cannot run: %s' % options.missing, file=out)
        return 1
    stale = []
    calls = []
    seen = set()
    for unit in manifest.units:
        result = read_result(unit['result'])
        relative = os.path.relpath(unit['source'], root)
        if result is None:
            stale.append('%s: not scanned (build the targets first: ninja files_by_path_scans)' % relative)
            continue
        try:
            if os.path.getmtime(unit['source']) > os.path.getmtime(unit['result']):
                stale.append('%s: changed since it was scanned (build first: ninja files_by_path_scans)'
                             % relative)
                continue
        except OSError:
            stale.append('%s: missing' % relative)
            continue
        calls.extend(result[0])
        seen |= result[1]
    if stale:
        for text in stale:
            print('FAIL: ' + text, file=out)
        return len(stale)
    # A header no unit of the build reads (one only a tool outside these
    # folders includes) is read here through its unit of tests/headers.
    unseen = [path for path in source_files(root) if path not in seen]
    if unseen and options.scan:
        entries = load_compile_commands(options.compile_commands)
        pchs = group_pchs(manifest, entries, options.clang)
        alone = {}
        for entry in entries:
            name = os.path.normpath(os.path.join(entry.get('directory', ''), entry['file']))
            marker = '/tests/headers/'
            if marker in name and name.endswith('.h.cpp'):
                alone[name[name.rindex(marker) + len(marker):-len('.cpp')]] = (name, entry)
        with tempfile.TemporaryDirectory() as work:
            jobs = []
            for number, path in enumerate(unseen):
                if path not in alone:
                    continue
                source, entry = alone[path]
                args = use_pch(clang_arguments(split_command(entry), options.clang, source), pchs)
                jobs.append((path, args + ['-fsyntax-only', '-w', source], os.path.join(work, '%d.calls' % number)))
            areas = [os.path.join(root, a) for a in AREAS]
            with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
                done = list(pool.map(lambda j: (j, run_scan(options.scan, root, areas, j[1], j[2])), jobs))
            for (path, args, output), (found, text) in done:
                if found is None:
                    print('FAIL: %s: the scan of its unit alone failed:\n%s' % (path, text), file=out)
                    return 1
                calls.extend(found)
                seen.add(path)
        unseen = [path for path in unseen if path not in seen]
    rows, problems = read_allow_list(allow_path, shown_allow)
    return judge(merge(calls), rows, problems, docs_text(os.path.join(root, INVENTORY)), shown_allow, out,
                 len(manifest.units), unseen)


# ---- the check's own test


EXPECT = re.compile(r'//\s*expect:\s*(.*?)\s*$')


def expectations(lines, first=1):
    """{line: [(call, function or None)]} from the "// expect: A in F, B" marks."""
    marks = {}
    for number, line in enumerate(lines, first):
        m = EXPECT.search(line)
        if not m:
            continue
        wanted = []
        for item in m.group(1).split(','):
            call, _, function = item.strip().partition(' in ')
            wanted.append((call.strip(), function.strip() or None))
        marks[number] = wanted
    return marks


def compare(path, marks, calls, lines_from=1, out=sys.stdout):
    """Failures where the calls found differ from the marks (only lines from
    `lines_from` on are judged)."""
    found = {}
    for call in calls:
        if call.line >= lines_from:
            found.setdefault(call.line, []).append(call)
    failures = 0
    for line in sorted(set(marks) | set(found)):
        wanted = sorted(marks.get(line, []), key=lambda w: w[0])
        got = sorted(found.get(line, []), key=lambda c: c.call)
        ok = len(wanted) == len(got) and all(
            w[0] == g.call and (w[1] is None or w[1] == g.function) for w, g in zip(wanted, got))
        if not ok:
            failures += 1
            print('FAIL: %s:%d: expected %s, found %s'
                  % (path, line, ', '.join(w[0] + (' in ' + w[1] if w[1] else '') for w in wanted) or 'none',
                     ', '.join('%s in %s (%s)' % (g.call, g.function, g.how) for g in got) or 'none'), file=out)
    return failures


def run_scan(scan, root, areas, args, output):
    """Runs the scan on one unit; (calls, error text)."""
    args_file = output + '.args'
    with open(args_file, 'w', encoding='utf-8') as f:
        f.write(''.join(a + '\n' for a in args))
    command = [scan, '--root', root, '--output', output, '--args', args_file]
    for area in areas:
        command += ['--area', area]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True)
    if done.returncode != 0:
        return None, done.stdout
    result = read_result(output)
    return (result[0] if result else None), done.stdout


# The forms planted into a copy of a product file: each must be named.
PLANT_INTO = 'platform/HeldFolder.cpp'
PLANTED = 'files_by_path_planted.cpp.in'


def self_test(options, out=sys.stdout):
    root = os.path.abspath(options.root)
    manifest = Manifest(options.manifest)
    entries = load_compile_commands(options.compile_commands)
    pchs = group_pchs(manifest, entries, options.clang)
    cases = os.path.abspath(options.cases)
    failures = 0
    jobs = []
    with tempfile.TemporaryDirectory() as work:
        # The case files, each with the compile command the build gives it.
        case_files = sorted(os.path.join(cases, n) for n in os.listdir(cases) if n.endswith('.cpp'))
        for number, source in enumerate(case_files):
            entry = find_entry(entries, source, 'files_by_path_cases')
            if entry is None:
                print('FAIL: %s has no compile command in %s' % (source, options.compile_commands), file=out)
                failures += 1
                continue
            args = any_pch(clang_arguments(split_command(entry), options.clang, source), pchs)
            args += ['-fsyntax-only', '-w', source]
            jobs.append(('case', source, args, os.path.join(work, 'case%d.calls' % number), [cases], 1))
        # A product file with the forms planted after its own code.
        target = os.path.join(root, PLANT_INTO)
        unit = next((u for u in manifest.units if u['source'] == target), None)
        if unit is None:
            print('FAIL: %s is not in the manifest' % PLANT_INTO, file=out)
            failures += 1
        else:
            planted_dir = os.path.join(work, 'planted')
            os.makedirs(planted_dir)
            copy = os.path.join(planted_dir, os.path.basename(target))
            with open(target, encoding='utf-8') as f:
                original = f.read()
            with open(os.path.join(HERE, PLANTED), encoding='utf-8') as f:
                planted = f.read()
            if not original.endswith('\n'):
                original += '\n'
            with open(copy, 'w', encoding='utf-8') as f:
                f.write(original + planted)
            args = unit_arguments(entries, unit, options.clang, pchs)
            if args is None:
                print('FAIL: %s has no compile command' % PLANT_INTO, file=out)
                failures += 1
            else:
                args[-1] = copy
                first = original.count('\n') + 1
                jobs.append(('planted', copy, args, os.path.join(work, 'planted.calls'), [planted_dir], first))
                planted_lines = (first, planted.split('\n'))

        def run(job):
            kind, source, args, output, areas, first = job
            return job, run_scan(options.scan, root, areas, args, output)

        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            results = list(pool.map(run, jobs))
        header_calls = []
        for (kind, source, args, output, areas, first), (calls, text) in results:
            shown = os.path.relpath(source, root) if kind == 'case' else PLANT_INTO + ' (planted)'
            if calls is None:
                print('FAIL: %s: the scan failed:\n%s' % (shown, text), file=out)
                failures += 1
                continue
            if kind == 'case':
                with open(source, encoding='utf-8') as f:
                    marks = expectations(f.read().split('\n'))
                relative = os.path.relpath(source, root)
                failures += compare(shown, marks, [c for c in calls if c.file == relative], out=out)
                header_calls.extend(c for c in calls if c.file != relative)
                count = len(marks)
            else:
                start, lines = planted_lines
                marks = expectations(lines, start)
                failures += compare(shown, marks, calls, lines_from=start, out=out)
                count = len(marks)
                # What the check says of each, as the suite's test says it.
                for call in merge(c for c in calls if c.line >= start):
                    print('planted: %s: %s (%s) in %s: %s'
                          % (PLANT_INTO + ':' + str(call.line), call.call, call.how, call.function, call.text),
                          file=out)
            print('%s: %d lines with calls expected' % (shown, count), file=out)
        # The case headers, as the units that include them found their calls.
        for name in sorted(os.listdir(cases)):
            if not name.endswith('.h'):
                continue
            header = os.path.join(cases, name)
            relative = os.path.relpath(header, root)
            with open(header, encoding='utf-8') as f:
                marks = expectations(f.read().split('\n'))
            failures += compare(relative, marks, merge(c for c in header_calls if c.file == relative), out=out)
            print('%s: %d lines with calls expected' % (relative, len(marks)), file=out)
    failures += allow_list_test(out)
    print('%d failed' % failures, file=out)
    return failures


def fixture_call(file, line, function, call, text='x();'):
    return Call([file, str(line), '5', function, call, 'by path', text])


FIXTURE_CALLS = [
    fixture_call('vantiro/a/Cleaner.cpp', 6, 'Cleaner::sweep', 'QDir::removeRecursively',
                 'return QDir(path).removeRecursively();'),
    fixture_call('vantiro/a/Cleaner.cpp', 11, 'Cleaner::chop', 'QFile::remove'),
    fixture_call('vantiro/a/Cleaner.cpp', 12, 'Cleaner::chop', 'unlink'),
    fixture_call('vantiro/a/tools/Maker.cpp', 1, 'main', 'QFile::remove'),
]
FIXTURE_DOCS = '| `Cleaner::sweep`, `chop` | the cache | ... |\n| build tools | ... |\n'

# (what it shows, allow-list rows, texts the output must hold, failures)
ALLOW_CASES = [
    ('nothing allowed: each call named with file, line, call, function and the way out',
     [],
     ['FAIL: vantiro/a/Cleaner.cpp:6: QDir::removeRecursively (by path) in Cleaner::sweep: '
      'return QDir(path).removeRecursively();',
      'FAIL: vantiro/a/Cleaner.cpp:11: QFile::remove (by path) in Cleaner::chop',
      "platform/'s held folders",
      'add a row "vantiro/a/Cleaner.cpp | Cleaner::chop | QFile::remove |',
      'FAIL: vantiro/a/tools/Maker.cpp:1: QFile::remove (by path) in main'], 4),
    ('rows by function and call allow them',
     ['vantiro/a/Cleaner.cpp | Cleaner::sweep | QDir::removeRecursively | Cleaner::sweep | the cache',
      'vantiro/a/Cleaner.cpp | Cleaner::chop | QFile::remove, unlink | chop | the cache',
      'vantiro/a/tools/Maker.cpp | main | QFile::remove | build tools | build-time tool'],
     ['ok: 4 calls by path, each allowed by one of the 3 rows'], 0),
    ('a row allows the calls it names in its function and file only',
     ['vantiro/a/Cleaner.cpp | Cleaner::chop | QFile::remove, QDir::removeRecursively | chop | the cache',
      'vantiro/a/Cleaner.cpp | main | QFile::remove | build tools | x',
      'vantiro/a/tools/Maker.cpp | main | QFile::remove | build tools | build-time tool'],
     ['FAIL: vantiro/a/Cleaner.cpp:6: QDir::removeRecursively (by path) in Cleaner::sweep',
      'FAIL: vantiro/a/Cleaner.cpp:12: unlink (by path) in Cleaner::chop',
      'row "vantiro/a/Cleaner.cpp | Cleaner::chop" names QDir::removeRecursively, which that function no '
      'longer calls',
      'row "vantiro/a/Cleaner.cpp | main" names QFile::remove'], 4),
    ('a row must name text of docs/files.md, give its reason, and name one file and function',
     ['vantiro/a/Cleaner.cpp | Cleaner::sweep | QDir::removeRecursively | Cleaner::wipe | the cache',
      'vantiro/a/Cleaner.cpp | Cleaner::chop | QFile::remove, unlink | chop',
      'vantiro/a/tools/ | main | QFile::remove | build tools | build-time tool',
      'vantiro/a/Cleaner.cpp | all | QFile::remove | chop | x'],
     ['"Cleaner::wipe" stands nowhere in docs/files.md', 'all five given', 'not "vantiro/a/tools/ | main',
      'not "vantiro/a/Cleaner.cpp | all', 'FAIL: vantiro/a/tools/Maker.cpp:1',
      'FAIL: vantiro/a/Cleaner.cpp:11'], 7),
]


def allow_list_test(out):
    import io
    failures = 0
    with tempfile.TemporaryDirectory() as root:
        allow = os.path.join(root, 'allowed.txt')
        for title, rows, expected, count in ALLOW_CASES:
            with open(allow, 'w', encoding='utf-8') as f:
                f.write('# a comment\n\n' + ''.join(r + '\n' for r in rows))
            text = io.StringIO()
            parsed, problems = read_allow_list(allow, 'allowed.txt')
            failed = judge(merge(FIXTURE_CALLS), parsed, problems, ' '.join(FIXTURE_DOCS.replace('`', '').split()),
                           'allowed.txt', text)
            missing = [e for e in expected if e not in text.getvalue()]
            if failed != count or missing:
                failures += 1
                print('FAIL: allow-list case "%s": %d failures (expected %d), missing %s; output:\n%s'
                      % (title, failed, count, missing, text.getvalue()), file=out)
    print('allow-list: %d cases' % len(ALLOW_CASES), file=out)
    return failures


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    sub = parser.add_subparsers(dest='mode', required=True)
    commands = sub.add_parser('commands')
    commands.add_argument('--manifest', required=True)
    commands.add_argument('--compile-commands', required=True)
    commands.add_argument('--clang', required=True)
    commands.add_argument('--stamp', required=True)
    check = sub.add_parser('check')
    check.add_argument('--manifest', required=True)
    check.add_argument('--root', required=True)
    check.add_argument('--allow', required=True)
    check.add_argument('--missing', default='')
    check.add_argument('--compile-commands', default='')
    check.add_argument('--scan', default='')
    check.add_argument('--clang', default='')
    test = sub.add_parser('self-test')
    test.add_argument('--manifest', required=True)
    test.add_argument('--compile-commands', required=True)
    test.add_argument('--root', required=True)
    test.add_argument('--scan', required=True)
    test.add_argument('--clang', required=True)
    test.add_argument('--cases', required=True)
    test.add_argument('--missing', default='')
    options = parser.parse_args(argv[1:])
    if options.mode == 'commands':
        return cmd_commands(options)
    if options.mode == 'check':
        return 1 if cmd_check(options) else 0
    if options.missing:
        print('FAIL: the check cannot run: %s' % options.missing)
        return 1
    return 1 if self_test(options) else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
