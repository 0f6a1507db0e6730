/*
 * Answers chart-number requests from a SQL Server table on a worker thread. enqueueQuery adds to a
 * queue under a mutex and wakes the loop in run, which takes one request, releases the mutex and
 * passes it to processQuery. From there queryLatestRecord drives queryMedicalRecord, which feeds
 * rows to a visitor that keeps the latest, and the outcome leaves as a signal. The connection is
 * registered, used and removed inside run, because Qt ties a database connection to the thread
 * that created it. The destructor has to join the thread before the queue, mutex and condition go
 * away.
 */
#include "OrvenaSQLServerHandler.h"

#include "MedicalLog.h"
#include "MedicalRecordFormat.h"
#include "MedicalResultCode.h"

#include <HeldFolder.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QMetaType>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
QString method(const char *name)
{
    return QStringLiteral("OrvenaSQLServerHandler::") + QLatin1String(name);
}
} // namespace

OrvenaSQLServerHandler::OrvenaSQLServerHandler(const QStringList &parameters, QObject *parent)
    : SQLServerObject(parameters, parent)
{
    // The reply is emitted on the worker thread, and a queued connection can carry an argument
    // only if its type is registered by name.
    qRegisterMetaType<int>("int");
    qRegisterMetaType<QString>("QString");
    qRegisterMetaType<QDateTime>("QDateTime");
    qRegisterMetaType<SQLServerReplyInfo>("SQLServerReplyInfo");
}

OrvenaSQLServerHandler::~OrvenaSQLServerHandler()
{
    {
        // Setting the flag under the mutex closes the gap between the worker's test and its wait;
        // otherwise the wake-up could fall in between and the worker would sleep on. isLoopRunning
        // reports false from here, even while a last request is still being finished.
        QMutexLocker lock(&queueMutex);
        stopRequested = true;
        running = false;
    }
    queueCondition.wakeAll();
    if (!wait(QDeadlineTimer(stopGraceMs))) {
        // A statement is still running. Ending the thread forcibly could leave
        // the driver and its locks half way; the ODBC time-outs bound the wait.
        medicalLog(2, QStringLiteral("%1 ; isRunning, waiting for the running statement to end")
                          .arg(method("~OrvenaSQLServerHandler")));
        wait();
    }
    {
        QMutexLocker lock(&queueMutex);
        queue.clear();
    }
    disconnect();
}

void OrvenaSQLServerHandler::enqueueQuery(int did, QString chartNo)
{
    {
        QMutexLocker lock(&queueMutex);
        queue.append({did, chartNo});
    }
    // Woken after the mutex is released, so the worker does not run straight into a held lock. If
    // it is busy the wake-up reaches nobody, but nothing is lost, as the loop tests the queue
    // before it waits.
    queueCondition.wakeOne();
}

int OrvenaSQLServerHandler::pendingCount() const
{
    QMutexLocker lock(&queueMutex);
    return queue.size();
}

QString OrvenaSQLServerHandler::recordColumns()
{
    return MedicalRecordFormat::recordColumns();
}

QString OrvenaSQLServerHandler::medicalRecordText(const MedicalRecord &record)
{
    return MedicalRecordFormat::medicalRecordText(record);
}

QString OrvenaSQLServerHandler::cameraViewText(const MedicalRecord &record)
{
    return MedicalRecordFormat::cameraViewText(record);
}

