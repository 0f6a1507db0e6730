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
check names it, with its parameters when it acts by path on a path its
callers hand it), the calls (as the check names them, comma separated, "x2"
after one the function makes twice), a text that stands in docs/files.md (the
row that says how the place is reached) and why in a few words. A row allows
that many of those calls in that function only; a call it names that the
function no longer makes (or makes fewer times) fails too. A function named
with its parameters is judged at each caller too: each call of it, unless it
hands over "/" only (or one string literal to each parameter its SQL comes
from, when all its row allows is SQL joined from what it is handed), is a
call its caller's row must allow."""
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
    """A call by path ("call" line), or a call of a function of this code's own
    that is handed a path ("own" line: `call` is that function)."""

    def __init__(self, fields, own=False):
        self.own = own
        if own:
            (self.file, line, column, self.function, signature, self.call, self.how, origin, callee, self.callee_file,
             self.root, self.text) = fields
            self.callee_parameters = parameter_list(callee)
        else:
            self.file, line, column, self.function, signature, self.call, self.how, origin, self.text = fields
        self.line = int(line)
        self.column = int(column)
        self.signature = parameter_list(signature)
        self.origin = origin.split()

    def key(self):
        return (self.file, self.line, self.column, self.call)

    def where(self):
        return '%s:%d' % (self.file, self.line)

    def handed_over(self, row, shown_allow):
        """This call of a path-taking function as a call judged here."""
        call = Call([self.file, str(self.line), str(self.column), self.function, ', '.join(self.signature),
                     self.call, 'hands a path to %s, whose row %s:%d lets it act by path on what it is given'
                     % (self.call, shown_allow, row.number), ' '.join(self.origin), self.text])
        return call


def parameter_list(text):
    return [p.strip() for p in text.split(',') if p.strip()]


CALL_FIELDS = 9
OWN_FIELDS = 12


def read_result(path):
    """The calls, the calls of this code's own path-taking functions and the
    files seen, or None when the result is not whole."""
    calls = []
    owns = []
    seen = set()
    complete = False
    try:
        with open(path, encoding='utf-8', errors='replace') as f:
            for line in f:
                fields = line.rstrip('\n').split('\t')
                if fields[0] == 'call' and len(fields) == CALL_FIELDS + 1:
                    calls.append(Call(fields[1:]))
                elif fields[0] == 'own' and len(fields) == OWN_FIELDS + 1:
                    owns.append(Call(fields[1:], own=True))
                elif fields[0] == 'seen' and len(fields) == 2:
                    seen.add(fields[1])
                elif fields[0] == 'done':
                    complete = True
    except OSError:
        return None
    return (calls, owns, seen) if complete else None


def merge(calls):
    """Each call once (a header's calls come with every unit that includes
    it), with every function name it was seen in (the same)."""
    merged = {}
    for call in calls:
        merged.setdefault(call.key(), call)
    return sorted(merged.values(), key=lambda c: (c.file, c.line, c.column, c.call))


# ---- the allow-list


# "unlinkat(fd) x3": three such calls; without a count, one.
COUNTED = re.compile(r'^(.*\S)\s+x(\d+)$')
# "PidFile::write(path, pid, error)": a function that acts by path on what its
# callers hand it, named with its parameters; its callers are judged.
MARKED = re.compile(r'^([^()\s]+)\((.*)\)$')


class Row:
    def __init__(self, number, path, function, calls, docs, reason):
        self.number = number
        self.path = path
        marked = MARKED.match(function)
        self.function = marked.group(1) if marked else function
        self.parameters = parameter_list(marked.group(2)) if marked else None
        self.calls = {}
        for item in calls.split(','):
            item = item.strip()
            if not item:
                continue
            counted = COUNTED.match(item)
            name, count = (counted.group(1), int(counted.group(2))) if counted else (item, 1)
            self.calls[name] = self.calls.get(name, 0) + count
        self.docs = docs
        self.reason = reason
        self.used = {c: [] for c in self.calls}

    def names(self, call):
        return call.file == self.path and call.function == self.function and call.call in self.calls

    def takes(self, own):
        """Whether `own` calls the function of this row, which acts by path on
        what it is handed."""
        return (self.parameters is not None and own.call == self.function
                and own.callee_parameters == self.parameters and own.callee_file in ('', self.path))

    def describe(self):
        return '%s | %s' % (self.path, self.function if self.parameters is None
                            else '%s(%s)' % (self.function, ', '.join(self.parameters)))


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
            row = Row(number, *fields)
            if row.parameters == []:
                problems.append('%s:%d: "%s" names no parameter: a function is named with its parameters only '
                                'when it acts by path on one its callers hand it' % (shown, number, fields[1]))
                continue
            if any(count < 1 for count in row.calls.values()):
                problems.append('%s:%d: a count is 1 or more: %s' % (shown, number, text))
                continue
            rows.append(row)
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


