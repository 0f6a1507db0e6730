// The adapter's frame: construction and folders, the binding queries answered
// from the table, the sync with the host's camera list, the answers given
// with an incomplete configuration, and an adapter that a dialog acquires
// before loadClinova.
#include "ClinovaTestKit.h"

#include <Clinova.h>
#include <ClinovaExports.h>
#include <MedicalResultCode.h>
#include <OrvenaDLLObject.h>
#include <OrvenaDbHandler.h>
#include <OrvenaSQLServerHandler.h>
#include <TemplateUtil.h>
#include <TestLogCapture.h>

#include <QDir>
#include <QFile>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace ClinovaTestKit;

// Each test runs one real adapter on a folder prepared for it: rows and configuration go to disk
// first, the adapter is then constructed on them, and its answers, its signals and the captured
// log are compared. cleanup() destroys the adapter after each test or data row, so the next one
// starts with a new folder and no open table. dialogAcquiresBeforeLoad bypasses makeAdapter(),
// because there the object belongs to TemplateUtil's holders. The request tests count on answers
// that arrive only when the event loop runs, so they check for silence first and wait afterwards.
class TstOrvenaDLLObject : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void constructedFromTheLoadList();
    void shortLoadList_data();
    void shortLoadList();
    void defaultFolderIsWritable();
    void dialogAcquiresBeforeLoad();
    void bindingQueries_data();
    void bindingQueries();
    void syncDeletesUnlistedRows();
    void refreshFailsAtOnce();
    void dialogRequestsFailAtOnce();
    void recordQueryWithoutReader();

private:
    // The client name is a folder below the data folder; the closing slash lets a file name be
    // appended directly.
    QString orvenaFolder() const { return dataDir->path() + QStringLiteral("/Orvena/"); }
    // incomplete: a configuration without values (no reader, no refresh).
    OrvenaDLLObject *makeAdapter(bool incomplete = false);

    // Declared before adapter, so that on destruction the adapter goes first and the folder
    // holding its table afterwards.
    QScopedPointer<QTemporaryDir> dataDir;
    QScopedPointer<OrvenaDLLObject> adapter;
    // Current directory for the whole run, because an adapter without a folder creates its table
    // there.
    QTemporaryDir workDir;
    QString previousDir;
    // Installed before the first adapter is made and cleared in init(), so a count covers one test
    // or row alone.
    TestLogCapture *capture = nullptr;
};

void TstOrvenaDLLObject::initTestCase()
{
    capture = new TestLogCapture();
    QVERIFY(workDir.isValid());
    previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workDir.path()));
}

void TstOrvenaDLLObject::cleanupTestCase()
{
    // Leave workDir before its destructor removes it; some platforms refuse to delete a directory
    // that is still current.
    QDir::setCurrent(previousDir);
}

// QtTest calls init() and cleanup() around each data row as well, so the three rows of
// shortLoadList get three folders.
void TstOrvenaDLLObject::init()
{
    dataDir.reset(new QTemporaryDir());
    QVERIFY(dataDir->isValid());
    capture->clear();
}

void TstOrvenaDLLObject::cleanup()
{
    // The adapter must be gone before the check below, and its table closed before the next init()
    // replaces the folder. After dialogAcquiresBeforeLoad the pointer is null and this does
    // nothing.
    adapter.reset();
    // The adapter removes its table's connection when it goes.
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("MedicalDatabase")));
}

// The returned pointer is borrowed: the adapter member owns the object until cleanup(). Call it
// once per test, since reset() gets the new object already constructed and only then deletes the
// old one, so two adapters would overlap.
OrvenaDLLObject *TstOrvenaDLLObject::makeAdapter(bool incomplete)
{
    // The file has to be there before the constructor runs, which would otherwise write its own
    // complete template. Both sections exist but are empty, so neither a host nor a database value
    // is found.
    if (incomplete)
        writeServerInfo(orvenaFolder(), R"({"Orvena": {"CGI_Info": {}, "DB_Info": {}}})");
    adapter.reset(new OrvenaDLLObject(QStringList{QStringLiteral("Orvena"), dataDir->path()}));
    return adapter.data();
}

