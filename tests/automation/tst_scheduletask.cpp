// What a schedule's task does to its cameras when it runs, with real peers:
// VISCA power commands through the real transport to simulated VISCA cameras
// on 127.0.0.N:52381 (read from their datagram logs), reboots through the real
// CGI front end to a simulated camera (counted in its events), and the
// Wake-on-LAN sender started for a camera that is off (its packets caught on
// UDP port 9 of this private namespace). The task's clock is set
// by the test, so the firmware-update window is exact.
#include "ScheduleTestKit.h"

#include <AppGlobals.h>
#include <CameraConfig.h>
#include <CgiUtil.h>
#include <ScheduleTask.h>
#include <Scheduling.h>
#include <SimCamera.h>
#include <TemplateUtil.h>
#include <UdpWakeUpThread.h>
#include <ViscaCameraSim.h>
#include <ViscaOipControl.h>

#include <QNetworkInterface>
#include <QProcess>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

using namespace CruiseTestKit;
using namespace ScheduleTestKit;

namespace {
constexpr int WaitMs = 10000;
// The transport ignores 127.0.0.1; this address on lo gives it a socket.
const QString ControllerAddress = QStringLiteral("127.0.0.254");
// The HTTP simulator must come up on this address; initTestCase() checks that, because the VISCA
// simulator and the expected log lines use it too.
const QString CamIp = QStringLiteral("127.0.0.21");
const QString SecondIp = QStringLiteral("127.0.0.22");
// What the transport sends last, to know that everything before it arrived.
const QString Marker = QStringLiteral("81 09 04 00 ff");
const QString PowerOnMessage = QStringLiteral("81 01 04 00 02 ff");
const QString StandbyMessage = QStringLiteral("81 01 04 00 03 ff");
} // namespace

// The simulators, the transport and the wake listener live for the whole run, while the rig is
// opened and closed around each test function or data row. Whatever the long-lived parts have
// recorded must therefore be emptied in init().
class TstScheduleTask : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    ModelRig rig;
    ManualClock clock;
    CgiUtil *cgi = nullptr;
    ViscaOipControl *control = nullptr;
    std::unique_ptr<SimCamera> httpCamera;
    std::unique_ptr<ViscaCameraSim> viscaCamera;
    std::unique_ptr<ViscaCameraSim> secondViscaCamera;
    QUdpSocket wakeListener;
    QList<QByteArray> wakeDatagrams;

    // Magic packets that reached UDP port 9 of this host so far.
    QList<QByteArray> wakeReceived();

    // The VISCA messages a camera received before the marker sent now.
    QStringList viscaReceived(ViscaCameraSim &camera, const QString &ip);
    PTZDevice cameraDevice(const QString &name, const QString &ip) const;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void actions_data();
    void actions();
    void idsWithoutDeviceAreSkippedSilently();
    void cameraInTwoGroupsIsActedOnOnce();
};

// Sends a power inquiry as the marker, waits until the camera has logged it and returns the
// messages before the last marker. For a log of standby, marker the index is 1 and the result is
// the standby message; for a marker alone the index is 0 and the list is empty.
QStringList TstScheduleTask::viscaReceived(ViscaCameraSim &camera, const QString &ip)
{
    const int before = camera.records().size();
    control->viscaOipControlInquiryCmdPowerStatus(ip, true);
    auto messages = [&camera] {
        QStringList result;
        // The first eight bytes are the VISCA over IP header, which carries a running sequence
        // number; without them equal commands compare equal.
        for (const ViscaDatagramRecord &r : camera.records())
            result << QString::fromLatin1(r.bytes.mid(8).toHex(' '));
        return result;
    };
    // A timeout gives a list that matches no expectation, not even the empty one, so a silent
    // transport cannot pass for a task that sent nothing.
    if (!QTest::qWaitFor([&] { return camera.records().size() > before && messages().contains(Marker); },
                         WaitMs))
        return QStringList{QStringLiteral("no marker")};
    const QStringList all = messages();
    return all.mid(0, all.lastIndexOf(Marker));
}

