/*
 * Shows one device table per group, keeps its check boxes and selected rows in step, and runs the
 * buttons that act on them. A table comes in through showStackedGroupTable or
 * showStackedGroupTableHeader, which set currentTable, shownGid and shownDevices together. The
 * actions turn a row number into a did through shownDevices, so that list has to keep the table's
 * row order. A change of selection goes through selectStackedDeviceTable to the boxes, a click on
 * a box through syncSelectionToCheckBoxes to the selection. The dialogs run event loops of their
 * own, so a QPointer to the page is tested before its members are used afterwards.
 */
#include "SetupDevicePage.h"

#include "DeviceDeletePlan.h"
#include "DeviceRowChecks.h"
#include "DeviceTableRows.h"
#include "SetupRequestCycle.h"
#include "StackedWidgetSetup.h"

#include "DialogAddGroupDevice.h"
#include "DialogGroupAddModify.h"
#include "DialogModifyDevice.h"
#include "DialogModifyGroup.h"
#include "DialogSortDeviceList.h"

#include <AppGlobals.h>
#include <AppLog.h>
#include <CgiFunctionType.h>
#include <CgiUtil.h>
#include <CheckboxHeader.h>
#include <CustComboBox.h>
#include <DataHandler.h>
#include <DialogNDIGroupEdit.h>
#include <DialogNDIManager.h>
#include <DialogWebEngine.h>
#include <FormChild.h>
#include <GroupDeviceInfo.h>
#include <GroupStackedTable.h>
#include <HeldFolder.h>
#include <MsgHandler.h>
#include <NDIHandler.h>
#include <PTZOrder.h>
#include <SettingUtil.h>
#include <WindowTitle.h>

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QMetaEnum>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>

// The texts are the setup area's: they keep its translation context.

namespace {

constexpr int ColumnCheck = DeviceTableRows::ColumnCheck;
constexpr int ColumnItem = DeviceTableRows::ColumnItem;
constexpr int ColumnName = DeviceTableRows::ColumnName;

// Results of the dialogs the page opens.
constexpr int DeviceStored = 40;

// Asked of the frame at each use rather than kept in a member, so the answer follows a change of
// account.
bool isAdminOn(StackedWidgetSetup *frame)
{
    return SetupPage::isAdminAccount(frame->getCurrentAccount());
}

// Told when a row cannot be matched to a device, for example when it lies beyond shownDevices or
// when its did is no longer stored.
void showFetchError(QWidget *parent)
{
    WidgetUtil::showMessage(StackedWidgetSetup::tr("Warning"),
                            StackedWidgetSetup::tr("Fetch database error."), parent, true);
}

// True (logged) when the logged-in account is no administrator.
bool refuseNonAdmin(StackedWidgetSetup *frame, const char *method)
{
    // One copy serves both the check and the log line, so the name logged is that of the account
    // refused.
    const PTZAccount account = frame->getCurrentAccount();
    if (SetupPage::isAdminAccount(account))
        return false;
    appLog(3, QStringLiteral("[StackedWidgetSetup::%1] refused: account [%2] is not an administrator")
                  .arg(QLatin1String(method), HeldFolder::printableName(account.userName)));
    return true;
}

// The pointer leads into the given list and lives only as long as that list does. Callers
// therefore keep a fetched list in a named local instead of passing a temporary. Null when the did
// is not in the list.
const PTZDevice *findDevice(const DeviceList &list, int did)
{
    for (const PTZDevice &device : list) {
        if (device.did == did)
            return &device;
    }
    return nullptr;
}

} // namespace

// ======== The page and its set-up ========

SetupDevicePage::SetupDevicePage(QWidget *formPage, StackedWidgetSetup *owner)
    : SetupPage(formPage, QStringLiteral("page"), owner), frame(owner)
{
    // The widgets fetched below are used without null checks, so the lookup has to yield an object
    // for each name. StandIn is the mode asked for when the form has no such widget.
    FormChild formChildren(this, this, QString::fromLatin1(formOwner()) + QStringLiteral(" ; no widget %1"),
                           FormChild::Missing::StandIn);
    toolButtonAddDevice = formChildren.get<QToolButton>("toolButtonAddDevice");
    comboBoxAddDevice = formChildren.get<CustComboBox>("comboBoxAddDevice");
    toolButtonEditDevice = formChildren.get<QToolButton>("toolButtonEditDevice");
    toolButtonDeleteDevice = formChildren.get<QToolButton>("toolButtonDeleteDevice");
    toolButtonSortDevice = formChildren.get<QToolButton>("toolButtonSortDevice");
    toolButtonGroup = formChildren.get<QToolButton>("toolButtonGroup");
    toolButtonNDIManager = formChildren.get<QToolButton>("toolButtonNDIManager");
    toolButtonSetupDevice = formChildren.get<QToolButton>("toolButtonSetupDevice");
    widgetStackedDeviceTable = formChildren.get<GroupStackedTable>("widgetStackedDeviceTable");
    toolButtonImport = formChildren.get<QToolButton>("toolButtonImport");
    toolButtonExport = formChildren.get<QToolButton>("toolButtonExport");
    checks.reset(new DeviceRowChecks(widgetStackedDeviceTable));
    // A click on a row's box and one on the header's box take separate ways: the first brings the
    // header in line with the rows, the second sets the rows from the header. Both then carry the
    // result over to the selection.
    connect(checks.data(), &DeviceRowChecks::rowClicked, this,
            &SetupDevicePage::handleDeviceAllCheckBoxItemSelect);
    connect(checks.data(), &DeviceRowChecks::headerToggled, this,
            &SetupDevicePage::handleSetAllDeviceCheckBox);
    // Wraps the tool-tips to the new column widths.
    remarkTimer.setSingleShot(true);
    remarkTimer.setInterval(1000);
    connect(&remarkTimer, &QTimer::timeout, this, [this] { amendDeviceRows(0); });
}