// One construction checked from several sides: the two entries of the list become client name and
// data folder, and everything the adapter creates lies in the folder made of both.
void TstOrvenaDLLObject::constructedFromTheLoadList()
{
    OrvenaDLLObject *object = makeAdapter();
    QCOMPARE(object->getClientName(), QStringLiteral("Orvena"));
    QCOMPARE(object->getDataDir(), dataDir->path());
    QCOMPARE(object->dataPath(), dataDir->path() + QStringLiteral("/Orvena/"));
    QVERIFY(object->getDbHandler());
    QCOMPARE(object->getDbHandler()->databaseFilePath(),
             orvenaFolder() + QStringLiteral("MedicalDatabase.db"));
    QVERIFY(QFile::exists(orvenaFolder() + QStringLiteral("MedicalDatabase.db")));
    // The leading number in a captured line is its log level: 4 for ordinary messages here, 2 for
    // failures.
    QVERIFY(capture->contains(QStringLiteral("4 OrvenaDLLObject::init DLL_VERSION=1.1.1001.0")));
    QCOMPARE(object->clientDisplayName(), QStringLiteral("Orvena"));
    // A first start writes the configuration's template and reads it.
    QVERIFY(QFile::exists(orvenaFolder() + QStringLiteral("PhysicServerInfo.ini")));
    QVERIFY(object->readSettingInfo());
    // The types its signals carry are known by name.
    QCOMPARE(QMetaType::type("AreaCodeAreaNameMap"), qMetaTypeId<AreaCodeAreaNameMap>());
    QCOMPARE(QMetaType::type("BedInfoList"), qMetaTypeId<BedInfoList>());
    QCOMPARE(QMetaType::type("OrvenaInfoList"), qMetaTypeId<OrvenaInfoList>());
    QCOMPARE(QMetaType::type("SQLServerReplyInfo"), qMetaTypeId<SQLServerReplyInfo>());
    // On a new table and before any refresh has answered, lookups give false or an empty
    // container, not an error.
    QVERIFY(!object->isUpdateErrorDid(1));
    QVERIFY(!object->removeUpdateErrorDid(1));
    QVERIFY(object->getAreaCodeAreaNameMap().isEmpty());
    QVERIFY(object->getBedInfoListByAreaCode(QStringLiteral("ICU")).isEmpty());
}

// Lists with no entry, with the name only, and with an empty second entry must all end in the same
// state: no data path.
void TstOrvenaDLLObject::shortLoadList_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::newRow("empty") << QStringList();
    QTest::newRow("client only") << QStringList{QStringLiteral("Orvena")};
    QTest::newRow("empty folder") << QStringList{QStringLiteral("Orvena"), QString()};
}

void TstOrvenaDLLObject::shortLoadList()
{
    QFETCH(QStringList, list);
    adapter.reset(new OrvenaDLLObject(list));
    QCOMPARE(adapter->dataPath(), QString());
    // Without a folder the table lies in the working directory.
    QVERIFY(QFile::exists(QDir(workDir.path()).filePath(QStringLiteral("MedicalDatabase.db"))));
    // Close the table before deleting its file; a file left behind would let the next row's
    // exists() check pass without the adapter having created it.
    adapter.reset();
    QFile::remove(QDir(workDir.path()).filePath(QStringLiteral("MedicalDatabase.db")));
}

// The constructor without a list must choose the client name and the per-user folder by itself,
// and log nothing at level 2 while it creates them.
void TstOrvenaDLLObject::defaultFolderIsWritable()
{
    const QString expected =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Vantiro/");
    QVERIFY(expected.startsWith(QDir::homePath()));
    QCOMPARE(OrvenaDLLObject::defaultDataDir(), expected);
    adapter.reset(new OrvenaDLLObject());
    QCOMPARE(adapter->getClientName(), QStringLiteral("Orvena"));
    QCOMPARE(adapter->getDataDir(), expected);
    QVERIFY(QFile::exists(
        QDir(expected + QStringLiteral("/Orvena")).filePath(QStringLiteral("MedicalDatabase.db"))));
    QCOMPARE(capture->count(QStringLiteral("2 ")), 0);
}