// Reads what is waiting on the socket without blocking and returns the whole list since init()
// emptied it, so it can serve as a polled condition.
QList<QByteArray> TstScheduleTask::wakeReceived()
{
    while (wakeListener.hasPendingDatagrams()) {
        // The buffer has at least one byte, even for an empty datagram, and is then cut to what
        // was read; a failed read returns -1, which becomes length 0.
        QByteArray datagram(int(qMax<qint64>(1, wakeListener.pendingDatagramSize())), '\0');
        datagram.truncate(int(qMax<qint64>(0, wakeListener.readDatagram(datagram.data(), datagram.size()))));
        wakeDatagrams.append(datagram);
    }
    return wakeDatagrams;
}

// Account, password and model come from the running simulator's configuration, so the CGI login
// fits it. Needs httpCamera, which initTestCase() creates.
PTZDevice TstScheduleTask::cameraDevice(const QString &name, const QString &ip) const
{
    PTZDevice device = cameraRecord(name, ip);
    const CameraConfig config = httpCamera->config();
    device.cameraModel = config.model;
    device.loginAccount = config.account;
    device.password = config.password;
    device.port = QStringLiteral("80");
    return device;
}

void TstScheduleTask::initTestCase()
{
    initApplication();
    // Only in a private namespace: the address must never go on a real host.
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    QVERIFY2(interfaces.size() == 1 && interfaces.at(0).type() == QNetworkInterface::Loopback,
             "run inside scripts/isolated");
    // execute() gives the exit code of ip, or a negative number when it cannot start or crashes;
    // anything but 0 ends the setup. The address has to be on lo before the transport is acquired
    // below.
    QCOMPARE(QProcess::execute(QStringLiteral("ip"), {QStringLiteral("addr"), QStringLiteral("add"),
                                                      ControllerAddress + QStringLiteral("/8"),
                                                      QStringLiteral("dev"), QStringLiteral("lo")}),
             0);

    // The shorter times are made the default just for the acquire that follows and then put back,
    // so they apply to a front end created in between.
    CgiUtil::Timing timing;
    timing.cleanupIntervalMs = 50;
    timing.timeoutTickMs = 100;
    CgiUtil::setDefaultTiming(timing);
    cgi = TemplateUtil<CgiUtil>::acquireInstantiate();
    CgiUtil::setDefaultTiming(CgiUtil::Timing());
    control = ViscaOipControl::acquire();
    QCOMPARE(control->getBindStateList().size(), 1);
    mainPageActive = true;

    CameraConfig config = CameraConfig::forModel(QStringLiteral("BX-O300"), 20);
    config.fallbackPort = false;
    httpCamera = std::make_unique<SimCamera>(config);
    QString error;
    QVERIFY2(httpCamera->start(&error), qPrintable(error));
    QCOMPARE(httpCamera->hostAddress().toString(), CamIp);
    viscaCamera = std::make_unique<ViscaCameraSim>(QHostAddress(CamIp));
    QVERIFY(viscaCamera->start());
    secondViscaCamera = std::make_unique<ViscaCameraSim>(QHostAddress(SecondIp));
    QVERIFY(secondViscaCamera->start());
    // Bound to any IPv4 address because a Linux socket bound to a single unicast address does not
    // get broadcasts. Port 9 is below 1024, so the bind also needs the rights that the private
    // namespace gives.
    QVERIFY(wakeListener.bind(QHostAddress::AnyIPv4, UdpWakeUpThread::WakePort));
}

void TstScheduleTask::cleanupTestCase()
{
    mainPageActive = false;
    secondViscaCamera.reset();
    viscaCamera.reset();
    httpCamera.reset();
    ViscaOipControl::release();
    TemplateUtil<CgiUtil>::release(cgi);
}

void TstScheduleTask::init()
{
    QVERIFY(rig.open());
    clock.set(at(QStringLiteral("2024-03-06T08:00:00")));
    viscaCamera->clearRecords();
    secondViscaCamera->clearRecords();
    httpCamera->updateEvents([](CameraEvents &events) { events = CameraEvents(); });
    // Packets still waiting from the previous test are first read into the list and then dropped
    // with it; clearing the list alone would leave them on the socket.
    wakeReceived();
    wakeDatagrams.clear();
    capture.clear();
}

