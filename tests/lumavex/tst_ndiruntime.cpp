// The NDI runtime stand-in as Lumavex reaches it, through NdiRuntime: loading
// either copy (and the loader-path look-up in a program of its own), running on
// without a runtime, finders with groups, extra addresses and a timeline,
// captures of video and audio kept apart across threads, the 16-bit
// conversion, connection counts and the call log.
#include "NdiStandInKit.h"
#include "TestLogCapture.h"

#include <NdiRuntime.h>

#include <QProcess>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <thread>

using namespace NdiStandInKit;

namespace {
const QString Version5 = QStringLiteral("Braxel NDI runtime stand-in 5.0");
const QString Version4 = QStringLiteral("Braxel NDI runtime stand-in 4.0");

QStringList names(const NdiSourceList &sources)
{
    QStringList list;
    for (const NdiSource &source : sources)
        list << QString::fromUtf8(source.ndiName);
    return list;
}

// The pattern the stand-in renders (its README): blue runs along x, green
// along y, red in 32-pixel squares, the fourth byte 0xFF.
uchar patternByte(int x, int y, int channel, int width, int height)
{
    switch (channel) {
    case 0:
        return uchar(width > 1 ? x * 255 / (width - 1) : 0);
    case 1:
        return uchar(height > 1 ? y * 255 / (height - 1) : 0);
    case 2:
        return ((x / 32 + y / 32) & 1) ? 0xC0 : 0x40;
    default:
        return 0xFF;
    }
}

float ramp(qint64 n, int channel)
{
    return -1.25f + 2.5f * float((n + 64 * channel) % 512) / 511.0f;
}

// Receivers that destroy themselves at the end of a scope.
struct Receiver
{
    const NdiRuntime *runtime;
    ndirt_recv_instance instance;
    Receiver(const NdiRuntime *runtime, const NdiSource &source) : runtime(runtime)
    {
        instance = runtime->recvCreate(nullptr);
        runtime->recvConnect(instance, source);
    }
    ~Receiver() { runtime->recvDestroy(instance); }
};
} // namespace

class TstNdiRuntime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void eachCopyHasItsVersion_data();
    void eachCopyHasItsVersion();
    void scenarioVersionAndInitialize();
    void withoutRuntime_data();
    void withoutRuntime();
    void loaderPathChoosesTheCopy();
    void findHonoursGroupsAndExtraIps_data();
    void findHonoursGroupsAndExtraIps();
    void findFollowsTheTimeline();
    void sourceTextsAsGiven();
    void videoFramesArePacedAndStamped();
    void otherFrameTypes();
    void audioRampAndConversion_data();
    void audioRampAndConversion();
    void connectionsAfterTheDelay();
    void captureHonoursItsTimeout();
    void threadsKeepVideoAndAudioApart();
    void callLogLines();
    void receiverCreationFails_data();
    void receiverCreationFails();

private:
    std::unique_ptr<TestLogCapture> logs;
    std::unique_ptr<NdiRuntime> runtime;
    Scenario scenario;
};

void TstNdiRuntime::initTestCase()
{
    logs = std::make_unique<TestLogCapture>();
    QVERIFY(scenario.writeSources({}));
    runtime = std::make_unique<NdiRuntime>(libraryPath(5));
    QVERIFY2(runtime->isLoaded(), qPrintable(runtime->loadError()));
}

void TstNdiRuntime::init()
{
    QVERIFY(scenario.writeSources({}));
}

void TstNdiRuntime::eachCopyHasItsVersion_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<QString>("version");
    QTest::newRow("NDI5") << 5 << Version5;
    QTest::newRow("NDI4") << 4 << Version4;
}

void TstNdiRuntime::eachCopyHasItsVersion()
{
    QFETCH(int, major);
    QFETCH(QString, version);
    NdiRuntime copy(libraryPath(major));
    QVERIFY(copy.isLoaded());
    QCOMPARE(copy.version(), version);
    QCOMPARE(QFileInfo(copy.libraryPath()).canonicalFilePath(),
             QFileInfo(libraryPath(major)).canonicalFilePath());
    QVERIFY(copy.initialize());
    QVERIFY(!logs->matching(QStringLiteral("NdiRuntime::NdiRuntime ; NDI runtime loaded from ")).isEmpty());
}

