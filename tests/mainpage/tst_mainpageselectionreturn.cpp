// The camera the operator selected on the main page goes away and comes back:
// it falls silent until the online check marks it off, or it is reset to its
// factory settings from the maintenance page. While it is away its tile has no
// frame and the PTZ panel is grey; once it is back both return without a
// click, and the panel steers it. The camera runs in a network namespace of
// its own, joined by a veth pair: the VISCA simulator, and the camera
// simulator program serving the same address's HTTP CGI and RTSP.
//
//   test namespace             camera namespace
//   10.89.1.1/24 vs1a -------- vs1b 10.89.1.2   VISCA, HTTP, RTSP
//
// The online check runs every 150 ms here (5 s in the program); the 60 s
// authorization and stream-mode refreshes are set to an hour.
#include "MainPageTestKit.h"
#include "MonitorTestKit.h"
#include "NetnsCamera.h"
#include "TreePaths.h"

#include <CameraItem.h>
#include <CameraLabel.h>
#include <ClickableLabel.h>
#include <DataHandler.h>
#include <DeviceMonitor.h>
#include <NetworkInterfaceMonitor.h>
#include <PtzControlPanel.h>
#include <StackedWidgetView.h>
#include <UtilitySearch.h>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace MainPageTestKit;
using namespace MonitorTestKit;

namespace {
const QString Camera = QStringLiteral("10.89.1.2");
const QString Local = QStringLiteral("10.89.1.1");
constexpr int CycleMs = 150;
constexpr int Long = 3600 * 1000;
constexpr int WaitMs = 20000;

bool reachable(const QString &host, quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(host, port);
    return socket.waitForConnected(1000);
}
} // namespace

class TstMainPageSelectionReturn : public QObject
{
    Q_OBJECT

    TestLogCapture logs;
    PageRig rig;
    DeviceSet devices;
    std::unique_ptr<NetnsCamera> visca;
    QProcess camsim;
    QTemporaryDir configDir;
    DialogMainPage *page = nullptr;
    int did = -1;

