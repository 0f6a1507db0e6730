// Lumavex receiving our test senders on the maker's NDI runtime, each sender
// host in a network namespace of its own: the frames Vantiro reads from the
// segment are those a receiver made directly on the runtime gets (NDI video
// is compressed: compared with that receiver's frame of the same number, never
// with the picture sent), audio comes as 48 kHz stereo, PTZ reaches the sender
// as ntk_ptz_* metadata, and a running receiver is left alone by the online
// checks of the engine: its sender never loses the connection and its frames
// go on. Skipped when the runtime is not here (scripts/fetch-ndi-runtime).
#include "LinkTestClient.h"
#include "LumavexProcessKit.h"
#include "NdiMakerKit.h"

#include <NdiMessageBody.h>

#include <QtTest>

#include <memory>

using LumavexProcessKit::Lumavex;

class TstLumavexMakerReceive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void framesAudioAndPtzAreTheRuntimes();
    void onlineChecksLeaveARunningReceiverAlone();

private:
    // Starts sender host n with the given sources (mDNS when asked).
    NdiSenderHost *startHost(int n, const QVector<NdiSenderHost::Source> &sources, bool mdns);
    // Lumavex on the maker's runtime with its three link connections.
    void startLumavex(const QString &busAddress, const QString &timeouts);

    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<NdiTestNetwork> network;
    std::unique_ptr<NdiReceivingMdns> mdns;
    std::vector<std::unique_ptr<NdiSenderHost>> hosts;
    std::unique_ptr<Lumavex> lumavex;
    std::unique_ptr<LinkTestClient> command;
    std::unique_ptr<LinkTestClient> video;
    std::unique_ptr<LinkTestClient> audio;
};

void TstLumavexMakerReceive::initTestCase()
{
    NdiMakerKit::keepOffTheSystemBus();
    const QString why = NdiMakerRuntime::unavailableReason();
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
}

void TstLumavexMakerReceive::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    network = std::make_unique<NdiTestNetwork>();
    QString error;
    QVERIFY2(network->create(&error), qPrintable(error));
}

void TstLumavexMakerReceive::cleanup()
{
    if (QTest::currentTestFailed() && lumavex)
        qInfo().noquote() << "the end of lumavex's log:\n" + NdiMakerKit::logForReport(*lumavex);
    command.reset();
    video.reset();
    audio.reset();
    if (lumavex && lumavex->isRunning())
        QCOMPARE(lumavex->stop(), 0);
    lumavex.reset();
    hosts.clear();
    mdns.reset();
    network.reset();
    folder.reset();
}

NdiSenderHost *TstLumavexMakerReceive::startHost(int n, const QVector<NdiSenderHost::Source> &sources,
                                                 bool withMdns)
{
    NdiSenderHost::Options options;
    options.number = n;
    options.hostName = QStringLiteral("camhost%1").arg(n);
    options.mdns = withMdns;
    options.audio = true;
    options.ptz = true;
    options.sources = sources;
    auto host = std::make_unique<NdiSenderHost>();
    QString error;
    if (!host->start(options, folder->filePath(QStringLiteral("host%1").arg(n)), &error)) {
        qWarning().noquote() << error;
        return nullptr;
    }
    hosts.push_back(std::move(host));
    return hosts.back().get();
}

void TstLumavexMakerReceive::startLumavex(const QString &busAddress, const QString &timeouts)
{
    lumavex = std::make_unique<Lumavex>();
    QVERIFY(lumavex->startAndServe(NdiMakerKit::lumavexOptions(busAddress, timeouts)));
    QVERIFY(lumavex->waitForLog(
        QStringLiteral("NDI runtime loaded from %1").arg(QFileInfo(NdiMakerRuntime::libraryPath()).canonicalFilePath())));
    command = std::make_unique<LinkTestClient>(NdiCommandConnection);
    video = std::make_unique<LinkTestClient>(NdiVideoConnection);
    audio = std::make_unique<LinkTestClient>(NdiAudioConnection);
    QVERIFY(command->connectAndRegister(lumavex->serverPath()));
    QVERIFY(video->connectAndRegister(lumavex->serverPath()));
    QVERIFY(audio->connectAndRegister(lumavex->serverPath()));
}