void TstNdiRuntime::scenarioVersionAndInitialize()
{
    QVERIFY(scenario.write({{QStringLiteral("version"), QStringLiteral("5.6.1 test build")},
                            {QStringLiteral("initializeResult"), false}}));
    QVERIFY(!runtime->initialize());
    QCOMPARE(runtime->version(), QStringLiteral("5.6.1 test build"));
    QVERIFY(scenario.writeSources({}));
    QVERIFY(runtime->initialize());
    QCOMPARE(runtime->version(), Version5);
}

void TstNdiRuntime::withoutRuntime_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("loadFails");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no library") << "/nonexistent/libndiruntime.so" << false
                                << "/nonexistent/libndiruntime.so";
    QTest::newRow("missing symbol") << NDIRUNTIME_PARTIAL << false
                                    << "symbol NDIlib_find_create_v2 missing in " NDIRUNTIME_PARTIAL;
    QTest::newRow("no function table") << libraryPath(5) << true << "NDIlib_v4_load gave no function table";
}

void TstNdiRuntime::withoutRuntime()
{
    QFETCH(QString, file);
    QFETCH(bool, loadFails);
    QFETCH(QString, reason);
    QVERIFY(scenario.writeSources({source(QStringLiteral("MAKER (UNIT)"), QStringLiteral("127.0.0.2:5961"))},
                                  {{QStringLiteral("loadFails"), loadFails}}));
    NdiRuntime missing(file);
    QVERIFY(!missing.isLoaded());
    QVERIFY2(missing.loadError().contains(reason), qPrintable(missing.loadError()));
    QCOMPARE(logs->levelOf(QStringLiteral("no NDI runtime, running without one: ") + missing.loadError()), 2);

    // Every call answers as a runtime without sources.
    QCOMPARE(missing.version(), QString());
    QVERIFY(!missing.initialize());
    ndirt_find_instance finder = missing.findCreate("", "");
    QVERIFY(!finder);
    QVERIFY(!missing.findWaitForSources(finder, 10));
    QVERIFY(missing.findGetCurrentSources(finder).isEmpty());
    QVERIFY(!missing.recvCreate(nullptr));
    ndirt_video_frame video{};
    QCOMPARE(missing.recvCapture(nullptr, &video, nullptr, 10), int(NDIRT_FRAME_TYPE_NONE));
    QVERIFY(!missing.ptzAutoFocus(nullptr));
    missing.destroy();
}

void TstNdiRuntime::loaderPathChoosesTheCopy()
{
    // A program folder of its own: the probe, NDI5/ and NDI4/ beside it.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString probe = folder.filePath(QStringLiteral("probe"));
    QVERIFY(QFile::copy(QStringLiteral(NDIRUNTIME_PROBE), probe));
    for (int major : {5, 4}) {
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("NDI%1").arg(major)));
        QVERIFY(QFile::copy(libraryPath(major),
                            folder.filePath(QStringLiteral("NDI%1/libndiruntime.so").arg(major))));
    }
    const auto run = [&](const QString &libraryPathVariable) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("LD_LIBRARY_PATH"));
        if (!libraryPathVariable.isEmpty())
            env.insert(QStringLiteral("LD_LIBRARY_PATH"), libraryPathVariable);
        process.setProcessEnvironment(env);
        process.start(probe, QStringList());
        process.waitForFinished(20000);
        return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    };

    // Started by hand: NDI5/ beside the program.
    QStringList out = run(QString());
    QCOMPARE(out.value(0), QStringLiteral("loaded=1"));
    QCOMPARE(out.value(1), QStringLiteral("version=") + Version5);
    QCOMPARE(out.value(2),
             QStringLiteral("path=") + folder.filePath(QStringLiteral("NDI5/libndiruntime.so")));

    // Started by Vantiro with its chosen folder first on the loader path.
    out = run(folder.filePath(QStringLiteral("NDI4")));
    QCOMPARE(out.value(1), QStringLiteral("version=") + Version4);

    // No runtime anywhere: it runs on without one.
    QVERIFY(QDir(folder.filePath(QStringLiteral("NDI5"))).removeRecursively());
    out = run(QString());
    QCOMPARE(out.value(0), QStringLiteral("loaded=0"));
    QCOMPARE(out.value(1), QStringLiteral("version="));
}

