#include "WebEngineSandbox.h"

#include <AppLog.h>

#include <QFile>
#include <QList>
#include <QtGlobal>

#include <unistd.h>

bool WebEngineSandbox::switchOffForRoot()
{
    // Chromium looks at the real and at the effective user.
    if (getuid() != 0 && geteuid() != 0)
        return false;
    // Set by the user (to anything): Qt WebEngine only asks whether it is set.
    if (qEnvironmentVariableIsSet(variableName()))
        return false;
    return qputenv(variableName(), QByteArrayLiteral("1"));
}

QString WebEngineSandbox::rootKind(const QByteArray &uidMap)
{
    // Each line: first uid inside, first uid outside, count. The machine's
    // own namespace maps every uid to itself; "unshare -r" and the like map
    // uid 0 to the uid of the user who made the namespace.
    for (const QByteArray &line : uidMap.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() != 3)
            continue;
        bool ok[3] = {};
        const quint64 inside = fields.at(0).toULongLong(&ok[0]);
        const quint64 outside = fields.at(1).toULongLong(&ok[1]);
        const quint64 count = fields.at(2).toULongLong(&ok[2]);
        if (!ok[0] || !ok[1] || !ok[2] || inside != 0 || count == 0)
            continue;
        if (outside == 0 && count == 4294967295ULL)
            return QStringLiteral("root");
        // The uid in the namespace above, which may itself be a user namespace.
        return QStringLiteral("uid 0 in a user namespace (uid %1 outside)").arg(outside);
    }
    // No user namespaces in this kernel: the only root there is.
    return QStringLiteral("root");
}

void WebEngineSandbox::logSwitchedOff()
{
    QFile map(QStringLiteral("/proc/self/uid_map"));
    const QByteArray uidMap = map.open(QIODevice::ReadOnly) ? map.readAll() : QByteArray();
    appLog(4, QStringLiteral("main ; running as %1: Qt WebEngine's sandbox is switched off "
                             "(%2=1) for the privacy page and the camera web pages")
                  .arg(rootKind(uidMap), QLatin1String(variableName())));
}
