#!/usr/bin/env python3
"""Fails on every tool tip set in vantiro/, lumavex/, clinova/, platform/ and
scribora/ (C++ sources and headers of every suffix) whose text is not made
plain by plainToolTip() and is not one of the program's own words.

Qt shows a tool tip as markup whenever its text might be markup
(Qt::mightBeRichText): a camera's, a user's or a folder's name in a tool tip
would draw its headings, pictures and links. So every tool tip's text goes
through plainToolTip() (platform/PlainToolTip.h; Clinova has its own of the
same name and the same promise), unless it is the program's own words. The
check reads the sources and takes each call

    <anything>.setToolTip([column,] text) (widgets, items, actions, the tray
    icon), setTabToolTip(index, text), setItemToolTip(index, text),
    QToolTip::showText(position, text, ...)

the same setters reached by name, setProperty("toolTip", text) and
QMetaObject::invokeMethod(object, "setToolTip", ..., Q_ARG(QString, text)),
and any use of the tool tip role (a tool tip set through a model):
Qt::ToolTipRole, the role written as its number (Qt::ItemDataRole(3), a
setData() whose role is 3) and a model's data() or headerData() answering
role 3 (its role parameter compared with 3, or a case 3 of a switch on it). It accepts
the text when it is, as a whole (comments and blanks aside):

    plainToolTip(...)
    a translation of literals only: tr("..."), X::tr("..."),
        QCoreApplication::translate("...", "...")
    a literal: "...", QStringLiteral("..."), QLatin1String("..."), QString()
    cond ? A : B, where A and B are each one of these

Anything else (a variable, a sum, an .arg(), a model's tool tip role) must be
a row of the allow-list, "file | text | calls | why": the file, the text as it
stands in the call (blanks collapsed), how many such calls the file makes and
why the text is the program's own or shown plain some other way. A row that
no longer matches as many calls fails too, so a row cannot outlive its
reason. plainToolTip() is the one of platform/PlainToolTip.h or Clinova's
(clinova/DialogBindMedicalInfo.cpp): any other function, macro or variable
of that name is named where it is made. Calls made through a macro or a
member pointer are not seen; a QAction's tool tip taken from its text is not
either (the program gives no action a name another party chose).

    check --root SRC --allow ALLOW      the CTest "tool_tips_plain"
    self-test --cases FILE              the CTest "tool_tips_plain_checker":
        each line of FILE ending in "// named" or "// accepted" is a call the
        check must name, or must let pass; one ending in "// read" or
        "// not read" is a path (from the root) the check must read or skip."""
import argparse
import contextlib
import io
import os
import re
import sys
import tempfile

AREAS = ('vantiro', 'lumavex', 'clinova', 'platform', 'scribora')
SUFFIXES = ('.cpp', '.cc', '.cxx', '.c++', '.h', '.hh', '.hpp', '.hxx', '.h++', '.inl', '.ipp', '.tcc')
# Where plainToolTip() is made: its declaration and definition, and Clinova's.
PLAIN_MAKERS = ('platform/PlainToolTip.h', 'platform/PlainToolTip.cpp', 'clinova/DialogBindMedicalInfo.cpp')
# Qt's setters of a tool tip. A function of the program's own that sets one
# (TableUtil::setWrappedToolTip) is judged inside, where it calls these.
CALL = re.compile(r'(?:\b(?:setToolTip|setTabToolTip|setItemToolTip)|\bQToolTip\s*::\s*showText)\s*\(')
# The same setters reached by their names.
BY_NAME = re.compile(r'\bsetProperty\s*\(|\binvokeMethod\s*\(')
SETTER_NAMES = ('setToolTip', 'setTabToolTip', 'setItemToolTip')
# The tool tip role by its name, or by its number made a role.
ROLE = re.compile(r'\bToolTipRole\b|\bItemDataRole\s*(?:>\s*)?\(\s*3\s*\)')
SET_DATA = re.compile(r'\bsetData\s*\(')
# A model's data() and headerData(): the name its role parameter has.
DATA_ROLE = re.compile(r'\b(?:data\s*\(\s*const\s+QModelIndex\s*&\s*\w*\s*,|headerData\s*\([^,()]*,[^,()]*,)'
                       r'\s*int\s+(\w+)\s*\)')
