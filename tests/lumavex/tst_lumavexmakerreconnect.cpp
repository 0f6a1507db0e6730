// A sender on the maker's NDI runtime that drops Lumavex's connection, as a
// sender on a busy machine was seen to do about a second after a receiver came
// (our test sender shuts the connection's socket down under its runtime, once):
// Lumavex connects again at once, the did's frames go on with frames sent
// after the drop, and Vantiro hears of no failure. Lumavex runs with a
// reconnection back-off far beyond the capture time-out: the first loss must
// be made again without one. The did is asked for by
// address and full name, as Vantiro asks for a stored device, and found
// through the finder's named address (no mDNS). Skipped when the runtime is
// not here (scripts/fetch-ndi-runtime).
#include "LinkTestClient.h"
#include "LumavexProcessKit.h"
#include "NdiMakerKit.h"

#include <QtTest>

#include <memory>

using LumavexProcessKit::Lumavex;

class TstLumavexMakerReconnect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void droppedConnectionIsMadeAgain_data();
    void droppedConnectionIsMadeAgain();

private:
    std::unique_ptr<Lumavex> lumavex;
};

void TstLumavexMakerReconnect::initTestCase()
{
    NdiMakerKit::keepOffTheSystemBus();
    const QString why = NdiMakerRuntime::unavailableReason();
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
}

void TstLumavexMakerReconnect::cleanup()
{
    if (QTest::currentTestFailed() && lumavex)
        qInfo().noquote() << "the end of lumavex's log:\n" + NdiMakerKit::logForReport(*lumavex);
    if (lumavex && lumavex->isRunning())
        QCOMPARE(lumavex->stop(), 0);
    lumavex.reset();
}

void TstLumavexMakerReconnect::droppedConnectionIsMadeAgain_data()
{
    QTest::addColumn<int>("dropAfterMs");
    QTest::newRow("a second after it came") << 1000;
    QTest::newRow("as soon as it came") << 0;
}

void TstLumavexMakerReconnect::droppedConnectionIsMadeAgain()
{
    QFETCH(int, dropAfterMs);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    NdiTestNetwork network;
    QString error;
    QVERIFY2(network.create(&error), qPrintable(error));
    NdiSenderHost host;
    NdiSenderHost::Options options;
    options.hostName = QStringLiteral("camhost1");
    options.dropFirstMs = dropAfterMs;
    options.sources = {{QStringLiteral("CAM"), 9}};
    QVERIFY2(host.start(options, folder.filePath(QStringLiteral("host1")), &error), qPrintable(error));

    lumavex = std::make_unique<Lumavex>();
    QVERIFY(lumavex->startAndServe(NdiMakerKit::lumavexOptions(
        NdiReceivingMdns::noBusAddress(folder.path()),
        NdiMakerKit::makerTimeouts() + QStringLiteral(",backoff=600000,backoffMax=600000"))));
    LinkTestClient command(NdiCommandConnection);
    LinkTestClient video(NdiVideoConnection);
    LinkTestClient audio(NdiAudioConnection);
    QVERIFY(command.connectAndRegister(lumavex->serverPath()));
    QVERIFY(video.connectAndRegister(lumavex->serverPath()));
    QVERIFY(audio.connectAndRegister(lumavex->serverPath()));
    command.send(7, Control_StartReceive_Request, NdiMakerKit::startBody(host.address(), host.fullName(0)));

    // The sender cut Lumavex's connection.
    QVERIFY2(ndiWaitFor([&] { return host.droppedConnections(0) >= 0; }, 30000),
             qPrintable(host.lines().join(QLatin1Char('\n'))));
    QVERIFY2(host.droppedConnections(0) >= 1, qPrintable(host.lines().join(QLatin1Char('\n'))));
    const quint32 droppedAt = host.droppedAtMs(0);

    // Frames the sender sent well after the drop reach the did's segment.
    NdiMakerKit::SegmentWatch segment(7, lumavex->runtimeDir());
    NdiMakerKit::SegmentFrame frame;
    QVERIFY2(ndiWaitFor(
                 [&] {
                     frame = segment.read();
                     return frame.stamped && qint32(frame.stamp.sentMs - droppedAt) > 500;
                 },
                 20000),
             qPrintable(host.lines().join(QLatin1Char('\n'))));
    QCOMPARE(frame.stamp.senderId, 9);
    // Lumavex saw the loss (or, for a connection gone before it looked, the
    // silence) and connected again itself; Vantiro heard of nothing.
    QVERIFY(
        !lumavex->logLines(QStringLiteral("the connection to %1 was lost").arg(host.fullName(0))).isEmpty() ||
        !lumavex->logLines(QStringLiteral("no connection to %1 ; connecting again").arg(host.fullName(0)))
             .isEmpty());
    QVERIFY(!lumavex->logLines(QStringLiteral("NDIlib_recv_connect again to %1").arg(host.fullName(0)))
                 .isEmpty());
    // With no wait first.
    QVERIFY(lumavex->logLines(QStringLiteral("ms first: loss")).isEmpty());
    command.roundTrip();
    QCOMPARE(command.countOf(Control_NDIError_Notify, 7), 0);
    QVERIFY(lumavex->logLines(QStringLiteral("NDIServer::handleNDIRunFail")).isEmpty());
    // The sender has Lumavex's connection again.
    QVERIFY2(ndiWaitFor([&] { return host.connections(0) >= 1; }, 20000),
             qPrintable(host.lines().join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TstLumavexMakerReconnect)
#include "tst_lumavexmakerreconnect.moc"