void TstScheduleTask::cleanup()
{
    // A Wake-on-LAN sender deletes itself through the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    rig.close();
}

// A row gives the camera's state and the effects expected on the channels watched: VISCA, reboots,
// log and wake packets. An effect that should be absent is listed too, as an empty list, 0 or
// false.
void TstScheduleTask::actions_data()
{
    QTest::addColumn<int>("taskType");
    // In these rows 0 is off, 1 on and 2 standby.
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("startedAgo"); // seconds before now a firmware update started; -1 none
    QTest::addColumn<int>("finishedAgo");
    // 1 and 2 let the task go on; 0 and 3 stop it with the host name line.
    QTest::addColumn<int>("hostNameType");
    QTest::addColumn<bool>("conflict");
    QTest::addColumn<bool>("ndi");
    QTest::addColumn<QStringList>("visca");
    QTest::addColumn<int>("reboots");
    QTest::addColumn<QString>("line"); // with its level; empty: no line of the task at all
    QTest::addColumn<bool>("woken");

    const QString at = QStringLiteral(" ; name = Cam ; ip = 127.0.0.21");
    const QString hostLine =
        QStringLiteral("2 ScheduleTask::%1 Error(hostNameType); name = Cam ; hostName = cam, "
                       "hostType=[%2]");
    const QString conflictLine =
        QStringLiteral("2 ScheduleTask::%1 Error(isIPConflict); name = Cam ; ip = 127.0.0.21");
    auto row = [](const char *name, int type, int status, int started, int finished, int host, bool conflict,
                  bool ndi, const QStringList &visca, int reboots, const QString &line, bool woken = false) {
        QTest::newRow(name) << type << status << started << finished << host << conflict << ndi << visca
                            << reboots << line << woken;
    };
    const int on = ScheduleTaskPowerOn;
    const int off = ScheduleTaskPowerOff;
    const int reboot = ScheduleTaskReboot;

    row("on: off camera is woken", on, 0, -1, -1, 1, false, false, {}, 0,
        "4 ScheduleTask::doPowerOn ; use udp to wake on" + at, true);
    row("on: standby gets VISCA power-on", on, 2, -1, -1, 1, false, false, {PowerOnMessage}, 0,
        "4 ScheduleTask::doPowerOn ; use visca cmd" + at);
    row("on: camera already on", on, 1, -1, -1, 1, false, false, {}, 0,
        "4 ScheduleTask::doPowerOn ; error" + at);
    // The two update rows have status 1, so they expect the same line as a camera already on:
    // power-on brings no line about updates here.
    row("on: update started 100 s ago", on, 1, 100, -1, 1, false, false, {}, 0,
        "4 ScheduleTask::doPowerOn ; error" + at);
    row("on: update finished 100 s ago", on, 1, -1, 100, 1, false, false, {}, 0,
        "4 ScheduleTask::doPowerOn ; error" + at);
    row("on: host name unknown", on, 2, -1, -1, 0, false, false, {}, 0,
        hostLine.arg(QStringLiteral("doPowerOn"), QStringLiteral("HOST_NAME_UNKNOWN")));
    row("on: host name failed", on, 2, -1, -1, 3, false, false, {}, 0,
        hostLine.arg(QStringLiteral("doPowerOn"), QStringLiteral("HOST_NAME_ERROR")));
    row("on: host name resolved", on, 2, -1, -1, 2, false, false, {PowerOnMessage}, 0,
        "4 ScheduleTask::doPowerOn ; use visca cmd" + at);
    row("on: address conflict", on, 2, -1, -1, 1, true, false, {}, 0, conflictLine.arg("doPowerOn"));
    // An empty line demands silence: an NDI source is passed over without even a refusal in the
    // log.
    row("on: NDI source", on, 2, -1, -1, 1, false, true, {}, 0, QString());

    row("off: camera on", off, 1, -1, -1, 1, false, false, {StandbyMessage}, 0,
        "4 ScheduleTask::doPowerOff" + at);
    // Power-off does not go by the stored status: an off camera gets the same standby message.
    row("off: camera already off", off, 0, -1, -1, 1, false, false, {StandbyMessage}, 0,
        "4 ScheduleTask::doPowerOff" + at);
    row("off: update started 100 s ago", off, 1, 100, -1, 1, false, false, {}, 0,
        "4 ScheduleTask::doPowerOff ; isAllowPowerOff 1" + at);
    // With the clock at 08:00:00 the update ended at 07:54:01, and power-off is held back. The
    // next row starts one at 07:53:59 and lets it through, so the limit lies between 359 and 361
    // seconds. The number after isAllowPowerOff is 1 for a started update and 2 for a finished
    // one.
    row("off: update finished 359 s ago", off, 1, -1, 359, 1, false, false, {}, 0,
        "4 ScheduleTask::doPowerOff ; isAllowPowerOff 2" + at);
    row("off: update started 361 s ago", off, 1, 361, -1, 1, false, false, {StandbyMessage}, 0,
        "4 ScheduleTask::doPowerOff" + at);
    row("off: host name failed", off, 1, -1, -1, 3, false, false, {}, 0,
        hostLine.arg(QStringLiteral("doPowerOff"), QStringLiteral("HOST_NAME_ERROR")));
    row("off: address conflict", off, 1, -1, -1, 1, true, false, {}, 0, conflictLine.arg("doPowerOff"));
    row("off: NDI source", off, 1, -1, -1, 1, false, true, {}, 0, QString());

    row("reboot", reboot, 1, -1, -1, 1, false, false, {}, 1, "4 ScheduleTask::doReboot" + at);
    row("reboot: host name unknown", reboot, 1, -1, -1, 0, false, false, {}, 0,
        hostLine.arg(QStringLiteral("doReboot"), QStringLiteral("HOST_NAME_UNKNOWN")));
    row("reboot: address conflict", reboot, 1, -1, -1, 1, true, false, {}, 0, conflictLine.arg("doReboot"));
    row("reboot: NDI source", reboot, 1, -1, -1, 1, false, true, {}, 0, QString());
}