SQL_JOINED = ' joined'
LITERAL = 'literal='


def handed_literals(own):
    """The callee's parameters a call hands one string literal."""
    return set(own.root[len(LITERAL):].split('+')) if own.root.startswith(LITERAL) else set()


class SqlRows:
    """Which rows let their function do nothing with what it is handed but run
    SQL joined with it ("QSqlQuery::exec joined"), itself or through functions
    of its own whose rows say the same, and the parameters that SQL comes
    from: a caller that hands one string literal to each of them joins
    nothing from elsewhere."""

    def __init__(self, rows, calls, owns):
        self.rows = rows
        self.calls = calls
        self.owns = owns
        self.known = {}

    def parameters(self, row, seen=()):
        """The parameters the row's SQL comes from, or None when the row lets
        its function do anything else."""
        if row in self.known:
            return self.known[row]
        if row in seen:
            return set()
        found = set()
        for name in row.calls:
            if name.endswith(SQL_JOINED):
                for call in self.calls:
                    if call.file == row.path and call.function == row.function and call.call == name:
                        found |= set(call.origin)
                continue
            callee = [r for r in self.rows if r.parameters is not None and r.function == name]
            if not callee:
                self.known[row] = None
                return None
            for other in callee:
                if self.parameters(other, tuple(seen) + (row,)) is None:
                    self.known[row] = None
                    return None
            for own in self.owns:
                if own.file == row.path and own.function == row.function and own.call == name:
                    found |= set(own.origin)
        self.known[row] = found
        return found

    def joins_nothing(self, own, row):
        parameters = self.parameters(row)
        return parameters is not None and parameters <= handed_literals(own)


def handed_over(owns, rows, shown_allow, calls=()):
    """The calls of the functions that act by path on what they are handed
    (their rows name their parameters), as calls judged at each caller; one
    that hands "/" only is nobody's to re-point, and one that hands one string
    literal to each parameter a function's SQL comes from, when all its row
    allows is such SQL, joins nothing from elsewhere."""
    sql = SqlRows(rows, list(calls), list(owns))
    handed = []
    for own in owns:
        row = next((r for r in rows if r.takes(own)), None)
        if row is None or own.root == '/' or sql.joins_nothing(own, row):
            continue
        handed.append(own.handed_over(row, shown_allow))
    return handed


