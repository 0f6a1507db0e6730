// The bed-binding table: file and table creation, every row operation with its
// result codes and log lines, and the files and folders that go wrong.
#include "ClinovaTestKit.h"

#include <MedicalResultCode.h>
#include <MedicalSettings.h>
#include <OrvenaDbHandler.h>
#include <TestLogCapture.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopedPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace ClinovaTestKit;
namespace Code = MedicalResultCode;

// Each test works on its own temporary folder and mostly follows one path: prepare the file with
// writeBindingRows or by raw SQL, open a handler on it, call its operations, then read the file
// again with readBindingRows. That second reading keeps a handler error from hiding behind the
// handler's own query. The log capture is shared, and so is Qt's list of connection names, which
// is global to the process; init() and cleanup() keep one test from disturbing the next.
class TstOrvenaDbHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void createsFolderFileAndTable();
    void existingRowsAreLoggedMasked();
    void wardNamesAreLoggedEscaped();
    void addItemWritesTheKeyBack();
    void queryAllAppends();
    void twoRowsForOneDevice();
    void missingDevice_data();
    void missingDevice();
    void updateItemEnable_data();
    void updateItemEnable();
    void updateItemRewritesAllButKeys();
    void textIsStoredAsGiven();
    void tableNameIgnoresCase();
    void columnsAreReadByName();
    void notADatabase();
    void folderCannotBeMade();
    void folderWithoutSlash();
    void connectionIsRemovedWithTheHandler();

private:
    // The closing slash matters, because the handler appends the file name directly to this text;
    // folderWithoutSlash() shows the result when it is missing. Neither "data" nor "Orvena" exists
    // until a test or the handler makes it.
    QString folder() const { return dataDir->path() + QStringLiteral("/data/Orvena/"); }
    // Opens a handler on folder() and keeps ownership of it. The returned pointer is valid until
    // the next reset of the handler member.
    OrvenaDbHandler *openHandler();

    // Declared before the handler, so on destruction the handler goes first and closes its file
    // before the folder is deleted.
    QScopedPointer<QTemporaryDir> dataDir;
    QScopedPointer<OrvenaDbHandler> handler;
    // Made once in initTestCase() and emptied by init(), so counts start from zero in each test.
    // Tests that care only about later lines clear it again after opening.
    TestLogCapture *capture = nullptr;
};

void TstOrvenaDbHandler::initTestCase()
{
    capture = new TestLogCapture();
}

// Replacing the QTemporaryDir also deletes the previous test's folder, so no database file is
// carried over.
void TstOrvenaDbHandler::init()
{
    dataDir.reset(new QTemporaryDir());
    QVERIFY(dataDir->isValid());
    capture->clear();
}

// QtTest runs this after a failed test too. The handler must go before the check, since its
// destructor is what unregisters the connection; a name left behind would be picked up by the next
// test.
void TstOrvenaDbHandler::cleanup()
{
    handler.reset();
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("MedicalDatabase")));
}

OrvenaDbHandler *TstOrvenaDbHandler::openHandler()
{
    // The new handler is constructed before reset() deletes the old one. Both would use the same
    // connection name, so a test that reopens should reset the handler first.
    handler.reset(new OrvenaDbHandler(folder()));
    return handler.data();
}

void TstOrvenaDbHandler::createsFolderFileAndTable()
{
    // Makes sure that what is found afterwards was created by the constructor: folder, file and
    // table together.
    QVERIFY(!QDir(folder()).exists());
    OrvenaDbHandler *db = openHandler();
    const QString file = folder() + QStringLiteral("MedicalDatabase.db");
    QVERIFY(QFile::exists(file));
    QCOMPARE(db->connectionName(), QStringLiteral("MedicalDatabase"));
    // The path is the folder text plus the file name, unchanged, and the connection is named after
    // the file without its extension.
    QCOMPARE(db->databaseFilePath(), file);
    // Patient data: the file is the user's alone.
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
    // The mask removes the file type bits and leaves the permissions: a regular file with mode
    // 0100600 gives 0600, read and write for the owner and nothing for group or others.
    QCOMPARE(int(info.st_mode & 0777), 0600);

    // A local query on the handler's own connection. It is destroyed when the test function
    // returns, before cleanup() removes the connection; Qt warns when a connection is removed
    // while still in use.
    QSqlQuery query(QSqlDatabase::database(QStringLiteral("MedicalDatabase")));
    // SQLite adds sqlite_sequence itself for an AUTOINCREMENT key, so it is filtered out and just
    // the handler's own table should remain.
    QVERIFY(query.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name != "
                                      "'sqlite_sequence'")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("MedicalTable"));
    // SQLite keeps the text of the CREATE statement, which lets the whole schema be compared with
    // the CreateMedicalTable template after its %1 is filled in.
    QCOMPARE(query.value(1).toString(),
             QString::fromLatin1(CreateMedicalTable).arg(QStringLiteral("MedicalTable")));
    QVERIFY(!query.next());
    QVERIFY(capture->contains(QStringLiteral("4 OrvenaDbHandler::OrvenaDbHandler ; MedicalTable rows = 0")));
    // The failure lines expected in these tests start with "2 ", the ordinary ones with "4 ".
    // Creating a new table must log none of the first kind.
    QCOMPARE(capture->count(QStringLiteral("2 ")), 0);
}