void TstScheduleTask::actions()
{
    QFETCH(int, taskType);
    QFETCH(int, status);
    QFETCH(int, startedAgo);
    QFETCH(int, finishedAgo);
    QFETCH(int, hostNameType);
    QFETCH(bool, conflict);
    QFETCH(bool, ndi);
    QFETCH(QStringList, visca);
    QFETCH(int, reboots);
    QFETCH(QString, line);
    QFETCH(bool, woken);

    PTZDevice device = cameraDevice(QStringLiteral("Cam"), CamIp);
    if (ndi)
        device.cameraModel = QLatin1String(PTZDevice::NdiModel);
    // A value of -1 leaves the field as cameraRecord() made it. The text is reckoned from the
    // test's clock, the one the task is given below.
    if (startedAgo >= 0)
        device.lastUpdateExeTime = clock.get().addSecs(-startedAgo).toString(Qt::ISODate);
    if (finishedAgo >= 0)
        device.lastUpdateDoneTime = clock.get().addSecs(-finishedAgo).toString(Qt::ISODate);
    const int did = addDevice(rig.model(), device, CameraState{status, hostNameType, conflict});
    QVERIFY(did > 0);

    BraxelSchedule schedule;
    schedule.sid = 5;
    ScheduleTask task(taskType, schedule, {did});
    // Has to come before doTask(), or the update ages would be measured against a different time
    // from the one they were written with.
    task.setClock(clock.source());
    task.doTask();

    QCOMPARE(viscaReceived(*viscaCamera, CamIp), visca);
    const QStringList taskLines = capture.matching(QStringLiteral("ScheduleTask::"));
    if (line.isEmpty()) {
        QCOMPARE(taskLines, QStringList());
    } else {
        QCOMPARE(taskLines.size(), 1);
        QCOMPARE(capture.count(line), 1);
    }
    // The reboot travels over HTTP, so the count is awaited; the exact comparison after it then
    // catches one too many.
    if (reboots > 0)
        QVERIFY(QTest::qWaitFor([&] { return httpCamera->events().reboots >= reboots; }, WaitMs));
    QCOMPARE(httpCamera->events().reboots, reboots);
    // Here the only broadcast address besides 127.0.0.1's is the one of
    // 127.0.0.254 on lo, so the camera's magic packet comes back to this host.
    if (woken) {
        QVERIFY(QTest::qWaitFor([&] { return wakeReceived().size() >= UdpWakeUpThread::Passes; }, WaitMs));
        const QByteArray packet = UdpWakeUpThread::buildMagicPacket(device.cameraMAC);
        // Six bytes of ff and sixteen copies of the six-byte MAC: 6 + 16 * 6 = 102.
        QCOMPARE(packet.size(), 102);
        QCOMPARE(wakeReceived(), QVector<QByteArray>(UdpWakeUpThread::Passes, packet).toList());
        QCOMPARE(capture.count(QStringLiteral("4 UdpWakeUpThread::run")), UdpWakeUpThread::Passes);
    } else {
        QCOMPARE(capture.count(QStringLiteral("UdpWakeUpThread")), 0);
        QCOMPARE(wakeReceived().size(), 0);
    }
}

