// The ventilator-record reader against real databases through their ODBC
// drivers: an SQLite file (SQLite3 ODBC driver) and a private PostgreSQL server
// started in the test's folder (psqlODBC). Rows, failures, queue order, the
// worker's threads and its shutdown.
#include "ClinovaTestKit.h"
#include "RecordTestLabels.h"

#include <MedicalRecord.h>
#include <MedicalRecordFormat.h>
#include <MedicalResultCode.h>
#include <OrvenaSQLServerHandler.h>
#include <PgTestCluster.h>
#include <SanitizedSlowdown.h>
#include <TestLogCapture.h>

#include <QHostAddress>
#include <QMutex>
#include <QScopedPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace Code = MedicalResultCode;

namespace {
// Reader texts as written in the source. checkFailure compares them exactly, in both text fields
// of a reply; with a translator installed the reader sends other texts, which translatedTexts
// spells out itself.
const QString NoDataText = QStringLiteral("No data exist!");
const QString NoConnectionText = QStringLiteral("Connect Orvena SQL Server failed!");
const QString StatementText = QStringLiteral("Execute SQL failed!");
// The %1 stands for the table name, so a count of this line holds for one table only.
const QString QueryFailedLine =
    QStringLiteral("2 OrvenaSQLServerHandler::queryMedicalRecord ; sqlErrLog, Query %1 failed");
// Ends at the opening bracket, because what follows comes from the database or its driver and
// differs between backends.
const QString ErrorTextLine =
    QStringLiteral("2 OrvenaSQLServerHandler::queryMedicalRecord ; sqlErrLog, errorText [");
// The failures test adds the table name and a closing bracket, which pins the refused name
// character for character.
const QString RefusedLine =
    QStringLiteral("2 OrvenaSQLServerHandler::queryMedicalRecord ; sqlErrLog, table name [");
// Expected once when a statement outlasts the stop grace, and not at all when an idle or unstarted
// reader is destroyed.
const QString StillRunningLine =
    QStringLiteral("2 OrvenaSQLServerHandler::~OrvenaSQLServerHandler ; isRunning");
// A NULL cell in a fixture row.
const QString Null;

// Guards messages, since Qt calls the message handler on whichever thread logs, the reader's
// worker included.
QMutex messagesMutex;
QStringList messages;
// Set by initTestCase and put back by cleanupTestCase; collectMessage passes every message on to
// it.
QtMessageHandler previousHandler = nullptr;

// Keeps a copy of each message for the checks in cleanup and forwards it, so the handler installed
// before still prints it.
void collectMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    {
        // The inner block releases the lock before the message is forwarded. The mutex is not
        // recursive, so a handler further down that logged something itself would otherwise
        // deadlock here.
        QMutexLocker lock(&messagesMutex);
        messages << text;
    }
    if (previousHandler)
        previousHandler(type, context, text);
}

// Returns a copy made under the lock, so the caller can loop over it while other threads go on
// logging.
QStringList collectedMessages()
{
    QMutexLocker lock(&messagesMutex);
    return messages;
}

// One database as the reader sees it.
struct Backend
{
    QString name;
    QString dsn;
    QString user;
    QString password;
    // Selects what only the server needs: the slow_records view in createTables and the casts in
    // insertRows.
    bool postgres = false;
    // Name of the test thread's own connection in Qt's registry. It differs from the reader's,
    // because a Qt connection may be used only by the thread that created it.
    QString fixture() const { return QStringLiteral("fixture_") + name; }
};

// A full row: every column "c<i>", the chart number, data_time, a marker in
// op_id and four good camera readings.
MedicalRecord fixtureRow(const QString &chart, const QString &dataTime, const QString &marker = QString())
{
    MedicalRecord row;
    // Fills every column first; the lines below then overwrite the columns that need a particular
    // value, so this loop must stay ahead of them.
    for (int column = 0; column < MedicalRecord::ColumnCount; ++column)
        row.values[column] = QStringLiteral("c%1").arg(column);
    row.values[MedicalRecord::DataTime] = dataTime;
    // Without a marker this is a null string, which insertRows stores as NULL and the record text
    // then shows as "op id:[]".
    row.values[1] = marker;
    row.values[MedicalRecord::PatientId] = chart;
    row.values[MedicalRecord::Fio2Analyzer] = QStringLiteral("21");
    row.values[MedicalRecord::PressurePeep] = QStringLiteral("5");
    row.values[MedicalRecord::Vt] = QStringLiteral("450");
    row.values[MedicalRecord::Mv] = QStringLiteral("7.2");
    return row;
}

// Names the columns that records_typed declares as DOUBLE PRECISION. createTables and insertRows
// both ask here, so the declared types and the casts stay in step.
bool isNumberColumn(int column)
{
    return column == MedicalRecord::Fio2Analyzer || column == MedicalRecord::PressurePeep ||
           column == MedicalRecord::Vt || column == MedicalRecord::Mv;
}
} // namespace

// Runs one reader at a time against fixture tables that live as long as the whole run. Each data
// row adds its own patients through the fixture connection, starts a reader with startHandler and
// judges the replies collected on the test's thread. The cleanup slot destroys the reader after
// every row, so checks on shutdown apply to all tests.
class TstOrvenaSQLServerHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void parameters_data();
    void parameters();
    void latestRow_data();
    void latestRow();
    void recordTextByteForByte_data();
    void recordTextByteForByte();
    void redWarning_data();
    void redWarning();
    void requestsInQueueOrder_data();
    void requestsInQueueOrder();
    void failures_data();
    void failures();
    void largeLogValue_data();
    void largeLogValue();
    void serverStoppedBetweenRequests();
    void linkBreaksDuringStatement();
    void silentServerEndsAtLoginTimeout();
    void destroyWhileStatementRuns();
    void destroyWithoutWork();
    void idleWorkerSleeps();
    void ownConnectionOnTheWorkerOnly();
    void translatedTexts();

private:
    // Sets backend from its name, or skips when PostgreSQL cannot run here.
    bool useBackend(const QString &name, Backend &backend);
    bool createTables(const Backend &backend);
    // Starts the stopped PostgreSQL server again and reconnects the fixture.
    bool restartServer();
    bool insertRows(const Backend &backend, const QString &table, const QList<MedicalRecord> &rows);
    int rowCount(const Backend &backend, const QString &table);
    // Gives "CH00001", "CH00002" and so on: the counter in base 10, padded with zeros to five
    // digits. Rows are never deleted between tests, so a fresh number is what keeps one test's
    // rows out of another's answer.
    QString newChart() { return QStringLiteral("CH%1").arg(++chartCounter, 5, 10, QLatin1Char('0')); }
    // A started reader on table of backend; replies collect in replies.
    OrvenaSQLServerHandler *startHandler(const Backend &backend, const QString &table,
                                         const QStringList &override = QStringList(), bool start = true);
    // The reply for a single request.
    SQLServerReplyInfo ask(int did, const QString &chart);
    bool waitForReplies(int count, int timeoutMs = 20000);
    // Statements of other sessions running on the PostgreSQL server whose text
    // contains part.
    int activeStatements(const QString &part);
    bool waitForActiveStatement(const QString &part);
    void checkFailure(const SQLServerReplyInfo &reply, int code, const QString &message);

    // Holds the SQLite file and the PostgreSQL server's data. It is declared before cluster, so it
    // is destroyed after it and the folder outlives the server.
    QTemporaryDir dir;
    Backend sqlite;
    Backend postgres;
    QScopedPointer<PgTestCluster> cluster;
    // Empty when PostgreSQL can run here; otherwise the reason, which USE_BACKEND shows in the
    // skip message.
    QString postgresUnavailable;
    TestLogCapture *capture = nullptr;
    std::unique_ptr<OrvenaSQLServerHandler> handler;
    // Receiver of the reader's replies. It lives in the test's thread, so a signal sent by the
    // worker is queued and the lambda runs here, and replies needs no lock. Nothing arrives until
    // the test's event loop turns.
    QObject replyContext;
    QList<SQLServerReplyInfo> replies;
    int chartCounter = 0;
};

