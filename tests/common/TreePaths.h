#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

// Files of the build and source trees, found at run time from the program's
// own place. Test code gets them as TreePaths::build("<path in the build
// tree>") and TreePaths::source("<path in the source tree>") (braxel_tree_paths
// in cmake/BraxelHelpers.cmake), never as absolute paths compiled in: those
// would make every object differ from one clone to the next, so a fresh clone
// (CI) could take none of them from the compiler cache.
namespace TreePaths {

[[noreturn]] inline void fail(const QString &why)
{
    std::fprintf(stderr, "TreePaths: %s\n", qPrintable(why));
    std::abort();
}

// The build tree: the nearest folder at or above the program's own that holds
// CMakeCache.txt.
inline const QString &buildRoot()
{
    static const QString root = [] {
        const QString program = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
        QDir dir = QFileInfo(program).absoluteDir();
        do {
            if (dir.exists(QStringLiteral("CMakeCache.txt")))
                return dir.absolutePath();
        } while (dir.cdUp());
        fail(QStringLiteral("no build tree (CMakeCache.txt) above %1").arg(program));
    }();
    return root;
}

// The source tree the build tree was configured from.
inline const QString &sourceRoot()
{
    static const QString root = [] {
        QFile cache(buildRoot() + QStringLiteral("/CMakeCache.txt"));
        if (!cache.open(QIODevice::ReadOnly | QIODevice::Text))
            fail(QStringLiteral("cannot read %1").arg(cache.fileName()));
        const QString key = QStringLiteral("CMAKE_HOME_DIRECTORY:INTERNAL=");
        QTextStream lines(&cache);
        QString line;
        while (lines.readLineInto(&line)) {
            if (line.startsWith(key))
                return line.mid(key.size());
        }
        fail(QStringLiteral("%1 names no source tree").arg(cache.fileName()));
    }();
    return root;
}

inline QString build(const char *relative)
{
    return QDir::cleanPath(buildRoot() + QLatin1Char('/') + QString::fromUtf8(relative));
}

inline QString source(const char *relative)
{
    return QDir::cleanPath(sourceRoot() + QLatin1Char('/') + QString::fromUtf8(relative));
}

} // namespace TreePaths
