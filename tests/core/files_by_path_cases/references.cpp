// A function named, not called, whose rule looks at what it is given (the
// mode of an open, the flags of an *at call): a reference shows none of it,
// so it is named as the call that acts by path; one that only reads, or that
// takes what is open already, is not (marks as in qt.cpp).
// clang-format off: the layout is part of the cases.
#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using Opener = bool (QFile::*)(QIODevice::OpenMode);

bool memberPointers(QFile &file, QSaveFile &save, QIODevice &device, QTemporaryFile &part)
{
    Opener open = &QFile::open; // expect: QFile::open for writing
    bool (QSaveFile::*openSave)(QIODevice::OpenMode) = &QSaveFile::open; // expect: QSaveFile::open for writing
    bool (QIODevice::*openAny)(QIODevice::OpenMode) = &QIODevice::open; // expect: QIODevice::open for writing
    bool (QTemporaryFile::*make)() = &QTemporaryFile::open; // expect: QTemporaryFile::open
    bool (QFile::*onHandle)(int, QIODevice::OpenMode, QFileDevice::FileHandleFlags) = &QFile::open;
    return (file.*open)(QIODevice::WriteOnly) && (save.*openSave)(QIODevice::WriteOnly) &&
           (device.*openAny)(QIODevice::Append) && (part.*make)() && (file.*onHandle)(3, QIODevice::ReadOnly, {});
}

bool bound(QFile &file)
{
    auto opener = std::bind(static_cast<Opener>(&QFile::open), &file, QIODevice::WriteOnly); // expect: QFile::open for writing in bound
    auto callable = std::mem_fn(static_cast<Opener>(&QFile::open)); // expect: QFile::open for writing in bound
    std::function<bool(QFile &, QIODevice::OpenMode)> kept = static_cast<Opener>(&QFile::open); // expect: QFile::open for writing
    return opener() && callable(file, QIODevice::Append) && kept(file, QIODevice::WriteOnly);
}

// The C library's calls whose flags or descriptor decide.
void libraryNamed(const char *p)
{
    int (*opener)(const char *, int, ...) = ::open; // expect: open
    int (*at)(int, const char *, int, ...) = ::openat; // expect: openat(fd)
    int (*remover)(int, const char *, int) = ::unlinkat; // expect: unlinkat(fd)
    int (*looker)(int, const char *, struct stat *, int) = ::fstatat;
    int (*reader)(const char *, int) = ::access;
    opener(p, O_WRONLY | O_CREAT, 0600);
    at(AT_FDCWD, p, O_WRONLY); // expect: AT_FDCWD
    remover(3, p, 0);
    struct stat info;
    looker(3, p, &info, 0);
    reader(p, R_OK);
}