void TstOrvenaSQLServerHandler::initTestCase()
{
    // Installed before anything else that might log; cleanupTestCase undoes these two steps in the
    // opposite order.
    previousHandler = qInstallMessageHandler(collectMessage);
    capture = new TestLogCapture();
    QVERIFY(dir.isValid());
    // Both databases are reached through this one Qt driver, so its absence is reported here by
    // name and not as a connection failure in each test.
    QVERIFY2(QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")), "Qt's ODBC driver (libqt5sql5-odbc)");

    sqlite.name = QStringLiteral("sqlite");
    sqlite.dsn = QStringLiteral("DRIVER={SQLite3};Database=%1/records.db").arg(dir.path());
    QVERIFY(createTables(sqlite));

    // When the server cannot run, postgres stays at its default values, and the tests that want it
    // skip themselves through USE_BACKEND.
    postgresUnavailable = PgTestCluster::unavailableReason();
    if (postgresUnavailable.isEmpty()) {
        cluster.reset(new PgTestCluster(dir.path()));
        // A server that should be able to run but does not start is a failure, not a reason to
        // skip.
        QVERIFY2(cluster->start(), qPrintable(cluster->errorString()));
        postgres.name = QStringLiteral("postgres");
        postgres.postgres = true;
        postgres.dsn = cluster->odbcConnectionString();
        postgres.user = cluster->role();
        postgres.password = cluster->password();
        QVERIFY(createTables(postgres));
    } else {
        qWarning("PostgreSQL rows are skipped: %s", qPrintable(postgresUnavailable));
    }
}

void TstOrvenaSQLServerHandler::cleanupTestCase()
{
    handler.reset();
    // If PostgreSQL never started, its backend has an empty name and fixture() yields "fixture_",
    // which was never registered, so contains() passes over it.
    for (const Backend *backend : {&sqlite, &postgres}) {
        if (QSqlDatabase::contains(backend->fixture())) {
            // The false keeps database() from opening a closed connection again. The handle is a
            // temporary that ends with this statement, so removeDatabase on the next line finds no
            // handle in use.
            QSqlDatabase::database(backend->fixture(), false).close();
            QSqlDatabase::removeDatabase(backend->fixture());
        }
    }
    if (cluster) {
        // The fixture connection was closed above, so the server is stopped without a session of
        // this test still open.
        QVERIFY(cluster->stop());
        cluster.reset();
    }
    delete capture;
    capture = nullptr;
    qInstallMessageHandler(previousHandler);
}

// Runs before every data row, so the counts and indexes a test uses start from zero.
void TstOrvenaSQLServerHandler::init()
{
    replies.clear();
    capture->clear();
    QMutexLocker lock(&messagesMutex);
    messages.clear();
}

// Runs after every data row, also after one that failed or was skipped, so the reader and a
// stopped server never carry over into the next row.
void TstOrvenaSQLServerHandler::cleanup()
{
    // Destroyed first, so that everything the worker logs while it ends is already collected when
    // the messages are searched below.
    handler.reset();
    // By the time its destructor returns, the reader must have taken its connection out of Qt's
    // registry.
    QVERIFY(!QSqlDatabase::contains(SQLServerObject::DefaultConnectionName));
    // The connection was never touched from the test's thread, and the worker
    // let go of every handle before removing it.
    for (const QString &message : collectedMessages()) {
        // A broad search on purpose of its wording: one message with "thread" in it, in upper or
        // lower case and from whatever source, fails the row. A new log text should avoid the
        // word.
        QVERIFY2(!message.contains(QLatin1String("thread"), Qt::CaseInsensitive), qPrintable(message));
        QVERIFY2(!message.contains(QLatin1String("still in use")), qPrintable(message));
    }
    // Brings the server back for the next row when a test has stopped it, even if that test failed
    // before its own restart.
    if (cluster && !cluster->isRunning())
        QVERIFY(restartServer());
}

// Returns false and logs the reason instead of using QVERIFY, which returns without a value and so
// does not fit a function returning bool. The other helpers that return bool do the same.
bool TstOrvenaSQLServerHandler::restartServer()
{
    if (!cluster->restart()) {
        qWarning("restart: %s", qPrintable(cluster->errorString()));
        return false;
    }
    // The fixture's session ended with the server.
    QSqlDatabase db = QSqlDatabase::database(postgres.fixture(), false);
    // close() drops the dead session but keeps the data source, user and password, so open() logs
    // in again with the same settings.
    db.close();
    return db.open();
}

bool TstOrvenaSQLServerHandler::useBackend(const QString &name, Backend &backend)
{
    // Only "postgres" is looked for; any other name gives the SQLite backend, so a mistyped name
    // in a data row would run against SQLite.
    if (name == QLatin1String("postgres")) {
        if (!postgresUnavailable.isEmpty())
            return false;
        backend = postgres;
    } else {
        backend = sqlite;
    }
    return true;
}

// A macro because QSKIP returns from the function it stands in, and from a helper the test itself
// would go on. It declares the backend variable in the caller's scope and expands to several
// statements, so it cannot be the body of an if without braces.
#define USE_BACKEND(name, backend)                                                                           \
    Backend backend;                                                                                         \
    if (!useBackend(name, backend))                                                                          \
        QSKIP(qPrintable(QStringLiteral("no PostgreSQL here: ") + postgresUnavailable));

// Opens the fixture connection and leaves it open under backend.fixture(), where insertRows and
// rowCount pick it up by name. The statements run in order, and the first that fails ends the
// set-up.
bool TstOrvenaSQLServerHandler::createTables(const Backend &backend)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), backend.fixture());
    db.setDatabaseName(backend.dsn);
    db.setUserName(backend.user);
    db.setPassword(backend.password);
    if (!db.open()) {
        qWarning("fixture connection: %s", qPrintable(db.lastError().text()));
        return false;
    }
    const QStringList &names = MedicalRecordFormat::columnNames();
    // Builds the column list of a CREATE TABLE. The omit index leaves one column out; -1 matches
    // no index and so keeps them all.
    auto columns = [&names](bool typed, int omit) {
        QStringList list;
        for (int column = 0; column < names.size(); ++column) {
            if (column == omit)
                continue;
            QString type = QStringLiteral("TEXT");
            // Typed tables differ in five columns only: the time and the four numbers. The rest
            // stay TEXT as in records.
            if (typed && column == MedicalRecord::DataTime)
                type = QStringLiteral("TIMESTAMP");
            else if (typed && isNumberColumn(column))
                type = QStringLiteral("DOUBLE PRECISION");
            list << names.at(column) + QLatin1Char(' ') + type;
        }
        return list.join(QStringLiteral(", "));
    };
    // In records every value comes back as the text that was stored. records_typed makes the
    // driver deliver times and numbers, and records_missing lacks the last column, so a statement
    // naming all columns fails on it.
    QStringList statements = {
        QStringLiteral("CREATE TABLE records (%1)").arg(columns(false, -1)),
        QStringLiteral("CREATE TABLE records_typed (%1)").arg(columns(true, -1)),
        QStringLiteral("CREATE TABLE records_missing (%1)")
            .arg(columns(false, MedicalRecord::ColumnCount - 1)),
    };
    // The view has the columns of records, so the reader can query it like a table while a test
    // acts in the middle of the statement. pg_sleep belongs to PostgreSQL, hence no such view for
    // SQLite.
    if (backend.postgres) {
        // Every statement on it takes three seconds.
        statements << QStringLiteral(
            "CREATE VIEW slow_records AS SELECT r.* FROM records r CROSS JOIN pg_sleep(3)");
    }
    QSqlQuery query(db);
    for (const QString &statement : statements) {
        if (!query.exec(statement)) {
            qWarning("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
            return false;
        }
    }
    return true;
}

