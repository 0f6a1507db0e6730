#!/usr/bin/env python3
"""Fails on every call in scribora/, vantiro/, lumavex/, clinova/ and platform/
that creates, opens for writing, removes, renames or changes the mode of a
file or folder by its path, unless a row of the allow-list says why.

The security rule is that such files are reached through platform/'s held
folders (descriptors, openat/unlinkat/renameat, O_NOFOLLOW). A call by path
that slips back in (a QDir(...).removeRecursively(), a QFile::remove, a
::chmod) is named here with its file and line, as git's banned.h turns
misused calls into build errors. It reads the C and C++ sources; the Python
and shell generators in those folders write only the committed forms and
pictures, when a developer runs them.

    check_files_by_path.py SOURCE_ROOT ALLOW_LIST
    check_files_by_path.py --self-test CASES

An allow-list row is "path | match | docs text | reason": path is a file, or
a folder ending in "/"; match is "all", "function NAME" (the function the
call is in; "Class::name" or its last part) or "code TEXT" (text of the call's
lines, blanks collapsed); docs text must stand in docs/files.md (the row that
says how the place is reached); reason says why in a few words. A row that
matches no call any more fails too. Comments and string literals are taken
out before anything is matched; line numbers stay those of the source."""
import bisect
import os
import re
import sys
import tempfile

AREAS = ('scribora', 'vantiro', 'lumavex', 'clinova', 'platform')
SUFFIXES = ('.cpp', '.h', '.c', '.cc', '.cxx', '.hpp', '.hh')
INVENTORY = 'docs/files.md'

# Comments, raw strings, numbers (whose digit separators are no character
# literals) and string and character literals, in the order they are tried.
LEXEMES = re.compile(r'''(?=[/R"'\d.])  # only where one can start: keeps the search fast
  (?:
    (?P<comment>//[^\n]*|/\*.*?(?:\*/|\Z))
  | (?P<raw>(?:(?<![\w])|(?<=u8)|(?<=[uUL]))R"(?P<delim>[^()\\\s"]{0,16})\(.*?\)(?P=delim)")
  | (?P<number>(?<![\w.])\.?\d(?:[\w.]|'(?=\w))*)
  | (?P<string>"(?:\\.|[^"\\\n])*")
  | (?P<char>'(?:\\.|[^'\\\n])*')
  )''', re.S | re.X)


def blank(text):
    """Blanks except newlines, so offsets and line numbers stay."""
    if '\n' not in text:
        return ' ' * len(text)
    return '\n'.join(' ' * len(part) for part in text.split('\n'))


def strip_code(text):
    """The source with comments and the contents of literals blanked."""
    def replace(m):
        if m.lastgroup == 'number':
            return m.group(0)
        whole = m.group(0)
        if m.lastgroup == 'comment':
            return blank(whole)
        # A literal keeps its quotes, so a call still sees one argument there.
        quote = '"' if m.lastgroup != 'char' else "'"
        return quote + blank(whole[1:-1]) + quote if len(whole) >= 2 else blank(whole)
    return LEXEMES.sub(replace, text)


FILE_CLASSES = ('QFile', 'QDir', 'QSaveFile', 'QTemporaryFile', 'QTemporaryDir', 'QFileDevice', 'QLockFile')
# The classes above; the pattern starts with its literal "Q", which makes the
# search fast.
FILE_CLASS_RE = 'Q(?:File(?:Device)?|Dir|SaveFile|Temporary(?:File|Dir)|LockFile)'
# Devices that are no files: opened for writing they touch no path.
DEVICE_CLASSES = ('QBuffer', 'QSerialPort', 'QProcess', 'QLocalSocket', 'QTcpSocket', 'QUdpSocket', 'QSslSocket')
DEVICE_CLASS_RE = 'Q(?:Buffer|SerialPort|Process|LocalSocket|TcpSocket|UdpSocket|SslSocket)'
# QDir's factories of a folder object.
QDIR_FACTORIES = ('root', 'home', 'current', 'temp')

# Classes whose objects make or open a file by the path they are given.
CONSTRUCTED = {
    'QSaveFile': 'QSaveFile',
    'QTemporaryFile': 'QTemporaryFile',
    'QTemporaryDir': 'QTemporaryDir',
    'QLockFile': 'QLockFile',
    # QSettings reads its file by path and writes it with a lock file and a
    # new file renamed over it, all by path.
    'QSettings': 'QSettings',
    'ofstream': 'std::ofstream',
    'fstream': 'std::fstream',
    'basic_ofstream': 'std::ofstream',
    'basic_fstream': 'std::fstream',
}

