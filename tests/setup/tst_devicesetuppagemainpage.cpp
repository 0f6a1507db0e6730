// The device page inside the real main page, which answers its requests
// checked against the logged-in account and applies them to the data model.
#include "DevicePageKit.h"
#include "SetupFrameKit.h"

#include <MainPageTestKit.h>

#include <DataHandler.h>
#include <DialogMainPage.h>
#include <DialogModifyDevice.h>
#include <DialogSortDeviceList.h>
#include <GroupStackedTable.h>
#include <GroupTableFrame.h>
#include <DeviceRowChecks.h>
#include <SetupDevicePage.h>
#include <StackedWidgetSetup.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <QToolButton>
#include <functional>

using namespace MainPageTestKit;
using DevicePageKit::ModalScript;

// Drives the setup window's device page inside a real main page and checks each outcome in the
// widgets, and in the stored data where that matters. Every test builds its own PageRig and opens
// the model before logging in and opening the page, so no state passes from one test to the next.
// A ModalScript created before a click records the message boxes and dialogs the click raises, and
// its onDialog hook finishes a dialog in the user's place.
class TestDeviceSetupPageMainPage : public QObject
{
    Q_OBJECT

private slots:
    void ordinaryUserForcedDelete();
    void administratorDeletesAndOrders();
    void administratorAddsToShownGroup();
    void pictures_data();
    void pictures();
};

// logIn(true) gives the ordinary account and logIn(false) the administrator. The disabled controls
// and the main page's own permission check are tested separately, so a refusal must come even when
// the widgets let the click through.
void TestDeviceSetupPageMainPage::ordinaryUserForcedDelete()
{
    PageRig rig;
    QVERIFY(rig.openModel());
    QVERIFY(rig.logIn(true));
    QVERIFY(rig.openPage());
    StackedWidgetSetup *setup = rig.setup();
    setup->refreshGroupTables(true, true);
    QCoreApplication::processEvents();
    QTableWidget *table = setup->devicePage()->deviceTable();
    QVERIFY(table);
    const int rows = table->rowCount();
    // Without a row the loop below would pass having checked nothing, and at(0) would be out of
    // range.
    QVERIFY(rows > 0);
    for (QCheckBox *box : setup->devicePage()->rowChecks()->rowBoxes())
        QVERIFY(!box->isEnabled());
    auto *remove = setup->findChild<QToolButton *>("toolButtonDeleteDevice");
    QVERIFY(!remove->isEnabled());
    // Forced past the disabled controls: the main page refuses.
    QCheckBox *box = setup->devicePage()->rowChecks()->rowBoxes().at(0);
    // QAbstractButton::click() does nothing on a disabled button, so both the box and the delete
    // button are enabled by hand before they are clicked.
    box->setEnabled(true);
    box->click();
    remove->setEnabled(true);
    ModalScript script;
    remove->click();
    // Two boxes in order: the question, then the refusal that follows its confirmation.
    QTRY_COMPARE(script.boxes.size(), 2);
    QVERIFY(script.boxes.at(0).startsWith("Delete Camera|Do you want to delete \n\nItem=[1] "));
    QCOMPARE(script.boxes.at(1), QString("Error|Need administrator permission"));
    // The refusal must leave both sides alone: the device can still be read from the model and the
    // table keeps its row count.
    PTZDevice stored;
    QVERIFY(rig.model().model()->getPTZDeviceData(rig.dids.at(0), stored));
    QCOMPARE(table->rowCount(), rows);
}