// Prepares one INSERT and runs it once per row, binding the values by position. Placeholders,
// column names and bound values must therefore all cover the same first columnCount columns.
bool TstOrvenaSQLServerHandler::insertRows(const Backend &backend, const QString &table,
                                           const QList<MedicalRecord> &rows)
{
    const bool typed = table == QLatin1String("records_typed");
    // records_missing has no last column, so the last value of each row is left out for it.
    int columnCount = MedicalRecord::ColumnCount;
    if (table == QLatin1String("records_missing"))
        --columnCount;
    QStringList placeholders;
    for (int column = 0; column < columnCount; ++column) {
        QString placeholder = QStringLiteral("?");
        // Values are bound as text, and PostgreSQL does not turn a text expression into a
        // timestamp or a number on its own when inserting. SQLite takes the plain placeholder.
        if (typed && backend.postgres && column == MedicalRecord::DataTime)
            placeholder = QStringLiteral("CAST(? AS TIMESTAMP)");
        else if (typed && backend.postgres && isNumberColumn(column))
            placeholder = QStringLiteral("CAST(? AS DOUBLE PRECISION)");
        placeholders << placeholder;
    }
    QSqlQuery query(QSqlDatabase::database(backend.fixture()));
    // mid(0, columnCount) shortens the names exactly as the loop above shortened the placeholders.
    const QString statement =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(table, MedicalRecordFormat::columnNames().mid(0, columnCount).join(','),
                 placeholders.join(','));
    if (!query.prepare(statement)) {
        qWarning("prepare: %s", qPrintable(query.lastError().text()));
        return false;
    }
    for (const MedicalRecord &row : rows) {
        for (int column = 0; column < columnCount; ++column) {
            const QString &value = row.value(column);
            // A typed column takes no empty text: NULL stands for it.
            const bool null =
                value.isNull() ||
                (typed && value.isEmpty() && (column == MedicalRecord::DataTime || isNumberColumn(column)));
            // A null variant of type String is bound as NULL, while an empty string that is not
            // null stays an empty text; recordTextByteForByte needs that difference.
            query.addBindValue(null ? QVariant(QVariant::String) : QVariant(value));
        }
        // exec() also sets the binding position back to the first placeholder, so the next row can
        // use addBindValue again.
        if (!query.exec()) {
            qWarning("insert: %s", qPrintable(query.lastError().text()));
            return false;
        }
    }
    return true;
}

// Returns -1 if the statement fails or gives no row, a value no real count can have.
int TstOrvenaSQLServerHandler::rowCount(const Backend &backend, const QString &table)
{
    QSqlQuery query(QSqlDatabase::database(backend.fixture()));
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) || !query.next())
        return -1;
    return query.value(0).toInt();
}

// Destroys the reader before this one and creates a new one from the backend's six parameters.
// With start false the caller can queue requests or change timeouts before the worker exists, and
// must call start() itself.
OrvenaSQLServerHandler *TstOrvenaSQLServerHandler::startHandler(const Backend &backend, const QString &table,
                                                                const QStringList &override, bool start)
{
    QStringList parameters = {QStringLiteral("QODBC"),
                              backend.dsn,
                              backend.user,
                              backend.password,
                              QStringLiteral("OrvenaSQLServerConnection"),
                              table};
    // Replaces parameters by position. A null entry keeps the backend's value, while an empty one
    // replaces it: {QString(), dsn} changes only the data source, and "" in fifth place blanks the
    // connection name.
    for (int i = 0; i < override.size() && i < parameters.size(); ++i) {
        if (!override.at(i).isNull())
            parameters[i] = override.at(i);
    }
    // Must come before the posted events are removed, because a reader still alive could post
    // another reply right after. It must also precede the new reader, which normally uses the same
    // connection name.
    handler.reset();
    // Replies the reader before sent from its thread and not yet delivered
    // belong to no request of this one.
    QCoreApplication::removePostedEvents(&replyContext, QEvent::MetaCall);
    handler.reset(new OrvenaSQLServerHandler(parameters));
    // Connected before the thread starts, so that not even the first reply can be missed.
    connect(handler.get(), &OrvenaSQLServerHandler::replyConnectSQLServerState, &replyContext,
            [this](SQLServerReplyInfo reply) { replies << reply; });
    // A log-in to a server just restarted takes longer there.
    if (SanitizedSlowdown::factor() > 1)
        handler->setOdbcTimeoutSeconds(SQLServerObject::DefaultOdbcTimeoutSeconds * SanitizedSlowdown::factor());
    if (start)
        handler->start();
    return handler.get();
}

// Waits until replies holds count entries in total, not count new ones. A test that already has
// one reply and waits for the next passes 2.
bool TstOrvenaSQLServerHandler::waitForReplies(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // qWait runs the event loop, and only that delivers the replies queued for replyContext; a
    // plain sleep would wait in vain.
    while (replies.size() < count && !deadline.hasExpired())
        QTest::qWait(10);
    return replies.size() >= count;
}

// Sends one request and takes the first reply that arrives after it. This pairs up correctly only
// when no earlier request is still unanswered. If the wait times out, the result is a
// default-constructed reply, and judging it is left to the caller.
SQLServerReplyInfo TstOrvenaSQLServerHandler::ask(int did, const QString &chart)
{
    const int before = replies.size();
    handler->enqueueQuery(did, chart);
    if (!waitForReplies(before + 1))
        return SQLServerReplyInfo();
    return replies.at(before);
}

// Asks the server itself, through a separate superuser session. Returns -1 when that query fails,
// which waitForActiveStatement treats like "not yet".
int TstOrvenaSQLServerHandler::activeStatements(const QString &part)
{
    QString output;
    // With part "slow_records" the pattern becomes LIKE '%slow_records%'. The text of this very
    // query contains the same words, so its own session is excluded by pg_backend_pid().
    if (!cluster->superuserSql(
            QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE state = 'active' AND "
                           "query LIKE '%%1%' AND pid <> pg_backend_pid()")
                .arg(part),
            &output))
        return -1;
    return output.trimmed().toInt();
}

