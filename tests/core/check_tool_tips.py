#!/usr/bin/env python3
"""Fails on every tool tip set in vantiro/, lumavex/ and clinova/ whose text
is not made plain by plainToolTip() and is not one of the program's own words.

Qt shows a tool tip as markup whenever its text might be markup
(Qt::mightBeRichText): a camera's, a user's or a folder's name in a tool tip
would draw its headings, pictures and links. So every tool tip's text goes
through plainToolTip() (platform/PlainToolTip.h; Clinova has its own of the
same name and the same promise), unless it is the program's own words. The
check reads the sources and takes each call

    <anything>.setToolTip([column,] text) (widgets, items, actions, the tray
    icon), setTabToolTip(index, text), setItemToolTip(index, text),
    QToolTip::showText(position, text, ...)

and any use of Qt::ToolTipRole (a tool tip set through a model), and accepts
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
reason. Calls made through a macro or a member pointer are not seen; a
QAction's tool tip taken from its text is not either (the program gives no
action a name another party chose).

    check --root SRC --allow ALLOW      the CTest "tool_tips_plain"
    self-test --cases FILE              the CTest "tool_tips_plain_checker":
        each line of FILE ending in "// named" or "// accepted" is a call the
        check must name, or must let pass."""
import argparse
import os
import re
import sys

AREAS = ('vantiro', 'lumavex', 'clinova')
SUFFIXES = ('.cpp', '.h')
# Qt's setters of a tool tip. A function of the program's own that sets one
# (TableUtil::setWrappedToolTip) is judged inside, where it calls these.
CALL = re.compile(r'(?:\b(?:setToolTip|setTabToolTip|setItemToolTip)|\bQToolTip\s*::\s*showText)\s*\(')
ROLE = re.compile(r'\bToolTipRole\b')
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


def calls(text):
    """(line, the tool tip's text as written, blanks collapsed) of each call;
    the text is None for a use of the tool tip role."""
    clean = strip_comments(text)
    found = []
    for m in CALL.finditer(clean):
        line = clean.count('\n', 0, m.start()) + 1
        parsed = arguments(clean, m.end() - 1)
        if parsed is None:
            found.append((line, '<unreadable call>'))
            continue
        args = parsed[0]
        # showText(position, text, ...); the setters' text comes last.
        index = 1 if 'showText' in m.group(0) else len(args) - 1
        found.append((line, ' '.join(args[index].split()) if 0 <= index < len(args) else ''))
    for m in ROLE.finditer(clean):
        found.append((clean.count('\n', 0, m.start()) + 1, None))
    return found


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
                if not name.endswith(SUFFIXES):
                    continue
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, root)
                files += 1
                with open(path, encoding='utf-8', errors='replace') as f:
                    text = f.read()
                for line, tip in calls(text):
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


def self_test(cases):
    failures = 0
    count = 0
    with open(cases, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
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
