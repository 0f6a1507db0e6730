// The forms a reading of the text missed: a call after &&, an object made by
// auto, a mode kept in a variable, aliases, macros, references, pointers to
// a base, a function named and called later, templates of the libraries that
// make on this code's behalf, and a header's inline code (marks as in qt.cpp).
// clang-format off: the layout is part of the cases.
#include "inline.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSharedPointer>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <vector>

bool afterAnd(bool ok, const QString &p)
{
    return ok && QFile::remove(p); // expect: QFile::remove in afterAnd
}

bool unlinkAfterAnd(bool ok, const char *p)
{
    return ok && unlink(p) == 0; // expect: unlink in unlinkAfterAnd
}

bool autoDir(const QString &p, const QString &a, const QString &b)
{
    auto d = QDir(p);
    return d.rename(a, b); // expect: QDir::rename in autoDir
}

bool modeInVariable(QFile &f, bool append)
{
    const QIODevice::OpenMode mode = append ? QIODevice::Append : QIODevice::ReadOnly;
    return f.open(mode); // expect: QFile::open for writing in modeInVariable
}

using Remover = QFile;
typedef QDir Folder;
#define WIPE(p) QFile::remove(p)
#define ROOT_MAKER QDir::root().mkpath

void aliases(const QString &p)
{
    Remover::remove(p); // expect: QFile::remove
    Folder(p).removeRecursively(); // expect: QDir::removeRecursively
    WIPE(p); // expect: QFile::remove
    ROOT_MAKER(p); // expect: QDir::mkpath
}

void throughReferences(QFile &file, QSaveFile *save, QFileDevice &device, QIODevice *any)
{
    QFile &same = file;
    same.remove(); // expect: QFile::remove
    save->open(QIODevice::WriteOnly); // expect: QSaveFile::open for writing
    device.setPermissions(QFileDevice::ReadOwner); // expect: QFileDevice::setPermissions
    any->open(QIODevice::WriteOnly); // expect: QIODevice::open for writing
    QIODevice *base = &file;
    base->open(QIODevice::ReadOnly);
}

// Named, not called: whatever calls it later calls it by path.
void named(const QString &p)
{
    bool (*remover)(const QString &) = &QFile::remove; // expect: QFile::remove
    remover(p);
    std::function<int(const char *)> gone = ::unlink; // expect: unlink
    gone("x");
    bool (QDir::*sweep)() = &QDir::removeRecursively; // expect: QDir::removeRecursively
    QDir here(p);
    (here.*sweep)();
}

// What a template of the libraries makes or calls for this code counts here.
void madeByTemplates(const QString &p)
{
    auto file = std::make_unique<QSaveFile>(p); // expect: QSaveFile
    auto shared = std::make_shared<QTemporaryDir>(); // expect: QTemporaryDir
    auto qt = QSharedPointer<QSaveFile>::create(p); // expect: QSaveFile
    std::vector<QTemporaryDir> many(2); // expect: QTemporaryDir
}

// A lambda's calls are its function's; an anonymous namespace, a lambda kept
// at namespace scope, default arguments.
class Foo
{
public:
    void go(const char *p);
    bool make(const char *p, int mode = 0700);
};

void Foo::go(const char *p)
{
    auto f = [p] { ::unlink(p); }; // expect: unlink in Foo::go
    f();
}

namespace {
void wipe(const char *p)
{
    ::rmdir(p); // expect: rmdir in wipe
}
} // namespace

const auto sweep = [](const QString &p) { QDir(p).removeRecursively(); }; // expect: QDir::removeRecursively in sweep

bool Foo::make(const char *p, int mode)
{
    wipe(p); // own: wipe in Foo::make from p
    return ::mkdir(p, mode) == 0; // expect: mkdir in Foo::make
}

// Inline members of a class.
class Cache
{
public:
    void drop() { QFile::remove(path); } // expect: QFile::remove in Cache::drop
    QString path;
};

// A template of this code's own: its calls are judged where they stand.
template <typename T>
bool dropAll(const T &names)
{
    bool all = true;
    for (const auto &name : names)
        all = QFile::remove(name) && all; // expect: QFile::remove in dropAll
    return all;
}

bool useThem(const QStringList &names)
{
    Cache cache;
    cache.drop();
    return dropAll(names) && keptInline(names.value(0)); // own: dropAll from names, keptInline from names
}
