// The maintenance table as an operator sees it: the cells of both layouts,
// NDI and address-conflict rows, firmware-upload texts, a group that grows and
// shrinks, remapped buttons that still act once, the firmware button by
// account, the status refresh, and an ordinary user's refused actions.
#include "MainPageTestKit.h"

#include <AppGlobals.h>
#include <ClickableLabel.h>
#include <DataHandler.h>
#include <DialogMultiFirmwareUpdate.h>
#include <GroupStackedTable.h>
#include <SwitchControl.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace MainPageTestKit;

// Each test opens a management page on a rig shared by the whole class, puts the cameras into
// known states, and reads the table's cells back as an operator would see them. Camera changes go
// through change(), which writes the model and the open page's cache together; ManagementProbe
// reaches the page's inner table, widget lists and lock. The rig, its cameras and its groups live
// from initTestCase to cleanupTestCase, so a test that alters a group must put it back. Modal
// dialogs block the caller, so whatever answers one is armed before the action that opens it.
class TstMainPageManagement : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    std::unique_ptr<StatsRig> stats; // usage events are queued, never sent
    PageRig rig;
    // Null between tests; change() checks it to decide whether there is a page cache to keep in
    // step.
    DialogMainPage *page = nullptr;
    int ndiDid = -1;

    DataHandler *model() { return rig.model().model(); }
    // An aid of 0 means the ordinary user has not been made yet; after the first logInUser() the
    // account is kept here for the later tests.
    PTZAccount userAccount;
    // The ordinary user (type 1, group "First"), made once.
    bool logInUser()
    {
        // The first call makes the user through the rig and keeps the resulting account. Later
        // calls only switch the model back to it, which is needed because cleanup() logs the
        // default account in again after each test.
        if (userAccount.aid == 0) {
            if (!rig.logIn(true))
                return false;
            userAccount = model()->getCurrentAccount();
            return userAccount.aid != 0;
        }
        model()->setCurrentAccount(userAccount);
        return true;
    }
    PTZDevice stored(int did)
    {
        for (const PTZDevice &device : model()->getPTZDeviceList())
            if (device.did == did)
                return device;
        return PTZDevice();
    }
    // Changes a device in the model and in the open page's cache (the page
    // reads the model afresh when it opens, so call it after openPage).
    void change(int did, const std::function<void(PTZDevice &)> &edit)
    {
        // Edits a copy, then writes it in three steps: device data, status through its own call,
        // and the page's cache if a page is open. Without the last step the open table would go on
        // showing the old values.
        PTZDevice device = stored(did);
        edit(device);
        QVERIFY(model()->updatePTZDeviceData(device));
        QVERIFY(model()->updatePTZDeviceStatus(did, device.status));
        if (page)
            ManagementProbe(page).setDeviceInCache(device);
    }
    void resetDevices()
    {
        for (int i = 0; i < rig.dids.size(); ++i) {
            change(rig.dids.at(i), [i](PTZDevice &d) {
                d.cameraName = QStringLiteral("Cam%1").arg(i + 1);
                d.cameraModel = QStringLiteral("BX-K100");
                d.cameraIP = QStringLiteral("127.0.0.%1").arg(i + 2);
                d.firmwareVer = QStringLiteral("1.0.%1").arg(i + 1);
                d.hostNameType = USE_IP_MODE;
                d.status = 1;
                d.isIPConflict = false;
                // Left-over update times would make the status column show an upload text instead
                // of "On".
                d.lastUpdateExeTime.clear();
                d.lastUpdateDoneTime.clear();
            });
        }
    }
    void openPage(int resolution = 1080)
    {
        // The order matters: the page must exist before resetDevices(), so that its cache is reset
        // too, and the management view is shown last, so that it starts from the reset cameras.
        page = rig.openPage(resolution);
        QVERIFY(page);
        resetDevices();
        page->showManagement();
        QCoreApplication::processEvents();
    }
    GroupStackedTable *groupTables() const
    {
        return rig.widget<GroupStackedTable>("widgetStackedManageTable");
    }
    // Shows the table of a group and returns it.
    QTableWidget *showGroup(uint gid)
    {
        // Group 0 is a valid argument too: its table lists the NDI source along with the cameras,
        // while the rig's first group has only Cam1 and Cam2.
        groupTables()->showGroupTable(int(gid));
        QCoreApplication::processEvents();
        ManagementProbe access(page);
        return access.table();
    }
    static int rowOf(QTableWidget *table, const QString &name)
    {
        // Column 1 holds the camera name. Looking rows up by name keeps a test independent of the
        // row order; -1 means no row has that name.
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 1) && table->item(row, 1)->text() == name)
                return row;
        return -1;
    }
    static QString text(QTableWidget *table, int row, int column)
    {
        QTableWidgetItem *item = table->item(row, column);
        // The marker separates a missing item from an item with empty text, which is what an
        // address-conflict row is expected to have.
        return item ? item->text() : QStringLiteral("<none>");
    }
    static QWidget *cellChild(QTableWidget *table, int row, int column)
    {
        QWidget *cell = table->cellWidget(row, column);
        // Buttons and switches sit inside a container widget with a layout, and the first layout
        // entry is the control itself. Null comes back for a cell without such a container; the
        // address label in column 2 is the cell widget itself and is read directly instead.
        if (!cell || !cell->layout() || cell->layout()->count() == 0)
            return nullptr;
        return cell->layout()->itemAt(0)->widget();
    }
    // Texts of every label of the next message box, which is then closed.
    // Closes the next firmware dialog with result once it runs (answering the
    // message boxes it may show first) and notes the devices it was given.
    void answerFirmwareDialog(int result, QList<int> *given, int *opened)
    {
        // Timer and clock are on the heap because they must outlive this call: it returns at once,
        // and the timer fires later inside the nested event loop of the dialog. The caller's given
        // and opened must stay alive until then.
        auto *timer = new QTimer;
        auto *clock = new QElapsedTimer;
        clock->start();
        QObject::connect(timer, &QTimer::timeout, [timer, clock, result, given, opened] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal->inherits("DialogShowMessage")) {
                static_cast<QDialog *>(modal)->reject();
                return;
            }
            auto *dialog = qobject_cast<DialogMultiFirmwareUpdate *>(modal);
            // Keeps polling until the firmware dialog is the active modal window. After 10 s it
            // gives up without touching opened, so the caller's count comparison fails.
            if (!dialog && clock->elapsed() < 10000)
                return;
            timer->stop();
            // The timer cannot be deleted directly from within its own timeout handler, hence
            // deleteLater. The clock has no such tie and goes at once.
            timer->deleteLater();
            delete clock;
            if (!dialog)
                return;
            // The counter adds up over several calls while the device list is replaced each time,
            // so a test can arm this twice with the same variables and expect 1, then 2.
            ++*opened;
            given->clear();
            for (const PTZDevice &device : dialog->deviceList())
                given->append(device.did);
            dialog->done(result);
        });
        timer->start(20);
    }

    void answerNextMessage(QStringList *texts)
    {
        // Collects only non-empty labels, so an icon label without text does not count. The texts
        // are stored before the box is rejected, and are complete once the blocking call that
        // opened it returns.
        whenModal("DialogShowMessage", [texts](QWidget *box) {
            for (QLabel *label : box->findChildren<QLabel *>())
                if (!label->text().isEmpty())
                    *texts << label->text();
            static_cast<QDialog *>(box)->reject();
        });
    }