void TstNdiRuntime::findHonoursGroupsAndExtraIps_data()
{
    QTest::addColumn<QByteArray>("groups");
    QTest::addColumn<QByteArray>("extraIps");
    QTest::addColumn<QStringList>("expected");
    const QString pub = QStringLiteral("PUB (A)");
    const QString studio = QStringLiteral("GRP (B)");
    const QString both = QStringLiteral("BOTH (D)");
    const QString extra = QStringLiteral("XIP (C)");
    QTest::newRow("no groups: public") << QByteArray() << QByteArray() << QStringList{pub};
    QTest::newRow("one group") << QByteArray("studio") << QByteArray() << QStringList{studio, both};
    QTest::newRow("groups and public, any case")
        << QByteArray(" NEWS , Public") << QByteArray() << QStringList{pub, both};
    QTest::newRow("extra address") << QByteArray() << QByteArray("127.0.0.9, 127.0.0.4")
                                   << QStringList{pub, extra};
    QTest::newRow("extra address outside the groups")
        << QByteArray("studio") << QByteArray("127.0.0.4") << QStringList{studio, both};
}

void TstNdiRuntime::findHonoursGroupsAndExtraIps()
{
    QFETCH(QByteArray, groups);
    QFETCH(QByteArray, extraIps);
    QFETCH(QStringList, expected);
    QVERIFY(scenario.writeSources(
        {source(QStringLiteral("PUB (A)"), QStringLiteral("127.0.0.2:5961")),
         source(QStringLiteral("GRP (B)"), QStringLiteral("127.0.0.3:5961"),
                {{QStringLiteral("groups"), QJsonArray{QStringLiteral("Studio")}}}),
         source(QStringLiteral("XIP (C)"), QStringLiteral("127.0.0.4:5961"),
                {{QStringLiteral("extraIpOnly"), true}}),
         source(
             QStringLiteral("BOTH (D)"), QStringLiteral("127.0.0.5:5961"),
             {{QStringLiteral("groups"), QJsonArray{QStringLiteral("studio"), QStringLiteral("news")}}})}));
    QVERIFY(runtime->initialize());
    ndirt_find_instance finder = runtime->findCreate(groups, extraIps);
    QVERIFY(finder);
    QCOMPARE(names(runtime->findGetCurrentSources(finder)), expected);
    // Nothing changes afterwards.
    QVERIFY(!runtime->findWaitForSources(finder, 50));
    runtime->findDestroy(finder);
}

void TstNdiRuntime::findFollowsTheTimeline()
{
    QVERIFY(scenario.writeSources({source(QStringLiteral("EARLY (A)"), QStringLiteral("127.0.0.2:5961"),
                                          {{QStringLiteral("vanishMs"), 400}}),
                                   source(QStringLiteral("LATE (B)"), QStringLiteral("127.0.0.3:5961"),
                                          {{QStringLiteral("appearMs"), 400}}),
                                   source(QStringLiteral("LATER (C)"), QStringLiteral("127.0.0.4:5961"),
                                          {{QStringLiteral("appearMs"), 900}})}));
    QVERIFY(runtime->initialize());
    ndirt_find_instance finder = runtime->findCreate("", "");
    QCOMPARE(names(runtime->findGetCurrentSources(finder)), QStringList{QStringLiteral("EARLY (A)")});

    // The wait returns with the change, not at its time-out.
    QVERIFY(runtime->findWaitForSources(finder, 10000));
    QCOMPARE(names(runtime->findGetCurrentSources(finder)), QStringList{QStringLiteral("LATE (B)")});
    QVERIFY(runtime->findWaitForSources(finder, 10000));
    QCOMPARE(names(runtime->findGetCurrentSources(finder)),
             (QStringList{QStringLiteral("LATE (B)"), QStringLiteral("LATER (C)")}));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!runtime->findWaitForSources(finder, 150));
    QVERIFY(clock.elapsed() >= 149);
    runtime->findDestroy(finder);
}

