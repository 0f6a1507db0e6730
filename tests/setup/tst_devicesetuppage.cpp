// The device page of the setup area over the real data model (a fresh SQLite
// file): the tables and their cells, the row and header check boxes and the
// selection, the actions and their questions and requests (answered by
// SetupRequestResponder; a delete is asked for with mouse clicks on the rows'
// boxes and on Delete, and answered with a click on the question's button),
// the device order with a refusing trigger, the
// camera web page against a simulated camera, and the refresh of rows.
#include "DevicePageKit.h"
#include "SetupFrameKit.h"
#include "SetupRequestResponder.h"

#include <AppGlobals.h>
#include <CameraHttpServer.h>
#include <CgiUtil.h>
#include <CheckboxHeader.h>
#include <CustComboBox.h>
#include <DBManager.h>
#include <DataHandler.h>
#include <DeviceRowChecks.h>
#include <DeviceTableRows.h>
#include <DialogAddGroupDevice.h>
#include <DialogGroupAddModify.h>
#include <DialogModifyDevice.h>
#include <DialogModifyGroup.h>
#include <DialogNDIGroupEdit.h>
#include <DialogNDIManager.h>
#include <DialogShowMessage.h>
#include <DialogShowYesNoMessage.h>
#include <DialogSortDeviceList.h>
#include <DialogWebEngine.h>
#include <GroupStackedTable.h>
#include <GroupTableFrame.h>
#include <MsgHandler.h>
#include <NDIHandler.h>
#include <SetupDevicePage.h>
#include <SimCamera.h>
#include <StackedWidgetSetup.h>
#include <TableUtil.h>
#include <TemplateUtil.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMutex>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTranslator>

#include <functional>
#include <memory>

using namespace SetupFrameKit;
using DevicePageKit::ModalScript;

namespace {

// Type 0 gives the administrator with aid 1; anything else gives the guest with aid 2. The type is
// stored as passed, so accountOf(1) is the ordinary user that userAccount logs in.
PTZAccount accountOf(int type)
{
    PTZAccount account;
    account.aid = type == 0 ? 1 : 2;
    account.userName = type == 0 ? QStringLiteral("admin") : QStringLiteral("guest");
    account.type = type;
    return account;
}

// Messages posted on the bus (read on the bus thread while they are emitted).
class BusWatch
{
public:
    // A copy of the plain fields of one message. value is read from the data of a GroupOrder
    // message, where it is the group id, and stays 0 for other types.
    struct Seen
    {
        int wndUid;
        int msgType;
        int subMsgType;
        int value;
    };
    explicit BusWatch(MsgHandler *bus)
    {
        // The direct connection runs the lambda in the emitting thread, inside the emit, so data
        // is read while the sender still holds it. That thread can differ from the test's, which
        // is why seen is touched under the mutex.
        connection = QObject::connect(
            bus, &MsgHandler::msgStructNotify, bus,
            [this](MsgStruct &msg) {
                QMutexLocker lock(&mutex);
                int value = 0;
                // data is an untyped pointer, so the message type decides whether it may be read
                // as an int.
                if (msg.msgType == MsgKind::GroupOrder && msg.data)
                    value = *static_cast<int *>(msg.data);
                seen << Seen{msg.wndUid, msg.msgType, msg.subMsgType, value};
            },
            Qt::DirectConnection);
    }
    // The destructor body runs before the members are destroyed, so the link is cut while mutex
    // and seen still exist.
    ~BusWatch() { QObject::disconnect(connection); }
    // Returns a copy made under the lock. Messages can arrive after the action that caused them,
    // so callers poll this with QTRY_COMPARE before they take an entry out.
    QList<Seen> ofType(int msgType)
    {
        QMutexLocker lock(&mutex);
        QList<Seen> list;
        for (const Seen &s : qAsConst(seen)) {
            if (s.msgType == msgType)
                list << s;
        }
        return list;
    }

private:
    QMetaObject::Connection connection;
    QMutex mutex;
    QList<Seen> seen;
};

// Deletes a stored device (with its memberships) as the main page does.
bool deleteStored(DataHandler *model, int did)
{
    // The record is loaded first, so an unknown did returns false before any edit is tried.
    PTZDevice device;
    if (!model->getPTZDeviceData(did, device))
        return false;
    // editDevice takes these three lists for other kinds of edit as well; for a delete they are
    // passed empty and not read back here.
    EditGroupDeviceInfoList orders;
    EditPTZGroupList groups;
    EditPTZAccountList accounts;
    return model->editDevice(EditDelete, device, orders, groups, accounts);
}

// A cell without an item and a cell with empty text both give an empty string. Cells filled with a
// widget, such as the IP column, have to be read through cellWidget instead.
QString cellText(QTableWidget *table, int row, int column)
{
    QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

// Each test runs on a freshly opened model. The usual order is addDevices or addGroup, then
// setDevice, then makePage, which hands the model's lists to the page, then show, which selects a
// group and returns its table. Dialogs and message boxes are modal, so a ModalScript has to exist
// before the click that opens them.
class TestDeviceSetupPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void tableCells_data();
    void tableCells();
    void conflictAndNdiRows();
    void checkBoxesFollowSelection();
    void headerCheckBox();
    void addDevice_data();
    void addDevice();
    void addOverLimit();
    void deviceDialogResult_data();
    void deviceDialogResult();
    void deleteFromAllDevices_data();
    void deleteFromAllDevices();
    void deleteQuestionCancelsOnReturn();
    void removeTwoFromGroup();
    void tableAndListDisagree();
    void vanishedGroup();
    void deviceOrder_data();
    void deviceOrder();
    void columnResizesRefreshOnce();
    void goToWebOnCamera();
    void goToWebDeviceGone();
    void userAccount();
    void ndiManagerForAdministrator();
    void languageChange();
    void editAndRefreshOneDevice();
    void pageOnItsOwn_data();
    void pageOnItsOwn();

private:
    // Fresh model with these devices (name, ip); returns the dids.
    QList<int> addDevices(const QStringList &names);
    void makePage(int accountType = 0, int resolution = 1080);
    // Shows the table of gid (0: all devices) and lets the queued selection settle.
    QTableWidget *show(uint gid = 0);
    // Clicks the box by a direct call, which works on a page that was never shown. tickBox sends a
    // real mouse click and therefore shows the page first.
    void clickBox(int row);
    // The operator's way to a delete: the page shown, a click on the row's
    // box (where the box takes clicks), then a click on Delete.
    void tickBox(int row);
    void clickDelete();
    // Looks the button up by object name on the current page at each call, so it stays right after
    // makePage replaces the page. The name must exist, because callers use the result without a
    // null check.
    QToolButton *button(const char *name) { return page->findChild<QToolButton *>(QLatin1String(name)); }
    // Changes the stored record, not the page's copy. The tests call it before makePage so that
    // the page starts with the changed device.
    void setDevice(int did, const std::function<void(PTZDevice &)> &change);

    ModelRig model;
    // Created without a parent, so the test owns it; makePage and cleanup delete it.
    StackedWidgetSetup *page = nullptr;
    // The value of the global appResolution before the test, which makePage overwrites and cleanup
    // puts back.
    int previousResolution = 1080;
};

void TestDeviceSetupPage::initTestCase()
{
    // Shorter intervals for the default CgiUtil timing, so that waiting for requests to end costs
    // little. They are set here because initTestCase runs before the first test.
    CgiUtil::Timing timing;
    timing.cleanupIntervalMs = 50;
    timing.timeoutTickMs = 100;
    CgiUtil::setDefaultTiming(timing);
}

void TestDeviceSetupPage::cleanupTestCase() {}

void TestDeviceSetupPage::init()
{
    // Saved before anything can fail, since cleanup writes it back even when a test stops halfway.
    previousResolution = appResolution;
    // When init fails, Qt Test skips the test function, so no test runs without an open model.
    QVERIFY(model.open());
}

void TestDeviceSetupPage::cleanup()
{
    // The page works on the model and so goes first. The null afterwards lets the next makePage
    // delete the pointer again without harm.
    delete page;
    page = nullptr;
    model.close();
    appResolution = previousResolution;
    // Only the two web page tests set this flag. Clearing it here also covers a test that returned
    // early on a failed check.
    mainPageActive = false;
}

QList<int> TestDeviceSetupPage::addDevices(const QStringList &names)
{
    QList<int> dids;
    for (int i = 0; i < names.size(); ++i)
        dids << model.addDevice(names.at(i), QStringLiteral("127.0.1.%1").arg(i + 1));
    return dids;
}

void TestDeviceSetupPage::makePage(int accountType, int resolution)
{
    // A test may call makePage again; the earlier page, and table pointers taken from it, are gone
    // after this.
    delete page;
    // Set before the page is constructed, so that the constructor already finds the wanted
    // resolution.
    appResolution = resolution;
    page = new StackedWidgetSetup(nullptr);
    page->resize(resolution == 1080 ? 1840 : 1226, resolution == 1080 ? 860 : 572);
    // Both accounts are in the list whichever one is logged in; accountType only picks the current
    // one.
    page->setSetupData({accountOf(0), accountOf(1)}, accountOf(accountType),
                       model.model()->getPTZDeviceList(), model.model()->getPTZGroupList());
    page->initSystemPage();
}

QTableWidget *TestDeviceSetupPage::show(uint gid)
{
    // The group list is rebuilt before the selection, so that a group just added to the model can
    // be selected by its id.
    page->groupTables()->rebuildGroupTables();
    page->groupTables()->groupTableFrame()->selectGroupList(int(gid));
    // Parts of the selection are queued, so the events have to run before the boxes, header and
    // buttons are in step.
    QCoreApplication::processEvents();
    // Asked for after the switch, because the page returns the table it shows at that moment.
    return page->devicePage()->deviceTable();
}

void TestDeviceSetupPage::clickBox(int row)
{
    // click() toggles the box and emits its clicked signal, but does nothing on a disabled box.
    // The row must be one that has a box.
    page->devicePage()->rowChecks()->rowBoxes().at(row)->click();
    QCoreApplication::processEvents();
}

void TestDeviceSetupPage::tickBox(int row)
{
    // Mouse events need an exposed window. A failed check in a helper returns only from the
    // helper; the failure is recorded, but the calling test goes on.
    if (!page->isVisible()) {
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
    }
    QCheckBox *box = page->devicePage()->rowChecks()->rowBoxes().at(row);
    // The state before is compared with the state after, so a click that lands beside the box
    // fails here and not in some later check. It also holds when the click clears a box.
    const bool before = box->isChecked();
    DevicePageKit::clickCheckBox(box);
    QCOMPARE(box->isChecked(), !before);
    QCoreApplication::processEvents();
}

void TestDeviceSetupPage::clickDelete()
{
    QToolButton *remove = button("toolButtonDeleteDevice");
    // The button is visible only once the page is, so a tickBox has to come before this call.
    QVERIFY(remove->isVisible());
    DevicePageKit::clickButton(remove);
}

void TestDeviceSetupPage::setDevice(int did, const std::function<void(PTZDevice &)> &change)
{
    // The whole record is loaded, changed and written back, so the fields that the callback leaves
    // alone keep their stored values.
    PTZDevice device;
    QVERIFY(model.model()->getPTZDeviceData(did, device));
    change(device);
    QVERIFY(model.model()->updatePTZDeviceData(device));
}

void TestDeviceSetupPage::tableCells_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("devices");
    // Without devices the header box must not be checkable, and the loop over the rows checks
    // nothing.
    QTest::newRow("1080, none") << 1080 << 0;
    QTest::newRow("1080, one") << 1080 << 1;
    QTest::newRow("720, sixteen") << 720 << 16;
    // 256 is the maximum that the error text in addOverLimit names; the table has to hold all of
    // them.
    QTest::newRow("1080, the limit") << 1080 << 256;
}

