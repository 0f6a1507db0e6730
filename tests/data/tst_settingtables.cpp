// Tables NDIGroupInfo, RecordingFile and PresetCruise: the default "Public"
// group, every operation with its result code and log text, lists stored as
// joined text, reads that append, and a busy or broken table reported as such.
#include "AccountPassword.h"
#include "DataTestUtil.h"
#include "TestLogCapture.h"

#include <QtTest>

using namespace DataTest;

// Each test calls DBManager operations on a database recreated by init(), then checks the effect
// through a separate RawConnection, the captured log lines or another read. Qt Test runs init()
// before each test function and again before each data row, so the expected uids can be written as
// constants: the first recording or cruise gets uid 1, and the first added group gets 2 because
// "Public" already holds 1. Tests share only the two members below and rely on no rows left by an
// earlier test.
class TestSettingTables : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test picks out these three by name: initTestCase() runs once before the tests,
    // cleanupTestCase() once after them, and init() before each test run. Renaming one would turn
    // it into an ordinary test.
    void initTestCase();
    void cleanupTestCase();
    void init();

    void resultCodes();
    void newDatabaseHoldsOnlyThePublicGroup();
    void ndiGroupOperations();
    void ndiGroupWriteChecks();
    void recordingFileOperations();
    void recordingFileReadNormalisesEnable();
    // The _data suffix pairs this slot with the test of the same name; it is called first to fill
    // the rows and is not run as a test itself.
    void presetCruiseSteps_data();
    void presetCruiseSteps();
    void presetCruiseWriteKeepsDevice();
    void readsAppendToTheList();
    void hostileTextIsStoredAsText();
    void missingTableIsReported_data();
    void missingTableIsReported();
    void busyDatabaseIsAFailure();

private:
    // Replaced in every init(). Tests take the raw pointer from it only for calls inside the same
    // test.
    ManagerPtr manager;
    // Attached for the whole run and emptied by init(), so a search finds only messages from the
    // current test or data row.
    TestLogCapture logs;
};

namespace {
// Log texts of the failures: "DBManager::<operation> ; sqlErrLog, <text>".
QString logLine(const char *operation, const QString &text)
{
    // Both values go into one arg() call, so a percent sign and digit inside the text would not be
    // taken for a placeholder. For example logLine("writeNDIGroupInfo", "X") gives
    // "DBManager::writeNDIGroupInfo ; sqlErrLog, X".
    return QStringLiteral("DBManager::%1 ; sqlErrLog, %2").arg(QLatin1String(operation), text);
}

// The uid stays at its default of -1, which marks a record without a row until a create call fills
// it in.
NDIGroupInfo ndiGroup(const QString &name, const QString &remark)
{
    NDIGroupInfo info;
    info.name = name;
    info.remark = remark;
    return info;
}

// Leaves uid and frameRate at their defaults; tests that need a certain uid set it afterwards.
RecordingFileInfo recording(int did, int allocate, int enable)
{
    RecordingFileInfo info;
    info.did = did;
    info.allocate = allocate;
    info.enable = enable;
    return info;
}

// Takes the steps as a list; joining them into one column is left to the manager, which is what
// the cruise tests check.
PresetCruiseInfo cruise(int did, bool enable, const QStringList &steps)
{
    PresetCruiseInfo info;
    info.did = did;
    info.enable = enable;
    info.cruise = steps;
    return info;
}
} // namespace

void TestSettingTables::initTestCase()
{
    initApplication();
    // Must be set before the first init() opens a manager, since the lower count only helps hashes
    // made after this call.
    AccountPassword::setIterations(1000); // the default account is hashed at every fresh start
    logs.attach();
}

void TestSettingTables::cleanupTestCase()
{
    // The manager goes first so that anything it logs while closing still reaches an attached
    // capture.
    manager.reset();
    logs.detach();
}

void TestSettingTables::init()
{
    // The old manager must be gone before its files are removed: an open database file cannot be
    // deleted on some platforms, and on others the old connection would go on using the deleted
    // file.
    manager.reset();
    removeDatabaseFiles();
    manager = openManager(100);
    // Cleared last, after opening, so messages from creating the tables do not count against tests
    // that expect an empty log.
    logs.clear();
}

