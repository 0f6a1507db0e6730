// The CGI vocabulary: request kinds, their roads, idle pauses, the address-
// conflict ban set, the result signals each kind raises, and the two records.

#include "CgiErrorMsg.h"
#include "CgiFunctionType.h"
#include "CgiLinkData.h"
#include "CgiRoads.h"
#include "PTZDevice.h"

#include <QtTest>

// QTest::addColumn<CgiRoads::Answers>() in answers_data() compiles only for a declared metatype,
// so this must stand at global scope ahead of the test code.
Q_DECLARE_METATYPE(CgiRoads::Road)
Q_DECLARE_METATYPE(CgiRoads::Answers)

namespace {
// The expected side of the checks is written out here by hand and not taken from CgiRoads, so
// changing a rule means changing both. Number 8 belongs to no kind and has no row; tests that need
// it add it themselves.
struct KindRow
{
    // The raw number the enumerator must keep; kindValues() compares the two by position.
    int value;
    const char *name;
    bool perRequest; // without payload
    // Milliseconds, compared with idlePauseMs(). Only the firmware upload has 10, the other kinds
    // have 100.
    int idlePause;
    // Takes effect only together with the device's isIPConflict flag; see banSet().
    bool banned;
    bool repeatable; // only reads from the camera: safe to send again
};

// The table every rule is checked against, one row per kind.
const KindRow kinds[] = {
    {0, "CGI_DEVICE_INFO", false, 100, false, true},
    {1, "CGI_UPLOAD_FIRMWARE", true, 10, true, false},
    {2, "CGI_FACTORY_RESET", false, 100, true, false},
    {3, "CGI_PTZ_UPDATE_PRE_OFF", true, 100, true, false},
    {4, "CGI_AUTHENTICATION_QUERY", false, 100, true, true},
    {5, "CGI_REBOOT", false, 100, true, false},
    {6, "CGI_ENABLE_ISP", true, 100, true, false},
    {7, "CGI_GET_STREAM_MODE", false, 100, true, true},
    {9, "CGI_START_RECORDING_DATA", true, 100, false, false},
    {10, "CGI_SEND_RECORDING_DATA", true, 100, false, false},
    {11, "CGI_STOP_RECORDING_DATA", true, 100, false, false},
    {12, "CGI_GET_NDI_INFO", false, 100, true, true},
    {13, "CGI_GET_FRAME_RATE", false, 100, true, true},
};

// Carries a CgiLinkData and a CgiErrorMsg across threads by queued signal.
class Relay : public QObject
{
    Q_OBJECT
signals:
    // A queued emission copies the three arguments into an event, so each type has to be known to
    // the meta-type system. initTestCase() registers them.
    void carry(CGI_FUNCTION_TYPE cgiType, CgiLinkData data, CgiErrorMsg error);
};
} // namespace

// Most rules are checked in pairs: a _data slot turns the kinds table into one named row per kind,
// and the slot of the same name runs once per row. The last tests look at the two records
// themselves, alone and on their way to another thread.
class TestCgiVocabulary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void kindValues();
    void knownValues();
    void roads_data();
    void roads();
    void banSet_data();
    void banSet();
    void answers_data();
    void answers();
    void repeatableQueries_data();
    void repeatableQueries();
    void defaultErrorMsg();
    void linkDataAsBuilt();
    void recordsTravelBetweenThreads();
};

// QTest runs this once before the other slots, so the names are registered before
// recordsTravelBetweenThreads() emits its queued signal.
void TestCgiVocabulary::initTestCase()
{
    qRegisterMetaType<CGI_FUNCTION_TYPE>("CGI_FUNCTION_TYPE");
    qRegisterMetaType<CgiErrorMsg>("CgiErrorMsg");
    qRegisterMetaType<CgiLinkData>("CgiLinkData");
    qRegisterMetaType<PTZDevice>("PTZDevice");
}

