// Lumavex's NDI receiver (NDIObj) when the sender drops its connection,
// against the stand-in runtime (dropAfterMs): the connection is made again at
// once, before or after the first frame, to the source as the engine lists it
// (or once it is listed again), and the did fails (code 1) only when that
// brings no frame either. A connection that came and went unseen is made again
// when the capture time-out passes in silence. A sender that drops every
// connection soon after it came: the lines of its losses are paced (one of
// each kind a period, with the count), its reconnections back off, and the
// first reconnection after a connection that held is still made at once.
#include "NdiStandInKit.h"
#include "TestLogCapture.h"

#include <NDIObj.h>
#include <NDIVideoObj.h>
#include <NdiMessageType.h>
#include <NdiRuntime.h>

#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QtTest>

using namespace NdiStandInKit;

namespace {
const QString Name = QStringLiteral("MAKER (UNIT)");
const QString Url = QStringLiteral("127.0.0.2:5961");
constexpr int CaptureTimeoutMs = 2000;

// What the lines of one kind told: how many were written and the events they
// count (a line without a count is one).
struct Told
{
    int lines = 0;
    int events = 0;
    bool counted = false;
};

Told toldBy(const QStringList &lines, const QString &what)
{
    const QRegularExpression count(QStringLiteral(" ; (\\d+) %1 since the last line$").arg(what));
    Told told;
    for (const QString &line : lines) {
        ++told.lines;
        const QRegularExpressionMatch match = count.match(line);
        told.counted = told.counted || match.hasMatch();
        told.events += match.hasMatch() ? match.captured(1).toInt() : 1;
    }
    return told;
}
} // namespace

class TstNdiReceiverReconnect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void lostConnectionIsMadeAgain_data();
    void lostConnectionIsMadeAgain();
    void linesOfManyLossesArePaced();
    void reconnectionsBackOffWhileLossesGoOn();
    void firstReconnectionIsAtOnce_data();
    void firstReconnectionIsAtOnce();

private:
    // A receiver of the one source with these scenario keys and timing, started.
    void start(const QJsonObject &keys, const NDIObj::Timing &timing);
    static NDIObj::Timing shortTiming()
    {
        NDIObj::Timing timing;
        timing.captureTimeoutMs = CaptureTimeoutMs;
        timing.audioWaitTries = 100;
        return timing;
    }
    QString prefix() const { return QStringLiteral("NDIObj::run ; did %1 ; ").arg(did); }
    // Frames are written after the last reconnection (counter of the segment).
    void expectFramesGoOn()
    {
        const int counter = receiver->videoWriter()->counter();
        QTRY_VERIFY_WITH_TIMEOUT(receiver->videoWriter()->counter() >= counter + 20, 20000);
    }

    QList<int> codes()
    {
        QMutexLocker lock(&failMutex);
        return failCodes;
    }

    std::unique_ptr<TestLogCapture> logs;
    std::unique_ptr<NdiRuntime> runtime;
    std::unique_ptr<Scenario> scenario;
    QPointer<NDIObj> receiver;
    QList<int> failCodes;
    QMutex failMutex;
    int did = 600;
};

void TstNdiReceiverReconnect::initTestCase()
{
    logs = std::make_unique<TestLogCapture>();
    runtime = std::make_unique<NdiRuntime>(libraryPath(5));
    QVERIFY2(runtime->isLoaded(), qPrintable(runtime->loadError()));
}

void TstNdiReceiverReconnect::init()
{
    ++did;
    scenario = std::make_unique<Scenario>();
    logs->clear();
    QMutexLocker lock(&failMutex);
    failCodes.clear();
}

void TstNdiReceiverReconnect::cleanup()
{
    if (receiver)
        receiver->readyToClose();
    QTRY_VERIFY_WITH_TIMEOUT(receiver.isNull(), 20000);
}

void TstNdiReceiverReconnect::start(const QJsonObject &keys, const NDIObj::Timing &timing)
{
    QVERIFY(scenario->writeSources({source(Name, Url, keys)}));
    QVERIFY(runtime->initialize());
    const NdiSourceList sources{NdiSource{Name.toUtf8(), Url.toUtf8()}};
    receiver = new NDIObj(sources, 0, QStringLiteral("127.0.0.2"), did, 100, runtime.get());
    receiver->setTiming(timing);
    connect(
        receiver.data(), &NDIObj::emitRunFailEvent, this,
        [this](int, int code) {
            QMutexLocker lock(&failMutex);
            failCodes << code;
        },
        Qt::DirectConnection);
    receiver->initResource(sources, 0);
}