// The codes have the top bit set, so they are negative as int: 0xC0000003 is -1073741821. They are
// compared as quint32 here to show the hex form, while the other tests cast to int because that is
// what the operations return.
void TestSettingTables::resultCodes()
{
    // The codes callers and older logs know.
    QCOMPARE(quint32(DB_OK), 0u);
    QCOMPARE(quint32(DB_ERR_NOT_EXIST), 0xC0000002u);
    QCOMPARE(quint32(DB_ERR_INVALID_PARAM), 0xC0000003u);
    QCOMPARE(quint32(DB_ERR_SQL), 0xC0000004u);
}

void TestSettingTables::newDatabaseHoldsOnlyThePublicGroup()
{
    QList<NDIGroupInfo> groups;
    QCOMPARE(manager->queryAllNDIGroupInfo(groups), 0);
    QCOMPARE(groups.size(), 1);
    // Other tests build on this uid: the next group created in a new database gets 2.
    QCOMPARE(groups.first().uid, 1);
    QCOMPARE(groups.first().name, QStringLiteral("Public"));
    QCOMPARE(groups.first().remark, QStringLiteral("All ungrouped NDI sources"));

    QList<RecordingFileInfo> recordings;
    QCOMPARE(manager->queryAllRecordingFileInfo(recordings), 0);
    QVERIFY(recordings.isEmpty());
    QList<PresetCruiseInfo> cruises;
    QCOMPARE(manager->queryAllPresetCruiseInfo(cruises), 0);
    QVERIFY(cruises.isEmpty());
    // Reading empty tables is not an error, so the three reads above must leave no failure line.
    QVERIFY(logs.matching(QStringLiteral("sqlErrLog")).isEmpty());
}

void TestSettingTables::ndiGroupOperations()
{
    NDIGroupInfo studio = ndiGroup(QStringLiteral("Studio"), QStringLiteral("Stage cameras"));
    QCOMPARE(studio.uid, -1);
    // The create call takes the record by reference and writes the new row's uid into it; the
    // later write and delete find the row by that uid.
    QCOMPARE(manager->createNDIGroupInfoItem(studio), int(DB_OK));
    QCOMPARE(studio.uid, 2);
    NDIGroupInfo hall = ndiGroup(QStringLiteral("Hall"), QString());
    QCOMPARE(manager->createNDIGroupInfoItem(hall), int(DB_OK));
    QCOMPARE(hall.uid, 3);

    studio.name = QStringLiteral("Studio A");
    studio.remark = QStringLiteral("left stage");
    QCOMPARE(manager->writeNDIGroupInfo(studio), int(DB_OK));
    // A connection of its own reads the table directly, so these checks do not depend on the
    // manager's read code, which is tested separately further down.
    RawConnection raw;
    QCOMPARE(raw.column("SELECT name FROM NDIGroupInfo ORDER BY uid"),
             QVariantList({"Public", "Studio A", "Hall"}));
    QCOMPARE(raw.value("SELECT remark FROM NDIGroupInfo WHERE uid = 2").toString(),
             QStringLiteral("left stage"));

    QCOMPARE(manager->deleteNDIGroupInfo(hall), int(DB_OK));
    QCOMPARE(raw.column("SELECT uid FROM NDIGroupInfo ORDER BY uid"), QVariantList({1, 2}));
    // Deleting a uid that is not there is fine.
    QCOMPARE(manager->deleteNDIGroupInfo(hall), int(DB_OK));

    QList<NDIGroupInfo> groups;
    QCOMPARE(manager->queryAllNDIGroupInfo(groups), 0);
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups.at(1).uid, 2);
    QCOMPARE(groups.at(1).name, QStringLiteral("Studio A"));
    QCOMPARE(groups.at(1).remark, QStringLiteral("left stage"));
    QVERIFY(logs.matching(QStringLiteral("sqlErrLog")).isEmpty());
}