// Looks every 20 ms, which is short against the three seconds of a slow_records statement, so a
// test that gets true still has time to act while the statement runs.
bool TstOrvenaSQLServerHandler::waitForActiveStatement(const QString &part)
{
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (activeStatements(part) > 0)
            return true;
        QTest::qWait(20);
    }
    return false;
}

// What every failed request has in common, whatever its cause. A check that fails here returns
// from this function only; the calling test is marked as failed but runs on.
void TstOrvenaSQLServerHandler::checkFailure(const SQLServerReplyInfo &reply, int code,
                                             const QString &message)
{
    QCOMPARE(reply.resultCode, code);
    QCOMPARE(reply.medicalRecordText, message);
    QCOMPARE(reply.cameraViewText, message);
    // A failure raises the red warning just as a bad camera reading does, although its text holds
    // no reading.
    QVERIFY(reply.needRedWarning);
    QVERIFY(reply.queryTime.isValid());
}

void TstOrvenaSQLServerHandler::parameters_data()
{
    QTest::addColumn<QStringList>("parameters");
    // The password is left out and only its presence is checked, so index 3 is the connection name
    // and index 4 the table.
    QTest::addColumn<QStringList>("members"); // type, source, user, connection, table
    QTest::addColumn<bool>("password");
    QTest::addColumn<bool>("valid");
    QTest::newRow("six") << QStringList{"QODBC", "DSN", "sa", "pw", "Conn", "records"}
                         << QStringList{"QODBC", "DSN", "sa", "Conn", "records"} << true << true;
    QTest::newRow("more than six") << QStringList{"QODBC", "DSN", "sa", "pw", "Conn", "records", "extra"}
                                   << QStringList{"QODBC", "DSN", "sa", "Conn", "records"} << true << true;
    // Qt's default connection belongs to the host.
    QTest::newRow("four") << QStringList{"QODBC", "DSN", "sa", "pw"}
                          << QStringList{"QODBC", "DSN", "sa", "OrvenaSQLServerConnection", ""} << true
                          << true;
    QTest::newRow("empty connection name")
        << QStringList{"QODBC", "DSN", "", "", "", "records"}
        << QStringList{"QODBC", "DSN", "", "OrvenaSQLServerConnection", "records"} << false << true;
    // In these rows validity follows the driver name: "four" has no table and is still valid,
    // while no driver, or one Qt does not know, makes the reader invalid.
    QTest::newRow("none") << QStringList{} << QStringList{"", "", "", "OrvenaSQLServerConnection", ""}
                          << false << false;
    QTest::newRow("driver missing") << QStringList{"QNOSUCH", "DSN"}
                                    << QStringList{"QNOSUCH", "DSN", "", "OrvenaSQLServerConnection", ""}
                                    << false << false;
}

void TstOrvenaSQLServerHandler::parameters()
{
    QFETCH(QStringList, parameters);
    QFETCH(QStringList, members);
    QFETCH(bool, password);
    QFETCH(bool, valid);
    // Lives on the stack and is never started, so "DSN" need not exist, and its destructor runs
    // without a worker.
    OrvenaSQLServerHandler reader(parameters);
    QCOMPARE(reader.getTypeName(), members.at(0));
    QCOMPARE(reader.getDataSourceName(), members.at(1));
    QCOMPARE(reader.getUserName(), members.at(2));
    QCOMPARE(reader.getConnectionName(), members.at(3));
    QCOMPARE(reader.getTableName(), members.at(4));
    QCOMPARE(reader.hasPassword(), password);
    QCOMPARE(reader.isValid(), valid);
    QCOMPARE(reader.getOdbcTimeoutSeconds(), SQLServerObject::DefaultOdbcTimeoutSeconds);
    // Nothing is registered before the worker runs.
    QVERIFY(!QSqlDatabase::contains(reader.getConnectionName()));
    QVERIFY(!reader.isRunning());
}

// chosen is the index in dataTimes of the row that must win. An empty chosenText means the time
// comes back as it was stored.
void TstOrvenaSQLServerHandler::latestRow_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("dataTimes");
    QTest::addColumn<int>("chosen"); // -1: NoData
    QTest::addColumn<QString>("chosenText");
    for (const char *backend : {"sqlite", "postgres"}) {
        auto row = [backend](const char *name, const char *table, const QStringList &times, int chosen,
                             const QString &text = QString()) {
            QTest::addRow("%s %s: %s", backend, table, name)
                << QString::fromLatin1(backend) << table << times << chosen << text;
        };
        // Both times have 19 characters, and "10:00:00" sorts after "09:59:59" as text.
        row("later first", "records", {"2024-03-05 10:00:00", "2024-03-05 09:59:59"}, 0);
        // The times are compared as text, the longer one first: "2024-3-5 10:00" has 14 characters
        // and "2024-03-05 09:00" has 16, so the second wins although its hour is earlier.
        row("longer wins", "records", {"2024-3-5 10:00", "2024-03-05 09:00"}, 1);
        // An equal time does not replace the row already chosen.
        row("tie keeps first", "records", {"2024-03-05 10:00", "2024-03-05 10:00"}, 0);
        // The patient has rows here, but none with a time, and that counts as no data. NULL times
        // in the next row end the same way.
        row("both empty", "records", {"", ""}, -1);
        row("both NULL", "records", {Null, Null}, -1);
        row("no row", "records", {}, -1);
        // An empty time in between neither wins nor stops the search: index 2 beats index 0 and is
        // not displaced by index 3.
        row("later third", "records", {"2024-03-05 08:00", "", "2024-03-05 10:00", "2024-03-05 09:00"}, 2);
    }
    // Timestamps arrive as date-times and read through Qt's conversion.
    QTest::addRow("postgres records_typed: later first")
        << "postgres"
        << "records_typed" << QStringList{"2024-03-05 10:00:00", "2024-03-05 09:59:59"} << 0
        << "2024-03-05T10:00:00.000";
    // Later by month: "12" sorts after "03", while the earlier row stands first.
    QTest::addRow("postgres records_typed: later second")
        << "postgres"
        << "records_typed" << QStringList{"2024-03-05 09:59:59", "2024-12-01 00:00:00"} << 1
        << "2024-12-01T00:00:00.000";
    // The server writes both the same way, so the text rule sees the hour.
    QTest::addRow("postgres records_typed: short text typed")
        << "postgres"
        << "records_typed" << QStringList{"2024-3-5 10:00", "2024-03-05 09:00"} << 0
        << "2024-03-05T10:00:00.000";
    QTest::addRow("postgres records_typed: tie keeps first")
        << "postgres"
        << "records_typed" << QStringList{"2024-03-05 10:00", "2024-03-05 10:00"} << 0
        << "2024-03-05T10:00:00.000";
    QTest::addRow("postgres records_typed: NULL")
        << "postgres"
        << "records_typed" << QStringList{Null, Null} << -1 << QString();
    // A row without a time does not block a later row that has one.
    QTest::addRow("postgres records_typed: NULL then time")
        << "postgres"
        << "records_typed" << QStringList{Null, "2024-03-05 10:00"} << 1 << "2024-03-05T10:00:00.000";
}