# Calls that touch a file by path whoever receives them; the class they
# belong to names them in a report.
ANY_RECEIVER = {
    'removeRecursively': 'QDir',
    'mkpath': 'QDir',
    'rmpath': 'QDir',
    'mkdir': 'QDir',
    'rmdir': 'QDir',
    'setPermissions': 'QFile',
    'moveToTrash': 'QFile',
    'removeServer': 'QLocalServer',   # removes the socket file by path
    'setNativeKey': 'QSharedMemory',  # makes and removes its key file by path
    'setDatabaseName': 'QSqlDatabase',  # SQLite opens (and makes) it by path
}
# Member calls that touch a file only on a QFile or QDir (QString::remove,
# QMap::remove, QImage::copy are no file calls).
FILE_MEMBERS = ('remove', 'rename', 'copy', 'link')
# Static members of QFile / QDir.
FILE_STATICS = ('remove', 'rename', 'copy', 'link', 'setPermissions', 'resize', 'moveToTrash', 'mkpath',
                'removeRecursively')
# Free functions of the C library and POSIX that take a path.
FREE = ('chmod', 'lchmod', 'chown', 'lchown', 'unlink', 'rmdir', 'mkdir', 'rename', 'link', 'symlink',
        'truncate', 'mkfifo', 'mknod', 'mkstemp', 'mkostemp', 'mkstemps', 'mkdtemp', 'fopen', 'freopen',
        'creat', 'open64', 'fopen64', 'creat64', 'remove', 'open')
# std::filesystem's calls that make, remove, rename, copy or change the mode.
FILESYSTEM = ('remove', 'remove_all', 'rename', 'create_directory', 'create_directories', 'create_symlink',
              'create_directory_symlink', 'create_hard_link', 'copy', 'copy_file', 'copy_symlink',
              'permissions', 'resize_file')
# Names that only std::filesystem has, found without a qualifier too.
FILESYSTEM_ONLY = ('remove_all', 'create_directory', 'create_directories', 'create_symlink',
                   'create_directory_symlink', 'create_hard_link', 'copy_file', 'copy_symlink', 'resize_file')

WRITE_MODES = re.compile(r'\b(?:WriteOnly|ReadWrite|Append|Truncate|NewOnly)\b')
POSIX_FLAGS = re.compile(r'\bO_[A-Z]+\b')
# Words after which a name followed by "(" is called, not declared.
CALL_WORDS = {'return', 'else', 'do', 'case', 'throw', 'new', 'delete', 'co_return', 'co_await', 'co_yield',
              'not', 'and', 'or', 'sizeof', 'decltype', 'noexcept', 'static_assert', 'emit', 'Q_EMIT'}

NAMES = sorted(set(CONSTRUCTED) | set(ANY_RECEIVER) | set(FILE_MEMBERS) | set(FILE_STATICS) | set(FREE)
               | set(FILESYSTEM) | {'AT_FDCWD'}, key=len, reverse=True)
CANDIDATE = re.compile(r'\b(?=[' + ''.join(sorted({n[0] for n in NAMES})) + r'])(' + '|'.join(NAMES) + r')\b')
IDENT_BEFORE = re.compile(r'([A-Za-z_]\w*)\s*$')
QUALIFIED_BEFORE = re.compile(r'((?:[A-Za-z_]\w*)?(?:::[A-Za-z_]\w*)*)::\s*$')
# How far back a name before a call is looked for.
WINDOW = 160


def tail_match(regex, code, end):
    """regex (anchored by $) matched against the code just before end."""
    return regex.search(code[max(0, end - WINDOW):end])

DECLARED = re.compile(r'(?<![\w:])(' + FILE_CLASS_RE + '|' + DEVICE_CLASS_RE + r')(?![\w])(?!\s*::)\s*(?:const\b\s*)?[*&]*\s*'
                      r'(?:const\b\s*)?\s*([A-Za-z_]\w*)')
DECLARED_HELD = re.compile(r'<\s*(' + FILE_CLASS_RE + '|' + DEVICE_CLASS_RE + r')\s*>\s*[*&]*\s*([A-Za-z_]\w*)')
DECLARED_AUTO = re.compile(r'([A-Za-z_]\w*)\s*=\s*(?:new\s+|(?:std\s*::\s*)?make_(?:unique|shared)\s*<\s*)('
                           + FILE_CLASS_RE + '|' + DEVICE_CLASS_RE + r')\b')
QUALIFIERS = re.compile(r'(?:[A-Za-z_]\w*::)+$')
# A name this code gives a lambda of its own ("auto link = [this](...)").
OWN_LAMBDA = re.compile(r'\bauto\s*[*&]?\s*([A-Za-z_]\w*)\s*=\s*\[')


