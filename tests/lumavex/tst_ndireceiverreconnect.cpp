// Lumavex's NDI receiver (NDIObj) when the sender drops its connection,
// against the stand-in runtime (dropAfterMs): the connection is made again at
// once, before or after the first frame, to the source as the engine lists it
// (or once it is listed again), and the did fails (code 1) only when that
// brings no frame either. A connection that came and went unseen is made again
// when the capture time-out passes in silence.
#include "NdiStandInKit.h"
#include "TestLogCapture.h"

#include <NDIObj.h>
#include <NDIVideoObj.h>
#include <NdiMessageType.h>
#include <NdiRuntime.h>

#include <QMutex>
#include <QPointer>
#include <QtTest>

using namespace NdiStandInKit;

namespace {
const QString Name = QStringLiteral("MAKER (UNIT)");
const QString Url = QStringLiteral("127.0.0.2:5961");
constexpr int CaptureTimeoutMs = 2000;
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

private:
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
    QVERIFY(scenario->writeSources({source(Name, Url, keys)}));
    QVERIFY(runtime->initialize());
    const NdiSourceList sources{NdiSource{Name.toUtf8(), Url.toUtf8()}};
    receiver = new NDIObj(sources, 0, QStringLiteral("127.0.0.2"), did, 100, runtime.get());
    NDIObj::Timing timing;
    timing.captureTimeoutMs = CaptureTimeoutMs;
    timing.audioWaitTries = 100;
    receiver->setTiming(timing);
    connect(
        receiver.data(), &NDIObj::emitRunFailEvent, this,
        [this](int, int code) {
            QMutexLocker lock(&failMutex);
            failCodes << code;
        },
        Qt::DirectConnection);
    receiver->initResource(sources, 0);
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
    const int counter = receiver->videoWriter()->counter();
    QTRY_VERIFY_WITH_TIMEOUT(receiver->videoWriter()->counter() >= counter + 20, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(
        !logs->matching(QStringLiteral("NDIObj::run ; did %1 ; frames again").arg(did)).isEmpty(), 10000);
    QCOMPARE(receiver->getReconnects(), reconnects);
    QVERIFY(codes().isEmpty());
    QCOMPARE(receiver->getFramesArriving(), 1);
}

QTEST_GUILESS_MAIN(TstNdiReceiverReconnect)
#include "tst_ndireceiverreconnect.moc"
