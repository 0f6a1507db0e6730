// The RTSP client session against the simulator's RTSP camera: opening both
// codecs with and without audio, authentication with awkward passwords, the
// stream modes, the image list's bound, the output size and the log lines
// (FFmpeg's among them, at teardown too).

#include "FfmpegLogRouter.h"
#include "RtspCameraServer.h"
#include "RtspClientSession.h"
#include "RtspTestKit.h"
#include "SimCamera.h"
#include "TestLogCapture.h"

#include <QJsonObject>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

using namespace RtspTestKit;

namespace {

constexpr int waitMs = 10000;

QJsonObject rtspSettings(std::initializer_list<QPair<QString, QJsonValue>> values)
{
    QJsonObject o{{QStringLiteral("size"), QStringLiteral("640x360")}};
    for (const auto &v : values)
        o.insert(v.first, v.second);
    return o;
}

// Waits for the next image (takeImage takes it, so QTRY cannot be used).
bool waitForImage(RtspClientSession *session, QImage &image, int ms = waitMs)
{
    QDeadlineTimer deadline(ms);
    while (!session->takeImage(true, image)) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

// Waits for an image of this size (images converted before a size change
// may still be listed).
bool waitForImageOf(RtspClientSession *session, const QSize &size)
{
    QDeadlineTimer deadline(waitMs);
    QImage image;
    while (!deadline.hasExpired()) {
        if (session->takeImage(false, image) && image.size() == size)
            return true;
        QTest::qWait(10);
    }
    return false;
}

int distinctColours(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    }
    return colours.size();
}

} // namespace

class TstRtspClientSession : public QObject
{
    Q_OBJECT

    TestLogCapture capture;

private slots:
    void initTestCase() { capture.attach(); }
    void cleanupTestCase() { capture.detach(); }
    void init()
    {
        RtspClientSession::setDefaultTiming(RtspClientSession::Timing());
        capture.clear();
    }
    void cleanup()
    {
        if (QTest::currentTestFailed()) {
            for (const QString &line : capture.texts())
                qInfo("log: %s", qPrintable(line));
        }
        QTRY_COMPARE_WITH_TIMEOUT(RtspClientSession::liveResourceCount(), 0, waitMs);
    }

    void opensStream_data();
    void opensStream();
    void credentials_data();
    void credentials();
    void streamModes_data();
    void streamModes();
    void imageListBound_data();
    void imageListBound();
    void outputSize();
    void takeImage();
    void picturesWanted();
    void objIdCounter();
    void logRedaction_data();
    void logRedaction();
    void ffmpegDumpRedacted();
    void pictureCutAtTeardownIsNoError();
};

void TstRtspClientSession::opensStream_data()
{
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("size");
    QTest::addColumn<bool>("audio");
    QTest::newRow("h264 640x360 aac") << "h264"
                                      << "640x360" << true;
    QTest::newRow("hevc 640x360 aac") << "hevc"
                                      << "640x360" << true;
    QTest::newRow("h264 1920x1080 aac") << "h264"
                                        << "1920x1080" << true;
    QTest::newRow("h264 no audio") << "h264"
                                   << "640x360" << false;
    QTest::newRow("hevc no audio") << "hevc"
                                   << "640x360" << false;
}