// Follows the holder count and the live-object count through an adapter that exists before the
// host loads. Holders go 1, 2 after loadClinova, 1 after releaseClinova, 0 after the last release;
// the adapter is destroyed only at the last step.
void TstOrvenaDLLObject::dialogAcquiresBeforeLoad()
{
    // Counts below are relative to this start value, so objects alive for other reasons do not
    // disturb them.
    const int liveBefore = instObjCnt;
    OrvenaDLLObject *early = TemplateUtil<OrvenaDLLObject>::acquireInstantiate();
    // The line says plus 2, not plus 1: constructing the adapter has already brought the record
    // reader to life when the line is written.
    QVERIFY(capture->contains(
        QStringLiteral("4 TemplateUtil<class OrvenaDLLObject>::acquireInstantiate new inst ; "
                       "instObjCnt = %1")
            .arg(liveBefore + 2)));
    QCOMPARE(early->getClientName(), QStringLiteral("Orvena"));
    QCOMPARE(early->getDataDir(), OrvenaDLLObject::defaultDataDir());
    // With the template written there, it started the record reader first.
    QVERIFY(TemplateUtil<OrvenaSQLServerHandler>::existing());

    // loadClinova takes that adapter as it is.
    QVERIFY(loadClinova(QStringLiteral("Other"), dataDir->path()));
    QCOMPARE(TemplateUtil<OrvenaDLLObject>::existing(), early);
    QCOMPARE(TemplateUtil<OrvenaDLLObject>::holderCount(), 2);
    // loadClinova was given "Other" and another folder, yet the adapter keeps the name it was made
    // with.
    QCOMPARE(early->getClientName(), QStringLiteral("Orvena"));
    QVERIFY(getNoticeSignalObject());
    // Adapter, record reader and now the Clinova object: three more than at the start.
    QCOMPARE(instObjCnt.load(), liveBefore + 3);

    releaseClinova();
    QVERIFY(!isLoadedClinova());
    QCOMPARE(TemplateUtil<OrvenaDLLObject>::existing(), early);
    QCOMPARE(TemplateUtil<OrvenaDLLObject>::holderCount(), 1);
    QCOMPARE(TemplateUtil<Clinova>::existing(), nullptr);

    // QPointer turns null when the object is deleted, which shows that the last release destroys
    // the adapter and does not merely drop the holder. The reader goes along, so the count falls
    // by two.
    QPointer<OrvenaDLLObject> watch(early);
    TemplateUtil<OrvenaDLLObject>::release();
    QVERIFY(watch.isNull());
    QCOMPARE(instObjCnt.load(), liveBefore);
    QCOMPARE(TemplateUtil<OrvenaSQLServerHandler>::existing(), nullptr);
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("MedicalDatabase")));
    // releaseClinova closed the log; the host opens it again.
    resetMedicalScribora(true);
    // A release with nothing held is refused.
    TemplateUtil<OrvenaDLLObject>::release();
    QCOMPARE(instObjCnt.load(), liveBefore);
    QVERIFY(capture->contains(
        QStringLiteral("2 TemplateUtil<class OrvenaDLLObject>::release ; nothing to release")));
    // Removes the default folder, which also holds what defaultFolderIsWritable left there, as
    // QtTest runs the slots in the order they are declared.
    QDir(OrvenaDLLObject::defaultDataDir()).removeRecursively();
}

// The two flags are set crosswise, true/false for row 1 and false/true for row 2, so an answer
// taken from the wrong column would fail. Number 3 has no row and must give empty values.
void TstOrvenaDLLObject::bindingQueries_data()
{
    QTest::addColumn<int>("did");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<bool>("bound");
    QTest::addColumn<bool>("notice");
    QTest::newRow("bound, no notice")
        << 1 << QStringLiteral("Area:Ward 1 Bed:B1 Anamnesis:C1007 Name:Patient 1 ")
        << QStringList{"A1", "Ward 1", "B1", "C1007", "I103", "Patient 1"} << true << false;
    QTest::newRow("unbound, notice") << 2
                                     << QStringLiteral("Area:Ward 2 Bed:B2 Anamnesis:C2007 Name:Patient 2 ")
                                     << QStringList{"A2", "Ward 2", "B2", "C2007", "I203", "Patient 2"}
                                     << false << true;
    QTest::newRow("no row") << 3 << QString() << QStringList() << false << false;
}