void TstNdiReceiverReconnect::lostConnectionIsMadeAgain_data()
{
    QTest::addColumn<QJsonObject>("keys");
    // Listed when the connection is lost; else listed again once the loss is
    // logged (or never).
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("listedLater");
    QTest::addColumn<int>("reconnects");
    QTest::addColumn<bool>("fails");
    const auto drop = [](int afterMs, int connections, int firstFrameAfterMs) {
        return QJsonObject{{QStringLiteral("dropAfterMs"), afterMs},
                           {QStringLiteral("dropConnections"), connections},
                           {QStringLiteral("firstFrameAfterMs"), firstFrameAfterMs}};
    };
    QTest::newRow("lost after the first frame") << drop(400, 1, 0) << true << false << 1 << false;
    QTest::newRow("lost before the first frame") << drop(300, 1, 600) << true << false << 1 << false;
    QTest::newRow("lost twice") << drop(300, 2, 0) << true << false << 2 << false;
    QTest::newRow("every connection lost before a frame")
        << drop(300, 1000, 600) << true << false << 1 << true;
    // Never seen up: only the silence tells, at the capture time-out.
    QTest::newRow("lost before it was seen") << drop(0, 1, 0) << true << false << 1 << false;
    QTest::newRow("never connects") << QJsonObject{{QStringLiteral("neverConnects"), true}} << true << false
                                    << 1 << true;
    QTest::newRow("not listed when lost, listed again") << drop(400, 1, 0) << false << true << 1 << false;
    QTest::newRow("not listed when lost, never again") << drop(400, 1, 0) << false << false << 0 << true;
}