void TestDeviceSetupPage::tableCells()
{
    QFETCH(int, resolution);
    QFETCH(int, devices);
    QStringList names;
    for (int i = 0; i < devices; ++i)
        names << QStringLiteral("Cam <i>%1</i>").arg(i + 1);
    const QList<int> dids = addDevices(names);
    makePage(0, resolution);
    QTableWidget *table = show();
    QVERIFY(table);
    QCOMPARE(page->devicePage()->shownGroupId(), 0u);
    // Columns read by these tests: 1 row number, 2 name, 3 IP label, 4 model, 6 status and 7
    // remark.
    QCOMPARE(table->columnCount(), 8);
    QCOMPARE(table->rowCount(), devices);
    QCOMPARE(page->devicePage()->rowChecks()->rowBoxes().size(), devices);
    QCOMPARE(table->model()->headerData(7, Qt::Horizontal).toString(), QString("Remark"));
    QCOMPARE(table->model()->headerData(3, Qt::Horizontal).toString(), QString("IP Info."));
    // The cast gives null for a plain QHeaderView, so this also proves that the table got its
    // check box header.
    auto *header = qobject_cast<CheckboxHeader *>(table->horizontalHeader());
    QVERIFY(header);
    // Headers are kept by group id, and 0 is the id of All Devices.
    QCOMPARE(header, page->devicePage()->rowChecks()->existingHeader(0));
    QCOMPARE(header->isCheckable(), devices > 0);
    const QList<int> widths = DeviceTableRows::deviceColumnWidths(resolution);
    // Seven of the eight columns are compared; the last one, Remark, is left out.
    for (int column = 0; column < 7; ++column)
        QCOMPARE(table->columnWidth(column), widths.at(column));
    QCOMPARE(table->selectionMode(), QAbstractItemView::MultiSelection);
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    for (int row = 0; row < devices; ++row) {
        QCOMPARE(table->rowHeight(row), resolution == 1080 ? 60 : 37);
        QCOMPARE(cellText(table, row, 1), QString::number(row + 1));
        // Markup stays text.
        QCOMPARE(cellText(table, row, 2), names.at(row));
        auto *ip = qobject_cast<QLabel *>(table->cellWidget(row, 3));
        QVERIFY(ip);
        QCOMPARE(ip->text(), QStringLiteral("127.0.1.%1").arg(row + 1));
        // A QLabel guesses its format from the text by default, so the format itself is checked
        // and not just the text.
        QCOMPARE(ip->textFormat(), Qt::PlainText);
        QCOMPARE(cellText(table, row, 6), QString("Off"));
        QVERIFY(!page->devicePage()->rowChecks()->rowBoxes().at(row)->isChecked());
        QVERIFY(page->devicePage()->rowChecks()->rowBoxes().at(row)->isEnabled());
    }
    QCOMPARE(page->devicePage()->shownDeviceList().size(), dids.size());
    // Shown again: rewritten in place, the same boxes.
    const QList<QCheckBox *> boxes = page->devicePage()->rowChecks()->rowBoxes();
    show();
    // The lists compare as pointers, row by row, so a box that was replaced by an equal one would
    // fail.
    QCOMPARE(page->devicePage()->rowChecks()->rowBoxes(), boxes);
}

