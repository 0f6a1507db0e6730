// The lumavex program on an NDI runtime installed where the NDI SDK puts one:
// a runtime the tests build from our interface header (not the stand-in),
// installed as libndi.so.5 in the folder NDI_RUNTIME_DIR_V5 names (or .6 and
// _V6), while the stand-in lies beside the program as always. Lumavex must
// load it, list its source over the link, write its padded frames into the
// segment as Vantiro reads them, relay its audio and pass PTZ to it. A broken
// libndi.so.5 there is passed over for the stand-in, with the reason logged.
#include "LinkTestClient.h"
#include "LumavexProcessKit.h"
#include "NdiStandInKit.h"
#include "installedndi/InstalledRuntimeFacts.h"
#include "TreePaths.h"

#include <NdiMessageBody.h>
#include <NdiSegmentReader.h>
#include <NdiSharedFrameHeader.h>

#include <QtTest>

#include <memory>
#include <vector>

using LumavexProcessKit::Lumavex;
using LumavexProcessKit::Options;
using namespace InstalledRuntimeFacts;

namespace {
const QString InstalledName = QString::fromUtf8(SourceName);
const QString InstalledVersion = QString::fromUtf8(Version);
// The source's address up to the port.
const QString InstalledIp = QString::fromUtf8(SourceUrl).section(QLatin1Char(':'), 0, 0);
const QString StandInName = QStringLiteral("BRAXEL (STAND-IN)");

// The installed runtime's picture without the padding.
std::vector<uchar> expectedPicture()
{
    std::vector<uchar> pixels;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            for (int channel = 0; channel < 4; ++channel)
                pixels.push_back(pixelByte(x, y, channel));
        }
    }
    return pixels;
}

// Whether a forwarded block holds the installed runtime's stream from some
// sample on: left following its ramp, right its negative.
bool isRampBlock(const QByteArray &bytes)
{
    if (bytes.size() != Samples * 2 * 2)
        return false;
    const auto *samples = reinterpret_cast<const qint16 *>(bytes.constData());
    for (qint64 start = 0; start < 200; ++start) {
        bool all = true;
        for (int i = 0; i < Samples && all; ++i)
            all = samples[2 * i] == leftSample16(start + i) && samples[2 * i + 1] == -leftSample16(start + i);
        if (all)
            return true;
    }
    return false;
}
} // namespace

class TstLumavexInstalledRuntime : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void installedRuntimeServesTheLink_data();
    void installedRuntimeServesTheLink();
    void brokenRuntimeFallsBackToTheStandIn_data();
    void brokenRuntimeFallsBackToTheStandIn();

private:
    // Options naming the folder to the program in `variable`, with no other
    // runtime folder from the test's own environment.
    Options optionsFor(const QString &variable);
    QString installedLog() const;

    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<NdiStandInKit::Scenario> scenario;
    std::unique_ptr<Lumavex> lumavex;
};

void TstLumavexInstalledRuntime::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    // The stand-in has a source of its own: a Lumavex on the stand-in lists it.
    scenario = std::make_unique<NdiStandInKit::Scenario>();
    QVERIFY(scenario->writeSources({NdiStandInKit::source(StandInName, QStringLiteral("127.0.0.2:5961"))}));
    lumavex = std::make_unique<Lumavex>();
}

void TstLumavexInstalledRuntime::cleanup()
{
    if (QTest::currentTestFailed() && lumavex)
        qInfo().noquote() << "the end of lumavex's log:\n" + lumavex->logTail(60);
    if (lumavex && lumavex->isRunning())
        QCOMPARE(lumavex->stop(), 0);
    lumavex.reset();
    scenario.reset();
    folder.reset();
}

Options TstLumavexInstalledRuntime::optionsFor(const QString &variable)
{
    Options options;
    for (int major : {4, 5, 6})
        options.environment.insert(QStringLiteral("NDI_RUNTIME_DIR_V%1").arg(major), QString());
    options.environment.insert(variable, folder->path());
    options.environment.insert(QStringLiteral("INSTALLED_NDI_LOG"),
                               folder->filePath(QStringLiteral("calls.log")));
    return options;
}

