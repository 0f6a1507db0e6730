#include "OwnMediaFolder.h"

#include <HeldFolder.h>
#include <PTZAccount.h>
#include <PrivateFiles.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <utility>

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
    if (folder.isEmpty())
        return false;
    const QString base = QDir::cleanPath(root());
    const QString clean = cleanAbsolute(folder);
    if (clean != base && !clean.startsWith(base + QLatin1Char('/')))
        return QDir::root().mkpath(clean);
    // From the maker's folder down, each level is opened (or made) from the
    // one above it: a level swapped for a link after it was checked leads
    // nowhere else. The levels up to the maker's folder are made as every
    // private folder is.
    HeldFolder at = HeldFolder::reach(QFileInfo(base).path(), 0700);
    const QStringList names = clean.mid(QFileInfo(base).path().size() + 1).split(QLatin1Char('/'));
    bool own = true;
    for (const QString &name : names) {
        const QByteArray native = QFile::encodeName(name);
        bool link = false;
        // Past a link the folders are the operator's choice: the umask's.
        HeldFolder next = at.level(native, own ? 0700 : 0777, &link);
        if (!next.isValid() && link) {
            own = false;
            next = at.through(native);
        }
        if (!next.isValid())
            return false;
        at = std::move(next);
    }
    // An older version may have left it open to others.
    if (own)
        at.narrow();
    return true;
}

bool OwnMediaFolder::createNew(QFile &file, const QString &path, QIODevice::OpenMode mode, QString *error)
{
    return PrivateFiles::createNew(file, path, mode, holds(QFileInfo(path).absolutePath()), error);
}