void TstScheduleTask::idsWithoutDeviceAreSkippedSilently()
{
    const int did = addDevice(rig.model(), cameraDevice(QStringLiteral("Cam"), CamIp));
    QVERIFY(did > 0);
    // Unknown ids stand on both sides of the real one, so skipping, whether at the start or at the
    // end, may neither stop the loop nor leave a line.
    ScheduleTask task(ScheduleTaskPowerOff, BraxelSchedule(), {did + 100, did, did + 200});
    task.setClock(clock.source());
    task.doTask();
    QCOMPARE(viscaReceived(*viscaCamera, CamIp), QStringList{StandbyMessage});
    QCOMPARE(capture.matching(QStringLiteral("ScheduleTask::")),
             QStringList{"ScheduleTask::doPowerOff ; name = Cam ; ip = 127.0.0.21"});
}

// Goes the whole way from stored groups through Scheduling to the cameras. Hall holds the first
// camera and Stage both, so without merging the first would be acted on twice.
void TstScheduleTask::cameraInTwoGroupsIsActedOnOnce()
{
    DataHandler *model = rig.model();
    const int first = addDevice(model, cameraDevice(QStringLiteral("Cam"), CamIp));
    const int second = addDevice(model, cameraDevice(QStringLiteral("Second"), SecondIp));
    const int hall = addGroup(model, QStringLiteral("Hall"), {first});
    const int stage = addGroup(model, QStringLiteral("Stage"), {first, second});
    BraxelSchedule s;
    s.offTime = QStringLiteral("08:00");
    s.isPowerOff = true;
    s.isWed = true;
    s.scheduleObject = BraxelSchedule::ObjectGroups;
    QVERIFY(storeSchedule(model->getDBManager(), s, {hall, stage}) > 0);

    // Half a minute before the due time, so the engine arms the task with 30000 ms instead of
    // finding it expired.
    clock.set(at(QStringLiteral("2024-03-06T07:59:30")));
    Scheduling engine(model->getDBManager(), clock.source());
    QCOMPARE(engine.getTaskItems().size(), 1);
    ScheduleTask *task = engine.getTaskItems().at(0);
    QCOMPARE(task->intervalMs(), 30000);
    clock.set(at(QStringLiteral("2024-03-06T08:00:00")));
    task->fireNow();
    QVERIFY(QTest::qWaitFor(
        [&] { return !task->isArmed() && capture.count("ScheduleTask::doPowerOff") == 2; }, WaitMs));

    QCOMPARE(viscaReceived(*viscaCamera, CamIp), QStringList{StandbyMessage});
    QCOMPARE(viscaReceived(*secondViscaCamera, SecondIp), QStringList{StandbyMessage});
}

QTEST_MAIN(TstScheduleTask)
#include "tst_scheduletask.moc"