void TstLumavexMakerReceive::framesAudioAndPtzAreTheRuntimes()
{
    // Found through the address Vantiro names: no mDNS anywhere.
    NdiSenderHost *host = startHost(1, {{QStringLiteral("PTZ CAM"), 17}}, false);
    QVERIFY(host);
    startLumavex(NdiReceivingMdns::noBusAddress(folder->path()), NdiMakerKit::makerTimeouts());

    command->send(7, Control_StartReceive_Request, LinkTestClient::startBody(host->address(), 100));
    QVERIFY(video->waitForCount(Video_Data_Notify, 1, 30000));
    QVERIFY(command->waitForListed({host->fullName(0)}));
    const NdiDeviceRecord record =
        NdiMessageBody::decodeDeviceList(command->framesOf(Control_QueryAllDevice_Reply).last().message.payload)
            .list.first();
    QCOMPARE(record.ipAddress, host->address());
    QCOMPARE(record.companyName, QStringLiteral("CAMHOST1"));
    QCOMPARE(record.deviceName, QStringLiteral("PTZ CAM"));

    // A receiver of the test's own on the same runtime.
    NdiRuntime runtime(NdiMakerRuntime::libraryPath());
    QVERIFY(runtime.isLoaded());
    QVERIFY(runtime.initialize());
    NdiMakerKit::DirectReceiver direct(runtime);
    QVERIFY(direct.start(host->fullName(0).toUtf8(), (host->address() + QStringLiteral(":5961")).toUtf8()));

    // The same frame, as Lumavex wrote it and as the runtime gave it directly.
    NdiMakerKit::SegmentWatch segment(7, lumavex->runtimeDir());
    int compared = 0;
    NdiTestPattern::Difference worst;
    QVERIFY(ndiWaitFor(
        [&] {
            const NdiMakerKit::SegmentFrame frame = segment.next(1000);
            if (!frame.copied || !frame.stamped)
                return false;
            if (frame.stamp.senderId != 17 || frame.header.width != 320 || frame.header.height != 180 ||
                frame.header.fps != 30)
                return true; // fails below
            std::vector<uchar> pixels;
            int width = 0;
            int height = 0;
            if (!direct.frameOf(frame.stamp, &pixels, &width, &height))
                return false;
            if (width != frame.header.width || height != frame.header.height)
                return true;
            const NdiTestPattern::Difference d =
                NdiTestPattern::compare(segment.pixels(), pixels.data(), width, height, width * 4, width * 4);
            worst.largest = qMax(worst.largest, d.largest);
            worst.mean = qMax(worst.mean, d.mean);
            return ++compared >= 3;
        },
        30000));
    QCOMPARE(compared, 3);
    // One decoder, one stream: the same picture but for rounding.
    QVERIFY2(worst.largest <= 4 && worst.mean < 0.5,
             qPrintable(QStringLiteral("largest %1 mean %2").arg(worst.largest).arg(worst.mean)));
    direct.stop();

    // Audio as the sender sends it: 48 kHz, two channels.
    command->send(7, Control_AudioPlay_Request, NdiMessageBody::encodeAudioPlay(1));
    QVERIFY(audio->waitForCount(Audio_Data_Notify, 3, 20000));
    QVERIFY(command->waitFor([&] { return command->countOf(Control_AudioInfo_Reply, 7) > 0; }));
    const NdiMessageBody::AudioInfo info =
        NdiMessageBody::decodeAudioInfo(command->framesOf(Control_AudioInfo_Reply, 7).last().message.payload);
    QCOMPARE(info.audioSampleRate, 48000);
    QCOMPARE(info.audioNoChannel, 2);
    for (const LinkTestClient::Frame &frame : audio->framesOf(Audio_Data_Notify, 7))
        QCOMPARE(frame.message.samples.size(), info.audioNoSample * 2 * 2);

    // Pan right at the default speed step, and zoom out, reach the camera.
    command->send(7, Control_PanTilt_Request, NdiMessageBody::encodePanTilt({1, 0}));
    command->send(7, Control_Zoom_Request, NdiMessageBody::encodeZoom(-1));
    QVERIFY(ndiWaitFor(
        [&] {
            const QStringList texts = host->metadata(0);
            return texts.contains(
                       QStringLiteral("<ntk_ptz_pan_tilt_speed pan_speed=\"0.638889\" tilt_speed=\"0.000000\"/>")) &&
                   texts.contains(QStringLiteral("<ntk_ptz_zoom_speed zoom_speed=\"-0.500000\"/>"));
        },
        20000));
    QCOMPARE(command->countOf(Control_NDIError_Notify), 0);
    // No error but the one that says there is no avahi-daemon here.
    const QStringList errors = lumavex->logLines(QStringLiteral("ERROR "));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(QLatin1String("NdiDiscoveryCheck ; no avahi-daemon answers")),
             qPrintable(errors.first()));
}