// A refused write must say why and change nothing. The two refusals have different codes: an empty
// name is an invalid parameter even when the uid has a row, while a valid name with an unknown uid
// is "not exist".
void TestSettingTables::ndiGroupWriteChecks()
{
    NDIGroupInfo studio = ndiGroup(QStringLiteral("Studio"), QStringLiteral("r"));
    QCOMPARE(manager->createNDIGroupInfoItem(studio), int(DB_OK));
    // Taken after the create, so that both later comparisons cover only the refused writes.
    const QByteArray before = fileDigest();

    // An empty name is refused before the table is touched.
    NDIGroupInfo unnamed = studio;
    unnamed.name.clear();
    QCOMPARE(manager->writeNDIGroupInfo(unnamed), int(DB_ERR_INVALID_PARAM));
    QCOMPARE(
        logs.levelOf(logLine("writeNDIGroupInfo", "Write NDIGroupInfo failed, invalid uid or deviceName")),
        2);
    QCOMPARE(fileDigest(), before);

    NDIGroupInfo missing = ndiGroup(QStringLiteral("Gone"), QString());
    missing.uid = 77;
    QCOMPARE(manager->writeNDIGroupInfo(missing), int(DB_ERR_NOT_EXIST));
    QCOMPARE(logs.levelOf(logLine("writeNDIGroupInfo", "NDIGroupInfo does not exist in db")), 2);
    // A new record (uid -1) has no row either.
    QCOMPARE(manager->writeNDIGroupInfo(ndiGroup(QStringLiteral("New"), QString())), int(DB_ERR_NOT_EXIST));
    QCOMPARE(fileDigest(), before);
    RawConnection raw;
    // "Public" and "Studio": a write with an unknown uid must not insert a row.
    QCOMPARE(raw.count("NDIGroupInfo"), 2);
}

void TestSettingTables::recordingFileOperations()
{
    RecordingFileInfo first = recording(4, 2048, 1);
    // Set to a value other than the default so that the -1 expected after the read shows it was
    // not stored.
    first.frameRate = 30;
    QCOMPARE(manager->createOneRecordingFileInfo(first), int(DB_OK));
    QCOMPARE(first.uid, 1);
    RecordingFileInfo second = recording(9, 512, 0);
    QCOMPARE(manager->createOneRecordingFileInfo(second), int(DB_OK));
    QCOMPARE(second.uid, 2);

    // A write changes allocate and enable; the device of a row is fixed.
    first.did = 99;
    first.allocate = 4096;
    first.enable = 0;
    QCOMPARE(manager->writeRecordingFileInfo(first), int(DB_OK));
    RawConnection raw;
    QSqlQuery row(raw.db());
    QVERIFY(row.exec("SELECT uid, did, allocate, enable FROM RecordingFile ORDER BY uid"));
    QVERIFY(row.next());
    QCOMPARE(row.value(1).toInt(), 4);
    QCOMPARE(row.value(2).toInt(), 4096);
    QCOMPARE(row.value(3).toInt(), 0);
    // Only the first of two rows was fetched, so the statement is still open. Finishing it ends
    // its read, which could otherwise block the delete made through the manager below.
    row.finish();

    RecordingFileInfo missing = recording(4, 1, 1);
    missing.uid = 50;
    QCOMPARE(manager->writeRecordingFileInfo(missing), int(DB_ERR_NOT_EXIST));
    QCOMPARE(logs.levelOf(logLine("writeRecordingFileInfo", "RecordingFile does not exist in db")), 2);

    QList<RecordingFileInfo> rows;
    QCOMPARE(manager->queryAllRecordingFileInfo(rows), 0);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).uid, 1);
    QCOMPARE(rows.at(0).did, 4);
    QCOMPARE(rows.at(0).allocate, 4096);
    QCOMPARE(rows.at(0).enable, 0);
    // The frame rate is run-time state: never stored, -1 after a read.
    QCOMPARE(rows.at(0).frameRate, -1);
    QCOMPARE(rows.at(1).did, 9);
    QCOMPARE(rows.at(1).allocate, 512);

    // The record still carries did 99 while its row has 4, so the delete can only have matched on
    // uid. Repeating it is no error, as with the groups.
    QCOMPARE(manager->deleteRecordingFileInfo(first), int(DB_OK));
    QCOMPARE(raw.column("SELECT uid FROM RecordingFile"), QVariantList({2}));
    QCOMPARE(manager->deleteRecordingFileInfo(first), int(DB_OK));
    QCOMPARE(raw.count("RecordingFile"), 1);
}

// Enable is read as a flag: any non-zero number such as 5 becomes 1, and NULL becomes 0. The rows
// are inserted by raw SQL because they stand for values already in the table, not ones passed
// through a create call.
void TestSettingTables::recordingFileReadNormalisesEnable()
{
    {
        RawConnection raw;
        QVERIFY(raw.exec("INSERT INTO RecordingFile (did, allocate, enable) VALUES (3, 10, 5)"));
        QVERIFY(raw.exec("INSERT INTO RecordingFile (did, allocate, enable) VALUES (4, 10, NULL)"));
    }
    QList<RecordingFileInfo> rows;
    QCOMPARE(manager->queryAllRecordingFileInfo(rows), 0);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).enable, 1);
    QCOMPARE(rows.at(1).enable, 0);
}

