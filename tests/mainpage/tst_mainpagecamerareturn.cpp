// A camera that falls silent and comes back, seen on the main page's live
// view: its VISCA power answers stop (the page marks it off, which forgets its
// stream type) and start again. The camera runs in a network namespace of its
// own, joined by a veth pair: the VISCA simulator, and the camera simulator
// program serving the same address's HTTP CGI and RTSP.
//
//   test namespace             camera namespace
//   10.82.1.1/24 vc1a -------- vc1b 10.82.1.2   VISCA, HTTP, RTSP
//
// The online check runs every 150 ms here (5 s in the program); the 60 s
// authorization and stream-mode refreshes are set to an hour, so only what
// the page does when the camera comes back can bring its video back. The
// camera answers the stream-type question 1.5 s late, so a tile that blamed
// the camera's video mode meanwhile would be seen doing it. At the camera's
// first return its first answer to that question is a failure.
#include "MainPageTestKit.h"
#include "MonitorTestKit.h"
#include "NetnsCamera.h"
#include "TreePaths.h"

#include <CameraLabel.h>
#include <DataHandler.h>
#include <DeviceMonitor.h>
#include <NetworkInterfaceMonitor.h>
#include <StackedWidgetView.h>
#include <UtilitySearch.h>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace MainPageTestKit;
using namespace MonitorTestKit;

namespace {
const QString Camera = QStringLiteral("10.82.1.2");
const QString Local = QStringLiteral("10.82.1.1");
constexpr int CycleMs = 150;
constexpr int Long = 3600 * 1000;
constexpr int WaitMs = 20000;
// How long the camera takes to say what it streams.
constexpr int StreamAnswerDelayMs = 1500;
// A stream-type question left unanswered is asked again after this (10 s in
// the program); longer than the camera's late answer takes.
constexpr int StreamRetryMs = 2500;
// The bound the operator is promised: video within 15 s of the camera's return.
constexpr int VideoBackMs = 15000;
const QString WrongReason = QStringLiteral("Livestream unavailable, incorrect camera video mode");

bool reachable(const QString &host, quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(host, port);
    return socket.waitForConnected(1000);
}

// Every text a tile's state label showed: read when it is painted.
class ShownTexts : public QObject
{
public:
    explicit ShownTexts(QLabel *label) : label(label) { label->installEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == label && event->type() == QEvent::Paint && label->isVisible() &&
            (texts.isEmpty() || texts.last() != label->text()))
            texts << label->text();
        return false;
    }

private:
    QLabel *label;
};
} // namespace

class TstMainPageCameraReturn : public QObject
{
    Q_OBJECT

    TestLogCapture logs;
    PageRig rig;
    DeviceSet devices;
    std::unique_ptr<NetnsCamera> visca;
    QProcess camsim;
    QTemporaryDir configDir;