void TstOrvenaDbHandler::existingRowsAreLoggedMasked()
{
    // The second argument of boundRow is the binding switch and the third the warning switch,
    // which the logged bindingEnable=[1] and warningEnable=[0] confirm.
    OrvenaInfo row = boundRow(7, true, false);
    row.chartNo = QStringLiteral("0012345");
    row.ipdNo = QStringLiteral("IP998");
    row.patientName = QStringLiteral("Chen 100%");
    writeBindingRows(folder(), {row, boundRow(8, false, true)});
    openHandler();
    QVERIFY(capture->contains(QStringLiteral("4 OrvenaDbHandler::OrvenaDbHandler ; MedicalTable rows = 2")));
    // A masked value keeps its first character and gets three stars whatever its length: "0012345"
    // becomes "0***". Area and bed are logged in full.
    QVERIFY(capture->contains(QStringLiteral("4 did=[7] warningEnable=[0] bindingEnable=[1] areaCode=[A7] "
                                             "areaName=[Ward 7] bedNo=[B7] chartNo=[0***] ipdNo=[I***] "
                                             "patientName=[C***]")));
    QVERIFY(capture->contains(QStringLiteral("did=[8] warningEnable=[1] bindingEnable=[0] areaCode=[A8]")));
    // Searches all captured lines, so a value that leaked through some other message would be
    // found too.
    for (const QString &secret : {QStringLiteral("0012345"), QStringLiteral("IP998"), QStringLiteral("Chen")})
        QCOMPARE(capture->count(secret), 0);
}

// Area and bed names the ward service gave, stored with line breaks: each
// load of the table logs each row on one line, the names escaped as Vantiro
// escapes outside names, a control as a masked value's first character too.
void TstOrvenaDbHandler::wardNamesAreLoggedEscaped()
{
    // Each field carries a different line break: a carriage return in the area code, a line feed
    // in the area name, U+2028 in the bed number and a leading line feed in the patient name.
    // Unescaped, the text after the break would look like a separate log entry.
    OrvenaInfo row = boundRow(7, true, false);
    row.areaCode = QStringLiteral("A\rB");
    row.areaName = QStringLiteral("Ward\nFATAL 12:00:00.000 Vantiro : FORGED area");
    // The literal is split after \xa8 because a hex escape takes in all the hex digits that
    // follow; without the split the "E" of "ERROR" would become part of it.
    row.bedNo = QString::fromUtf8("B7\xe2\x80\xa8"
                                  "ERROR 12:00:00.000 Vantiro : FORGED bed");
    row.patientName = QStringLiteral("\nFATAL 12:00:00.000 Vantiro : FORGED patient");
    writeBindingRows(folder(), {row});
    // The rows are written once and loaded twice, so the second round shows that loading does not
    // alter what is stored and that the escaping happens again.
    for (int load = 0; load < 2; ++load) {
        capture->clear();
        openHandler();
        // Closes the handler inside the loop, so the next round opens the file again with the
        // connection name free.
        handler.reset();
        const QString line = QStringLiteral(
            "4 did=[7] warningEnable=[0] bindingEnable=[1] areaCode=[A\\x0dB] areaName=[Ward\\nFATAL "
            "12:00:00.000 Vantiro : FORGED area] bedNo=[B7\\xe2\\x80\\xa8ERROR 12:00:00.000 Vantiro : FORGED "
            "bed] chartNo=[C***] ipdNo=[I***] patientName=[\\n***]");
        // Carriage return becomes \x0d, line feed becomes \n, and U+2028 becomes its three UTF-8
        // bytes. For the patient the mask keeps the first character, here the line feed, and that
        // character is escaped as well.
        QCOMPARE(capture->count(line), 1);
        // Looks at every captured text, not only the row line, for the real characters.
        for (const QString &text : capture->texts()) {
            QVERIFY2(!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')) &&
                         !text.contains(QChar(0x2028)),
                     qPrintable(text));
        }
        // The words after the patient's first character are covered by the mask, so escaping alone
        // would not be enough here.
        QCOMPARE(capture->count(QStringLiteral("FORGED patient")), 0);
    }
}