void TestSettingTables::presetCruiseSteps_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("readBack");
    // Steps are joined with "#". A comma inside a step, as in the next row, is plain text and does
    // not split it.
    QTest::newRow("two steps") << QStringList({"A", "B"}) << "A#B" << QStringList({"A", "B"});
    QTest::newRow("one step") << QStringList({"P1,5"}) << "P1,5" << QStringList({"P1,5"});
    // An empty column is an empty cruise, not one empty step.
    QTest::newRow("no step") << QStringList() << "" << QStringList();
    // Empty steps between others keep their place.
    QTest::newRow("empty middle step")
        << QStringList({"A", "", "C"}) << "A##C" << QStringList({"A", "", "C"});
}

// Checks the joined text in the column as well as the list read back, for a create and then for an
// update. The uid is 1 for every data row because init() recreates the database each time.
void TestSettingTables::presetCruiseSteps()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, stored);
    QFETCH(QStringList, readBack);

    PresetCruiseInfo info = cruise(6, true, steps);
    QCOMPARE(manager->createOnePresetCruiseInfo(info), int(DB_OK));
    QCOMPARE(info.uid, 1);
    RawConnection raw;
    QCOMPARE(raw.value("SELECT cruise FROM PresetCruise").toString(), stored);
    QCOMPARE(raw.value("SELECT enable FROM PresetCruise").toInt(), 1);

    QList<PresetCruiseInfo> rows;
    QCOMPARE(manager->queryAllPresetCruiseInfo(rows), 0);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().uid, 1);
    QCOMPARE(rows.first().did, 6);
    QCOMPARE(rows.first().enable, true);
    QCOMPARE(rows.first().cruise, readBack);

    // The same list written by an update reads back the same.
    info.cruise = QStringList({"X"});
    QCOMPARE(manager->writePresetCruiseInfo(info), int(DB_OK));
    info.cruise = steps;
    QCOMPARE(manager->writePresetCruiseInfo(info), int(DB_OK));
    // Reads append, so without this first() would still be the record from the earlier read.
    rows.clear();
    QCOMPARE(manager->queryAllPresetCruiseInfo(rows), 0);
    QCOMPARE(rows.first().cruise, readBack);
}

void TestSettingTables::presetCruiseWriteKeepsDevice()
{
    PresetCruiseInfo info = cruise(6, true, {"A", "B"});
    QCOMPARE(manager->createOnePresetCruiseInfo(info), int(DB_OK));
    // The did changes along with the other two fields, but only enable and cruise may reach the
    // row: the table must keep did 6, not 8.
    info.did = 8;
    info.enable = false;
    info.cruise = QStringList({"C"});
    QCOMPARE(manager->writePresetCruiseInfo(info), int(DB_OK));
    RawConnection raw;
    QCOMPARE(raw.value("SELECT did FROM PresetCruise").toInt(), 6);
    QCOMPARE(raw.value("SELECT enable FROM PresetCruise").toInt(), 0);
    QCOMPARE(raw.value("SELECT cruise FROM PresetCruise").toString(), QStringLiteral("C"));

    PresetCruiseInfo missing = cruise(6, true, {"A"});
    missing.uid = 12;
    QCOMPARE(manager->writePresetCruiseInfo(missing), int(DB_ERR_NOT_EXIST));
    QCOMPARE(logs.levelOf(logLine("writePresetCruiseInfo", "PresetCruise does not exist in db")), 2);

    QCOMPARE(manager->deletePresetCruiseInfo(info), int(DB_OK));
    QCOMPARE(raw.count("PresetCruise"), 0);
    // Uid 12 never had a row; a write to it fails with "not exist", yet a delete succeeds because
    // the row is absent either way.
    QCOMPARE(manager->deletePresetCruiseInfo(missing), int(DB_OK));
}