def judge(calls, rows, problems, inventory, shown_allow, out, files=None, unseen=(), owns=()):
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
    calls = list(calls)
    calls = merge(calls + handed_over(merge(owns), rows, shown_allow, calls))
    for call in calls:
        naming = [row for row in rows if row.names(call)]
        # The first row with a call of this kind left takes it; with none left,
        # the first row that names it counts one more than it allows.
        row = next((r for r in naming if len(r.used[call.call]) < r.calls[call.call]), None)
        row = row or (naming[0] if naming else None)
        if row is None:
            failures.append(
                '%s: %s (%s) in %s: %s\n    Reach the file or folder through platform/\'s held folders '
                '(HeldFolder::reach/below/level, createFile, removeFile, HeldSaveFile), or, when a path '
                'is right there, add a row "%s | %s | %s | <its row in %s> | <why>" to %s.'
                % (call.where(), call.call, call.how, call.function, call.text, call.file, call.function,
                   call.call, INVENTORY, shown_allow))
            continue
        row.used[call.call].append(call)
    for row in rows:
        for name, count in row.calls.items():
            used = row.used[name]
            if not used:
                failures.append('%s:%d: the row "%s" names %s, which that function no longer calls by path: '
                                'remove it from the row (the row with its last call)'
                                % (shown_allow, row.number, row.describe(), name))
            elif len(used) < count:
                failures.append('%s:%d: the row "%s" allows %s x%d, and the function makes %d (lines %s): '
                                'lower the count' % (shown_allow, row.number, row.describe(), name, count,
                                                     len(used), ', '.join(str(c.line) for c in used)))
            for call in used[count:]:
                failures.append(
                    '%s: %s (%s) in %s: %s\n    The row %s:%d allows %d such call%s in %s and this is one more '
                    '(lines %s): reach the file or folder through platform/\'s held folders, or count it in the '
                    'row ("%s x%d") with what its row in %s says of it.'
                    % (call.where(), call.call, call.how, call.function, call.text, shown_allow, row.number, count,
                       '' if count == 1 else 's', row.function, ', '.join(str(c.line) for c in used), name,
                       len(used), INVENTORY))
    # A function that acts by path on a path its caller hands it is judged at
    # each caller: its row names its parameters.
    for row in rows:
        if row.parameters is not None:
            continue
        handed = sorted((call for used in row.used.values() for call in used if call.origin),
                        key=lambda c: (c.line, c.column))
        if handed:
            call = handed[0]
            failures.append(
                '%s: %s in %s acts on a path handed to it (%s): name the function in the row %s:%d with its '
                'parameters, "%s(%s)", so that each of its callers is judged where it hands the path over'
                % (call.where(), call.call, call.function, ', '.join(call.origin), shown_allow, row.number,
                   row.function, ', '.join(call.signature)))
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
    owns = []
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
        owns.extend(result[1])
        seen |= result[2]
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
                calls.extend(found[0])
                owns.extend(found[1])
                seen.add(path)
        unseen = [path for path in unseen if path not in seen]
    rows, problems = read_allow_list(allow_path, shown_allow)
    return judge(merge(calls), rows, problems, docs_text(os.path.join(root, INVENTORY)), shown_allow, out,
                 len(manifest.units), unseen, owns)


# ---- the check's own test


EXPECT = re.compile(r'//\s*expect:\s*(.*?)\s*(?://\s*own:.*)?$')
OWN = re.compile(r'//\s*own:\s*(.*?)\s*$')


class Mark:
    """What a line must give: "CALL[ in FUNCTION][ from PARAMETERS]" of a
    call by path, "CALLEE[ root| literal=P+Q][ from PARAMETERS]" of a call of
    a function of this code's own that is handed a path ("root": "/" only;
    "literal=": the callee's parameters handed one string literal). "from -":
    from no parameter; without "from", the parameters are not judged."""

    def __init__(self, text, own):
        text, given, origin = text.partition(' from ')
        self.origin = None if not given else [] if origin.strip() == '-' else origin.split()
        words = text.split()
        self.root = ''
        for word in list(words):
            if own and (word == 'root' or word.startswith(LITERAL)):
                words.remove(word)
                self.root = '/' if word == 'root' else word
        self.call, _, function = ' '.join(words).partition(' in ')
        self.function = function.strip() or None

    def matches(self, call):
        return (self.call == call.call and (self.function is None or self.function == call.function)
                and (self.origin is None or self.origin == call.origin)
                and (not call.own or self.root == call.root))

    def __str__(self):
        return (self.call + root_word(self.root) + (' in ' + self.function if self.function else '')
                + ('' if self.origin is None else ' from ' + (' '.join(self.origin) or '-')))


def root_word(root):
    return ' root' if root == '/' else ' ' + root if root else ''


def expectations(lines, first=1, own=False):
    """{line: [Mark]} from the "// expect: A in F, B" marks (or, `own`, from
    the "// own: C" marks)."""
    marks = {}
    pattern = OWN if own else EXPECT
    for number, line in enumerate(lines, first):
        m = pattern.search(line)
        if not m:
            continue
        marks[number] = [Mark(item, own) for item in m.group(1).split(',') if item.strip()]
    return marks


def described(call):
    return '%s%s in %s%s (%s)' % (call.call, root_word(call.root) if call.own else '', call.function,
                                  ' from ' + ' '.join(call.origin) if call.origin else '', call.how)