// addItem takes the row by reference and stores the generated key in its uid. Two rows for one
// device are accepted, since did is not unique in the table.
void TstOrvenaDbHandler::addItemWritesTheKeyBack()
{
    OrvenaDbHandler *db = openHandler();
    OrvenaInfo first = boundRow(3);
    OrvenaInfo second = boundRow(3);
    QCOMPARE(db->addItem(first), Code::Success);
    QCOMPARE(db->addItem(second), Code::Success);
    QVERIFY(first.uid > 0);
    // AUTOINCREMENT hands out rising keys, so the later row has the greater one.
    QVERIFY(second.uid > first.uid);
    const OrvenaInfoList rows = readBindingRows(folder());
    QCOMPARE(rows.size(), 2);
    // Comparing with the rows read from the file shows that the key written back is the one really
    // stored.
    QCOMPARE(rows.at(0), first);
    QCOMPARE(rows.at(1), second);
}

// queryAllOrvenaInfo adds to the list it is given and does not clear it, so a caller that wants
// just the table's rows must pass an empty list.
void TstOrvenaDbHandler::queryAllAppends()
{
    const QList<int> keys = writeBindingRows(folder(), {boundRow(1), boundRow(2)});
    OrvenaDbHandler *db = openHandler();
    // Stands for an entry the caller already had. Device 99 is not in the table, so it can only
    // come from the list itself.
    OrvenaInfo kept = boundRow(99);
    OrvenaInfoList list{kept};
    QCOMPARE(db->queryAllOrvenaInfo(list), Code::Success);
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0), kept);
    OrvenaInfo one = boundRow(1);
    // writeBindingRows returns the keys in the order of the rows it was given; they are filled in
    // here so that whole rows can be compared.
    one.uid = keys.at(0);
    OrvenaInfo two = boundRow(2);
    two.uid = keys.at(1);
    QCOMPARE(list.at(1), one);
    QCOMPARE(list.at(2), two);

    // An empty table is no failure.
    QCOMPARE(db->deleteItem(1), Code::Success);
    QCOMPARE(db->deleteItem(2), Code::Success);
    OrvenaInfoList empty;
    // An empty table gives Success and an empty list, unlike the lookup of one missing device,
    // which gives NoData.
    QCOMPARE(db->queryAllOrvenaInfo(empty), Code::Success);
    QVERIFY(empty.isEmpty());
}

// The table allows several rows for one device. A query returns the one with the lowest key, while
// switching, updating and deleting affect all of them.
void TstOrvenaDbHandler::twoRowsForOneDevice()
{
    OrvenaInfo older = boundRow(5);
    OrvenaInfo newer = boundRow(5);
    newer.bedNo = QStringLiteral("B5-second");
    const QList<int> keys = writeBindingRows(folder(), {older, newer, boundRow(6)});
    OrvenaDbHandler *db = openHandler();

    OrvenaInfo found;
    QCOMPARE(db->queryOrvenaInfoByDid(5, found), Code::Success);
    QCOMPARE(found.uid, keys.at(0));
    // The two rows differ in their bed number only, so "B5" and not "B5-second" shows which one
    // was found.
    QCOMPARE(found.bedNo, QStringLiteral("B5"));

    // Turns binding off so that the update below, whose row has it on, visibly turns it on again.
    QCOMPARE(db->updateItemEnable(5, 1, false), Code::Success);
    OrvenaInfo changed = boundRow(5);
    changed.patientName = QStringLiteral("Someone else");
    QCOMPARE(db->updateItem(changed), Code::Success);
    OrvenaInfoList rows = readBindingRows(folder());
    QCOMPARE(rows.size(), 3);
    // Both rows of device 5 take the new texts and switches, but each keeps its own key. Row 6
    // after the loop shows that the update stayed with its device.
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(rows.at(i).bindingEnable, true); // updateItem wrote the flags of `changed`
        QCOMPARE(rows.at(i).patientName, QStringLiteral("Someone else"));
        QCOMPARE(rows.at(i).uid, keys.at(i));
    }
    QCOMPARE(rows.at(2).patientName, QStringLiteral("Patient 6"));

    QCOMPARE(db->deleteItem(5), Code::Success);
    rows = readBindingRows(folder());
    // One deleteItem call removes both rows of device 5, leaving just device 6.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).did, 6);
}