// Each list starts with a record whose uid is not in the table (40, 41, 42). It must stay at index
// 0 with the stored row after it, so a caller that reuses a list has to clear it first.
void TestSettingTables::readsAppendToTheList()
{
    RecordingFileInfo stored = recording(2, 100, 1);
    QCOMPARE(manager->createOneRecordingFileInfo(stored), int(DB_OK));
    PresetCruiseInfo storedCruise = cruise(2, false, {"A"});
    QCOMPARE(manager->createOnePresetCruiseInfo(storedCruise), int(DB_OK));

    NDIGroupInfo earlierGroup;
    earlierGroup.uid = 40;
    QList<NDIGroupInfo> groups = {earlierGroup};
    QCOMPARE(manager->queryAllNDIGroupInfo(groups), 0);
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups.at(0).uid, 40);
    QCOMPARE(groups.at(1).name, QStringLiteral("Public"));

    RecordingFileInfo earlierRecording;
    earlierRecording.uid = 41;
    QList<RecordingFileInfo> recordings = {earlierRecording};
    QCOMPARE(manager->queryAllRecordingFileInfo(recordings), 0);
    QCOMPARE(recordings.size(), 2);
    QCOMPARE(recordings.at(0).uid, 41);
    QCOMPARE(recordings.at(1).uid, stored.uid);

    PresetCruiseInfo earlierCruise;
    earlierCruise.uid = 42;
    QList<PresetCruiseInfo> cruises = {earlierCruise};
    QCOMPARE(manager->queryAllPresetCruiseInfo(cruises), 0);
    QCOMPARE(cruises.size(), 2);
    QCOMPARE(cruises.at(0).uid, 42);
    QCOMPARE(cruises.at(1).uid, storedCruise.uid);
    QCOMPARE(cruises.at(1).enable, false);
}

void TestSettingTables::hostileTextIsStoredAsText()
{
    // Holds both quote characters, a statement end and a comment marker, which would break or
    // alter SQL built by pasting text. It has no "#", so the cruise list below still splits back
    // into the same two steps.
    const QString hostile = QStringLiteral("x\"); DROP TABLE NDIGroupInfo; --'");
    NDIGroupInfo info = ndiGroup(hostile, hostile);
    QCOMPARE(manager->createNDIGroupInfoItem(info), int(DB_OK));
    // Doubled so that the value read back must come from the update and not from the create.
    info.remark = hostile + hostile;
    QCOMPARE(manager->writeNDIGroupInfo(info), int(DB_OK));
    PresetCruiseInfo steps = cruise(1, true, {hostile, QStringLiteral("'; DELETE FROM PresetCruise; --")});
    QCOMPARE(manager->createOnePresetCruiseInfo(steps), int(DB_OK));

    QList<NDIGroupInfo> groups;
    QCOMPARE(manager->queryAllNDIGroupInfo(groups), 0);
    // "Public" plus the new group: the table still exists and neither statement inside the text
    // was run.
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups.at(1).name, hostile);
    QCOMPARE(groups.at(1).remark, hostile + hostile);
    QList<PresetCruiseInfo> cruises;
    QCOMPARE(manager->queryAllPresetCruiseInfo(cruises), 0);
    QCOMPARE(cruises.size(), 1);
    QCOMPARE(cruises.first().cruise, steps.cruise);
}

void TestSettingTables::missingTableIsReported_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("NDIGroupInfo") << "NDIGroupInfo";
    QTest::newRow("RecordingFile") << "RecordingFile";
    QTest::newRow("PresetCruise") << "PresetCruise";
}