void TestDeviceSetupPage::conflictAndNdiRows()
{
    const QList<int> dids = addDevices({"Conflict", "Ndi"});
    // This device is online and has a model, yet its model and status cells are expected to be
    // empty below: the address conflict takes precedence over both.
    setDevice(dids[0], [](PTZDevice &d) {
        d.isIPConflict = true;
        d.status = 1;
        d.cameraModel = "BX-K100";
        d.hostNameType = USE_IP_MODE;
        d.remark = "r";
    });
    setDevice(dids[1], [](PTZDevice &d) {
        d.cameraModel = "NDI";
        d.status = 0;
        // languageChange leaves this mode unset on its first device and finds "Unknown IP Info."
        // before the remark there; here the remark has to appear alone.
        d.hostNameType = USE_IP_MODE;
        d.remark = "studio";
    });
    makePage();
    QTableWidget *table = show();
    QCOMPARE(table->cellWidget(0, 3)->styleSheet(), TableUtil::labelSheet(TableUtil::LabelConflict));
    QCOMPARE(table->cellWidget(1, 3)->styleSheet(), TableUtil::labelSheet(TableUtil::LabelNormal));
    QCOMPARE(cellText(table, 0, 4), QString());
    QCOMPARE(cellText(table, 0, 6), QString());
    // The conflict text goes before the stored remark "r" and does not replace it.
    QCOMPARE(cellText(table, 0, 7), QString("(IP Conflict) r"));
    QCOMPARE(cellText(table, 1, 4), QString("NDI"));
    // The status cell of an NDI source shows a dash, where an ordinary device with status 0 shows
    // "Off".
    QCOMPARE(cellText(table, 1, 6), QString("-"));
    QCOMPARE(cellText(table, 1, 7), QString("studio"));
    // The NDI source is offered its web page although it is off; the conflict device is not.
    clickBox(1);
    QVERIFY(button("toolButtonSetupDevice")->isEnabled());
    // Clears row 1 before row 0 is checked. With two rows checked, Edit and Setup are disabled
    // anyway, and the check on the conflict device would prove nothing.
    clickBox(1);
    clickBox(0);
    QVERIFY(button("toolButtonEditDevice")->isEnabled());
    QVERIFY(!button("toolButtonSetupDevice")->isEnabled());
}

void TestDeviceSetupPage::checkBoxesFollowSelection()
{
    const QList<int> dids = addDevices({"A", "B", "C"});
    // Online and with a model, so that the number of checked rows alone decides whether Setup is
    // enabled.
    for (int did : dids)
        setDevice(did, [](PTZDevice &d) {
            d.status = 1;
            d.cameraModel = "BX-K100";
        });
    makePage();
    QTableWidget *table = show();
    QVERIFY(!button("toolButtonDeleteDevice")->isEnabled());
    clickBox(1);
    QTRY_COMPARE(table->selectionModel()->selectedRows().size(), 1);
    QVERIFY(table->selectionModel()->isRowSelected(1, QModelIndex()));
    QVERIFY(button("toolButtonEditDevice")->isEnabled());
    QVERIFY(button("toolButtonDeleteDevice")->isEnabled());
    QVERIFY(button("toolButtonSetupDevice")->isEnabled());
    // The row is given only while exactly one is selected. With rows 1 and 2 checked the result
    // below is -1.
    QCOMPARE(page->devicePage()->getSelectedDeviceRow(), 1);
    clickBox(2);
    QCOMPARE(table->selectionModel()->selectedRows().size(), 2);
    // Edit and Setup work on one device, while Delete accepts several.
    QVERIFY(!button("toolButtonEditDevice")->isEnabled());
    QVERIFY(!button("toolButtonSetupDevice")->isEnabled());
    QVERIFY(button("toolButtonDeleteDevice")->isEnabled());
    QCOMPARE(page->devicePage()->getSelectedDeviceRow(), -1);
    // The other way round: a selected row checks its box (queued).
    table->setCurrentCell(0, 0);
    QTRY_VERIFY(page->devicePage()->rowChecks()->rowBoxes().at(0)->isChecked());
    // Rows 1 and 2 are still checked from the clicks, so row 0 makes it three of three and the
    // header box becomes checked.
    QVERIFY(page->devicePage()->rowChecks()->existingHeader(0)->isChecked());
    // Takes only row 2 out of the selection. Rows 0 and 1 stay, and two of three is enough to
    // clear the header box.
    table->setCurrentCell(2, 0, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    QTRY_VERIFY(!page->devicePage()->rowChecks()->rowBoxes().at(2)->isChecked());
    QVERIFY(!page->devicePage()->rowChecks()->existingHeader(0)->isChecked());
}

void TestDeviceSetupPage::headerCheckBox()
{
    addDevices({"A", "B", "C"});
    makePage();
    QTableWidget *table = show();
    CheckboxHeader *header = page->devicePage()->rowChecks()->existingHeader(0);
    // Emitting the header's signal takes the same path as a click on it, without having to find
    // its box on screen.
    emit header->checkStausChange(true);
    QCoreApplication::processEvents();
    for (QCheckBox *box : page->devicePage()->rowChecks()->rowBoxes())
        QVERIFY(box->isChecked());
    // The boxes and the selection must agree, since Delete is enabled by what is selected.
    QCOMPARE(table->selectionModel()->selectedRows().size(), 3);
    QVERIFY(button("toolButtonDeleteDevice")->isEnabled());
    emit header->checkStausChange(false);
    QCoreApplication::processEvents();
    for (QCheckBox *box : page->devicePage()->rowChecks()->rowBoxes())
        QVERIFY(!box->isChecked());
    QCOMPARE(table->selectionModel()->selectedRows().size(), 0);
    QVERIFY(!button("toolButtonDeleteDevice")->isEnabled());
}

void TestDeviceSetupPage::addDevice_data()
{
    QTest::addColumn<bool>("inGroup");
    QTest::newRow("group shown") << true;
    QTest::newRow("all devices") << false;
}

void TestDeviceSetupPage::addDevice()
{
    QFETCH(bool, inGroup);
    const QList<int> dids = addDevices({"A"});
    // An empty second group, there to show that the dialog marks the shown group alone: with Hall
    // shown, the count of checked group boxes must be 1, not 2.
    const int gidOther = model.addGroup("Other", {});
    const int gid = model.addGroup("Hall", dids);
    QVERIFY(gid > 0 && gidOther > 0);
    makePage();
    show(inGroup ? uint(gid) : 0u);
    // isVisible() on the drop-down list is true only if its window is shown as well.
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    ModalScript script;
    QStringList checkedGroups;
    // Runs while the modal dialog is open. It notes which group boxes are checked and closes the
    // dialog, without which the click would not return.
    script.onDialog = [&](QDialog *dialog) {
        if (auto *device = qobject_cast<DialogModifyDevice *>(dialog)) {
            for (QCheckBox *box : device->groupBoxes()) {
                if (box->isChecked())
                    checkedGroups << box->objectName();
            }
        }
        dialog->done(0);
    };
    auto *combo = page->findChild<CustComboBox *>("comboBoxAddDevice");
    button("toolButtonAddDevice")->click();
    QCoreApplication::processEvents();
    if (inGroup) {
        // The list drops under Add; no dialog yet.
        QVERIFY(combo->view()->isVisible());
        QVERIFY(script.dialogs.isEmpty());
        combo->hidePopup();
        // Choosing from the list is done by emitting its signal: entry 0 opens the dialog for a
        // new device, entry 1 further down the one for existing devices.
        emit combo->activated(0);
    }
    QTRY_COMPARE(script.dialogs, QStringList{"DialogModifyDevice"});
    QCOMPARE(checkedGroups.size(), inGroup ? 1 : 0);
    // The mark that Add came from the menu must be gone once the dialog has closed, or the next
    // Add would start with it.
    QVERIFY(!page->devicePage()->isAddFromMenu());
    // The -1 inside remains if no DialogAddGroupDevice came up, so the comparison with gid then
    // fails.
    if (inGroup) {
        // "From Existing List" for the shown group.
        int dialogGroup = -1;
        script.onDialog = [&](QDialog *dialog) {
            if (auto *add = qobject_cast<DialogAddGroupDevice *>(dialog))
                dialogGroup = add->getGroupId();
            dialog->done(0);
        };
        emit combo->activated(1);
        QTRY_COMPARE(script.dialogs.size(), 2);
        QCOMPARE(script.dialogs.last(), QString("DialogAddGroupDevice"));
        QCOMPARE(dialogGroup, gid);
    }
}

void TestDeviceSetupPage::addOverLimit()
{
    makePage();
    // The limit is tested on the page's own list, which is given to setSetupData directly; nothing
    // is stored in the model.
    DeviceList many;
    for (int i = 0; i < 256; ++i) {
        PTZDevice device;
        device.did = i + 1;
        many << device;
    }
    page->setSetupData({accountOf(0)}, accountOf(0), many, {});
    show();
    ModalScript script;
    button("toolButtonAddDevice")->click();
    QTRY_COMPARE(script.boxes.size(), 1);
    // A box is recorded as its title and its text with a bar between them.
    QCOMPARE(script.boxes.first(),
             QString("Error|The number of devices exceeds the maximum number supported (max. 256)."));
    QVERIFY(script.dialogs.isEmpty());
    // One fewer: the dialog opens.
    many.removeLast();
    // Passing the list again is enough, without another show(), because the check looks at the
    // page's list. This gives both sides of the limit: 256 devices are refused and 255 let the
    // dialog open.
    page->setSetupData({accountOf(0)}, accountOf(0), many, {});
    button("toolButtonAddDevice")->click();
    QTRY_COMPARE(script.dialogs, QStringList{"DialogModifyDevice"});
}

void TestDeviceSetupPage::deviceDialogResult_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("rebuilt");
    QTest::newRow("cancelled") << 42 << false;
    QTest::newRow("closed") << 0 << false;
    // Of the three results only 40 rebuilds the tables; 42 and 0 must leave them alone.
    QTest::newRow("stored") << 40 << true;
}