void TestDeviceSetupPageMainPage::administratorDeletesAndOrders()
{
    PageRig rig;
    QVERIFY(rig.openModel());
    QVERIFY(rig.logIn(false));
    QVERIFY(rig.openPage());
    StackedWidgetSetup *setup = rig.setup();
    setup->refreshGroupTables(true, true);
    QCoreApplication::processEvents();
    QTableWidget *table = setup->devicePage()->deviceTable();
    QVERIFY(table);
    const int rows = table->rowCount();
    // The operator's way: the page shown, a click on the row's box and on
    // Delete, the question answered with a click on OK; the main page's
    // answer rebuilds the table while the click is still on the stack.
    DialogMainPage *page = rig.page();
    // isVisible() is true only when every ancestor is shown too, so the window has to be exposed
    // and the setup page opened before the table can pass the check below.
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    QVERIFY(rig.clickLabel("labelSetupBtn"));
    QTRY_VERIFY(setup->devicePage()->deviceTable()->isVisible());
    QCheckBox *box = setup->devicePage()->rowChecks()->rowBoxes().at(0);
    DevicePageKit::clickCheckBox(box);
    QVERIFY(box->isChecked());
    QCoreApplication::processEvents();
    ModalScript script;
    // Closes the sort dialog with the result of a successful save without touching the order, so
    // only the page's handling of that result is exercised.
    script.onDialog = [](QDialog *dialog) { dialog->done(DialogSortDeviceList::ResultSaved); };
    DevicePageKit::clickButton(setup->findChild<QToolButton *>("toolButtonDeleteDevice"));
    // Just the question this time; a refusal would add a second box. The size is compared again at
    // the end to catch a box that arrives late.
    QTRY_COMPARE(script.boxes.size(), 1);
    PTZDevice stored;
    QVERIFY(!rig.model().model()->getPTZDeviceData(rig.dids.at(0), stored));
    // Rebuilt by the answer, nothing selected.
    QTRY_COMPARE(setup->devicePage()->deviceTable()->rowCount(), rows - 1);
    QCOMPARE(setup->devicePage()->getSelectedDeviceRow(), -1);
    QCOMPARE(setup->getDeviceList().size(), rows - 1);
    // The order of the shown list saved by the page; the main page follows the notice.
    setup->findChild<QToolButton *>("toolButtonSortDevice")->click();
    QTRY_COMPARE(script.dialogs, QStringList{"DialogSortDeviceList"});
    QCOMPARE(script.boxes.size(), 1);
    QCOMPARE(setup->devicePage()->deviceTable()->rowCount(), rows - 1);
}

void TestDeviceSetupPageMainPage::administratorAddsToShownGroup()
{
    PageRig rig;
    QVERIFY(rig.openModel());
    QVERIFY(rig.logIn(false));
    QVERIFY(rig.openPage());
    StackedWidgetSetup *setup = rig.setup();
    // 0 stands for "not found", which the check after the loop turns into a failure.
    int gid = 0;
    for (const PTZGroup &group : rig.model().model()->getPTZGroupList()) {
        if (group.groupName == QLatin1String("First"))
            gid = group.gid;
    }
    QVERIFY(gid > 0);
    setup->refreshGroupTables(true, true);
    setup->groupTables()->groupTableFrame()->selectGroupList(gid);
    QCoreApplication::processEvents();
    // Counted after the group is selected, so that the later members + 1 refers to this group and
    // not to the full list.
    const int members = setup->devicePage()->deviceTable()->rowCount();
    ModalScript script;
    script.onDialog = [](QDialog *dialog) {
        auto *device = qobject_cast<DialogModifyDevice *>(dialog);
        // Any other dialog is closed at once so that its modal loop cannot hang the test; its
        // recorded name then fails the comparison below.
        if (!device) {
            dialog->done(0);
            return;
        }
        // The names must match the dialog's object names exactly: findChild returns null
        // otherwise, and the result is used directly.
        auto field = [dialog](const char *name) {
            return dialog->findChild<QLineEdit *>(QLatin1String(name));
        };
        field("lineEditCameraName")->setText(QStringLiteral("Gallery"));
        field("lineEditCameraIP")->setText(QStringLiteral("10.20.30.50"));
        field("lineEditLoginAccount")->setText(QStringLiteral("admin"));
        field("lineEditCameraPassword")->setText(QStringLiteral("pw"));
        device->saveDevice();
    };
    // Add with a group shown: "Add New" from the list under the button.
    auto *combo = setup->findChild<QComboBox *>("comboBoxAddDevice");
    setup->findChild<QToolButton *>("toolButtonAddDevice")->click();
    // With a group shown the button only opens the list, so no dialog may have appeared yet.
    QVERIFY(script.dialogs.isEmpty());
    combo->hidePopup();
    // Hiding the popup chooses nothing, so the signal is emitted by hand for entry 0, as if the
    // user had picked it.
    emit combo->activated(0);
    QTRY_COMPARE(script.dialogs, QStringList{"DialogModifyDevice"});
    QVERIFY(script.boxes.isEmpty());
    // Stored in the shown group and shown in its rebuilt table.
    QTRY_COMPARE(setup->devicePage()->deviceTable()->rowCount(), members + 1);
    QCOMPARE(setup->devicePage()->shownGroupId(), uint(gid));
    QCOMPARE(setup->devicePage()->shownDeviceList().last().cameraName, QString("Gallery"));
}