// Drops one table behind the manager's back and runs its four operations. The results are gathered
// first and checked afterwards, so one set of checks serves all three record types.
void TestSettingTables::missingTableIsReported()
{
    QFETCH(QString, table);
    {
        // The table name is put into the text because SQL cannot bind an identifier. The block
        // closes this connection before the manager is used.
        RawConnection dropper(QStringLiteral("dropper"));
        QVERIFY(dropper.exec(QStringLiteral("DROP TABLE %1").arg(table)));
    }

    // The four operations of the table, run on a record with uid 1 (after the create).
    struct Outcome
    {
        int create = 0;
        int createdUid = 0;
        int write = 0;
        int remove = 0;
        int query = 0;
        int rowsAfterQuery = 0;
    };
    // Generic so that one sequence fits the three record types, with the manager calls passed in
    // as lambdas. The record is taken by value, as its uid is changed on the way.
    const auto runAll = [](auto info, auto create, auto write, auto remove, auto query) {
        Outcome outcome;
        outcome.create = create(info);
        // Saved before the next line overwrites it; a failed create must have left it at -1.
        outcome.createdUid = info.uid;
        // No row was created, so the uid is set by hand. The delete message checked below contains
        // "uid = 1".
        info.uid = 1;
        outcome.write = write(info);
        outcome.remove = remove(info);
        // Starts with one record so that a failed read which cleared the list or added to it would
        // show as a count other than 1.
        QList<decltype(info)> rows = {info};
        outcome.query = query(rows);
        outcome.rowsAfterQuery = rows.size();
        return outcome;
    };
    // A plain local pointer that the lambdas can capture by value; the manager outlives them all.
    DBManager *db = manager.get();
    const bool ndi = table == QLatin1String("NDIGroupInfo");
    const bool recordingTable = table == QLatin1String("RecordingFile");
    // These names must match the operation names in the log texts exactly. PresetCruise is the
    // fall-through case, so a further table in the data needs its own branch here and in the calls
    // below.
    const char *createOp = ndi              ? "createNDIGroupInfoItem"
                           : recordingTable ? "createOneRecordingFileInfo"
                                            : "createOnePresetCruiseInfo";
    const char *writeOp = ndi              ? "writeNDIGroupInfo"
                          : recordingTable ? "writeRecordingFileInfo"
                                           : "writePresetCruiseInfo";
    const char *deleteOp = ndi              ? "deleteNDIGroupInfo"
                           : recordingTable ? "deleteRecordingFileInfo"
                                            : "deletePresetCruiseInfo";
    const char *queryOp = ndi              ? "queryAllNDIGroupInfo"
                          : recordingTable ? "queryAllRecordingFileInfo"
                                           : "queryAllPresetCruiseInfo";
    Outcome outcome;
    // The branches call runAll with different record types, but all return the same Outcome, so
    // nothing after this point depends on the type.
    if (ndi) {
        outcome = runAll(
            ndiGroup(QStringLiteral("n"), QString()),
            [db](NDIGroupInfo &i) { return db->createNDIGroupInfoItem(i); },
            [db](const NDIGroupInfo &i) { return db->writeNDIGroupInfo(i); },
            [db](const NDIGroupInfo &i) { return db->deleteNDIGroupInfo(i); },
            [db](QList<NDIGroupInfo> &rows) { return db->queryAllNDIGroupInfo(rows); });
    } else if (recordingTable) {
        outcome = runAll(
            recording(1, 1, 1), [db](RecordingFileInfo &i) { return db->createOneRecordingFileInfo(i); },
            [db](const RecordingFileInfo &i) { return db->writeRecordingFileInfo(i); },
            [db](const RecordingFileInfo &i) { return db->deleteRecordingFileInfo(i); },
            [db](QList<RecordingFileInfo> &rows) { return db->queryAllRecordingFileInfo(rows); });
    } else {
        outcome = runAll(
            cruise(1, true, {"A"}), [db](PresetCruiseInfo &i) { return db->createOnePresetCruiseInfo(i); },
            [db](const PresetCruiseInfo &i) { return db->writePresetCruiseInfo(i); },
            [db](const PresetCruiseInfo &i) { return db->deletePresetCruiseInfo(i); },
            [db](QList<PresetCruiseInfo> &rows) { return db->queryAllPresetCruiseInfo(rows); });
    }
    const int createResult = outcome.create;
    const int createdUid = outcome.createdUid;
    const int writeResult = outcome.write;
    const int deleteResult = outcome.remove;
    const int queryResult = outcome.query;
    // A failed read leaves the list as it was.
    QCOMPARE(outcome.rowsAfterQuery, 1);

    QCOMPARE(createResult, int(DB_ERR_SQL));
    QCOMPARE(createdUid, -1);
    // SQLite notices the dropped table when preparing or, with a cached schema,
    // when executing: exactly one of the two texts is logged.
    const QStringList createLogs =
        logs.matching(logLine(createOp, QStringLiteral("Prepare %1 insert failed").arg(table))) +
        logs.matching(logLine(createOp, QStringLiteral("Execute insert %1 failed").arg(table)));
    // Both possible texts were added together, so this fails if neither was logged and also if
    // both were.
    QCOMPARE(createLogs.size(), 1);
    QCOMPARE(logs.levelOf(createLogs.first()), 2);

    QCOMPARE(writeResult, int(DB_ERR_SQL));
    // The text names the existence query, so a write looks for its row first and stops there. The
    // result is an SQL error and not "not exist", because the lookup itself failed.
    QCOMPARE(logs.levelOf(logLine(writeOp, QStringLiteral("Query %1 exist failed").arg(table))), 2);

    QCOMPARE(deleteResult, int(DB_ERR_SQL));
    // Reads report failure as plain -1, not as one of the DB_ERR codes.
    QCOMPARE(queryResult, -1);
    // The NDI group delete and read fail silently; the other two log.
    QCOMPARE(
        logs.matching(logLine(deleteOp, QStringLiteral("delete uid = 1 from %1 failed").arg(table))).size(),
        ndi ? 0 : 1);
    QCOMPARE(logs.matching(logLine(queryOp, QStringLiteral("Query %1 failed").arg(table))).size(),
             ndi ? 0 : 1);
    // These two search by operation name alone, so they also catch a message with an unexpected
    // text: one line in all for the recording and cruise tables, none for the groups.
    QCOMPARE(logs.matching(QStringLiteral("DBManager::") + QLatin1String(deleteOp)).size(), ndi ? 0 : 1);
    QCOMPARE(logs.matching(QStringLiteral("DBManager::") + QLatin1String(queryOp)).size(), ndi ? 0 : 1);
}