def compare(path, marks, calls, lines_from=1, out=sys.stdout):
    """Failures where the calls found differ from the marks (only lines from
    `lines_from` on are judged)."""
    found = {}
    for call in calls:
        if call.line >= lines_from:
            found.setdefault(call.line, []).append(call)
    failures = 0
    for line in sorted(set(marks) | set(found)):
        wanted = sorted(marks.get(line, []), key=lambda w: w.call)
        got = sorted(found.get(line, []), key=lambda c: c.call)
        ok = len(wanted) == len(got) and all(w.matches(g) for w, g in zip(wanted, got))
        if not ok:
            failures += 1
            print('FAIL: %s:%d: expected %s, found %s'
                  % (path, line, ', '.join(str(w) for w in wanted) or 'none',
                     ', '.join(described(g) for g in got) or 'none'), file=out)
    return failures


def run_scan(scan, root, areas, args, output):
    """Runs the scan on one unit; ((calls, own calls), error text)."""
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
    return (result[:2] if result else None), done.stdout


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
        header_owns = []
        for (kind, source, args, output, areas, first), (result, text) in results:
            shown = os.path.relpath(source, root) if kind == 'case' else PLANT_INTO + ' (planted)'
            if result is None:
                print('FAIL: %s: the scan failed:\n%s' % (shown, text), file=out)
                failures += 1
                continue
            calls, owns = result
            if kind == 'case':
                with open(source, encoding='utf-8') as f:
                    lines = f.read().split('\n')
                marks = expectations(lines)
                own_marks = expectations(lines, own=True)
                relative = os.path.relpath(source, root)
                failures += compare(shown, marks, [c for c in calls if c.file == relative], out=out)
                failures += compare(shown, own_marks, [c for c in owns if c.file == relative], out=out)
                header_calls.extend(c for c in calls if c.file != relative)
                header_owns.extend(c for c in owns if c.file != relative)
            else:
                start, lines = planted_lines
                marks = expectations(lines, start)
                own_marks = expectations(lines, start, own=True)
                failures += compare(shown, marks, calls, lines_from=start, out=out)
                failures += compare(shown, own_marks, owns, lines_from=start, out=out)
                # What the check says of each, as the suite's test says it.
                for call in merge(c for c in calls + owns if c.line >= start):
                    print('planted: %s: %s (%s) in %s: %s'
                          % (PLANT_INTO + ':' + str(call.line), call.call, call.how, call.function, call.text),
                          file=out)
            print('%s: %d lines with calls expected, %d with calls of path-taking functions'
                  % (shown, len(marks), len(own_marks)), file=out)
        # The case headers, as the units that include them found their calls.
        for name in sorted(os.listdir(cases)):
            if not name.endswith('.h'):
                continue
            header = os.path.join(cases, name)
            relative = os.path.relpath(header, root)
            with open(header, encoding='utf-8') as f:
                lines = f.read().split('\n')
            marks = expectations(lines)
            own_marks = expectations(lines, own=True)
            failures += compare(relative, marks, merge(c for c in header_calls if c.file == relative), out=out)
            failures += compare(relative, own_marks, merge(c for c in header_owns if c.file == relative), out=out)
            print('%s: %d lines with calls expected' % (relative, len(marks)), file=out)
    failures += allow_list_test(out)
    print('%d failed' % failures, file=out)
    return failures


def fixture_call(file, line, function, call, text='x();', signature='', origin=''):
    return Call([file, str(line), '5', function, signature, call, 'by path', origin, text])


def fixture_own(file, line, function, callee, parameters, root='', signature='', origin='', text='f(p);'):
    return Call([file, str(line), '5', function, signature, callee, 'hands a path', origin, parameters, '', root,
                 text], own=True)


FIXTURE_CALLS = [
    fixture_call('vantiro/a/Cleaner.cpp', 6, 'Cleaner::sweep', 'QDir::removeRecursively',
                 'return QDir(path).removeRecursively();'),
    fixture_call('vantiro/a/Cleaner.cpp', 11, 'Cleaner::chop', 'QFile::remove'),
    fixture_call('vantiro/a/Cleaner.cpp', 12, 'Cleaner::chop', 'unlink'),
    fixture_call('vantiro/a/tools/Maker.cpp', 1, 'main', 'QFile::remove'),
]
FIXTURE_DOCS = ('| `Cleaner::sweep`, `chop` | the cache | ... |\n| build tools | ... |\n'
                '| `Folder` (all) | ... |\n| `Pid::write` | ... |\n| `Server::run` | ... |\n'
                '| `Store` SQL | ... |\n')