// Inserts the rows in the order given, with the markers "row0", "row1" and so on, and reads from
// the marker in the reply which of them the reader picked.
void TstOrvenaSQLServerHandler::latestRow()
{
    QFETCH(QString, backend);
    QFETCH(QString, table);
    QFETCH(QStringList, dataTimes);
    QFETCH(int, chosen);
    QFETCH(QString, chosenText);
    USE_BACKEND(backend, db);
    const QString chart = newChart();
    QList<MedicalRecord> rows;
    for (int i = 0; i < dataTimes.size(); ++i)
        rows << fixtureRow(chart, dataTimes.at(i), QStringLiteral("row%1").arg(i));
    // Rows of another patient, later than all, must not count.
    rows << fixtureRow(newChart(), QStringLiteral("2099-12-31 23:59:59"), QStringLiteral("other"));
    QVERIFY(insertRows(db, table, rows));

    startHandler(db, table);
    const SQLServerReplyInfo reply = ask(42, chart);
    QCOMPARE(reply.did, 42);
    if (chosen < 0) {
        checkFailure(reply, Code::NoData, NoDataText);
        return;
    }
    QCOMPARE(reply.resultCode, Code::Success);
    // Columns of type TEXT return the stored time unchanged; only the rows for records_typed name
    // a converted text.
    if (chosenText.isEmpty())
        chosenText = dataTimes.at(chosen);
    // With the times of "longer wins" and chosen 1 the text must begin with "data time:[2024-03-05
    // 09:00]", a blank and a line break, followed by "op id:[row1]".
    QVERIFY2(reply.medicalRecordText.startsWith(
                 QStringLiteral("data time:[%1] \nop id:[row%2] \n").arg(chosenText).arg(chosen)),
             qPrintable(reply.medicalRecordText.left(80)));
    // fixtureRow supplies four good readings, so choosing a row must not raise the warning by
    // itself.
    QVERIFY(!reply.needRedWarning);
}

void TstOrvenaSQLServerHandler::recordTextByteForByte_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("postgres") << "postgres";
}

// Compares the whole record text with one put together here column by column, so that a lost,
// swapped or altered value shows up wherever it is.
void TstOrvenaSQLServerHandler::recordTextByteForByte()
{
    QFETCH(QString, backend);
    USE_BACKEND(backend, db);
    const QString chart = newChart();
    MedicalRecord row = fixtureRow(chart, QStringLiteral("2024-03-05 10:00:00"), QStringLiteral("op 7"));
    // NULL here and the empty text in the next column must both come out as "[]".
    row.values[4] = Null;                                        // location
    row.values[5] = QString(QLatin1String(""));                  // device, empty but not NULL
    row.values[10] = QString::fromUtf8("PC-BIPAP \u6a21\u5f0f"); // mode
    // Contains the "] ", line break and ":[" that separate the record's own entries. They must
    // pass through unchanged, as values are not escaped.
    row.values[MedicalRecord::Log] = QStringLiteral("line 1] \nline 2:[x");
    QVERIFY(insertRows(db, QStringLiteral("records"), {row}));

    startHandler(db, QStringLiteral("records"));
    const SQLServerReplyInfo reply = ask(3, chart);
    QCOMPARE(reply.resultCode, Code::Success);
    QCOMPARE(reply.did, 3);

    QString expected;
    for (int column = 0; column < MedicalRecord::ColumnCount; ++column) {
        QString value = QStringLiteral("c%1").arg(column);
        // Uses plain column numbers, while fixtureRow writes through the MedicalRecord constants.
        // If a constant moved to another column, the two sides would no longer agree.
        switch (column) {
        case 0:
            value = QStringLiteral("2024-03-05 10:00:00");
            break;
        case 1:
            value = QStringLiteral("op 7");
            break;
        case 2:
            value = chart;
            break;
        case 4:
        case 5:
            value = QString();
            break;
        case 10:
            value = QString::fromUtf8("PC-BIPAP \u6a21\u5f0f");
            break;
        case 12:
            value = QStringLiteral("450");
            break;
        case 19:
            value = QStringLiteral("7.2");
            break;
        case 23:
            value = QStringLiteral("5");
            break;
        case 58:
            value = QStringLiteral("21");
            break;
        case 82:
            value = QStringLiteral("line 1] \nline 2:[x");
            break;
        }
        // Joined with + and not through arg(), so a percent sign in a value could not be taken for
        // a placeholder. Column 1 gives "op id:[op 7]" with a blank and a line break after it.
        expected += QLatin1String(RecordTestLabels::Labels[column]) + QStringLiteral(":[") + value +
                    QStringLiteral("] \n");
    }
    QCOMPARE(reply.medicalRecordText, expected);
    // The labels in expected come from a shared table; this line ties the first one to a literal
    // text.
    QVERIFY(reply.medicalRecordText.startsWith(QStringLiteral("data time:[")));
    // The camera text has an order of its own, FiO2 first, though that is column 58 and tidal
    // volume column 12. It stays on one line, and a blank follows the last reading too.
    QCOMPARE(
        reply.cameraViewText,
        QStringLiteral(
            "FiO2 analyzer:[21] Peep pressure:[5] Tidal Volume monitor:[450] Minute Volume total:[7.2] "));
    QVERIFY(!reply.needRedWarning);
}

// The warning must rise when one of the four readings is empty, NULL, zero or not a number. Each
// bad row spoils a single reading, so none can hide behind another, and the camera text still
// shows the value as it was read.
void TstOrvenaSQLServerHandler::redWarning_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("four"); // fio2_ana, pressure_peep, vt, mv
    QTest::addColumn<QString>("cameraText");
    QTest::addColumn<bool>("red");
    for (const char *backend : {"sqlite", "postgres"}) {
        QTest::addRow("%s readings", backend)
            << backend << "records" << QStringList{"21", "5", "450", "7.2"}
            << "FiO2 analyzer:[21] Peep pressure:[5] Tidal Volume monitor:[450] "
               "Minute Volume total:[7.2] "
            << false;
        QTest::addRow("%s empty fio2", backend)
            << backend << "records" << QStringList{"", "5", "450", "7.2"}
            << "FiO2 analyzer:[] Peep pressure:[5] Tidal Volume monitor:[450] "
               "Minute Volume total:[7.2] "
            << true;
        QTest::addRow("%s zero peep", backend)
            << backend << "records" << QStringList{"21", "0", "450", "7.2"}
            << "FiO2 analyzer:[21] Peep pressure:[0] Tidal Volume monitor:[450] "
               "Minute Volume total:[7.2] "
            << true;
        // Zero is judged by value and not by spelling: "0.0" raises the warning and is still shown
        // as "0.0".
        QTest::addRow("%s 0.0 vt", backend)
            << backend << "records" << QStringList{"21", "5", "0.0", "7.2"}
            << "FiO2 analyzer:[21] Peep pressure:[5] Tidal Volume monitor:[0.0] "
               "Minute Volume total:[7.2] "
            << true;
        QTest::addRow("%s abc mv", backend)
            << backend << "records" << QStringList{"21", "5", "450", "abc"}
            << "FiO2 analyzer:[21] Peep pressure:[5] Tidal Volume monitor:[450] "
               "Minute Volume total:[abc] "
            << true;
        // NULL is shown as empty brackets, like the empty text in the fio2 row.
        QTest::addRow("%s NULL mv", backend)
            << backend << "records" << QStringList{"21", "5", "450", Null}
            << "FiO2 analyzer:[21] Peep pressure:[5] Tidal Volume monitor:[450] "
               "Minute Volume total:[] "
            << true;
    }
    // Numbers of a typed table: a NULL number is no reading (and not "0").
    QTest::newRow("postgres typed readings")
        << "postgres"
        << "records_typed" << QStringList{"21", "5", "450", "7.2"}
        << "FiO2 analyzer:[21] Peep pressure:[5] Tidal Volume monitor:[450] Minute Volume total:[7.2] "
        << false;
    // The number 0 arrives as "0" from a numeric column and must raise the warning as the text
    // does.
    QTest::newRow("postgres typed zero") << "postgres"
                                         << "records_typed" << QStringList{"21", "5", "0", "7.2"}
                                         << "FiO2 analyzer:[21] Peep pressure:[5] Tidal Volume monitor:[0] "
                                            "Minute Volume total:[7.2] "
                                         << true;
    QTest::newRow("postgres typed NULL") << "postgres"
                                         << "records_typed" << QStringList{Null, "5", "450", "7.2"}
                                         << "FiO2 analyzer:[] Peep pressure:[5] Tidal Volume monitor:[450] "
                                            "Minute Volume total:[7.2] "
                                         << true;
}

