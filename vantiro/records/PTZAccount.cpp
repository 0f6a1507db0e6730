/*
 * Fills a new account with the default administrator's name, password and snapshot folder, and
 * turns the account type into its display word.
 */
#include "PTZAccount.h"

#include <QDir>
#include <QStandardPaths>

// type keeps its in-class AdminType, so code making an ordinary account must set it.
PTZAccount::PTZAccount()
    : userName(QLatin1String(DefaultAccountName)), password(QLatin1String(DefaultAccountName)),
      snapshotFolder(defaultSnapshotFolder())
{
}

QString PTZAccount::typeText() const
{
    return isAdmin() ? QStringLiteral("Admin") : QStringLiteral("User");
}

QString PTZAccount::defaultSnapshotFolder()
{
    const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    // A system without a Documents location still gets a usable folder.
    const QString base =
        documents.isEmpty() ? QDir::homePath() + QStringLiteral("/Documents") : documents.first();
    return base + QStringLiteral("/Braxel/Vantiro/Picture/");
}
