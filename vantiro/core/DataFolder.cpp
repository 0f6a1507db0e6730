/*
 * Resolves the program's data folders: both public calls split a standard location into a base and
 * the program's own levels below it, and one shared helper reaches them and logs what was removed
 * or moved aside.
 */
#include "DataFolder.h"

#include "AppLog.h"

#include <QFileInfo>
#include <QStandardPaths>

QString DataFolder::base()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

namespace {
CheckedFolder reachLogged(const QString &base, const QString &own, const QString &sub, bool make)
{
    // With own "Vantiro", sub "db" gives "Vantiro/db"; an empty sub gives plain "Vantiro", without
    // a trailing slash.
    CheckedFolder folder =
        CheckedFolder::reach(base, sub.isEmpty() ? own : own + QLatin1Char('/') + sub, make);
    // Both lists come made printable.
    const QStringList removed = folder.removedLinks();
    for (const QString &link : removed)
        appLog(2, QStringLiteral("DataFolder::reach ; link of another user removed: %1").arg(link));
    // Moved once, said once: a later reach finds them set aside.
    const QStringList moved = folder.movedAside();
    if (!moved.isEmpty())
        appLog(2, QStringLiteral("DataFolder::reach ; entries of other users moved aside, %1")
                      .arg(HeldFolder::boundedPrintableList(moved)));
    return folder;
}
} // namespace

CheckedFolder DataFolder::reach(const QString &sub, bool make)
{
    return reachLogged(base(), QStringLiteral("Vantiro"), sub, make);
}

CheckedFolder DataFolder::reachLocal(const QString &sub, bool make)
{
    // A location ending in "share/Vantiro" splits into a base ending in "share" and the own level
    // "Vantiro", so that last folder is checked too.
    const QFileInfo local(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    return reachLogged(local.path(), local.fileName(), sub, make);
}