class Hit:
    def __init__(self, path, line, call, function, text):
        self.path = path
        self.line = line
        self.call = call
        self.function = function
        self.text = text  # the call's lines, blanks collapsed

    def where(self):
        return '%s:%d' % (self.path, self.line)


def matching_close(code, open_at):
    """Offset just past the bracket that closes the one at open_at."""
    pairs = {'(': ')', '[': ']', '{': '}', '<': '>'}
    opener = code[open_at]
    closer = pairs[opener]
    depth = 0
    i = open_at
    n = len(code)
    while i < n:
        c = code[i]
        if c == opener:
            depth += 1
        elif c == closer:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return n


def matching_open(code, close_at):
    """Offset of the "(" that the ")" at close_at closes, or -1."""
    depth = 0
    i = close_at
    while i >= 0:
        c = code[i]
        if c == ')':
            depth += 1
        elif c == '(':
            depth -= 1
            if depth == 0:
                return i
        elif c in ';{}':
            return -1
        i -= 1
    return -1


def arguments(code, open_at):
    """The top-level arguments of the call whose "(" is at open_at, and the
    offset past its ")"."""
    end = matching_close(code, open_at)
    inner = code[open_at + 1:end - 1]
    args = []
    depth = 0
    current = []
    for c in inner:
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
        if c == ',' and depth == 0:
            args.append(''.join(current))
            current = []
        else:
            current.append(c)
    if ''.join(current).strip() or args:
        args.append(''.join(current))
    return args, end


def skip_blanks(code, i):
    n = len(code)
    while i < n and code[i] in ' \t\n\r':
        i += 1
    return i


def skip_blanks_back(code, i):
    while i >= 0 and code[i] in ' \t\n\r':
        i -= 1
    return i


def is_declared_here(code, start):
    """Whether a name at start, followed by "(", is declared or defined there
    rather than called: a type name (or * or &) stands right before it."""
    i = skip_blanks_back(code, start - 1)
    while i >= 0 and code[i] in '*&':
        i = skip_blanks_back(code, i - 1)
    if i < 0:
        return False
    if code[i] == '~':
        return True
    if code[i] == '>':
        # A template return type ("QList<int> name(") against a comparison;
        # a comparison with a call on the right is rare in this code.
        return not code[i - 1:i + 1] in ('->', '>>') and '=' != code[i - 1]
    m = tail_match(IDENT_BEFORE, code, i + 1)
    if not m:
        return False
    word = m.group(1)
    return word not in CALL_WORDS


def file_objects(code):
    """Names declared in this code as a QFile, QDir or like object, or as a
    device that is no file, with their class."""
    names = {}
    for m in DECLARED.finditer(code):
        if m.group(2) not in ('operator', 'const'):
            names[m.group(2)] = m.group(1)
    for m in DECLARED_HELD.finditer(code):
        names[m.group(2)] = m.group(1)
    for m in DECLARED_AUTO.finditer(code):
        names[m.group(1)] = m.group(2)
    return names


def receiver_class(code, dot_at, objects):
    """The file class of the object before the "." or "->" at dot_at, or None."""
    i = skip_blanks_back(code, dot_at - 1)
    if i < 0:
        return None
    if code[i] == ')':
        opened = matching_open(code, i)
        if opened < 0:
            return None
        m = tail_match(QUALIFIED_CALLEE, code, opened)
        if not m:
            return None
        qualifier, name = m.group(1), m.group(2)
        if (name in FILE_CLASSES or name in DEVICE_CLASSES) and not qualifier:
            return name  # a temporary: QDir(path).removeRecursively()
        if qualifier and re.sub(r'\s', '', qualifier) == 'QDir::' and name in QDIR_FACTORIES:
            return 'QDir'
        return None
    m = tail_match(IDENT_BEFORE, code, i + 1)
    if m:
        return objects.get(m.group(1))
    return None


QUALIFIED_CALLEE = re.compile(r'((?:[A-Za-z_]\w*\s*::\s*)*)([A-Za-z_]\w*)\s*$')


