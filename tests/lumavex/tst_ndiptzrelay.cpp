// Lumavex's PTZ relay: requests of types 8 to 13 turned into the runtime's
// PTZ calls, read back from the stand-in's call log with their exact
// single-precision values; the speed step per receiver, clamped speeds,
// ignored presets, auto focus off, and receivers that are stopped, missing or
// not started yet.
#include "NdiEngineKit.h"
#include "TestLogCapture.h"

#include <QtTest>

#include <climits>

using namespace NdiStandInKit;
using namespace NdiEngineKit;

namespace {
const QString Name = QStringLiteral("PTZ (CAM)");
// Receive requests name a source by this address alone; the port is added only where the
// scenario's source is written.
const QString Ip = QStringLiteral("127.0.0.2");

// The call log's PTZ lines of one runtime receiver, as text.
QStringList ptzCalls(const Scenario &scenario, int recvId)
{
    QStringList lines;
    for (const QJsonObject &line : scenario.calls()) {
        // The support question shares the recv_ptz_ prefix but moves nothing, so it is left out.
        // Matching on recv as well keeps out calls left in the shared log by receivers of earlier
        // rows and tests.
        if (line.value(QStringLiteral("call")).toString().startsWith(QStringLiteral("recv_ptz_")) &&
            line.value(QStringLiteral("call")).toString() != QStringLiteral("recv_ptz_is_supported") &&
            line.value(QStringLiteral("recv")).toInt() == recvId)
            lines << callText(line);
    }
    return lines;
}

// Every PTZ line but the support question, of any receiver.
int allPtzCalls(const Scenario &scenario)
{
    int count = 0;
    for (const QJsonObject &line : scenario.calls()) {
        const QString call = line.value(QStringLiteral("call")).toString();
        count +=
            call.startsWith(QStringLiteral("recv_ptz_")) && call != QStringLiteral("recv_ptz_is_supported");
    }
    return count;
}
} // namespace

// One engine, scenario and call log serve all the test functions, so the log keeps growing. The
// tests stay apart by taking a did of their own and by comparing either one runtime receiver's
// lines or the difference between two counts.
class TstNdiPtzRelay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void panTiltFactor_data();
    void panTiltFactor();
    void requestsBecomeRuntimeCalls_data();
    void requestsBecomeRuntimeCalls();
    void speedIsKeptBeforeTheReceiverRuns();
    void eachReceiverStartsAtStepNine();

private:
    // Runs one request ("speed 19", "pan 1 -1", "zoom -1", "focus 1", "auto 1",
    // "store 0", "recall 0", "stop") for did.
    void request(int did, const QString &text);

    // Members are destroyed from the last to the first, so the engine goes before the runtime
    // whose raw pointer it was given. A new member the engine depends on belongs above it.
    std::unique_ptr<TestLogCapture> logs;
    std::unique_ptr<NdiRuntime> runtime;
    std::unique_ptr<Scenario> scenario;
    std::unique_ptr<Engine> engine;
    // Raised before each use, so the first receiver gets 1001. The fixed dids 2000 and 4242 must
    // stay out of its reach.
    int did = 1000;
};

void TstNdiPtzRelay::initTestCase()
{
    logs = std::make_unique<TestLogCapture>();
    runtime = std::make_unique<NdiRuntime>(libraryPath(5));
    QVERIFY2(runtime->isLoaded(), qPrintable(runtime->loadError()));
    scenario = std::make_unique<Scenario>();
    // Two sources, of which only the first can be found at the start; the second appears once its
    // address has been named to the finder.
    QVERIFY(
        scenario->writeSources({source(Name, Ip + QStringLiteral(":5961"), {{QStringLiteral("ptz"), true}}),
                                source(QStringLiteral("LATE (CAM)"), QStringLiteral("127.0.0.3:5961"),
                                       {{QStringLiteral("extraIpOnly"), true}})}));
    NDIServiceHandler::Timing timing = quickTiming();
    timing.check.checkTimeoutMs = 100;
    engine = std::make_unique<Engine>(timing, runtime.get());
    QVERIFY(engine->waitForPasses(1));
    // The size is 1, not 2: LATE must still be unknown here, or the test of the waiting receiver
    // would have nothing to wait for.
    QCOMPARE(engine->deviceList().size(), 1);
}

void TstNdiPtzRelay::cleanupTestCase()
{
    // The engine goes first, so that the destroy calls it makes while shutting down are in the log
    // before they are counted.
    engine.reset();
    int made = 0;
    // Only create calls whose fifth logged value is true are counted; each of those must be
    // matched by one recv_destroy.
    for (const QJsonObject &line : scenario->calls(QStringLiteral("recv_create_v3")))
        made += line.value(QStringLiteral("values")).toArray().at(4).toBool() ? 1 : 0;
    QCOMPARE(scenario->calls(QStringLiteral("recv_destroy")).size(), made);
}