    bool startCamera()
    {
        visca = std::make_unique<NetnsCamera>();
        if (!visca->start() ||
            !visca->addLink(QStringLiteral("vs1a"), QStringLiteral("vs1b"), Local + QStringLiteral("/24"),
                            Camera + QStringLiteral("/24")) ||
            !visca->bind(Camera))
            return false;
        QJsonObject camera{
            {QStringLiteral("name"), QStringLiteral("Chosen")},
            {QStringLiteral("address"), Camera},
            {QStringLiteral("model"), QStringLiteral("BX-K100")},
            {QStringLiteral("modules"), QJsonArray{QStringLiteral("http"), QStringLiteral("rtsp")}},
            {QStringLiteral("rtsp"), QJsonObject{{QStringLiteral("size"), QStringLiteral("640x360")}}}};
        QFile config(configDir.filePath(QStringLiteral("camera.json")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write(QJsonDocument(QJsonObject{{QStringLiteral("cameras"), QJsonArray{camera}}}).toJson());
        config.close();
        camsim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        camsim.setStandardOutputFile(QProcess::nullDevice());
        camsim.start(QStringLiteral("nsenter"),
                     {QStringLiteral("-t"), QString::number(visca->pid()), QStringLiteral("-n"),
                      CAMSIM_PROGRAM, QStringLiteral("-q"), QStringLiteral("--config"), config.fileName()});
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
    QPushButton *panButton() const { return rig.widget<QPushButton>("btnDirUp"); }
    PTZDevice cached() const
    {
        PTZDevice device;
        page->getDevice(did, device);
        return device;
    }
    // The tile has its frame and the panel steers this camera.
    bool selected() const
    {
        CameraItem *steered = page->ptzPanel()->selectedCamera();
        return tile()->isSelected() && panButton()->isEnabled() && steered && steered->device.did == did;
    }
    QString describe() const
    {
        CameraItem *steered = page->ptzPanel()->selectedCamera();
        return QStringLiteral("tile status %1, frame %2, panel %3, panel camera %4")
            .arg(tile()->status())
            .arg(tile()->isSelected())
            .arg(panButton()->isEnabled())
            .arg(steered ? steered->device.did : 0);
    }
    // A press of the pan button moves the camera; the release stops it.
    void panSteersTheCamera()
    {
        QTest::mousePress(panButton(), Qt::LeftButton);
        QVERIFY2(
            waitFor([&] { return visca->state().value(QStringLiteral("pantilt")) == QLatin1String("up"); },
                    WaitMs),
            qPrintable(visca->state().value(QStringLiteral("pantilt"))));
        QTest::mouseRelease(panButton(), Qt::LeftButton);
        QVERIFY(
            waitFor([&] { return visca->state().value(QStringLiteral("pantilt")) == QLatin1String("stop"); },
                    WaitMs));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(configDir.isValid());
        NetworkInterfaceMonitor::setPollInterval(20);
        UtilitySearch::setSendInterval(Long);
        DeviceMonitor::setHostResolver(
            [](const QString &, QObject *, std::function<void(const QHostInfo &)>) { return 0x7fff0000; });
        QVERIFY2(startCamera(), qPrintable(visca ? visca->error() : QString()));

        QVERIFY(rig.openModel(0));
        QVERIFY(rig.logIn());
        DeviceSpec spec;
        spec.name = QStringLiteral("Chosen");
        spec.ip = Camera;
        spec.status = 0;
        spec.streamStatus = DEVICE_STREAM_UNKNOW;
        did = devices.add(rig.model().model(), spec);
        QVERIFY(did > 0);
        DeviceMonitor::Intervals intervals;
        intervals.onlineCheckMs = CycleMs;
        intervals.refreshMs = Long;
        intervals.hostLookupMs = Long;
        DeviceMonitor::setIntervals(intervals);
        page = rig.openPage(1080);
        QVERIFY(page);
        devices.applyAll(rig.model().model(), page);
        // The management page asks for the authorization at once after a reset.
        ManagementProbe(page).setQueryDelay(0);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        QVERIFY(tile());
        QVERIFY(waitFor([&] { return tile()->status() == StackedWidgetView::StatusVideo; }, WaitMs));
    }

    void cleanupTestCase()
    {
        rig.close();
        DeviceMonitor::setIntervals({});
        camsim.kill();
        camsim.waitForFinished(5000);
        visca.reset();
    }

    // Clicked, silent until marked off, back: selected again without a click.
    void selectionComesBackWithTheCamera()
    {
        QVERIFY(!selected());
        QTest::mouseClick(tile(), Qt::LeftButton);
        QVERIFY2(waitFor([&] { return selected(); }), qPrintable(describe()));
        panSteersTheCamera();

        QSignalSpy offline(rig.view(), &StackedWidgetView::selectedDeviceOffline);
        QVERIFY(visca->set(QStringLiteral("silent"), 1));
        QVERIFY(waitFor([&] { return cached().status == 0; }, WaitMs));
        QVERIFY(waitFor([&] { return tile()->status() == StackedWidgetView::StatusOff; }, WaitMs));
        // Away: no frame, the panel grey.
        QCOMPARE(offline.count(), 1);
        QVERIFY2(!tile()->isSelected() && !panButton()->isEnabled(), qPrintable(describe()));

        QVERIFY(visca->set(QStringLiteral("silent"), 0));
        QVERIFY(waitFor([&] { return cached().status == 1; }, WaitMs));
        QVERIFY(waitFor([&] { return tile()->status() == StackedWidgetView::StatusVideo; }, WaitMs));
        QVERIFY2(waitFor([&] { return selected(); }), qPrintable(describe()));
        panSteersTheCamera();
    }

    // Reset to its factory settings from the maintenance page: the page marks
    // it off until it answers again; back on the camera page it is selected.
    void selectionComesBackAfterAFactoryReset()
    {
        if (!selected()) {
            QTest::mouseClick(tile(), Qt::LeftButton);
            QVERIFY2(waitFor([&] { return selected(); }), qPrintable(describe()));
        }
        QSignalSpy offline(rig.view(), &StackedWidgetView::selectedDeviceOffline);
        QVERIFY(rig.clickLabel("labelManageBtn"));
        ManagementProbe management(page);
        QVERIFY(waitFor([&] { return management.table() && management.table()->rowCount() == 1; }));
        QList<QWidget *> resets = management.resetLabels(0);
        QCOMPARE(resets.size(), 1);
        whenModal("DialogFactoryRest", [](QWidget *dialog) {
            QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("lineEditDeviceLoginAccount")),
                             QStringLiteral("admin"));
            QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("lineEditDevicePassword")),
                             QStringLiteral("admin"));
            QTest::mouseClick(dialog->findChild<QToolButton *>(QStringLiteral("toolButtonOK")),
                              Qt::LeftButton);
        });
        QTest::mouseClick(resets.first(), Qt::LeftButton);
        QVERIFY(waitFor([&] { return logs.count(QStringLiteral("Chosen factory reset successed!")) == 1; },
                        WaitMs));
        // Taken off by the reset's result: the selection went with it.
        QVERIFY(waitFor([&] { return offline.count() == 1; }, WaitMs));

        QVERIFY(rig.clickLabel("labelCameraBtn"));
        QVERIFY(waitFor([&] { return cached().status == 1; }, WaitMs));
        QVERIFY(waitFor([&] { return tile()->status() == StackedWidgetView::StatusVideo; }, WaitMs));
        QVERIFY2(waitFor([&] { return selected(); }), qPrintable(describe()));
        panSteersTheCamera();
    }
};

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPageSelectionReturn test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpageselectionreturn.moc"