void TstOrvenaSQLServerHandler::redWarning()
{
    QFETCH(QString, backend);
    QFETCH(QString, table);
    QFETCH(QStringList, four);
    QFETCH(QString, cameraText);
    QFETCH(bool, red);
    USE_BACKEND(backend, db);
    const QString chart = newChart();
    MedicalRecord row = fixtureRow(chart, QStringLiteral("2024-03-05 10:00:00"));
    // four has the order of the camera text, not that of the table's columns.
    row.values[MedicalRecord::Fio2Analyzer] = four.at(0);
    row.values[MedicalRecord::PressurePeep] = four.at(1);
    row.values[MedicalRecord::Vt] = four.at(2);
    row.values[MedicalRecord::Mv] = four.at(3);
    QVERIFY(insertRows(db, table, {row}));

    startHandler(db, table);
    const SQLServerReplyInfo reply = ask(5, chart);
    // A bad reading is still a successful request; only the warning flag differs.
    QCOMPARE(reply.resultCode, Code::Success);
    QCOMPARE(reply.cameraViewText, cameraText);
    QCOMPARE(reply.needRedWarning, red);
}

void TstOrvenaSQLServerHandler::requestsInQueueOrder_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("postgres") << "postgres";
}

// Queues five requests before the worker exists, so their order in the queue is certain when it
// starts, and then checks that the replies come in that same order.
void TstOrvenaSQLServerHandler::requestsInQueueOrder()
{
    QFETCH(QString, backend);
    USE_BACKEND(backend, db);
    const QString first = newChart();
    const QString second = newChart();
    QVERIFY(insertRows(db, QStringLiteral("records"),
                       {fixtureRow(first, QStringLiteral("2024-01-01 00:00"), QStringLiteral("first")),
                        fixtureRow(second, QStringLiteral("2024-01-01 00:00"), QStringLiteral("second"))}));
    // Queued before the thread runs: they wait for it.
    startHandler(db, QStringLiteral("records"), {}, false);
    const QDateTime before = QDateTime::currentDateTime();
    handler->enqueueQuery(7, first);
    handler->enqueueQuery(7, second);
    handler->enqueueQuery(7, first); // the same request again is answered again
    handler->enqueueQuery(8, QStringLiteral("nobody"));
    handler->enqueueQuery(9, second);
    // Nothing takes requests while the thread is not started, so all five are still counted.
    QCOMPARE(handler->pendingCount(), 5);
    handler->start();
    QVERIFY(waitForReplies(5));
    // waitForReplies returns at the fifth reply; the extra time lets a surplus one arrive and
    // break the count below.
    QTest::qWait(200);
    QCOMPARE(replies.size(), 5);
    const QDateTime after = QDateTime::currentDateTime();

    // The id 7 is used three times for two patients, so the id alone does not prove the order; the
    // markers do. The empty marker belongs to "nobody", who has no row.
    const QList<int> dids = {7, 7, 7, 8, 9};
    const QStringList markers = {"first", "second", "first", "", "second"};
    for (int i = 0; i < replies.size(); ++i) {
        QCOMPARE(replies.at(i).did, dids.at(i));
        if (markers.at(i).isEmpty()) {
            checkFailure(replies.at(i), Code::NoData, NoDataText);
        } else {
            QCOMPARE(replies.at(i).resultCode, Code::Success);
            QVERIFY(replies.at(i).medicalRecordText.contains(
                QStringLiteral("\nop id:[%1] \n").arg(markers.at(i))));
        }
        // The time must lie between queuing and the last reply, and the check below it also
        // demands that it never runs backwards from one reply to the next.
        QVERIFY(replies.at(i).queryTime >= before && replies.at(i).queryTime <= after);
        if (i > 0)
            QVERIFY(replies.at(i).queryTime >= replies.at(i - 1).queryTime);
    }
    QCOMPARE(handler->pendingCount(), 0);
}

// Each row changes one thing about a working set-up. override follows the order of startHandler's
// parameters, and logged tells which kind of error line the reader must write.
void TstOrvenaSQLServerHandler::failures_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("override"); // null entries keep the backend's value
    QTest::addColumn<QString>("chart");        // "*" a chart number with rows
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("logged"); // "query", "refused" or nothing
    for (const char *backend : {"sqlite", "postgres"}) {
        auto row = [backend](const char *name, const QStringList &override, const QString &chart, int code,
                             const QString &logged) {
            QTest::addRow("%s: %s", backend, name)
                << QString::fromLatin1(backend) << override << chart << code << logged;
        };
        // A null string, which startHandler skips, so that the lists below change only the table
        // name.
        const QString keep;
        row("table missing a column", {keep, keep, keep, keep, keep, "records_missing"}, "*",
            Code::StatementFailed, "query");
        row("no such table", {keep, keep, keep, keep, keep, "no_such_table"}, "*", Code::StatementFailed,
            "query");
        // These three names must be rejected before a statement is tried, which the test sees from
        // the missing query line in the log.
        row("table name with a quote", {keep, keep, keep, keep, keep, "records' --"}, "*",
            Code::StatementFailed, "refused");
        row("table name with a blank", {keep, keep, keep, keep, keep, "records r"}, "*",
            Code::StatementFailed, "refused");
        row("table name with a semicolon", {keep, keep, keep, keep, keep, "records;DELETE FROM records"}, "*",
            Code::StatementFailed, "refused");
        // The chart number counts as a value: no patient has it, so the answer is NoData. Had it
        // become part of the statement, the quote and the OR would have matched every row.
        row("chart number that would rewrite the statement", {}, "x' OR '1'='1", Code::NoData, "");
        row("empty chart number", {}, "", Code::NoData, "");
        // The list is shorter than the six parameters; user, password, connection and table keep
        // the backend's values.
        row("no such ODBC driver", {keep, "DRIVER={No Such Driver};Database=x"}, "*", Code::NoConnection, "");
        row("Qt driver missing", {"QNOSUCH"}, "*", Code::NoConnection, "");
    }
    QTest::newRow("postgres: wrong password")
        << "postgres" << QStringList{QString(), QString(), QString(), "wrong"} << "*" << Code::NoConnection
        << "";
    // initTestCase has run by now, so the data source is known. Without PostgreSQL it is empty,
    // the replacement finds nothing, and the row is skipped when it runs.
    QString otherDatabase = postgres.dsn;
    otherDatabase.replace(QLatin1String("Database=records"), QLatin1String("Database=none"));
    QTest::newRow("postgres: no such database")
        << "postgres" << QStringList{QString(), otherDatabase} << "*" << Code::NoConnection << "";
}

