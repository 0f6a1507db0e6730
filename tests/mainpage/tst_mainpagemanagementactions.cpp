// The maintenance actions against simulated cameras in this private network:
// refusals in their order with nothing sent, the reboot question and the
// camera's reboot, the factory-reset dialog (sent, cancelled with typed texts
// that never reach a log) and the authorization query after it, power by VISCA
// or Wake-on-LAN with one pending switch per camera, and requests for devices
// that are gone or arrive after log-out.
#include "MainPageTestKit.h"

#include <AppGlobals.h>
#include <CgiUtil.h>
#include <ClickableLabel.h>
#include <DataHandler.h>
#include <DeviceMonitor.h>
#include <DialogShowYesNoMessage.h>
#include <GroupStackedTable.h>
#include <SimCamera.h>
#include <SwitchControl.h>
#include <TemplateUtil.h>
#include <UdpWakeUpThread.h>
#include <ViscaCameraSim.h>
#include <ViscaOipControl.h>

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolButton>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

using namespace MainPageTestKit;

namespace {
// Upper limit for the QTRY waits, which end as soon as their condition holds, so a passing run
// does not spend it. Checks that nothing happens cannot end early and use a fixed qWait instead.
constexpr int WaitMs = 10000;
// Address of Cam1 for both protocols: initTestCase() requires the HTTP camera to have it and
// starts the VISCA camera on it, and init() gives it to the first device (0 + 2 = 2).
const QString VisaIp = QStringLiteral("127.0.0.2");
// Given by init() to the third device only; the other two have an empty MAC.
const QString WakeMac = QStringLiteral("00:11:22:33:44:55");
} // namespace

// One model, one log-in and one set of simulated cameras serve the whole run, while init() and
// cleanup() give each case a page of its own. A case edits a device with change(), arms the answer
// to the coming dialog, invokes a page slot by name and then compares the log, the table row and
// what the simulators recorded.
class TstMainPageManagementActions : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    std::unique_ptr<StatsRig> stats; // usage events are queued, never sent
    PageRig rig;
    ViewTestKit::CameraFleet fleet;
    // Comes from fleet.start() and is not deleted here; fleet.stopAll() ends it.
    SimCamera *httpCamera = nullptr;
    std::unique_ptr<ViscaCameraSim> viscaCamera;
    QUdpSocket wakeListener;
    CgiUtil *cgi = nullptr;
    // Null between cases; change() tests it before it touches the page's cache.
    DialogMainPage *page = nullptr;

    DataHandler *model() { return rig.model().model(); }
    // Returns a copy, so an edit reaches the model only when change() writes it back. An unknown
    // did gives a default-constructed device.
    PTZDevice stored(int did)
    {
        for (const PTZDevice &device : model()->getPTZDeviceList())
            if (device.did == did)
                return device;
        return PTZDevice();
    }
    // Changes a device in the model and in the page's cache.
    void change(int did, const std::function<void(PTZDevice &)> &edit)
    {
        PTZDevice device = stored(did);
        edit(device);
        // A failed check leaves this helper only: the case is counted as failed, but its caller
        // goes on and the page's cache keeps the old device.
        QVERIFY(model()->updatePTZDeviceData(device));
        QVERIFY(model()->updatePTZDeviceStatus(did, device.status));
        if (page)
            ManagementProbe(page).setDeviceInCache(device);
    }
    // Drains the socket, so each packet is returned once. A caller that needs several must collect
    // them over repeated calls, and init() calls it just to throw old packets away.
    QList<QByteArray> wakeReceived()
    {
        QList<QByteArray> received;
        while (wakeListener.hasPendingDatagrams()) {
            // An empty datagram reports size 0; the buffer still gets one byte, the read returns 0
            // and left(0) adds an empty entry. A failed read returns -1 and adds nothing.
            QByteArray datagram(int(qMax<qint64>(1, wakeListener.pendingDatagramSize())), '\0');
            const qint64 size = wakeListener.readDatagram(datagram.data(), datagram.size());
            if (size >= 0)
                received << datagram.left(int(size));
        }
        return received;
    }
    // Texts of the next message box, which is then closed.
    void answerNextMessage(QStringList *texts)
    {
        // Must be armed before the call that opens the box, because that call does not return
        // until the box is closed. The list is held by pointer and has to live until then.
        whenModal("DialogShowMessage", [texts](QWidget *box) {
            for (QLabel *label : box->findChildren<QLabel *>())
                if (!label->text().isEmpty())
                    *texts << label->text();
            static_cast<QDialog *>(box)->reject();
        });
    }
    // Answers the next yes/no question; its texts go to texts.
    void answerNextQuestion(bool yes, QStringList *texts)
    {
        whenModal("DialogShowYesNoMessage", [yes, texts](QWidget *box) {
            for (QLabel *label : box->findChildren<QLabel *>())
                if (!label->text().isEmpty())
                    *texts << label->text();
            // 90 is the result the reboot case finds logged as OK, 91 the one logged as cancel.
            static_cast<QDialog *>(box)->done(yes ? 90 : 91);
        });
    }
    // Finds the row by the camera name in column 1, not by did, and returns -1 when there is no
    // table or no such name.
    int rowOf(const QString &name) const
    {
        QTableWidget *table = ManagementProbe(page).table();
        for (int row = 0; table && row < table->rowCount(); ++row)
            if (table->item(row, 1) && table->item(row, 1)->text() == name)
                return row;
        return -1;
    }
    // A missing row or cell gives a text no status has, so a comparison fails with a readable
    // value instead of a crash.
    QString statusOf(const QString &name) const
    {
        QTableWidget *table = ManagementProbe(page).table();
        const int row = rowOf(name);
        return row >= 0 && table->item(row, 4) ? table->item(row, 4)->text() : QStringLiteral("<none>");
    }
    // The switch sits inside a container widget in column 7, as the first item of its layout. The
    // cases look it up again after each refresh instead of keeping the pointer.
    QWidget *switchOf(const QString &name) const
    {
        QTableWidget *table = ManagementProbe(page).table();
        const int row = rowOf(name);
        QWidget *cell = row >= 0 ? table->cellWidget(row, 7) : nullptr;
        return cell && cell->layout() ? cell->layout()->itemAt(0)->widget() : nullptr;
    }