void TstRtspClientSession::opensStream()
{
    QFETCH(QString, codec);
    QFETCH(QString, size);
    QFETCH(bool, audio);
    QString why;
    auto camera = startCamera(QStringLiteral("127.0.0.11"),
                              rtspSettings({{"codec", codec}, {"size", size}, {"audio", audio}}),
                              QStringLiteral("secret"), &why);
    QVERIFY2(camera, qPrintable(why));

    SessionRig rig(7, urlFor(QStringLiteral("127.0.0.11"), QStringLiteral("secret")), 0);
    QCOMPARE(rig->objId() % 100, 7);
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.images->size() >= 3, waitMs);
    QCOMPARE(rig.images->first().at(0).toInt(), 7);
    QCOMPARE(rig.images->first().at(1).toInt(), rig->objId());

    const QSize expected = size == QLatin1String("640x360") ? QSize(640, 360) : QSize(1920, 1080);
    QCOMPARE(QSize(rig->videoWidth(), rig->videoHeight()), expected);
    QImage image;
    QVERIFY(waitForImage(rig.get(), image));
    QCOMPARE(image.size(), expected);
    QCOMPARE(image.format(), QImage::Format_RGB32);
    QVERIFY2(distinctColours(image) > 20, "the picture is the test pattern, not one colour");

    QCOMPARE(rig->isAudioReady(), audio);
    QCOMPARE(rig.audioReady->size(), audio ? 1 : 0);
    if (audio) {
        QCOMPARE(rig.audioReady->first().at(0).toInt(), 7);
        QCOMPARE(rig.audioReady->first().at(1).toInt(), rig->objId());
        QCOMPARE(rig->audioSampleRate(), 48000);
        QCOMPARE(rig->audioChannels(), 2);
        QCOMPARE(rig->audioFrameSize(), 1024);
        // Interleaved 16-bit blocks, the converted sample count x channels x 2.
        QTRY_VERIFY_WITH_TIMEOUT(rig->decodeCounters().audioBlocks >= 5, waitMs);
        const RtspClientSession::DecodeCounters c = rig->decodeCounters();
        QCOMPARE(c.audioBytes, qint64(c.audioBlocks) * 1024 * 2 * 2);
    } else {
        QCOMPARE(rig->audioSampleRate(), -1);
        QCOMPARE(rig->audioChannels(), -1);
        QCOMPARE(rig->audioFrameSize(), -1);
    }
    QTRY_VERIFY_WITH_TIMEOUT(rig->frameRate() > 0, waitMs);
    QCOMPARE(rig.fails->size(), 0);
    QVERIFY(RtspClientSession::liveResourceCount() > 0);
    rig.release();
    QCOMPARE(RtspClientSession::liveResourceCount(), 0);
}

void TstRtspClientSession::credentials_data()
{
    QTest::addColumn<QString>("auth");
    QTest::addColumn<QString>("password");
    const QString awkward = QStringLiteral("p@ss/w:rd#1%?");
    // Unencoded, this one would send the request to 127.0.0.9.
    const QString redirecting = QStringLiteral("pw@127.0.0.9:554/x");
    QTest::newRow("basic awkward") << "basic" << awkward;
    QTest::newRow("digest awkward") << "digest" << awkward;
    QTest::newRow("basic other host") << "basic" << redirecting;
    QTest::newRow("digest other host") << "digest" << redirecting;
    QTest::newRow("digest spaces and unicode") << "digest" << QStringLiteral("a b\u00e9c&d=e");
}

void TstRtspClientSession::credentials()
{
    QFETCH(QString, auth);
    QFETCH(QString, password);
    TcpPeer decoy(TcpPeer::Silent);
    QVERIFY(decoy.listenOn(QStringLiteral("127.0.0.9"), 554));
    QString why;
    auto camera = startCamera(QStringLiteral("127.0.0.12"), rtspSettings({{"auth", auth}, {"audio", false}}),
                              password, &why);
    QVERIFY2(camera, qPrintable(why));

    const QString url = urlFor(QStringLiteral("127.0.0.12"), password);
    QVERIFY(!url.contains(password));
    SessionRig rig(3, url, 1);
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.images->size() >= 1 || decoy.connections() > 0 || rig.fails->size() > 0,
                             waitMs);
    QCOMPARE(decoy.connections(), 0);
    QCOMPARE(rig.fails->size(), 0);
    QVERIFY(rig.images->size() >= 1);
    const RtspCameraServer::Stats stats = serverOf(camera.get())->stats();
    QCOMPARE(stats.plays, 1);
    rig.release();

    // No log line holds the password, decoded or encoded.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(password));
    for (const QString &line : capture.texts()) {
        QVERIFY2(!line.contains(password) && !line.contains(encoded), qPrintable(line));
    }
    QVERIFY(capture.contains(QStringLiteral("url= rtsp://admin:***@127.0.0.12/live_st1")));
}

void TstRtspClientSession::streamModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("0 single: from the first key frame") << 0;
    QTest::newRow("1 four: from the first packet") << 1;
    QTest::newRow("2 sixteen: key frames only") << 2;
    QTest::newRow("5 recording only: nothing") << 5;
}