void TstOrvenaDLLObject::bindingQueries()
{
    QFETCH(int, did);
    QFETCH(QString, text);
    QFETCH(QStringList, list);
    QFETCH(bool, bound);
    QFETCH(bool, notice);
    // Written before the adapter exists, so the answers come from rows it finds on disk.
    writeBindingRows(orvenaFolder(), {boundRow(1, true, false), boundRow(2, false, true)});
    OrvenaDLLObject *object = makeAdapter();
    QCOMPARE(object->bindStateText(did), text);
    QCOMPARE(object->bindStateTextList(did), list);
    QCOMPARE(object->isBindMedicalDevice(did), bound);
    QCOMPARE(object->isNeedNoticeMedicalDeviceOffline(did), notice);
}

// The list given to the sync is the full set of cameras: rows 1 to 3 against {1, 3, 77} lose row
// 2, and 77 gains no row because the sync only deletes. The log may name area and bed, but patient
// fields only by their first character.
void TstOrvenaDLLObject::syncDeletesUnlistedRows()
{
    // Values unlike those boundRow() makes, so that a match in the log can come from this row
    // alone.
    OrvenaInfo secret = boundRow(2);
    secret.chartNo = QStringLiteral("7788990");
    secret.ipdNo = QStringLiteral("IPD-4411");
    secret.patientName = QStringLiteral("Wang Da-Ming");
    writeBindingRows(orvenaFolder(), {boundRow(1), secret, boundRow(3)});
    OrvenaDLLObject *object = makeAdapter();
    // Drops the lines of the construction; the counts below are about the sync only.
    capture->clear();

    object->syncMedicalDataByDidList({1, 3, 77});
    const OrvenaInfoList rows = readBindingRows(orvenaFolder());
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).did, 1);
    QCOMPARE(rows.at(1).did, 3);
    QVERIFY(
        capture->contains(QStringLiteral("4 Orvena Data  did=[1] areaCode=[A1] areaName=[Ward 1] bedNo=[B1] "
                                         "chartNo=[C***] ipdNo=[I***] patientName=[P***]")));
    QVERIFY(
        capture->contains(QStringLiteral("4 Orvena Data  did=[2] areaCode=[A2] areaName=[Ward 2] bedNo=[B2] "
                                         "chartNo=[7***] ipdNo=[I***] patientName=[W***]")));
    QCOMPARE(capture->count(QStringLiteral("4 delete Orvena Data  did=[2] areaCode=[A2] areaName=[Ward 2] "
                                           "bedNo=[B2]")),
             1);
    QCOMPARE(capture->count(QStringLiteral("delete Orvena Data")), 1);
    // Chart number 7788990 may appear as 7*** but not in full. C1007 is row 1's number, so the
    // rule is checked for a kept row too.
    for (const QString &value : {secret.chartNo, secret.ipdNo, secret.patientName, QStringLiteral("C1007")})
        QCOMPARE(capture->count(value), 0);

    // An empty list leaves no row.
    object->syncMedicalDataByDidList({});
    QVERIFY(readBindingRows(orvenaFolder()).isEmpty());
    // The capture was not cleared in between: one deletion from the first sync plus rows 1 and 3
    // now make three.
    QCOMPARE(capture->count(QStringLiteral("delete Orvena Data  ")), 3);
}

// With no host configured the request still returns a link id and is still answered, so a caller
// waiting for the reply is not left hanging.
void TstOrvenaDLLObject::refreshFailsAtOnce()
{
    OrvenaDLLObject *object = makeAdapter(true);
    QVERIFY(!object->hasNetworkManager());
    QSignalSpy state(object, &OrvenaDLLObject::replyUpdateCGIState);
    QSignalSpy result(object, &OrvenaDLLObject::replyRequestAllAreaBedResult);
    const qint64 linkId = object->requestAllAreaBed();
    QVERIFY(linkId > 0);
    // Answered after the caller has its link id.
    QCOMPARE(state.count(), 0);
    QTRY_COMPARE(state.count(), 1);
    // The inner parentheses keep the macro from splitting the braced list at its comma.
    QCOMPARE(state.at(0), (QVariantList{0, false}));
    // Not waited for separately: the result has to be there by the time the state signal has been
    // seen.
    QCOMPARE(result.count(), 1);
    QCOMPARE(result.at(0), (QVariantList{qlonglong(linkId), false}));
    // Without a host the request goes nowhere.
    QCOMPARE(capture->count(QStringLiteral("2 Get CGI info Failed! url=[http:///Pelnor_WS_TEST/WSTemp.asmx/"
                                           "getHisBedAreaList]")),
             1);
    // A second request gets its own id, so replies can be told apart even when both fail.
    QVERIFY(object->requestAllAreaBed() != linkId);
}