// While another connection holds the lock, reads and writes must fail with the same results as for
// a broken table, and never as "not exist". Records and lists passed in keep their state, and the
// file stays unchanged.
void TestSettingTables::busyDatabaseIsAFailure()
{
    RecordingFileInfo existing = recording(3, 64, 1);
    QCOMPARE(manager->createOneRecordingFileInfo(existing), int(DB_OK));
    PresetCruiseInfo existingCruise = cruise(3, true, {"A"});
    QCOMPARE(manager->createOnePresetCruiseInfo(existingCruise), int(DB_OK));
    // Taken once both rows exist and before the lock, so it is the state the failed calls must
    // leave behind.
    const QByteArray before = fileDigest();

    RawConnection locker(QStringLiteral("locker"));
    QVERIFY(locker.lockExclusive());

    NDIGroupInfo group = ndiGroup(QStringLiteral("Busy"), QString());
    QCOMPARE(manager->createNDIGroupInfoItem(group), int(DB_ERR_SQL));
    QCOMPARE(group.uid, -1);
    RecordingFileInfo added = recording(5, 1, 1);
    QCOMPARE(manager->createOneRecordingFileInfo(added), int(DB_ERR_SQL));
    QCOMPARE(added.uid, -1);
    // The record keeps 128 although the write fails; the retry at the end sends this same record.
    existing.allocate = 128;
    QCOMPARE(manager->writeRecordingFileInfo(existing), int(DB_ERR_SQL));
    existingCruise.cruise = QStringList({"B"});
    QCOMPARE(manager->writePresetCruiseInfo(existingCruise), int(DB_ERR_SQL));
    QCOMPARE(manager->deletePresetCruiseInfo(existingCruise), int(DB_ERR_SQL));
    QList<RecordingFileInfo> recordings;
    QCOMPARE(manager->queryAllRecordingFileInfo(recordings), -1);
    QVERIFY(recordings.isEmpty());
    QList<NDIGroupInfo> groups;
    QCOMPARE(manager->queryAllNDIGroupInfo(groups), -1);
    QVERIFY(groups.isEmpty());
    // Released before the checks below, which have to read the database through a connection of
    // their own.
    locker.release();

    QCOMPARE(fileDigest(), before);
    RawConnection raw;
    // Only "Public": the refused create left no row. The cruise row likewise still holds "A",
    // neither updated to "B" nor deleted.
    QCOMPARE(raw.count("NDIGroupInfo"), 1);
    QCOMPARE(raw.count("RecordingFile"), 1);
    QCOMPARE(raw.value("SELECT allocate FROM RecordingFile").toInt(), 64);
    QCOMPARE(raw.value("SELECT cruise FROM PresetCruise").toString(), QStringLiteral("A"));

    // Once the lock is gone the same writes go through.
    QCOMPARE(manager->writeRecordingFileInfo(existing), int(DB_OK));
    QCOMPARE(raw.value("SELECT allocate FROM RecordingFile").toInt(), 128);
}

// Supplies a main() with a QCoreApplication, so the tests need no display. The include after it is
// required because a Q_OBJECT class defined in a .cpp file needs its generated code in the same
// file.
QTEST_GUILESS_MAIN(TestSettingTables)
#include "tst_settingtables.moc"