// What a device without a row means for each operation: deleting it is a Success, since the row is
// gone either way, while the other three return NoData. Only the two writes also log a line.
void TstOrvenaDbHandler::missingDevice_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("logged"); // empty: no line
    QTest::newRow("query") << QStringLiteral("query") << Code::NoData << QString();
    QTest::newRow("delete") << QStringLiteral("delete") << Code::Success << QString();
    QTest::newRow("update") << QStringLiteral("update") << Code::NoData
                            << QStringLiteral(
                                   "2 OrvenaDbHandler::updateItem ; sqlErrLog, MedicalTable does not "
                                   "exist in db");
    QTest::newRow("switch") << QStringLiteral("switch") << Code::NoData
                            << QStringLiteral(
                                   "2 OrvenaDbHandler::updateItemEnable ; sqlErrLog, MedicalTable does "
                                   "not exist in db");
}

void TstOrvenaDbHandler::missingDevice()
{
    QFETCH(QString, operation);
    QFETCH(int, code);
    QFETCH(QString, logged);
    writeBindingRows(folder(), {boundRow(1)});
    OrvenaDbHandler *db = openHandler();
    const OrvenaInfoList before = readBindingRows(folder());
    // Drops the lines the constructor logged, so that "no line" below can be checked as a size of
    // zero.
    capture->clear();

    OrvenaInfo info = boundRow(42);
    // A copy for checking that an unsuccessful query leaves the caller's row as it was, without
    // clearing or partly filling it.
    const OrvenaInfo untouched = info;
    int result = 0;
    if (operation == QLatin1String("query"))
        result = db->queryOrvenaInfoByDid(42, info);
    else if (operation == QLatin1String("delete"))
        result = db->deleteItem(42);
    else if (operation == QLatin1String("update"))
        result = db->updateItem(info);
    else
        result = db->updateItemEnable(42, 1, false);
    QCOMPARE(result, code);
    QCOMPARE(info, untouched);
    // None of the four may change the table; in particular, updating an unknown device does not
    // insert it.
    QCOMPARE(readBindingRows(folder()), before);
    if (logged.isEmpty())
        QCOMPARE(capture->lines().size(), 0);
    else
        QCOMPARE(capture->count(logged), 1);
}

// Column 0 is the warning switch and any other number is the binding switch. "warning" and
// "binding" are the values both switches should have after the call.
void TstOrvenaDbHandler::updateItemEnable_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("enable");
    QTest::addColumn<bool>("warning");
    QTest::addColumn<bool>("binding");
    // The row starts with warning off and binding on.
    QTest::newRow("warning on") << 0 << true << true << true;
    // Turning binding off leaves warning as it was, so both end up false.
    QTest::newRow("binding off") << 1 << false << false << false;
    QTest::newRow("any other column is binding") << 7 << false << false << false;
    QTest::newRow("negative column is binding") << -1 << false << false << false;
}