private slots:
    void initTestCase()
    {
        // The device monitoring stays out of these checks: no online-check
        // cycle marks the simulated cameras off meanwhile.
        DeviceMonitor::Intervals quiet;
        // One hour, far longer than the run. The intervals are set before the model and the page
        // are opened.
        quiet.onlineCheckMs = 3600 * 1000;
        quiet.refreshMs = 3600 * 1000;
        quiet.hostLookupMs = 3600 * 1000;
        DeviceMonitor::setIntervals(quiet);
        // Only in a private namespace: the address must never go on a real host.
        const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
        // Exactly one interface, and that one loopback, is the sign of the private namespace. A
        // host with a network card has at least two and stops here, before the address is added.
        QVERIFY2(interfaces.size() == 1 && interfaces.at(0).type() == QNetworkInterface::Loopback,
                 "run inside scripts/isolated");
        // The VISCA transport ignores 127.0.0.1; this address on lo gives it a socket.
        QCOMPARE(QProcess::execute(QStringLiteral("ip"), {QStringLiteral("addr"), QStringLiteral("add"),
                                                          QStringLiteral("127.0.0.254/8"),
                                                          QStringLiteral("dev"), QStringLiteral("lo")}),
                 0);
        // Made before the model and the log-in and destroyed after rig.close(), so it is there for
        // as long as anything can queue a usage event.
        stats = std::make_unique<StatsRig>();
        // The cases index rig.dids from 0 to 2, so three devices are the minimum.
        QVERIFY(rig.openModel(3));
        QVERIFY(rig.logIn());
        httpCamera = fleet.start(1);
        QVERIFY(httpCamera);
        // The VISCA camera is started on the same address next; if the two differed, Cam1 would be
        // reachable by one protocol only.
        QCOMPARE(httpCamera->hostAddress().toString(), VisaIp);
        viscaCamera = std::make_unique<ViscaCameraSim>(QHostAddress(VisaIp));
        QVERIFY(viscaCamera->start());
        // Bound to any IPv4 address, so a wake packet is received whether it is sent to one host
        // or broadcast.
        QVERIFY(wakeListener.bind(QHostAddress::AnyIPv4, UdpWakeUpThread::WakePort));
        cgi = TemplateUtil<CgiUtil>::acquireInstantiate();
    }
    // Takes things down from the user to the used: the page goes before the simulators it talks
    // to, and the CgiUtil reference is given back before the model closes.
    void cleanupTestCase()
    {
        rig.closePage();
        viscaCamera.reset();
        fleet.stopAll();
        TemplateUtil<CgiUtil>::release(cgi);
        rig.close();
        stats.reset();
    }
    void init()
    {
        page = rig.openPage(1080);
        QVERIFY(page);
        ManagementProbe(page).setQueryDelay(100);
        // The page's start-up notices (the states it resets at opening) arrive
        // queued; let them through before the devices are set for the case.
        QTest::qWait(200);
        for (int i = 0; i < rig.dids.size(); ++i) {
            change(rig.dids.at(i), [i](PTZDevice &d) {
                d.cameraIP = QStringLiteral("127.0.0.%1").arg(i + 2);
                d.cameraModel = QStringLiteral("BX-K100");
                d.hostNameType = USE_IP_MODE;
                d.status = 1;
                d.cameraMAC = i == 2 ? WakeMac : QString();
                d.lastUpdateExeTime.clear();
                d.lastUpdateDoneTime.clear();
            });
        }
        // Opened after the devices are written, so the table starts from the values of this case
        // and not from those the last one left.
        page->showManagement();
        rig.widget<GroupStackedTable>("widgetStackedManageTable")->showGroupTable(0);
        QCoreApplication::processEvents();
        QTest::qWait(200); // notices of the writes above
        // The records are emptied only after the waits above; a request sent while the page was
        // starting would otherwise be counted against the case.
        httpCamera->updateEvents([](CameraEvents &events) { events = CameraEvents(); });
        viscaCamera->clearRecords();
        ViscaCameraState state = viscaCamera->state();
        // 2 is the simulator's value for on and 3 the one for standby, as the rows of
        // powerSwitchByState_data() pair them with the device status.
        state.power = 2;
        viscaCamera->setState(state);
        wakeReceived();
        // Last of all, since the cases compare exact line counts.
        capture.clear();
    }
    void cleanup()
    {
        // Undoes the 200 ms that powerSwitchByState() sets. The value is static and outlives the
        // page, and doing it here covers a case that failed half way.
        PowerSwitchRequest::setTimeOutMs(-1);
        rig.closePage();
        page = nullptr;
    }

    void refusalsInOrderSendNothing_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("hostNameType");
        QTest::addColumn<int>("status");
        // Both times are seconds before now; -1 leaves the field as init() cleared it.
        QTest::addColumn<int>("exeAgo");
        QTest::addColumn<int>("doneAgo");
        QTest::addColumn<QString>("expected");
        const QString model = QStringLiteral("BX-K100");
        for (bool reset : {true, false}) {
            const QString verb = reset ? QStringLiteral("reset") : QStringLiteral("reboot");
            const QString prefix = reset ? QStringLiteral("reset ") : QStringLiteral("reboot ");
            // Two reasons to refuse at once show the order: the camera is also off (status 0), yet
            // the message has to be the one about the unsupported model.
            QTest::addRow("%s unsupported and off", qPrintable(prefix))
                << reset << "ZX-9000" << int(USE_IP_MODE) << 0 << -1 << -1
                << QStringLiteral("Prohibit to %1 unsupported camera.").arg(verb);
            // Again off as well, so the unknown address must be reported ahead of the offline
            // state.
            QTest::addRow("%s unknown address and off", qPrintable(prefix))
                << reset << model << int(HOST_NAME_ERROR) << 0 << -1 << -1
                << QStringLiteral("Prohibit to %1 unknown IP Info. camera.").arg(verb);
            QTest::addRow("%s off", qPrintable(prefix))
                << reset << model << int(USE_IP_MODE) << 0 << -1 << -1
                << QStringLiteral("Prohibit to %1 offline camera.").arg(verb);
            QTest::addRow("%s standby", qPrintable(prefix))
                << reset << model << int(USE_IP_MODE) << 2 << -1 << -1
                << QStringLiteral("Prohibit to %1 standby camera.").arg(verb);
            // An upload that began 60 s ago with no completion time counts as still running.
            QTest::addRow("%s uploading", qPrintable(prefix))
                << reset << model << int(USE_IP_MODE) << 1 << 60 << -1
                << QStringLiteral("Prohibit to %1 uploading camera.").arg(verb);
            // 300 s is inside the six minutes (360 s); rebootAfterSevenMinutesIsAskedAndSent()
            // takes the other side with 420 s.
            QTest::addRow("%s upload done 5 min ago", qPrintable(prefix))
                << reset << model << int(USE_IP_MODE) << 1 << -1 << 300
                << QStringLiteral("Prohibit to %1 the camera received upload within six minutes.").arg(verb);
        }
    }
    void refusalsInOrderSendNothing()
    {
        QFETCH(bool, reset);
        QFETCH(QString, model);
        QFETCH(int, hostNameType);
        QFETCH(int, status);
        QFETCH(int, exeAgo);
        QFETCH(int, doneAgo);
        QFETCH(QString, expected);
        const QDateTime now = QDateTime::currentDateTime();
        change(rig.dids.at(0), [&](PTZDevice &d) {
            d.cameraModel = model;
            d.hostNameType = hostNameType;
            d.status = status;
            if (exeAgo >= 0)
                d.lastUpdateExeTime = now.addSecs(-exeAgo).toString(Qt::ISODate);
            if (doneAgo >= 0)
                d.lastUpdateDoneTime = now.addSecs(-doneAgo).toString(Qt::ISODate);
        });
        capture.clear();
        QStringList texts;
        answerNextMessage(&texts);
        // Called by name on the page's own thread, so the slot runs directly and returns only
        // after the armed answer has closed the box. The texts can therefore be compared on the
        // next line.
        QMetaObject::invokeMethod(page, reset ? "selectManageDevice" : "selectAndShowReboot",
                                  Q_ARG(int, rig.dids.at(0)));
        // Exactly the title and the message, as empty labels are not collected.
        QCOMPARE(texts.size(), 2);
        QVERIFY(texts.contains(QStringLiteral("Warning")));
        QVERIFY2(texts.contains(expected), qPrintable(texts.join(QLatin1Char('|'))));
        // The usage event is queued before the refusal; nothing goes out.
        QCOMPARE(buttonEvents(capture), QStringList{reset ? QStringLiteral("ManagementFactoryReset")
                                                          : QStringLiteral("ManagementReboot")});
        QCOMPARE(capture.count(QStringLiteral("refused, did=[%1]").arg(rig.dids.at(0))), 1);
        // Time for a wrongly sent request to reach the simulator; without it the zeros below would
        // hold even if one were on its way.
        QTest::qWait(300);
        QCOMPARE(httpCamera->events().reboots, 0);
        QCOMPARE(httpCamera->events().factoryResets, 0);
    }

    void rebootAfterSevenMinutesIsAskedAndSent()
    {
        change(rig.dids.at(0), [](PTZDevice &d) {
            // 420 s is past the six minutes, so the upload no longer blocks the restart and the
            // question is asked.
            d.lastUpdateDoneTime = QDateTime::currentDateTime().addSecs(-420).toString(Qt::ISODate);
        });
        // No: nothing sent.
        QStringList texts;
        answerNextQuestion(false, &texts);
        QMetaObject::invokeMethod(page, "selectAndShowReboot", Q_ARG(int, rig.dids.at(0)));
        // The question names the camera it is about.
        QVERIFY2(texts.contains(QStringLiteral("Are you sure you want to restart your camera?\n\n"
                                               "Camera name: Cam1 (%1)")
                                    .arg(VisaIp)),
                 qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY(texts.contains(QStringLiteral("Reboot")));
        QCOMPARE(
            capture.count(
                QStringLiteral(" Reboot press cancel, did=[%1],IP=[%2]").arg(rig.dids.at(0)).arg(VisaIp)),
            1);
        QTest::qWait(300);
        QCOMPARE(httpCamera->events().reboots, 0);

        // Yes: the camera reboots, and its row shows it going off.
        texts.clear();
        // An armed answer serves one question, so the second call needs its own.
        answerNextQuestion(true, &texts);
        QMetaObject::invokeMethod(page, "selectAndShowReboot", Q_ARG(int, rig.dids.at(0)));
        QCOMPARE(capture.count(
                     QStringLiteral(" Reboot press OK, did=[%1],IP=[%2]").arg(rig.dids.at(0)).arg(VisaIp)),
                 1);
        // The log line is there when the slot returns, but the request travels over the network,
        // so the camera's count and the row are waited for.
        QTRY_COMPARE_WITH_TIMEOUT(httpCamera->events().reboots, 1, WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(QStringLiteral("Cam1")), QStringLiteral("Off"), WaitMs);
        PTZDevice cached;
        // The table text and the page's cached device are separate, and later actions judge the
        // camera by its status; both have to say off.
        QVERIFY(page->getDevice(rig.dids.at(0), cached));
        QCOMPARE(cached.status, 0);
    }

    void factoryResetSentThenAuthorizationQuery()
    {
        // Attached before the dialog opens, so the query cannot be missed however soon it comes.
        QSignalSpy authorization(cgi, &CgiUtil::getAuthorizationStatus);
        whenModal("DialogFactoryRest", [](QWidget *dialog) {
            QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("lineEditDeviceLoginAccount")),
                             QStringLiteral("admin"));
            QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("lineEditDevicePassword")),
                             QStringLiteral("admin"));
            dialog->findChild<QToolButton *>(QStringLiteral("toolButtonOK"))->click();
        });
        QMetaObject::invokeMethod(page, "selectManageDevice", Q_ARG(int, rig.dids.at(0)));
        QCOMPARE(
            capture.count(
                QStringLiteral(" Factory Reset press OK, did=[%1],IP=[%2]").arg(rig.dids.at(0)).arg(VisaIp)),
            1);
        // The row says what was asked before any answer can arrive.
        QCOMPARE(statusOf(QStringLiteral("Cam1")), QStringLiteral("Factory reset"));
        QTRY_COMPARE_WITH_TIMEOUT(httpCamera->events().factoryResets, 1, WaitMs);
        // The query about the camera's authorization follows the dialog.
        QTRY_VERIFY_WITH_TIMEOUT(!authorization.isEmpty(), WaitMs);
        // The signal's first argument carries the device, which ties the query to Cam1 and not
        // just to some camera.
        QCOMPARE(authorization.first().first().value<PTZDevice>().did, rig.dids.at(0));
        // The reset's result takes the camera off.
        QTRY_COMPARE_WITH_TIMEOUT(capture.count(QStringLiteral("Cam1 factory reset successed!")), 1, WaitMs);
        PTZDevice cached;
        QVERIFY(page->getDevice(rig.dids.at(0), cached));
        QCOMPARE(cached.status, 0);
    }

    // A reset the administrator turns down is an ordinary event: one line at
    // level 4 with the camera and the dialog's result, no error, and none of
    // the typed texts.
    void factoryResetCancelledKeepsTypedTextsOutOfTheLog_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("result");
        // The Cancel button ends the dialog with its own result 71, while Esc and the close button
        // give 0, the plain QDialog rejection. The log line must show which of the two it was.
        QTest::newRow("Cancel") << "cancel" << 71;
        QTest::newRow("Esc") << "escape" << 0;
        QTest::newRow("close button") << "close" << 0;
    }
    void factoryResetCancelledKeepsTypedTextsOutOfTheLog()
    {
        QFETCH(QString, way);
        QFETCH(int, result);
        QSignalSpy authorization(cgi, &CgiUtil::getAuthorizationStatus);
        // Both texts are unusual enough to occur nowhere else in the log, so a count of 0 at the
        // end means that what was typed was not written.
        const QString secretAccount = QStringLiteral("typed-account-77");
        const QString secretPassword = QStringLiteral("Typed-Secret-99");
        whenModal("DialogFactoryRest", [&](QWidget *dialog) {
            QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("lineEditDeviceLoginAccount")),
                             secretAccount);
            QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("lineEditDevicePassword")),
                             secretPassword);
            if (way == QLatin1String("cancel"))
                dialog->findChild<QToolButton *>(QStringLiteral("toolButtonCancel"))->click();
            else if (way == QLatin1String("escape"))
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                dialog->close();
        });
        capture.clear();
        QMetaObject::invokeMethod(page, "selectManageDevice", Q_ARG(int, rig.dids.at(0)));
        // The leading 4 is part of the captured line and is its level, so this one comparison
        // checks level, text and result together.
        QCOMPARE(capture.count(QStringLiteral("4  Factory Reset cancelled, did=[%1],IP=[%2] result=[%3]")
                                   .arg(rig.dids.at(0))
                                   .arg(VisaIp)
                                   .arg(result)),
                 1);
        QStringList errors;
        for (const TestLogCapture::Line &line : capture.lines()) {
            // Levels up to 2 are taken as errors; the texts are collected so that a failure prints
            // the offending lines.
            if (line.level <= 2 && line.text.contains(QLatin1String("Factory")))
                errors << line.text;
        }
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        QCOMPARE(statusOf(QStringLiteral("Cam1")), QStringLiteral("On"));
        // The authorization query follows a cancelled dialog too, so its arrival does not mean
        // that a reset was sent.
        QTRY_VERIFY_WITH_TIMEOUT(!authorization.isEmpty(), WaitMs);
        QCOMPARE(httpCamera->events().factoryResets, 0);
        QCOMPARE(capture.count(secretAccount), 0);
        QCOMPARE(capture.count(secretPassword), 0);
    }

    void factoryResetFailureIsShownInTheRow()
    {
        // Hands the page a failed result directly, without any request, so the outcome does not
        // depend on the network.
        PTZDevice device = stored(rig.dids.at(1));
        CgiErrorMsg error;
        error.networkError = int(QNetworkReply::ConnectionRefusedError);
        error.errorString = QStringLiteral("Connection refused");
        // The slot is matched by the written type names, so the references must be spelled out as
        // in its signature. A change there makes the call fail at run time, not at compile time.
        QMetaObject::invokeMethod(page, "showFactoryResetResult", Q_ARG(PTZDevice &, device),
                                  Q_ARG(CgiErrorMsg &, error));
        QCOMPARE(statusOf(QStringLiteral("Cam2")), QStringLiteral("Factory reset failed"));
        // The number in brackets is the network error code: ConnectionRefusedError is 1.
        QCOMPARE(capture.count(QStringLiteral("Cam2 factory reset failed!\nConnection refused(1)")), 1);
        // Unlike a successful reset, a failed one leaves the camera on.
        QCOMPARE(stored(rig.dids.at(1)).status, 1);
    }

    void powerSwitchByState_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("simPowerBefore");
        QTest::addColumn<int>("simPowerAfter");
        QTest::addColumn<QString>("question");
        const QString camera = QStringLiteral("\n\nCamera name: Cam1 (%1)").arg(VisaIp);
        // Standby row: device status 2 and simulator power 3 must lead to the question about
        // turning on and to power 2. The other row runs the opposite way, from 2 to 3.
        QTest::newRow("standby: VISCA power on")
            << 2 << 3 << 2 << "Are you sure you want to turn on the camera?" + camera;
        QTest::newRow("on: VISCA standby")
            << 1 << 2 << 3 << "Are you sure you want to turn off the camera?" + camera;
    }
    void powerSwitchByState()
    {
        QFETCH(int, status);
        QFETCH(int, simPowerBefore);
        QFETCH(int, simPowerAfter);
        QFETCH(QString, question);
        ViscaCameraState state = viscaCamera->state();
        state.power = simPowerBefore;
        viscaCamera->setState(state);
        change(rig.dids.at(0), [status](PTZDevice &d) { d.status = status; });
        ManagementProbe access(page);
        // The row has to be redrawn from the changed cache before the switch can stand for the new
        // status.
        access.refresh();
        QVERIFY(switchOf(QStringLiteral("Cam1"))->isEnabled());
        QStringList texts;
        answerNextQuestion(true, &texts);
        // The operator clicks the switch; the click reaches the page queued.
        emit qobject_cast<SwitchControl *>(switchOf(QStringLiteral("Cam1")))->clicked();
        // The click is delivered later, from the event loop, so the question is waited for here
        // and not compared at once as after a direct call.
        QTRY_VERIFY_WITH_TIMEOUT(texts.contains(question), WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(viscaCamera->state().power, simPowerAfter, WaitMs);
        // The pending entry and the disabled switch are two guards: one turns away a repeated
        // call, the other stops the operator's click.
        QVERIFY(access.hasPendingSwitch(rig.dids.at(0)));
        QVERIFY(!switchOf(QStringLiteral("Cam1"))->isEnabled());
        QCOMPARE(wakeReceived().size(), 0);

        // A second switch within the time-out sends nothing.
        QTest::qWait(300);
        // Taken after a pause, so late records of the first command are already in the number that
        // must not grow.
        const int sent = viscaCamera->records().size();
        texts.clear();
        // With yes armed, a question asked again would be accepted; an unchanged record count then
        // comes from the pending entry and not from a cancel.
        answerNextQuestion(true, &texts);
        QMetaObject::invokeMethod(page, "selectAndSwitchPower", Q_ARG(int, rig.dids.at(0)));
        QCOMPARE(capture.count(QStringLiteral("still pending, did=[%1]").arg(rig.dids.at(0))), 1);
        QTest::qWait(300);
        QCOMPARE(viscaCamera->records().size(), sent);

        // Past the (shortened) time-out the switch is enabled again.
        PowerSwitchRequest::setTimeOutMs(200);
        QTest::qWait(300);
        access.refresh();
        QVERIFY(switchOf(QStringLiteral("Cam1"))->isEnabled());
        QVERIFY(!access.hasPendingSwitch(rig.dids.at(0)));
    }

    void powerSwitchOfAnOffCameraWakesIt()
    {
        // Off, not standby: the VISCA simulator must stay without a record and the wake packets
        // must arrive instead.
        change(rig.dids.at(2), [](PTZDevice &d) { d.status = 0; });
        QStringList texts;
        answerNextQuestion(true, &texts);
        QMetaObject::invokeMethod(page, "selectAndSwitchPower", Q_ARG(int, rig.dids.at(2)));
        QVERIFY2(texts.contains(QStringLiteral("Are you sure you want to turn on the camera?\n\n"
                                               "Camera name: Cam3 (127.0.0.4)")),
                 qPrintable(texts.join(QLatin1Char('|'))));
        // Built from the MAC that init() gave this device, so a packet meant for another camera
        // would differ.
        const QByteArray packet = UdpWakeUpThread::buildMagicPacket(WakeMac);
        QList<QByteArray> received;
        // Each try drains the socket and appends to the list, so packets spread over several tries
        // add up until all passes are in.
        QTRY_VERIFY_WITH_TIMEOUT((received << wakeReceived()).size() >= UdpWakeUpThread::Passes, WaitMs);
        QCOMPARE(received.first(), packet);
        QCOMPARE(capture.count(QStringLiteral(" Power switch turn On, did=[%1]").arg(rig.dids.at(2))), 1);
        QVERIFY(ManagementProbe(page).hasPendingSwitch(rig.dids.at(2)));
        QCOMPARE(viscaCamera->records().size(), 0);
    }

    // The questions before a restart or a power switch name the camera on a
    // line of their own and open with Cancel as the default, holding the
    // focus: a stray Return cancels and nothing reaches the camera.
    void questionsNameTheCameraAndReturnCancels_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("question");
        // Templates for did and address, filled in by the case; the trailing space of the power
        // lines belongs to the searched text.
        QTest::addColumn<QString>("cancelLog");
        QTest::newRow("reboot") << "selectAndShowReboot" << 1 << "Reboot"
                                << "Are you sure you want to restart your camera?"
                                << " Reboot press cancel, did=[%1],IP=[%2]";
        QTest::newRow("power off") << "selectAndSwitchPower" << 1 << "Warning"
                                   << "Are you sure you want to turn off the camera?"
                                   << " Power switch cancel, did=[%1],IP=[%2] ";
        QTest::newRow("power on") << "selectAndSwitchPower" << 2 << "Warning"
                                  << "Are you sure you want to turn on the camera?"
                                  << " Power switch cancel, did=[%1],IP=[%2] ";
    }
    void questionsNameTheCameraAndReturnCancels()
    {
        QFETCH(QString, action);
        QFETCH(int, status);
        QFETCH(QString, title);
        QFETCH(QString, question);
        QFETCH(QString, cancelLog);
        const int did = rig.dids.at(0);
        change(did, [status](PTZDevice &d) { d.status = status; });
        QStringList texts;
        QString focused;
        QString pressedByReturn;
        // Starts as true so that the check below fails if the question never opens and the handler
        // does not run.
        bool openAfterReturn = true;
        whenModal("DialogShowYesNoMessage", [&](QWidget *modal) {
            auto *box = qobject_cast<DialogShowYesNoMessage *>(modal);
            // Read by object name, so the order is fixed as title, then message, and both can be
            // compared as one list.
            for (const char *name : {"labelTitleText", "labelMessageText"})
                texts << modal->findChild<QLabel *>(QLatin1String(name))->text();
            // Focus and default button are read before the key press, since Return may close the
            // box and move the focus.
            focused = modal->focusWidget() ? modal->focusWidget()->objectName() : QString();
            pressedByReturn =
                box->defaultPressedButton() ? box->defaultPressedButton()->objectName() : QString();
            // Return where the keyboard sends it: the widget with the box's focus.
            QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, Qt::Key_Return);
            openAfterReturn = modal->isVisible();
            // If Return did not close the box, it is closed here; the slot would otherwise not
            // return and the case would hang instead of fail.
            if (openAfterReturn)
                box->done(DialogShowYesNoMessage::ResultCancel);
        });
        // The temporary byte array lives until the end of this statement, long enough for the
        // direct call that uses its pointer.
        QMetaObject::invokeMethod(page, action.toLatin1().constData(), Q_ARG(int, did));
        // The parentheses around the list keep the macro from splitting it at its commas.
        QCOMPARE(texts,
                 (QStringList{title, question + QStringLiteral("\n\nCamera name: Cam1 (%1)").arg(VisaIp)}));
        QCOMPARE(focused, QStringLiteral("toolButtonCancel"));
        QCOMPARE(pressedByReturn, QStringLiteral("toolButtonCancel"));
        QVERIFY(!openAfterReturn);
        QCOMPARE(capture.count(cancelLog.arg(did).arg(VisaIp)), 1);
        // Nothing went out: no restart, no power command, no wake packet.
        QTest::qWait(300);
        QCOMPARE(httpCamera->events().reboots, 0);
        QCOMPARE(viscaCamera->records().size(), 0);
        QCOMPARE(wakeReceived().size(), 0);
        QVERIFY(!ManagementProbe(page).hasPendingSwitch(did));
    }

    // The factory-reset dialog names its camera under the title; Return in
    // its fields, even with the right account and password typed, resets
    // nothing and leaves the dialog open.
    void factoryResetNamesTheCameraAndReturnSendsNothing()
    {
        const int did = rig.dids.at(0);
        QString cameraLine;
        // False here, as this dialog must stay open: a dialog that never appeared then fails the
        // check too.
        bool openAfterReturn = false;
        whenModal("DialogFactoryRest", [&](QWidget *dialog) {
            auto *line = dialog->findChild<QLabel *>(QStringLiteral("labelCameraName"));
            // A label that exists but is hidden counts as empty, so the name must really be on
            // screen.
            cameraLine = line && line->isVisible() ? line->text() : QString();
            auto *password = dialog->findChild<QLineEdit *>(QStringLiteral("lineEditDevicePassword"));
            QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("lineEditDeviceLoginAccount")),
                             QStringLiteral("admin"));
            QTest::keyClicks(password, QStringLiteral("admin"));
            password->setFocus();
            QTest::keyClick(password, Qt::Key_Return);
            openAfterReturn = dialog->isVisible();
            // The dialog is expected to be open still and has to be ended, or the slot would not
            // return.
            if (dialog->isVisible())
                dialog->findChild<QToolButton *>(QStringLiteral("toolButtonCancel"))->click();
        });
        QMetaObject::invokeMethod(page, "selectManageDevice", Q_ARG(int, did));
        QCOMPARE(cameraLine, QStringLiteral("Camera name: Cam1 (%1)").arg(VisaIp));
        QVERIFY(openAfterReturn);
        // Searched without did or address, so a confirmed reset of whichever camera would be
        // found.
        QCOMPARE(capture.count(QStringLiteral(" Factory Reset press OK")), 0);
        QCOMPARE(statusOf(QStringLiteral("Cam1")), QStringLiteral("On"));
        QTest::qWait(300);
        QCOMPARE(httpCamera->events().factoryResets, 0);
    }

    void goneDevicesAndLateRequestsSendNothing()
    {
        // A click whose device was removed.
        QMetaObject::invokeMethod(page, "selectAndShowReboot", Q_ARG(int, 987654));
        QCOMPARE(capture.count(QStringLiteral(" Reboot Error, No this did=[987654]")), 1);
        QMetaObject::invokeMethod(page, "selectAndSwitchPower", Q_ARG(int, 987654));
        QCOMPARE(capture.count(QStringLiteral(" Power switch Error, No this did=[987654]")), 1);
        // A result about a device that is gone.
        PTZDevice gone = stored(rig.dids.at(0));
        // Did and address are both changed, so neither can match a listed camera; the remaining
        // fields are those of Cam1.
        gone.did = 987654;
        gone.cameraIP = QStringLiteral("127.0.0.99");
        QMetaObject::invokeMethod(page, "showRebootResult", Q_ARG(PTZDevice, gone),
                                  Q_ARG(QNetworkReply::NetworkError, QNetworkReply::NoError));
        QCOMPARE(capture.count(QStringLiteral("did=[987654] no longer listed")), 1);
        // A mapper firing after log-out.
        mainPageActive = false;
        QMetaObject::invokeMethod(page, "selectAndShowReboot", Q_ARG(int, rig.dids.at(0)));
        QMetaObject::invokeMethod(page, "selectAndSwitchPower", Q_ARG(int, rig.dids.at(0)));
        // One line from each of the two calls.
        QCOMPARE(capture.count(QStringLiteral("after log-out, did=[%1] ignored").arg(rig.dids.at(0))), 2);
        QTest::qWait(300);
        QCOMPARE(httpCamera->events().reboots, 0);
        QCOMPARE(viscaCamera->records().size(), 0);
        // Requests for unknown devices or after log-out are dropped before the usage event is
        // queued, unlike the refusals above, which do record the button.
        QCOMPARE(buttonEvents(capture), QStringList());
    }
};

int main(int argc, char **argv)
{
    // Called ahead of the QApplication constructor; keep this order, since some Qt settings only
    // take effect before the application exists.
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    // Declared after the application, so its socket and simulators are destroyed while the
    // application still exists.
    TstMainPageManagementActions test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpagemanagementactions.moc"