void TestDeviceSetupPage::deviceDialogResult()
{
    QFETCH(int, result);
    QFETCH(bool, rebuilt);
    addDevices({"A"});
    makePage();
    show();
    // Created after show(), so that it counts only what the dialog's result sets off.
    QSignalSpy shows(page->groupTables(), &GroupStackedTable::showTable);
    ModalScript script;
    script.onDialog = [result](QDialog *dialog) { dialog->done(result); };
    TestLogCapture capture;
    button("toolButtonAddDevice")->click();
    QTRY_COMPARE(script.dialogs.size(), 1);
    QCOMPARE(shows.count(), rebuilt ? 1 : 0);
    // The result is logged in each of the three cases, also when nothing is rebuilt.
    QVERIFY(linesAt(capture, 4)
                .contains(QStringLiteral("[StackedWidgetSetup::addDevice]resultAddDevice=[%1]").arg(result)));
}

void TestDeviceSetupPage::deleteFromAllDevices_data()
{
    // This is the answer to the request, not to the question. The question is confirmed in both
    // rows, so one request goes out either way.
    QTest::addColumn<bool>("accepted");
    QTest::newRow("refused") << false;
    QTest::newRow("accepted") << true;
}

void TestDeviceSetupPage::deleteFromAllDevices()
{
    QFETCH(bool, accepted);
    const QList<int> dids = addDevices({"Hall", "Desk", "Lobby"});
    makePage();
    QTableWidget *table = show();
    SetupRequestResponder responder(page);
    // The text of a refusal has to come back to the user: it is the second box, "Error|Device is
    // busy", checked below.
    responder.setDefaultAnswer(accepted, accepted ? QString() : QString("Device is busy"));
    // Does the main page's part and deletes the device in the model, so that the refresh after an
    // accepted request finds two devices instead of three.
    responder.setApply([this](SetupRequestResponder::Request &request, MsgStruct &) {
        PTZDevice device = request.device;
        if (request.msg.msgType == MsgKind::DeviceEdit && request.msg.subMsgType == EditDelete)
            deleteStored(model.model(), device.did);
    });
    tickBox(2);
    QCOMPARE(page->devicePage()->getSelectedDeviceRow(), 2);
    ModalScript script;
    clickDelete();
    // At least one and not exactly one, because after a refusal the error box may already have
    // followed the question.
    QTRY_VERIFY(script.boxes.size() >= 1);
    QCOMPARE(script.boxes.first(),
             QString("Delete Camera|Do you want to delete \n\nItem=[3] \nCamera name=[Lobby]"));
    QCOMPARE(responder.requestCount(), 1);
    const SetupRequestResponder::Request request = responder.requests().first();
    // The raw numbers are compared and not the named constants, so a change in the numbering is
    // noticed here.
    QCOMPARE(request.msg.wndUid, 21);
    QCOMPARE(request.msg.msgType, 1);
    QCOMPARE(request.msg.subMsgType, 2);
    QCOMPARE(request.device.did, dids[2]);
    if (accepted) {
        QCOMPARE(script.boxes.size(), 1);
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(page->devicePage()->getSelectedDeviceRow(), -1);
    } else {
        // A refusal keeps the row and its tick, so the user can try again; acceptance leaves
        // nothing selected.
        QTRY_COMPARE(script.boxes.size(), 2);
        QCOMPARE(script.boxes.at(1), QString("Error|Device is busy"));
        QCOMPARE(table->rowCount(), 3);
        QVERIFY(page->devicePage()->rowChecks()->rowBoxes().at(2)->isChecked());
    }
}