void TestCgiVocabulary::kindValues()
{
    // The order must match the kinds table, as the loop pairs entries by index. Index 8, for
    // example, holds CGI_START_RECORDING_DATA and must equal 9, because 8 is skipped.
    const int values[] = {CGI_DEVICE_INFO,         CGI_UPLOAD_FIRMWARE,      CGI_FACTORY_RESET,
                          CGI_PTZ_UPDATE_PRE_OFF,  CGI_AUTHENTICATION_QUERY, CGI_REBOOT,
                          CGI_ENABLE_ISP,          CGI_GET_STREAM_MODE,      CGI_START_RECORDING_DATA,
                          CGI_SEND_RECORDING_DATA, CGI_STOP_RECORDING_DATA,  CGI_GET_NDI_INFO,
                          CGI_GET_FRAME_RATE};
    // Equal lengths are checked first: a failing QCOMPARE leaves the function, so the loop cannot
    // read past the end of the shorter array.
    QCOMPARE(int(sizeof(values) / sizeof(values[0])), int(sizeof(kinds) / sizeof(kinds[0])));
    for (size_t i = 0; i < sizeof(kinds) / sizeof(kinds[0]); ++i)
        QCOMPARE(values[i], kinds[i].value);
}

void TestCgiVocabulary::knownValues()
{
    // The range reaches past both ends of the table and across its gap: -2, -1, 8, 14 and 15 must
    // be unknown, the other thirteen values known.
    for (int v = -2; v <= 15; ++v) {
        const bool listed =
            std::any_of(std::begin(kinds), std::end(kinds), [v](const KindRow &k) { return k.value == v; });
        QCOMPARE(CgiRoads::isKnownCgiType(v), listed);
    }
}

void TestCgiVocabulary::roads_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("perRequest");
    QTest::addColumn<int>("idlePause");
    for (const KindRow &k : kinds)
        QTest::newRow(k.name) << k.value << k.perRequest << k.idlePause;
}

void TestCgiVocabulary::roads()
{
    QFETCH(int, kind);
    QFETCH(bool, perRequest);
    const auto type = static_cast<CGI_FUNCTION_TYPE>(kind);
    QCOMPARE(CgiRoads::isFileUploadCgiType(type), perRequest);
    QCOMPARE(CgiRoads::roadOf(type), perRequest ? CgiRoads::PerRequestRoad : CgiRoads::SenderRoad);
    // Leaving out the second argument must mean the same as saying there is no payload.
    QCOMPARE(CgiRoads::roadOf(type, false), CgiRoads::roadOf(type));
    // A payload always takes the per-request road.
    QCOMPARE(CgiRoads::roadOf(type, true), CgiRoads::PerRequestRoad);
    QTEST(CgiRoads::idlePauseMs(type), "idlePause");
}

void TestCgiVocabulary::banSet_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("banned");
    for (const KindRow &k : kinds)
        QTest::newRow(k.name) << k.value << k.banned;
}

void TestCgiVocabulary::banSet()
{
    QFETCH(int, kind);
    QFETCH(bool, banned);
    const auto type = static_cast<CGI_FUNCTION_TYPE>(kind);
    // This question depends on the kind alone; the device comes in with the calls below.
    QCOMPARE(CgiRoads::isIPConflictBanType(type), banned);

    PTZDevice device;
    device.did = 21;
    device.cameraIP = QStringLiteral("127.0.0.9");
    // The conflict flag is still false here, so no kind is banned yet. CGI_REBOOT goes from false
    // to true once the flag is set, while CGI_DEVICE_INFO stays false both times.
    QCOMPARE(CgiRoads::isIPConflictBanFunction(type, device), false);
    device.isIPConflict = true;
    QCOMPARE(CgiRoads::isIPConflictBanFunction(type, device), banned);
}