THREE = r'(?:3|(?:Qt\s*::\s*)?ItemDataRole\s*\(\s*3\s*\))'
PLAIN = re.compile(r'\bplainToolTip\b')
# What may stand before a call of plainToolTip (anything else makes one).
CALL_BEFORE = ('return', 'co_return', 'else', 'case', 'throw')
STRING = r'"(?:[^"\\\n]|\\.)*"'
LITERALS = r'(?:%s\s*)+' % STRING
TRANSLATION = re.compile(r'^(?:\w+\s*::\s*)?tr\s*\(\s*%s\)$|^(?:QCoreApplication\s*::\s*)?translate\s*\(\s*%s,'
                         r'\s*%s\)$' % (LITERALS, LITERALS, LITERALS))
LITERAL = re.compile(r'^(?:%s|(?:QStringLiteral|QLatin1String)\s*\(\s*%s\)|QString\s*\(\s*\))$' %
                     (LITERALS, LITERALS))


def strip_comments(text):
    """The text with its comments blanked (line breaks kept), literals kept."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(''.join('\n' if ch == '\n' else ' ' for ch in text[i:j]))
            i = j
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def arguments(text, start):
    """The arguments of the call whose "(" is at start: a list of texts, and
    where the call ends; None when its ")" is not found."""
    args = []
    depth = 0
    begin = start + 1
    i = start
    n = len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            i = j + 1
            continue
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
            if depth == 0:
                args.append(text[begin:i])
                return args, i + 1
        elif c == ',' and depth == 1:
            args.append(text[begin:i])
            begin = i + 1
        i += 1
    return None


def split_top(text, mark):
    """Where mark stands at the top level of text (outside brackets and
    literals), or -1; a ":" of a "::" does not count."""
    depth = 0
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            i = j + 1
            continue
        if c == ':' and text.startswith('::', i):
            i += 2
            continue
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
        elif c == mark and depth == 0:
            return i
        i += 1
    return -1


def whole_call(text, name):
    """Whether text is one call of name (nothing before or after it)."""
    m = re.match(r'^%s\s*\(' % name, text)
    if not m:
        return False
    found = arguments(text, m.end() - 1)
    return found is not None and found[1] == len(text)


def accepted(text):
    text = ' '.join(text.split())
    if not text:
        return False
    while text.startswith('(') and arguments(text, 0) and arguments(text, 0)[1] == len(text):
        text = text[1:-1].strip()
    question = split_top(text, '?')
    if question >= 0:
        rest = text[question + 1:]
        colon = split_top(rest, ':')
        return colon >= 0 and accepted(rest[:colon]) and accepted(rest[colon + 1:])
    if whole_call(text, 'plainToolTip'):
        return True
    return bool(TRANSLATION.match(text) or LITERAL.match(text))


def collapsed(text):
    return ' '.join(text.split())


def is_literal(text, *values):
    return collapsed(text) in tuple('"%s"' % value for value in values)


def by_name(clean, m):
    """The text a setProperty() or invokeMethod() call gives a tool tip
    setter, '' when it is no such call; None when it cannot be read."""
    parsed = arguments(clean, m.end() - 1)
    if parsed is None:
        return None
    args = parsed[0]
    if m.group(0).startswith('setProperty'):
        return collapsed(args[1]) if len(args) == 2 and is_literal(args[0], 'toolTip') else ''
    if len(args) < 2 or not is_literal(args[1], *SETTER_NAMES):
        return ''
    last = collapsed(args[-1])
    q_arg = re.match(r'^Q_ARG\s*\(', last)
    if not q_arg:
        return last if len(args) > 2 else None
    inner = arguments(last, q_arg.end() - 1)
    if inner is None or inner[1] != len(last) or len(inner[0]) < 2:
        return None
    return collapsed(','.join(inner[0][1:]))


def role_uses(clean):
    """Where the tool tip role is set or answered by its number: a setData()
    whose role is 3, a role compared with 3 or a switch on it with case 3."""
    found = []
    for m in SET_DATA.finditer(clean):
        parsed = arguments(clean, m.end() - 1)
        if parsed is None:
            continue
        args = [collapsed(arg) for arg in parsed[0]]
        three = [re.match('^%s$' % THREE, arg) is not None for arg in args]
        # setData(role, value) or (value, role) of items; (column, role,
        # value) of a tree's item; (index, value, role) of a model.
        if (len(args) == 2 and any(three)) or (len(args) == 3 and (three[1] or three[2])):
            found.append(m.start())
    # Inside a data() or headerData(), by the name its role parameter has.
    for signature in DATA_ROLE.finditer(clean):
        opening = re.compile(r'\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?(?:final\s*)?{').match(
            clean, signature.end())
        if not opening:
            continue
        body = arguments(clean, opening.end() - 1)
        start = opening.end()
        end = body[1] if body else len(clean)
        name = r'\b%s\b' % re.escape(signature.group(1))
        compared = re.compile(r'%s\s*[!=]=\s*%s\b|\b%s\s*[!=]=\s*%s' % (name, THREE, THREE, name))
        found.extend(m.start() for m in compared.finditer(clean, start, end))
        for m in re.compile(r'\bswitch\s*\(\s*%s\s*\)\s*{' % name).finditer(clean, start, end):
            block = arguments(clean, m.end() - 1)
            stop = block[1] if block else end
            found.extend(c.start() for c in re.compile(r'\bcase\s+%s\s*:' % THREE).finditer(clean, m.start(), stop))
    return found


def own_plain_tool_tips(clean):
    """Where a function, macro or variable called plainToolTip is made."""
    found = []
    for m in PLAIN.finditer(clean):
        before = re.search(r'(\w+|\S)\s*(?:\w+\s*::\s*)*$', clean[:m.start()])
        token = before.group(1) if before else ''
        if token == '&' or token == '*':
            ahead = re.search(r'(\w+|\S)\s*[&*]\s*(?:\w+\s*::\s*)*$', clean[:m.start()])
            token = ahead.group(1) if ahead and re.match(r'\w', ahead.group(1)) else token
        if re.match(r'^\w+$', token) and token not in CALL_BEFORE:
            found.append(m.start())
    return found


def calls(text, relative=''):
    """(line, the tool tip's text as written, blanks collapsed) of each call;
    the text is None for a use of the tool tip role, and names the maker for
    a plainToolTip that is not the program's."""
    clean = strip_comments(text)
    found = []

    def line_of(at):
        return clean.count('\n', 0, at) + 1

    for m in CALL.finditer(clean):
        parsed = arguments(clean, m.end() - 1)
        if parsed is None:
            found.append((line_of(m.start()), '<unreadable call>'))
            continue
        args = parsed[0]
        # showText(position, text, ...); the setters' text comes last.
        index = 1 if 'showText' in m.group(0) else len(args) - 1
        found.append((line_of(m.start()), collapsed(args[index]) if 0 <= index < len(args) else ''))
    for m in BY_NAME.finditer(clean):
        tip = by_name(clean, m)
        if tip != '':
            found.append((line_of(m.start()), '<unreadable call>' if tip is None else tip))
    for m in ROLE.finditer(clean):
        found.append((line_of(m.start()), None))
    for at in role_uses(clean):
        found.append((line_of(at), None))
    if relative not in PLAIN_MAKERS:
        for at in own_plain_tool_tips(clean):
            found.append((line_of(at), '<a plainToolTip of its own>'))
    return found


def read(relative):
    """Whether the check reads this file (a path from the root)."""
    parts = relative.replace(os.sep, '/').split('/')
    return len(parts) > 1 and parts[0] in AREAS and parts[-1].endswith(SUFFIXES)


def read_allow(path):
    rows = []
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith('#'):
                continue
            fields = [part.strip() for part in line.split('|')]
            if len(fields) != 4 or not fields[2].isdigit() or not fields[3]:
                raise SystemExit('%s:%d: a row is "file | text | calls | why"' % (path, number))
            rows.append(dict(file=fields[0], text=' '.join(fields[1].split()), calls=int(fields[2]),
                             why=fields[3], line=number))
    return rows


def check(root, allow_path):
    rows = read_allow(allow_path)
    problems = []
    seen = {}
    files = 0
    for area in AREAS:
        for folder, _, names in os.walk(os.path.join(root, area)):
            for name in sorted(names):
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, root).replace(os.sep, '/')
                if not read(relative):
                    continue
                files += 1
                with open(path, encoding='utf-8', errors='replace') as f:
                    text = f.read()
                for line, tip in calls(text, relative):
                    if tip is not None and accepted(tip):
                        continue
                    key = (relative, tip if tip is not None else 'ToolTipRole')
                    seen.setdefault(key, []).append(line)
    if files == 0:
        problems.append('no sources read under %s' % root)
    allowed = {(row['file'], row['text']): row for row in rows}
    for key, lines in sorted(seen.items()):
        row = allowed.get(key)
        if row is None:
            for line in lines:
                problems.append('%s:%d: a tool tip set from "%s": give it through plainToolTip() (or, when it '
                                'is the program\'s own words, say so in a row of %s)' %
                                (key[0], line, key[1], os.path.basename(allow_path)))
        elif row['calls'] != len(lines):
            problems.append('%s:%s: %d calls set a tool tip from "%s", the row of line %d allows %d' %
                            (key[0], ','.join(map(str, lines)), len(lines), key[1], row['line'], row['calls']))
    for key, row in sorted(allowed.items()):
        if key not in seen:
            problems.append('%s:%d: no call of %s sets a tool tip from "%s" any more: remove the row' %
                            (os.path.basename(allow_path), row['line'], row['file'], row['text']))
    for problem in problems:
        print('FAIL: ' + problem)
    if not problems:
        print('tool tips: %d files read, %d texts allowed by rows, every other text plain or the program\'s own'
              % (files, sum(len(v) for v in seen.values())))
    return 1 if problems else 0


