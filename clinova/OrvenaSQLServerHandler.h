#pragma once

#include "MedicalRecord.h"
#include "SQLServerObject.h"
#include "SQLServerQueryInfo.h"
#include "SQLServerReplyInfo.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <functional>

class QSqlQuery;

// The ventilator-record reader: a worker thread that answers queued requests
// (camera, chart number) one at a time in arrival order. For each it opens a
// fresh connection, selects the patient's rows of the record table, picks the
// latest by data_time and replies with the record text, the camera-view text
// and the red-warning flag, or with a failure code and message. Every request
// taken from the queue gets exactly one reply (replyConnectSQLServerState,
// emitted on the worker thread). The adapter owns the one process-wide
// instance (TemplateUtil<OrvenaSQLServerHandler>).
//
// Threads: construction, enqueueQuery and destruction in the adapter's thread;
// the connection, the statement and the texts on the worker thread only.
// queueMutex guards the queue and the stop request; it is never held while the
// database is used or a reply is emitted.
class OrvenaSQLServerHandler : public SQLServerObject
{
    Q_OBJECT

public:
    // How long the destructor lets the request in hand finish before it logs
    // that it is still waiting.
    static constexpr int DefaultStopGraceMs = 1000;

    // See SQLServerObject for the parameters. Registers the meta-types of the
    // reply; the connection itself is registered by the worker.
    explicit OrvenaSQLServerHandler(const QStringList &parameters, QObject *parent = nullptr);
    // Stops the loop, waits for the request in hand (its reply is still
    // emitted), drops the requests still queued without a reply and removes the
    // connection. Never ends the thread forcibly: past the grace it logs at
    // level 2 and waits on (the ODBC time-outs bound the statement).
    ~OrvenaSQLServerHandler() override;

    // Appends a request; every call yields one reply later, duplicates too.
    // Any thread.
    void enqueueQuery(int did, QString chartNo);

    void setStopGraceMs(int ms) { stopGraceMs = ms; }

    // For checks: requests not yet taken, whether the loop runs, and how often
    // the idle worker has woken up.
    int pendingCount() const;
    bool isLoopRunning() const { return running; }
    int wakeupCount() const { return wakeups; }

    // The select list: the 84 column names joined by commas.
    static QString recordColumns();
    static QString medicalRecordText(const MedicalRecord &record);
    static QString cameraViewText(const MedicalRecord &record);

signals:
    void replyConnectSQLServerState(SQLServerReplyInfo sqlServerReplyInfo);

protected:
    void run() override;

private:
    using RowVisitor = std::function<void(const MedicalRecord &)>;

    // Answers one request with exactly one reply.
    void processQuery(SQLServerQueryInfo request);
    // The latest row of the chart number into record; NoData when no row has a
    // data_time.
    int queryLatestRecord(QString chartNo, MedicalRecord &record);
    // Opens a fresh connection, selects the chart number's rows (bound, never
    // pasted into the statement) and hands each to visit in the order the server
    // returns them; NoData when there was none.
    int queryMedicalRecord(QString chartNo, const RowVisitor &visit);
    // The two log lines of a failed statement; NoConnection when the link is
    // gone, else StatementFailed.
    int statementFailed(QSqlQuery &query);
    // After a failed statement: whether the link still answers.
    bool linkAnswers();
    // The text of every column of the current row (NULL gives "").
    static void readRecord(QSqlQuery &query, MedicalRecord &record);

    std::atomic<bool> running{false};
    std::atomic<int> wakeups{0};
    QList<SQLServerQueryInfo> queue;
    mutable QMutex queueMutex;
    QWaitCondition queueCondition;
    bool stopRequested = false; // under queueMutex
    int stopGraceMs = DefaultStopGraceMs;
};