void TstOrvenaSQLServerHandler::failures()
{
    QFETCH(QString, backend);
    QFETCH(QStringList, override);
    QFETCH(QString, chart);
    QFETCH(int, code);
    QFETCH(QString, logged);
    USE_BACKEND(backend, db);
    // The patient gets a row in both tables, so a failure cannot be put down to missing data.
    const QString withRows = newChart();
    QVERIFY(insertRows(db, QStringLiteral("records"), {fixtureRow(withRows, QStringLiteral("2024-01-01"))}));
    QVERIFY(insertRows(db, QStringLiteral("records_missing"),
                       {fixtureRow(withRows, QStringLiteral("2024-01-01"))}));
    const int rowsBefore = rowCount(db, QStringLiteral("records"));
    if (chart == QLatin1String("*"))
        chart = withRows;

    OrvenaSQLServerHandler *reader = startHandler(db, QStringLiteral("records"), override);
    const SQLServerReplyInfo reply = ask(11, chart);
    QCOMPARE(reply.did, 11);
    // Three codes, three texts; every code other than the first two here means a failed statement.
    const QString message = code == Code::NoConnection ? NoConnectionText
                            : code == Code::NoData     ? NoDataText
                                                       : StatementText;
    checkFailure(reply, code, message);

    const QString table = reader->getTableName();
    // The log was cleared before this row, so the counts are exact. A failed statement writes one
    // query line and one error text, a refused table name one line of its own, and a failed
    // connection or missing data no such line from the reader.
    if (logged == QLatin1String("query")) {
        QCOMPARE(capture->count(QueryFailedLine.arg(table)), 1);
        QCOMPARE(capture->count(ErrorTextLine), 1);
        QCOMPARE(capture->count(RefusedLine), 0);
    } else if (logged == QLatin1String("refused")) {
        QCOMPARE(capture->count(RefusedLine + table + QLatin1Char(']')), 1);
        QCOMPARE(capture->count(QStringLiteral("sqlErrLog, Query")), 0);
    } else {
        QCOMPARE(capture->count(QStringLiteral("2 OrvenaSQLServerHandler::")), 0);
    }
    // Only the Qt driver decides: a wrong password or an unknown ODBC driver leaves the reader
    // valid, because those show up only when it connects.
    QCOMPARE(reader->isValid(), reader->getTypeName() == QLatin1String("QODBC"));
    // Nothing the request carried changed the table.
    QCOMPARE(rowCount(db, QStringLiteral("records")), rowsBefore);
    // The next request is answered as usual.
    if (code != Code::NoConnection && table == QLatin1String("records"))
        QCOMPARE(ask(12, withRows).resultCode, Code::Success);
}

void TstOrvenaSQLServerHandler::largeLogValue_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("postgres") << "postgres";
}

void TstOrvenaSQLServerHandler::largeLogValue()
{
    QFETCH(QString, backend);
    USE_BACKEND(backend, db);
    const QString chart = newChart();
    MedicalRecord row = fixtureRow(chart, QStringLiteral("2024-03-05 10:00:00"));
    // Pieces of 34 characters are added until the text has at least 3145728, which takes 92522 of
    // them. Each begins with its own seven-digit number, so a dropped, repeated or swapped part
    // would change the comparison.
    QString log;
    for (int i = 0; log.size() < 3 * 1024 * 1024; ++i)
        log += QStringLiteral("%1 alarm: low minute volume; ").arg(i, 7, 10, QLatin1Char('0'));
    row.values[MedicalRecord::Log] = log;
    QVERIFY(insertRows(db, QStringLiteral("records"), {row}));

    startHandler(db, QStringLiteral("records"));
    const SQLServerReplyInfo reply = ask(1, chart);
    QCOMPARE(reply.resultCode, Code::Success);
    // Includes the column after the log, to show that the long value neither cuts off nor shifts
    // what follows.
    const QString entry = QStringLiteral("\nlog:[") + log + QStringLiteral("] \ncentral message:[c83] \n");
    QVERIFY(reply.medicalRecordText.endsWith(entry));
}

// One reader lives through the whole test. It must notice the lost server, answer each request
// while the server is away, and connect again by itself once it is back.
void TstOrvenaSQLServerHandler::serverStoppedBetweenRequests()
{
    USE_BACKEND(QStringLiteral("postgres"), db);
    const QString chart = newChart();
    QVERIFY(
        insertRows(db, QStringLiteral("records"), {fixtureRow(chart, QStringLiteral("2024-03-05 10:00"))}));
    startHandler(db, QStringLiteral("records"));
    QCOMPARE(ask(1, chart).resultCode, Code::Success);

    // The reader still holds the connection from the request before, so the first failure meets a
    // dead session and the second a server that cannot be reached.
    QVERIFY(cluster->stop());
    checkFailure(ask(1, chart), Code::NoConnection, NoConnectionText);
    checkFailure(ask(2, chart), Code::NoConnection, NoConnectionText);

    // Also reopens the fixture connection, which later tests need for their rows.
    QVERIFY(restartServer());
    QCOMPARE(ask(1, chart).resultCode, Code::Success);
}

void TstOrvenaSQLServerHandler::linkBreaksDuringStatement()
{
    USE_BACKEND(QStringLiteral("postgres"), db);
    const QString chart = newChart();
    QVERIFY(
        insertRows(db, QStringLiteral("records"), {fixtureRow(chart, QStringLiteral("2024-03-05 10:00"))}));
    startHandler(db, QStringLiteral("slow_records"));
    handler->enqueueQuery(4, chart);
    // The session may be ended only once the statement is seen running; earlier there would be
    // nothing to break.
    QVERIFY(waitForActiveStatement(QStringLiteral("slow_records")));
    // The server ends the reader's session in the middle of its statement.
    QVERIFY(
        cluster->superuserSql(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                                             "query LIKE '%slow_records%' AND pid <> pg_backend_pid()")));
    QVERIFY(waitForReplies(1));
    QCOMPARE(replies.first().did, 4);
    // The break shows up as a failed statement and is logged as one, yet the reply says the
    // connection is gone. It is also the only reply: the request is not run again.
    checkFailure(replies.first(), Code::NoConnection, NoConnectionText);
    QCOMPARE(capture->count(QueryFailedLine.arg(QStringLiteral("slow_records"))), 1);
    QCOMPARE(capture->count(ErrorTextLine), 1);
    // A fresh connection serves the next request.
    handler->enqueueQuery(4, chart);
    // Two in total, counting the failed reply; this request waits out the view's three seconds in
    // full.
    QVERIFY(waitForReplies(2));
    QCOMPARE(replies.at(1).resultCode, Code::Success);
}