void TestCgiVocabulary::answers_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("networkError");
    QTest::addColumn<CgiRoads::Answers>("expected");

    using A = CgiRoads::Answers;
    const A none;
    // 0 is success and 204 is the authentication error, which CGI_DEVICE_INFO treats apart. The
    // other two stand for errors without a special case. Four codes with 14 rows each give 56
    // rows.
    const int errors[] = {0, 204, 5, 299};
    for (int e : errors) {
        const bool ok = e == 0;
        // The code becomes part of the row name, as in "CGI_REBOOT error 204", so the same kind
        // can appear once per code without a name clash.
        auto row = [&](int kind, const char *name, A answer) {
            QTest::addRow("%s error %d", name, e) << kind << e << answer;
        };
        // The one kind with three outcomes: 0 gives the device info, 204 gives the info error
        // together with the authorization status, and 5 or 299 give the info error alone.
        row(0, "CGI_DEVICE_INFO",
            ok ? A(CgiRoads::AnswerGetDeviceInfo)
               : (e == 204 ? A(CgiRoads::AnswerDeviceInfoError | CgiRoads::AnswerAuthorizationStatus)
                           : A(CgiRoads::AnswerDeviceInfoError)));
        // From here to CGI_ENABLE_ISP the answer is the same whatever the error code, so a failure
        // is answered as well as a success.
        row(1, "CGI_UPLOAD_FIRMWARE", CgiRoads::AnswerFirmwareUploadResult);
        row(2, "CGI_FACTORY_RESET", CgiRoads::AnswerFactoryResetResult);
        row(3, "CGI_PTZ_UPDATE_PRE_OFF", CgiRoads::AnswerPtzPreOffResult);
        row(4, "CGI_AUTHENTICATION_QUERY", CgiRoads::AnswerAuthorizationStatus);
        row(5, "CGI_REBOOT", CgiRoads::AnswerRebootResult);
        row(6, "CGI_ENABLE_ISP", CgiRoads::AnswerEnableISP);
        // The stream mode, NDI and frame rate queries answer on success only; after an error the
        // set is empty.
        row(7, "CGI_GET_STREAM_MODE", ok ? A(CgiRoads::AnswerStreamStatus) : none);
        row(9, "CGI_START_RECORDING_DATA", none);
        row(10, "CGI_SEND_RECORDING_DATA", none);
        row(11, "CGI_STOP_RECORDING_DATA", none);
        row(12, "CGI_GET_NDI_INFO", ok ? A(CgiRoads::AnswerNDIInfo) : none);
        row(13, "CGI_GET_FRAME_RATE", ok ? A(CgiRoads::AnswerFrameRateInfo) : none);
        // A number that is no kind must give an empty set for every code.
        row(8, "unused 8", none);
    }
}

void TestCgiVocabulary::answers()
{
    QFETCH(int, kind);
    QFETCH(int, networkError);
    QTEST(CgiRoads::answersFor(static_cast<CGI_FUNCTION_TYPE>(kind), networkError), "expected");
}

void TestCgiVocabulary::repeatableQueries_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("repeatable");
    for (const KindRow &k : kinds)
        QTest::newRow(k.name) << k.value << k.repeatable;
    // The gap in the numbering must come out as not repeatable.
    QTest::newRow("unused 8") << 8 << false;
}

// A request cut short by a network renewal is sent again only when asking
// twice cannot act twice on the camera.
void TestCgiVocabulary::repeatableQueries()
{
    QFETCH(int, kind);
    QTEST(CgiRoads::isRepeatableQuery(static_cast<CGI_FUNCTION_TYPE>(kind)), "repeatable");
}

void TestCgiVocabulary::defaultErrorMsg()
{
    // networkError starts at 0, the same value the answers table uses for success, so an untouched
    // record reads as "no error". The status code starts at -1, which is no HTTP status.
    const CgiErrorMsg e;
    QCOMPARE(e.httpStatusCode, -1);
    QVERIFY(e.httpReason.isEmpty());
    QCOMPARE(e.networkError, 0);
    QVERIFY(e.errorString.isEmpty());
    QCOMPARE(e.hasResult, false);
    QCOMPARE(e.finishOnResult, false);
}