class Scanner:
    """Finds the calls by path in one source text."""

    def __init__(self, path, text, header_text=''):
        self.path = path
        self.text = text
        self.code = strip_code(text)
        self.lines = text.split('\n')
        self.line_starts = [0]
        for m in re.finditer(r'\n', text):
            self.line_starts.append(m.end())
        self.header_code = strip_code(header_text) if header_text else ''
        self.known = None
        self.own = None
        self.spans, self.classes = function_spans(self.code)
        self.span_starts = [s[0] for s in self.spans]

    def objects(self):
        """The file objects declared here or in the header of the same name,
        found when a member call first needs them."""
        if self.known is None:
            self.known = file_objects(self.header_code)
            self.known.update(file_objects(self.code))
        return self.known

    def own_names(self):
        """The names of the calls above that this code (or its header)
        declares or defines itself, or gives a lambda of its own."""
        if self.own is None:
            self.own = set()
            for code in (self.header_code, self.code):
                for m in CANDIDATE.finditer(code):
                    after = skip_blanks(code, m.end())
                    if code[after:after + 1] != '(':
                        continue
                    qualified = tail_match(QUALIFIERS, code, m.start())
                    start = m.start() - len(qualified.group(0)) if qualified else m.start()
                    if is_declared_here(code, start):
                        self.own.add(m.group(1))
                self.own.update(m.group(1) for m in OWN_LAMBDA.finditer(code))
        return self.own

    def line_of(self, offset):
        return bisect.bisect_right(self.line_starts, offset)

    def function_at(self, offset):
        """The function the offset lies in, else the innermost class."""
        k = bisect.bisect_right(self.span_starts, offset) - 1
        if k >= 0 and self.spans[k][0] <= offset < self.spans[k][1]:
            return self.spans[k][2]
        owner = None
        for start, end, name in self.classes:
            if start <= offset < end:
                owner = name  # sorted by start: the last that holds it is innermost
        return owner

    def hit(self, start, end, call):
        first = self.line_of(start)
        last = self.line_of(max(start, end - 1))
        text = ' '.join(' '.join(self.lines[first - 1:last]).split())
        return Hit(self.path, first, call, self.function_at(start), text)

    def scan(self):
        code = self.code
        hits = []
        for m in CANDIDATE.finditer(code):
            found = self.classify(m)
            if found:
                call, end = found
                hits.append(self.hit(m.start(), end, call))
        return hits

    def classify(self, m):
        code = self.code
        name = m.group(1)
        start, end = m.start(), m.end()
        line_start = code.rfind('\n', 0, start) + 1
        if re.match(r'\s*#\s*include\b', code[line_start:start + 1]):
            return None
        after = skip_blanks(code, end)
        next_char = code[after] if after < len(code) else ''
        before = skip_blanks_back(code, start - 1)
        prev_char = code[before] if before >= 0 else ''

        if name == 'AT_FDCWD':
            return 'AT_FDCWD', end  # a descriptor call given a path

        # How the name is reached: a member (. or ->), qualified (X::), or bare.
        member_at = -1
        qualifier = None
        if prev_char == '.' and code[before - 1:before] != '.':
            member_at = before
        elif prev_char == '>' and code[before - 1:before] == '-':
            member_at = before - 1
        elif prev_char == ':' and code[before - 1:before] == ':':
            q = tail_match(QUALIFIED_BEFORE, code, before + 1)
            qualifier = re.sub(r'\s', '', q.group(1)) if q else ''
            if qualifier.startswith('::'):
                qualifier = qualifier[2:]  # ::QFile::remove is QFile::remove

        if name in CONSTRUCTED:
            return self.construction(name, start, end, after, next_char, before, prev_char, qualifier)

        if next_char != '(':
            return None
        args, call_end = arguments(code, after)

        if qualifier is not None:
            head = qualifier.split('::')[0]
            if qualifier in ('', 'std'):
                pass  # the C library's or the global function
            elif qualifier in ('std::filesystem', 'filesystem', 'fs', 'std::experimental::filesystem'):
                if name in FILESYSTEM:
                    return 'std::filesystem::' + name, call_end
                return None
            elif qualifier in FILE_CLASSES:
                if name in FILE_STATICS or name in ANY_RECEIVER:
                    if is_declared_here(code, start - len(qualifier) - 2):
                        return None
                    return qualifier + '::' + name, call_end
                return None
            elif name in ANY_RECEIVER and head == ANY_RECEIVER[name]:
                if is_declared_here(code, code.rfind(head, 0, start)):
                    return None
                return ANY_RECEIVER[name] + '::' + name, call_end
            else:
                return None  # another class's member of that name
            if name in FREE:
                if name == 'remove' and len(args) != 1:
                    return None  # std::remove(first, last, value), the algorithm
                return qualifier + '::' + name, call_end
            return None

        if member_at >= 0:
            owner = receiver_class(code, member_at, self.objects())
            if owner in DEVICE_CLASSES:
                return None
            if name in ANY_RECEIVER:
                return (owner or ANY_RECEIVER[name]) + '::' + name, call_end
            if name == 'open':
                # On a receiver of unknown kind too: a QFile may come from anywhere.
                if len(args) == 1 and WRITE_MODES.search(args[0]):
                    return (owner or 'QIODevice') + '::open for writing', call_end
                return None
            if name in FILE_MEMBERS and owner:
                return owner + '::' + name, call_end
            return None

        # Bare.
        if is_declared_here(code, start):
            return None
        if name == 'open':
            if any(POSIX_FLAGS.search(a) for a in args):
                return '::open', call_end
            if len(args) == 1 and WRITE_MODES.search(args[0]):
                return 'QIODevice::open for writing', call_end
            return None
        if name == 'remove':
            return None  # a member of this class; the C library's is called ::remove or std::remove
        if name in self.own_names():
            return None  # a function or lambda of this code's own ("link(kind, device)")
        if name in FREE or name in FILESYSTEM_ONLY:
            return '::' + name, call_end
        if name in ANY_RECEIVER:
            return ANY_RECEIVER[name] + '::' + name, call_end
        return None

    def construction(self, name, start, end, after, next_char, before, prev_char, qualifier):
        code = self.code
        label = CONSTRUCTED[name]
        if qualifier not in (None, '', 'std'):
            return None
        if code.startswith('::', after):
            return None  # QSettings::IniFormat
        if name in ('ofstream', 'fstream', 'basic_ofstream', 'basic_fstream') and qualifier is None:
            return None  # only std:: ones are file streams
        word = tail_match(IDENT_BEFORE, code, before + 1) if before >= 0 else None
        if word and word.group(1) in ('class', 'struct', 'friend'):
            return None  # a forward declaration
        if word and word.group(1) == 'new':
            return label, self.past_call(after)
        if prev_char == '~':
            return None
        if prev_char == '<':
            # make_unique<QSaveFile>(path) makes one; unique_ptr<QSaveFile> holds one.
            maker = re.search(r'make_(?:unique|shared)\s*$', code[max(0, before - 40):before])
            return (label, self.past_call(matching_close(code, before))) if maker else None
        if next_char in '({':
            return label, matching_close(code, after)
        if next_char == '<' and name.startswith('basic_'):
            close = matching_close(code, after)
            return self.construction_declared(label, skip_blanks(code, close))
        return self.construction_declared(label, after)

    def construction_declared(self, label, at):
        """A declaration "Class name(...)", "Class name{...}", "Class name;"."""
        code = self.code
        m = re.compile(r'(?:const\b\s*)?([A-Za-z_]\w*)\s*').match(code, at)
        if not m or m.group(1) in ('operator', 'const'):
            return None
        nxt = m.end()
        c = code[nxt] if nxt < len(code) else ''
        if c == ';':
            return label, nxt + 1
        if c == '{':
            return label, matching_close(code, nxt)
        if c == '(':
            args, close = arguments(code, nxt)
            following = skip_blanks(code, close)
            tail = code[following:following + 12]
            if not args or tail.startswith('{') or re.match(r'(?:const|override|noexcept)\b', tail):
                return None  # a function returning one
            if any(PARAMETER.search(a) for a in args):
                return None  # its parameters
            return label, close
        return None  # "=" takes one made elsewhere; "," or ")" is a parameter

    def past_call(self, at):
        at = skip_blanks(self.code, at)
        if at < len(self.code) and self.code[at] in '({':
            return matching_close(self.code, at)
        return at