# Functions of this code's own that act by path on what they are handed, and
# their callers.
FIXTURE_HANDED = (
    [fixture_call('platform/Folder.cpp', 10, 'Folder::open', 'open', 'return ::open(path, O_DIRECTORY);', 'path',
                  'path'),
     fixture_call('platform/Folder.cpp', 20, 'Folder::drop', 'unlinkat(fd)', signature='name'),
     fixture_call('platform/Folder.cpp', 21, 'Folder::drop', 'unlinkat(fd)', signature='name'),
     fixture_call('platform/Pid.cpp', 5, 'Pid::write', 'QSaveFile', 'QSaveFile file(path);', 'path, pid', 'path')],
    [fixture_own('platform/Tree.cpp', 3, 'Tree::start', 'Folder::open', 'path', root='/',
                 text='Folder::open(QStringLiteral("/"));'),
     fixture_own('vantiro/a/Cleaner.cpp', 30, 'Cleaner::start', 'Folder::open', 'path', signature='where',
                 origin='where', text='Folder::open(where);'),
     fixture_own('lumavex/Server.cpp', 40, 'Server::run', 'Pid::write', 'path, pid', text='Pid::write(file, 1);'),
     fixture_own('vantiro/a/Other.cpp', 5, 'Other::go', 'Folder::open', 'path, flags'),
     fixture_own('vantiro/a/Other.cpp', 6, 'Other::go', 'Folder::drop', 'name')])
# SQL text joined from what a function is handed, and its callers: one that
# hands one string literal joins nothing from elsewhere.
FIXTURE_SQL = (
    [fixture_call('vantiro/a/Store.cpp', 10, 'Store::run', 'QSqlQuery::exec joined', 'return query.exec(text);',
                  'text', 'text')],
    [fixture_own('vantiro/a/Store.cpp', 20, 'Store::begin', 'Store::run', 'text, caller', root='literal=text',
                 text='run(QStringLiteral("BEGIN"), name);'),
     fixture_own('vantiro/a/Store.cpp', 21, 'Store::save', 'Store::run', 'text, caller', root='literal=caller',
                 text='run(QStringLiteral("SAVEPOINT sp%1").arg(depth), QStringLiteral("save"));'),
     fixture_own('vantiro/a/Store.cpp', 30, 'Store::wrap', 'Store::run', 'text, caller', signature='text',
                 origin='text', text='run(text, QStringLiteral("wrap"));'),
     fixture_own('vantiro/a/Store.cpp', 31, 'Store::commit', 'Store::wrap', 'text', root='literal=text',
                 text='wrap(QStringLiteral("COMMIT"));'),
     fixture_own('vantiro/a/Cleaner.cpp', 32, 'Cleaner::start', 'Folder::open', 'path', root='literal=path',
                 text='Folder::open(QStringLiteral("/tmp"));')])
BASE_ROWS = ['vantiro/a/Cleaner.cpp | Cleaner::sweep | QDir::removeRecursively | Cleaner::sweep | the cache',
             'vantiro/a/Cleaner.cpp | Cleaner::chop | QFile::remove, unlink | chop | the cache',
             'vantiro/a/tools/Maker.cpp | main | QFile::remove | build tools | build-time tool']
