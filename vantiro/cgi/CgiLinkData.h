#pragma once

#include "CgiFunctionType.h"
#include "PTZDevice.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMetaType>
#include <QString>

class QNetworkReply;

// One request on the sender road, named by its link id from the moment it is
// asked for until its result is delivered. Only the front end builds one; the
// sender and the receiver keep copies.
class CgiLinkData
{
public:
    CgiLinkData() = default;
    // As the front end builds it: begun now, no reply yet, not finished.
    CgiLinkData(qint64 id, CGI_FUNCTION_TYPE type, const PTZDevice &target, const QString &arg,
                bool fromTimer)
        : linkId(id), cgiType(type), device(target), cgiArg(arg), itemBegin(QDateTime::currentDateTime()),
          setFromTimer(fromTimer)
    {
        age.start();
    }

    qint64 linkId = 0;
    int cgiType = CGI_DEVICE_INFO;
    PTZDevice device;
    QNetworkReply *replyCgiLink = nullptr;
    QString cgiArg;
    QDateTime itemBegin;
    QDateTime itemFinish;
    bool setFromTimer = false;
    // Started with itemBegin; time-out sweeps measure on it so that a change of
    // the wall clock neither expires nor keeps a request.
    QElapsedTimer age;

    // Milliseconds since the request was built; -1 for a record never begun.
    qint64 ageMs() const { return age.isValid() ? age.elapsed() : -1; }
};

Q_DECLARE_METATYPE(CgiLinkData)