void TstNdiRuntime::sourceTextsAsGiven()
{
    QVERIFY(scenario.writeSources({source(QStringLiteral("NoParen"), QStringLiteral("127.0.0.2:5961")),
                                   source(QStringLiteral("Trailing ("), QStringLiteral("no-colon-here")),
                                   source(QStringLiteral("MAKER (UNIT)"), QStringLiteral("[::1]:5961"))}));
    QVERIFY(runtime->initialize());
    ndirt_find_instance finder = runtime->findCreate("", "");
    const NdiSourceList sources = runtime->findGetCurrentSources(finder);
    runtime->findDestroy(finder);
    QCOMPARE(sources.size(), 3);
    QCOMPARE(sources.at(0), (NdiSource{"NoParen", "127.0.0.2:5961"}));
    QCOMPARE(sources.at(1), (NdiSource{"Trailing (", "no-colon-here"}));
    QCOMPARE(sources.at(2), (NdiSource{"MAKER (UNIT)", "[::1]:5961"}));
}

void TstNdiRuntime::videoFramesArePacedAndStamped()
{
    QVERIFY(scenario.writeSources({source(QStringLiteral("CAM (1)"), QStringLiteral("127.0.0.2:5961"),
                                          {{QStringLiteral("width"), 40},
                                           {QStringLiteral("height"), 40},
                                           {QStringLiteral("strideExtra"), 12},
                                           {QStringLiteral("fpsN"), 50},
                                           {QStringLiteral("fpsD"), 1},
                                           {QStringLiteral("fourcc"), QStringLiteral("BGRA")}})}));
    QVERIFY(runtime->initialize());
    QElapsedTimer clock;
    clock.start();
    Receiver receiver(runtime.get(), NdiSource{"CAM (1)", "127.0.0.2:5961"});
    qint64 lastCapture = 0;
    for (quint64 k = 0; k < 6; ++k) {
        const qint64 before = monotonicNs();
        ndirt_video_frame frame{};
        QCOMPARE(runtime->recvCapture(receiver.instance, &frame, nullptr, 10000),
                 int(NDIRT_FRAME_TYPE_VIDEO));
        const qint64 after = monotonicNs();
        QCOMPARE(frame.xres, 40);
        QCOMPARE(frame.yres, 40);
        QCOMPARE(frame.fourcc, uint32_t(NDIRT_FOURCC('B', 'G', 'R', 'A')));
        QCOMPARE(frame.frame_rate_n, 50);
        QCOMPARE(frame.frame_rate_d, 1);
        QCOMPARE(frame.line_stride_in_bytes, 40 * 4 + 12);
        const Stamp stamp = stampOf(frame.data);
        QCOMPARE(stamp.frameNumber, k);
        QVERIFY(stamp.captureNs >= before && stamp.captureNs <= after);
        QVERIFY(stamp.captureNs > lastCapture);
        lastCapture = stamp.captureNs;
        // The pattern after the stamp, and the row padding.
        for (const QPoint &p : {QPoint(5, 0), QPoint(39, 0), QPoint(0, 17), QPoint(33, 39)}) {
            for (int c = 0; c < 4; ++c)
                QCOMPARE(frame.data[p.y() * frame.line_stride_in_bytes + p.x() * 4 + c],
                         patternByte(p.x(), p.y(), c, 40, 40));
        }
        QCOMPARE(frame.data[3 * frame.line_stride_in_bytes + 40 * 4 + 5], uchar(0xEE));
        runtime->recvFreeVideo(receiver.instance, &frame);
    }
    // Six frames at 50 per second are five periods apart at least.
    QVERIFY(clock.elapsed() >= 100);
}

