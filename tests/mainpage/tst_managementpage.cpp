// The maintenance page on its own, without the main window: a plain window
// with a stack and a firmware button, the real data model and a host that
// records what the page hands back. Rows and status texts, the firmware button
// by account, one pending power switch per camera, results that store the
// camera's offline state, and actions that stop reaching the page.
#include "MainPageTestKit.h"

#include <AppGlobals.h>
#include <DataHandler.h>
#include <ManagementPage.h>

#include <QHeaderView>
#include <QSignalMapper>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace MainPageTestKit;

// Puts the maintenance page between a real data model and a host made of lambdas, then checks the
// table cells, the firmware button, the book of pending switches and the calls that come back.
// init() refreshes the host's answers from the model and builds a new page, while the window, the
// stack and the model last for the whole run. Tests change the answers through members such as
// account and loggedOut, and read the host's calls from savedOffline, cached and posted.
class TstManagementPage : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    PageRig rig; // the model and its cameras only; no main page is opened
    // A widget held by value, so the test object can be constructed only after the QApplication.
    QWidget window;
    QStackedWidget *stack = nullptr;
    QToolButton *firmwareButton = nullptr;
    std::unique_ptr<ManagementPage> management;
    bool loggedOut = false;
    // A copy the host hands out. Tests may change it freely, as init() reads it from the model
    // again.
    PTZAccount account;
    DeviceList devices;
    QList<int> savedOffline;
    QList<int> cached;
    int posted = 0;

    DataHandler *model() { return rig.model().model(); }

    // The lambdas look at the members when they are called, not when the page is made, so a test
    // can still change an answer afterwards. They capture this object, which must therefore
    // outlive the page.
    std::unique_ptr<ManagementPage> makePage()
    {
        ManagementPage::Host host;
        host.isLogoutStarted = [this] { return loggedOut; };
        host.loginAccount = [this] { return account; };
        host.deviceList = [this] { return devices; };
        host.saveDeviceOfflineState = [this](PTZDevice &device, QString *) { savedOffline << device.did; };
        host.cacheModifiedDevice = [this](PTZDevice &device) { cached << device.did; };
        host.postDeviceChanges = [this](const DeviceChangeList &changes) {
            posted += changes.devices.size();
        };
        return std::make_unique<ManagementPage>(std::move(host), model(), true, &window, stack,
                                                firmwareButton);
    }
    // The table is a child of the stack's third page, where cleanup() finds and deletes it.
    QTableWidget *showFirstGroup()
    {
        auto *table = new QTableWidget(stack->widget(2));
        table->horizontalHeader()->hide();
        management->showStackedGroupTable(uint(rig.firstGroup), table);
        return table;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(rig.openModel(3));
        QVERIFY(rig.logIn());
        // No main page is opened here to set this flag, so the test sets it and takes it back at
        // the end.
        mainPageActive = true;
        stack = new QStackedWidget(&window);
        // Three pages are needed, because the tables go on index 2.
        for (int page = 0; page < 3; ++page)
            stack->addWidget(new QWidget);
        firmwareButton = new QToolButton(&window);
    }
    void init()
    {
        account = model()->getCurrentAccount();
        devices = model()->getPTZDeviceList();
        loggedOut = false;
        savedOffline.clear();
        cached.clear();
        posted = 0;
        stack->setCurrentIndex(0);
        management = makePage();
    }
    void cleanup()
    {
        // The page goes before the tables it was given, so it never holds a pointer to a deleted
        // table.
        management.reset();
        qDeleteAll(stack->widget(2)->findChildren<QTableWidget *>());
    }
    void cleanupTestCase() { mainPageActive = false; }

    void statusTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("on") << 1 << "On";
        QTest::newRow("standby") << 2 << "Standby";
        QTest::newRow("off") << 0 << "Off";
    }
    void statusTexts()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        PTZDevice device;
        QVERIFY(model()->getPTZDeviceData(rig.dids.first(), device));
        device.status = status;
        // The model must know the status before the table is filled. The local record carries the
        // same value for the updates further down.
        QVERIFY(model()->updatePTZDeviceStatus(device.did, status));
        QTableWidget *table = showFirstGroup();
        QCOMPARE(management->currentTable(), table);
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->columnCount(), 8);
        // Columns 5 and 7 hold widgets, one for each of the two rows, while the status in column 4
        // is a plain item.
        QCOMPARE(management->rowWidgets(uint(rig.firstGroup), 5).size(), 2);
        QCOMPARE(management->rowWidgets(uint(rig.firstGroup), 7).size(), 2);
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("Cam1"));
        QCOMPARE(table->item(0, 4)->text(), text);
        // A row updated by a status text of its own, then by its record again.
        management->updateManagementDeviceStatus(device, QStringLiteral("Factory reset"));
        QCOMPARE(table->item(0, 4)->text(), QStringLiteral("Factory reset"));
        management->updateManagementStatusText(device);
        QCOMPARE(table->item(0, 4)->text(), text);
        // The model is shared, and the reboot test expects its camera to be on, so the status is
        // set back to 1.
        QVERIFY(model()->updatePTZDeviceStatus(device.did, 1));
    }

    void firmwareButtonByAccount_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("administrator") << 0 << true;
        QTest::newRow("ordinary user") << 1 << false;
    }
    void firmwareButtonByAccount()
    {
        QFETCH(int, type);
        QFETCH(bool, enabled);
        account.type = type;
        // Starts from the opposite state, so the check passes only if showing the table really
        // sets the button.
        firmwareButton->setEnabled(!enabled);
        showFirstGroup();
        QCOMPARE(firmwareButton->isEnabled(), enabled);
    }

    void onePendingSwitchPerCamera()
    {
        const int did = rig.dids.first();
        PTZDevice device;
        QVERIFY(model()->getPTZDeviceData(did, device));
        device.hostNameType = USE_IP_MODE; // a camera known by its address
        QVERIFY(management->isPowerSwitchAllowed(device));
        QCOMPARE(management->pendingSwitches().add(did, 0), PowerSwitchBook::Done);
        // A second entry for the same camera is refused while the first is pending, which also
        // blocks isPowerSwitchAllowed().
        QCOMPARE(management->pendingSwitches().add(did, 0), PowerSwitchBook::NotDone);
        QVERIFY(!management->isPowerSwitchAllowed(device));
        // Still on: not settled; off: settled, and the switch is free again.
        management->settlePowerSwitchRequest(did, 1);
        QVERIFY(management->pendingSwitches().contains(did));
        // The switch was entered with 0 as its target, so only a reported status of 0 settles it.
        management->settlePowerSwitchRequest(did, 0);
        QVERIFY(!management->pendingSwitches().contains(did));
        QVERIFY(management->isPowerSwitchAllowed(device));
    }

    void rebootResultStoresOfflineState()
    {
        PTZDevice device = devices.first();
        QVERIFY(device.status == 1);
        management->showRebootResult(device, QNetworkReply::NoError);
        // A successful reboot reaches the host three ways: the offline state is saved, the record
        // cached and one change posted.
        QCOMPARE(savedOffline, QList<int>{device.did});
        QCOMPARE(cached, QList<int>{device.did});
        QCOMPARE(posted, 1);
        // A failed reboot changes nothing.
        management->showRebootResult(device, QNetworkReply::ConnectionRefusedError);
        // The lists were not cleared in between, so a size still at 1 means that the failure added
        // nothing.
        QCOMPARE(savedOffline.size(), 1);
        QCOMPARE(posted, 1);
    }

    void actionsStopAtLogout_data()
    {
        QTest::addColumn<bool>("disconnected");
        QTest::addColumn<bool>("logout");
        QTest::newRow("shown") << false << false;
        QTest::newRow("mappers disconnected") << true << false;
        QTest::newRow("logout started") << false << true;
    }
    void actionsStopAtLogout()
    {
        QFETCH(bool, disconnected);
        QFETCH(bool, logout);
        account.type = 1; // an ordinary user's request is refused after its click is logged
        showFirstGroup();
        const QList<QSignalMapper *> mappers = management->rowCells()->mappers();
        QCOMPARE(mappers.size(), 3);
        if (disconnected)
            management->rowCells()->disconnectActions();
        loggedOut = logout;
        capture.clear();
        QWidget button;
        // A button of the test's own is mapped to the camera, so the action can be fired without
        // searching the table for the real one.
        mappers.first()->setMapping(&button, rig.dids.first());
        // A modal dialog opened by the action would block the test, so every 20 ms the timer
        // rejects whichever one is active.
        QTimer closer;
        connect(&closer, &QTimer::timeout, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                static_cast<QDialog *>(modal)->reject();
        });
        closer.start(20);
        mappers.first()->map(&button);
        if (disconnected) {
            // Lets a queued action run before the count is taken; otherwise zero would prove
            // little.
            QCoreApplication::processEvents();
            QCOMPARE(capture.matching("Click Factory Reset,did=").size(), 0);
            return;
        }
        // The click is logged in both remaining cases. What follows it differs: after log-out the
        // action stops there, otherwise the ordinary user's request is refused.
        QTRY_COMPARE(capture.matching("Click Factory Reset,did=").size(), 1);
        if (logout)
            QTRY_COMPARE(capture.matching("after log-out").size(), 1);
        else
            QTRY_COMPARE(capture.matching("maintenance request refused").size(), 1);
    }
};

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstManagementPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_managementpage.moc"