// The delete question opens with Cancel as its default, holding the focus: a
// stray Return cancels, and no delete is asked of the main page.
void TestDeviceSetupPage::deleteQuestionCancelsOnReturn()
{
    addDevices({"Hall", "Desk", "Lobby"});
    makePage();
    QTableWidget *table = show();
    SetupRequestResponder responder(page);
    tickBox(2);
    ModalScript script;
    // The script presses Return in the question instead of clicking one of its buttons.
    script.returnOnQuestions = true;
    clickDelete();
    QTRY_COMPARE(script.returns.size(), 1);
    QCOMPARE(script.boxes.first(),
             QString("Delete Camera|Do you want to delete \n\nItem=[3] \nCamera name=[Lobby]"));
    // Names Cancel twice, for the default button and for the focus, and tells that the key closed
    // the box.
    QCOMPARE(script.returns.first(), QString("toolButtonCancel|toolButtonCancel|closed"));
    // A count of 0 is true at once, so polling would prove nothing. The wait gives a late request
    // time to arrive.
    QTest::qWait(100);
    QCOMPARE(responder.requestCount(), 0);
    QCOMPARE(table->rowCount(), 3);
}

void TestDeviceSetupPage::removeTwoFromGroup()
{
    const QList<int> dids = addDevices({"A", "B", "C"});
    const int gid = model.addGroup("Hall", dids);
    makePage();
    show(uint(gid));
    QCOMPARE(page->devicePage()->shownGroupId(), uint(gid));
    SetupRequestResponder responder(page);
    // Rows 0 and 2 are not neighbours, so a range taken from first to last would wrongly include
    // B. The question counts rows from 1 and names items 1 and 3.
    tickBox(0);
    tickBox(2);
    ModalScript script;
    script.answerYes = false;
    TestLogCapture capture;
    clickDelete();
    QTRY_COMPARE(script.boxes.size(), 1);
    QCOMPARE(script.boxes.first(), QString("Delete Camera|Do you want to delete \n\nItem:[1] Camera name:[A] "
                                           "\nItem:[3] Camera name:[C] \nfrom Group:[Hall] \n"));
    // Answered with No, the question sends nothing. The ticks stay, which is why the second
    // clickDelete needs no new ones.
    QCOMPARE(responder.requestCount(), 0);
    script.answerYes = true;
    clickDelete();
    QTRY_COMPARE(script.boxes.size(), 2);
    QCOMPARE(responder.requestCount(), 1);
    const SetupRequestResponder::Request request = responder.requests().first();
    QCOMPARE(request.msg.wndUid, 21);
    // The message type depends on what is deleted: 5 for memberships of a group, 8 for several
    // devices from All Devices, and 1 for a single device, as in deleteFromAllDevices.
    QCOMPARE(request.msg.msgType, 5);
    QCOMPARE(request.msg.subMsgType, 2);
    QCOMPARE(request.members.size(), 2);
    QCOMPARE(request.members.at(0), GroupDeviceInfo(gid, dids[0]));
    QCOMPARE(request.members.at(1), GroupDeviceInfo(gid, dids[2]));
    // One device: the "=[..]" form with the group's name.
    responder.clear();
    // No apply callback is set in this test, so the model still has all three members and row 1 is
    // B again. Showing the group anew also drops the earlier ticks; otherwise the question would
    // list more than one item.
    show(uint(gid));
    tickBox(1);
    clickDelete();
    QTRY_COMPARE(script.boxes.size(), 3);
    QCOMPARE(
        script.boxes.last(),
        QString("Delete Camera|Do you want to delete \n\nItem=[2] \nCamera name=[B] \nfrom Group[Hall] \n"));
    QCOMPARE(responder.requests().first().members, QList<GroupDeviceInfo>{GroupDeviceInfo(gid, dids[1])});
    // Several from All Devices: one msgType-8 list.
    responder.clear();
    show(0);
    tickBox(0);
    tickBox(1);
    clickDelete();
    QTRY_COMPARE(script.boxes.size(), 4);
    QCOMPARE(responder.requestCount(), 1);
    QCOMPARE(responder.requests().first().msg.msgType, 8);
    QCOMPARE(responder.requests().first().deviceList.size(), 2);
}

void TestDeviceSetupPage::tableAndListDisagree()
{
    addDevices({"A"});
    makePage();
    QTableWidget *table = show();
    // A row the list does not have.
    table->setRowCount(2);
    // The row needs an item to count as selected, as selectionByRows shows for DeviceRowChecks.
    table->setItem(1, 1, new QTableWidgetItem("2"));
    table->setCurrentCell(1, 0);
    ModalScript script;
    // click() does nothing on a disabled button, so it is enabled by force to reach the slot. Row
    // 1 lies beyond the list of one device and must end in the warning.
    page->findChild<QToolButton *>("toolButtonEditDevice")->setEnabled(true);
    button("toolButtonEditDevice")->click();
    QTRY_COMPARE(script.boxes, QStringList{"Warning|Fetch database error."});
    button("toolButtonSetupDevice")->setEnabled(true);
    button("toolButtonSetupDevice")->click();
    QTRY_COMPARE(script.boxes.size(), 2);
    QCOMPARE(script.boxes.last(), QString("Warning|Fetch database error."));
    QVERIFY(script.dialogs.isEmpty());
}

void TestDeviceSetupPage::vanishedGroup()
{
    const QList<int> dids = addDevices({"A"});
    // The group exists both in the model and in the group tables; later only the page's own list
    // is emptied, so that the id of the shown group can no longer be found there.
    const int gid = model.addGroup("Hall", dids);
    makePage();
    show(uint(gid));
    tickBox(0);
    // The page's copy loses the group (the group tables are not told).
    page->setSetupData({accountOf(0)}, accountOf(0), page->getDeviceList(), {});
    SetupRequestResponder responder(page);
    ModalScript script;
    TestLogCapture capture;
    clickDelete();
    // The warning is the only box, so the group is looked up before the question is asked.
    QTRY_COMPARE(script.boxes, QStringList{"Warning|Fetch database error."});
    QCOMPARE(responder.requestCount(), 0);
    QVERIFY(linesAt(capture, 3)
                .contains(QStringLiteral("[StackedWidgetSetup::deleteGroupDevice]get showGroupIndex error! "
                                         "showGroupIndex=[%1] grupSize=[0]")
                              .arg(gid)));
}

void TestDeviceSetupPage::deviceOrder_data()
{
    QTest::addColumn<bool>("refuseOne");
    QTest::newRow("all stored") << false;
    QTest::newRow("one refused by the database") << true;
}

