// Lumavex's NDI receiver (NDIObj) when the sender drops its connection,
// against the stand-in runtime (dropAfterMs): the connection is made again at
// once, before or after the first frame, to the source as the engine lists it
// (or once it is listed again), and the did fails (code 1) only when that
// brings no frame either. A connection that came and went unseen is made again
// when the capture time-out passes in silence. (A sender that drops every
// connection: tst_ndireceiverreconnectbackoff.)
#include "NdiReceiverDropKit.h"

#include <NdiMessageType.h>

class TstNdiReceiverReconnect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { kit.loadRuntime(); }
    void init() { kit.next(); }
    void cleanup() { kit.stop(); }
    void lostConnectionIsMadeAgain_data();
    void lostConnectionIsMadeAgain();

private:
    NdiReceiverDropKit kit{600};
};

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
    NDIObj::Timing timing = NdiReceiverDropKit::shortTiming();
    // Every loss's lines written, to be counted here.
    timing.lossLineMs = 1;
    kit.start(keys, timing);
    if (QTest::currentTestFailed())
        return;
    QPointer<NDIObj> &receiver = kit.receiver;
    const TestLogCapture *logs = kit.logs.get();
    if (!listed)
        receiver->updateListing({NdiSource{"MAKER (OTHER)", NdiReceiverDropKit::url().toUtf8()}});

    const QString lost =
        kit.prefix() + QStringLiteral("the connection to %1 was lost").arg(NdiReceiverDropKit::name());
    const QString silence = kit.prefix() + QStringLiteral("no frame within %1 ms and no connection to %2 ; "
                                                          "connecting again")
                                               .arg(NdiReceiverDropKit::CaptureTimeoutMs)
                                               .arg(NdiReceiverDropKit::name());
    const bool seen = keys.value(QStringLiteral("dropAfterMs")).toInt() > 0;
    QTRY_VERIFY_WITH_TIMEOUT(!logs->matching(seen ? lost : silence).isEmpty(), 10000);
    QCOMPARE(logs->levelOf(seen ? lost : silence), 3);
    if (!listed) {
        QVERIFY(
            !logs->matching(lost + QStringLiteral(" ; not listed, connecting again once it is")).isEmpty());
        QCOMPARE(receiver->getReconnects(), 0);
        if (listedLater)
            receiver->updateListing(NdiReceiverDropKit::sources());
    }

    if (fails) {
        QTRY_VERIFY_WITH_TIMEOUT(kit.codes().contains(Frame_Type_None), 20000);
        for (int code : kit.codes())
            QCOMPARE(code, int(Frame_Type_None));
        QCOMPARE(receiver->getReconnects() > 0, reconnects > 0);
        // Before a first frame: nothing was ever written.
        if (keys.value(QStringLiteral("firstFrameAfterMs")).toInt() > 0)
            QCOMPARE(receiver->videoWriter()->counter(), 0);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(receiver->getReconnects(), reconnects, 20000);
    const QString again = kit.prefix() + QStringLiteral("NDIlib_recv_connect again to %1 at %2")
                                             .arg(NdiReceiverDropKit::name(), NdiReceiverDropKit::url());
    QCOMPARE(logs->matching(again).size(), reconnects);
    QCOMPARE(logs->levelOf(again), 4);
    // Frames are written after the last reconnection, and the did never failed.
    kit.expectFramesGoOn();
    QTRY_VERIFY_WITH_TIMEOUT(!logs->matching(kit.prefix() + QStringLiteral("frames again")).isEmpty(), 10000);
    QCOMPARE(receiver->getReconnects(), reconnects);
    QVERIFY(kit.codes().isEmpty());
    QCOMPARE(receiver->getFramesArriving(), 1);
}

QTEST_GUILESS_MAIN(TstNdiReceiverReconnect)
#include "tst_ndireceiverreconnect.moc"