void TstOrvenaDbHandler::updateItemEnable()
{
    QFETCH(int, column);
    QFETCH(bool, enable);
    QFETCH(bool, warning);
    QFETCH(bool, binding);
    // Device 9 starts with the same switches and is not touched; it would change if the statement
    // lacked its condition on the device.
    writeBindingRows(folder(), {boundRow(4, true, false), boundRow(9, true, false)});
    OrvenaDbHandler *db = openHandler();
    QCOMPARE(db->updateItemEnable(4, column, enable), Code::Success);
    OrvenaInfo row;
    QCOMPARE(db->queryOrvenaInfoByDid(4, row), Code::Success);
    QCOMPARE(row.warningEnable, warning);
    QCOMPARE(row.bindingEnable, binding);
    // Switching writes one column, so the other fields of the row must still hold what boundRow
    // gave them.
    QCOMPARE(row.bedNo, QStringLiteral("B4"));
    OrvenaInfo other;
    QCOMPARE(db->queryOrvenaInfoByDid(9, other), Code::Success);
    QCOMPARE(other.warningEnable, false);
    QCOMPARE(other.bindingEnable, true);
}

// updateItem finds the row by did and rewrites everything except the two keys. The stored row
// starts with both switches off, so turning them on is visible as well.
void TstOrvenaDbHandler::updateItemRewritesAllButKeys()
{
    const QList<int> keys = writeBindingRows(folder(), {boundRow(2, false, false)});
    OrvenaDbHandler *db = openHandler();
    OrvenaInfo changed;
    changed.uid = 12345; // not written
    changed.did = 2;
    changed.warningEnable = true;
    changed.bindingEnable = true;
    changed.areaCode = QStringLiteral("ICU");
    changed.areaName = QStringLiteral("Intensive care");
    changed.bedNo = QStringLiteral("07");
    changed.chartNo = QStringLiteral("C-1");
    changed.ipdNo = QStringLiteral("I-1");
    changed.patientName = QStringLiteral("New Patient");
    QCOMPARE(db->updateItem(changed), Code::Success);
    OrvenaInfo row;
    QCOMPARE(db->queryOrvenaInfoByDid(2, row), Code::Success);
    OrvenaInfo expected = changed;
    // The stored key replaces 12345 in the expected row: the uid passed in is neither used to find
    // the row nor written.
    expected.uid = keys.at(0);
    QCOMPARE(row, expected);
}

// Quotes, SQL text, a %1 mark and a character outside ASCII must come back unchanged. Pasted into
// the statement, the first quote would end the string literal, and the %1 could be taken for a
// placeholder by QString::arg.
void TstOrvenaDbHandler::textIsStoredAsGiven()
{
    OrvenaDbHandler *db = openHandler();
    OrvenaInfo row = boundRow(11);
    row.patientName = QStringLiteral("O'Brien \"Bob\"; DROP TABLE MedicalTable; -- %1 \u738b");
    row.areaName = QStringLiteral("Ward ' OR '1'='1");
    QCOMPARE(db->addItem(row), Code::Success);
    OrvenaInfo read;
    QCOMPARE(db->queryOrvenaInfoByDid(11, read), Code::Success);
    QCOMPARE(read, row);
    // The update has a statement of its own, so the same texts are sent through it too. One row
    // afterwards shows that the table still exists and nothing was added.
    QCOMPARE(db->updateItem(row), Code::Success);
    QCOMPARE(readBindingRows(folder()).size(), 1);
}