// Each row runs pictures() once, with a fresh rig and its own output file.
void TestDeviceSetupPageMainPage::pictures_data()
{
    QTest::addColumn<int>("resolution");
    QTest::newRow("1080") << 1080;
    QTest::newRow("720") << 720;
}

// DEVICE_PAGE_GRAB_DIR=<folder> keeps pictures of the device page in the main
// window at both layouts: one row checked, a camera with an address conflict,
// an NDI source and a camera whose account the camera refused.
void TestDeviceSetupPageMainPage::pictures()
{
    QFETCH(int, resolution);
    const QString folder = qEnvironmentVariable("DEVICE_PAGE_GRAB_DIR");
    if (folder.isEmpty())
        QSKIP("DEVICE_PAGE_GRAB_DIR not set");
    PageRig rig;
    QVERIFY(rig.openModel(5));
    DataHandler *model = rig.model().model();
    // Reads the whole stored record, edits the copy and writes it back, so fields that the edit
    // leaves alone keep their stored values.
    auto change = [model](int did, const std::function<void(PTZDevice &)> &edit) {
        PTZDevice device;
        model->getPTZDeviceData(did, device);
        edit(device);
        model->updatePTZDeviceData(device);
    };
    QVERIFY(rig.logIn(false));
    DialogMainPage *page = rig.openPage(resolution);
    QVERIFY(page);
    page->resize(resolution == 1080 ? QSize(1920, 1040) : QSize(1280, 690));
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    QTest::mouseClick(rig.widget<QWidget>("labelSetupBtn"), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    StackedWidgetSetup *setup = rig.setup();
    // States the monitoring would learn from the cameras.
    change(rig.dids.at(0), [](PTZDevice &d) {
        d.status = 1;
        d.cameraModel = "BX-K100";
        d.hostNameType = 1;
        // The device's id makes the host name distinct: did 4 gives cam4.studio.lan.
        d.hostName = QStringLiteral("cam%1.studio.lan").arg(d.did);
        d.setAuthStatus(DEVICE_AUTH_SUCCESS, 0);
        d.remark = "Lobby, ceiling";
    });
    change(rig.dids.at(1), [](PTZDevice &d) {
        d.isIPConflict = true;
        d.status = 1;
        d.hostNameType = 1;
        d.hostName = QStringLiteral("cam%1.studio.lan").arg(d.did);
    });
    change(rig.dids.at(2), [](PTZDevice &d) {
        d.cameraModel = "NDI";
        d.hostNameType = 1;
        d.hostName = QStringLiteral("cam%1.studio.lan").arg(d.did);
        d.remark = "Studio";
    });
    change(rig.dids.at(3), [](PTZDevice &d) {
        d.status = 1;
        d.cameraModel = "BX-K100";
        d.hostNameType = 1;
        d.hostName = QStringLiteral("cam%1.studio.lan").arg(d.did);
        d.setAuthStatus(DEVICE_AUTH_FAIL, 0);
    });
    // The changes went straight into the model after the page was opened, so the tables are
    // rebuilt before the picture. The row is checked only afterwards, on a box belonging to the
    // rebuilt table.
    setup->refreshGroupTables(true, true);
    QCoreApplication::processEvents();
    setup->devicePage()->rowChecks()->rowBoxes().at(0)->click();
    QTest::qWait(200);
    // For resolution 720 the file is device-page-720.png. save() returns false if the folder does
    // not exist, which fails the test.
    QVERIFY(page->grab().save(QStringLiteral("%1/device-page-%2.png").arg(folder).arg(resolution)));
}

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TestDeviceSetupPageMainPage test;
    // qExec returns the number of failed tests, so the process exits with 0 only when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_devicesetuppagemainpage.moc"
