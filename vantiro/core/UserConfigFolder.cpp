/*
 * Decides where Qt's user-scope settings may be written. usable() runs the folder check and
 * remembers the path that passed; keepQtWritesPrivate() acts on the answer, falling back from the
 * configuration folder to the program's own and last to a path that cannot be created.
 */
#include "UserConfigFolder.h"

#include "AppLog.h"
#include "DataFolder.h"

#include <CheckedFolder.h>

#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

namespace {
QBasicMutex mutex;
QString usableFolder; // the folder that passed last
QString refusalSaid;  // the refusal logged last
} // namespace

QString UserConfigFolder::path()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

bool UserConfigFolder::usable()
{
    const QString folder = path();
    QString said;
    {
        QMutexLocker lock(&mutex);
        // The path itself is remembered, so a changed path is checked anew; a refusal does not
        // stick, and the next call tries again.
        if (!usableFolder.isEmpty() && usableFolder == folder)
            return true;
        const CheckedFolder checked = CheckedFolder::reach(folder, QStringLiteral("Braxel"));
        if (checked.isValid()) {
            usableFolder = folder;
            lock.unlock();
            for (const QString &change : checked.changesSaid())
                appLog(2, QStringLiteral("UserConfigFolder::usable ; %1").arg(change));
            return true;
        }
        // The same refusal in a row is logged once; a different one is logged again.
        if (refusalSaid != checked.problem()) {
            refusalSaid = checked.problem();
            said = refusalSaid;
        }
    }
    if (!said.isEmpty())
        appLog(
            2,
            QStringLiteral("UserConfigFolder::usable ; %1: the configuration folder is not used").arg(said));
    return false;
}

void UserConfigFolder::keepQtWritesPrivate()
{
    if (usable()) {
        // QSettings objects that already exist keep their old path, so this has to run before the
        // ones it should affect are made.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path());
        return;
    }
    const CheckedFolder own = DataFolder::reach(QStringLiteral("QtSettings"));
    if (own.isValid()) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, own.path());
        return;
    }
    // Nowhere safe: a folder nobody, root included, can make, so Qt writes
    // nothing.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null/Vantiro"));
    appLog(2, QStringLiteral("UserConfigFolder::keepQtWritesPrivate ; %1: Qt's own settings are not kept")
                  .arg(own.problem()));
}