# A parameter: "const ...", "Type &name", "Type *name", "Type name".
PARAMETER = re.compile(r'\bconst\b|[\w>]\s*[&*]+\s*[A-Za-z_]\w*\s*$|^\s*[A-Za-z_][\w:<>]*\s+[A-Za-z_]\w*\s*$')


CONTAINER = re.compile(r'\b(namespace|class|struct|union)\b(?:\s+[A-Za-z_]\w*\s*::)*\s*([A-Za-z_]\w*)?')
ACCESS = re.compile(r'\b(?:public|private|protected|signals|Q_SIGNALS|slots|Q_SLOTS)\b\s*'
                    r'(?:slots\b\s*|Q_SLOTS\b\s*)?:(?!:)')
KEYWORDS_BEFORE_PAREN = {'if', 'for', 'while', 'switch', 'catch', 'return', 'sizeof', 'decltype', 'noexcept',
                         'alignas', 'throw', '__attribute__', 'requires', 'static_assert', 'defined'}
FUNCTION_NAME = re.compile(r'((?:[A-Za-z_~]\w*::)*(?:operator\s*[^\s(]+|~?[A-Za-z_]\w*))\s*$')
BRACKETS = re.compile(r'[()\[\]{}]')
ASSIGNMENT = re.compile(r'(?<![=!<>+\-*/%&|^])=(?!=)')