void TstLumavexMakerReceive::onlineChecksLeaveARunningReceiverAlone()
{
    // Both sources listed through mDNS (the runtime also lists the received
    // one a second time once its address is named), passes every second: the
    // engine checks what nobody receives while the other is received.
    mdns = std::make_unique<NdiReceivingMdns>();
    QString error;
    QVERIFY2(mdns->start(folder->filePath(QStringLiteral("receiver")), &error), qPrintable(error));
    NdiSenderHost *received = startHost(1, {{QStringLiteral("LIVE"), 1}}, true);
    NdiSenderHost *idle = startHost(2, {{QStringLiteral("IDLE"), 2}}, true);
    QVERIFY(received && idle);
    // Passes every second, checks of 1.5 s.
    startLumavex(mdns->busAddress(), NdiMakerKit::makerTimeouts());
    QVERIFY(command->waitForListed({received->fullName(0), idle->fullName(0)}, 30000));

    command->send(7, Control_StartReceive_Request, LinkTestClient::startBody(received->address(), 100));
    QVERIFY(video->waitForCount(Video_Data_Notify, 1, 30000));

    // The idle source is checked, and several passes (each of which may
    // start checks) end while the did is received.
    auto passes = [&] { return lumavex->logLines(QStringLiteral("NDIFinder::getNDIDevice ; deviceCnt = ")).size(); };
    const int passesBefore = passes();
    NdiMakerKit::SegmentWatch segment(7, lumavex->runtimeDir());
    const NdiMakerKit::SegmentFrame first = segment.next();
    QVERIFY(first.stamped);
    // The did's own connection is among the sender's from here on.
    QVERIFY(ndiWaitFor([&] { return received->connections(0) >= 1; }, 20000));
    const int receivedFrom = received->lines().size();
    QVERIFY(ndiWaitFor(
        [&] {
            return passes() >= passesBefore + 4 &&
                   !lumavex->logLines(QStringLiteral("NDIConnectionChecker::~NDIConnectionChecker index:"))
                        .filter(idle->fullName(0))
                        .isEmpty();
        },
        40000));

    // No check of the received source began once its receiver ran (a check
    // that began before may end), the sender never lost the did's connection,
    // and the frames went on.
    const QStringList log = lumavex->logText().split(QLatin1Char('\n'));
    int receiverRuns = -1;
    for (int i = 0; i < log.size() && receiverRuns < 0; ++i) {
        if (log.at(i).contains(QLatin1String("NDIObj::run ndi index = ")))
            receiverRuns = i;
    }
    QVERIFY(receiverRuns >= 0);
    const QString checkBegins = QStringLiteral("NDIConnectionChecker::run index:");
    for (int i = receiverRuns; i < log.size(); ++i) {
        const QString &line = log.at(i);
        QVERIFY2(!(line.contains(checkBegins) && line.endsWith(QStringLiteral("name:%1").arg(received->fullName(0)))),
                 qPrintable(line));
    }
    QVERIFY2(!received->lostEveryConnection(0, receivedFrom), qPrintable(received->lines().join(QLatin1Char('\n'))));
    QCOMPARE(command->countOf(Control_NDIError_Notify, 7), 0);
    const NdiMakerKit::SegmentFrame later = segment.next();
    QVERIFY(later.stamped);
    QCOMPARE(later.stamp.senderId, 1);
    QVERIFY(later.stamp.frameNumber > first.stamp.frameNumber);
    QVERIFY(lumavex->logLines(QStringLiteral("NDIServer::handleNDIRunFail")).isEmpty());
}

QTEST_GUILESS_MAIN(TstLumavexMakerReceive)
#include "tst_lumavexmakerreceive.moc"
