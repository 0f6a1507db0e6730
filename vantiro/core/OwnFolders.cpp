#include "OwnFolders.h"

#include "AppLog.h"
#include "OwnMediaFolder.h"

#include <HeldFolder.h>
#include <PTZAccount.h>
#include <PrivateFiles.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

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
// folder or lies below it, and its path does not lie in the own media folder
// `media`. One that does is the program's own, whatever stands at its path
// now: every account's default snapshot folder is among the chosen, and a
// link another user put at "Vantiro" must not keep the maker's folder open
// to the group (what is there is judged by the held walk, links never
// followed).
bool keptFor(const QString &folder, const QStringList &chosen, const QString &media)
{
    for (const QString &place : chosen) {
        if (place.isEmpty())
            continue;
        const QString clean = cleanAbsolute(place);
        if (!isAtOrBelow(clean, media) && isAtOrBelow(clean, folder))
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
    const QString media = cleanAbsolute(OwnMediaFolder::root());
    const QString picture = cleanAbsolute(PTZAccount::defaultSnapshotFolder());
    if (!isAtOrBelow(media, maker) || !isAtOrBelow(picture, media))
        return;
    // Everything below Documents is reached from folders held open, level by
    // level and never through a link: a folder the group may still change
    // can be swapped for a link at any moment (at the first change of a
    // mode, say), and what is narrowed must stay the folder that was opened,
    // not one the link leads to. Top first: a folder narrowed shuts the group
    // out before the one below it is opened.
    const HeldFolder top =
        HeldFolder::reach(QFileInfo(maker).path()).level(QFile::encodeName(QFileInfo(maker).fileName()));
    if (!top.isValid())
        return;
    if (!keptFor(maker, chosen, media))
        top.narrow();
    const QString log = maker + QStringLiteral("/Log");
    if (!keptFor(log, chosen, media))
        top.level(QByteArrayLiteral("Log")).narrow();
    // The own media folder is held once; the picture folders are reached
    // from it.
    const HeldFolder mediaHeld = top.levels(media.mid(maker.size() + 1));
    if (!mediaHeld.isValid())
        return;
    const auto inMedia = [&](const QString &folder) {
        return mediaHeld.levels(folder.mid(media.size() + 1));
    };
    // No place chosen keeps the own folder or one in it open: they are the
    // program's, whoever chose them.
    mediaHeld.narrow();
    inMedia(picture).narrow();
    // The own folders an account keeps its snapshots in (or that hold the
    // recordings), and the snapshots there: each reached level by level from
    // the own folder held, so one behind a link is left alone.
    QSet<QString> pictureFolders{picture};
    for (const QString &place : chosen) {
        if (!place.isEmpty() && isAtOrBelow(cleanAbsolute(place), media))
            pictureFolders.insert(cleanAbsolute(place));
    }
    for (const QString &folder : qAsConst(pictureFolders)) {
        const HeldFolder held = inMedia(folder);
        if (!held.isValid())
            continue;
        held.narrow();
        QStringList linked;
        held.narrowFiles(&OwnFolders::isSnapshotName, &linked);
        if (!linked.isEmpty())
            appLog(3,
                   QStringLiteral("OwnFolders::narrowOlderLayout ; %1 ; snapshots not narrowed, as they have "
                                  "other names too (hard links), %2")
                       .arg(held.path(), HeldFolder::boundedList(linked)));
    }
}