// The check boxes go with their keeper, before the tables.
SetupDevicePage::~SetupDevicePage() = default;

// Covers the three dialogs kept in members; the order and NDI dialogs live in locals of their own
// methods. Deleting null does nothing, so a dialog that is not open needs no test, and each
// QPointer turns null by itself once its dialog is gone.
void SetupDevicePage::closeDialogs()
{
    for (QPointer<QDialog> *dialog : {&modifyDeviceDialog, &modifyGroupDialog, &addGroupDeviceDialog})
        delete dialog->data();
}

QList<QAbstractButton *> SetupDevicePage::countedButtons() const
{
    return {toolButtonAddDevice,  toolButtonDeleteDevice, toolButtonSortDevice,
            toolButtonNDIManager, toolButtonEditDevice,   toolButtonSetupDevice,
            toolButtonImport,     toolButtonExport,       toolButtonGroup};
}

// To be run once: these are plain connections, and a second call would make one click act twice.
void SetupDevicePage::connectActions()
{
    connect(toolButtonAddDevice, &QToolButton::clicked, this, &SetupDevicePage::addDevice);
    connect(toolButtonDeleteDevice, &QToolButton::clicked, this, &SetupDevicePage::deleteDevice);
    connect(toolButtonSortDevice, &QToolButton::clicked, this, &SetupDevicePage::launchSortDeviceDlg);
    // The frame's own slots: the main page's operations of the area go through it.
    connect(toolButtonNDIManager, &QToolButton::clicked, frame, &StackedWidgetSetup::launchNDIManagerDlg);
    connect(toolButtonEditDevice, &QToolButton::clicked, this, &SetupDevicePage::editDevice);
    connect(toolButtonSetupDevice, &QToolButton::clicked, frame, &StackedWidgetSetup::goToWeb);
    connect(toolButtonImport, &QToolButton::clicked, frame, &StackedWidgetSetup::importDevice);
    connect(toolButtonExport, &QToolButton::clicked, frame, &StackedWidgetSetup::exportDevice);
    connect(toolButtonGroup, &QToolButton::clicked, this, &SetupDevicePage::manageGroup);
    // The Add list's two entries and its links.
    comboBoxAddDevice->setItemDelegate(new QStyledItemDelegate(comboBoxAddDevice));
    connect(comboBoxAddDevice, &CustComboBox::isShowPopup, frame, &StackedWidgetSetup::setPopupShow);
    connect(comboBoxAddDevice, &CustComboBox::isHidePopup, frame, &StackedWidgetSetup::setPopupHide);
    comboBoxAddDevice->clear();
    // The order of the two entries counts. setAddDevice goes by index, 0 for a new device and 1
    // for the existing list, and retranslateTexts writes the texts to the same positions.
    comboBoxAddDevice->addItem(StackedWidgetSetup::tr("Add New"));
    comboBoxAddDevice->addItem(StackedWidgetSetup::tr("From Existing List"));
    // The activated signal comes even when the user picks the entry that is already current, so
    // "Add New" can be chosen twice running. currentIndexChanged would stay silent the second
    // time.
    connect(comboBoxAddDevice, QOverload<int>::of(&QComboBox::activated), this,
            &SetupDevicePage::setAddDevice);
    // The group tables announce the table to show.
    connect(widgetStackedDeviceTable, &GroupStackedTable::showTable, this,
            &SetupDevicePage::showStackedGroupTable);
    connect(widgetStackedDeviceTable, &GroupStackedTable::requestShowTableHeader, this,
            &SetupDevicePage::showStackedGroupTableHeader);
}