void TstNdiReceiverReconnect::lostConnectionIsMadeAgain()
{
    QFETCH(QJsonObject, keys);
    QFETCH(bool, listed);
    QFETCH(bool, listedLater);
    QFETCH(int, reconnects);
    QFETCH(bool, fails);
    NDIObj::Timing timing = shortTiming();
    // Every loss's lines written, to be counted here.
    timing.lossLineMs = 1;
    start(keys, timing);
    if (QTest::currentTestFailed())
        return;
    const NdiSourceList sources{NdiSource{Name.toUtf8(), Url.toUtf8()}};
    if (!listed)
        receiver->updateListing({NdiSource{"MAKER (OTHER)", Url.toUtf8()}});

    const QString lost =
        QStringLiteral("NDIObj::run ; did %1 ; the connection to %2 was lost").arg(did).arg(Name);
    const QString silence =
        QStringLiteral(
            "NDIObj::run ; did %1 ; no frame within %2 ms and no connection to %3 ; connecting again")
            .arg(did)
            .arg(CaptureTimeoutMs)
            .arg(Name);
    const bool seen = keys.value(QStringLiteral("dropAfterMs")).toInt() > 0;
    QTRY_VERIFY_WITH_TIMEOUT(!logs->matching(seen ? lost : silence).isEmpty(), 10000);
    QCOMPARE(logs->levelOf(seen ? lost : silence), 3);
    if (!listed) {
        QVERIFY(
            !logs->matching(lost + QStringLiteral(" ; not listed, connecting again once it is")).isEmpty());
        QCOMPARE(receiver->getReconnects(), 0);
        if (listedLater)
            receiver->updateListing(sources);
    }

    if (fails) {
        QTRY_VERIFY_WITH_TIMEOUT(codes().contains(Frame_Type_None), 20000);
        for (int code : codes())
            QCOMPARE(code, int(Frame_Type_None));
        QCOMPARE(receiver->getReconnects() > 0, reconnects > 0);
        // Before a first frame: nothing was ever written.
        if (keys.value(QStringLiteral("firstFrameAfterMs")).toInt() > 0)
            QCOMPARE(receiver->videoWriter()->counter(), 0);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(receiver->getReconnects(), reconnects, 20000);
    const QString again = QStringLiteral("NDIObj::run ; did %1 ; NDIlib_recv_connect again to %2 at %3")
                              .arg(did)
                              .arg(Name, Url);
    QCOMPARE(logs->matching(again).size(), reconnects);
    QCOMPARE(logs->levelOf(again), 4);
    // Frames are written after the last reconnection, and the did never failed.
    expectFramesGoOn();
    QTRY_VERIFY_WITH_TIMEOUT(
        !logs->matching(QStringLiteral("NDIObj::run ; did %1 ; frames again").arg(did)).isEmpty(), 10000);
    QCOMPARE(receiver->getReconnects(), reconnects);
    QVERIFY(codes().isEmpty());
    QCOMPARE(receiver->getFramesArriving(), 1);
}

void TstNdiReceiverReconnect::linesOfManyLossesArePaced()
{
    // Each connection dropped 30 ms after it came, many times, then one that
    // holds; short back-off waits keep the losses coming fast.
    constexpr int Drops = 30;
    NDIObj::Timing timing = shortTiming();
    timing.connectionCheckMs = 10;
    timing.lossLineMs = 500;
    timing.connectionHeldMs = 300;
    timing.reconnectBackoffMs = 5;
    timing.reconnectBackoffMaxMs = 20;
    QElapsedTimer sinceStart;
    sinceStart.start();
    start(QJsonObject{{QStringLiteral("dropAfterMs"), 30}, {QStringLiteral("dropConnections"), Drops}}, timing);
    QTRY_COMPARE_WITH_TIMEOUT(receiver->getReconnects(), Drops, 30000);
    expectFramesGoOn();

    const QStringList lost = logs->matching(prefix() + QStringLiteral("the connection to %1 was lost").arg(Name));
    const QStringList again =
        logs->matching(prefix() + QStringLiteral("NDIlib_recv_connect again to %1 at %2").arg(Name, Url));
    const QStringList framesAgain = logs->matching(prefix() + QStringLiteral("frames again"));
    // Read after the lines: no more periods have passed than this allows.
    const qint64 periods = sinceStart.elapsed() / timing.lossLineMs;
    qInfo() << Drops << "losses:" << lost.size() << "lost lines," << again.size() << "reconnection lines,"
            << framesAgain.size() << "frames-again lines in" << periods << "periods";
    for (const QStringList *lines : {&lost, &again, &framesAgain})
        QVERIFY2(lines->size() <= periods + 1, qPrintable(lines->join(QLatin1Char('\n'))));
    // The texts stay as they were, with the count behind them.
    for (const QString &line : lost)
        QVERIFY2(line.startsWith(prefix() + QStringLiteral("the connection to %1 was lost ; connecting again")
                                                .arg(Name)),
                 qPrintable(line));
    const Told toldLost = toldBy(lost, QStringLiteral("losses"));
    const Told toldAgain = toldBy(again, QStringLiteral("reconnections"));
    const Told toldFrames = toldBy(framesAgain, QStringLiteral("recoveries"));
    // Every loss is counted once: in a lost line or in the line of the
    // connection that held, which tells what the paced lines left untold.
    const QString holds = prefix() + QStringLiteral("the connection to %1 holds again after ").arg(Name);
    QTRY_VERIFY_WITH_TIMEOUT(!logs->matching(holds).isEmpty(), 20000);
    const QStringList held = logs->matching(holds);
    QCOMPARE(held.size(), 1);
    const QRegularExpression untold(
        QStringLiteral("after %1 losses in a row( ; (\\d+) losses since the last line)?$").arg(Drops));
    const QRegularExpressionMatch untoldMatch = untold.match(held.first());
    QVERIFY2(untoldMatch.hasMatch(), qPrintable(held.first()));
    const int untoldLosses = untoldMatch.captured(2).toInt();
    QCOMPARE(toldLost.events + untoldLosses, Drops);
    QVERIFY(toldLost.counted || untoldLosses > 0);
    QVERIFY(toldAgain.events <= Drops);
    QVERIFY(toldFrames.events <= Drops);
    QCOMPARE(logs->levelOf(holds), 4);
    QVERIFY(codes().isEmpty());
}

void TstNdiReceiverReconnect::reconnectionsBackOffWhileLossesGoOn()
{
    // Each of the first six connections dropped 20 ms after it came: the
    // first loss is made again at once, each further one in the row after a
    // wait that doubles up to its maximum.
    constexpr int Drops = 6;
    constexpr int DropAfterMs = 20;
    NDIObj::Timing timing = shortTiming();
    timing.connectionCheckMs = 10;
    timing.captureTimeoutMs = 4000;
    timing.connectionHeldMs = 5000;
    timing.reconnectBackoffMs = 200;
    timing.reconnectBackoffMaxMs = 800;
    // Every line written, to be read here.
    timing.lossLineMs = 1;
    const QList<qint64> waits{0, 200, 400, 800, 800, 800};
    start(QJsonObject{{QStringLiteral("dropAfterMs"), DropAfterMs}, {QStringLiteral("dropConnections"), Drops}},
          timing);
    QTRY_COMPARE_WITH_TIMEOUT(receiver->getReconnects(), Drops, 30000);
    expectFramesGoOn();
    QCOMPARE(receiver->getReconnects(), Drops);

    // The runtime's record of the connections: the first and one after each drop.
    QList<qint64> connectedNs;
    for (const QJsonObject &call : scenario->calls(QStringLiteral("recv_connect")))
        connectedNs << qint64(call.value(QStringLiteral("t")).toDouble());
    QCOMPARE(connectedNs.size(), Drops + 1);
    QList<qint64> gapsMs;
    for (int k = 0; k < Drops; ++k) {
        // The sender dropped connection k DropAfterMs after it came; the next
        // came no sooner than its wait allowed (a little slack for the
        // record's own time).
        gapsMs << (connectedNs.at(k + 1) - connectedNs.at(k)) / 1000000 - DropAfterMs;
    }
    qInfo() << "from each drop to the next connection (ms):" << gapsMs;
    for (int k = 0; k < Drops; ++k)
        QVERIFY2(gapsMs.at(k) >= waits.at(k) - 25, qPrintable(QStringLiteral("loss %1: %2 ms, wait %3 ms")
                                                                 .arg(k + 1)
                                                                 .arg(gapsMs.at(k))
                                                                 .arg(waits.at(k))));
    // Each wait was said with its loss, and the did never failed meanwhile.
    const QStringList lost = logs->matching(prefix() + QStringLiteral("the connection to %1 was lost").arg(Name));
    QCOMPARE(lost.size(), Drops);
    QVERIFY2(lost.first().endsWith(QLatin1String(" ; connecting again")), qPrintable(lost.first()));
    for (int k = 1; k < Drops; ++k)
        QVERIFY2(lost.at(k).endsWith(QStringLiteral(" ; connecting again ; waiting %1 ms first: loss %2 in a row "
                                                    "of connections that did not hold")
                                         .arg(waits.at(k))
                                         .arg(k + 1)),
                 qPrintable(lost.at(k)));
    QVERIFY(codes().isEmpty());
    QCOMPARE(receiver->getFramesArriving(), 1);
}

void TstNdiReceiverReconnect::firstReconnectionIsAtOnce_data()
{
    // The sender drops the n-th connection that long after it came; the
    // later ones stay.
    QTest::addColumn<QJsonArray>("drops");
    QTest::newRow("one drop after a connection that held") << QJsonArray{600};
    QTest::newRow("one drop soon after the connection came") << QJsonArray{50};
    QTest::newRow("a drop soon after, then one after a connection that held") << QJsonArray{50, 900};
}

void TstNdiReceiverReconnect::firstReconnectionIsAtOnce()
{
    QFETCH(QJsonArray, drops);
    // A back-off far beyond this test's waits and the capture time-out: each
    // reconnection that brings frames here, with no failure, was made
    // without one.
    NDIObj::Timing timing = shortTiming();
    timing.connectionCheckMs = 20;
    timing.connectionHeldMs = 400;
    timing.reconnectBackoffMs = 150000;
    timing.reconnectBackoffMaxMs = 150000;
    start(QJsonObject{{QStringLiteral("dropEachAfterMs"), drops}}, timing);
    QTRY_COMPARE_WITH_TIMEOUT(receiver->getReconnects(), drops.size(), 20000);
    expectFramesGoOn();
    QTRY_VERIFY_WITH_TIMEOUT(!logs->matching(prefix() + QStringLiteral("frames again")).isEmpty(), 10000);
    QCOMPARE(receiver->getReconnects(), drops.size());
    // The loss after the connection that held is told at once, with no wait.
    const QStringList lost = logs->matching(prefix() + QStringLiteral("the connection to %1 was lost").arg(Name));
    QVERIFY2(!lost.isEmpty() && lost.last().endsWith(QLatin1String("connecting again")),
             qPrintable(lost.join(QLatin1Char('\n'))));
    QVERIFY(codes().isEmpty());
}

QTEST_GUILESS_MAIN(TstNdiReceiverReconnect)
#include "tst_ndireceiverreconnect.moc"
