#pragma once

#include "CgiErrorMsg.h"
#include "CgiLinkData.h"
#include "CgiReplyData.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QNetworkReply>
#include <QThread>

#include <atomic>

class QNetworkAccessManager;

// The thread that sends every request of the sender road: takes requests from
// its queue in order, builds each kind's HTTP request for the camera's command
// dialect, sends it through the one network manager of the current run, and
// tells the receiver which reply belongs to which link id and what each reply
// brought. A request that cannot be sent becomes an error record at once.
//
// One run lives until the front end clears the run flag (about every 20 s).
// A renewal is not the camera's answer, so it never ends a request with a
// failure: queries still running then are withdrawn and sent again first
// thing by the next run, and commands still running (reboot, factory reset,
// which may already have acted) are waited for on the old manager before the
// run ends. Only a request past the stale age is cut off, as the sweep would
// cut it. Idle, the thread sleeps in its event loop.
//
// Wiring to the receiver (which lives on a thread of its own):
// emitLinkIdDataMap -> handleLinkIdDataMap, replyCgiNetworkReply ->
// makeReplyLink, replyCgiReplyData -> handleReplyData, replyCgiWithdrawn ->
// handleWithdrawnReply, emitSenderError -> handleSenderError,
// emitResetNetworkReady -> handleSenderResetNetwork, and back
// emitRemoveLinkId -> handleRemoveLinkId, replyCgiFinished ->
// handleFinishedLinkId. The manager itself is never handed out: its replies
// belong to this thread and die with it.
class CgiSenderHandler : public QThread
{
    Q_OBJECT

public:
    // The front end's intervals: the network manager is renewed this long
    // after it is ready, and the sweep runs this often. Both are the front
    // end's timers, so tests can shorten them.
    static constexpr int DefaultRenewalMs = 20000;
    static constexpr int DefaultSweepIntervalMs = 10000;
    static constexpr int DefaultStaleAgeMs = 20000;
    // A camera answer larger than this is cut off; the request then ends as cancelled.
    static constexpr qint64 MaxReplyBytes = CgiReplyData::MaxBodyBytes;

    explicit CgiSenderHandler(const QString &callerName, QObject *parent = nullptr);
    ~CgiSenderHandler() override;

    // Front end's thread.
    void enqueue(const CgiLinkData &cgiLinkData);
    void setSendEnabled(bool enabled);
    // Clearing it ends the current run.
    void setRunFlag(bool run);
    // Ends the run for good, waits for the thread, empties the in-flight table.
    void stop();
    // Age after which the sweep drops a record (and aborts its running reply).
    void setStaleAgeMs(int ms) { staleAgeMs.store(ms); }
    int getStaleAgeMs() const { return staleAgeMs.load(); }

    bool hasNetworkManager() const { return networkManager.load() != nullptr; }
    int queuedCount() const;
    int inFlightCount() const;

public slots:
    void handleRemoveLinkId(qlonglong linkId);
    void handleFinishedLinkId(qlonglong linkId, QDateTime itemFinish);
    // The time-out sweep (front end's timer).
    void handleTimeOutCgi();

signals:
    void emitNetworkObjReady();
    void emitLinkIdDataMap(CgiLinkData cgiLinkData);
    void replyCgiNetworkReply(QNetworkReply *replyCgiLink, qlonglong linkId);
    // A reply of this sender finished (or was aborted): its data, read on the
    // sender thread. Follows the reply's replyCgiNetworkReply.
    void replyCgiReplyData(CgiReplyData replyData);
    // A query cut short by a network renewal: the receiver forgets this reply
    // without a result; the request is sent again under the same link id.
    void replyCgiWithdrawn(QNetworkReply *replyCgiLink, qlonglong linkId);
    void emitSenderError(CgiLinkData cgiLinkData, CgiErrorMsg errorMessage);
    void emitResetNetworkReady();

protected:
    void run() override;

private slots:
    void doResetNetworkObj();

private:
    // Sender thread only.
    void drainOne();
    void handleSendCGI(CgiLinkData &cgiLinkData);
    void sendError(const CgiLinkData &cgiLinkData, int code, const QString &builderName,
                   const QString &logTemplate);
    void onReplyFinished(QNetworkReply *reply);
    void abortLinks(const QList<qint64> &linkIds);
    // End of a run (not a stop): running queries go back to the head of the
    // queue, running commands are waited for, each at most until its stale age.
    void requeueRunningQueries();
    void finishRunningCommands();
    bool hasRunningCommand() const;
    // Aborts the running commands past the stale age; the time until the next
    // one comes of age, or -1 when none is left.
    qint64 abortCommandsPastAge();
    void cancelRunningReplies();
    // Caller holds the queue lock.
    void scheduleDrainLocked();

    std::atomic<QNetworkAccessManager *> networkManager{nullptr};
    QString callerName;
    std::atomic<bool> runFlag{false};
    std::atomic<bool> stopping{false};
    // How long stop() waits before it logs that the thread is still running.
    static constexpr qint64 stopReportMs = 2000;
    std::atomic<bool> sendEnabled{false};
    std::atomic<int> staleAgeMs{DefaultStaleAgeMs};

    mutable QMutex queueMutex; // guards cgiQueue, pump and drainScheduled
    QList<CgiLinkData> cgiQueue;
    QObject *pump = nullptr; // lives on the sender thread during a run
    bool drainScheduled = false;

    mutable QMutex sentMutex; // guards sentCgiMap
    QMap<qint64, CgiLinkData> sentCgiMap;

    // Replies of the current run still waiting for their result (sender thread).
    struct RunningRequest
    {
        qint64 linkId = 0;
        int cgiType = 0;
        QElapsedTimer age; // the request's own, started when it was built
    };
    QHash<QNetworkReply *, RunningRequest> runReplies;
    // The run's end waits for its running commands (sender thread).
    bool waitingForCommands = false;

    // When the last network manager was destroyed (front end's thread).
    QDateTime resetTime;
};