void TstNdiRuntime::otherFrameTypes()
{
    QJsonArray events;
    for (int type : {3, 100, 0x7FFFFFFF, 42})
        events.append(QJsonObject{{QStringLiteral("atMs"), 0}, {QStringLiteral("type"), type}});
    QVERIFY(scenario.writeSources({source(QStringLiteral("CAM (1)"), QStringLiteral("127.0.0.2:5961"),
                                          {{QStringLiteral("frameEvents"), events},
                                           {QStringLiteral("samples"), 100},
                                           {QStringLiteral("errorAfterMs"), 300}})}));
    QVERIFY(runtime->initialize());
    Receiver receiver(runtime.get(), NdiSource{"CAM (1)", "127.0.0.2:5961"});
    // The events go to a video capture only, once each.
    ndirt_audio_frame audio{};
    QCOMPARE(runtime->recvCapture(receiver.instance, nullptr, &audio, 10000), int(NDIRT_FRAME_TYPE_AUDIO));
    runtime->recvFreeAudio(receiver.instance, &audio);
    QList<int> types;
    ndirt_video_frame video{};
    for (int i = 0; i < 4; ++i)
        types << runtime->recvCapture(receiver.instance, &video, nullptr, 10000);
    QCOMPARE(types, (QList<int>{3, 100, 0x7FFFFFFF, 42}));
    // Video, then error frames from 300 ms on, for video and audio alike.
    int type = NDIRT_FRAME_TYPE_VIDEO;
    for (int i = 0; i < 1000 && type == NDIRT_FRAME_TYPE_VIDEO; ++i) {
        type = runtime->recvCapture(receiver.instance, &video, nullptr, 10000);
        runtime->recvFreeVideo(receiver.instance, &video);
    }
    QCOMPARE(type, int(NDIRT_FRAME_TYPE_ERROR));
    QCOMPARE(runtime->recvCapture(receiver.instance, &video, nullptr, 10000), int(NDIRT_FRAME_TYPE_ERROR));
    type = NDIRT_FRAME_TYPE_AUDIO;
    for (int i = 0; i < 1000 && type == NDIRT_FRAME_TYPE_AUDIO; ++i) {
        type = runtime->recvCapture(receiver.instance, nullptr, &audio, 10000);
        runtime->recvFreeAudio(receiver.instance, &audio);
    }
    QCOMPARE(type, int(NDIRT_FRAME_TYPE_ERROR));
}

void TstNdiRuntime::audioRampAndConversion_data()
{
    QTest::addColumn<int>("referenceLevel");
    QTest::newRow("0 dB: clipped") << 0;
    QTest::newRow("-20 dB") << -20;
}

