// Logging out and in again with a camera that is on, seen on the main page's
// live view. The camera runs in a network namespace of its own, joined by a
// veth pair: the camera simulator program with its VISCA, HTTP CGI and RTSP.
//
//   test namespace             camera namespace
//   10.86.1.1/24 vr1a -------- vr1b 10.86.1.2   VISCA, HTTP, RTSP
//
// At the first log-in the online check runs every 1.5 s (5 s in the program)
// and brings the camera's video. At each later log-in the online check is set
// to an hour: whatever the tile shows comes from what the program already
// knew of the camera, never from an answer after the log-in.
#include "MainPageTestKit.h"
#include "MonitorTestKit.h"
#include "NetnsCamera.h"
#include "TreePaths.h"

#include <CameraLabel.h>
#include <ClickableLabel.h>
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
const QString Camera = QStringLiteral("10.86.1.2");
const QString Local = QStringLiteral("10.86.1.1");
constexpr int Long = 3600 * 1000;
constexpr int WaitMs = 20000;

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

class TstMainPageRelogin : public QObject
{
    Q_OBJECT

    TestLogCapture logs;
    PageRig rig;
    DeviceSet devices;
    std::unique_ptr<NetnsCamera> net;
    QProcess camsim;
    QTemporaryDir configDir;

    bool startCamera()
    {
        net = std::make_unique<NetnsCamera>();
        if (!net->start() ||
            !net->addLink(QStringLiteral("vr1a"), QStringLiteral("vr1b"), Local + QStringLiteral("/24"),
                          Camera + QStringLiteral("/24")))
            return false;
        QJsonObject camera{
            {QStringLiteral("name"), QStringLiteral("Hall")},
            {QStringLiteral("address"), Camera},
            {QStringLiteral("model"), QStringLiteral("BX-K100")},
            {QStringLiteral("modules"),
             QJsonArray{QStringLiteral("http"), QStringLiteral("visca"), QStringLiteral("rtsp")}},
            {QStringLiteral("rtsp"), QJsonObject{{QStringLiteral("size"), QStringLiteral("640x360")}}}};
        QFile config(configDir.filePath(QStringLiteral("camera.json")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write(QJsonDocument(QJsonObject{{QStringLiteral("cameras"), QJsonArray{camera}}}).toJson());
        config.close();
        camsim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        camsim.setStandardOutputFile(QProcess::nullDevice());
        camsim.start(QStringLiteral("nsenter"), {QStringLiteral("-t"), QString::number(net->pid()),
                                                 QStringLiteral("-n"), CAMSIM_PROGRAM, QStringLiteral("-q"),
                                                 QStringLiteral("--config"), config.fileName()});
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

    static void setOnlineCheck(int ms)
    {
        DeviceMonitor::Intervals intervals;
        intervals.onlineCheckMs = ms;
        intervals.refreshMs = Long;
        intervals.hostLookupMs = Long;
        DeviceMonitor::setIntervals(intervals);
    }

    bool videoWithin(int ms)
    {
        return waitFor([&] { return tile()->status() == StackedWidgetView::StatusVideo; }, ms);
    }

    // Logs out as the operator does (the label), and the log-in window deletes the page.
    void logOut()
    {
        auto *label = rig.widget<ClickableLabel>("labelLogout");
        QVERIFY(label);
        QSignalSpy logouts(rig.page(), &DialogMainPage::announceLogout);
        QTest::mouseClick(label, Qt::LeftButton);
        QVERIFY(logouts.count() == 1 || logouts.wait(WaitMs));
        rig.closePage();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(configDir.isValid());
        NetworkInterfaceMonitor::setPollInterval(20);
        UtilitySearch::setSendInterval(Long);
        DeviceMonitor::setHostResolver(
            [](const QString &, QObject *, std::function<void(const QHostInfo &)>) { return 0x7fff0000; });
        QVERIFY2(startCamera(), qPrintable(net ? net->error() : QString()));
    }

    void cleanupTestCase()
    {
        rig.close();
        DeviceMonitor::setIntervals({});
        camsim.kill();
        camsim.waitForFinished(5000);
        net.reset();
    }

    // The camera as a program that just started knows it (off, nothing
    // learnt). At the first log-in its tile waits for the first online check
    // and then shows the video; at each of two later log-ins it waits for the
    // video as before the log-out. It never says "Off", although no online
    // check answers after the later log-ins.
    void tilesKeepTheCameraStateOverLogOutAndIn()
    {
        QVERIFY(rig.openModel(0));
        QVERIFY(rig.logIn());
        DeviceSpec spec;
        spec.name = QStringLiteral("Hall");
        spec.ip = Camera;
        spec.status = 0;
        spec.authStatus = DEVICE_AUTH_UNKNOW;
        spec.streamStatus = DEVICE_STREAM_UNKNOW;
        const int did = devices.add(rig.model().model(), spec);
        QVERIFY(did > 0);

        // The first log-in: the first online check comes after a while, and
        // until it has answered the tile waits instead of saying "Off".
        setOnlineCheck(1500);
        DialogMainPage *page = rig.openPage(1080);
        devices.applyAll(rig.model().model(), page);
        QVERIFY(tile() && state());
        {
            ShownTexts shown(state());
            page->show();
            QVERIFY(QTest::qWaitForWindowExposed(page));
            QCoreApplication::processEvents();
            QCOMPARE(state()->text(), QStringLiteral("Connecting..."));
            QVERIFY2(videoWithin(WaitMs), qPrintable(shown.texts.join(QStringLiteral(" | "))));
            QVERIFY2(!shown.texts.contains(QStringLiteral("Off")), qPrintable(shown.texts.join(QStringLiteral(" | "))));
        }

        for (int round = 1; round <= 2; ++round) {
            logOut();
            QVERIFY(!rig.page());
            // No answer can come after this log-in: the online check waits an hour.
            setOnlineCheck(Long);
            QVERIFY(rig.logIn());
            logs.clear();
            page = rig.openPage(1080);
            QVERIFY(tile() && state());
            ShownTexts shown(state());
            page->show();
            QVERIFY(QTest::qWaitForWindowExposed(page));
            QCoreApplication::processEvents();
            PTZDevice cached;
            QVERIFY(page->getDevice(did, cached));
            QCOMPARE(cached.status, 1);
            QVERIFY2(tile()->status() != StackedWidgetView::StatusOff,
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(state()->text())));
            QVERIFY2(videoWithin(WaitMs),
                     qPrintable(QStringLiteral("round %1: %2")
                                    .arg(round)
                                    .arg(shown.texts.join(QStringLiteral(" | ")))));
            QVERIFY2(!shown.texts.contains(QStringLiteral("Off")),
                     qPrintable(QStringLiteral("round %1: %2")
                                    .arg(round)
                                    .arg(shown.texts.join(QStringLiteral(" | ")))));
        }
    }
};

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPageRelogin test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpagerelogin.moc"
