// The PTZ panel and the serial controller's commands against a simulated VISCA
// camera in a network namespace of its own: what the page sends straight to
// the selected camera (inquiries at selection, the zoom position after a stop,
// every controller command with its parameters), checked by the datagrams the
// camera logged; and a controller on a pseudo-terminal pair whose frames
// steer the camera and which reads the page's answers.
#include "MainPageTestKit.h"

#include <CameraItem.h>
#include <NetnsCamera.h>
#include <NetworkInterfaceMonitor.h>
#include <PTZControllerHandler.h>
#include <PtzControlPanel.h>
#include <SerialPtyPair.h>
#include <StackedWidgetView.h>
#include <ViewOperationRecorder.h>
#include <TemplateUtil.h>
#include <ViscaOipControl.h>

#include <QDeadlineTimer>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace MainPageTestKit;

namespace {
const QString CamIp = QStringLiteral("10.77.41.2");
// The device monitoring's power check may ask at any time.
const QString PowerInquiry = QStringLiteral("81 09 04 00 ff");

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Reads the controller's replies until `wanted` (each reply is 4 bytes); the
// answers of the selection's inquiries may come first.
bool readReply(SerialPtyPair &pty, const QByteArray &wanted)
{
    for (int i = 0; i < 10; ++i) {
        const QByteArray reply = pty.read(4);
        if (reply.isEmpty())
            return false;
        if (reply.toHex(' ') == wanted)
            return true;
    }
    return false;
}
// Reads byte by byte until the controller has been sent `wanted` (replies of
// other lengths may come first). Events keep flowing meanwhile: the camera's
// answer is read on this thread.
bool readUntil(SerialPtyPair &pty, const QByteArray &wanted)
{
    QByteArray seen;
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && seen.size() < 64) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        seen += pty.read(1, 20);
        if (seen.toHex(' ').endsWith(wanted))
            return true;
    }
    return false;
}
} // namespace

class TstMainPagePanelVisca : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    std::unique_ptr<NetnsCamera> camera;
    ViscaOipControl *control = nullptr;
    PageRig rig;
    // What the main page and the panel call on the live view.
    ViewOperationRecorder operations;
    DialogMainPage *page = nullptr;
    CameraItem item;

    // The VISCA messages the camera logged until the marker (without it and
    // without the power check's inquiries), then a cleared log.
    QStringList messagesUntilMarker(bool keepPower = false)
    {
        QStringList messages = MainPageTestKit::viscaUntilMarker(page, camera.get());
        if (!keepPower)
            messages.removeAll(PowerInquiry);
        return messages;
    }

    void selectCamera(const QString &model)
    {
        item.device.did = 7001;
        item.device.cameraName = QStringLiteral("Sim");
        item.device.cameraIP = CamIp;
        item.device.cameraModel = model;
        item.updateModelFlags();
        page->handleDeviceClicked(item.device.did, true, &item);
        // The inquiries of the selection are in (the zoom position's 100 ms
        // later); the zoom memory starts empty.
        QTest::qWait(300);
        page->handlePTZControllerCmdList(16, {});
        messagesUntilMarker();
    }