void TstRtspClientSession::streamModes()
{
    QFETCH(int, mode);
    // Every stream begins 10 frames into a one-second GOP (30 fps).
    QString why;
    auto camera = startCamera(QStringLiteral("127.0.0.13"),
                              rtspSettings({{"frameRate", 30}, {"startFrame", 10}, {"audio", false}}),
                              QStringLiteral("secret"), &why);
    QVERIFY2(camera, qPrintable(why));
    SessionRig rig(4, urlFor(QStringLiteral("127.0.0.13"), QStringLiteral("secret")), mode);
    rig.start();

    switch (mode) {
    case 0: {
        QTRY_VERIFY_WITH_TIMEOUT(rig->decodeCounters().imagesListed >= 3, waitMs);
        const RtspClientSession::DecodeCounters c = rig->decodeCounters();
        QCOMPARE(c.firstSentKey, 1);
        // The units before the first key frame were parsed and left alone.
        QVERIFY2(c.unitsParsed >= c.unitsSent + 5,
                 qPrintable(QStringLiteral("%1 parsed, %2 sent").arg(c.unitsParsed).arg(c.unitsSent)));
        break;
    }
    case 1: {
        QTRY_VERIFY_WITH_TIMEOUT(rig->decodeCounters().unitsSent >= 25, waitMs);
        const RtspClientSession::DecodeCounters c = rig->decodeCounters();
        QCOMPARE(c.firstSentKey, 0);
        // Every unit is sent (one may be between parsing and sending now).
        QVERIFY(c.unitsParsed - c.unitsSent <= 1);
        QTRY_VERIFY_WITH_TIMEOUT(rig->decodeCounters().imagesListed >= 1, waitMs);
        break;
    }
    case 2: {
        QTRY_VERIFY_WITH_TIMEOUT(rig->decodeCounters().keyUnitsSent >= 2, waitMs);
        const RtspClientSession::DecodeCounters c = rig->decodeCounters();
        QCOMPARE(c.unitsSent, c.keyUnitsSent);
        QVERIFY(c.unitsParsed >= c.unitsSent + 20);
        QVERIFY(c.imagesListed >= 1);
        break;
    }
    case 5: {
        QTRY_VERIFY_WITH_TIMEOUT(rig->decodeCounters().packetsRead >= 45, waitMs);
        const RtspClientSession::DecodeCounters c = rig->decodeCounters();
        QCOMPARE(c.unitsParsed, 0);
        QCOMPARE(c.imagesListed, 0);
        QCOMPARE(rig.images->size(), 0);
        break;
    }
    }
    QCOMPARE(rig.fails->size(), 0);
}

void TstRtspClientSession::imageListBound_data()
{
    QTest::addColumn<int>("frameCountMs");
    QTest::newRow("frame rate of the stream (30)") << 1000;
    QTest::newRow("frame rate 0 (no count yet)") << 3600 * 1000;
}

void TstRtspClientSession::imageListBound()
{
    QFETCH(int, frameCountMs);
    RtspClientSession::Timing timing;
    timing.frameCountMs = frameCountMs;
    RtspClientSession::setDefaultTiming(timing);
    QString why;
    auto camera =
        startCamera(QStringLiteral("127.0.0.14"), rtspSettings({{"frameRate", 30}, {"audio", false}}),
                    QStringLiteral("secret"), &why);
    QVERIFY2(camera, qPrintable(why));
    SessionRig rig(5, urlFor(QStringLiteral("127.0.0.14"), QStringLiteral("secret")), 1);
    rig.start();
    // Nobody takes images: the list is cleared once it holds more than
    // max(10, 2 x frame rate); before the first count the rate is 0.
    QTRY_VERIFY_WITH_TIMEOUT(rig->decodeCounters().listClears >= 1, waitMs);
    if (frameCountMs < 10000)
        QTRY_VERIFY_WITH_TIMEOUT(rig->decodeCounters().lastClearRate > 5, 3 * waitMs);
    const RtspClientSession::DecodeCounters c = rig->decodeCounters();
    const QString figures =
        QStringLiteral("cleared at %1 with the rate %2").arg(c.lastClearSize).arg(c.lastClearRate);
    if (frameCountMs > 10000) {
        QCOMPARE(c.lastClearRate, 0);
        QCOMPARE(c.lastClearSize, 11);
    } else {
        // Just past the bound of the rate counted then; the list may have
        // grown further under a higher count a moment before (the count of a
        // second varies on a busy machine).
        QVERIFY2(c.lastClearSize > qMax(10, 2 * c.lastClearRate), qPrintable(figures));
    }
    QVERIFY(capture.contains(QStringLiteral("imageBufferList.clear buffersize = %1").arg(c.lastClearSize)));
}

