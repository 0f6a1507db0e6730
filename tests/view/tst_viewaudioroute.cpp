// The view's audio route without any widget, against the simulator's RTSP
// cameras (two with a tone, one without audio) and the private PulseAudio
// server: the current camera's session is heard with its format, another
// camera's session is muted, a ready notice of a session let go is ignored,
// a camera without audio takes the output over, unmuting plays the current
// camera by the road it streams on, and device changes reach the output.

#include "AudioTestKit.h"
#include "RtspTestKit.h"
#include "StreamViewKit.h"
#include "TestLogCapture.h"

#include <AudioDeviceManager.h>
#include <NdiTileSource.h>
#include <RtspClientSession.h>
#include <SimCamera.h>
#include <ViewAudioRoute.h>
#include <ViewStreamBook.h>

#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace RtspTestKit;

namespace {
constexpr int waitMs = 15000;
constexpr int toneA = 41;
constexpr int toneB = 42;
constexpr int mute = 43;
QString addressOf(int did) { return QStringLiteral("127.0.0.%1").arg(did); }
} // namespace

class TstViewAudioRoute : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    std::vector<std::unique_ptr<SimCamera>> cameras;
    std::unique_ptr<AudioDeviceManager> output;
    std::unique_ptr<ViewStreamBook> book;
    std::unique_ptr<NdiTileSource> ndi;
    std::unique_ptr<ViewAudioRoute> route;
    int current = -1;
    ViewAudioRoute::Road road = ViewAudioRoute::Rtsp;

    // A session of the camera in the one-camera mode (audio decoded), with
    // its audio-ready notices going to the route as the view wires them.
    RtspClientSession *open(int did)
    {
        bool created = false;
        RtspClientSession *session = book->open(did, urlFor(addressOf(did), QStringLiteral("admin")), 0, &created);
        if (created)
            route->sessionOpened(did);
        return session;
    }
    int queuedOf(int did) const
    {
        RtspClientSession *session = book->sessionByDeviceId(did);
        return session ? session->decodeCounters().audioBlocksQueued : -1;
    }
    // Blocks decoded: a muted session decodes no more audio.
    int decodedOf(int did) const
    {
        RtspClientSession *session = book->sessionByDeviceId(did);
        return session ? session->decodeCounters().audioBlocks : -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("PULSE_SERVER"), "run through scripts/audioenv pulse");
        capture.attach();
        for (int did : {toneA, toneB, mute}) {
            QString why;
            QJsonObject settings{{QStringLiteral("size"), QStringLiteral("640x360")},
                                 {QStringLiteral("audio"), did != mute}};
            cameras.push_back(startCamera(addressOf(did), settings, QStringLiteral("admin"), &why));
            QVERIFY2(cameras.back(), qPrintable(why));
        }
    }
    void cleanupTestCase()
    {
        cameras.clear();
        capture.detach();
        QVERIFY(AudioTestKit::settleBeforeExit());
    }
    void init()
    {
        // A session under a loaded machine must not be closed by a stall.
        RtspClientSession::setDefaultTiming(StreamViewKit::quickTiming(8000));
        capture.clear();
        current = -1;
        road = ViewAudioRoute::Rtsp;
        output = std::make_unique<AudioDeviceManager>();
        book = std::make_unique<ViewStreamBook>(output.get());
        ndi = std::make_unique<NdiTileSource>(output.get(), nullptr);
        route = std::make_unique<ViewAudioRoute>(output.get(), book.get(), ndi.get());
        route->setCurrentCamera([this] { return current; });
        route->setListenedNdiCamera([this] { return current; });
        route->setRoadOf([this](int) { return road; });
        connect(book.get(), &ViewStreamBook::audioReady, route.get(), &ViewAudioRoute::sessionAudioReady);
        connect(route.get(), &ViewAudioRoute::audioFormat, output.get(), &AudioDeviceManager::setAudioFormat);
    }
    void cleanup()
    {
        if (QTest::currentTestFailed()) {
            for (const QString &line : capture.texts())
                qInfo("log: %s", qPrintable(line));
        }
        route.reset();
        ndi.reset();
        book.reset();
        QVERIFY(StreamViewKit::waitForReleases());
        QTRY_COMPARE_WITH_TIMEOUT(RtspClientSession::liveResourceCount(), 0, waitMs);
        output.reset();
        RtspClientSession::setDefaultTiming(RtspClientSession::Timing());
    }

    void currentCameraIsHeardOthersMuted()
    {
        QSignalSpy formats(route.get(), &ViewAudioRoute::audioFormat);
        current = toneA;
        route->setMute(false);
        QVERIFY(capture.contains(QStringLiteral("StackedWidgetView::handleAudioDeviceConnection  rtspItem is null")));
        RtspClientSession *heard = open(toneA);
        RtspClientSession *other = open(toneB);
        QTRY_COMPARE_WITH_TIMEOUT(formats.count(), 1, waitMs);
        QCOMPARE(formats.first().at(0).toInt(), toneA);
        QCOMPARE(formats.first().at(1).toInt(), heard->audioSampleRate());
        QCOMPARE(formats.first().at(2).toInt(), heard->audioChannels());
        QCOMPARE(formats.first().at(3).toInt(), heard->audioFrameSize());
        QCOMPARE(output->getCurrentDevice(), toneA);
        QTRY_VERIFY_WITH_TIMEOUT(queuedOf(toneA) >= 10, waitMs);
        // The other camera's decoder opened too, and was muted: it decodes no more.
        QTRY_VERIFY_WITH_TIMEOUT(other->audioSampleRate() > 0, waitMs);
        QTest::qWait(300);
        const int heardBlocks = decodedOf(toneA);
        const int otherBlocks = decodedOf(toneB);
        // About 47 blocks a second while decoding; a block or two may be in flight when muted.
        QTest::qWait(1000);
        QTRY_VERIFY_WITH_TIMEOUT(decodedOf(toneA) > heardBlocks + 20, waitMs);
        QVERIFY2(decodedOf(toneB) <= otherBlocks + 3, qPrintable(QString::number(decodedOf(toneB) - otherBlocks)));
        QCOMPARE(formats.count(), 1);
    }

    void readyNoticeOfAReleasedSessionIsIgnored()
    {
        current = toneA;
        RtspClientSession *session = open(toneA);
        QTRY_VERIFY_WITH_TIMEOUT(session->audioSampleRate() > 0, waitMs);
        route->setMute(false);
        QSignalSpy formats(route.get(), &ViewAudioRoute::audioFormat);
        route->sessionAudioReady(toneA, session->objId() + 1);
        QCOMPARE(formats.count(), 0);
        QVERIFY(capture.contains(
            QStringLiteral("4 StackedWidgetView::handleAudioDeviceInit rtsp resource is not alive!")));
        QVERIFY(!session->isClosing());
        // The live session's notice connects it. The output may announce the
        // format again on its own (a re-route after an output hiccup on a busy
        // machine), so the check is that it came, for this camera.
        route->sessionAudioReady(toneA, session->objId());
        QVERIFY(formats.count() >= 1);
        QCOMPARE(formats.first().at(0).toInt(), toneA);
        QCOMPARE(output->getCurrentDevice(), toneA);
    }

    void cameraWithoutAudioTakesTheOutput()
    {
        current = toneA;
        route->setMute(false);
        open(toneA);
        QTRY_COMPARE_WITH_TIMEOUT(output->getCurrentDevice(), toneA, waitMs);
        QSignalSpy formats(route.get(), &ViewAudioRoute::audioFormat);
        current = mute;
        open(mute);
        QCOMPARE(output->getCurrentDevice(), mute);
        QCOMPARE(formats.count(), 0);
        // The camera heard before, asked again, is muted now.
        route->connectSession(toneA);
        QTest::qWait(200);
        const int decoded = decodedOf(toneA);
        QTest::qWait(1000);
        QVERIFY2(decodedOf(toneA) <= decoded + 3, qPrintable(QString::number(decodedOf(toneA) - decoded)));
    }

    void unmutingPlaysTheCurrentCameraByItsRoad_data()
    {
        QTest::addColumn<int>("shownRoad");
        QTest::addColumn<int>("expectedFormats");
        QTest::newRow("rtsp") << int(ViewAudioRoute::Rtsp) << 1;
        QTest::newRow("not shown") << int(ViewAudioRoute::NotShown) << 0;
        // No NDI receiver for the camera: nothing to play.
        QTest::newRow("ndi") << int(ViewAudioRoute::Ndi) << 0;
    }
    void unmutingPlaysTheCurrentCameraByItsRoad()
    {
        QFETCH(int, shownRoad);
        QFETCH(int, expectedFormats);
        current = toneA;
        RtspClientSession *session = open(toneA);
        QTRY_VERIFY_WITH_TIMEOUT(session->audioSampleRate() > 0, waitMs);
        QVERIFY(!output->isAudioOutputEnable());
        road = ViewAudioRoute::Road(shownRoad);
        QSignalSpy formats(route.get(), &ViewAudioRoute::audioFormat);
        route->setMute(false);
        QVERIFY(output->isAudioOutputEnable());
        QVERIFY(capture.contains(
            QStringLiteral("4 StackedWidgetView::setMuteEnable  audioDeviceMgr->isAudioOutputEnable 1")));
        QCOMPARE(formats.count(), expectedFormats);
        route->setMute(true);
        QVERIFY(!output->isAudioOutputEnable());
        QVERIFY(capture.contains(
            QStringLiteral("4 StackedWidgetView::setMuteEnable  audioDeviceMgr->isAudioOutputEnable 0")));
        QCOMPARE(formats.count(), expectedFormats);
    }

    void noCurrentCameraPlaysNothing()
    {
        open(toneA);
        QTRY_VERIFY_WITH_TIMEOUT(book->sessionByDeviceId(toneA)->audioSampleRate() > 0, waitMs);
        QSignalSpy formats(route.get(), &ViewAudioRoute::audioFormat);
        route->setMute(false);
        route->connectNdi(toneA);
        QTest::qWait(500);
        QCOMPARE(formats.count(), 0);
        QCOMPARE(queuedOf(toneA), 0);
    }

    void deviceChangesReachTheOutput()
    {
        route->devicesChanged();
        QVERIFY(capture.contains(QStringLiteral("7 StackedWidgetView::handleWMDeviceChange")));
        QTRY_VERIFY_WITH_TIMEOUT(capture.contains(QStringLiteral("4 AudioDeviceManager::handleDeviceChange")),
                                 waitMs);
    }
};

QTEST_MAIN(TstViewAudioRoute)
#include "tst_viewaudioroute.moc"