HANDED_ROWS = ['platform/Folder.cpp | Folder::open(path) | open | Folder (all) | held primitive',
               'platform/Folder.cpp | Folder::drop | unlinkat(fd) x2 | Folder (all) | held primitive',
               'platform/Pid.cpp | Pid::write(path, pid) | QSaveFile | Pid::write | runtime folder']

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
    ('a row allows as many calls of a kind as it counts, no more, no fewer',
     BASE_ROWS + [
      'platform/Folder.cpp | Folder::open(path) | open | Folder (all) | held primitive',
      'platform/Folder.cpp | Folder::drop | unlinkat(fd) | Folder (all) | held primitive',
      'platform/Pid.cpp | Pid::write(path, pid) | QSaveFile x2 | Pid::write | runtime folder',
      'vantiro/a/Cleaner.cpp | Cleaner::start(where) | Folder::open | chop | the cache',
      'lumavex/Server.cpp | Server::run | Pid::write | Server::run | runtime folder'],
     ['FAIL: platform/Folder.cpp:21: unlinkat(fd) (by path) in Folder::drop: x();\n    The row allowed.txt:7 '
      'allows 1 such call in Folder::drop and this is one more (lines 20, 21)', '"unlinkat(fd) x2"',
      'the row "platform/Pid.cpp | Pid::write(path, pid)" allows QSaveFile x2, and the function makes 1 (lines 5)'],
     2, FIXTURE_HANDED),
    ('a function that acts by path on what it is handed is judged at each caller, "/" excepted',
     BASE_ROWS + HANDED_ROWS,
     ['FAIL: vantiro/a/Cleaner.cpp:30: Folder::open (hands a path to Folder::open, whose row allowed.txt:6 lets '
      'it act by path on what it is given) in Cleaner::start: Folder::open(where);',
      'add a row "vantiro/a/Cleaner.cpp | Cleaner::start | Folder::open |',
      'FAIL: lumavex/Server.cpp:40: Pid::write (hands a path to Pid::write'],
     2, FIXTURE_HANDED),
    ('a caller that hands on a path of its own is judged at its callers in turn',
     BASE_ROWS + HANDED_ROWS + ['vantiro/a/Cleaner.cpp | Cleaner::start | Folder::open | chop | the cache',
                    'lumavex/Server.cpp | Server::run | Pid::write | Server::run | runtime folder'],
     ['FAIL: vantiro/a/Cleaner.cpp:30: Folder::open in Cleaner::start acts on a path handed to it (where): name '
      'the function in the row allowed.txt:9 with its parameters, "Cleaner::start(where)"'],
     1, (FIXTURE_HANDED[0], FIXTURE_HANDED[1])),
    ('a function that acts by path on what it is handed names its parameters in its row',
     BASE_ROWS + ['platform/Folder.cpp | Folder::open | open | Folder (all) | held primitive',
      'platform/Folder.cpp | Folder::drop | unlinkat(fd) x2 | Folder (all) | held primitive',
      'platform/Pid.cpp | Pid::write() | QSaveFile | Pid::write | runtime folder',
      'platform/Pid.cpp | Pid::write | QSaveFile x0 | Pid::write | runtime folder'],
     ['FAIL: platform/Folder.cpp:10: open in Folder::open acts on a path handed to it (path): name the function '
      'in the row allowed.txt:6 with its parameters, "Folder::open(path)"',
      '"Pid::write()" names no parameter', 'a count is 1 or more', 'FAIL: platform/Pid.cpp:5: QSaveFile'],
     4, (FIXTURE_HANDED[0], [])),
    ('a caller that hands one string literal to each parameter a function that only runs SQL joined with '
     'them takes its SQL from is not judged; one that hands joined text there, or a literal path, is',
     BASE_ROWS + HANDED_ROWS + [
      'vantiro/a/Store.cpp | Store::run(text, caller) | QSqlQuery::exec joined | Store SQL | table names of ours',
      'vantiro/a/Store.cpp | Store::wrap(text) | Store::run | Store SQL | hands its text on'],
     ['FAIL: vantiro/a/Store.cpp:21: Store::run (hands a path to Store::run, whose row allowed.txt:9 lets it act '
      'by path on what it is given) in Store::save',
      'FAIL: vantiro/a/Cleaner.cpp:32: Folder::open (hands a path to Folder::open'],
     2, (FIXTURE_HANDED[0] + FIXTURE_SQL[0], FIXTURE_SQL[1])),
]


def allow_list_test(out):
    import io
    failures = 0
    with tempfile.TemporaryDirectory() as root:
        allow = os.path.join(root, 'allowed.txt')
        for case in ALLOW_CASES:
            title, rows, expected, count = case[:4]
            calls, owns = (FIXTURE_CALLS + case[4][0], case[4][1]) if len(case) > 4 else (FIXTURE_CALLS, [])
            with open(allow, 'w', encoding='utf-8') as f:
                f.write('# a comment\n\n' + ''.join(r + '\n' for r in rows))
            text = io.StringIO()
            parsed, problems = read_allow_list(allow, 'allowed.txt')
            failed = judge(merge(calls), parsed, problems, ' '.join(FIXTURE_DOCS.replace('`', '').split()),
                           'allowed.txt', text, owns=owns)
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