void TstNdiRuntime::audioRampAndConversion()
{
    QFETCH(int, referenceLevel);
    QVERIFY(scenario.writeSources({source(QStringLiteral("CAM (1)"), QStringLiteral("127.0.0.2:5961"),
                                          {{QStringLiteral("rate"), 48000},
                                           {QStringLiteral("channels"), 2},
                                           {QStringLiteral("samples"), 480}})}));
    QVERIFY(runtime->initialize());
    Receiver receiver(runtime.get(), NdiSource{"CAM (1)", "127.0.0.2:5961"});
    int clipped = 0;
    for (int block = 0; block < 3; ++block) {
        ndirt_audio_frame audio{};
        QCOMPARE(runtime->recvCapture(receiver.instance, nullptr, &audio, 10000),
                 int(NDIRT_FRAME_TYPE_AUDIO));
        QCOMPARE(audio.sample_rate, 48000);
        QCOMPARE(audio.no_channels, 2);
        QCOMPARE(audio.no_samples, 480);
        QCOMPARE(audio.channel_stride_in_bytes, 480 * 4);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 480; i += 37)
                QCOMPARE(audio.data[c * 480 + i], ramp(block * 480 + i, c));

        QVector<qint16> samples(2 * 480, 0x5555);
        ndirt_audio_frame_16s interleaved{};
        interleaved.reference_level = referenceLevel;
        interleaved.data = samples.data();
        runtime->audioToInterleaved16s(&audio, &interleaved);
        QCOMPARE(interleaved.sample_rate, 48000);
        QCOMPARE(interleaved.no_channels, 2);
        QCOMPARE(interleaved.no_samples, 480);
        const double scale = 32767.0 * std::pow(10.0, referenceLevel / 20.0);
        for (int i = 0; i < 480; ++i) {
            for (int c = 0; c < 2; ++c) {
                const double exact = std::lrint(double(ramp(block * 480 + i, c)) * scale);
                const qint16 expected = qint16(qBound(-32768.0, exact, 32767.0));
                clipped += exact != double(expected);
                QCOMPARE(samples.at(i * 2 + c), expected);
            }
        }
        runtime->recvFreeAudio(receiver.instance, &audio);
    }
    // The ramp runs beyond full scale, so only 0 dB has to clip.
    QCOMPARE(clipped > 0, referenceLevel == 0);
}

void TstNdiRuntime::connectionsAfterTheDelay()
{
    QVERIFY(scenario.writeSources({source(QStringLiteral("SLOW (1)"), QStringLiteral("127.0.0.2:5961"),
                                          {{QStringLiteral("connectDelayMs"), 300}}),
                                   source(QStringLiteral("NEVER (2)"), QStringLiteral("127.0.0.3:5961"),
                                          {{QStringLiteral("neverConnects"), true}})}));
    QVERIFY(runtime->initialize());
    QElapsedTimer clock;
    clock.start();
    Receiver slow(runtime.get(), NdiSource{"SLOW (1)", "127.0.0.2:5961"});
    Receiver never(runtime.get(), NdiSource{"NEVER (2)", "127.0.0.3:5961"});
    Receiver unknown(runtime.get(), NdiSource{"GONE (3)", "127.0.0.4:5961"});
    const int first = runtime->recvGetNoConnections(slow.instance);
    if (clock.elapsed() < 250)
        QCOMPARE(first, 0);
    QTRY_COMPARE_WITH_TIMEOUT(runtime->recvGetNoConnections(slow.instance), 1, 10000);
    QVERIFY(clock.elapsed() >= 300);
    QCOMPARE(runtime->recvGetNoConnections(never.instance), 0);
    QCOMPARE(runtime->recvGetNoConnections(unknown.instance), 0);
    // Frames flow only once connected.
    ndirt_video_frame video{};
    QCOMPARE(runtime->recvCapture(never.instance, &video, nullptr, 50), int(NDIRT_FRAME_TYPE_NONE));
    QCOMPARE(runtime->recvCapture(slow.instance, &video, nullptr, 10000), int(NDIRT_FRAME_TYPE_VIDEO));
    runtime->recvFreeVideo(slow.instance, &video);
}

void TstNdiRuntime::captureHonoursItsTimeout()
{
    QVERIFY(scenario.writeSources({source(QStringLiteral("CAM (1)"), QStringLiteral("127.0.0.2:5961"),
                                          {{QStringLiteral("stallAfterMs"), 0}})}));
    QVERIFY(runtime->initialize());
    Receiver receiver(runtime.get(), NdiSource{"CAM (1)", "127.0.0.2:5961"});
    for (int timeout : {0, 150}) {
        QElapsedTimer clock;
        clock.start();
        ndirt_video_frame video{};
        QCOMPARE(runtime->recvCapture(receiver.instance, &video, nullptr, quint32(timeout)),
                 int(NDIRT_FRAME_TYPE_NONE));
        QVERIFY(clock.elapsed() >= timeout - 1);
        QVERIFY(!video.data);
    }
}