void TstRtspClientSession::outputSize()
{
    QString why;
    auto camera = startCamera(QStringLiteral("127.0.0.15"), rtspSettings({{"audio", false}}),
                              QStringLiteral("secret"), &why);
    QVERIFY2(camera, qPrintable(why));
    SessionRig rig(6, urlFor(QStringLiteral("127.0.0.15"), QStringLiteral("secret")), 1);
    rig->setOutputSize(QSize(320, 320));
    rig.start();
    QImage image;
    QVERIFY(waitForImage(rig.get(), image));
    QCOMPARE(image.size(), QSize(320, 180));
    QVERIFY(distinctColours(image) > 20);
    QCOMPARE(rig->videoWidth(), 640);
    QCOMPARE(rig->videoHeight(), 360);

    // Larger than the stream: the stream's own size (never scaled up).
    rig->setOutputSize(QSize(1280, 1280));
    QVERIFY(waitForImageOf(rig.get(), QSize(640, 360)));
    rig->setOutputSize(QSize(200, 50));
    QVERIFY(waitForImageOf(rig.get(), QSize(88, 50)));
    QCOMPARE(rig->videoWidth(), 640);
}

void TstRtspClientSession::takeImage()
{
    QString why;
    auto camera = startCamera(QStringLiteral("127.0.0.17"), rtspSettings({{"audio", false}}),
                              QStringLiteral("secret"), &why);
    QVERIFY2(camera, qPrintable(why));
    SessionRig rig(9, urlFor(QStringLiteral("127.0.0.17"), QStringLiteral("secret")), 1);
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig->imageCount() >= 4, waitMs);
    // Recording only: no more pictures, the list stays as it is.
    rig->setStreamMode(5);
    // A frame being converted when the mode changed may still arrive.
    const int listed = settledImagesListed(rig.get());
    const int n = rig->imageCount();
    QVERIFY(n >= 4);
    QImage oldest, newest;
    QVERIFY(rig->takeImage(false, oldest));
    QCOMPARE(rig->imageCount(), n - 1);
    QVERIFY(rig->takeImage(true, newest));
    QCOMPARE(rig->imageCount(), 0);
    QVERIFY(!rig->takeImage(true, newest));
    QVERIFY(!rig->takeImage(false, oldest));
    QCOMPARE(rig->decodeCounters().imagesListed, listed);
}

// Off: frames are decoded and counted, no picture is made; on again: pictures.
void TstRtspClientSession::picturesWanted()
{
    QString why;
    auto camera = startCamera(QStringLiteral("127.0.0.18"), rtspSettings({{"audio", false}}),
                              QStringLiteral("secret"), &why);
    QVERIFY2(camera, qPrintable(why));
    SessionRig rig(10, urlFor(QStringLiteral("127.0.0.18"), QStringLiteral("secret")), 1);
    QVERIFY(rig->picturesWanted());
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig->decodeCounters().imagesListed >= 3, waitMs);
    rig->setPicturesWanted(false);
    QVERIFY(!rig->picturesWanted());
    const int listed = settledImagesListed(rig.get());
    const int decoded = rig->decodeCounters().framesDecoded;
    QTRY_VERIFY_WITH_TIMEOUT(rig->decodeCounters().framesDecoded >= decoded + 30, waitMs);
    QCOMPARE(rig->decodeCounters().imagesListed, listed);
    QTRY_VERIFY_WITH_TIMEOUT(rig->frameRate() > 0, waitMs);
    rig->setPicturesWanted(true);
    QTRY_VERIFY_WITH_TIMEOUT(rig->decodeCounters().imagesListed >= listed + 3, waitMs);
}

void TstRtspClientSession::objIdCounter()
{
    // n runs 0..1000 over every session of the process and starts again.
    std::unique_ptr<RtspClientSession> first(new RtspClientSession(42, QString(), 1, nullptr));
    const int n0 = (first->objId() - 42) / 100;
    first.reset();
    int highest = n0;
    for (int i = 1; i < 1001; ++i) {
        RtspClientSession s(42, QString(), 1, nullptr);
        const int n = (s.objId() - 42) / 100;
        QVERIFY(n >= 0 && n <= RtspClientSession::MaxObjCounter);
        QCOMPARE(n, (n0 + i) % 1001);
        highest = qMax(highest, n);
    }
    QCOMPARE(highest, 1000);
    RtspClientSession the1002nd(42, QString(), 1, nullptr);
    QCOMPARE((the1002nd.objId() - 42) / 100, n0);
}

