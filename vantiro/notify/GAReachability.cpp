/*
 * Remembers which statistics servers are silent, so that an outage is logged when it begins and
 * when it ends.
 */
#include "GAReachability.h"

#include <AppLog.h>

#include <QUrl>

namespace {
const QString Where = QStringLiteral("GoogleAnalyticsManager");
}

QString GAReachability::serverOf(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString();
}

void GAReachability::noAnswer(const QUrl &url, const QString &reason)
{
    const QString server = serverOf(url);
    {
        QMutexLocker lock(&mutex);
        // Test and insert share one lock, so of several uploads failing together only one logs.
        if (unreachable.contains(server))
            return;
        unreachable.insert(server);
    }
    appLog(4, QStringLiteral("%1 ; statistics server %2 cannot be reached (%3) ; further failures are not "
                             "logged until it answers")
                  .arg(Where, server, reason));
}

void GAReachability::answered(const QUrl &url)
{
    const QString server = serverOf(url);
    {
        QMutexLocker lock(&mutex);
        // False for a server not in the set, so ordinary successes log nothing.
        if (!unreachable.remove(server))
            return;
    }
    appLog(4, QStringLiteral("%1 ; statistics server %2 answers again").arg(Where, server));
}