void SetupDevicePage::retranslateTexts()
{
    toolButtonAddDevice->setText(StackedWidgetSetup::tr("Add"));
    toolButtonEditDevice->setText(StackedWidgetSetup::tr("Edit"));
    toolButtonDeleteDevice->setText(StackedWidgetSetup::tr("Delete"));
    toolButtonSortDevice->setText(StackedWidgetSetup::tr("Sort"));
    toolButtonGroup->setText(StackedWidgetSetup::tr("Group"));
    toolButtonNDIManager->setText(StackedWidgetSetup::tr("NDI Manager"));
    toolButtonSetupDevice->setText(StackedWidgetSetup::tr("Go to Web"));
    toolButtonImport->setText(StackedWidgetSetup::tr("Import"));
    toolButtonExport->setText(StackedWidgetSetup::tr("Export"));
    // The Add list's entries (none yet while the page is built).
    comboBoxAddDevice->setItemText(0, StackedWidgetSetup::tr("Add New"));
    comboBoxAddDevice->setItemText(1, StackedWidgetSetup::tr("From Existing List"));
    // The headings of the tables set up so far (the others get theirs when first shown).
    for (QTableWidget *table : widgetStackedDeviceTable->tables()) {
        if (qobject_cast<CheckboxHeader *>(table->horizontalHeader()))
            DeviceTableRows::writeHeaderLabels(table);
    }
}

QList<QWidget *> SetupDevicePage::fontWidgets() const
{
    return {toolButtonImport,     toolButtonExport,     toolButtonSetupDevice,  toolButtonSortDevice,
            toolButtonNDIManager, toolButtonEditDevice, toolButtonDeleteDevice, toolButtonAddDevice,
            toolButtonGroup,      comboBoxAddDevice};
}

void SetupDevicePage::applyAccountRights(bool admin)
{
    // Changes of devices and groups, the order and the NDI groups: administrators only.
    for (QWidget *widget :
         std::initializer_list<QWidget *>{toolButtonGroup, toolButtonAddDevice, toolButtonImport,
                                          toolButtonExport, toolButtonSortDevice, toolButtonNDIManager})
        widget->setEnabled(admin);
    // They wait for a selection.
    toolButtonDeleteDevice->setEnabled(false);
    toolButtonEditDevice->setEnabled(false);
    toolButtonSetupDevice->setEnabled(false);
    // The table and shownGid stay as they are; only the link from row to device is dropped until a
    // table is shown again. amendDeviceRows allows for this by fetching the group's list itself.
    shownDevices.clear();
    selectedDeviceRow = -1;
}

// The row has to be forgotten before the rebuild, because a refill selects selectedDeviceRow again
// if it is in range. It is kept as a row number, not as a device: with row 2 chosen and its device
// deleted, the refill selects whichever device is in row 2 then.
void SetupDevicePage::rebuildGroupTables(bool forgetSelection)
{
    if (forgetSelection)
        selectedDeviceRow = -1;
    widgetStackedDeviceTable->rebuildGroupTables();
}

// ======== Tables ========

void SetupDevicePage::showStackedGroupTable(uint gid, QTableWidget *table)
{
    if (!table)
        return;
    // 1. Another group starts without a selection.
    if (gid != shownGid)
        selectedDeviceRow = -1;
    // 2.
    QMutexLocker lock(&tableMutex);
    // The mutex is not recursive and stays locked to the end of this method, the filling included.
    // Nothing called from here may lead back to showStackedGroupTable, showStackedGroupTableHeader
    // or amendDeviceRows on the same thread, since they lock it too and would wait forever.
    currentTable = table;
    shownGid = gid;
    DeviceList groupDevices = frame->data()->getGroupPTZDeviceList(int(gid));
    showStackedGroupTableContent(gid, table, groupDevices);
    // Without mouse tracking the table sends itemEntered only while a mouse button is held down,
    // and the tips would not follow the pointer.
    table->viewport()->setMouseTracking(true);
    // The frame hides a tool-tip that the mouse leaves behind.
    table->viewport()->installEventFilter(frame);
    // The same table passes here at each showing. UniqueConnection keeps a single link where plain
    // ones would pile up; Qt supports it for member functions such as these, not for lambdas.
    connect(table, &QTableWidget::itemEntered, frame, &StackedWidgetSetup::updateSetupItemTip,
            Qt::UniqueConnection);
    connect(table->horizontalHeader(), &QHeaderView::sectionResized, this,
            &SetupDevicePage::tableHeaderChange, Qt::UniqueConnection);
}