void TstRtspClientSession::logRedaction_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("session url") << "rtsp://admin:p%40ss%2Fw%3Ard%231%25%3F@127.0.0.2/live_st1"
                                 << "rtsp://admin:***@127.0.0.2/live_st1";
    QTest::newRow("stream dump") << "Input #0, rtsp, from 'rtsp://a:b@127.0.0.2:554/live_st1':"
                                 << "Input #0, rtsp, from 'rtsp://a:***@127.0.0.2:554/live_st1':";
    QTest::newRow("no user info") << "Connection to tcp://127.0.0.2:554?timeout=0 failed"
                                  << "Connection to tcp://127.0.0.2:554?timeout=0 failed";
}

void TstRtspClientSession::logRedaction()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(RtspClientSession::redactedUrl(text), expected);
}

void TstRtspClientSession::ffmpegDumpRedacted()
{
    QString why;
    auto camera = startCamera(QStringLiteral("127.0.0.16"), rtspSettings({{"audio", true}}),
                              QStringLiteral("s3cr3t:pw"), &why);
    QVERIFY2(camera, qPrintable(why));
    SessionRig rig(8, urlFor(QStringLiteral("127.0.0.16"), QStringLiteral("s3cr3t:pw")), 1);
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.images->size() >= 1, waitMs);
    rig.release();
    // FFmpeg's stream dump comes through the one callback, with the redacted URL.
    QTRY_VERIFY_WITH_TIMEOUT(capture.contains(QStringLiteral("7 FFmpeg: Input #0, rtsp, from "
                                                             "'rtsp://admin:***@127.0.0.16/live_st1'")),
                             waitMs);
    for (const QString &line : capture.texts())
        QVERIFY2(!line.contains(QStringLiteral("s3cr3t")), qPrintable(line));
}

// A session torn down while the camera's stream has stopped inside a picture
// (a key frame's parameter sets came, its picture never did): FFmpeg's parser
// is handed what it holds and says "missing picture in access unit". That is
// how a cut stream ends, not a fault: the line is logged below the warnings,
// marked as the cut at teardown, and nothing of the ending is an error.
void TstRtspClientSession::pictureCutAtTeardownIsNoError()
{
    RtspClientSession::Timing timing;
    timing.streamWatchMs = 60000; // the session is torn down, never given up
    RtspClientSession::setDefaultTiming(timing);
    const int frameRate = 30;
    QString why;
    auto camera = startCamera(
        QStringLiteral("127.0.0.17"),
        rtspSettings({{"audio", false}, {"frameRate", frameRate}, {"cutInPictureAfter", 1.0}}),
        QStringLiteral("pw"), &why);
    QVERIFY2(camera, qPrintable(why));
    const QString missing = QStringLiteral("missing picture in access unit");
    // The parameter sets follow the last whole frame at once, but on a busy
    // machine they may still be on their way when the session is released:
    // then it holds nothing cut and says nothing. A new session (the camera
    // starts each viewer's stream from the beginning) is asked until one has
    // them; every ending meanwhile must be as quiet.
    QStringList cut;
    for (int attempt = 0; attempt < 6 && cut.isEmpty(); ++attempt) {
        SessionRig rig(9, urlFor(QStringLiteral("127.0.0.17"), QStringLiteral("pw")), 1);
        rig.start();
        // The first second's frames go out whole. FFmpeg hands out the last
        // of them only when the next access unit begins: once it has, it
        // holds the parameter sets of a picture that will never come.
        QTRY_VERIFY_WITH_TIMEOUT(rig->decodeCounters().packetsRead >= frameRate, waitMs);
        QCOMPARE(capture.levelOf(missing), -1);
        const int objId = rig->objId();
        rig.release();
        // Every line of the session is in once its resources are freed.
        QTRY_VERIFY_WITH_TIMEOUT(capture.contains(
                                     QStringLiteral("7 RtspClientSession::freeResource() exit  ObjId = [%1]").arg(objId)),
                                 waitMs);
        cut = capture.matching(missing);
    }
    QCOMPARE(cut.size(), 1);
    QVERIFY2(cut.first().startsWith(QStringLiteral("FFmpeg (stream cut at teardown): ")), qPrintable(cut.first()));
    QCOMPARE(capture.levelOf(missing), FfmpegLogRouter::TeardownLevel);
    for (const TestLogCapture::Line &line : capture.lines())
        QVERIFY2(!line.text.startsWith(QLatin1String("FFmpeg")) || line.level > 3,
                 qPrintable(QStringLiteral("%1 %2").arg(line.level).arg(line.text)));
}

QTEST_MAIN(TstRtspClientSession)
#include "tst_rtspclientsession.moc"
