// The Orvena adapter against the hospital's ward web service (a double on
// 127.0.0.7:80 in the test's private network) and a real record reader (an
// SQLite record file through ODBC): the full refresh and the binding rewrite,
// failures of every kind, the request time-out, the dialogs' requests, the
// error box, the record queries and the adapter's end.
#include "ClinovaTestKit.h"
#include "ModalDialogCloser.h"
#include "WardServiceDouble.h"

#include <MedicalRecordFormat.h>
#include <MedicalResultCode.h>
#include <OrvenaDLLObject.h>
#include <OrvenaDbHandler.h>
#include <OrvenaSQLServerHandler.h>
#include <TemplateUtil.h>
#include <TestLogCapture.h>

#include <QElapsedTimer>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

using namespace ClinovaTestKit;

// QTest columns and QFETCH carry HttpFault inside a QVariant, which needs this declaration. It
// specialises a Qt template, so it stands outside the unnamed namespace and ahead of the first
// use.
Q_DECLARE_METATYPE(HttpFault)

namespace {
using Areas = QList<QPair<QString, QString>>;

// initTestCase() creates the table under this name and makeAdapter() puts the same name into the
// server settings; the record query finds its row only while the two agree.
const QString RecordTable = QStringLiteral("ventilator_record");
// The chart number links the fixture record to the binding rows of recordQueries(), and cleanup()
// searches the log for it.
const QString Chart = QStringLiteral("CH-4471");
// Where nothing listens.
const QString DeadHost = QStringLiteral("127.0.0.8");
// Kept in every table where rewrites are counted: its area never exists.
const int SentinelDid = 99;

// The row is enabled and carries no key of its own; expected rows get theirs through stored().
// Leaving out the last three arguments gives a bed that is bound but has no patient data yet.
OrvenaInfo binding(int did, const QString &area, const QString &areaName, const QString &bedNo,
                   const QString &chart = QString(), const QString &ipd = QString(),
                   const QString &name = QString())
{
    OrvenaInfo info;
    info.did = did;
    info.bindingEnable = true;
    info.areaCode = area;
    info.areaName = areaName;
    info.bedNo = bedNo;
    info.chartNo = chart;
    info.ipdNo = ipd;
    info.patientName = name;
    return info;
}

// Its area is not in setWard(), so a check of the binding rows reports it through
// replyUpdateErrorAreaOrvenaList. That makes the signal a counter: no signal means that the rows
// were not checked.
OrvenaInfo sentinel()
{
    return binding(SentinelDid, QStringLiteral("GONE"), QStringLiteral("Closed ward"), QStringLiteral("01"));
}

// The bed number comes first here, while BedInfo itself starts with chart and IPD number, so the
// arguments are reordered on the way in.
BedInfo bed(const QString &bedNo, const QString &chart, const QString &ipd, const QString &name)
{
    return BedInfo{chart, ipd, bedNo, name};
}

// The fixture's ventilator record of Chart.
MedicalRecord fixtureRecord()
{
    MedicalRecord record;
    // Every column first gets a text of its own, such as "v3" for column 3, so two columns mixed
    // up on the way through the database show in the comparison. The columns set below then
    // replace theirs.
    for (int column = 0; column < MedicalRecord::ColumnCount; ++column)
        record.values[column] = QStringLiteral("v%1").arg(column);
    record.values[MedicalRecord::DataTime] = QStringLiteral("2024-05-06 07:08:09");
    record.values[MedicalRecord::PatientId] = Chart;
    record.values[MedicalRecord::Fio2Analyzer] = QStringLiteral("35");
    record.values[MedicalRecord::PressurePeep] = QStringLiteral("6");
    record.values[MedicalRecord::Vt] = QStringLiteral("420");
    record.values[MedicalRecord::Mv] = QStringLiteral("8.1");
    return record;
}

// The row as the table gives it back (with its key).
OrvenaInfo stored(OrvenaInfo info, int uid)
{
    // The argument is a copy, so the caller's row stays as it was. Tests pass the key they have
    // just read back, because the table assigns it.
    info.uid = uid;
    return info;
}
} // namespace

// One web service double and one record file serve all tests, while data folder and adapter are
// made anew for each. A test usually calls makeAdapter() while the service has no areas, then
// setWard(), then refresh(), so that the refresh under test is the first to see data.
class TstOrvenaWebService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void threeAreasInAscendingOrder();
    void failedAreaMeansNoRewrite_data();
    void failedAreaMeansNoRewrite();
    void newPatientInTheBed();
    void bedNumberInTwoAreas();
    void errorListsAndOneBox();
    void markupIsShownAsText();
    void areaListRefusedKeepsTheData_data();
    void areaListRefusedKeepsTheData();
    void emptyAreaList();
    void earlierRefreshIgnored();
    void malformedEntriesLogged();
    void dialogRequests_data();
    void dialogRequests();
    void endlessBodyIsCut();
    void linkIdsMatchTheirReplies();
    void connectionRefused();
    void timeoutAnswersEveryRequest();
    void timeoutMovesWithEachRequest();
    void areaCodeIsEncoded();
    void recordQueries();
    void endOfTheAdapter();

private:
    // An adapter on the double, its binding table holding rows; returns once
    // its first refresh (with no areas) has answered.
    OrvenaDLLObject *makeAdapter(const OrvenaInfoList &rows = {}, const QString &host = QString());
    // A full refresh until every patient request has answered; false when the
    // area list failed.
    bool refresh();
    // This has to name the same folder as the arguments given to the adapter in makeAdapter(), the
    // folder name "Orvena" and the base path, or the adapter would not see the rows written here.
    // The path ends with a slash.
    QString orvenaFolder() const { return dataDir->path() + QStringLiteral("/Orvena/"); }
    void setWard();

    // It lives as long as the test object because the record file is written once; the data folder
    // below is replaced in init().
    QTemporaryDir recordDir;
    QScopedPointer<QTemporaryDir> dataDir;
    QScopedPointer<OrvenaDLLObject> adapter;
    QScopedPointer<WardServiceDouble> service;
    ModalDialogCloser closer;
    // Owned here by hand: created in initTestCase(), deleted in cleanupTestCase().
    TestLogCapture *capture = nullptr;
};

void TstOrvenaWebService::initTestCase()
{
    capture = new TestLogCapture();
    QVERIFY(recordDir.isValid());
    // Files opened by a relative name land in the temporary folder and go away with it.
    QVERIFY(QDir::setCurrent(recordDir.path()));
    QMap<QString, QString> values;
    const MedicalRecord record = fixtureRecord();
    // Column names and record values are paired by index, so columnNames() has to list the columns
    // in the order of MedicalRecord's indices.
    for (int column = 0; column < MedicalRecord::ColumnCount; ++column)
        values.insert(MedicalRecordFormat::columnNames().at(column), record.values.at(column));
    QVERIFY(writeRecordFile(recordDir.filePath(QStringLiteral("records.db")), RecordTable,
                            MedicalRecordFormat::columnNames(), {values}));
    service.reset(new WardServiceDouble());
    QString error;
    // Without the service no test can work, and a failure in initTestCase() makes QTest skip them
    // all. The message carries the reason, for instance an address that cannot be bound.
    QVERIFY2(service->start(&error), qPrintable(error));
}

