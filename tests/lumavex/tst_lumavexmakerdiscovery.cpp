// How Lumavex finds sources on the maker's NDI runtime, with our test senders
// in network namespaces of their own. With avahi-daemon answering on the
// system bus (each host its own, on a private bus) a source is listed as soon
// as the runtime sees it, without waiting for the end of a find pass. Without
// one, Lumavex says once, at level 2, that only named addresses will be found,
// and a start request for an address nobody listed is served at once, without
// waiting for the next search tick. Skipped when the runtime is not here
// (scripts/fetch-ndi-runtime).
#include "LinkTestClient.h"
#include "LumavexProcessKit.h"
#include "NdiMakerKit.h"

#include <QtTest>

#include <memory>

using LumavexProcessKit::Lumavex;

namespace {
const QString NoAvahi = QStringLiteral("NdiDiscoveryCheck ; no avahi-daemon answers on the system bus");
const QString AvahiAnswers = QStringLiteral("NdiDiscoveryCheck ; avahi-daemon answers: ");
} // namespace

class TstLumavexMakerDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void discovery_data();
    void discovery();

private:
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<NdiTestNetwork> network;
    std::unique_ptr<NdiReceivingMdns> mdns;
    std::unique_ptr<NdiSenderHost> host;
    std::unique_ptr<Lumavex> lumavex;
};

void TstLumavexMakerDiscovery::initTestCase()
{
    NdiMakerKit::keepOffTheSystemBus();
    const QString why = NdiMakerRuntime::unavailableReason();
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
}

void TstLumavexMakerDiscovery::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    network = std::make_unique<NdiTestNetwork>();
    QString error;
    QVERIFY2(network->create(&error), qPrintable(error));
}

void TstLumavexMakerDiscovery::cleanup()
{
    if (QTest::currentTestFailed() && lumavex)
        qInfo().noquote() << "the end of lumavex's log:\n" + NdiMakerKit::logForReport(*lumavex);
    if (lumavex && lumavex->isRunning())
        QCOMPARE(lumavex->stop(), 0);
    lumavex.reset();
    host.reset();
    mdns.reset();
    network.reset();
    folder.reset();
}

void TstLumavexMakerDiscovery::discovery_data()
{
    QTest::addColumn<bool>("withAvahi");
    QTest::newRow("avahi-daemon on every host") << true;
    QTest::newRow("no avahi-daemon") << false;
}

void TstLumavexMakerDiscovery::discovery()
{
    QFETCH(bool, withAvahi);
    QString error;
    QString bus = NdiReceivingMdns::noBusAddress(folder->path());
    if (withAvahi) {
        mdns = std::make_unique<NdiReceivingMdns>();
        QVERIFY2(mdns->start(folder->filePath(QStringLiteral("receiver")), &error), qPrintable(error));
        bus = mdns->busAddress();
    }
    NdiSenderHost::Options options;
    options.hostName = QStringLiteral("camhost1");
    options.mdns = withAvahi;
    options.sources = {{QStringLiteral("CAM"), 3}};
    // Sent as UYVY: Lumavex still gets BGRX with the stamp readable.
    options.fourcc = QStringLiteral("UYVY");
    host = std::make_unique<NdiSenderHost>();
    QVERIFY2(host->start(options, folder->filePath(QStringLiteral("host1")), &error), qPrintable(error));

    // No search tick comes during the test. With avahi the first pass ends
    // only after four more find waits of 3 s in which nothing changes, so a
    // list that comes before its end was published as the runtime reported
    // the change. Without avahi the request below has to start a pass itself.
    const QString timeouts = withAvahi ? QStringLiteral("search=600000,findWait=3000,capture=5000,check=1500,checkPoll=100")
                                       : QStringLiteral("search=600000,findWait=1000,capture=5000,check=1500,checkPoll=100");
    lumavex = std::make_unique<Lumavex>();
    QVERIFY(lumavex->startAndServe(NdiMakerKit::lumavexOptions(bus, timeouts)));
    QVERIFY(lumavex->waitForLog(QStringLiteral("NDI runtime loaded from %1 ; version NDI SDK LINUX")
                                    .arg(QFileInfo(NdiMakerRuntime::libraryPath()).canonicalFilePath())));
    QVERIFY(lumavex->logLines(QStringLiteral("NDI runtime loaded from ")).first().endsWith(QLatin1String("6.3.0.3")));

    LinkTestClient command(NdiCommandConnection);
    LinkTestClient video(NdiVideoConnection);
    QVERIFY(command.connectAndRegister(lumavex->serverPath()));
    QVERIFY(video.connectAndRegister(lumavex->serverPath()));

    if (withAvahi) {
        QVERIFY(lumavex->waitForLog(AvahiAnswers, 20000));
        // Listed without any request naming it, before the first pass ended.
        QVERIFY(command.waitForListed({host->fullName(0)}, 30000));
        QVERIFY2(lumavex->logLines(QStringLiteral("NDIFinder::getNDIDevice ; deviceCnt = ")).isEmpty(),
                 qPrintable(lumavex->logTail(30)));
        QVERIFY(lumavex->logLines(NoAvahi).isEmpty());
        QVERIFY(lumavex->logLines(QStringLiteral("ERROR ")).isEmpty());
        return;
    }

    QVERIFY(lumavex->waitForLog(NoAvahi, 20000));
    const QStringList said = lumavex->logLines(NoAvahi);
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.first().startsWith(QLatin1String("ERROR ")), qPrintable(said.first()));
    QVERIFY(said.first().contains(QLatin1String("only the addresses named to it")));
    QVERIFY(lumavex->logLines(AvahiAnswers).isEmpty());

    // The address Vantiro names is found and received at once. On a busy
    // machine a new stream may stall before its first frame; Lumavex then
    // reports the did failed and Vantiro asks again, as this does.
    for (int attempt = 1;; ++attempt) {
        const int failures = command.countOf(Control_NDIError_Notify, 7);
        command.send(7, Control_StartReceive_Request, LinkTestClient::startBody(host->address(), 100));
        QVERIFY(video.waitFor(
            [&] {
                return video.countOf(Video_Data_Notify) > 0 || command.countOf(Control_NDIError_Notify, 7) > failures;
            },
            30000));
        if (video.countOf(Video_Data_Notify) > 0)
            break;
        QVERIFY2(attempt < 3, "three starts in a row got no frame");
    }
    QVERIFY(command.waitForListed({host->fullName(0)}));
    NdiMakerKit::SegmentWatch segment(7, lumavex->runtimeDir());
    const NdiMakerKit::SegmentFrame frame = segment.next();
    QVERIFY(frame.stamped);
    QCOMPARE(frame.stamp.senderId, 3);
    // Still said once.
    QCOMPARE(lumavex->logLines(NoAvahi).size(), 1);
}

QTEST_GUILESS_MAIN(TstLumavexMakerDiscovery)
#include "tst_lumavexmakerdiscovery.moc"