def depth_zero(text):
    """text with whatever stands inside (), [] and {} blanked."""
    out = []
    depth = 0
    at = 0
    for m in BRACKETS.finditer(text):
        c = m.group(0)
        i = m.start()
        if c in ')]}':
            out.append(' ' * (i - at) if depth else text[at:i])
            depth = max(0, depth - 1)
            at = i
        elif depth == 0:
            out.append(text[at:i + 1])
            depth = 1
            at = i + 1
        else:
            depth += 1
    out.append(' ' * (len(text) - at) if depth else text[at:])
    return ''.join(out)


def signature_name(signature):
    """The name of the function a signature defines, or None."""
    sig = ACCESS.sub(' ', signature.replace('->', '  '))
    # A constructor's list of initialisers starts at a single ":".
    flat = depth_zero(sig)
    i = 0
    while True:
        i = flat.find(':', i)
        if i < 0:
            break
        if flat[i + 1:i + 2] == ':':
            i += 2
            continue
        sig = sig[:i]
        flat = flat[:i]
        break
    # The last "(" at depth 0 whose name is no keyword.
    best = None
    for i, c in enumerate(flat):
        if c == '(':
            m = FUNCTION_NAME.search(re.sub(r'\s*::\s*', '::', sig[max(0, i - WINDOW):i]))
            if m and m.group(1).split('::')[-1] not in KEYWORDS_BEFORE_PAREN:
                best = re.sub(r'\s', '', m.group(1))
    return best


def function_spans(code):
    """(start, end, name) of each function body that no other function holds
    (lambdas kept in a variable at namespace scope count, named by it), and of
    each class or struct."""
    functions = []
    classes = []
    stack = []  # (kind, name, body start)
    inside = 0  # function bodies open
    last_end = 0
    last_function = None
    for m in re.finditer(r'[{};]', code):
        c = m.group(0)
        pos = m.start()
        if c == ';':
            if not inside:
                last_end = pos + 1
            continue
        if c == '}':
            if stack:
                kind, name, body = stack.pop()
                if kind == 'function':
                    inside -= 1
                    if not inside:
                        functions.append((body, pos + 1, name))
                        last_function = name
                elif kind == 'class' and name:
                    classes.append((body, pos + 1, name))
            if not inside:
                last_end = pos + 1
            continue
        # "{"
        if inside:
            stack.append(('block', None, pos))
            continue
        signature = code[last_end:pos]
        flat = depth_zero(signature)
        owners = [n for k, n, _ in stack if k == 'class' and n]
        kind, name = 'block', None
        tail = flat[flat.rfind(')') + 1:]
        container = CONTAINER.search(tail)
        assign = ASSIGNMENT.search(flat)
        if signature.strip().startswith(',') and last_function:
            kind, name = 'function', last_function  # the body after a braced initialiser
        elif re.search(r'\benum\b', flat):
            pass
        elif assign and not re.search(r'\boperator\s*$', flat[:assign.start()]):
            # An initialiser; a lambda kept in a variable is named by it.
            named = re.search(r'([A-Za-z_]\w*)\s*(?:\[\s*\]\s*)?$', flat[:assign.start()])
            if named and '(' in flat[assign.end():]:
                kind, name = 'function', named.group(1)
        elif container:
            kind = 'class' if container.group(1) != 'namespace' else 'namespace'
            name = container.group(2)
        elif re.search(r'\bextern\s*"', signature):
            kind = 'namespace'
        elif '(' in flat:
            name = signature_name(signature)
            if name:
                kind = 'function'
                if owners and '::' not in name:
                    name = owners[-1] + '::' + name
        if kind == 'function':
            inside += 1
            # From its signature on: a call in a list of initialisers is its too.
            stack.append((kind, name, last_end + len(signature) - len(signature.lstrip())))
        else:
            stack.append((kind, name, pos))
        if not inside:
            last_end = pos + 1
    functions.sort()
    classes.sort()
    return functions, classes


# ---- the allow-list


class Row:
    def __init__(self, number, path, match, docs, reason):
        self.number = number
        self.path = path
        self.match = match
        self.docs = docs
        self.reason = reason
        self.used = 0

    def covers(self, hit):
        if self.path.endswith('/'):
            if not hit.path.startswith(self.path):
                return False
        elif hit.path != self.path:
            return False
        kind, _, what = self.match.partition(' ')
        if kind == 'all':
            return True
        if kind == 'function':
            return hit.function is not None and (hit.function == what or hit.function.endswith('::' + what))
        if kind == 'code':
            return ' '.join(what.split()) in hit.text
        return False

    def describe(self):
        return '%s | %s' % (self.path, self.match)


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
            if len(fields) != 4 or not all(fields):
                problems.append('%s:%d: a row is "path | match | docs text | reason", all four given: %s'
                                % (shown, number, text))
                continue
            kind = fields[1].split(' ')[0]
            if kind not in ('all', 'function', 'code') or (kind != 'all' and ' ' not in fields[1]):
                problems.append('%s:%d: the match is "all", "function NAME" or "code TEXT", not "%s"'
                                % (shown, number, fields[1]))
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