void TstOrvenaWebService::cleanupTestCase()
{
    service.reset();
    delete capture;
    capture = nullptr;
}

// The service outlives each test, so whatever a test may have left in it is taken back here before
// the next adapter starts.
void TstOrvenaWebService::init()
{
    dataDir.reset(new QTemporaryDir());
    QVERIFY(dataDir->isValid());
    service->http().clearFaults();
    service->http().clearRequests();
    // With no areas, the adapter's first refresh in makeAdapter() succeeds without asking for
    // patients and leaves the binding rows as the test wrote them.
    service->setAreas({});
    for (const char *code : {"A", "B", "C"})
        service->setBeds(QLatin1String(code), {});
    // Tests compare the number of boxes seen as an absolute count, so it has to start at zero.
    closer.seen.clear();
    // Every box the adapter shows is answered, as an operator would.
    closer.start(QStringLiteral("toolButtonOK"));
    // The search for personal data in cleanup() covers the log from here on, or from the last
    // clear() inside the test.
    capture->clear();
}

// QTest runs this after failed tests too, so an adapter left behind by an early return is ended
// here as well.
void TstOrvenaWebService::cleanup()
{
    // The adapter has to go first: the next checks look at what its end leaves behind, namely the
    // database connection and the shared record handler.
    adapter.reset();
    closer.stop();
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("MedicalDatabase")));
    QCOMPARE(TemplateUtil<OrvenaSQLServerHandler>::existing(), nullptr);
    // Personal data never reaches the log.
    for (const QString &value : {Chart, QStringLiteral("Alice Lin"), QStringLiteral("IPD-2002"),
                                 QStringLiteral("Bob Chen"), QStringLiteral("CH-0001")})
        QCOMPARE(capture->count(value), 0);
}

OrvenaDLLObject *TstOrvenaWebService::makeAdapter(const OrvenaInfoList &rows, const QString &host)
{
    // Rows and server settings are written before the adapter exists, because its first refresh
    // already needs the host.
    writeBindingRows(orvenaFolder(), rows);
    writeServerInfo(orvenaFolder(),
                    serverInfo(host.isEmpty() ? service->hostName() : host,
                               sqliteOdbcSource(recordDir.filePath(QStringLiteral("records.db"))),
                               RecordTable));
    adapter.reset(new OrvenaDLLObject(QStringList{QStringLiteral("Orvena"), dataDir->path()}));
    // A short delay keeps the tests quick and gives their waits a meaning: a box that has not come
    // 300 ms after a result is not coming.
    adapter->setUpdateErrorMessageDelayMs(50);
    // The first refresh is under way; its answer has not been handled yet.
    QSignalSpy first(adapter.data(), &OrvenaDLLObject::replyRequestAllAreaBedResult);
    // QVERIFY cannot be used in a function that returns a value, so a missing answer only leaves a
    // warning. A failed refresh counts as an answer too, which connectionRefused() relies on.
    if (!first.wait(10000))
        qWarning("the first refresh did not answer");
    return adapter.data();
}

// The result speaks for the area list alone; a failed patient request still gives true. The check
// of the binding rows may end a little later, so callers wait for its signal or log line
// themselves.
bool TstOrvenaWebService::refresh()
{
    // The spy is connected before the request goes out, so no answer can be missed.
    QSignalSpy result(adapter.data(), &OrvenaDLLObject::replyRequestAllAreaBedResult);
    const qint64 linkId = adapter->requestAllAreaBed();
    // The first answer must belong to this request. The area list of any earlier refresh therefore
    // has to be answered before this is called, as earlierRefreshIgnored() makes sure.
    if (!result.wait(10000) || result.at(0).at(0).toLongLong() != linkId)
        return false;
    const bool ok = result.at(0).at(1).toBool();
    QElapsedTimer clock;
    clock.start();
    // The loop gives up after ten seconds without reporting it; the caller's own comparisons then
    // fail.
    while (adapter->pendingPatientRequests() > 0 && clock.elapsed() < 10000)
        QTest::qWait(10);
    return ok;
}

void TstOrvenaWebService::setWard()
{
    // The areas are given out of order on purpose, so that sorting by code shows. Bed 01 exists in
    // all three areas, which means that a bed is identified only by area and number together.
    service->setAreas({{"C", "ICU"}, {"A", "Ward A"}, {"B", "Ward B"}});
    service->setBeds("A", {bed("01", "CA-01", "IA-01", "Ann A"), bed("02", "CA-02", "IA-02", "Bob A")});
    service->setBeds("B", {bed("01", "CB-01", "IB-01", "Ann B"), bed("05", "CB-05", "IB-05", "Eve B")});
    service->setBeds("C", {bed("01", "CC-01", "IC-01", "Ann C")});
}