void TstNdiPtzRelay::request(int target, const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '));
    // value() gives an empty string for a missing part and toInt() turns that into 0, so "stop"
    // and "zoom 1" need no special case. A mistyped number also becomes 0, without a failure.
    const int a = parts.value(1).toInt();
    const int b = parts.value(2).toInt();
    const QString &kind = parts.first();
    if (kind == QLatin1String("speed"))
        (*engine)->setPTZSpeed(target, a);
    else if (kind == QLatin1String("pan"))
        (*engine)->setPanTilt(target, a, b);
    else if (kind == QLatin1String("zoom"))
        (*engine)->setZoom(target, a);
    else if (kind == QLatin1String("focus"))
        (*engine)->setFocus(target, a);
    else if (kind == QLatin1String("auto"))
        (*engine)->setAutoFocus(target, a != 0);
    else if (kind == QLatin1String("store"))
        (*engine)->storePreset(target, a);
    else if (kind == QLatin1String("recall"))
        (*engine)->recallPreset(target, a);
    else if (kind == QLatin1String("stop"))
        (*engine)->stopReceive(target);
    else
        QFAIL(qPrintable(QStringLiteral("unknown request ") + text));
}

// The expected values fit 0.35 + 0.65 × (step − 1) / 18, with the step held to 1..19. Step 9 gives
// 0.35 + 0.65 × 8 / 18 = 0.6389, step 19 gives 0.35 + 0.65 = 1.
void TstNdiPtzRelay::panTiltFactor_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("factor");
    QTest::newRow("step 9, the default") << 9 << "0.638888836";
    QTest::newRow("step 1") << 1 << "0.349999994";
    QTest::newRow("step 19") << 19 << "1";
    // 0.5 × 0.65f + 0.35f lies halfway between two floats and rounds to even.
    QTest::newRow("step 10") << 10 << "0.674999952";
    QTest::newRow("step 0") << 0 << "0.349999994";
    QTest::newRow("step 25") << 25 << "1";
    // The extremes also catch arithmetic done before the clamp: INT_MIN − 1 would overflow.
    QTest::newRow("lowest int") << INT_MIN << "0.349999994";
    QTest::newRow("highest int") << INT_MAX << "1";
}

void TstNdiPtzRelay::panTiltFactor()
{
    QFETCH(int, step);
    QFETCH(QString, factor);
    // Nine significant digits tell any two floats apart, so comparing the text is an exact
    // comparison, and a difference in the last bit fails.
    QCOMPARE(QString::number(double(NDIServiceHandler::panTiltFactor(step)), 'g', 9), factor);
}

void TstNdiPtzRelay::requestsBecomeRuntimeCalls_data()
{
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QStringList>("calls");
    const QString pan = QStringLiteral("recv_ptz_pan_tilt_speed ");
    QTest::newRow("pan without a speed: step 9")
        << QStringList{"pan 1 0"} << QStringList{pan + "0.638888836 0"};
    QTest::newRow("step 1") << QStringList{"speed 1", "pan -1 1"}
                            << QStringList{pan + "-0.349999994 0.349999994"};
    QTest::newRow("step 19") << QStringList{"speed 19", "pan 1 1"} << QStringList{pan + "1 1"};
    // Step 25 counts as 19, factor 1; 2 × 1 is then cut to 1.
    QTest::newRow("step 25, direction 2: clamped to 1")
        << QStringList{"speed 25", "pan 2 0"} << QStringList{pan + "1 0"};
    QTest::newRow("step 19, direction 2 and -7: clamped")
        << QStringList{"speed 19", "pan 2 -7"} << QStringList{pan + "1 -1"};
    // The limit applies to the product, not to the direction: 3 × 0.6389 = 1.917 becomes 1.
    // Cutting the direction to 1 first would give 0.6389.
    QTest::newRow("step 9, direction 3: clamped") << QStringList{"pan 3 -3"} << QStringList{pan + "1 -1"};
    QTest::newRow("negative step: 0.35")
        << QStringList{"speed -5", "pan 0 -1"} << QStringList{pan + "0 -0.349999994"};
    // A new step replaces the old one; nothing is added up.
    QTest::newRow("the last step counts")
        << QStringList{"speed 19", "speed 1", "pan 1 0"} << QStringList{pan + "0.349999994 0"};
    QTest::newRow("stop") << QStringList{"pan 1 1", "pan 0 0"}
                          << QStringList{pan + "0.638888836 0.638888836", pan + "0 0"};
    QTest::newRow("zoom") << QStringList{"zoom -1", "zoom 1", "zoom 0"}
                          << QStringList{"recv_ptz_zoom_speed -0.5", "recv_ptz_zoom_speed 0.5",
                                         "recv_ptz_zoom_speed 0"};
    // Each unit of zoom is worth 0.5, so 3 gives 1.5 and −100 gives −50, both cut to the range
    // −1..1. The pan speed step plays no part.
    QTest::newRow("zoom beyond one step: clamped")
        << QStringList{"zoom 3", "zoom -100"}
        << QStringList{"recv_ptz_zoom_speed 1", "recv_ptz_zoom_speed -1"};
    QTest::newRow("focus") << QStringList{"focus 1", "focus -1", "focus 0"}
                           << QStringList{"recv_ptz_focus 1", "recv_ptz_focus -1", "recv_ptz_focus 0"};
    // Two requests, one line: switching auto focus off reaches the runtime as no call at all.
    QTest::newRow("auto focus on, then off")
        << QStringList{"auto 1", "auto 0"} << QStringList{"recv_ptz_auto_focus"};
    // Preset 0 is valid, the lowest one passed on. The second recall value is 0.7 in single
    // precision.
    QTest::newRow("store 0, recall 0")
        << QStringList{"store 0", "recall 0"}
        << QStringList{"recv_ptz_store_preset 0", "recv_ptz_recall_preset 0 0.699999988"};
    QTest::newRow("negative presets are ignored") << QStringList{"recall -3", "store -1"} << QStringList{};
    QTest::newRow("preset 255") << QStringList{"store 255", "recall 255"}
                                << QStringList{"recv_ptz_store_preset 255",
                                               "recv_ptz_recall_preset 255 0.699999988"};
    QTest::newRow("a stopped did: nothing")
        << QStringList{"stop", "speed 19", "pan 1 0", "zoom 1", "focus 1", "auto 1", "store 1", "recall 1"}
        << QStringList{};
}