LOCAL_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def scan_tree(root):
    """The calls by path in every source, and how many sources were read.
    The headers a source includes from its own folder (and the one of its
    name) tell what its names are: file objects declared there, helpers of
    its own named like a C library call."""
    texts = {}

    def read(relative):
        if relative not in texts:
            try:
                with open(os.path.join(root, relative), encoding='utf-8', errors='replace') as f:
                    texts[relative] = f.read()
            except OSError:
                texts[relative] = None
        return texts[relative]

    hits = []
    count = 0
    for relative in source_files(root):
        count += 1
        text = read(relative)
        folder = os.path.dirname(relative)
        stem, suffix = os.path.splitext(relative)
        headers = [os.path.normpath(os.path.join(folder, name)) for name in LOCAL_INCLUDE.findall(text)]
        if suffix != '.h':
            headers.append(stem + '.h')
        header = '\n'.join(t for t in (read(h) for h in sorted(set(headers)) if h != relative) if t)
        hits.extend(Scanner(relative, text, header).scan())
    return hits, count


def check(root, allow_path, out=sys.stdout):
    """Prints what fails; returns the number of failures."""
    root = os.path.abspath(root)
    allow_path = os.path.abspath(allow_path)
    inside = os.path.commonpath([root, allow_path]) == root
    shown_allow = os.path.relpath(allow_path, root) if inside else allow_path
    rows, problems = read_allow_list(allow_path, shown_allow)
    inventory = docs_text(os.path.join(root, INVENTORY))
    failures = list(problems)
    if inventory is None:
        failures.append('%s is missing: the allow-list names its rows' % INVENTORY)
    else:
        for row in rows:
            if ' '.join(row.docs.replace('`', '').split()) not in inventory:
                failures.append('%s:%d: "%s" stands nowhere in %s: name the row there that says how %s '
                                'is reached (add one when it has none)'
                                % (shown_allow, row.number, row.docs, INVENTORY, row.path))
    hits, files = scan_tree(root)
    for hit in hits:
        covering = [row for row in rows if row.covers(hit)]
        for row in covering:
            row.used += 1
        if not covering:
            failures.append(
                '%s: %s by path%s: %s\n    Reach the file or folder through platform/\'s held folders '
                '(HeldFolder::reach/below/level, createFile, removeFile, HeldSaveFile), or, when a path '
                'is right there, add a row "%s | function %s | <its row in %s> | <why>" to %s.'
                % (hit.where(), hit.call, ' in ' + hit.function if hit.function else '', hit.text,
                   hit.path, hit.function or '<name>', INVENTORY, shown_allow))
    for row in rows:
        if row.used == 0:
            failures.append('%s:%d: the row "%s" matches no call any more: remove it, or make it name '
                            'the call it stands for' % (shown_allow, row.number, row.describe()))
    for text in failures:
        print('FAIL: ' + text, file=out)
    if not failures:
        print('ok: %d calls by path in %d source files, each allowed by one of the %d rows of %s'
              % (len(hits), files, len(rows), shown_allow), file=out)
    return len(failures)


# ---- the checker's own test


def read_cases(path):
    """Cases "== expected calls (comma separated, or none) : what it shows"
    followed by the snippet's lines."""
    cases = []
    with open(path, encoding='utf-8') as f:
        current = None
        for number, line in enumerate(f, 1):
            if line.startswith('=='):
                expected, _, title = line[2:].partition(' : ')
                calls = [c.strip() for c in expected.split(',') if c.strip()]
                current = {'line': number, 'title': title.strip(),
                           'expected': [] if calls == ['none'] else calls, 'lines': []}
                cases.append(current)
            elif current is not None:
                current['lines'].append(line)
            elif line.strip() and not line.startswith('#'):
                raise SystemExit('%s:%d: text before the first case' % (path, number))
    return cases


def self_test(cases_path):
    failures = 0
    cases = read_cases(cases_path)
    for case in cases:
        hits = Scanner('case.cpp', ''.join(case['lines'])).scan()
        # "call in function" where the case names the function, else the call.
        found = [h.call + ' in ' + str(h.function) if ' in ' in e else h.call
                 for h, e in zip(hits, case['expected'] + [''] * len(hits))]
        if found != case['expected']:
            failures += 1
            print('FAIL: %s:%d (%s): expected %s, found %s'
                  % (cases_path, case['line'], case['title'], case['expected'] or 'none',
                     ['%s in %s at line %d' % (h.call, h.function, h.line) for h in hits] or 'none'))
    failures += allow_list_test()
    print('%d passed, %d failed' % (len(cases) + len(ALLOW_CASES) - failures, failures))
    return failures