void TstOrvenaWebService::threeAreasInAscendingOrder()
{
    // The row is bound to bed 05 of area B with outdated patient data, so a rewrite shows as the
    // chart number changing from OLD to CB-05.
    OrvenaDLLObject *object = makeAdapter({binding(1, "B", "Ward B", "05", "OLD", "OLD", "Old"), sentinel()});
    setWard();
    // The last area answers late.
    service->http().addFault(HttpFault::delay(WardServiceDouble::patientPathOf("C"), 1500));
    QSignalSpy rewrites(object, &OrvenaDLLObject::replyUpdateErrorAreaOrvenaList);
    capture->clear();

    // refresh() is not used because it returns only after all patient requests have answered, and
    // this test needs to look while one is still open.
    QSignalSpy result(object, &OrvenaDLLObject::replyRequestAllAreaBedResult);
    object->requestAllAreaBed();
    QVERIFY(result.wait(10000));
    QCOMPARE(result.at(0).at(1).toBool(), true);
    // Asked one by one in ascending code order, whatever the list's order.
    QCOMPARE(capture->matching(QStringLiteral("OrvenaDLLObject::requestAreaPatientList ; ")),
             (QStringList{"OrvenaDLLObject::requestAreaPatientList ; areaCode=[A]",
                          "OrvenaDLLObject::requestAreaPatientList ; areaCode=[B]",
                          "OrvenaDLLObject::requestAreaPatientList ; areaCode=[C]"}));
    // A and B answer at once and C is held back for 1500 ms, so one open request is normally the
    // one for C.
    QTRY_COMPARE_WITH_TIMEOUT(object->pendingPatientRequests(), 1, 10000);
    // The count does not tell which request is open. An empty bed list for C shows that it is C,
    // and since no events are handled up to the closing brace, its answer cannot slip in between
    // the two checks.
    if (object->getBedInfoListByAreaCode(QStringLiteral("C")).isEmpty()) {
        // Two of three have answered: nothing rewritten yet.
        QCOMPARE(rewrites.count(), 0);
        QCOMPARE(readBindingRows(orvenaFolder()).at(0).chartNo, QStringLiteral("OLD"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(rewrites.count(), 1, 10000);
    QCOMPARE(readBindingRows(orvenaFolder()).at(0).chartNo, QStringLiteral("CB-05"));
    // Requests may reach the service in any order over parallel connections, so here only the set
    // of codes is compared; the order of asking was checked in the log above.
    QStringList asked = service->patientRequestCodes();
    asked.sort();
    QCOMPARE(asked, (QStringList{"A", "B", "C"}));
    QCOMPARE(object->getAreaCodeAreaNameMap(),
             (AreaCodeAreaNameMap{{"A", "Ward A"}, {"B", "Ward B"}, {"C", "ICU"}}));
    QCOMPARE(object->getBedInfoListByAreaCode(QStringLiteral("C")),
             BedInfoList{bed("01", "CC-01", "IC-01", "Ann C")});
    // This leaves time for a second, unwanted rewrite to show up.
    QTest::qWait(200);
    QCOMPARE(rewrites.count(), 1);
}

void TstOrvenaWebService::failedAreaMeansNoRewrite_data()
{
    QTest::addColumn<HttpFault>("fault");
    QTest::addColumn<QByteArray>("body"); // replaces area B's body when not empty
    QTest::addColumn<QString>("line");
    const QString path = WardServiceDouble::patientPathOf("B");
    // The expected line stops before the error code; rows add the code where it is fixed and leave
    // it open where it may vary.
    const QString getFailed =
        QStringLiteral("2 Get CGI info Failed! url=[http://127.0.0.7/Pelnor_WS_TEST/WSTemp.asmx/"
                       "getAreaPatientList?pAreaCode=B] errorCode=[");
    // The number is Qt's QNetworkReply error and not the HTTP status: 500 becomes
    // InternalServerError, which is 401, and 404 becomes ContentNotFoundError, which is 203.
    QTest::newRow("HTTP 500") << HttpFault::withStatus(path, 500) << QByteArray() << getFailed + "401]";
    QTest::newRow("HTTP 404") << HttpFault::withStatus(path, 404) << QByteArray() << getFailed + "203]";
    // The redirect is not followed. Qt reports no error for it, hence the 0, so the adapter has to
    // judge by the HTTP status and names it in the message.
    QTest::newRow("redirect") << HttpFault::redirect(path, 302, "http://127.0.0.7/elsewhere") << QByteArray()
                              << getFailed + "0] errorMsg=[HTTP status 302]";
    QTest::newRow("dropped") << HttpFault::drop(path) << QByteArray() << getFailed;
    // From here on the request itself succeeds and the body is what fails, so the line comes from
    // the parsing step and not from the network.
    QTest::newRow("garbage") << HttpFault::garbage(path) << QByteArray()
                             << QStringLiteral("2 OrvenaDLLObject::parsePatientList ; body refused url=[");
    // A default HttpFault has an empty path, which the test takes as no fault; the broken body is
    // set instead.
    QTest::newRow("invalid JSON") << HttpFault() << QByteArray(R"({"returnList":[{"BED_NO":"01"})")
                                  << QStringLiteral(
                                         "2 OrvenaDLLObject::parsePatientList ; body refused url=[");
}

void TstOrvenaWebService::failedAreaMeansNoRewrite()
{
    QFETCH(HttpFault, fault);
    QFETCH(QByteArray, body);
    QFETCH(QString, line);
    // The row belongs to area A, which answers properly. It must keep OLD all the same, because
    // one failed area stops the check for all rows.
    OrvenaDLLObject *object = makeAdapter({binding(1, "A", "Ward A", "01", "OLD", "OLD", "Old"), sentinel()});
    setWard();
    if (!fault.path.isEmpty())
        service->http().addFault(fault);
    if (!body.isEmpty())
        service->setBedBody("B", body);
    QSignalSpy rewrites(object, &OrvenaDLLObject::replyUpdateErrorAreaOrvenaList);
    QSignalSpy cgiState(object, &OrvenaDLLObject::replyUpdateCGIState);
    capture->clear();

    // True is expected although area B fails, since refresh() judges the area list.
    QVERIFY(refresh());
    // A rewrite could still follow the last answer, so its absence is checked only after a short
    // wait.
    QTest::qWait(100);
    QCOMPARE(rewrites.count(), 0);
    QCOMPARE(readBindingRows(orvenaFolder()).at(0).chartNo, QStringLiteral("OLD"));
    QVERIFY2(capture->contains(line), qPrintable(capture->texts().join('\n')));
    QCOMPARE(
        capture->count(QStringLiteral("2 OrvenaDLLObject::handlePatientListReply ; not every area answered, "
                                      "binding rows not checked")),
        1);
    // The area list itself was fine; the other areas' beds are there.
    QCOMPARE(cgiState.count(), 1);
    QCOMPARE(cgiState.at(0), (QVariantList{0, true}));
    QCOMPARE(object->getBedInfoListByAreaCode(QStringLiteral("A")).size(), 2);
    // The sentinel would be in the error set if the rows had been checked.
    QVERIFY(!object->isUpdateErrorDid(SentinelDid));
}

void TstOrvenaWebService::newPatientInTheBed()
{
    // Three cases side by side: device 3 needs a new area name and new patient data, device 4
    // already matches, and device 5 needs patient data only.
    makeAdapter({binding(3, "A", "Old name", "02", "CH-0001", "IPD-2002", "Alice Lin"),
                 binding(4, "A", "Ward A", "01", "CA-01", "IA-01", "Ann A"),
                 binding(5, "B", "Ward B", "01", "CH-0001", "IPD-2002", "Alice Lin")});
    setWard();
    capture->clear();
    QVERIFY(refresh());
    // Device 5 is the last row, so its log line marks the point where all rows can be read back.
    QTRY_VERIFY(capture->contains(QStringLiteral("Update Orvena Data  did=[5]")));
    const OrvenaInfoList rows = readBindingRows(orvenaFolder());
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0), stored(binding(3, "A", "Ward A", "02", "CA-02", "IA-02", "Bob A"), rows.at(0).uid));
    QCOMPARE(rows.at(1), stored(binding(4, "A", "Ward A", "01", "CA-01", "IA-01", "Ann A"), rows.at(1).uid));
    QCOMPARE(rows.at(2), stored(binding(5, "B", "Ward B", "01", "CB-01", "IB-01", "Ann B"), rows.at(2).uid));
    // The changes in order, the area name first; personal values masked.
    QCOMPARE(capture->count(
                 QStringLiteral("4 OrvenaDLLObject::updateMedicalDBByLastCGIInfo update  areaName=[Ward A] "
                                "chartNo=[C***] ipdNo=[I***] patientName=[B***] where did=[3]")),
             1);
    // Masking keeps the first character: CA-02 becomes C***, IA-02 becomes I*** and Bob A becomes
    // B***. The area name is no personal value and stays readable.
    QCOMPARE(
        capture->count(QStringLiteral("4 Update Orvena Data  did=[3] areaCode=[A] areaName=[Ward A] update  "
                                      "areaName=[Ward A] chartNo=[C***] ipdNo=[I***] patientName=[B***]")),
        1);
    // The area name of device 5 was already right, so it is missing from the list of changes.
    QCOMPARE(capture->count(
                 QStringLiteral("4 OrvenaDLLObject::updateMedicalDBByLastCGIInfo update  chartNo=[C***] "
                                "ipdNo=[I***] patientName=[A***] where did=[5]")),
             1);
    // One write per changed row, none for the row that matched.
    QCOMPARE(capture->count(QStringLiteral("Update Orvena Data  did=")), 2);
    // The closing bracket is part of the search text, so a longer number that starts with 4 would
    // not match.
    QCOMPARE(capture->count(QStringLiteral("did=[4]")), 0);
    QVERIFY(!adapter->isUpdateErrorDid(3));
}

void TstOrvenaWebService::bedNumberInTwoAreas()
{
    // Bed "01" is in A, B and C; C is parsed last.
    makeAdapter(
        {binding(1, "A", "Ward A", "01"), binding(2, "B", "Ward B", "01"), binding(3, "C", "ICU", "01")});
    setWard();
    QVERIFY(refresh());
    QTRY_VERIFY(capture->contains(QStringLiteral("Update Orvena Data  did=[3]")));
    // If beds were looked up by number alone, all three rows would end up with the patient of one
    // area. Each row has to show the patient of its own area.
    const OrvenaInfoList rows = readBindingRows(orvenaFolder());
    QCOMPARE(rows.at(0).patientName, QStringLiteral("Ann A"));
    QCOMPARE(rows.at(0).chartNo, QStringLiteral("CA-01"));
    QCOMPARE(rows.at(1).patientName, QStringLiteral("Ann B"));
    QCOMPARE(rows.at(1).chartNo, QStringLiteral("CB-01"));
    QCOMPARE(rows.at(2).patientName, QStringLiteral("Ann C"));
}

void TstOrvenaWebService::errorListsAndOneBox()
{
    // Device 7 is in an area the service does not know, device 8 is in a known area with an empty
    // bed number, and device 9 matches. This gives one area error, one bed error and one row
    // without error.
    OrvenaDLLObject *object = makeAdapter({binding(7, "Z", "Ward Z", "07"), binding(8, "A", "Ward A", ""),
                                           binding(9, "B", "Ward B", "05", "CB-05", "IB-05", "Eve B")});
    setWard();
    QSignalSpy areaErrors(object, &OrvenaDLLObject::replyUpdateErrorAreaOrvenaList);
    QSignalSpy bedErrors(object, &OrvenaDLLObject::replyUpdateErrorBedOrvenaList);
    QVERIFY(refresh());
    // The two kinds of error arrive through separate signals, each with its own list of rows.
    QTRY_COMPARE(areaErrors.count(), 1);
    QCOMPARE(bedErrors.count(), 1);
    const auto areaRows = areaErrors.at(0).at(0).value<OrvenaInfoList>();
    const auto bedRows = bedErrors.at(0).at(0).value<OrvenaInfoList>();
    QCOMPARE(areaRows.size(), 1);
    QCOMPARE(areaRows.at(0).did, 7);
    QCOMPARE(bedRows.size(), 1);
    QCOMPARE(bedRows.at(0).did, 8);
    QVERIFY(object->isUpdateErrorDid(7));
    QVERIFY(object->isUpdateErrorDid(8));
    QVERIFY(!object->isUpdateErrorDid(9));
    // Rows in error keep their binding.
    QCOMPARE(readBindingRows(orvenaFolder()).at(0).areaCode, QStringLiteral("Z"));

    // One box after the delay, naming both.
    QTRY_COMPARE(closer.seen.size(), 1);
    // labelTexts is searched for a whole label and not for a part of one, so the expected text
    // must be complete: area errors first, then bed errors, each line closed by a line break.
    QCOMPARE(closer.seen.at(0).className, QStringLiteral("DialogShowMessage"));
    QVERIFY(closer.seen.at(0).labelTexts.contains(QStringLiteral("Error")));
    QVERIFY2(closer.seen.at(0).labelTexts.contains(
                 QStringLiteral("Update medical data failed!\nArea:Ward Z,Bed:07\nArea:Ward A,Bed:\n")),
             qPrintable(closer.seen.at(0).labelTexts.join('|')));

    // The same result again: listed again, but no second box.
    QVERIFY(refresh());
    QTRY_COMPARE(areaErrors.count(), 2);
    // 300 ms is well above the 50 ms box delay set in makeAdapter(), so a second box would have
    // appeared by now.
    QTest::qWait(300);
    QCOMPARE(closer.seen.size(), 1);

    // A new failure shows a box with the new one only; a device the dialog
    // cleared counts as new when it fails again.
    QVERIFY(object->removeUpdateErrorDid(8));
    // The return value tells whether the device was in the error set, so a second removal gives
    // false.
    QVERIFY(!object->removeUpdateErrorDid(8));
    // Without bed 05, device 9 fails for the first time.
    service->setBeds("B", {bed("01", "CB-01", "IB-01", "Ann B")});
    QVERIFY(refresh());
    // The box names device 8, which was cleared, and device 9, which is new. Device 7 is still in
    // error but already reported, so Ward Z is missing from the text.
    QTRY_COMPARE(closer.seen.size(), 2);
    QVERIFY2(closer.seen.at(1).labelTexts.contains(
                 QStringLiteral("Update medical data failed!\nArea:Ward A,Bed:\nArea:Ward B,Bed:05\n")),
             qPrintable(closer.seen.at(1).labelTexts.join('|')));
    QVERIFY(object->isUpdateErrorDid(9));

    // Once everything matches the set is empty and nothing is shown.
    service->setBeds("B", {bed("05", "CB-05", "IB-05", "Eve B")});
    // Area Z now exists and gets bed 07 below, so the binding of device 7 would match.
    service->setAreas({{"A", "Ward A"}, {"B", "Ward B"}, {"Z", "Ward Z"}});
    service->setBedBody("Z", WardServiceDouble::bedBody({bed("07", "CZ", "IZ", "Zed")}));
    writeBindingRows(orvenaFolder(), {});
    // An empty bed number matches no bed of the ward, so device 8 can leave the error set only by
    // losing its row.
    object->getDbHandler()->deleteItem(8);
    QVERIFY(refresh());
    QTRY_VERIFY(!object->isUpdateErrorDid(7));
    QVERIFY(!object->isUpdateErrorDid(9));
    QTest::qWait(300);
    QCOMPARE(closer.seen.size(), 2);
}

void TstOrvenaWebService::markupIsShownAsText()
{
    // Area Z is unknown to the service, so its name is not replaced and the box shows the row's
    // own texts, tags and entity included.
    makeAdapter({binding(7, "Z", "<b>Ward</b> &amp; <i>Z</i>", "<u>07</u>")});
    setWard();
    QVERIFY(refresh());
    QTRY_COMPARE(closer.seen.size(), 1);
    // Both checks are needed: the label's text would read the same in a label that renders markup,
    // and only the plain text format keeps the tags visible to the operator.
    QVERIFY(closer.seen.at(0).plainTextOnly);
    QVERIFY2(closer.seen.at(0).labelTexts.contains(QStringLiteral(
                 "Update medical data failed!\nArea:<b>Ward</b> &amp; <i>Z</i>,Bed:<u>07</u>\n")),
             qPrintable(closer.seen.at(0).labelTexts.join('|')));
}

void TstOrvenaWebService::areaListRefusedKeepsTheData_data()
{
    QTest::addColumn<HttpFault>("fault");
    QTest::addColumn<QByteArray>("body");
    const QString path = WardServiceDouble::AreaListPath;
    QTest::newRow("not valid JSON") << HttpFault() << WardServiceDouble::wrapped(R"({"returnList":[)");
    QTest::newRow("no returnList") << HttpFault() << WardServiceDouble::wrapped(R"({"areas":[]})");
    QTest::newRow("HTTP 500") << HttpFault::withStatus(path, 500) << QByteArray();
    QTest::newRow("garbage") << HttpFault::garbage(path) << QByteArray();
    QTest::newRow("dropped") << HttpFault::drop(path) << QByteArray();
    // The list itself is valid and the padding is 9 × 1048576 = 9437184 blanks, above the bound of
    // 8388608, so the size is the only reason to refuse it.
    QTest::newRow("above 8 MiB") << HttpFault()
                                 << WardServiceDouble::areaBody({{"A", "Ward A"}}) + QByteArray(9 << 20, ' ');
}

void TstOrvenaWebService::areaListRefusedKeepsTheData()
{
    QFETCH(HttpFault, fault);
    QFETCH(QByteArray, body);
    OrvenaDLLObject *object = makeAdapter({binding(1, "A", "Ward A", "01"), sentinel()});
    setWard();
    // A good refresh comes first so that there are data to keep.
    QVERIFY(refresh());
    const AreaCodeAreaNameMap areas = object->getAreaCodeAreaNameMap();
    const BedInfoList beds = object->getBedInfoListByAreaCode(QStringLiteral("A"));
    // The sizes are checked so that the comparison at the end cannot pass with two empty results.
    QCOMPARE(areas.size(), 3);
    QCOMPARE(beds.size(), 2);

    if (!fault.path.isEmpty())
        service->http().addFault(fault);
    if (!body.isEmpty())
        service->setAreaBody(body);
    // The good refresh has already asked for patients; its requests must not count for the failing
    // one.
    service->http().clearRequests();
    QSignalSpy cgiState(object, &OrvenaDLLObject::replyUpdateCGIState);
    QSignalSpy rewrites(object, &OrvenaDLLObject::replyUpdateErrorAreaOrvenaList);
    capture->clear();
    QVERIFY(!refresh());
    QCOMPARE(cgiState.count(), 1);
    QCOMPARE(cgiState.at(0), (QVariantList{0, false}));
    QVERIFY(capture->levelOf(QStringLiteral("getHisBedAreaList")) == 2);
    QCOMPARE(object->getAreaCodeAreaNameMap(), areas);
    QCOMPARE(object->getBedInfoListByAreaCode(QStringLiteral("A")), beds);
    // Without a valid area list no patient request goes out, not even for the areas known from
    // before.
    QCOMPARE(service->patientRequestCodes(), QStringList());
    QTest::qWait(100);
    // The sentinel row would have raised the signal if the kept data had been used for a check.
    QCOMPARE(rewrites.count(), 0);
}

void TstOrvenaWebService::emptyAreaList()
{
    OrvenaDLLObject *object = makeAdapter({sentinel()});
    QSignalSpy rewrites(object, &OrvenaDLLObject::replyUpdateErrorAreaOrvenaList);
    // No areas is a successful answer, so the result is true and the known areas become empty.
    QVERIFY(refresh());
    QVERIFY(object->getAreaCodeAreaNameMap().isEmpty());
    QCOMPARE(service->patientRequestCodes(), QStringList());
    // An empty list from the service leaves the bindings unchecked.
    QTest::qWait(100);
    QCOMPARE(rewrites.count(), 0);
}

void TstOrvenaWebService::earlierRefreshIgnored()
{
    OrvenaDLLObject *object = makeAdapter({sentinel()});
    setWard();
    // Only the first request for area A is slow.
    HttpFault slow = HttpFault::delay(WardServiceDouble::patientPathOf("A"), 1000);
    // The fault is used up by the first refresh, so the second one gets its beds for area A at
    // once.
    slow.times = 1;
    service->http().addFault(slow);
    QSignalSpy rewrites(object, &OrvenaDLLObject::replyUpdateErrorAreaOrvenaList);
    QSignalSpy result(object, &OrvenaDLLObject::replyRequestAllAreaBedResult);
    object->requestAllAreaBed();
    // Once the area list has answered, the patient requests of the first refresh are on their way,
    // the slow one for A among them.
    QVERIFY(result.wait(10000));
    // A second refresh overtakes the first.
    QVERIFY(refresh());
    // The one check comes from the second refresh, which is complete while the first still lacks
    // area A.
    QTRY_COMPARE(rewrites.count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(
        capture->contains(QStringLiteral("4 OrvenaDLLObject::handlePatientListReply ; reply of "
                                         "an earlier refresh ignored")),
        10000);
    // The late reply has been seen and dropped by now; a further check of the rows would have to
    // show here.
    QTest::qWait(100);
    QCOMPARE(rewrites.count(), 1);
}

void TstOrvenaWebService::malformedEntriesLogged()
{
    OrvenaDLLObject *object = makeAdapter();
    // Left out are the code given as a number, the bare text and the entry with a name but no
    // code, which makes 3. They are logged as one line with the count, and the refresh still
    // succeeds.
    service->setAreaBody(WardServiceDouble::wrapped(
        R"({"returnList":[{"AREA_CODE":"A","AREA_NAME":"Ward A"},{"AREA_CODE":5},"x",{"AREA_NAME":"none"}]})"));
    QVERIFY(refresh());
    QCOMPARE(object->getAreaCodeAreaNameMap(), (AreaCodeAreaNameMap{{"A", "Ward A"}}));
    QVERIFY(capture->contains(
        QStringLiteral("2 OrvenaDLLObject::parseAreaList ; 3 malformed entries left out url=[")));
}

void TstOrvenaWebService::dialogRequests_data()
{
    QTest::addColumn<HttpFault>("fault");     // on both paths when set
    QTest::addColumn<QByteArray>("areaBody"); // empty: the ward's
    QTest::addColumn<QByteArray>("bedBody");  // empty: the ward's
    QTest::addColumn<bool>("ok");
    QTest::addColumn<AreaCodeAreaNameMap>("areas");
    QTest::addColumn<BedInfoList>("beds");

    // These are the data of setWard(), expected wherever a row leaves the bodies empty.
    const AreaCodeAreaNameMap ward{{"A", "Ward A"}, {"B", "Ward B"}, {"C", "ICU"}};
    const BedInfoList bedsA{bed("01", "CA-01", "IA-01", "Ann A"), bed("02", "CA-02", "IA-02", "Bob A")};
    auto row = [](const char *name, const HttpFault &fault, const QByteArray &areaBody,
                  const QByteArray &bedBody, bool ok, const AreaCodeAreaNameMap &areas,
                  const BedInfoList &beds) {
        QTest::newRow(name) << fault << areaBody << bedBody << ok << areas << beds;
    };
    row("answered", HttpFault(), {}, {}, true, ward, bedsA);
    row("XML escapes pass as text", HttpFault(),
        WardServiceDouble::wrapped(
            R"({"returnList":[{"AREA_CODE":"R&amp;D","AREA_NAME":"Lab &amp; more"}]})"),
        WardServiceDouble::wrapped(R"({"returnList":[{"BED_NO":"01","PATIENT_NAME":"A &amp; B"}]})"), true,
        {{"R&amp;D", "Lab &amp; more"}}, {bed("01", "", "", "A &amp; B")});
    // An empty object is still an object, so it is listed as a bed with four empty texts.
    row("missing keys read empty", HttpFault(), R"({"returnList":[{"AREA_CODE":"A"}]})",
        R"({"returnList":[{"BED_NO":"01"},{}]})", true, {{"A", ""}},
        {bed("01", "", "", ""), bed("", "", "", "")});
    // The area with the code 8 is dropped, while the one with a numeric name stays with an empty
    // name. In the bed, 4471, 1.5 and false all read as empty.
    row("numbers instead of texts", HttpFault(),
        R"({"returnList":[{"AREA_CODE":"A","AREA_NAME":7},{"AREA_CODE":8}]})",
        R"({"returnList":[{"BED_NO":"01","CHART_NO":4471,"IPD_NO":1.5,"PATIENT_NAME":false}]})", true,
        {{"A", ""}}, {bed("01", "", "", "")});
    // The bed body is empty here, so the patient request gets the ward's beds for area A.
    row("duplicate area codes", HttpFault(),
        WardServiceDouble::areaBody({{"A", "one"}, {"B", "b"}, {"A", "two"}}), {}, true,
        {{"A", "two"}, {"B", "b"}}, bedsA);
    row("invalid JSON", HttpFault(), R"({"returnList":[})", R"(<string>{"returnList":</string>)", false, {},
        {});
    // The path is the folder that holds both requests. dialogRequests() turns on prefix matching,
    // so one fault hits the area list and the patient list alike.
    row("HTTP 500", HttpFault::withStatus(QStringLiteral("/Pelnor_WS_TEST/"), 500), {}, {}, false, {}, {});
    row("garbage bytes", HttpFault::garbage(QStringLiteral("/Pelnor_WS_TEST/")), {}, {}, false, {}, {});
    row("dropped", HttpFault::drop(QStringLiteral("/Pelnor_WS_TEST/")), {}, {}, false, {}, {});
    row("no answer past the time-out", HttpFault::noAnswer(QStringLiteral("/Pelnor_WS_TEST/")), {}, {}, false,
        {}, {});
    row("above 8 MiB", HttpFault(), WardServiceDouble::areaBody({{"A", "a"}}) + QByteArray(9 << 20, ' '),
        WardServiceDouble::bedBody({}) + QByteArray(9 << 20, ' '), false, {}, {});
}

void TstOrvenaWebService::dialogRequests()
{
    QFETCH(HttpFault, fault);
    QFETCH(QByteArray, areaBody);
    QFETCH(QByteArray, bedBody);
    QFETCH(bool, ok);
    QFETCH(AreaCodeAreaNameMap, areas);
    QFETCH(BedInfoList, beds);
    // The adapter starts before setWard(), so its own data are empty; the last two checks depend
    // on that.
    OrvenaDLLObject *object = makeAdapter();
    // The time-out is shortened after the first refresh has answered, so it applies to the two
    // dialog requests only. The row without an answer would otherwise wait for the default.
    object->setRequestTimeoutMs(500);
    setWard();
    if (!fault.path.isEmpty()) {
        fault.prefix = true;
        service->http().addFault(fault);
    }
    if (!areaBody.isEmpty())
        service->setAreaBody(areaBody);
    if (!bedBody.isEmpty())
        service->setBedBody("A", bedBody);

    QSignalSpy areaReply(object, &OrvenaDLLObject::replyAllAreaData);
    QSignalSpy bedReply(object, &OrvenaDLLObject::replyBedDataByAreaCode);
    // Both requests are open at the same time, and each must come back through its own signal with
    // its own id.
    const qint64 areaId = object->requestAllAreaData();
    const qint64 bedId = object->requestBedDataByAreaCode(QStringLiteral("A"));
    QTRY_COMPARE_WITH_TIMEOUT(areaReply.count() + bedReply.count(), 2, 10000);
    QCOMPARE(areaReply.at(0).at(0).toLongLong(), areaId);
    QCOMPARE(areaReply.at(0).at(1).toBool(), ok);
    // For failed rows this expects an empty map, so a dialog gets no partial data.
    QCOMPARE(areaReply.at(0).at(2).value<AreaCodeAreaNameMap>(), areas);
    QCOMPARE(bedReply.at(0).at(0).toLongLong(), bedId);
    QCOMPARE(bedReply.at(0).at(1).toBool(), ok);
    QCOMPARE(bedReply.at(0).at(2).value<BedInfoList>(), beds);
    if (!ok)
        QVERIFY(capture->levelOf(QStringLiteral("getHisBedAreaList")) == 2);
    // The adapter's own data are the refresh's only.
    QVERIFY(object->getAreaCodeAreaNameMap().isEmpty());
    QVERIFY(object->getBedInfoListByAreaCode(QStringLiteral("A")).isEmpty());
}

void TstOrvenaWebService::endlessBodyIsCut()
{
    // The service stops after 9 MiB of a body without a length: the reply is
    // ended once past the bound, not left to the time-out.
    OrvenaDLLObject *object = makeAdapter();
    // The body is 10 MiB and the service stops after 9, so the reply cannot finish by itself.
    service->setAreaBody(WardServiceDouble::areaBody({{"A", "a"}}) + QByteArray(10 << 20, ' '));
    HttpFault fault = HttpFault::stall(WardServiceDouble::AreaListPath, 9 << 20);
    // Without the header the client cannot know the size beforehand and has to count the bytes as
    // they arrive.
    fault.omitContentLength = true;
    service->http().addFault(fault);
    QSignalSpy areaReply(object, &OrvenaDLLObject::replyAllAreaData);
    object->requestAllAreaData();
    QVERIFY(areaReply.wait(10000));
    QCOMPARE(areaReply.at(0).at(1).toBool(), false);
    // The wording sets this apart from a time-out, which is logged as "no answer within" a number
    // of milliseconds.
    QVERIFY(capture->contains(QStringLiteral("errorMsg=[reply body above 8388608 bytes]")));
}

void TstOrvenaWebService::linkIdsMatchTheirReplies()
{
    OrvenaDLLObject *object = makeAdapter();
    setWard();
    // The first request answers last.
    HttpFault slow = HttpFault::delay(WardServiceDouble::AreaListPath, 600);
    // The delay hits a single request, so the later area list requests overtake the first.
    slow.times = 1;
    service->http().addFault(slow);
    QSignalSpy areaReply(object, &OrvenaDLLObject::replyAllAreaData);
    QSignalSpy refreshReply(object, &OrvenaDLLObject::replyRequestAllAreaBedResult);
    const qint64 first = object->requestAllAreaData();
    const qint64 second = object->requestAllAreaData();
    const qint64 third = object->requestAllAreaBed();
    // Ids are unique across both kinds of request, so a caller cannot take one reply for another.
    QVERIFY(first != second && second != third && first != third);
    QTRY_COMPARE_WITH_TIMEOUT(areaReply.count(), 2, 10000);
    QTRY_COMPARE(refreshReply.count(), 1);
    // The refresh answers through a signal of its own and does not show among the area replies,
    // which therefore stay at two.
    QCOMPARE(refreshReply.at(0).at(0).toLongLong(), third);
    // Replies come in the order of answering and not of asking, so the id is the only way to match
    // them.
    QCOMPARE(areaReply.at(0).at(0).toLongLong(), second);
    QCOMPARE(areaReply.at(1).at(0).toLongLong(), first);
}

void TstOrvenaWebService::connectionRefused()
{
    OrvenaDLLObject *object = makeAdapter({}, DeadHost);
    QSignalSpy cgiState(object, &OrvenaDLLObject::replyUpdateCGIState);
    QSignalSpy refreshReply(object, &OrvenaDLLObject::replyRequestAllAreaBedResult);
    QSignalSpy bedReply(object, &OrvenaDLLObject::replyBedDataByAreaCode);
    const qint64 refreshId = object->requestAllAreaBed();
    const qint64 bedId = object->requestBedDataByAreaCode(QStringLiteral("A"));
    // The two failures may come in any order, so the sum is awaited.
    QTRY_COMPARE_WITH_TIMEOUT(refreshReply.count() + bedReply.count(), 2, 10000);
    QCOMPARE(refreshReply.at(0), (QVariantList{refreshId, false}));
    QCOMPARE(cgiState.at(0), (QVariantList{0, false}));
    QCOMPARE(bedReply.at(0).at(0).toLongLong(), bedId);
    QCOMPARE(bedReply.at(0).at(1).toBool(), false);
    // Error code 1 is QNetworkReply's ConnectionRefusedError.
    QVERIFY(capture->contains(
        QStringLiteral("2 Get CGI info Failed! url=[http://127.0.0.8/Pelnor_WS_TEST/WSTemp.asmx/"
                       "getHisBedAreaList] errorCode=[1] errorMsg=[Connection refused]")));
}

void TstOrvenaWebService::timeoutAnswersEveryRequest()
{
    OrvenaDLLObject *object = makeAdapter();
    object->setRequestTimeoutMs(400);
    // The fault has no limit on its uses, so both requests below, which ask for the same path,
    // stay without an answer.
    service->http().addFault(HttpFault::noAnswer(WardServiceDouble::AreaListPath));
    QSignalSpy cgiState(object, &OrvenaDLLObject::replyUpdateCGIState);
    QSignalSpy refreshReply(object, &OrvenaDLLObject::replyRequestAllAreaBedResult);
    QSignalSpy areaReply(object, &OrvenaDLLObject::replyAllAreaData);
    const qint64 refreshId = object->requestAllAreaBed();
    const qint64 areaId = object->requestAllAreaData();
    QVERIFY(object->hasNetworkManager());
    QVERIFY(object->isRequestTimerActive());
    QTRY_COMPARE_WITH_TIMEOUT(refreshReply.count() + areaReply.count(), 2, 10000);
    QCOMPARE(refreshReply.at(0), (QVariantList{refreshId, false}));
    QCOMPARE(cgiState.at(0), (QVariantList{0, false}));
    QCOMPARE(areaReply.at(0).at(0).toLongLong(), areaId);
    QCOMPARE(areaReply.at(0).at(1).toBool(), false);
    // One line for each open request, although a single timer ends them both.
    QCOMPARE(capture->count(QStringLiteral("errorMsg=[no answer within 400 ms]")), 2);
    // The manager went with its requests; the timer rests until the next one.
    QVERIFY(!object->hasNetworkManager());
    QVERIFY(!object->isRequestTimerActive());

    // The next request makes a new manager and works.
    service->http().clearFaults();
    setWard();
    QVERIFY(refresh());
    QVERIFY(object->hasNetworkManager());
    QCOMPARE(object->getAreaCodeAreaNameMap().size(), 3);
}

void TstOrvenaWebService::timeoutMovesWithEachRequest()
{
    OrvenaDLLObject *object = makeAdapter();
    const int timeoutMs = 800;
    object->setRequestTimeoutMs(timeoutMs);
    service->http().addFault(HttpFault::noAnswer(WardServiceDouble::AreaListPath));
    QElapsedTimer clock;
    // A negative value means that no failure has been reported yet.
    qint64 answeredAt = -1;
    connect(object, &OrvenaDLLObject::replyAllAreaData, this, [&](qlonglong, bool ok, AreaCodeAreaNameMap) {
        // Both requests fail in the end; only the time of the first failure is kept.
        if (!ok && answeredAt < 0)
            answeredAt = clock.elapsed();
    });
    clock.start();
    object->requestAllAreaData();
    QTest::qWait(timeoutMs / 2);
    // A later request moves the time-out of both.
    const qint64 secondAt = clock.elapsed();
    // If the first request has already failed, the second came too late to move its time-out, and
    // the measurement says nothing.
    if (answeredAt >= 0)
        QSKIP("the machine was too slow to ask again within the time-out");
    object->requestAllAreaData();
    // With the second request at about 400 ms, the moved time-out answers at about 1200 ms, above
    // the bound of 400 + 720 = 1120 ms. An unmoved one would answer at about 800 ms.
    QTRY_VERIFY_WITH_TIMEOUT(answeredAt >= 0, 10000);
    // Coarse timers may fire up to 5 % early and the clock reads whole
    // milliseconds; an unmoved time-out would answer half a time-out after
    // the second request, so 90 % still tells the two apart.
    QVERIFY2(answeredAt >= secondAt + timeoutMs * 90 / 100,
             qPrintable(
                 QStringLiteral("answered at %1 ms, second request at %2 ms").arg(answeredAt).arg(secondAt)));
}

void TstOrvenaWebService::areaCodeIsEncoded()
{
    OrvenaDLLObject *object = makeAdapter();
    // The code holds the characters that would change a query if sent raw: & would start a new
    // parameter, # would cut the query off, + may be read as a blank and % starts an escape. The é
    // must go out as its two UTF-8 bytes, %C3%A9.
    const QString code = QStringLiteral("A&B=C+D #%\u00e9/?x");
    service->setBeds(code, {bed("01", "CX", "IX", "Xavier")});
    QCOMPARE(OrvenaDLLObject::patientListUrl(QStringLiteral("h"), code).toString(QUrl::FullyEncoded),
             QStringLiteral("http://h/Pelnor_WS_TEST/WSTemp.asmx/getAreaPatientList?pAreaCode="
                            "A%26B%3DC%2BD%20%23%25%C3%A9%2F%3Fx"));
    QSignalSpy bedReply(object, &OrvenaDLLObject::replyBedDataByAreaCode);
    object->requestBedDataByAreaCode(code);
    QTRY_COMPARE_WITH_TIMEOUT(bedReply.count(), 1, 10000);
    QCOMPARE(bedReply.at(0).at(1).toBool(), true);
    QCOMPARE(bedReply.at(0).at(2).value<BedInfoList>(), BedInfoList{bed("01", "CX", "IX", "Xavier")});
    // The service decodes the parameter back to the very same code.
    QCOMPARE(service->patientRequestCodes(), QStringList{code});
    // The raw query is compared too, since a service that decodes leniently could hide a missing
    // escape.
    QCOMPARE(service->http().lastRequest().rawQuery,
             QByteArray("pAreaCode=A%26B%3DC%2BD%20%23%25%C3%A9%2F%3Fx"));
}

void TstOrvenaWebService::recordQueries()
{
    OrvenaInfo off = binding(2, "A", "Ward A", "01", Chart);
    // Device 2 has a chart number and fails only because its binding is switched off; device 3 is
    // the opposite case, and device 4 has no row at all.
    off.bindingEnable = false;
    OrvenaDLLObject *object =
        makeAdapter({binding(1, "A", "Ward A", "01", Chart), off, binding(3, "A", "Ward A", "02")});
    QVERIFY(object->getSqlServerHandler());
    QSignalSpy replies(object, &OrvenaDLLObject::replyConnectSQLServerState);
    object->getMedicalRecordText(2);
    object->getCameraViewMedicalRecordText(3);
    object->getMedicalRecordText(4);
    object->getCameraViewMedicalRecordText(1);
    // Of the four calls only the last leads to a query. The long limit leaves time for opening the
    // database through ODBC.
    QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 1, 20000);
    const auto reply = replies.at(0).at(0).value<SQLServerReplyInfo>();
    QCOMPARE(reply.did, 1);
    QCOMPARE(reply.resultCode, MedicalResultCode::Success);
    QCOMPARE(reply.medicalRecordText, MedicalRecordFormat::medicalRecordText(fixtureRecord()));
    // The reply carries both texts, whichever of the two was asked for.
    QCOMPARE(reply.cameraViewText, MedicalRecordFormat::cameraViewText(fixtureRecord()));
    QVERIFY(!reply.needRedWarning);
    QVERIFY(capture->contains(
        QStringLiteral("4 OrvenaDLLObject::getMedicalRecordText ; did=[2] not bound, record not queried")));
    QVERIFY(capture->contains(QStringLiteral("4 OrvenaDLLObject::getCameraViewMedicalRecordText ; did=[3] "
                                             "without chart number, record not queried")));
    // A device without a row is passed over without a log line.
    QCOMPARE(capture->count(QStringLiteral("did=[4]")), 0);
    // Nothing else was queued.
    QCOMPARE(object->getSqlServerHandler()->pendingCount(), 0);
    QTest::qWait(200);
    QCOMPARE(replies.count(), 1);
}

void TstOrvenaWebService::endOfTheAdapter()
{
    OrvenaDLLObject *object = makeAdapter();
    // Connection and handler are shown to exist first, so that their absence after the end means
    // something.
    QVERIFY(QSqlDatabase::contains(QStringLiteral("MedicalDatabase")));
    QVERIFY(TemplateUtil<OrvenaSQLServerHandler>::existing());
    // A request still pending when the adapter goes is dropped without an answer.
    service->http().addFault(HttpFault::noAnswer(WardServiceDouble::AreaListPath));
    object->requestAllAreaData();
    // The first of the two is the area list request of makeAdapter(), since init() emptied the
    // record. The second is the one that stays open.
    QVERIFY(service->http().waitForRequestCount(2, 10000));
    QVERIFY(object->isRequestTimerActive());
    capture->clear();
    // Ending the adapter here lets the test look at the result; the reset in cleanup() then finds
    // nothing to do.
    adapter.reset();
    // Deferred deletions and late network events get their turn before the checks.
    QTest::qWait(100);
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("MedicalDatabase")));
    QCOMPARE(TemplateUtil<OrvenaSQLServerHandler>::existing(), nullptr);
    QVERIFY(capture->contains(
        QStringLiteral("4 TemplateUtil<class OrvenaSQLServerHandler>::release ; instObjCnt = ")));
    // The dropped request is not reported as a failure either.
    QCOMPARE(capture->count(QStringLiteral("Get CGI info Failed!")), 0);
}

// The error box is a real dialog, so these tests need the full application object, unlike the
// parser's.
QTEST_MAIN(TstOrvenaWebService)
#include "tst_orvenawebservice.moc"