private slots:
    void initTestCase()
    {
        operations.followNewViews();
        NetworkInterfaceMonitor::setPollInterval(20);
        camera = std::make_unique<NetnsCamera>();
        QVERIFY2(camera->start(), qPrintable(camera->error()));
        QVERIFY(camera->addLink(QStringLiteral("vp1a"), QStringLiteral("vp1b"),
                                QStringLiteral("10.77.41.1/24"), CamIp + QStringLiteral("/24")));
        QVERIFY2(camera->bind(CamIp), qPrintable(camera->error()));
        control = ViscaOipControl::acquire();
        QVERIFY(QTest::qWaitFor([this] { return !control->getBindStateList().isEmpty(); }, 10000));
        QVERIFY(rig.openModel());
        QVERIFY(rig.logIn());
    }
    void cleanupTestCase()
    {
        rig.close();
        if (control)
            ViscaOipControl::release();
        camera.reset();
    }
    void init()
    {
        page = rig.openPage(1080);
        QVERIFY(camera->clearLog());
        capture.clear();
    }
    void cleanup()
    {
        rig.closePage();
        page = nullptr;
    }

    void selectionAsksTheCamera()
    {
        item.device.did = 7001;
        item.device.cameraIP = CamIp;
        item.device.cameraModel = QStringLiteral("BX-H400");
        item.updateModelFlags();
        page->handleDeviceClicked(item.device.did, true, &item);
        QTest::qWait(300);
        const QStringList sent = messagesUntilMarker();
        // Focus, white balance, exposure; then the zoom position 100 ms later.
        QCOMPARE(sent, (QStringList{"81 09 04 38 ff", "81 09 04 35 ff", "81 09 04 39 ff", "81 09 04 47 ff"}));
    }

    void zoomReleaseAsksForThePosition()
    {
        selectCamera(QStringLiteral("BX-H400"));
        QTest::mousePress(rig.widget<QPushButton>("btnIncZoom"), Qt::LeftButton);
        QTest::mouseRelease(rig.widget<QPushButton>("btnIncZoom"), Qt::LeftButton);
        QCOMPARE(operations.operationCalls().mid(operations.operationCalls().size() - 2),
                 (QStringList{"zoomInStart(7001)", "zoomEnd(7001)"}));
        QTest::qWait(300);
        QCOMPARE(messagesUntilMarker(), QStringList{"81 09 04 47 ff"});
    }

    void controllerCommands_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("autoFocus");
        // "c<id>": a plain command; "<id>:<p1>,<p2>": a command with parameters.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");
        const QString heron = QStringLiteral("BX-H400");
        const QString osprey = QStringLiteral("BX-O300");
        QTest::newRow("pan-tilt 12 10")
            << heron << false << QStringList{"8:12,10"} << QStringList{"81 01 06 01 0c 0a 01 03 ff"};
        QTest::newRow("pan-tilt one parameter") << heron << false << QStringList{"6:12"} << QStringList();
        QTest::newRow("pan-tilt three parameters")
            << heron << false << QStringList{"6:1,2,3"} << QStringList();
        QTest::newRow("pan-tilt not a number")
            << heron << false << QStringList{"6:x,10"} << QStringList{"81 01 06 01 03 0a 03 01 ff"};
        QTest::newRow("tele 5 twice")
            << heron << false << QStringList{"17:5", "17:5"} << QStringList{"81 01 04 07 25 ff"};
        QTest::newRow("tele 5, stop, tele 5")
            << heron << false << QStringList{"17:5", "16:", "17:5"}
            << QStringList{"81 01 04 07 25 ff", "81 01 04 07 00 ff", "81 01 04 07 25 ff"};
        QTest::newRow("tele 5 then wide 5") << heron << false << QStringList{"17:5", "18:5"}
                                            << QStringList{"81 01 04 07 25 ff", "81 01 04 07 35 ff"};
        QTest::newRow("tele without speed")
            << heron << false << QStringList{"17:"} << QStringList{"81 01 04 07 23 ff"};
        QTest::newRow("focus far manual")
            << heron << false << QStringList{"22:2"} << QStringList{"81 01 04 08 22 ff"};
        QTest::newRow("focus far in auto focus")
            << heron << true << QStringList{"22:2", "23:2", "21:"} << QStringList();
        QTest::newRow("bright up family 1")
            << osprey << false << QStringList{"c47"} << QStringList{"81 01 04 0d 02 ff"};
        QTest::newRow("bright up other")
            << heron << false << QStringList{"c47"} << QStringList{"81 01 04 0c 02 ff"};
        QTest::newRow("bright down family 1")
            << osprey << false << QStringList{"c48"} << QStringList{"81 01 04 0d 03 ff"};
        QTest::newRow("home, wdr, wb, backlight")
            << heron << false << QStringList{"c15", "c30", "c35", "c53"}
            << QStringList{"81 01 06 04 ff", "81 01 04 3d 02 ff", "81 01 04 10 05 ff", "81 01 04 33 02 ff"};
        QTest::newRow("preset recall and set") << heron << false << QStringList{"27:7", "26:12", "27:x"}
                                               << QStringList{"81 01 04 3f 02 07 ff", "81 01 04 3f 01 0c ff"};
        QTest::newRow("inquiries") << heron << false << QStringList{"c1", "c2", "c3", "c5"}
                                   << QStringList{"81 09 04 35 ff", "81 09 04 38 ff", "81 09 04 39 ff",
                                                  "81 09 04 33 ff"};
        QTest::newRow("no action") << heron << false << QStringList{"c17", "c22", "c99", "99:1"}
                                   << QStringList();
    }
    void controllerCommands()
    {
        QFETCH(QString, model);
        QFETCH(bool, autoFocus);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        selectCamera(model);
        if (autoFocus)
            QTest::mouseClick(rig.widget<QPushButton>("btnAutoFocus"), Qt::LeftButton);
        QCOMPARE(page->ptzPanel()->isAutoFocus(), autoFocus);
        for (const QString &step : steps) {
            if (step.startsWith('c')) {
                page->handlePTZControllerCmd(step.mid(1).toInt());
                continue;
            }
            const int colon = step.indexOf(':');
            const QString params = step.mid(colon + 1);
            page->handlePTZControllerCmdList(step.left(colon).toInt(),
                                             params.isEmpty() ? QStringList() : params.split(','));
        }
        QCOMPARE(messagesUntilMarker(), expected);
    }

    // An NDI source at the camera's address: the controller's commands and
    // inquiries reach nothing there; the camera selected next gets only its own.
    void controllerSendsNothingToAnNdiSource()
    {
        CameraItem source;
        source.device.did = 7002;
        source.device.cameraName = QStringLiteral("KELMARI (PTZ-ONE)");
        source.device.cameraIP = CamIp;
        source.device.cameraModel = QStringLiteral("NDI");
        source.updateModelFlags();
        page->handleDeviceClicked(source.device.did, true, &source);
        page->handlePTZControllerCmdList(8, {"12", "10"});
        page->handlePTZControllerCmdList(17, {"5"});
        page->handlePTZControllerCmdList(27, {"7"});
        for (const int cmd : {1, 2, 3, 5, 15, 30, 47})
            page->handlePTZControllerCmd(cmd);
        page->handlePTZControllerCmdList(16, {});

        item.device.did = 7001;
        item.device.cameraIP = CamIp;
        item.device.cameraModel = QStringLiteral("BX-H400");
        item.updateModelFlags();
        page->handleDeviceClicked(item.device.did, true, &item);
        QTest::qWait(300);
        // The camera's own selection inquiries only (the zoom position that
        // the source's selection put off for 100 ms may land on the camera).
        const QStringList sent = messagesUntilMarker();
        const QStringList ownInquiries{"81 09 04 38 ff", "81 09 04 35 ff", "81 09 04 39 ff", "81 09 04 47 ff"};
        QVERIFY2(sent.mid(0, 4) == ownInquiries, qPrintable(sent.join(QStringLiteral(" | "))));
        for (const QString &message : sent.mid(4))
            QVERIFY2(message == QLatin1String("81 09 04 47 ff"), qPrintable(sent.join(QStringLiteral(" | "))));
    }

    void commandsIgnoredWithoutCameraOrAfterLogout()
    {
        // No camera: nothing at all reaches the camera (the marker neither).
        page->handlePTZControllerCmdList(8, {"12", "10"});
        page->handlePTZControllerCmd(15);
        QVERIFY(camera->waitLog(1, 500).isEmpty());
        // Log-out began: the same.
        selectCamera(QStringLiteral("BX-H400"));
        page->logoutProcess();
        page->handlePTZControllerCmdList(8, {"12", "10"});
        page->handlePTZControllerCmd(15);
        QStringList left;
        for (const NetnsCamera::Datagram &d : camera->waitLog(1, 500))
            left << QString::fromLatin1(d.bytes.mid(8).toHex(' '));
        left.removeAll(PowerInquiry);
        QCOMPARE(left, QStringList());
    }

    void logIsThinned()
    {
        selectCamera(QStringLiteral("BX-H400"));
        capture.clear();
        for (int i = 0; i < 250; ++i)
            page->handlePTZControllerCmd(99);
        const QStringList lines = capture.matching("[DialogMainPage::handlePTZControllerCmd]  cmd=[99]");
        QVERIFY2(lines.size() == 2 || lines.size() == 3, qPrintable(QString::number(lines.size())));
    }

    void serialController()
    {
        SerialPtyPair pty;
        QVERIFY2(pty.start(), qPrintable(pty.error()));
        PTZControllerHandler *handler = TemplateUtil<PTZControllerHandler>::acquireInstantiate();
        handler->setStopWaitMs(10000);
        QVERIFY(handler->reopenSerialPort(pty.devicePath(), 9600));
        handler->start(QThread::InheritPriority);
        QTRY_VERIFY_WITH_TIMEOUT(handler->isReading(), 10000);
        selectCamera(QStringLiteral("BX-H400"));
        // The controller works at address 1 (its answers carry it).
        QVERIFY(pty.write(hex("81 09 7E 7E 01 FF")));
        QTRY_COMPARE_WITH_TIMEOUT(int(handler->selectedAddress()), 1, 10000);

        // A pan-tilt frame moves the selected camera at its speeds.
        QVERIFY(pty.write(hex("81 01 06 01 0C 0A 03 01 FF")));
        QTRY_VERIFY_WITH_TIMEOUT(!camera->waitLog(1, 200).isEmpty(), 10000);
        QCOMPARE(messagesUntilMarker(), QStringList{"81 01 06 01 0c 0a 03 01 ff"});

        // Auto focus from the controller switches the panel, which answers it.
        QVERIFY(pty.write(hex("81 01 04 38 02 FF")));
        QTRY_VERIFY_WITH_TIMEOUT(page->ptzPanel()->isAutoFocus(), 10000);
        QVERIFY(readReply(pty, "90 50 02 ff"));
        QVERIFY(operations.operationCalls().contains("focusAuto(7001)"));

        // The power inquiry goes to the camera, and its answer (on) back to
        // the controller after the acknowledgements of the commands before it.
        // The marker (a stop) is sent only after the answer: a packet to the
        // camera in between would leave the answer matching no packet.
        QVERIFY(pty.write(hex("81 09 04 00 FF")));
        QVERIFY(readUntil(pty, "90 50 02 ff"));
        QCOMPARE(messagesUntilMarker(true), QStringList{PowerInquiry});

        handler->setReading(false);
        QVERIFY(handler->wait(10000));
        TemplateUtil<PTZControllerHandler>::release(handler);
    }
};

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPagePanelVisca test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainpagepanelvisca.moc"