def names_in_tree(relative):
    """Whether the check, run on a tree of one file at relative that sets a
    name as a tool tip (and one plain file beside it), names that file."""
    with tempfile.TemporaryDirectory() as root:
        planted = {relative: 'void show(QLabel *label, const QString &name) { label->setToolTip(name); }\n',
                   'vantiro/Plain.cpp': 'void plain(QLabel *label) { label->setToolTip(tr("Plain")); }\n'}
        for name, text in planted.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text)
        allow = os.path.join(root, 'allowed.txt')
        open(allow, 'w').close()
        report = io.StringIO()
        with contextlib.redirect_stdout(report):
            check(root, allow)
        return (relative + ':') in report.getvalue()


def self_test(cases):
    failures = 0
    count = 0
    with open(cases, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            path = re.search(r'//\s*(read|not read)\s*$', line)
            if path:
                count += 1
                relative = line[:path.start()].strip()
                reads = names_in_tree(relative)
                if reads != (path.group(1) == 'read'):
                    failures += 1
                    print('FAIL: %s:%d: %s, the check %s it' %
                          (cases, number, path.group(1), 'reads' if reads else 'skips'))
                continue
            m = re.search(r'//\s*(named|accepted)\s*$', line)
            if not m:
                continue
            count += 1
            found = calls(line[:m.start()])
            named = any(tip is None or not accepted(tip) for _, tip in found)
            if named != (m.group(1) == 'named'):
                failures += 1
                print('FAIL: %s:%d: %s, the check %s it: %s' %
                      (cases, number, m.group(1), 'named' if named else 'let pass', line.strip()))
    if count == 0:
        print('FAIL: no cases in %s' % cases)
        return 1
    if not failures:
        print('tool tip checker: %d cases as marked' % count)
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest='command', required=True)
    run = sub.add_parser('check')
    run.add_argument('--root', required=True)
    run.add_argument('--allow', required=True)
    test = sub.add_parser('self-test')
    test.add_argument('--cases', required=True)
    args = parser.parse_args()
    if args.command == 'check':
        return check(args.root, args.allow)
    return self_test(args.cases)


if __name__ == '__main__':
    sys.exit(main())