FIXTURE = {
    'vantiro/a/Cleaner.cpp': (
        '#include <QDir>\n'
        '\n'
        'bool Cleaner::sweep(const QString &path)\n'
        '{\n'
        '    // QFile::remove(path) once stood here.\n'
        '    return QDir(path).removeRecursively();\n'
        '}\n'
        '\n'
        'void Cleaner::chop(const QString &path)\n'
        '{\n'
        '    QFile::remove(path + QStringLiteral(".old"));\n'
        '}\n'),
    'vantiro/a/tools/Maker.cpp': 'int main() { QFile::remove(QStringLiteral("out")); }\n',
    'platform/Other.cpp': 'void keep() {}\n',
    INVENTORY: '| `Cleaner::sweep`, `chop` | the cache | ... |\n| build tools | ... |\n',
}

# (what it shows, allow-list rows, texts the output must hold, failures)
ALLOW_CASES = [
    ('nothing allowed: each call named with file, line, call, function and the way out',
     [],
     ['FAIL: vantiro/a/Cleaner.cpp:6: QDir::removeRecursively by path in Cleaner::sweep: '
      'return QDir(path).removeRecursively();',
      'FAIL: vantiro/a/Cleaner.cpp:11: QFile::remove by path in Cleaner::chop',
      "platform/'s held folders", 'add a row "vantiro/a/Cleaner.cpp | function Cleaner::chop |',
      'FAIL: vantiro/a/tools/Maker.cpp:1: QFile::remove by path in main'], 3),
    ('rows by function, by code and by folder allow all three',
     ['vantiro/a/Cleaner.cpp | function sweep | Cleaner::sweep | the cache',
      'vantiro/a/Cleaner.cpp | code QFile::remove(path + | chop | the cache',
      'vantiro/a/tools/ | all | build tools | build-time tool'],
     ['ok: 3 calls by path in 3 source files, each allowed by one of the 3 rows'], 0),
    ('a function row allows that function only',
     ['vantiro/a/Cleaner.cpp | function Cleaner::chop | chop | the cache',
      'vantiro/a/tools/ | all | build tools | build-time tool'],
     ['FAIL: vantiro/a/Cleaner.cpp:6: QDir::removeRecursively'], 1),
    ('a row that matches nothing any more fails, and so does one of another file',
     ['vantiro/a/Cleaner.cpp | all | Cleaner::sweep | the cache',
      'vantiro/a/tools/ | all | build tools | build-time tool',
      'vantiro/a/Cleaner.cpp | function Cleaner::gone | chop | the cache',
      'platform/Other.cpp | all | build tools | x'],
     ['row "vantiro/a/Cleaner.cpp | function Cleaner::gone" matches no call any more',
      'row "platform/Other.cpp | all" matches no call any more'], 2),
    ('a row must name text of docs/files.md and give its reason',
     ['vantiro/a/Cleaner.cpp | all | Cleaner::wipe | the cache',
      'vantiro/a/tools/ | all | build tools',
      'vantiro/a/tools/ | everything | build tools | x'],
     ['"Cleaner::wipe" stands nowhere in docs/files.md', 'all four given',
      'the match is "all", "function NAME" or "code TEXT"', 'FAIL: vantiro/a/tools/Maker.cpp:1'], 4),
]


def allow_list_test():
    import io
    failures = 0
    with tempfile.TemporaryDirectory() as root:
        for relative, text in FIXTURE.items():
            os.makedirs(os.path.join(root, os.path.dirname(relative)), exist_ok=True)
            with open(os.path.join(root, relative), 'w', encoding='utf-8') as f:
                f.write(text)
        allow = os.path.join(root, 'allowed.txt')
        for title, rows, expected, count in ALLOW_CASES:
            with open(allow, 'w', encoding='utf-8') as f:
                f.write('# a comment\n\n' + ''.join(r + '\n' for r in rows))
            out = io.StringIO()
            failed = check(root, allow, out)
            missing = [e for e in expected if e not in out.getvalue()]
            if failed != count or missing:
                failures += 1
                print('FAIL: allow-list case "%s": %d failures (expected %d), missing %s; output:\n%s'
                      % (title, failed, count, missing, out.getvalue()))
    return failures


def main(argv):
    if len(argv) == 3 and argv[1] == '--self-test':
        return 1 if self_test(argv[2]) else 0
    if len(argv) == 3:
        return 1 if check(os.path.abspath(argv[1]), argv[2]) else 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