void OrvenaSQLServerHandler::run()
{
    {
        QMutexLocker lock(&queueMutex);
        // Covers a destructor that ran before the thread got going. Testing the stop and setting
        // running under one lock keeps this from overwriting the destructor's false.
        if (stopRequested)
            return;
        running = true;
    }
    registerConnection();
    // One probe at the start, neither logged nor reported: it loads the
    // driver before the first request needs it.
    if (database.isValid() && !database.isOpen() && database.open())
        database.close();

    for (;;) {
        SQLServerQueryInfo request;
        {
            QMutexLocker lock(&queueMutex);
            // A loop, because wait may return without a new request. An idle worker that gets one
            // request wakes, counts 1, finds the queue filled and goes on. A stop wins over
            // requests still queued.
            while (!stopRequested && queue.isEmpty()) {
                queueCondition.wait(&queueMutex);
                ++wakeups;
            }
            if (stopRequested)
                break;
            request = queue.takeFirst();
        }
        processQuery(request);
        // Whatever the driver posted to this thread.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    }
    removeConnection();
}

void OrvenaSQLServerHandler::processQuery(SQLServerQueryInfo request)
{
    SQLServerReplyInfo reply;
    reply.queryTime = QDateTime::currentDateTime();
    reply.did = request.did;
    MedicalRecord record;
    reply.resultCode = queryLatestRecord(request.chartNo, record);
    switch (reply.resultCode) {
    case MedicalResultCode::Success:
        reply.medicalRecordText = MedicalRecordFormat::medicalRecordText(record);
        reply.cameraViewText = MedicalRecordFormat::cameraViewText(record);
        reply.needRedWarning = MedicalRecordFormat::needRedWarning(record);
        break;
    case MedicalResultCode::NoConnection:
        reply.medicalRecordText = tr("Connect Orvena SQL Server failed!");
        break;
    case MedicalResultCode::NoData:
        reply.medicalRecordText = tr("No data exist!");
        break;
    default:
        reply.medicalRecordText = tr("Execute SQL failed!");
        break;
    }
    // Failures show their message in both texts and raise the red warning, so a camera without
    // data never looks normal.
    if (reply.resultCode != MedicalResultCode::Success) {
        reply.cameraViewText = reply.medicalRecordText;
        reply.needRedWarning = true;
    }
    emit replyConnectSQLServerState(reply);
}

int OrvenaSQLServerHandler::queryLatestRecord(QString chartNo, MedicalRecord &record)
{
    MedicalRecord chosen;
    // The visitor keeps one candidate while the rows stream past, so the full result is never held
    // in memory. record is written only on success.
    const int code = queryMedicalRecord(
        chartNo, [&chosen](const MedicalRecord &row) { MedicalRecordFormat::offerLatest(row, chosen); });
    if (code != MedicalResultCode::Success)
        return code;
    // Rows came back, but none says when it was taken: there is no latest one.
    if (chosen.dataTime().isEmpty())
        return MedicalResultCode::NoData;
    record = chosen;
    return MedicalResultCode::Success;
}

int OrvenaSQLServerHandler::queryMedicalRecord(QString chartNo, const RowVisitor &visit)
{
    if (!isValid() || !database.isValid())
        return MedicalResultCode::NoConnection;
    // A table name cannot be bound as a parameter and goes into the statement text, so it is
    // checked first.
    if (!MedicalRecordFormat::isUsableTableName(tableName)) {
        medicalLog(2, QStringLiteral("%1 ; sqlErrLog, table name [%2] is not a plain SQL name, no query")
                          .arg(method("queryMedicalRecord"), HeldFolder::printableName(tableName)));
        return MedicalResultCode::StatementFailed;
    }
    // A link that dropped while idle can still report itself open, hence the reconnect for each
    // request. The connection stays open on return; linkAnswers needs it after a failure.
    if (database.isOpen())
        database.close();
    if (!database.open())
        return MedicalResultCode::NoConnection;

    QSqlQuery query(database);
    // Has to be set before prepare; the rows are read once, front to back, so the driver need not
    // cache them.
    query.setForwardOnly(true);
    const QString statement = QStringLiteral("SELECT %1 FROM %2 WHERE patient_id = ?")
                                  .arg(MedicalRecordFormat::recordColumns(), tableName);
    bool ok = query.prepare(statement);
    if (ok) {
        query.addBindValue(chartNo);
        ok = query.exec();
    }
    if (!ok)
        return statementFailed(query);
    int rows = 0;
    // Reused for each row, since readRecord overwrites every column; a visitor must copy what it
    // wants to keep. If the link breaks after three rows, visit has run three times, yet the call
    // returns a failure and queryLatestRecord drops its candidate.
    MedicalRecord record;
    while (query.next()) {
        readRecord(query, record);
        visit(record);
        ++rows;
    }
    // A link that breaks while the rows arrive ends next() early with an error.
    if (query.lastError().isValid())
        return statementFailed(query);
    return rows > 0 ? MedicalResultCode::Success : MedicalResultCode::NoData;
}

int OrvenaSQLServerHandler::statementFailed(QSqlQuery &query)
{
    // Copied first, because clear discards the error together with the statement. Clearing also
    // frees the connection for the probe in linkAnswers, as SQL Server by default allows one
    // active result per connection.
    const QSqlError error = query.lastError();
    query.clear();
    medicalLog(
        2, QStringLiteral("%1 ; sqlErrLog, Query %2 failed").arg(method("queryMedicalRecord"), tableName));
    medicalLog(2, QStringLiteral("%1 ; sqlErrLog, errorText [%2] ")
                      .arg(method("queryMedicalRecord"), HeldFolder::printableName(error.text())));
    // QODBC reports a broken link as a statement error, so ask the link.
    if (error.type() == QSqlError::ConnectionError || !linkAnswers())
        return MedicalResultCode::NoConnection;
    return MedicalResultCode::StatementFailed;
}

bool OrvenaSQLServerHandler::linkAnswers()
{
    QSqlQuery probe(database);
    return probe.exec(QStringLiteral("SELECT 1")) && probe.next();
}

void OrvenaSQLServerHandler::readRecord(QSqlQuery &query, MedicalRecord &record)
{
    // Read by position, so the order of recordColumns must match the order of MedicalRecord's
    // values.
    for (int column = 0; column < MedicalRecord::ColumnCount; ++column) {
        const QVariant value = query.value(column);
        // A NULL number would otherwise read as "0".
        record.values[column] = value.isNull() ? QString() : value.toString();
    }
}
