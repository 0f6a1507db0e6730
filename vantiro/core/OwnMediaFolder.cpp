#include "OwnMediaFolder.h"

#include <PTZAccount.h>
#include <PrivateFiles.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {
QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}
} // namespace

QString OwnMediaFolder::root()
{
    // The default snapshot folder's parent.
    return QFileInfo(QDir::cleanPath(PTZAccount::defaultSnapshotFolder())).path();
}

bool OwnMediaFolder::holds(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString base = QDir::cleanPath(root());
    QString level = cleanAbsolute(folder);
    if (level != base && !level.startsWith(base + QLatin1Char('/')))
        return false;
    // Every level that is there, from `folder` up to the root, is a real folder.
    for (;;) {
        struct stat info;
        if (::lstat(QFile::encodeName(level).constData(), &info) == 0 && !S_ISDIR(info.st_mode))
            return false;
        if (level == base)
            return true;
        level = QFileInfo(level).path();
    }
}

bool OwnMediaFolder::make(const QString &folder)
{
    if (!holds(folder))
        return QDir::root().mkpath(cleanAbsolute(folder));
    return PrivateFiles::makeFolder(folder);
}

bool OwnMediaFolder::createNew(QFile &file, const QString &path, QIODevice::OpenMode mode, QString *error)
{
    return PrivateFiles::createNew(file, path, mode, holds(QFileInfo(path).absolutePath()), error);
}
