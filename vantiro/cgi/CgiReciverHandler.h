#pragma once

#include "CgiErrorMsg.h"
#include "CgiFunctionType.h"
#include "CgiLinkData.h"
#include "CgiReplyData.h"
#include "PTZDevice.h"

#include <QDateTime>
#include <QMap>
#include <QMutex>
#include <QNetworkReply>
#include <QObject>
#include <QSet>

// Turns the replies of the sender road into results: matches each reply to
// its request, fills a CgiErrorMsg, runs the kind's reader over the answer and
// emits one replyCgiResult per request. Lives on a thread of its own; every
// connection into it is queued.
class CgiReciverHandler : public QObject
{
    Q_OBJECT

public:
    explicit CgiReciverHandler(const QString &callerName, QObject *parent = nullptr);
    ~CgiReciverHandler() override;

    int pendingCount() const;
    int replyLinkCount() const;

public slots:
    void handleLinkIdDataMap(CgiLinkData cgiLinkData);
    void makeReplyLink(QNetworkReply *replyCgiLink, qlonglong linkId);
    // A finished reply as the sender read it on its own thread.
    void handleReplyData(CgiReplyData replyData);
    // A finished reply handed over directly; it must live on this thread (or
    // stay alive until this returns). Read here, then deleted later.
    void handleNetworkReply(QNetworkReply *reply);
    // A query the sender cut short at a network renewal and sends again: its
    // reply is forgotten without a result (the renewal is no answer of the camera).
    void handleWithdrawnReply(QNetworkReply *replyCgiLink, qlonglong linkId);
    void handleSenderError(CgiLinkData cgiLinkData, CgiErrorMsg errorMessage);
    void getNetDataError(QNetworkReply::NetworkError error);
    void handleTimeOutCgi();
    void handleSenderResetNetwork();

signals:
    void replyCgiResult(CGI_FUNCTION_TYPE cgiType, PTZDevice device, CgiErrorMsg cgiErrorMsg,
                        qlonglong linkId);
    void replyCgiFinished(qlonglong linkId, QDateTime itemFinish);
    void emitRemoveLinkId(qlonglong linkId);

private:
    void removeCgiData(qint64 linkId);
    void removeReplyData(QNetworkReply *reply);
    void logNetError(qint64 linkId, int error);
    // The kinds' readers; true when the answer was understood.
    bool replyGetDeviceInfo(const QString &text, CgiLinkData &record);
    bool replyAuthorization(const CgiReplyData &data, const CgiLinkData &record);
    bool parseStreamReply(const QString &text, CgiLinkData &record);
    bool replyNDIInfo(const QString &text, CgiLinkData &record, bool *refused);
    bool replyGetFrameRate(const QString &text, CgiLinkData &record);

    QString callerName;
    QMap<qint64, CgiLinkData> cgiDataMap;
    QMap<QNetworkReply *, qint64> cgiReplyIDMap;
    mutable QMutex linkMutex;  // guards cgiDataMap; taken before replyMutex
    mutable QMutex replyMutex; // guards cgiReplyIDMap
    // Link ids held when the last reset came. One still held at the next reset
    // outlived a whole network renewal: its reply is gone, so it is forgotten
    // there (without a result: a renewal is no answer of the camera).
    QSet<qint64> heldAtLastReset;
};