// Both dialog requests are outstanding together. Each reply carries the id of its request, a
// success flag and the data, which must be an empty container of the right type on failure.
void TstOrvenaDLLObject::dialogRequestsFailAtOnce()
{
    OrvenaDLLObject *object = makeAdapter(true);
    QSignalSpy areas(object, &OrvenaDLLObject::replyAllAreaData);
    QSignalSpy beds(object, &OrvenaDLLObject::replyBedDataByAreaCode);
    const qint64 areaId = object->requestAllAreaData();
    const qint64 bedId = object->requestBedDataByAreaCode(QStringLiteral("ICU"));
    QCOMPARE(areas.count() + beds.count(), 0);
    QTRY_COMPARE(areas.count(), 1);
    QTRY_COMPARE(beds.count(), 1);
    QCOMPARE(areas.at(0).at(0).toLongLong(), areaId);
    QCOMPARE(areas.at(0).at(1).toBool(), false);
    QVERIFY(areas.at(0).at(2).value<AreaCodeAreaNameMap>().isEmpty());
    QCOMPARE(beds.at(0).at(0).toLongLong(), bedId);
    QCOMPARE(beds.at(0).at(1).toBool(), false);
    QVERIFY(beds.at(0).at(2).value<BedInfoList>().isEmpty());
}

// Without a reader, a camera that has a row gets a failure reply for each kind of query, while one
// without a row gets neither reply nor log line.
void TstOrvenaDLLObject::recordQueryWithoutReader()
{
    writeBindingRows(orvenaFolder(), {boundRow(4, true, false)});
    OrvenaDLLObject *object = makeAdapter(true);
    QVERIFY(!object->getSqlServerHandler());
    QSignalSpy replies(object, &OrvenaDLLObject::replyConnectSQLServerState);
    capture->clear();

    const QDateTime before = QDateTime::currentDateTime();
    object->getMedicalRecordText(4);
    object->getCameraViewMedicalRecordText(4);
    object->getMedicalRecordText(5); // no row: nothing at all
    QCOMPARE(replies.count(), 0);
    QTRY_COMPARE(replies.count(), 2);
    // A reply for number 5 could still be queued when the count reaches 2; this delivers it so
    // that the next line would notice.
    QCoreApplication::processEvents();
    QCOMPARE(replies.count(), 2);
    // qAsConst keeps the loop from detaching the spy's list.
    for (const QList<QVariant> &args : qAsConst(replies)) {
        const auto reply = args.at(0).value<SQLServerReplyInfo>();
        QCOMPARE(reply.did, 4);
        QCOMPARE(reply.resultCode, MedicalResultCode::NoConnection);
        // Pins the number behind the name: 0xC0000005 as a 32-bit int is -1073741819.
        QCOMPARE(reply.resultCode, int(0xC0000005u));
        QCOMPARE(reply.medicalRecordText, QStringLiteral("Connect Orvena SQL Server failed!"));
        QCOMPARE(reply.cameraViewText, reply.medicalRecordText);
        QVERIFY(reply.needRedWarning);
        // One second of slack lets a time cut to whole seconds pass: 10:00:00 is accepted when
        // before was 10:00:00.700.
        QVERIFY(reply.queryTime >= before.addSecs(-1));
    }
    QCOMPARE(capture->count(QStringLiteral("2 OrvenaDLLObject::getMedicalRecordText ; no Orvena SQL Server "
                                           "connection, record of did=[4] not queried")),
             1);
    QCOMPARE(capture->count(QStringLiteral("2 OrvenaDLLObject::getCameraViewMedicalRecordText ; ")), 1);
    QCOMPARE(capture->count(QStringLiteral("did=[5]")), 0);
}

// A QCoreApplication without GUI is enough; the delayed replies need its event loop.
QTEST_GUILESS_MAIN(TstOrvenaDLLObject)
#include "tst_orvenadllobject.moc"