// Fills the table in one of three ways. Without rows and without a CheckboxHeader it is styled,
// given its header and filled row by row. With a CheckboxHeader its selection is cleared and its
// rows are updated. With rows but another header it gets the header first and is then updated. The
// flag filled keeps a table just built from being updated a second time.
void SetupDevicePage::showStackedGroupTableContent(uint gid, QTableWidget *tableWidget,
                                                   DeviceList &showDeviceList)
{
    if (!tableWidget)
        return;
    // 1.
    checks->forgetRows();
    // From here on row n of the table stands for entry n of this list. Editing, deleting, the web
    // page and the rewriting of rows rely on that position.
    shownDevices = showDeviceList;
    // 2. First use of this table: its look, its header and its rows. A table
    // is set up once: afterwards its header is one of ours.
    bool filled = false;
    // Both tests are needed: a group without devices has 0 rows even after its set-up, and then
    // only the header tells its table from a new one.
    if (tableWidget->rowCount() == 0 && !qobject_cast<CheckboxHeader *>(tableWidget->horizontalHeader())) {
        const bool admin = isAdminOn(frame);
        tableRows.styleTable(tableWidget);
        // Queued on purpose of order: the clearSelection in a later refill reaches the slot only
        // after this method is through. A direct call would set selectedDeviceRow to -1 before
        // step 4 could select that row again.
        connect(tableWidget, &QTableWidget::itemSelectionChanged, this,
                &SetupDevicePage::selectStackedDeviceTable,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        tableWidget->setRowCount(showDeviceList.size());
        tableRows.initDeviceTableHeader(tableWidget, checks->header(gid), admin);
        for (int row = 0; row < showDeviceList.size(); ++row)
            tableRows.fillDeviceRow(row, tableWidget, showDeviceList.at(row), checks.data(), admin);
        filled = true;
    }
    // 3.
    if (tableWidget->rowCount() != showDeviceList.size())
        tableWidget->setRowCount(showDeviceList.size());
    if (qobject_cast<CheckboxHeader *>(tableWidget->horizontalHeader()) && !filled)
        tableWidget->clearSelection();
    else if (!filled)
        tableRows.initDeviceTableHeader(tableWidget, checks->header(gid), isAdminOn(frame));
    if (!filled)
        tableRows.updateDeviceRows(tableWidget, showDeviceList, checks.data(), checks->header(gid),
                                   isAdminOn(frame));
    // 4. The row chosen before the refill, again.
    if (selectedDeviceRow >= 0 && selectedDeviceRow < tableWidget->rowCount())
        tableWidget->setCurrentCell(selectedDeviceRow, ColumnCheck);
    // 5.
    selectStackedDeviceTable();
    // Needed besides the call above, which returns early for an account without administrator
    // rights and leaves Delete as it was. Here Delete is switched off for such an account.
    checkDeviceTableCheckBoxSize();
}

// Makes the table the current one without writing its rows: they are taken as they stand, and only
// a missing header is added. The group's list is fetched all the same, since later actions look up
// a row's did in it.
void SetupDevicePage::showStackedGroupTableHeader(uint gid, QTableWidget *table)
{
    if (!table)
        return;
    QMutexLocker lock(&tableMutex);
    currentTable = table;
    shownGid = gid;
    shownDevices = frame->data()->getGroupPTZDeviceList(int(gid));
    if (!qobject_cast<CheckboxHeader *>(table->horizontalHeader()))
        tableRows.initDeviceTableHeader(table, checks->header(gid), isAdminOn(frame));
    if (selectedDeviceRow >= 0 && selectedDeviceRow < table->rowCount())
        table->setCurrentCell(selectedDeviceRow, ColumnCheck);
    selectStackedDeviceTable();
    checkDeviceTableCheckBoxSize();
}

// ======== Selection and check boxes ========

void SetupDevicePage::selectStackedDeviceTable()
{
    if (!currentTable)
        return;
    // For other accounts a selection changes neither selectedDeviceRow nor the boxes. Delete is
    // not in this list; checkDeviceTableCheckBoxSize sees to it.
    if (!isAdminOn(frame)) {
        for (QToolButton *button :
             {toolButtonSortDevice, toolButtonNDIManager, toolButtonEditDevice, toolButtonSetupDevice})
            button->setEnabled(false);
        return;
    }
    // Here the selection leads and the boxes follow. The buttons are set from the same rows.
    const QList<int> rows = DeviceRowChecks::selectedRows(currentTable);
    updateSelectionButtons(rows);
    if (rows.size() != checks->checkedCount())
        checks->checkOnly(rows);
    // Comes after checkOnly, because Delete goes by the number of boxes checked. The header is
    // brought up to date last for the same reason: it has to reflect the rows' boxes as they are
    // now.
    checkDeviceTableCheckBoxSize();
    checks->updateHeader(shownGid, isAdminOn(frame));
}

void SetupDevicePage::handleDeviceAllCheckBoxItemSelect()
{
    // The reverse of selectStackedDeviceTable: the box leads and the selection follows, and only
    // when updateHeader answers true.
    if (checks->updateHeader(shownGid, isAdminOn(frame))) {
        checkDeviceTableCheckBoxSize();
        syncSelectionToCheckBoxes(checks->checkedRows());
    }
}

void SetupDevicePage::handleSetAllDeviceCheckBox(bool isCheck)
{
    // The rows to select are read back from the boxes after setAll rather than derived from
    // isCheck, so the selection matches what was really set for this account.
    checks->setAll(isCheck, isAdminOn(frame));
    checkDeviceTableCheckBoxSize();
    syncSelectionToCheckBoxes(checks->checkedRows());
}

void SetupDevicePage::syncSelectionToCheckBoxes(QList<int> rows)
{
    if (!currentTable)
        return;
    // Held in a local so that the link is cut and restored on the same table.
    QTableWidget *table = currentTable;
    // The link is cut so that selectOnly does not set off selectStackedDeviceTable, which would
    // write the selection back to the boxes. A "busy" flag would not do: the slot is queued and
    // would run after the flag had been cleared again.
    disconnect(table, &QTableWidget::itemSelectionChanged, this, &SetupDevicePage::selectStackedDeviceTable);
    // Has to be called by hand, as the slot that otherwise sets the buttons is disconnected at
    // this point.
    updateSelectionButtons(rows);
    DeviceRowChecks::selectOnly(table, rows, ColumnItem, ColumnCheck);
    // The connection type has to match the one made at the table's set-up; a direct link would run
    // the slot in the middle of later changes to the table.
    connect(table, &QTableWidget::itemSelectionChanged, this, &SetupDevicePage::selectStackedDeviceTable,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
}

void SetupDevicePage::checkDeviceTableCheckBoxSize()
{
    // Delete follows the checked boxes, while Edit and the web button follow the rows handed to
    // updateSelectionButtons.
    toolButtonDeleteDevice->setEnabled(isAdminOn(frame) && checks->checkedCount() > 0);
}

void SetupDevicePage::updateSelectionButtons(QList<int> rows)
{
    // Edit and the web page need exactly one row: {3} makes selectedDeviceRow 3, while {} and {1,
    // 3} both make it -1 and switch the two buttons off. The rows come as an argument because
    // syncSelectionToCheckBoxes calls this before the table's selection has changed.
    const bool admin = isAdminOn(frame);
    if (rows.size() == 1) {
        selectedDeviceRow = rows.first();
        toolButtonEditDevice->setEnabled(admin);
        // Looks the device up in the data model, since shownDevices is a copy from the last
        // showing and its state may be out of date. A row outside that copy gives did 0 instead of
        // reading past the end.
        const auto webAccessible = [this](int row) {
            const int did = row >= 0 && row < shownDevices.size() ? shownDevices.at(row).did : 0;
            const DeviceList stored = frame->data()->getPTZDeviceList();
            return DeviceTableRows::isWebAccessible(findDevice(stored, did));
        };
        toolButtonSetupDevice->setEnabled(admin && webAccessible(rows.first()));
    } else {
        selectedDeviceRow = -1;
        toolButtonEditDevice->setEnabled(false);
        toolButtonSetupDevice->setEnabled(false);
    }
}

// ======== Actions ========

void SetupDevicePage::addDevice()
{
    // 1. With a group shown, Add offers "Add New" and "From Existing List".
    if (shownGid != 0 && !addFromMenu) {
        // The choice comes back through setAddDevice: entry 0 sets addFromMenu and calls addDevice
        // again, which then passes this test. In group 0 the dialog opens without the list.
        comboBoxAddDevice->showPopup();
        return;
    }
    // 2.
    if (frame->settings()->isOverDeviceLimit(frame->getDeviceList().size() + 1)) {
        // The number tested counts the device about to be added, so the user is told before
        // filling in the dialog.
        WidgetUtil::showMessage(
            StackedWidgetSetup::tr("Error"),
            StackedWidgetSetup::tr("The number of devices exceeds the maximum number supported") +
                StackedWidgetSetup::tr(" (max. %1).").arg(frame->settings()->maxDeviceLimit),
            frame, true);
        // Left set, the flag would make the next click on Add skip the list of entries.
        addFromMenu = false;
        return;
    }
    // 3.
    delete modifyDeviceDialog.data();
    auto *dialog = new DialogModifyDevice(frame->getGroupList(), frame);
    dialog->setTitle(StackedWidgetSetup::tr("Add Device"));
    if (addFromMenu) {
        // Used up before the dialog runs, because the page may no longer exist afterwards.
        addFromMenu = false;
        dialog->setDefaultGroup(int(shownGid));
    }
    // 4.
    const QPointer<SetupDevicePage> self(this);
    const int result = SetupRequestCycle::runDialog(
        frame, dialog, modifyDeviceDialog, &DialogModifyDevice::requestDeviceChange, MsgKind::DeviceEdit,
        &DialogModifyDevice::receiveDeviceChangeResult);
    // The page can be deleted while the dialog's event loop runs, so no member may be touched
    // before this test.
    if (!self)
        return;
    appLog(4, QStringLiteral("[%1]resultAddDevice=[%2]")
                  .arg(QStringLiteral("StackedWidgetSetup::addDevice"))
                  .arg(result));
    // 5.
    if (result == DeviceStored)
        rebuildGroupTables();
}

void SetupDevicePage::setAddDevice(int comboxIndex)
{
    if (comboxIndex == 0) {
        addFromMenu = true;
        addDevice();
    } else if (comboxIndex == 1) {
        delete addGroupDeviceDialog.data();
        auto *dialog =
            new DialogAddGroupDevice(frame->getGroupList(), frame->data()->getPTZDeviceList(), frame);
        dialog->setGroupId(int(shownGid));
        dialog->showDevices(DialogAddGroupDevice::FilterAll);
        const QPointer<SetupDevicePage> self(this);
        const int result = SetupRequestCycle::runDialog(
            frame, dialog, addGroupDeviceDialog, &DialogAddGroupDevice::requestGroupDeviceChange,
            MsgKind::GroupDevices, &DialogAddGroupDevice::receiveGroupDeviceChangeResult);
        // Any positive result counts as a change here, whereas the add and edit dialog has to
        // return exactly DeviceStored.
        if (self && result > 0)
            rebuildGroupTables();
    }
}

void SetupDevicePage::editDevice()
{
    if (!currentTable)
        return;
    const int row = DeviceRowChecks::selectedRow(currentTable);
    if (row < 0)
        return;
    // The table can have more rows than shownDevices has entries, for instance after
    // applyAccountRights has emptied the list, and at() must not be called past the end.
    if (row >= shownDevices.size()) {
        showFetchError(frame);
        return;
    }
    // Taken out before the dialog runs: shownDevices may be filled anew meanwhile, and the row
    // might then stand for another device.
    const int did = shownDevices.at(row).did;
    delete modifyDeviceDialog.data();
    auto *dialog = new DialogModifyDevice(frame->getGroupList(), frame);
    dialog->setTitle(StackedWidgetSetup::tr("Edit Device"));
    const DeviceList copies = frame->getDeviceList();
    const PTZDevice *device = findDevice(copies, did);
    // A did that is no longer stored gives the dialog a default-constructed device.
    dialog->setDevice(device ? *device : PTZDevice());
    const QPointer<SetupDevicePage> self(this);
    const int result = SetupRequestCycle::runDialog(
        frame, dialog, modifyDeviceDialog, &DialogModifyDevice::requestDeviceChange, MsgKind::DeviceEdit,
        &DialogModifyDevice::receiveDeviceChangeResult);
    // Only this did is passed on for its row to be rewritten; adding a device rebuilds the tables
    // instead.
    if (self && result == DeviceStored)
        frame->updateAmendDeviceTable(did);
}

void SetupDevicePage::deleteDevice()
{
    if (!currentTable)
        return;
    // The boxes, not the selection, say which rows are meant.
    DeviceDeletePlan::Shown shown;
    // The plan gets copies of what the page shows at the click, so the question and the request
    // speak of the same rows even if the table changes while the question is open.
    shown.gid = shownGid;
    shown.devices = shownDevices;
    shown.checkedRows = checks->checkedRows();
    // With no box checked this is -1, both item pointers stay null and the two texts empty. A cell
    // without an item likewise gives an empty text.
    const int first = shown.checkedRows.value(0, -1);
    const QTableWidgetItem *item = first >= 0 ? currentTable->item(first, ColumnItem) : nullptr;
    const QTableWidgetItem *name = first >= 0 ? currentTable->item(first, ColumnName) : nullptr;
    shown.firstItemText = item ? item->text() : QString();
    shown.firstNameText = name ? name->text() : QString();
    if (shownGid != 0)
        shown.groups = frame->getGroupList();
    // A local, so whoever receives requestDataChange has to be done with the data before the emit
    // returns. A queued connection would come too late.
    DeviceDeletePlan plan(shown);
    if (plan.outcome() == DeviceDeletePlan::Outcome::FetchError)
        showFetchError(frame);
    // Each outcome but Ask ends here, without a question and without a request.
    if (plan.outcome() != DeviceDeletePlan::Outcome::Ask)
        return;
    // Cancel is the question's default: a stray Return deletes nothing.
    if (!WidgetUtil::askBeforeActing(DeviceDeletePlan::title(), plan.question(), frame)) {
        plan.declined();
        return;
    }
    // The request's data lives in the plan until the main page has answered.
    emit requestDataChange(plan.request());
}

void SetupDevicePage::manageGroup()
{
    delete modifyGroupDialog.data();
    auto *dialog = new DialogModifyGroup(frame->getGroupList(), frame);
    const QPointer<SetupDevicePage> self(this);
    SetupRequestCycle::runDialog(frame, dialog, modifyGroupDialog, &DialogModifyGroup::requestGroupChange,
                                 MsgKind::GroupEdit, &DialogModifyGroup::receiveGroupChangeResult);
    // The dialog's result is not looked at: the tables are rebuilt however it was closed.
    if (self)
        rebuildGroupTables();
}

void SetupDevicePage::launchSortDeviceDlg()
{
    static const QString method = QStringLiteral("StackedWidgetSetup::launchSortDeviceDlg");
    // The page writes the order itself, so this check is the only one.
    if (refuseNonAdmin(frame, "launchSortDeviceDlg"))
        return;
    // Kept for the whole run, so the records, the log and the message name the group whose order
    // was edited even if another one is shown meanwhile.
    const uint gid = shownGid;
    // Built without parent, as the order dialog sizes itself on its own.
    auto *dialog = new DialogSortDeviceList(frame->data()->getGroupPTZDeviceList(int(gid)), nullptr);
    const QPointer<SetupDevicePage> self(this);
    const QPointer<DialogSortDeviceList> guard(dialog);
    const int result = dialog->exec();
    // Read before the dialog is deleted on the next line. If the dialog is already gone, the map
    // is empty and nothing is stored.
    const QMap<int, int> positions = guard ? guard->devicePositions() : QMap<int, int>();
    // Without a parent nothing else frees the dialog; if it is already gone, the guard is null and
    // the delete does nothing.
    delete guard.data();
    if (!self || result != DialogSortDeviceList::ResultSaved)
        return;
    // One order record per device, in ascending did; a refused one is logged
    // and the user told once, and the rebuild shows what was stored.
    int stored = 0;
    int refused = 0;
    for (auto entry = positions.constBegin(); entry != positions.constEnd(); ++entry) {
        // An entry 7 -> 2 in group 3 becomes the record gid 3, did 7, dOrder 2.
        PTZOrder order;
        order.gid = int(gid);
        order.did = entry.key();
        order.dOrder = entry.value();
        // The records are stored one by one and a refusal does not end the loop, so an order can
        // end up stored in part.
        if (frame->data()->modifyOrder(order)) {
            ++stored;
        } else {
            ++refused;
            appLog(2, QStringLiteral("[%1] device order not stored: gid=[%2] did=[%3] dOrder=[%4]")
                          .arg(method)
                          .arg(order.gid)
                          .arg(order.did)
                          .arg(order.dOrder));
        }
    }
    if (refused > 0)
        WidgetUtil::showMessage(StackedWidgetSetup::tr("Error"),
                                StackedWidgetSetup::tr("Fetch database error."), frame, true);
    // Tested again, as the message box may have run an event loop too.
    if (!self)
        return;
    // The old row number may stand for another device in the new order, so it is not selected
    // again.
    selectedDeviceRow = -1;
    rebuildGroupTables();
    // One message for the whole group, and only if at least one record was stored.
    if (stored > 0)
        frame->bus().postInt(MsgPoster::SetupPage, MsgKind::GroupOrder, 1, int(gid));
}

void SetupDevicePage::launchNDIManagerDlg()
{
    // The NDI groups are Lumavex's own: administrators only.
    if (refuseNonAdmin(frame, "launchNDIManagerDlg"))
        return;
    // Without parent; it closes itself when the NDI groups change while it is open.
    auto *dialog = new DialogNDIManager(nullptr);
    // Stays empty when there is no ndiHandler; disconnecting an empty handle does nothing but
    // return false.
    QMetaObject::Connection groupChange;
    if (ndiHandler)
        groupChange = connect(ndiHandler, &NDIHandler::emitNDIGroupInfoChange, dialog,
                              &DialogNDIManager::handleGroupInfoChange);
    // The dialog may be gone when exec returns; the guard is then null and the delete below has no
    // effect.
    const QPointer<DialogNDIManager> guard(dialog);
    dialog->exec();
    disconnect(groupChange);
    delete guard.data();
}

void SetupDevicePage::goToWeb()
{
    // The page holds the camera's credentials: administrators only.
    if (refuseNonAdmin(frame, "goToWeb"))
        return;
    // 1.
    const int row = DeviceRowChecks::selectedRow(currentTable);
    if (row < 0)
        return;
    if (row >= shownDevices.size()) {
        showFetchError(frame);
        return;
    }
    // 2. Only a stored device has an address and an account to open.
    const DeviceList copies = frame->getDeviceList();
    const PTZDevice *found = findDevice(copies, shownDevices.at(row).did);
    if (!found) {
        appLog(3, QStringLiteral("[StackedWidgetSetup::goToWeb] device did=[%1] is no longer stored")
                      .arg(shownDevices.at(row).did));
        showFetchError(frame);
        return;
    }
    // Copied out because it is needed again after the dialog has closed, for the two requests at
    // the end.
    const PTZDevice device = *found;
    QString address = QStringLiteral("http://") + device.cameraIP;
    // An empty port leaves this part out, and http's default port 80 applies; "8080" appends
    // ":8080".
    if (!device.port.isEmpty())
        address += QStringLiteral(":") + device.port;
    // 3.
    delete frame->webDialog();
    auto *dialog = new DialogWebEngine(frame);
    WindowTitle::set(dialog, device.cameraName);
    frame->setWebDialog(dialog);
    // The account and the options for NDI sources are set before loadUrl, so they are in place
    // when the camera asks for a login.
    dialog->setLoginAccount(device.loginAccount, device.password);
    if (device.isNdiSource()) {
        dialog->setCloseOnAuthFailure(false);
        dialog->setAskForCredentials(true);
    }
    dialog->loadUrl(address);
    const QPointer<SetupDevicePage> self(this);
    const QPointer<DialogWebEngine> guard(dialog);
    dialog->exec();
    if (!self)
        return;
    // The dialog may have been deleted while it ran, for instance by the delete of
    // frame->webDialog() in another call of this method.
    if (guard)
        guard->deleteLater();
    // Cleared so that the frame does not go on handing out a dialog that is about to be deleted.
    frame->setWebDialog(nullptr);
    // 4. The table catches what was changed on the web page.
    frame->cgi()->sendCgiRequest(CGI_AUTHENTICATION_QUERY, device, false);
    frame->cgi()->sendCgiRequest(CGI_GET_STREAM_MODE, device, false);
}

// ======== Refresh ========

void SetupDevicePage::refreshGroupTables(bool resetSelection, bool rebuild)
{
    if (resetSelection)
        selectedDeviceRow = -1;
    if (rebuild)
        rebuildGroupTables();
    // The group labels are refreshed in either case, after the rebuild if there was one.
    widgetStackedDeviceTable->refreshGroupLabels();
}

void SetupDevicePage::amendDeviceRows(int did)
{
    if (!currentTable)
        return;
    {
        QMutexLocker lock(&tableMutex);
        // Two lists work together here: rowDevices says which did a row shows, and this one gives
        // that device's present data.
        const DeviceList fresh = frame->data()->getPTZDeviceList();
        QTableWidget *table = currentTable;
        // Showing the other setup pages empties the list of the shown rows
        // (the language is chosen on one of them); the table still shows the
        // shown group's devices in their order, and its texts must follow
        // the language and the devices' states meanwhile.
        DeviceList rowDevices = shownDevices;
        if (rowDevices.isEmpty()) {
            rowDevices = frame->data()->getGroupPTZDeviceList(int(shownGid));
            // Rows and devices are matched by position alone, so the fetched list is used only if
            // the counts agree. With 5 rows and 4 devices it is dropped and no row is rewritten,
            // rather than one device's data landing in another's row.
            if (rowDevices.size() != table->rowCount())
                rowDevices.clear();
        }
        for (int row = 0; row < table->rowCount() && row < rowDevices.size(); ++row) {
            if (!table->item(row, ColumnItem))
                continue;
            // With rows showing did 3, 7 and 9, a call with 7 rewrites only row 1, a call with 0
            // all three.
            const int rowDid = rowDevices.at(row).did;
            if (did != 0 && did != rowDid)
                continue;
            // A device gone from the model keeps its row until the next rebuild.
            const PTZDevice *device = findDevice(fresh, rowDid);
            if (!device)
                continue;
            tableRows.writeDeviceCells(row, table, *device, false);
            appLog(7, QStringLiteral("StackedWidgetSetup::updateAmendDeviceTable After cameraName[%1] IP[%2] "
                                     "Model[%3] status=[%4](did=[%5])")
                          .arg(HeldFolder::printableName(device->cameraName),
                               HeldFolder::printableName(device->cameraIP),
                               HeldFolder::printableName(device->cameraModel), device->statusText())
                          .arg(device->did));
        }
    }
    // A new state can change whether the camera's web page may be opened, so the buttons are
    // worked out again for the selected row.
    selectStackedDeviceTable();
}

void SetupDevicePage::setPowerAwaited(int did, bool awaited)
{
    // The rows are rewritten only if tableRows answers true, which spares the work when there is
    // nothing new to show.
    if (tableRows.setPowerAwaited(did, awaited))
        amendDeviceRows(did);
}

// With the delay of 1000 ms, resizes at 0, 400 and 900 ms lead to a single rewriting at 1900 ms.
// Which section was resized does not matter, as amendDeviceRows(0) goes through all the rows.
void SetupDevicePage::tableHeaderChange(int, int, int)
{
    // Restarted by every resize: the rows are rewritten once, after the last.
    remarkTimer.start();
}