void TestDeviceSetupPage::deviceOrder()
{
    QFETCH(bool, refuseOne);
    const QList<int> dids = addDevices({"A", "B", "C"});
    const int gid = model.addGroup("Hall", dids);
    // A second connection to the same file: a log of order writes and, when
    // asked, a trigger that refuses the second device's row.
    {
        // The inner block lets the database and query objects go out of scope; removeDatabase
        // further down needs every use of the connection to have ended.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "orderspy");
        db.setDatabaseName(DBManager::databaseFilePath());
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec("CREATE TABLE orderLog (gid INTEGER, did INTEGER, dOrder INTEGER)"));
        // Adds a line to the log for each order row that is really updated, so the log shows both
        // which rows were written and in what sequence.
        QVERIFY(query.exec("CREATE TRIGGER orderSpy AFTER UPDATE ON deviceOrder BEGIN INSERT INTO orderLog "
                           "VALUES (NEW.gid, NEW.did, NEW.dOrder); END"));
        // ABORT undoes just the refused statement. It is raised before the update, so the second
        // device never reaches the log, while the updates of the other two can go through.
        if (refuseOne)
            QVERIFY(query.exec(QStringLiteral("CREATE TRIGGER orderRefuse BEFORE UPDATE ON deviceOrder WHEN "
                                              "NEW.did = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                   .arg(dids[1])));
    }
    makePage();
    show(uint(gid));
    MsgHandler *bus = TemplateUtil<MsgHandler>::acquireInstantiate();
    BusWatch watch(bus);
    ModalScript script;
    // The dialog reports a saved order without changing it, so the devices are expected in the
    // order in which they were added.
    script.onDialog = [](QDialog *dialog) { dialog->done(DialogSortDeviceList::ResultSaved); };
    QSignalSpy shows(page->groupTables(), &GroupStackedTable::showTable);
    TestLogCapture capture;
    button("toolButtonSortDevice")->click();
    QTRY_COMPARE(script.dialogs, QStringList{"DialogSortDeviceList"});
    QCOMPARE(shows.count(), 1);
    QCOMPARE(page->devicePage()->getSelectedDeviceRow(), -1);
    {
        QSqlDatabase db = QSqlDatabase::database("orderspy");
        QSqlQuery query(db);
        QVERIFY(query.exec("SELECT did, dOrder FROM orderLog ORDER BY rowid"));
        // Sorted by rowid, which is the order of insertion. Only the dids are compared, not the
        // order values.
        QList<int> written;
        while (query.next())
            written << query.value(0).toInt();
        // With B refused, A and C remain: an error on one device must not stop those after it.
        QList<int> expected = dids;
        if (refuseOne)
            expected.removeAt(1);
        QCOMPARE(written, expected);
    }
    QSqlDatabase::removeDatabase("orderspy");
    if (refuseOne) {
        QTRY_COMPARE(script.boxes, QStringList{"Error|Fetch database error."});
        // Exactly one log line for the refused device, so the failed write is reported once and
        // not tried again.
        QCOMPARE(linesAt(capture, 2).filter(QStringLiteral("did=[%1]").arg(dids[1])).size(), 1);
    } else {
        QVERIFY(script.boxes.isEmpty());
    }
    // Expected in both cases: the notice of the new order goes out even when one row was refused.
    // It may come from the bus thread, hence the polling.
    QTRY_COMPARE(watch.ofType(MsgKind::GroupOrder).size(), 1);
    const BusWatch::Seen notice = watch.ofType(MsgKind::GroupOrder).first();
    QCOMPARE(notice.wndUid, 21);
    QCOMPARE(notice.subMsgType, 1);
    QCOMPARE(notice.value, gid);
    TemplateUtil<MsgHandler>::release(bus);
}

void TestDeviceSetupPage::columnResizesRefreshOnce()
{
    addDevices({"A", "B"});
    makePage();
    // The refresh of the remarks waits this many milliseconds after a resize. The waits below are
    // chosen around this value.
    page->devicePage()->setRemarkDelay(300);
    QTableWidget *table = show();
    TestLogCapture capture;
    const QString line = QStringLiteral("StackedWidgetSetup::updateAmendDeviceTable After");
    for (int width : {200, 210, 220})
        table->setColumnWidth(2, width);
    QTest::qWait(100);
    // After 100 of the 300 ms nothing may have been refreshed yet.
    QCOMPARE(capture.texts().filter(line).size(), 0);
    // One line for each of the two devices. A refresh for each of the three resizes would give
    // six.
    QTRY_COMPARE_WITH_TIMEOUT(capture.texts().filter(line).size(), 2, 10000);
    // Twice the delay, long enough for a second refresh to show itself if one were still pending.
    QTest::qWait(600);
    QCOMPARE(capture.texts().filter(line).size(), 2);
}

void TestDeviceSetupPage::goToWebOnCamera()
{
    CameraConfig config = CameraConfig::forModel(QStringLiteral("BX-H400"), 1);
    config.account = QStringLiteral("operator");
    // The quote and the angle brackets would break a script that put the password in without
    // escaping it.
    config.password = QStringLiteral("pw-\"<x>");
    config.fallbackPort = false;
    SimCamera camera(config);
    QString error;
    QVERIFY2(camera.start(&error), qPrintable(error));
    const QList<int> dids = addDevices({"Cam"});
    setDevice(dids[0], [&](PTZDevice &d) {
        d.cameraIP = camera.http()->address().toString();
        d.port = QString::number(camera.http()->port());
        d.loginAccount = config.account;
        d.password = config.password;
        d.cameraModel = config.model;
        d.status = 1;
    });
    // Makes sure of the address that the host check on the page's URL relies on below.
    QCOMPARE(camera.http()->address().toString(), QString("127.0.0.2"));
    mainPageActive = true;
    makePage();
    CgiUtil *cgi = TemplateUtil<CgiUtil>::acquireInstantiate();
    // The signals of the shared CgiUtil, watched before the click so that a request sent too early
    // is counted too.
    QSignalSpy auth(cgi, &CgiUtil::getAuthorizationStatus);
    QSignalSpy stream(cgi, &CgiUtil::replyStreamStatus);
    show();
    clickBox(0);
    QVERIFY(button("toolButtonSetupDevice")->isEnabled());
    ModalScript script;
    QUrl shown;
    bool urlSet = false;
    QString passwordScript;
    QString windowTitle;
    // Stays -1 if the web dialog never opens, so the later comparison with 0 fails instead of
    // passing by accident.
    int requestsWhileOpen = -1;
    script.onDialog = [&](QDialog *dialog) {
        if (auto *web = qobject_cast<DialogWebEngine *>(dialog)) {
            // The URL is set some time after the dialog opens, so the script waits for it up to
            // ten seconds before reading anything.
            urlSet = QTest::qWaitFor([web] { return !web->webView()->url().isEmpty(); }, 10000);
            windowTitle = web->windowTitle();
            shown = web->webView()->url();
            passwordScript = web->passwordScript();
            // Taken while the dialog is still open. Expecting 0 here and one of each later proves
            // that the camera is asked only after the window has closed.
            requestsWhileOpen = auth.count() + stream.count();
        }
        dialog->done(0);
    };
    button("toolButtonSetupDevice")->click();
    QTRY_COMPARE(script.dialogs, QStringList{"DialogWebEngine"});
    QVERIFY(urlSet);
    // The window is named after the camera.
    QCOMPARE(windowTitle, QStringLiteral("Cam"));
    QCOMPARE(shown.scheme(), QString("http"));
    QCOMPARE(shown.host(), QString("127.0.0.2"));
    // port(80) returns 80 also for a URL without a port, so both ways of writing it pass.
    QCOMPARE(shown.port(80), 80);
    QCOMPARE(passwordScript, DialogWebEngine::passwordScriptFor(config.password));
    QCOMPARE(requestsWhileOpen, 0);
    // Afterwards the camera is asked for its authorization and stream mode.
    QTRY_COMPARE_WITH_TIMEOUT(auth.count(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(stream.count(), 1, 10000);
    QCOMPARE(auth.first().first().value<PTZDevice>().did, dids[0]);
    // One request for the authorization and one for the stream mode; the web page itself may add
    // more.
    QVERIFY(camera.http()->requests().size() >= 2);
    TemplateUtil<CgiUtil>::release(cgi);
}

void TestDeviceSetupPage::goToWebDeviceGone()
{
    const QList<int> dids = addDevices({"Cam"});
    setDevice(dids[0], [](PTZDevice &d) {
        d.status = 1;
        d.cameraModel = "BX-H400";
    });
    mainPageActive = true;
    makePage();
    show();
    clickBox(0);
    // Deleted elsewhere while its row is shown.
    PTZDevice gone;
    // Only the did is filled in; that is enough for the page to drop the device from its list.
    gone.did = dids[0];
    QVERIFY(deleteStored(model.model(), dids[0]));
    // The device now goes from the page's list as well, after the model. The refresh that follows
    // leaves its row standing, so the table shows a device that neither of them knows.
    page->modifyDeviceData(EditDelete, gone);
    page->updateAmendDeviceTable(0);
    QCOMPARE(cellText(page->devicePage()->deviceTable(), 0, 2), QString("Cam"));
    CgiUtil *cgi = TemplateUtil<CgiUtil>::acquireInstantiate();
    TestLogCapture capture;
    ModalScript script;
    // Enabled by force so that the click reaches the slot whatever the refresh did to the button.
    button("toolButtonSetupDevice")->setEnabled(true);
    button("toolButtonSetupDevice")->click();
    QTRY_COMPARE(script.boxes, QStringList{"Warning|Fetch database error."});
    QVERIFY(script.dialogs.isEmpty());
    QTest::qWait(100);
    // Without a device there must be no camera request either; the wait before gives a late one
    // time to be logged.
    QVERIFY(capture.texts().filter("sendCgiRequest").isEmpty());
    TemplateUtil<CgiUtil>::release(cgi);
}

void TestDeviceSetupPage::userAccount()
{
    const QList<int> dids = addDevices({"A", "B"});
    // Devices for which an administrator could use Setup, so a disabled button here can only come
    // from the account.
    for (int did : dids)
        setDevice(did, [](PTZDevice &d) {
            d.status = 1;
            d.cameraModel = "BX-K100";
        });
    makePage(1);
    QTableWidget *table = show();
    for (const char *name : {"toolButtonSortDevice", "toolButtonNDIManager", "toolButtonEditDevice",
                             "toolButtonSetupDevice", "toolButtonDeleteDevice", "toolButtonAddDevice"})
        QVERIFY2(!button(name)->isEnabled(), name);
    for (QCheckBox *box : page->devicePage()->rowChecks()->rowBoxes())
        QVERIFY(!box->isEnabled());
    QVERIFY(!page->devicePage()->rowChecks()->existingHeader(0)->isCheckable());
    // A selection does not enable anything.
    table->setCurrentCell(0, 0);
    QCoreApplication::processEvents();
    QVERIFY(!button("toolButtonSetupDevice")->isEnabled());
    QVERIFY(!button("toolButtonEditDevice")->isEnabled());
    // The three slots refuse whatever the buttons show.
    ModalScript script;
    TestLogCapture capture;
    // A click on a disabled button never reaches its slot. Enabling the buttons by force shows
    // that each slot checks the account for itself.
    for (const char *name : {"toolButtonSortDevice", "toolButtonNDIManager", "toolButtonSetupDevice"}) {
        button(name)->setEnabled(true);
        button(name)->click();
    }
    QTest::qWait(100);
    QVERIFY(script.dialogs.isEmpty());
    QVERIFY(script.boxes.isEmpty());
    const QStringList refusals = linesAt(capture, 3).filter("is not an administrator");
    // One refusal for each click, in the order of the loop, which lets the lines below be matched
    // by position.
    QCOMPARE(refusals.size(), 3);
    QVERIFY(refusals.at(0).startsWith("[StackedWidgetSetup::launchSortDeviceDlg]"));
    QVERIFY(refusals.at(1).startsWith("[StackedWidgetSetup::launchNDIManagerDlg]"));
    QVERIFY(refusals.at(2).startsWith("[StackedWidgetSetup::goToWeb]"));
}

void TestDeviceSetupPage::ndiManagerForAdministrator()
{
    makePage();
    show();
    ModalScript script;
    button("toolButtonNDIManager")->click();
    QTRY_COMPARE(script.dialogs, QStringList{"DialogNDIManager"});
    // Without a parent, deleted afterwards.
    QTRY_VERIFY(page->findChildren<QDialog *>().isEmpty());
    // findChildren on the page cannot find a dialog without a parent, so the top-level widgets are
    // searched as well.
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<DialogNDIManager *>(widget) || !widget->isVisible());
    // With the NDI handler: a change of the NDI groups while the manager runs
    // closes it; afterwards the handler no longer reaches it.
    QTemporaryDir noProgram;
    // An empty temporary folder for the programs and short waits, so that the handler neither
    // finds anything to start nor holds up the test.
    NDIHandler::Config config;
    config.programFolder = noProgram.path();
    config.reconnectSteps = 1;
    config.connectWaitMs = 100;
    std::unique_ptr<NDIHandler> handler(new NDIHandler(nullptr, config));
    // A plain global pointer to an object that the test owns. It is set back to null before the
    // handler is destroyed.
    ndiHandler = handler.get();
    script.onDialog = [&handler](QDialog *dialog) {
        // Outside the answering timer, which answers the warning box.
        // A manager the change did not reach is closed here, so the check fails.
        if (qobject_cast<DialogNDIManager *>(dialog)) {
            // The dialog may already be deleted when the timer fires; the QPointer is then null
            // and the call to done is skipped.
            const QPointer<QDialog> manager(dialog);
            // A timer of 0 ms fires from the event loop of the open dialog, once this callback has
            // returned. The handler as context drops the timer if the handler goes first.
            QTimer::singleShot(0, handler.get(), [&handler, manager] {
                emit handler->emitNDIGroupInfoChange();
                if (manager && manager->isVisible())
                    manager->done(0);
            });
        } else
            dialog->done(0);
    };
    button("toolButtonNDIManager")->click();
    QTRY_COMPARE(script.dialogs.size(), 2);
    QCOMPARE(script.boxes, QStringList{"Warning|Data is changed, please restart NDI Manager!"});
    // A second change with no manager open. The count stays at one, so the closed manager is no
    // longer connected.
    emit handler->emitNDIGroupInfoChange();
    QCoreApplication::processEvents();
    QCOMPARE(script.boxes.size(), 1);
    ndiHandler = nullptr;
    handler->readyToClose();
}

namespace {
// Puts angle brackets around the texts of two contexts, which shows which cells were translated
// anew. For other contexts the null string lets Qt fall back to the source text.
class MarkingTranslator : public QTranslator
{
public:
    // No file is loaded, so the base class would report an empty translator, and installing it
    // would send no language change.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        const QLatin1String name(context);
        if (name != QLatin1String("StackedWidgetSetup") && name != QLatin1String("PTZDevice"))
            return QString();
        return QStringLiteral("<%1>").arg(QString::fromUtf8(sourceText));
    }
};
} // namespace

void TestDeviceSetupPage::languageChange()
{
    const QList<int> dids = addDevices({"A", "B"});
    // Only B gets an address mode and a failed login. A stays as created, so each of them shows a
    // different text in the remark column.
    setDevice(dids[1], [](PTZDevice &d) {
        d.status = 1;
        d.hostNameType = USE_IP_MODE;
        d.cameraModel = "BX-K100";
        d.setAuthStatus(DEVICE_AUTH_FAIL, 0);
        d.remark = "x";
    });
    makePage();
    QTableWidget *table = show();
    QCOMPARE(cellText(table, 1, 6), QString("On"));
    MarkingTranslator translator;
    // Installing the translator sends the language change event, to which the page answers by
    // rewriting the rows; the checks poll for that.
    QCoreApplication::installTranslator(&translator);
    QTRY_COMPARE(cellText(table, 0, 6), QString("<Off>"));
    // A has no remark of its own, so the text ends with the space that separates the two.
    QCOMPARE(cellText(table, 0, 7), QString("(<Unknown IP Info.>) "));
    QCOMPARE(cellText(table, 1, 6), QString("<On>"));
    // Only the built-in text carries the marks; the stored remark "x" is the user's and stays as
    // it is.
    QCOMPARE(cellText(table, 1, 7), QString("(<Incorrect Camera Account or Password>) x"));
    QCoreApplication::removeTranslator(&translator);
    QTRY_COMPARE(cellText(table, 1, 6), QString("On"));
}

void TestDeviceSetupPage::editAndRefreshOneDevice()
{
    const QList<int> dids = addDevices({"A", "B"});
    makePage();
    QTableWidget *table = show();
    clickBox(1);
    ModalScript script;
    QString title;
    QString editedName;
    // The callback plays a change made elsewhere: it renames both devices in the store, then ends
    // with 40, the result that deviceDialogResult calls stored.
    script.onDialog = [&](QDialog *dialog) {
        auto *edit = qobject_cast<DialogModifyDevice *>(dialog);
        QVERIFY(edit);
        title = edit->windowTitle();
        // Stored elsewhere while the dialog is open.
        PTZDevice device;
        model.model()->getPTZDeviceData(dids[1], device);
        // Taken before the renaming, to show afterwards that row 1 really stood for B.
        editedName = device.cameraName;
        device.cameraName = QStringLiteral("B renamed");
        model.model()->updatePTZDeviceData(device);
        PTZDevice other;
        model.model()->getPTZDeviceData(dids[0], other);
        other.cameraName = QStringLiteral("A renamed");
        model.model()->updatePTZDeviceData(other);
        dialog->done(40);
    };
    TestLogCapture capture;
    button("toolButtonEditDevice")->click();
    QTRY_COMPARE(script.dialogs, QStringList{"DialogModifyDevice"});
    QCOMPARE(editedName, QString("B"));
    // Only the edited device's row is rewritten.
    QCOMPARE(cellText(table, 1, 2), QString("B renamed"));
    // A is renamed in the store as well but still shows its old name, so the edit refreshed one
    // row and not the table.
    QCOMPARE(cellText(table, 0, 2), QString("A"));
    QVERIFY(capture.texts().contains(
        QStringLiteral("StackedWidgetSetup::updateAmendDeviceTable After cameraName[B renamed] IP[127.0.1.2] "
                       "Model[] status=[Off](did=[%1])")
            .arg(dids[1])));
    // With 0 in place of a did, all rows are refreshed, and now A's new name appears too.
    page->updateAmendDeviceTable(0);
    QCOMPARE(cellText(table, 0, 2), QString("A renamed"));
}

// The page through its own face: what an account kind may use, the rows of
// the shown table, and a delete of several devices on the page's own signal.
void TestDeviceSetupPage::pageOnItsOwn_data()
{
    QTest::addColumn<bool>("admin");
    QTest::newRow("administrator") << true;
    QTest::newRow("ordinary user") << false;
}

void TestDeviceSetupPage::pageOnItsOwn()
{
    QFETCH(bool, admin);
    const QList<int> dids = addDevices({"Hall", "Desk", "Lobby"});
    // Both data rows start with the administrator's page. The rights are changed afterwards by
    // applyAccountRights alone.
    makePage();
    SetupDevicePage *devices = page->devicePage();
    QVERIFY(devices);
    QCOMPARE(devices->objectName(), QStringLiteral("page"));
    QCOMPARE(page->widget(0), static_cast<QWidget *>(devices));
    QCOMPARE(devices->groupTables(), page->groupTables());
    QTableWidget *table = show();
    QCOMPARE(devices->shownDeviceList().size(), 3);
    // A row is checked first, so that the -1 expected below shows that applying the rights clears
    // the selection.
    clickBox(0);
    QCOMPARE(devices->getSelectedDeviceRow(), 0);
    devices->applyAccountRights(admin);
    for (const char *name : {"toolButtonGroup", "toolButtonAddDevice", "toolButtonImport", "toolButtonExport",
                             "toolButtonSortDevice", "toolButtonNDIManager"})
        QCOMPARE(button(name)->isEnabled(), admin);
    // These three depend on a selection and stay disabled even for the administrator, since none
    // is left.
    for (const char *name : {"toolButtonDeleteDevice", "toolButtonEditDevice", "toolButtonSetupDevice"})
        QVERIFY(!button(name)->isEnabled());
    // Applying the rights also empties the list of shown devices, which is why the tables are
    // refreshed before the delete.
    QVERIFY(devices->shownDeviceList().isEmpty());
    QCOMPARE(devices->getSelectedDeviceRow(), -1);

    // Two boxes: one device-list delete on the page's signal, the devices readable while it is sent.
    devices->refreshGroupTables(true, true);
    QCoreApplication::processEvents();
    // Fetched again rather than reused, because the refresh may have changed which table is shown.
    table = devices->deviceTable();
    QCOMPARE(table->rowCount(), 3);
    clickBox(0);
    clickBox(2);
    QList<int> sent;
    // Sender and receiver live in the same thread, so this runs inside the emit, while data still
    // points to the list. Only the dids are kept, because the pointer is not to be used
    // afterwards.
    connect(devices, &SetupDevicePage::requestDataChange, this, [&sent](MsgStruct request) {
        QCOMPARE(request.wndUid, 21);
        QCOMPARE(request.msgType, 8);
        QCOMPARE(request.subMsgType, 2);
        for (const PTZDevice &device : *static_cast<const DeviceList *>(request.data))
            sent << device.did;
    });
    // The frame has to pass the page's request on exactly once.
    QSignalSpy frameRequests(page, &StackedWidgetSetup::requestDataChange);
    ModalScript script;
    // Calls the slot directly, so the delete does not depend on the state of the Delete button.
    devices->deleteDevice();
    // The dids come in row order, and row 1, which was not checked, is missing.
    QCOMPARE(sent, (QList<int>{dids[0], dids[2]}));
    QCOMPARE(frameRequests.count(), 1);
    QCOMPARE(script.boxes.size(), 1);
}

// Written out instead of using QTEST_MAIN, because initApplication has to run before the
// QApplication is constructed. The exit code is the result of qExec, which is not 0 when a test
// fails.
int main(int argc, char **argv)
{
    SetupFrameKit::initApplication();
    QApplication app(argc, argv);
    TestDeviceSetupPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_devicesetuppage.moc"