void TstOrvenaSQLServerHandler::silentServerEndsAtLoginTimeout()
{
    USE_BACKEND(QStringLiteral("postgres"), db);
    // Takes the connection and never says a word.
    QTcpServer silent;
    // Port 0 lets the system choose a free one. The system completes the TCP connection by itself,
    // so the driver gets through and then waits for an answer to its log-in.
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    const QString dsn =
        QStringLiteral("DRIVER={PostgreSQL Unicode};Servername=127.0.0.1;Port=%1;Database=records;"
                       "CommLog=0")
            .arg(silent.serverPort());
    // Not started yet, because the timeout has to be in place before the worker connects.
    startHandler(db, QStringLiteral("records"), {QString(), dsn}, false);
    handler->setOdbcTimeoutSeconds(1);
    handler->start();
    // The 20 seconds that ask waits are the outer limit: a log-in that ignored the timeout of one
    // second would leave this without a reply. The chart number needs no row.
    const SQLServerReplyInfo reply = ask(6, QStringLiteral("any"));
    QCOMPARE(reply.did, 6);
    checkFailure(reply, Code::NoConnection, NoConnectionText);
}

void TstOrvenaSQLServerHandler::destroyWhileStatementRuns()
{
    USE_BACKEND(QStringLiteral("postgres"), db);
    const QString chart = newChart();
    QVERIFY(
        insertRows(db, QStringLiteral("records"), {fixtureRow(chart, QStringLiteral("2024-03-05 10:00"))}));
    startHandler(db, QStringLiteral("slow_records"), {}, false);
    // Far less than the three seconds of the statement, so the destructor is certain to find the
    // worker still busy and to log that once.
    handler->setStopGraceMs(200);
    handler->start();
    handler->enqueueQuery(1, chart);
    handler->enqueueQuery(2, chart);
    handler->enqueueQuery(3, chart);
    // Makes sure that request 1 has left the queue and is running before the reader is destroyed.
    QVERIFY(waitForActiveStatement(QStringLiteral("slow_records")));

    // Returns only when the worker has ended, so it blocks here for the rest of the statement.
    handler.reset();
    QCOMPARE(capture->count(StillRunningLine), 1);
    QCOMPARE(capture->count(QStringLiteral("terminate")), 0);
    // The request in hand was answered before the destructor returned; the two
    // queued ones are dropped.
    QCoreApplication::processEvents();
    // The reply was queued for replyContext, which outlives the reader, and became visible only
    // through processEvents above.
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies.first().did, 1);
    QCOMPARE(replies.first().resultCode, Code::Success);
    // Leaves time for replies to requests 2 and 3, which must not come.
    QTest::qWait(300);
    QCOMPARE(replies.size(), 1);
    // The statement is over and the reader's session closed.
    QCOMPARE(activeStatements(QStringLiteral("slow_records")), 0);
}

void TstOrvenaSQLServerHandler::destroyWithoutWork()
{
    // Never started: queued requests are dropped without a reply.
    startHandler(sqlite, QStringLiteral("records"), {}, false);
    handler->enqueueQuery(1, QStringLiteral("a"));
    handler->enqueueQuery(2, QStringLiteral("b"));
    handler.reset();
    // Started and destroyed at once, before or while the loop begins.
    for (int i = 0; i < 20; ++i) {
        // Repeated because the moment at which the stop meets the starting thread varies from run
        // to run.
        startHandler(sqlite, QStringLiteral("records"));
        handler.reset();
    }
    // Idle.
    startHandler(sqlite, QStringLiteral("records"));
    // Waits until the worker is in its loop, so that this case stops a sleeping worker and not one
    // just starting.
    QTRY_VERIFY_WITH_TIMEOUT(handler->isLoopRunning(), 10000);
    handler.reset();
    // Turns the event loop, so a reply queued by mistake would be delivered before the count.
    QTest::qWait(100);
    QCOMPARE(replies.size(), 0);
    QCOMPARE(capture->count(StillRunningLine), 0);
}

void TstOrvenaSQLServerHandler::idleWorkerSleeps()
{
    const QString chart = newChart();
    QVERIFY(insertRows(sqlite, QStringLiteral("records"), {fixtureRow(chart, QStringLiteral("2024-03-05"))}));
    startHandler(sqlite, QStringLiteral("records"));
    QTRY_VERIFY_WITH_TIMEOUT(handler->isLoopRunning(), 10000);
    QTest::qWait(300);
    // A worker that looked at its queue at intervals would have counted wakeups by now.
    QCOMPARE(handler->wakeupCount(), 0);
    QCOMPARE(ask(1, chart).resultCode, Code::Success);
    const int afterRequest = handler->wakeupCount();
    // One request may cost at most one wakeup, and the wait below shows that none follow once it
    // has been answered.
    QVERIFY(afterRequest <= 1);
    QTest::qWait(300);
    QCOMPARE(handler->wakeupCount(), afterRequest);
}

void TstOrvenaSQLServerHandler::ownConnectionOnTheWorkerOnly()
{
    const QString chart = newChart();
    QVERIFY(insertRows(sqlite, QStringLiteral("records"), {fixtureRow(chart, QStringLiteral("2024-03-05"))}));
    // Taken before the reader exists, to be compared with the list after its end.
    const QStringList before = QSqlDatabase::connectionNames();
    // No connection name: the reader's own, never Qt's default connection.
    startHandler(sqlite, QStringLiteral("records"), {QString(), QString(), QString(), QString(), ""});
    QCOMPARE(handler->getConnectionName(), QStringLiteral("OrvenaSQLServerConnection"));
    QCOMPARE(ask(1, chart).resultCode, Code::Success);
    // The worker registers the connection when it runs and keeps it after the reply, so it can be
    // seen here from the test's thread.
    QVERIFY(QSqlDatabase::contains(QStringLiteral("OrvenaSQLServerConnection")));
    QVERIFY(!QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)));
    handler.reset();
    QCOMPARE(QSqlDatabase::connectionNames(), before);
}

// Checks that the reader's failure text and its labels both pass through Qt's translation.
void TstOrvenaSQLServerHandler::translatedTexts()
{
    const QString chart = newChart();
    QVERIFY(insertRows(sqlite, QStringLiteral("records"), {fixtureRow(chart, QStringLiteral("2024-03-05"))}));
    QTranslator translator;
    QVERIFY(translator.load(
        QDir(ClinovaTestKit::translationDir()).filePath(QStringLiteral("RecordReader_zh_TW.qm"))));
    // Has to stay installed until both replies are in, since the reader produces its texts while
    // it works.
    QCoreApplication::installTranslator(&translator);
    startHandler(sqlite, QStringLiteral("records"));
    const SQLServerReplyInfo missing = ask(1, QStringLiteral("nobody"));
    const SQLServerReplyInfo found = ask(1, chart);
    // Removed before the checks, because a failing one returns at once and would leave the
    // translator in place until its destructor.
    QCoreApplication::removeTranslator(&translator);
    checkFailure(missing, Code::NoData, QStringLiteral("No data exist! (zh_TW)"));
    QCOMPARE(found.resultCode, Code::Success);
    // The time has no hour because the row was stored as "2024-03-05", and the op id is empty
    // because fixtureRow got no marker.
    QVERIFY(
        found.medicalRecordText.startsWith(QStringLiteral("data time (zh_TW):[2024-03-05] \nop id:[] \n")));
    // Only the first label carries the mark of the translation; "Peep pressure" must appear in its
    // source text.
    QVERIFY(found.cameraViewText.startsWith(QStringLiteral("FiO2 analyzer (zh_TW):[21] Peep pressure:[5] ")));
}

// Provides a QCoreApplication without a GUI, whose event loop delivers the worker's replies, so no
// display is needed.
QTEST_GUILESS_MAIN(TstOrvenaSQLServerHandler)
#include "tst_orvenasqlserverhandler.moc"
