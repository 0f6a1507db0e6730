#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

class QNetworkReply;

// Everything the receiver needs from a finished network reply, read on the
// thread that owns the reply. The receiver works on this copy only, so a reply
// that dies with its network manager can never be read after it is gone.
class CgiReplyData
{
public:
    // Reads status, reason, error, URL parts and the whole body. Must run on
    // the reply's own thread while the reply is alive. A body above
    // maxBodyBytes (when not negative) is not read and the record reads as
    // cancelled.
    static CgiReplyData fromReply(QNetworkReply *reply, qint64 maxBodyBytes = MaxBodyBytes);
    // Camera answers are a few hundred bytes; anything above this is refused.
    static constexpr qint64 MaxBodyBytes = 1024 * 1024;

    QNetworkReply *reply = nullptr; // identity for matching only; never dereferenced
    int httpStatusCode = 0;         // 0 when the reply had none
    QString httpReason;
    int networkError = 0;
    QString errorString;
    QString host;
    QString path; // path of the URL, without its query (which may hold a password)
    QByteArray body;
};

Q_DECLARE_METATYPE(CgiReplyData)