private slots:
    void initTestCase()
    {
        // Created before the model opens and released only after the rig closes, so it covers
        // everything the rig does.
        stats = std::make_unique<StatsRig>();
        QVERIFY(rig.openModel(3));
        ndiDid = rig.model().addNdiSource(QStringLiteral("Studio NDI"));
        QVERIFY(ndiDid > 0);
        QVERIFY(rig.logIn());
    }
    void cleanupTestCase()
    {
        rig.close();
        stats.reset();
    }
    // Runs before every test and every data row, so the log counts in a test start from zero.
    void init() { capture.clear(); }
    void cleanup()
    {
        // Runs after every data row, also when a check failed. Logging in again undoes
        // logInUser(), so the next test starts with the default account unless it switches itself.
        rig.closePage();
        page = nullptr;
        QVERIFY(rig.logIn());
    }

    void cellsOfBothLayouts_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("resetIndent");
        QTest::addColumn<int>("rebootIndent");
        QTest::addColumn<int>("rowHeight");
        QTest::addColumn<int>("trackHeight");
        QTest::addColumn<QList<int>>("widths");
        // The widths cover columns 0 to 6 only; the eighth column, with the power switch, has its
        // width left unchecked.
        QTest::newRow("1080") << 1080 << 34 << 35 << 10 << 60 << 24
                              << QList<int>{70, 250, 250, 250, 165, 165, 165};
        QTest::newRow("720") << 720 << 23 << 23 << 5 << 37 << 16
                             << QList<int>{45, 160, 115, 110, 80, 115, 110};
    }
    void cellsOfBothLayouts()
    {
        QFETCH(int, resolution);
        QFETCH(int, side);
        QFETCH(int, resetIndent);
        QFETCH(int, rebootIndent);
        QFETCH(int, rowHeight);
        QFETCH(int, trackHeight);
        QFETCH(QList<int>, widths);
        openPage(resolution);
        QTableWidget *table = showGroup(uint(rig.firstGroup));
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->columnCount(), 8);
        QCOMPARE(table->horizontalHeaderItem(6)->text(), QStringLiteral("Reboot"));
        QVERIFY(table->verticalHeader()->isHidden());
        for (int column = 0; column < widths.size(); ++column)
            QCOMPARE(table->columnWidth(column), widths.at(column));
        QCOMPARE(table->rowHeight(0), rowHeight);
        // The first column is numbered from 1, so row 1 reads "2".
        QCOMPARE(text(table, 1, 0), QStringLiteral("2"));
        QCOMPARE(text(table, 0, 3), QStringLiteral("1.0.1"));
        QCOMPARE(text(table, 0, 4), QStringLiteral("On"));
        // Columns 5 and 6 are factory reset and reboot. Their containers have the same size, and
        // only the left margin and the picture differ.
        for (int column : {5, 6}) {
            QWidget *cell = table->cellWidget(0, column);
            QVERIFY(cell);
            QCOMPARE(cell->size(), QSize(150, rowHeight));
            QCOMPARE(cell->layout()->contentsMargins().left(), column == 5 ? resetIndent : rebootIndent);
            auto *label = qobject_cast<ClickableLabel *>(cellChild(table, 0, column));
            QVERIFY(label);
            QCOMPARE(label->size(), QSize(side, side));
            QVERIFY(label->isEnabled());
            // Each layout has its own picture folder: column 5 at 1080 must name
            // ":/picture/Picture/factory_reset.png", and at 720 the file of the same name under
            // the 720p root.
            const QString root = resolution == 1080 ? QStringLiteral(":/picture/Picture/")
                                                    : QStringLiteral(":/picture720p/Picture_720p/");
            const QString picture = column == 5 ? QStringLiteral("factory_reset") : QStringLiteral("reboot");
            QVERIFY(label->styleSheet().contains(root + picture + QStringLiteral(".png")));
            // Every picture the sheet names is in the resources.
            const QRegularExpression url(QStringLiteral("url\\(([^)]+)\\)"));
            // The expression captures what stands between the brackets of each url(...), and a
            // path that cannot be loaded gives a null QImage. A misspelt picture would otherwise
            // only show up as a blank button.
            auto it = url.globalMatch(label->styleSheet());
            while (it.hasNext()) {
                const QString path = it.next().captured(1);
                QVERIFY2(!QImage(path).isNull(), qPrintable(path));
            }
        }
        auto *control = qobject_cast<SwitchControl *>(cellChild(table, 0, 7));
        QVERIFY(control);
        QCOMPARE(control->trackHeight(), trackHeight);
        // resetDevices() set status 1, the one status for which the switch is expected to be on.
        QVERIFY(control->isToggled());
        QVERIFY(control->isEnabled());
    }

    void ndiAndConflictRows()
    {
        openPage();
        // Has to follow openPage(), whose reset clears the conflict flag, and precede showGroup(),
        // so that the table is first shown with the conflict in place.
        change(rig.dids.at(1), [](PTZDevice &d) { d.isIPConflict = true; });
        QTableWidget *table = showGroup(0);
        QVERIFY(table);
        const int ndi = rowOf(table, QStringLiteral("Studio NDI"));
        const int conflict = rowOf(table, QStringLiteral("Cam2"));
        const int normal = rowOf(table, QStringLiteral("Cam1"));
        QVERIFY(ndi >= 0 && conflict >= 0 && normal >= 0);

        // An NDI source has no firmware version or power state to show: fixed texts stand in for
        // both, and all three controls are disabled.
        QCOMPARE(text(table, ndi, 3), QStringLiteral("NDI"));
        QCOMPARE(text(table, ndi, 4), QStringLiteral("-"));
        auto *ndiSwitch = qobject_cast<SwitchControl *>(cellChild(table, ndi, 7));
        QVERIFY(ndiSwitch);
        QVERIFY(!ndiSwitch->isToggled());
        QVERIFY(!ndiSwitch->isEnabled());
        QVERIFY(!cellChild(table, ndi, 5)->isEnabled());
        QVERIFY(!cellChild(table, ndi, 6)->isEnabled());

        // Firmware and status stay blank although this camera has version 1.0.2 and status 1, so
        // the conflict takes precedence over the stored values.
        QCOMPARE(text(table, conflict, 3), QString());
        QCOMPARE(text(table, conflict, 4), QString());
        auto *address = qobject_cast<QLabel *>(table->cellWidget(conflict, 2));
        QVERIFY(address);
        QCOMPARE(address->text(), QStringLiteral("127.0.0.3"));
        QVERIFY(address->styleSheet().contains(QStringLiteral("background-color: red")));
        for (int column : {5, 6, 7})
            QVERIFY2(!cellChild(table, conflict, column)->isEnabled(), qPrintable(QString::number(column)));

        // The counter-check: a camera without a conflict in the same table keeps a plain address
        // and working controls, so the marking applies per row.
        auto *normalAddress = qobject_cast<QLabel *>(table->cellWidget(normal, 2));
        QVERIFY(!normalAddress->styleSheet().contains(QStringLiteral("red")));
        for (int column : {5, 6, 7})
            QVERIFY(cellChild(table, normal, column)->isEnabled());

        // The refresh keeps the rules.
        ManagementProbe(page).refresh();
        // A refresh rewrites the status texts, and both rows have status values that would read
        // differently if it skipped the NDI and conflict rules.
        QCOMPARE(text(table, ndi, 4), QStringLiteral("-"));
        QCOMPARE(text(table, conflict, 4), QString());
        QVERIFY(!cellChild(table, conflict, 7)->isEnabled());
    }

    void firmwareUploadTexts_data()
    {
        QTest::addColumn<int>("exeAgoSecs");
        QTest::addColumn<int>("doneAgoSecs");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("switchEnabled");
        // In the two time columns -1 means the time stays empty. The rows put each text on both
        // sides of its limit: an upload started 120 s ago still shows, one started 420 s ago does
        // not; a success shows at 300 s and is gone at 420 s.
        QTest::newRow("started 2 min ago") << 120 << -1 << 1 << "FW uploading" << false;
        // An upload that never reports back must not block the camera for good: after 7 minutes
        // the plain status returns and the switch can be used again.
        QTest::newRow("started 7 min ago, not done") << 420 << -1 << 1 << "On" << true;
        QTest::newRow("done 5 min ago") << -1 << 300 << 1 << "FW upload success" << false;
        QTest::newRow("done 7 min ago") << -1 << 420 << 1 << "On" << true;
        QTest::newRow("standby") << -1 << -1 << 2 << "Standby" << true;
        QTest::newRow("off") << -1 << -1 << 0 << "Off" << true;
    }
    void firmwareUploadTexts()
    {
        QFETCH(int, exeAgoSecs);
        QFETCH(int, doneAgoSecs);
        QFETCH(int, status);
        QFETCH(QString, expected);
        QFETCH(bool, switchEnabled);
        openPage();
        const QDateTime now = QDateTime::currentDateTime();
        // The edit runs before change() returns, so capturing the locals by reference is fine.
        // Times are stored as ISO text, the form the page has to parse.
        change(rig.dids.at(0), [&](PTZDevice &d) {
            d.status = status;
            if (exeAgoSecs >= 0)
                d.lastUpdateExeTime = now.addSecs(-exeAgoSecs).toString(Qt::ISODate);
            if (doneAgoSecs >= 0)
                d.lastUpdateDoneTime = now.addSecs(-doneAgoSecs).toString(Qt::ISODate);
        });
        QTableWidget *table = showGroup(uint(rig.firstGroup));
        QCOMPARE(text(table, 0, 4), expected);
        QCOMPARE(cellChild(table, 0, 7)->isEnabled(), switchEnabled);
        // The switch position follows the status alone: during "FW uploading" it is disabled but
        // still on, because the status is 1.
        QCOMPARE(qobject_cast<SwitchControl *>(cellChild(table, 0, 7))->isToggled(), status == 1);
    }

    void groupGrowsAndShrinks()
    {
        openPage();
        const uint gid = uint(rig.firstGroup);
        QTableWidget *table = showGroup(gid);
        ManagementProbe access(page);
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(access.resetLabels(gid).size(), 2);

        // Grows: Cam3 joins; the new row gets its widgets at the end.
        EditPTZGroupList groups;
        EditPTZDeviceList devices;
        QVERIFY(
            model()->modifyGroupOwnDevice(EditAdd, {PTZOrder(int(gid), rig.dids.at(2), 0)}, groups, devices));
        // Shows the same table object again after the membership changed, so existing rows are
        // reused and only the difference is added or removed.
        access.show(gid, table);
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(access.resetLabels(gid).size(), 3);
        QCOMPARE(access.rebootLabels(gid).size(), 3);
        QCOMPARE(access.switches(gid).size(), 3);
        QCOMPARE(text(table, 2, 1), QStringLiteral("Cam3"));
        QCOMPARE(text(table, 2, 0), QStringLiteral("3"));
        // The widget lists run parallel to the rows: entry 2 must be the very label in row 2, or a
        // click would be tied to the wrong camera.
        QCOMPARE(cellChild(table, 2, 5), access.resetLabels(gid).at(2));
        QCOMPARE(access.shown().size(), 3);

        // Shrinks: Cam1 and Cam3 leave; the widgets of the rows that went are deleted.
        QPointer<QWidget> lastReset = access.resetLabels(gid).at(2);
        QPointer<QWidget> lastSwitch = access.switches(gid).at(2);
        QVERIFY(model()->modifyGroupOwnDevice(
            EditDelete, {PTZOrder(int(gid), rig.dids.at(0), 0), PTZOrder(int(gid), rig.dids.at(2), 0)},
            groups, devices));
        access.show(gid, table);
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(access.resetLabels(gid).size(), 1);
        QCOMPARE(access.switches(gid).size(), 1);
        QVERIFY(lastReset.isNull());
        QVERIFY(lastSwitch.isNull());
        QCOMPARE(text(table, 0, 1), QStringLiteral("Cam2"));

        // Two more remaps; one click on the remaining row is one request for its camera.
        access.show(gid, table);
        // Repeated remaps are where a handler could get connected once more each time; one click
        // would then log several requests.
        access.show(gid, table);
        capture.clear();
        auto *reboot = qobject_cast<ClickableLabel *>(access.rebootLabels(gid).at(0));
        QVERIFY(reboot);
        // Every question of the next 3 s is answered "no" and counted.
        int questions = 0;
        QTimer answerer;
        // Runs inside the nested event loop of the question. It keeps polling after the first
        // answer, so a second question is counted too.
        QObject::connect(&answerer, &QTimer::timeout, [&questions] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && QByteArray(modal->metaObject()->className()) == "DialogShowYesNoMessage") {
                ++questions;
                static_cast<QDialog *>(modal)->done(91);
            }
        });
        answerer.start(20);
        emit reboot->clicked();
        QTRY_COMPARE_WITH_TIMEOUT(capture.count(QStringLiteral("Click Reboot,did=")), 1, 10000);
        // The wait above ends as soon as the first request is logged. These 3 s leave room for a
        // late duplicate before the same count is checked again.
        QTest::qWait(3000);
        answerer.stop();
        QCOMPARE(capture.count(QStringLiteral("Click Reboot,did=")), 1);
        // Cam2 has moved from row 1 to row 0, so the button in row 0 must now carry the second
        // camera's did and not that of the removed Cam1.
        QCOMPARE(capture.count(QStringLiteral("Click Reboot,did=[%1]").arg(rig.dids.at(1))), 1);
        QCOMPARE(questions, 1);

        // Put the group back for the other tests.
        QVERIFY(model()->modifyGroupOwnDevice(EditDelete, {PTZOrder(int(gid), rig.dids.at(1), 0)}, groups,
                                              devices));
        QVERIFY(model()->modifyGroupOwnDevice(
            EditAdd, {PTZOrder(int(gid), rig.dids.at(0), 0), PTZOrder(int(gid), rig.dids.at(1), 0)}, groups,
            devices));
    }

    void firmwareButtonByAccount()
    {
        openPage();
        auto *button = rig.widget<QToolButton>("toolButtonFrmwaveUpdate");
        QVERIFY(button);
        showGroup(uint(rig.firstGroup));
        QVERIFY(button->isEnabled());
        const int empty = rig.model().addGroup(QStringLiteral("Empty"), {});
        QVERIFY(empty > 0);
        // The page was opened before this group existed, so the stacked tables need the new list
        // and a rebuild before the group can be shown.
        groupTables()->setGroupList(model()->getPTZGroupList());
        groupTables()->rebuildGroupTables();
        showGroup(uint(empty));
        QVERIFY(!button->isEnabled());
        showGroup(uint(rig.firstGroup));
        QVERIFY(button->isEnabled());

        // The firmware dialog gets the shown devices; 22 shows the page again.
        QList<int> given;
        int opened = 0;
        // Leaves the management view first (index 0), so that index 2 afterwards can only come
        // from the dialog's result.
        page->showCamera();
        answerFirmwareDialog(DialogMultiFirmwareUpdate::ResultUpdated, &given, &opened);
        button->click();
        QCOMPARE(opened, 1);
        QList<int> expected;
        // The expected list comes from the model in its own order, and the list comparison is
        // sensitive to order as well as content.
        for (const PTZDevice &device : model()->getGroupPTZDeviceList(rig.firstGroup))
            expected << device.did;
        QCOMPARE(expected.size(), 2);
        QCOMPARE(given, expected);
        QCOMPARE(rig.widget<QStackedWidget>("stackedWidgetMain")->currentIndex(), 2);
        // 23: the page stays where it is.
        page->showCamera();
        answerFirmwareDialog(DialogMultiFirmwareUpdate::ResultNotUpdated, &given, &opened);
        // Calls the slot by name. Page and test share a thread, so the call is direct and returns
        // only after the dialog has closed.
        QMetaObject::invokeMethod(page, "updateMultiDeviceFirmware");
        QCOMPARE(opened, 2);
        QCOMPARE(rig.widget<QStackedWidget>("stackedWidgetMain")->currentIndex(), 0);
    }

    void ordinaryUserNeverGetsTheFirmwareButton()
    {
        // The user is switched before the page opens, so the page is built for that account from
        // the start.
        QVERIFY(logInUser());
        openPage();
        showGroup(uint(rig.firstGroup));
        // Two shown cameras rule out an empty group as the reason for the disabled button; what
        // remains is the account.
        QCOMPARE(ManagementProbe(page).shown().size(), 2);
        QVERIFY(!rig.widget<QToolButton>("toolButtonFrmwaveUpdate")->isEnabled());
    }

    void ordinaryUserIsRefusedEverything_data()
    {
        QTest::addColumn<QString>("action");
        // These are slot names called through the meta-object. Those beginning with "select" take
        // a camera's did, the others no argument, and the test chooses the call by that prefix.
        QTest::newRow("factory reset") << "selectManageDevice";
        QTest::newRow("reboot") << "selectAndShowReboot";
        QTest::newRow("power") << "selectAndSwitchPower";
        QTest::newRow("schedules") << "on_btnScheduling_clicked";
        QTest::newRow("notifications") << "on_btnSysNotifi_clicked";
        QTest::newRow("recording files") << "on_btnShowDialogRecodingFile_clicked";
        QTest::newRow("firmware") << "updateMultiDeviceFirmware";
    }
    void ordinaryUserIsRefusedEverything()
    {
        QFETCH(QString, action);
        QVERIFY(logInUser());
        openPage();
        capture.clear();
        QStringList texts;
        answerNextMessage(&texts);
        const QByteArray name = action.toLatin1();
        bool invoked = false;
        if (action.startsWith(QLatin1String("select")))
            invoked = QMetaObject::invokeMethod(page, name.constData(), Q_ARG(int, rig.dids.at(0)));
        else
            invoked = QMetaObject::invokeMethod(page, name.constData());
        // False here means no slot matches the name and arguments, so a renamed slot fails the
        // test instead of passing unnoticed.
        QVERIFY(invoked);
        // Exactly two texts, the title and the message; the call has returned, so the box is
        // already closed.
        QCOMPARE(texts.size(), 2);
        QVERIFY(texts.contains(QStringLiteral("Warning")));
        QVERIFY(texts.contains(QStringLiteral("Need administrator permission")));
        // Refused before the look-up: no usage event, nothing opened or sent.
        QCOMPARE(buttonEvents(capture), QStringList());
        QCOMPARE(capture.count(QStringLiteral("No this did")), 0);
        QCOMPARE(capture.count(QStringLiteral("press OK")), 0);
        QCOMPARE(capture.count(QStringLiteral("DialogMultiFirmwareUpdate::DialogMultiFirmwareUpdate ;")), 0);
        QVERIFY(capture.count(QStringLiteral("refused: aid=")) == 1);
    }

    // A user's factory-reset, reboot and power controls stay as an
    // administrator's (a click is answered with the refusal) and carry the
    // refusal as their tool tip, from the first build of the table, through a
    // status refresh and when the table is shown again. An administrator's
    // carry none.
    void rowActionsFollowTheAccount_data()
    {
        QTest::addColumn<bool>("user");
        QTest::addColumn<int>("resolution");
        for (int resolution : {1080, 720}) {
            QTest::addRow("administrator, %d", resolution) << false << resolution;
            QTest::addRow("user, %d", resolution) << true << resolution;
        }
    }
    void rowActionsFollowTheAccount()
    {
        QFETCH(bool, user);
        QFETCH(int, resolution);
        if (user)
            QVERIFY(logInUser());
        openPage(resolution);
        const QString reason = user ? QStringLiteral("Need administrator permission") : QString();
        // Collects every deviating cell instead of stopping at the first, so a single failure
        // message shows the whole pattern, with the stage put in front by the caller.
        const auto unlike = [&](QTableWidget *table) {
            QStringList faults;
            if (!table || table->rowCount() != 2)
                return QStringList{QStringLiteral("no table of two rows")};
            for (int row = 0; row < table->rowCount(); ++row) {
                for (int column : {5, 6, 7}) {
                    QWidget *control = cellChild(table, row, column);
                    const QString where = QStringLiteral("row %1 column %2").arg(row).arg(column);
                    if (!control)
                        faults << where + QStringLiteral(" missing");
                    else if (!control->isEnabled() || control->toolTip() != reason)
                        faults << where + QStringLiteral(" enabled=%1 tip=[%2]")
                                              .arg(control->isEnabled())
                                              .arg(control->toolTip());
                }
            }
            return faults;
        };
        QTableWidget *table = showGroup(uint(rig.firstGroup));
        QStringList faults = unlike(table);
        QVERIFY2(faults.isEmpty(), qPrintable("built: " + faults.join("; ")));
        ManagementProbe(page).refresh();
        faults = unlike(table);
        QVERIFY2(faults.isEmpty(), qPrintable("refreshed: " + faults.join("; ")));
        // Switching to group 0 and back makes the page show the first group's table a second time,
        // the third path on which the tool tips could get lost.
        showGroup(0);
        table = showGroup(uint(rig.firstGroup));
        faults = unlike(table);
        QVERIFY2(faults.isEmpty(), qPrintable("shown again: " + faults.join("; ")));
        // The administrator's buttons above the table: greyed for a user,
        // saying why.
        for (const char *name : {"btnScheduling", "btnSysNotifi", "btnShowDialogRecodingFile", "btnCruise",
                                 "toolButtonFrmwaveUpdate"}) {
            // The list mixes push buttons and a tool button, so the lookup uses their common base
            // class.
            auto *button = rig.widget<QAbstractButton>(name);
            QVERIFY2(button, name);
            QCOMPARE(button->isEnabled(), !user);
            QCOMPARE(button->toolTip(), reason);
        }
    }

    void administratorsButtonsOpenTheirDialogs_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("schedules") << "btnScheduling"
                                   << "DialogScheduling";
        QTest::newRow("notifications") << "btnSysNotifi"
                                       << "DialogSystemNotification";
        QTest::newRow("recording files") << "btnShowDialogRecodingFile"
                                         << "DialogRecordingFile";
    }
    void administratorsButtonsOpenTheirDialogs()
    {
        QFETCH(QString, button);
        QFETCH(QString, dialog);
        openPage();
        QStringList opened;
        QTimer closer;
        // The click below blocks while the dialog runs, and this timer fires within it. Every
        // modal window met is recorded, so an extra message box would make the list differ from
        // the one expected name.
        QObject::connect(&closer, &QTimer::timeout, [&opened] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                opened << QString::fromLatin1(modal->metaObject()->className());
                static_cast<QDialog *>(modal)->reject();
            }
        });
        closer.start(20);
        auto *pushButton = rig.widget<QPushButton>(button.toLatin1().constData());
        QVERIFY(pushButton);
        QVERIFY(pushButton->isEnabled());
        pushButton->click();
        closer.stop();
        QCOMPARE(opened, QStringList{dialog});
        QCOMPARE(capture.count(QStringLiteral("refused: aid=")), 0);
    }

    void busyTableSkipsUpdatesAtOnce()
    {
        openPage();
        QTableWidget *table = showGroup(uint(rig.firstGroup));
        ManagementProbe access(page);
        const int row = rowOf(table, QStringLiteral("Cam1"));
        QVERIFY(row >= 0);
        QCOMPARE(text(table, row, 4), QStringLiteral("On"));
        // A copy with status 2 that goes only into the page's cache, not the model, so the refresh
        // called below is what has to bring it into the table.
        PTZDevice device = stored(rig.dids.at(0));
        device.status = 2;
        // A nested event loop on this thread holds the lock: the update is skipped, not waited for.
        access.tableLock().lock();
        access.setDeviceInCache(device);
        access.refresh();
        access.show(uint(rig.firstGroup), table);
        access.tableLock().unlock();
        QCOMPARE(text(table, row, 4), QStringLiteral("On"));
        // At least two, one for refresh() and one for show(); an update arriving on its own may
        // add more.
        QVERIFY(capture.count(QStringLiteral("table busy, skipped")) >= 2);
        // The next refresh catches up.
        access.refresh();
        QCOMPARE(text(table, row, 4), QStringLiteral("Standby"));
        QVERIFY(!qobject_cast<SwitchControl *>(cellChild(table, row, 7))->isToggled());
    }

    void timerRefreshCatchesUpAfterSkippedUpdates()
    {
        openPage();
        QTableWidget *table = showGroup(uint(rig.firstGroup));
        ManagementProbe access(page);
        const int row = rowOf(table, QStringLiteral("Cam2"));
        QVERIFY(row >= 0);
        QTest::qWait(300); // notices of the set-up writes
        QCOMPARE(text(table, row, 4), QStringLiteral("On"));
        // The camera goes off while the table is busy: its notice finds the lock taken.
        access.tableLock().lock();
        change(rig.dids.at(1), [](PTZDevice &d) { d.status = 0; });
        // Waits in the event loop rather than sleeping, so the notice is delivered and meets the
        // lock while it is still held.
        QTest::qWait(500);
        access.tableLock().unlock();
        QCOMPARE(text(table, row, 4), QStringLiteral("On"));
        // The 5 s refresh of the shown page brings it in line.
        QTRY_COMPARE_WITH_TIMEOUT(text(table, row, 4), QStringLiteral("Off"), 10000);
        QVERIFY(!qobject_cast<SwitchControl *>(cellChild(table, row, 7))->isToggled());
    }
};

int main(int argc, char **argv)
{
    // Has to come before the QApplication is constructed, which is why main is written out. The
    // test object is made after the application and destroyed before it, so the rig never outlives
    // it.
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPageManagement test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpagemanagement.moc"