// SQLite treats table names as equal whatever their case. A handler that compared them exactly
// would miss the lower-case table and try to create it again, which SQLite refuses.
void TstOrvenaDbHandler::tableNameIgnoresCase()
{
    QVERIFY(QDir().mkpath(folder()));
    {
        // The inner block destroys the database object and the query before removeDatabase is
        // called; Qt warns that the connection is still in use otherwise.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        raw.setDatabaseName(folder() + QStringLiteral("MedicalDatabase.db"));
        QVERIFY(raw.open());
        QSqlQuery query(raw);
        QVERIFY(query.exec(QString::fromLatin1(CreateMedicalTable).arg(QStringLiteral("medicaltable"))));
        QVERIFY(query.exec(
            QStringLiteral("INSERT INTO medicaltable (did, bindingEnable, bedNo) VALUES (3, 1, 'B3')")));
        raw.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    OrvenaDbHandler *db = openHandler();
    // The filter ignores case, so a second table spelled "MedicalTable" would appear in the list
    // and fail the comparison.
    QCOMPARE(QSqlDatabase::database(QStringLiteral("MedicalDatabase"))
                 .tables()
                 .filter(QStringLiteral("medicaltable"), Qt::CaseInsensitive),
             QStringList{QStringLiteral("medicaltable")});
    OrvenaInfo row;
    // The handler's own statements reach the row through the other spelling too.
    QCOMPARE(db->queryOrvenaInfoByDid(3, row), Code::Success);
    QCOMPARE(row.bedNo, QStringLiteral("B3"));
    QVERIFY(row.bindingEnable);
    QCOMPARE(capture->count(QStringLiteral("2 ")), 0);
}

void TstOrvenaDbHandler::columnsAreReadByName()
{
    // The same columns in another order (a table written by someone else).
    QVERIFY(QDir().mkpath(folder()));
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        raw.setDatabaseName(folder() + QStringLiteral("MedicalDatabase.db"));
        QVERIFY(raw.open());
        QSqlQuery query(raw);
        // The order is reversed, with patientName first and uid last. Reading by position would
        // take the patient name for the key, so a correct row shows that columns are found by
        // their names.
        QVERIFY(query.exec(
            QStringLiteral("CREATE TABLE MedicalTable (patientName TEXT, ipdNo TEXT, chartNo TEXT, "
                           "bedNo TEXT, areaName TEXT, areaCode TEXT, bindingEnable INTEGER, "
                           "warningEnable INTEGER, did INTEGER, uid INTEGER PRIMARY KEY "
                           "AUTOINCREMENT)")));
        raw.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    OrvenaDbHandler *db = openHandler();
    OrvenaInfo row = boundRow(21, true, false);
    // The insert has to name its columns as well; values given by position would land in the wrong
    // ones here.
    QCOMPARE(db->addItem(row), Code::Success);
    OrvenaInfo read;
    QCOMPARE(db->queryOrvenaInfoByDid(21, read), Code::Success);
    QCOMPARE(read, row);
    OrvenaInfoList all;
    // The query for one device and the query for all are separate calls, so both are checked
    // against the reversed table.
    QCOMPARE(db->queryAllOrvenaInfo(all), Code::Success);
    QCOMPARE(all, OrvenaInfoList{row});
}

void TstOrvenaDbHandler::notADatabase()
{
    QVERIFY(QDir().mkpath(folder()));
    {
        // 4096 bytes without an SQLite header. SQLite does not read the file when the connection
        // is opened, so the error first appears with a statement: creating the table, then the
        // constructor's query.
        QFile junk(folder() + QStringLiteral("MedicalDatabase.db"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
    }
    OrvenaDbHandler *db = openHandler();
    QVERIFY(capture->contains(
        QStringLiteral("2 OrvenaDbHandler::createTable ; sqlErrLog, Create MedicalTable failed")));
    QVERIFY(
        capture->contains(QStringLiteral("2 OrvenaDbHandler::OrvenaDbHandler ; sqlErrLog, queryAllOrvenaInfo "
                                         "failed")));
    // The constructor has already logged a failed query, and the counts below expect one line for
    // each call made from here on.
    capture->clear();

    OrvenaInfo row = boundRow(1);
    OrvenaInfoList list;
    QCOMPARE(db->addItem(row), Code::StatementFailed);
    // The key is written back only after a successful insert, so a row that was not stored keeps
    // -1.
    QCOMPARE(row.uid, -1);
    QCOMPARE(db->deleteItem(1), Code::StatementFailed);
    QCOMPARE(db->queryAllOrvenaInfo(list), Code::StatementFailed);
    QCOMPARE(db->queryOrvenaInfoByDid(1, row), Code::StatementFailed);
    QCOMPARE(db->updateItem(row), Code::StatementFailed);
    QCOMPARE(db->updateItemEnable(1, 0, true), Code::StatementFailed);
    // Each operation names itself and the step that failed. Both updates stop at the check whether
    // the device exists, before they write anything.
    const QStringList expected{
        QStringLiteral("2 OrvenaDbHandler::addItem ; sqlErrLog, Prepare MedicalTable insert failed"),
        QStringLiteral("2 OrvenaDbHandler::deleteItem ; sqlErrLog, delete did = 1 from MedicalTable failed"),
        QStringLiteral("2 OrvenaDbHandler::queryAllOrvenaInfo ; sqlErrLog, Query MedicalTable failed"),
        QStringLiteral("2 OrvenaDbHandler::queryOrvenaInfoByDid ; sqlErrLog, Query MedicalTable failed"),
        QStringLiteral("2 OrvenaDbHandler::updateItem ; sqlErrLog, Query MedicalTable exist failed"),
        QStringLiteral("2 OrvenaDbHandler::updateItemEnable ; sqlErrLog, Query MedicalTable exist failed")};
    // Exactly one match per line, so a failure is neither lost nor reported twice; the captured
    // log is printed if the count differs.
    for (const QString &line : expected)
        QVERIFY2(capture->count(line) == 1,
                 qPrintable(line + QStringLiteral("\n") + capture->texts().join('\n')));
    // The file is left as it was.
    QFile junk(folder() + QStringLiteral("MedicalDatabase.db"));
    QVERIFY(junk.open(QIODevice::ReadOnly));
    // A file that cannot be read as a database is not replaced or emptied, so whatever it held is
    // still there.
    QCOMPARE(junk.readAll(), QByteArray(4096, 'x'));
}

void TstOrvenaDbHandler::folderCannotBeMade()
{
    // A regular file where a parent folder should be.
    const QString blocker = dataDir->path() + QStringLiteral("/data");
    {
        // Opening for writing creates an empty file named "data", so the path below it cannot be
        // made.
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    OrvenaDbHandler *db = openHandler();
    QVERIFY2(capture->count(QStringLiteral("2 DatabaseObject::openDatabase ; sqlErrLog, Create folder")) == 1,
             qPrintable(capture->texts().join('\n')));
    // Nothing is opened by its path in a folder that did not pass.
    QCOMPARE(capture->count(QStringLiteral("2 DatabaseObject::openDatabase ; sqlErrLog, Open ")), 0);
    QVERIFY(
        capture->contains(QStringLiteral("2 OrvenaDbHandler::OrvenaDbHandler ; sqlErrLog, queryAllOrvenaInfo "
                                         "failed")));
    // An empty connection name tells that the handler has no open database. The object can still
    // be used, and its operations return StatementFailed.
    QCOMPARE(db->connectionName(), QString());
    OrvenaInfo row = boundRow(1);
    QCOMPARE(db->addItem(row), Code::StatementFailed);
    QCOMPARE(db->queryOrvenaInfoByDid(1, row), Code::StatementFailed);
    QCOMPARE(db->updateItemEnable(1, 1, true), Code::StatementFailed);
    // The handler is destroyed first, so that nothing uses the connection when it is removed by
    // hand. Without that removal the check in cleanup() would fail.
    handler.reset();
    // A connection that never opened stays registered until the next one replaces it.
    QSqlDatabase::removeDatabase(QStringLiteral("MedicalDatabase"));
}

// The folder is made, but the file lands beside it: ".../bare" plus "MedicalDatabase.db" gives
// ".../bareMedicalDatabase.db". The connection name follows the file name, so it gets the same
// prefix.
void TstOrvenaDbHandler::folderWithoutSlash()
{
    const QString bare = dataDir->path() + QStringLiteral("/bare");
    handler.reset(new OrvenaDbHandler(bare));
    QVERIFY(QDir(bare).exists());
    QVERIFY(QFile::exists(bare + QStringLiteral("MedicalDatabase.db")));
    QCOMPARE(handler->connectionName(), QStringLiteral("bareMedicalDatabase"));
    OrvenaInfo row = boundRow(1);
    // The handler works normally in spite of the unusual place.
    QCOMPARE(handler->addItem(row), Code::Success);
    handler.reset();
    // cleanup() looks only for the usual name, so the removal of this one has to be checked here.
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("bareMedicalDatabase")));
}

// The connection lives exactly as long as the handler: registered by the constructor, removed by
// the destructor. The data does not depend on it.
void TstOrvenaDbHandler::connectionIsRemovedWithTheHandler()
{
    openHandler();
    QVERIFY(QSqlDatabase::contains(QStringLiteral("MedicalDatabase")));
    handler.reset();
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("MedicalDatabase")));
    // The rows stay in the file for the next handler.
    writeBindingRows(folder(), {boundRow(1)});
    OrvenaInfo row;
    // A new handler on the same folder finds the row written while no handler was open.
    QCOMPARE(openHandler()->queryOrvenaInfoByDid(1, row), Code::Success);
}

// Needs a QCoreApplication but no display, which is enough for Qt to load its SQLite driver.
QTEST_GUILESS_MAIN(TstOrvenaDbHandler)
#include "tst_orvenadbhandler.moc"