void TestCgiVocabulary::linkDataAsBuilt()
{
    const CgiLinkData unbuilt;
    // An age of -1 marks a record that has no start time; a built one counts from 0.
    QCOMPARE(unbuilt.ageMs(), qint64(-1));
    QCOMPARE(unbuilt.replyCgiLink, nullptr);
    QVERIFY(!unbuilt.itemBegin.isValid());

    PTZDevice device;
    device.did = 12;
    device.cameraIP = QStringLiteral("127.0.0.2");
    device.password = QStringLiteral("pw");
    // The clock is read before and after construction, so itemBegin can be checked against a span
    // without knowing the exact instant.
    const QDateTime before = QDateTime::currentDateTime();
    const CgiLinkData data(77, CGI_REBOOT, device, QString(), true);
    const QDateTime after = QDateTime::currentDateTime();
    QCOMPARE(data.linkId, qint64(77));
    QCOMPARE(data.cgiType, int(CGI_REBOOT));
    QCOMPARE(data.device.did, 12);
    QCOMPARE(data.replyCgiLink, nullptr);
    QVERIFY(data.cgiArg.isEmpty());
    QVERIFY(data.itemBegin >= before && data.itemBegin <= after);
    QVERIFY(!data.itemFinish.isValid());
    QCOMPARE(data.setFromTimer, true);
    // Zero is allowed, since building the record and asking its age can fall within one
    // millisecond.
    QVERIFY(data.ageMs() >= 0);

    // The request carries a copy: later edits of the caller's record do not reach it.
    device.cameraIP = QStringLiteral("127.0.0.3");
    QCOMPARE(data.device.cameraIP, QStringLiteral("127.0.0.2"));
    // Copies keep measuring from the same start.
    const CgiLinkData copy = data;
    // After this wait both ages must have reached at least 20.
    QTest::qWait(20);
    QVERIFY(copy.ageMs() >= 20);
    QVERIFY(data.ageMs() >= 20);
}

void TestCgiVocabulary::recordsTravelBetweenThreads()
{
    QThread worker;
    QObject receiver;
    // The receiver's thread decides where a queued slot runs, so the move comes before the
    // emission.
    receiver.moveToThread(&worker);
    worker.start();

    Relay relay;
    CGI_FUNCTION_TYPE gotType = CGI_DEVICE_INFO;
    CgiLinkData gotData;
    CgiErrorMsg gotError;
    QThread *ranOn = nullptr;
    // The slot releases this only after its last write, so once it is acquired the test thread can
    // read the results.
    QSemaphore done;
    // The receiver is passed as context object, which makes the lambda run in the worker's event
    // loop. It writes to locals by reference, so they must outlive the thread.
    connect(
        &relay, &Relay::carry, &receiver,
        [&](CGI_FUNCTION_TYPE t, const CgiLinkData &d, const CgiErrorMsg &e) {
            gotType = t;
            gotData = d;
            gotError = e;
            ranOn = QThread::currentThread();
            done.release();
        },
        Qt::QueuedConnection);

    PTZDevice device;
    device.did = 3;
    CgiErrorMsg error;
    error.networkError = 204;
    error.errorString = QStringLiteral("AuthenticationRequiredError");
    error.hasResult = true;
    // The CgiLinkData is a temporary that is gone when this statement ends, while the slot may run
    // later. What arrives is the copy held by the queued event.
    emit relay.carry(CGI_GET_FRAME_RATE,
                     CgiLinkData(5, CGI_GET_FRAME_RATE, device, QStringLiteral("arg"), false), error);
    QVERIFY(done.tryAcquire(1, 5000));
    // The thread has to be finished before worker and receiver go out of scope.
    worker.quit();
    worker.wait();

    QCOMPARE(ranOn, &worker);
    QCOMPARE(gotType, CGI_GET_FRAME_RATE);
    QCOMPARE(gotData.linkId, qint64(5));
    QCOMPARE(gotData.device.did, 3);
    QCOMPARE(gotData.cgiArg, QStringLiteral("arg"));
    QCOMPARE(gotError.networkError, 204);
    QCOMPARE(gotError.errorString, QStringLiteral("AuthenticationRequiredError"));
    QCOMPARE(gotError.hasResult, true);
}

// A QCoreApplication is enough, as nothing here needs a GUI. The include below must stay, because
// Relay and the test class carry Q_OBJECT inside a .cpp.
QTEST_GUILESS_MAIN(TestCgiVocabulary)
#include "tst_cgivocabulary.moc"