    bool startCamera()
    {
        visca = std::make_unique<NetnsCamera>();
        if (!visca->start() ||
            !visca->addLink(QStringLiteral("vc1a"), QStringLiteral("vc1b"), Local + QStringLiteral("/24"),
                            Camera + QStringLiteral("/24")) ||
            !visca->bind(Camera))
            return false;
        // The same camera's HTTP CGI and RTSP, in the VISCA camera's namespace.
        // The first two questions (stream type and NDI information at the
        // first return) fail, the others are answered late.
        const QString question = QStringLiteral("/storks/?cmd=get_av_cfg");
        QJsonObject refusal{{QStringLiteral("path"), question},
                            {QStringLiteral("status"), 503},
                            {QStringLiteral("times"), 2}};
        QJsonObject delay{{QStringLiteral("path"), question},
                          {QStringLiteral("delayMs"), StreamAnswerDelayMs}};
        QJsonObject camera{
            {QStringLiteral("name"), QStringLiteral("Returning")},
            {QStringLiteral("address"), Camera},
            {QStringLiteral("model"), QStringLiteral("BX-K100")},
            {QStringLiteral("modules"), QJsonArray{QStringLiteral("http"), QStringLiteral("rtsp")}},
            {QStringLiteral("rtsp"), QJsonObject{{QStringLiteral("size"), QStringLiteral("640x360")}}},
            {QStringLiteral("faults"), QJsonArray{refusal, delay}}};
        QFile config(configDir.filePath(QStringLiteral("camera.json")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write(QJsonDocument(QJsonObject{{QStringLiteral("cameras"), QJsonArray{camera}}}).toJson());
        config.close();
        camsim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        camsim.setStandardOutputFile(QProcess::nullDevice());
        camsim.start(QStringLiteral("nsenter"),
                     {QStringLiteral("-t"), QString::number(visca->pid()), QStringLiteral("-n"),
                      CAMSIM_PROGRAM, QStringLiteral("--config"), config.fileName()});
        if (!camsim.waitForStarted(WaitMs))
            return false;
        const QDeadlineTimer deadline(WaitMs);
        while (!(reachable(Camera, 80) && reachable(Camera, 554))) {
            if (deadline.hasExpired() || camsim.state() != QProcess::Running)
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    CameraLabel *tile() const { return rig.view()->viewForm().fourCameraLabels.value(0); }
    QLabel *state() const { return rig.view()->viewForm().fourStateLabels.value(0); }

private slots:
    void initTestCase()
    {
        QVERIFY(configDir.isValid());
        NetworkInterfaceMonitor::setPollInterval(20);
        UtilitySearch::setSendInterval(Long);
        DeviceMonitor::setHostResolver(
            [](const QString &, QObject *, std::function<void(const QHostInfo &)>) { return 0x7fff0000; });
        QVERIFY2(startCamera(), qPrintable(visca ? visca->error() : QString()));
    }

    void cleanupTestCase()
    {
        rig.close();
        camsim.kill();
        camsim.waitForFinished(5000);
        visca.reset();
    }

    // The camera is stored as the page keeps a camera that went off: off,
    // authorised, its stream type forgotten. It comes on at the page's first
    // online check, falls silent, and comes back; each time its video is back
    // within the promised bound without the hourly refreshes, and its tile
    // waits in the connecting state, never blaming the camera's video mode.
    void returningCameraGetsItsVideoBack()
    {
        QVERIFY(rig.openModel(0));
        QVERIFY(rig.logIn());
        DeviceSpec spec;
        spec.name = QStringLiteral("Returning");
        spec.ip = Camera;
        spec.status = 0;
        spec.streamStatus = DEVICE_STREAM_UNKNOW;
        const int did = devices.add(rig.model().model(), spec);
        QVERIFY(did > 0);

        DeviceMonitor::Intervals intervals;
        intervals.onlineCheckMs = CycleMs;
        intervals.refreshMs = Long;
        intervals.hostLookupMs = Long;
        intervals.streamModeRetryMs = StreamRetryMs;
        DeviceMonitor::setIntervals(intervals);
        DialogMainPage *page = rig.openPage(1080);
        devices.applyAll(rig.model().model(), page);
        // The view's cameras as the program loads them, authorised.
        rig.view()->changeShownGroup(rig.view()->currentGroupId());
        page->show();
        QVERIFY(tile() && state());
        ShownTexts shown(state());

        auto cached = [&] {
            PTZDevice device;
            page->getDevice(did, device);
            return device;
        };
        auto videoWithin = [&](int ms) {
            return waitFor([&] { return tile()->status() == StackedWidgetView::StatusVideo; }, ms);
        };

        // 1. The first online check finds it on; the camera fails the first
        // stream-type question, which is asked again.
        const QString asked = QStringLiteral("[CgiSenderHandler::sendGetStreamMode] GET");
        QVERIFY(waitFor([&] { return cached().status == 1; }, WaitMs));
        QVERIFY2(videoWithin(VideoBackMs), qPrintable(shown.texts.join(QStringLiteral(" | "))));
        QVERIFY2(!shown.texts.contains(WrongReason), qPrintable(shown.texts.join(QStringLiteral(" | "))));
        QVERIFY2(shown.texts.contains(QStringLiteral("Connecting...")),
                 qPrintable(shown.texts.join(QStringLiteral(" | "))));
        QVERIFY(logs.matching(asked).size() >= 2);

        // 2. Silent: off after five unanswered checks, its stream type forgotten.
        QVERIFY(visca->set(QStringLiteral("silent"), 1));
        QVERIFY(waitFor([&] { return cached().status == 0; }, WaitMs));
        QCOMPARE(cached().streamStatus, int(DEVICE_STREAM_UNKNOW));
        QVERIFY(waitFor([&] { return tile()->status() == StackedWidgetView::StatusOff; }, WaitMs));
        QVERIFY(waitFor([&] { return shown.texts.endsWith(QStringLiteral("Off")); }, WaitMs));
        shown.texts.clear();

        // 3. Back.
        QVERIFY(visca->set(QStringLiteral("silent"), 0));
        QVERIFY(waitFor([&] { return cached().status == 1; }, WaitMs));
        QVERIFY2(videoWithin(VideoBackMs), qPrintable(shown.texts.join(QStringLiteral(" | "))));
        QVERIFY2(!shown.texts.contains(WrongReason), qPrintable(shown.texts.join(QStringLiteral(" | "))));
        QVERIFY2(shown.texts.contains(QStringLiteral("Connecting...")),
                 qPrintable(shown.texts.join(QStringLiteral(" | "))));
        QCOMPARE(cached().streamStatus, int(DEVICE_STREAM_ONLY));
        QVERIFY(!rig.view()->tileStatuses().isStreamModeAwaited(did));
    }
};

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPageCameraReturn test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpagecamerareturn.moc"