void TstNdiRuntime::threadsKeepVideoAndAudioApart()
{
    QVERIFY(scenario.writeSources({source(QStringLiteral("CAM (1)"), QStringLiteral("127.0.0.2:5961"),
                                          {{QStringLiteral("fpsN"), 200},
                                           {QStringLiteral("rate"), 48000},
                                           {QStringLiteral("samples"), 240},
                                           {QStringLiteral("ptz"), true}})}));
    QVERIFY(runtime->initialize());
    Receiver receiver(runtime.get(), NdiSource{"CAM (1)", "127.0.0.2:5961"});
    std::atomic<bool> stop{false};
    QMap<int, int> videoTypes;
    QMap<int, int> audioTypes;
    int ptzCalls = 0;
    quint64 lastFrame = 0;
    bool framesInOrder = true;
    std::thread videoThread([&] {
        while (!stop.load()) {
            ndirt_video_frame video{};
            const int type = runtime->recvCapture(receiver.instance, &video, nullptr, 1000);
            ++videoTypes[type];
            if (type == NDIRT_FRAME_TYPE_VIDEO) {
                const quint64 number = stampOf(video.data).frameNumber;
                framesInOrder = framesInOrder && (videoTypes[type] == 1 || number > lastFrame);
                lastFrame = number;
            }
            runtime->recvFreeVideo(receiver.instance, &video);
        }
    });
    std::thread audioThread([&] {
        while (!stop.load()) {
            ndirt_audio_frame audio{};
            ++audioTypes[runtime->recvCapture(receiver.instance, nullptr, &audio, 1000)];
            runtime->recvFreeAudio(receiver.instance, &audio);
        }
    });
    std::thread ptzThread([&] {
        while (!stop.load()) {
            runtime->ptzPanTiltSpeed(receiver.instance, 0.5f, -0.5f);
            ++ptzCalls;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    QTest::qWait(600);
    stop.store(true);
    videoThread.join();
    audioThread.join();
    ptzThread.join();
    QVERIFY(videoTypes.value(NDIRT_FRAME_TYPE_VIDEO) > 0);
    QVERIFY(audioTypes.value(NDIRT_FRAME_TYPE_AUDIO) > 0);
    QVERIFY(ptzCalls > 0);
    for (int type : videoTypes.keys())
        QVERIFY2(type == NDIRT_FRAME_TYPE_NONE || type == NDIRT_FRAME_TYPE_VIDEO,
                 qPrintable(QString::number(type)));
    for (int type : audioTypes.keys())
        QVERIFY2(type == NDIRT_FRAME_TYPE_NONE || type == NDIRT_FRAME_TYPE_AUDIO,
                 qPrintable(QString::number(type)));
    QVERIFY(framesInOrder);
    QCOMPARE(scenario.calls(QStringLiteral("recv_ptz_pan_tilt_speed")).size(), ptzCalls);
}

void TstNdiRuntime::callLogLines()
{
    QVERIFY(scenario.writeSources({source(QStringLiteral("CAM (1)"), QStringLiteral("127.0.0.2:5961"),
                                          {{QStringLiteral("ptz"), true}})}));
    QVERIFY(runtime->initialize());
    const qint64 start = monotonicNs();
    ndirt_find_instance finder = runtime->findCreate("studio,news", "127.0.0.9");
    runtime->findDestroy(finder);
    ndirt_recv_settings settings{};
    settings.color_format = 0;
    settings.bandwidth = -10;
    settings.allow_video_fields = true;
    ndirt_recv_instance receiver = runtime->recvCreate(&settings);
    QVERIFY(receiver);
    runtime->recvConnect(receiver, NdiSource{"CAM (1)", "127.0.0.2:5961"});
    QVERIFY(runtime->recvPtzIsSupported(receiver));
    QVERIFY(runtime->ptzPanTiltSpeed(receiver, 0.63888884f, -1.0f));
    runtime->ptzZoomSpeed(receiver, -0.5f);
    runtime->ptzFocus(receiver, 1.0f);
    runtime->ptzAutoFocus(receiver);
    runtime->ptzStorePreset(receiver, 3);
    runtime->ptzRecallPreset(receiver, 3, 0.7f);
    runtime->recvDestroy(receiver);

    const QVector<QJsonObject> calls = scenario.calls();
    QStringList lines;
    qint64 last = start;
    for (const QJsonObject &call : calls) {
        QVERIFY(qint64(call.value(QStringLiteral("t")).toDouble()) >= last);
        last = qint64(call.value(QStringLiteral("t")).toDouble());
        lines << call.value(QStringLiteral("call")).toString() + QLatin1Char(' ') +
                     call.value(QStringLiteral("source")).toString() + QLatin1Char(' ') +
                     QString::fromUtf8(QJsonDocument(call.value(QStringLiteral("values")).toArray())
                                           .toJson(QJsonDocument::Compact));
    }
    const QStringList expected{
        "find_create_v2  [true,\"studio,news\",\"127.0.0.9\"]",
        "recv_create_v3  [0,-10,true,\"\",true]",
        "recv_connect CAM (1) [\"CAM (1)\",\"127.0.0.2:5961\"]",
        "recv_ptz_is_supported CAM (1) [true]",
        "recv_ptz_pan_tilt_speed CAM (1) [0.638888836,-1]",
        "recv_ptz_zoom_speed CAM (1) [-0.5]",
        "recv_ptz_focus CAM (1) [1]",
        "recv_ptz_auto_focus CAM (1) []",
        "recv_ptz_store_preset CAM (1) [3]",
        "recv_ptz_recall_preset CAM (1) [3,0.699999988]",
        "recv_destroy CAM (1) []",
    };
    QCOMPARE(lines, expected);
    // The floats as the runtime got them, to 9 digits in the file itself.
    QFile file(scenario.callLogPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.contains("[0.638888836,-1]"));
    QVERIFY(text.contains("[3,0.699999988]"));
    // One receiver id ties create, connect and destroy together.
    const int id = calls.at(1).value(QStringLiteral("recv")).toInt();
    QVERIFY(id > 0);
    QCOMPARE(calls.last().value(QStringLiteral("recv")).toInt(), id);
}

void TstNdiRuntime::receiverCreationFails_data()
{
    QTest::addColumn<QJsonObject>("root");
    QTest::addColumn<QJsonObject>("sourceKeys");
    QTest::addColumn<bool>("namedInSettings");
    QTest::addColumn<bool>("created");
    const QJsonObject fails{{QStringLiteral("recvCreateFails"), true}};
    QTest::newRow("every receiver") << fails << QJsonObject() << false << false;
    QTest::newRow("the source named at creation") << QJsonObject() << fails << true << false;
    QTest::newRow("source flag, creation without a source") << QJsonObject() << fails << false << true;
}

void TstNdiRuntime::receiverCreationFails()
{
    QFETCH(QJsonObject, root);
    QFETCH(QJsonObject, sourceKeys);
    QFETCH(bool, namedInSettings);
    QFETCH(bool, created);
    QVERIFY(scenario.writeSources(
        {source(QStringLiteral("CAM (1)"), QStringLiteral("127.0.0.2:5961"), sourceKeys)}, root));
    QVERIFY(runtime->initialize());
    ndirt_recv_settings settings{};
    if (namedInSettings)
        settings.source_to_connect_to = ndirt_source{"CAM (1)", "127.0.0.2:5961"};
    ndirt_recv_instance receiver = runtime->recvCreate(&settings);
    QCOMPARE(receiver != nullptr, created);
    runtime->recvDestroy(receiver);
    const QVector<QJsonObject> creates = scenario.calls(QStringLiteral("recv_create_v3"));
    QCOMPARE(creates.size(), 1);
    QCOMPARE(creates.at(0).value(QStringLiteral("values")).toArray().last().toBool(), created);
}

QTEST_GUILESS_MAIN(TstNdiRuntime)
#include "tst_ndiruntime.moc"
