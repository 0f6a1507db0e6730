#include "OwnFolders.h"

#include "OwnMediaFolder.h"

#include <PTZAccount.h>
#include <PrivateFiles.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <sys/stat.h>

namespace {
QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool isAtOrBelow(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// Whether a folder the operator chose needs `folder` as it is: it is that
// folder or lies below it, and is not one of the program's own (those are
// private wherever they were chosen).
bool keptFor(const QString &folder, const QStringList &chosen)
{
    for (const QString &place : chosen) {
        if (place.isEmpty() || OwnMediaFolder::holds(place))
            continue;
        if (isAtOrBelow(cleanAbsolute(place), folder))
            return true;
    }
    return false;
}
} // namespace

QString OwnFolders::makerFolder()
{
    // The own media folder's parent.
    return QFileInfo(OwnMediaFolder::root()).path();
}

bool OwnFolders::isSnapshotName(const QString &name)
{
    static const QRegularExpression snapshot(QStringLiteral("^Snapshot\\d+\\.jpg$"));
    return snapshot.match(name).hasMatch();
}

void OwnFolders::narrowOlderLayout(const QStringList &chosen)
{
    const QString maker = cleanAbsolute(makerFolder());
    struct stat info;
    if (::lstat(QFile::encodeName(maker).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    const QString media = cleanAbsolute(OwnMediaFolder::root());
    const QString picture = cleanAbsolute(PTZAccount::defaultSnapshotFolder());
    // Top first: a folder below one still open could be swapped meanwhile.
    // The maker's folder is a real one; narrowFolder() leaves a "Log" that is
    // a link alone; the media folders count only when reached through real
    // folders.
    const QStringList folders{maker, maker + QStringLiteral("/Log"), media, picture};
    for (const QString &folder : folders) {
        const bool ours = !isAtOrBelow(folder, media) || OwnMediaFolder::holds(folder);
        if (ours && !keptFor(folder, chosen))
            PrivateFiles::narrowFolder(folder);
    }
    // The own folders an account keeps its snapshots in (or that hold the
    // recordings), and the snapshots there.
    QSet<QString> pictureFolders{picture};
    for (const QString &place : chosen) {
        if (!place.isEmpty() && OwnMediaFolder::holds(place))
            pictureFolders.insert(cleanAbsolute(place));
    }
    for (const QString &folder : qAsConst(pictureFolders)) {
        if (!OwnMediaFolder::holds(folder))
            continue;
        if (!keptFor(folder, chosen))
            PrivateFiles::narrowFolder(folder);
        PrivateFiles::narrowFiles(folder, &OwnFolders::isSnapshotName);
    }
}
