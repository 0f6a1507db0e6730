#pragma once

#include <QMutex>
#include <QSet>
#include <QString>

class QUrl;

// Whether each statistics server answered the last upload sent to it. A
// server that cannot be reached (a camera network without internet) is
// logged once when that begins and once when it answers again, not at every
// event: it is no fault of the program. Shared by the uploads of one manager.
class GAReachability
{
public:
    // An upload to `url` got no answer from its server, for `reason`.
    void noAnswer(const QUrl &url, const QString &reason);
    // The server of `url` answered, whether with success or an error status.
    void answered(const QUrl &url);

private:
    // "scheme://host:port": no path, and never the query with its secret.
    static QString serverOf(const QUrl &url);

    QMutex mutex;
    QSet<QString> unreachable;
};