void TstNdiPtzRelay::requestsBecomeRuntimeCalls()
{
    QFETCH(QStringList, requests);
    QFETCH(QStringList, calls);
    // A fresh did gives each row a new receiver, so a speed set by one row cannot leak into the
    // next.
    ++did;
    (*engine)->handleStartReceive(did, Ip, TestBandwidth);
    NDIObj *receiver = (*engine)->getNDIObjLocked(did);
    QVERIFY(receiver && receiver->getReceiverInstance());
    const int recvId = lastReceiverId(*scenario);
    // Confirms that the newest runtime receiver is the one just started, before its id is used to
    // pick log lines.
    QCOMPARE(connectedName(*scenario, recvId), Name);
    for (const QString &text : requests)
        request(did, text);
    QCOMPARE(ptzCalls(*scenario, recvId), calls);
    (*engine)->stopReceive(did);
}

void TstNdiPtzRelay::speedIsKeptBeforeTheReceiverRuns()
{
    // The source is found only once the finder is named its address: the
    // receiver waits without a runtime receiver until then.
    const int waitingDid = 2000;
    (*engine)->handleStartReceive(waitingDid, QStringLiteral("127.0.0.3"), TestBandwidth);
    NDIObj *receiver = (*engine)->getNDIObjLocked(waitingDid);
    QVERIFY(receiver && !receiver->getReceiverInstance());
    // Counted over all receivers, because the waiting one has no runtime id to filter by yet.
    const int before = allPtzCalls(*scenario);
    const QStringList all{"pan 1 0", "zoom 1", "focus 1", "auto 1", "store 0", "recall 0"};
    request(waitingDid, QStringLiteral("speed 19"));
    for (const QString &text : all)
        request(waitingDid, text);
    QCOMPARE(allPtzCalls(*scenario), before);
    QCOMPARE(receiver->getSpeedStep(), 19);

    QVERIFY(engine->tickUntil([&] { return receiver->getReceiverInstance() != nullptr; }));
    const int recvId = lastReceiverId(*scenario);
    QCOMPARE(connectedName(*scenario, recvId), QStringLiteral("LATE (CAM)"));
    request(waitingDid, QStringLiteral("pan 1 0"));
    // Exactly one line: the step set while waiting is used, factor 1 instead of 0.6389, but the
    // pan, zoom, focus and preset requests made then are dropped, not replayed.
    QCOMPARE(ptzCalls(*scenario, recvId), QStringList{"recv_ptz_pan_tilt_speed 1 0"});

    // Requests for a did that never had a receiver do nothing.
    request(4242, QStringLiteral("speed 1"));
    for (const QString &text : all)
        request(4242, text);
    // The one extra call is the pan above; did 4242 added none.
    QCOMPARE(allPtzCalls(*scenario), before + 1);
    (*engine)->stopReceive(waitingDid);
}

void TstNdiPtzRelay::eachReceiverStartsAtStepNine()
{
    ++did;
    (*engine)->handleStartReceive(did, Ip, TestBandwidth);
    request(did, QStringLiteral("speed 19"));
    (*engine)->stopReceive(did);
    // The same did again: a new receiver, step 9.
    (*engine)->handleStartReceive(did, Ip, TestBandwidth);
    // Read after the second start, so it is the new receiver's id.
    const int recvId = lastReceiverId(*scenario);
    request(did, QStringLiteral("pan 1 0"));
    // Factor 1 here would mean that step 19 had outlived the stopped receiver; the step belongs to
    // the receiver, not to the did.
    QCOMPARE(ptzCalls(*scenario, recvId), QStringList{"recv_ptz_pan_tilt_speed 0.638888836 0"});
    (*engine)->stopReceive(did);
}

QTEST_GUILESS_MAIN(TstNdiPtzRelay)
#include "tst_ndiptzrelay.moc"
