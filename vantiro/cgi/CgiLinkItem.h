#pragma once

#include "CgiErrorMsg.h"
#include "CgiFunctionType.h"
#include "PTZDevice.h"

#include <QMutex>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <memory>

class QHttpMultiPart;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// A fresh outcome record: no status (-1), no texts, no error, nothing recorded.
CgiErrorMsg makeCgiErrorMsg();

// Carries one HTTP CGI request to one camera on a thread of its own, with its
// own network access manager and time-out, and reports exactly one result.
//
// The item object lives on the thread that created it (the front end's); the
// manager, the reply and the timers live on the item's thread, whose event
// loop drives them. The one result is claimed atomically by whichever comes
// first: the reply, a time-out, an error of the item, or cancel().
class CgiLinkItem : public QThread
{
    Q_OBJECT

public:
    // Default time-outs; each can be changed per item before start (tests).
    static constexpr int DefaultRequestTimeoutMs = 30000;
    static constexpr int DefaultUploadSilenceTimeoutMs = 120000;
    static constexpr int DefaultResponseAfterUploadTimeoutMs = 120000;
    static constexpr qint64 DefaultExpiryMs = 3600000;

    // The pipeline's own codes for failures that never reached the network.
    static constexpr int TimeoutErrorCode = 4;       // QNetworkReply::TimeoutError
    static constexpr int CancelledErrorCode = 5;     // QNetworkReply::OperationCanceledError
    static constexpr int UnsupportedModelCode = 403; // QNetworkReply::ServiceUnavailableError
    static constexpr int ContentErrorCode = 299;     // QNetworkReply::UnknownContentError
    static constexpr int AuthFailedCode = 204;       // QNetworkReply::AuthenticationRequiredError

    // owner receives results in handleCgiResult(CGI_FUNCTION_TYPE,PTZDevice,CgiErrorMsg,qint64)
    // and progress in getUploadProgressValue(qint64,int) when it has such slots.
    CgiLinkItem(CGI_FUNCTION_TYPE cgiType, const PTZDevice &device, const QString &cgiArg, QObject *owner,
                int idleSleepMs, bool setFromTimer);
    ~CgiLinkItem() override;

    // Starts the thread, which sends the request. An item runs at most once.
    void startCgiLinkItem();
    // The audio clip of CGI_SEND_RECORDING_DATA; call before start.
    void setRecordingData(const char *data, int length);
    void setRecordingData(const QByteArray &data);

    // Time-outs in milliseconds; call before start.
    void setTimeouts(int requestMs, int uploadSilenceMs, int responseAfterUploadMs);
    void setExpiryMs(qint64 ms);

    qint64 getLinkId() const { return linkId; }
    CGI_FUNCTION_TYPE getCgiType() const { return cgiType; }
    // "<did>[<kind>]": the key under which the front end indexes its items.
    QString describe() const;
    // The result has been emitted. (Hides QThread::isFinished(), which tells
    // whether the thread has ended; use isRunning() or wait() for that.)
    bool isFinished() const;
    void markFinished();
    // No progress for the expiry age, or marked finished.
    bool isExpired() const;
    // Stops the loop and disconnects the owner; no signal reaches it afterwards.
    void detachOwner();

    // Retires the item: when no result was emitted yet, the result is a
    // cancelled one (OperationCanceledError, 5) carrying reason as its text.
    // Any thread. Returns whether this call produced the result.
    bool cancel(const QString &reason = QStringLiteral("Cancelled"));
    // Asks the thread to end and waits up to ms for it; false when it still runs.
    bool stopAndWait(int ms);

    // The request the send step would issue for this kind and device, built
    // without sending; unsupported is set when the model has no such command.
    struct PlannedRequest
    {
        enum Method
        {
            None,
            Get,
            Post
        };
        Method method = None;
        bool withAuth = false;
        bool unsupported = false;
        QString path; // appended to "http://<ip>:<port>"
        QString callerName;
    };
    static PlannedRequest planRequest(CGI_FUNCTION_TYPE cgiType, const PTZDevice &device);
    // A URL fit for a log line: passwords and secret query values "***".
    static QString loggableUrl(const QUrl &url);
    // text with every spelling of url replaced by loggableUrl(url).
    static QString redactUrlIn(const QString &text, const QUrl &url);
    // Percent of bytesSent in bytesTotal, halves away from zero; 0 when the total is unknown.
    static int progressPercent(qint64 bytesSent, qint64 bytesTotal);
    // The name of QNetworkReply's enumerator for code, or "" when it has none.
    static QString networkErrorName(int code);

signals:
    void replyCgiResult(CGI_FUNCTION_TYPE type, PTZDevice device, CgiErrorMsg error, qint64 linkId);
    void popUploadProgressValue(qint64 linkId, int percent);
    void cgiFinishedItem(CGI_FUNCTION_TYPE type, PTZDevice device, CgiErrorMsg error, qint64 linkId);

public slots:
    // Kept for callers of the older interface; the item starts with startCgiLinkItem().
    void handleCgiCmd(qint64 startId);

protected:
    void run() override;

private:
    enum class Timer
    {
        Request,
        UploadSilence,
        Response
    };

    // Item thread.
    void sendByType();
    void sendCgiCommand(const PlannedRequest &plan);
    QHttpMultiPart *buildFileMultiPart(const QString &callerName, bool *failed);
    QHttpMultiPart *buildDataMultiPart();
    void handleReplyFinished(QNetworkReply *reply);
    void handleUploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void handleTimeout();
    void readReplyBody(QNetworkReply *reply, CgiErrorMsg &outcome, PTZDevice &target);
    void startTimer(Timer which);

    // Any thread: claims the one result; false when it was claimed before.
    bool claimResult();
    void emitResult(const CgiErrorMsg &outcome, const PTZDevice &target);
    void replyCgiError(const QString &callerName, int code, bool log);
    void replyUnsupportedModel(const QString &callerName);
    void logReplyError(const CgiErrorMsg &outcome, QNetworkReply *reply);
    int failureLogLevel() const { return setFromTimer ? 7 : 2; }
    void touch();
    void connectOwner();
    void disconnectOwner();

    const qint64 linkId;
    const CGI_FUNCTION_TYPE cgiType;
    PTZDevice device;   // item thread until the result, read-only afterwards
    const int deviceId; // for describe() on any thread
    const QString cgiArg;
    const bool setFromTimer;
    QPointer<QObject> owner;
    QMetaObject::Connection ownerResultConnection;
    QMetaObject::Connection ownerProgressConnection;

    int requestTimeoutMs = DefaultRequestTimeoutMs;
    int uploadSilenceTimeoutMs = DefaultUploadSilenceTimeoutMs;
    int responseAfterUploadTimeoutMs = DefaultResponseAfterUploadTimeoutMs;
    std::atomic<qint64> expiryMs{DefaultExpiryMs};
    int idleSleepMs = 100; // kept for the front end's cadence figures

    QByteArray recordingData;

    // Item thread only.
    QNetworkAccessManager *networkManager = nullptr;
    QNetworkReply *currentReply = nullptr;
    QTimer *timeoutTimer = nullptr;
    bool isUploadDone = false;

    mutable QMutex resultMutex; // guards errorMessage
    CgiErrorMsg errorMessage;
    std::atomic<bool> resultClaimed{false};
    std::atomic<bool> resultEmitted{false};
    std::atomic<bool> markedFinished{false}; // the front end may retire the item
    std::atomic<bool> started{false};
    std::atomic<bool> isTimeout{false};
    std::atomic<qint64> lastActivityNs{0};
};