QString TstLumavexInstalledRuntime::installedLog() const
{
    QFile file(folder->filePath(QStringLiteral("calls.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void TstLumavexInstalledRuntime::installedRuntimeServesTheLink_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("NDI_RUNTIME_DIR_V5") << "NDI_RUNTIME_DIR_V5"
                                        << "libndi.so.5";
    QTest::newRow("NDI_RUNTIME_DIR_V6") << "NDI_RUNTIME_DIR_V6"
                                        << "libndi.so.6";
}

void TstLumavexInstalledRuntime::installedRuntimeServesTheLink()
{
    QFETCH(QString, variable);
    QFETCH(QString, fileName);
    const QString installed = folder->filePath(fileName);
    QVERIFY(QFile::copy(INSTALLED_NDI_RUNTIME, installed));
    QVERIFY(lumavex->startAndServe(optionsFor(variable)));
    QVERIFY(lumavex->waitForLog(
        QStringLiteral("NDI runtime loaded from %1 ; version %2").arg(installed, InstalledVersion)));

    LinkTestClient command(NdiCommandConnection);
    LinkTestClient video(NdiVideoConnection);
    LinkTestClient audio(NdiAudioConnection);
    QVERIFY(command.connectAndRegister(lumavex->serverPath()));
    QVERIFY(video.connectAndRegister(lumavex->serverPath()));
    QVERIFY(audio.connectAndRegister(lumavex->serverPath()));

    // Its source, with the address up to the port, and not the stand-in's.
    QVERIFY(command.waitForListed({InstalledName}));
    const NdiMessageBody::DeviceList list = NdiMessageBody::decodeDeviceList(
        command.framesOf(Control_QueryAllDevice_Reply).last().message.payload);
    QCOMPARE(list.list.size(), 1);
    QCOMPARE(list.list.first().ipAddress, InstalledIp);
    QCOMPARE(list.list.first().companyName, QStringLiteral("STUDIO-PC"));
    QCOMPARE(list.list.first().deviceName, QStringLiteral("PTZ CAM"));

    // Frames of 30000/1001 per second with padded rows reach the segment
    // without the padding.
    command.send(7, Control_StartReceive_Request, LinkTestClient::startBody(InstalledIp, 100));
    command.send(7, Control_AudioPlay_Request, NdiMessageBody::encodeAudioPlay(1));
    QVERIFY(video.waitForCount(Video_Data_Notify, 1));
    QCOMPARE(video.frames.first().message.did, 7);
    QCOMPARE(video.frames.first().message.payload,
             QStringLiteral("{\"FPS\":\"29\",\"Height\":\"48\",\"Width\":\"64\"}"));
    {
        const NdiStandInKit::ScopedRuntimeDir runtime(lumavex->runtimeDir());
        NdiSegmentReader reader(7);
        std::vector<uchar> pixels(size_t(NdiSharedFrameHeader::frameBytes(Width, Height)));
        const NdiSegmentReader::Result read = reader.read(-1, pixels.data(), qint64(pixels.size()));
        QCOMPARE(int(read.status), int(NdiSegmentReader::Copied));
        QCOMPARE(read.header.width, Width);
        QCOMPARE(read.header.height, Height);
        QCOMPARE(read.header.fps, 29);
        QVERIFY(pixels == expectedPicture());
    }

    // Its planar audio with gaps between the planes comes over interleaved.
    QVERIFY(audio.waitForCount(Audio_Data_Notify, 3));
    for (const LinkTestClient::Frame &frame : qAsConst(audio.frames)) {
        QCOMPARE(frame.message.did, 7);
        QVERIFY(isRampBlock(frame.message.samples));
    }

    // Pan-tilt at the default speed step, and zoom, reach it.
    command.send(7, Control_PanTilt_Request, NdiMessageBody::encodePanTilt({1, 0}));
    command.send(7, Control_Zoom_Request, NdiMessageBody::encodeZoom(-1));
    QVERIFY(command.roundTrip());
    QTRY_VERIFY(installedLog().contains(QLatin1String("recv_ptz_pan_tilt_speed 0.638888836 0\n")));
    QTRY_VERIFY(installedLog().contains(QLatin1String("recv_ptz_zoom_speed -0.5\n")));

    // The stand-in beside the program was never loaded.
    QVERIFY(scenario->calls().isEmpty());
    const QStringList loaded = lumavex->logLines(QStringLiteral("NDI runtime loaded from "));
    QCOMPARE(loaded.size(), 1);
    QVERIFY(loaded.first().contains(installed));
    QCOMPARE(lumavex->stop(), 0);
    QVERIFY(installedLog().endsWith(QLatin1String("destroy\n")));
}

void TstLumavexInstalledRuntime::brokenRuntimeFallsBackToTheStandIn_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a missing symbol")
        << INSTALLED_NDI_RUNTIME_INCOMPLETE << "symbol NDIlib_recv_ptz_recall_preset missing in ";
    QTest::newRow("not a library") << QString() << "";
}

void TstLumavexInstalledRuntime::brokenRuntimeFallsBackToTheStandIn()
{
    QFETCH(QString, library);
    QFETCH(QString, reason);
    const QString installed = folder->filePath(QStringLiteral("libndi.so.5"));
    if (library.isEmpty()) {
        QFile file(installed);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    } else {
        QVERIFY(QFile::copy(library, installed));
    }
    QVERIFY(lumavex->startAndServe(optionsFor(QStringLiteral("NDI_RUNTIME_DIR_V5"))));
    const QString standIn = QFileInfo(NdiStandInKit::libraryPath(5)).canonicalFilePath();
    QVERIFY(lumavex->waitForLog(QStringLiteral("NDI runtime loaded from %1 ; version ").arg(standIn)));
    const QStringList passedOver = lumavex->logLines(installed + QStringLiteral(" not used: ") + reason);
    QCOMPARE(passedOver.size(), 1);
    QVERIFY2(passedOver.first().startsWith(QLatin1String("ERROR ")), qPrintable(passedOver.first()));

    LinkTestClient command(NdiCommandConnection);
    QVERIFY(command.connectAndRegister(lumavex->serverPath()));
    QVERIFY(command.waitForListed({StandInName}));
    QVERIFY(!installedLog().contains(QLatin1String("initialize")));
}

QTEST_GUILESS_MAIN(TstLumavexInstalledRuntime)
#include "tst_lumavexinstalledruntime.moc"
