#include "SetupDevicePage.h"

#include "DeviceRowChecks.h"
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
#include <MsgHandler.h>
#include <NDIHandler.h>
#include <PTZOrder.h>
#include <SettingUtil.h>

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

constexpr int ColumnCount = 8;
constexpr int ColumnCheck = 0;
constexpr int ColumnItem = 1;
constexpr int ColumnName = 2;
constexpr int ColumnIp = 3;
constexpr int ColumnModel = 4;
constexpr int ColumnHostName = 5;
constexpr int ColumnStatus = 6;
constexpr int ColumnRemark = 7;

// Results of the dialogs the page opens.
constexpr int DeviceStored = 40;

double tableFontSize()
{
    return 12 * Util::getAppScale();
}

// The cell's item, created when missing.
QTableWidgetItem *cellItem(QTableWidget *table, int row, int column)
{
    QTableWidgetItem *item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        table->setItem(row, column, item);
    }
    return item;
}

QString statusCellText(const PTZDevice &device)
{
    if (device.isIPConflict)
        return QString();
    if (device.isNdiSource())
        return QStringLiteral("-");
    return device.statusTrText();
}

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
    connect(checks.data(), &DeviceRowChecks::rowClicked, this,
            &SetupDevicePage::handleDeviceAllCheckBoxItemSelect);
    connect(checks.data(), &DeviceRowChecks::headerToggled, this,
            &SetupDevicePage::handleSetAllDeviceCheckBox);
}

// The check boxes go with their keeper, before the tables.
SetupDevicePage::~SetupDevicePage() = default;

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
}

void SetupDevicePage::initAddCombo()
{
    comboBoxAddDevice->setItemDelegate(new QStyledItemDelegate(comboBoxAddDevice));
    connect(comboBoxAddDevice, &CustComboBox::isShowPopup, frame, &StackedWidgetSetup::setPopupShow);
    connect(comboBoxAddDevice, &CustComboBox::isHidePopup, frame, &StackedWidgetSetup::setPopupHide);
    comboBoxAddDevice->clear();
    comboBoxAddDevice->addItem(StackedWidgetSetup::tr("Add New"));
    comboBoxAddDevice->addItem(StackedWidgetSetup::tr("From Existing List"));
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
    shownDevices.clear();
    selectedDeviceRow = -1;
}

void SetupDevicePage::rebuildGroupTables()
{
    widgetStackedDeviceTable->rebuildGroupTables();
}

// ======== Tables ========

const QList<int> &SetupDevicePage::deviceColumnWidths(int resolution)
{
    static const QList<int> widths1080{45, 70, 260, 220, 220, 220, 120, 1};
    static const QList<int> widths720{31, 45, 165, 140, 150, 150, 90, 1};
    return resolution == 1080 ? widths1080 : widths720;
}

void SetupDevicePage::showStackedGroupTable(uint gid, QTableWidget *table)
{
    if (!table)
        return;
    // 1. Another group starts without a selection.
    if (gid != shownGid)
        selectedDeviceRow = -1;
    // 2.
    QMutexLocker lock(&tableMutex);
    currentTable = table;
    shownGid = gid;
    DeviceList groupDevices = frame->data()->getGroupPTZDeviceList(int(gid));
    showStackedGroupTableContent(gid, table, groupDevices);
    table->viewport()->setMouseTracking(true);
    // The frame hides a tool-tip that the mouse leaves behind.
    table->viewport()->installEventFilter(frame);
    connect(table, &QTableWidget::itemEntered, frame, &StackedWidgetSetup::updateSetupItemTip,
            Qt::UniqueConnection);
    connect(table->horizontalHeader(), &QHeaderView::sectionResized, this,
            &SetupDevicePage::tableHeaderChange, Qt::UniqueConnection);
}

void SetupDevicePage::showStackedGroupTableContent(uint gid, QTableWidget *tableWidget,
                                                   DeviceList &showDeviceList)
{
    if (!tableWidget)
        return;
    // 1.
    checks->forgetRows();
    shownDevices = showDeviceList;
    // 2. First use of this table: its look, its header and its rows. A table
    // is set up once: afterwards its header is one of ours.
    bool filled = false;
    if (tableWidget->rowCount() == 0 && !qobject_cast<CheckboxHeader *>(tableWidget->horizontalHeader())) {
        TableUtil::setTableStyle(tableWidget);
        tableWidget->setRowCount(showDeviceList.size());
        tableWidget->setFrameShape(QFrame::NoFrame);
        tableWidget->setShowGrid(false);
        connect(tableWidget, &QTableWidget::itemSelectionChanged, this,
                &SetupDevicePage::selectStackedDeviceTable,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        WidgetUtil::setScrollBarStyle(tableWidget);
        tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tableWidget->setFocusPolicy(Qt::NoFocus);
        widgetUtil.setNoFocusDelegate(tableWidget);
        initDeviceTableHeader(gid, tableWidget);
        tableWidget->setRowCount(showDeviceList.size());
        for (int row = 0; row < showDeviceList.size(); ++row)
            fillDeviceRow(row, tableWidget, showDeviceList.at(row));
        filled = true;
    }
    // 3.
    if (tableWidget->rowCount() != showDeviceList.size())
        tableWidget->setRowCount(showDeviceList.size());
    if (qobject_cast<CheckboxHeader *>(tableWidget->horizontalHeader()) && !filled)
        tableWidget->clearSelection();
    else if (!filled)
        initDeviceTableHeader(gid, tableWidget);
    if (!filled)
        updateDeviceRows(gid, tableWidget, showDeviceList);
    // 4. The row chosen before the refill, again.
    if (selectedDeviceRow >= 0 && selectedDeviceRow < tableWidget->rowCount())
        tableWidget->setCurrentCell(selectedDeviceRow, ColumnCheck);
    // 5.
    selectStackedDeviceTable();
    checkDeviceTableCheckBoxSize();
}

void SetupDevicePage::showStackedGroupTableHeader(uint gid, QTableWidget *table)
{
    if (!table)
        return;
    QMutexLocker lock(&tableMutex);
    currentTable = table;
    shownGid = gid;
    shownDevices = frame->data()->getGroupPTZDeviceList(int(gid));
    if (!qobject_cast<CheckboxHeader *>(table->horizontalHeader()))
        initDeviceTableHeader(gid, table);
    if (selectedDeviceRow >= 0 && selectedDeviceRow < table->rowCount())
        table->setCurrentCell(selectedDeviceRow, ColumnCheck);
    selectStackedDeviceTable();
    checkDeviceTableCheckBoxSize();
}

void SetupDevicePage::initDeviceTableHeader(uint gid, QTableWidget *table)
{
    const double size = tableFontSize();
    const QList<int> &widths = deviceColumnWidths(appResolution);
    // The gid's check-box header first, so that what follows lays out its sections.
    CheckboxHeader *header = checks->header(gid);
    if (table->horizontalHeader() != header) {
        WidgetUtil::setTableHeaderStyle(header);
        util.setLanguageFont(header, size);
        header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        header->setMinimumSectionSize(*std::min_element(widths.begin(), widths.end()));
        table->setHorizontalHeader(header);
    }
    // 1.
    util.setLanguageFont(table, size);
    table->verticalHeader()->setVisible(false);
    header->setVisible(true);
    header->setSectionsClickable(true);
    header->setStretchLastSection(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::MultiSelection);
    table->setColumnCount(ColumnCount);
    table->setHorizontalHeaderLabels(
        {QString(), StackedWidgetSetup::tr("Item"), StackedWidgetSetup::tr("Camera Name"),
         StackedWidgetSetup::tr("IP Info."), StackedWidgetSetup::tr("Camera Model"),
         StackedWidgetSetup::tr("Hostname"), StackedWidgetSetup::tr("Status"),
         StackedWidgetSetup::tr("Remark")});
    util.setLanguageFont(header, size);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->resizeColumnsToContents();
    for (int column = 0; column < ColumnCount; ++column)
        table->setColumnWidth(column, widths.at(column));
    WidgetUtil::setScrollBarPadding(table);
    // 3. Only an administrator checks everything at once.
    header->setCheckable(StackedWidgetSetup::isAdminAccount(frame->getCurrentAccount()) &&
                         table->rowCount() > 0);
    header->setChecked(false);
}

void SetupDevicePage::fillDeviceRow(int row, QTableWidget *table, PTZDevice device)
{
    table->setRowHeight(row, Util::getRowHeight());
    checks->addRowBox(table, row, ColumnCheck, StackedWidgetSetup::isAdminAccount(frame->getCurrentAccount()));
    writeDeviceCells(row, table, device, true);
}

void SetupDevicePage::updateDeviceRows(uint gid, QTableWidget *table, DeviceList devices)
{
    CheckboxHeader *header = checks->header(gid);
    header->setCheckable(!devices.isEmpty() &&
                         StackedWidgetSetup::isAdminAccount(frame->getCurrentAccount()));
    header->setChecked(false);
    for (int row = 0; row < devices.size(); ++row)
        fillDeviceRow(row, table, devices.at(row));
}

void SetupDevicePage::writeDeviceCells(int row, QTableWidget *table, const PTZDevice &device, bool withItem)
{
    const double size = tableFontSize();
    if (withItem)
        cellItem(table, row, ColumnItem)->setText(QString::number(row + 1));
    cellItem(table, row, ColumnName)->setText(device.cameraName);
    tableUtil.setWrappedToolTip(table, row, ColumnName, device.cameraName);
    tableUtil.setCellLabelText(table, row, ColumnIp, device.cameraIP, 12,
                               device.isIPConflict ? TableUtil::LabelConflict : TableUtil::LabelNormal);
    if (QWidget *label = table->cellWidget(row, ColumnIp))
        util.setLanguageFont(label, size);
    cellItem(table, row, ColumnModel)->setText(device.isIPConflict ? QString() : device.cameraModel);
    cellItem(table, row, ColumnHostName)->setText(device.hostName);
    tableUtil.setWrappedToolTip(table, row, ColumnHostName, device.hostName);
    cellItem(table, row, ColumnStatus)->setText(statusCellText(device));
    const QString remark = getRemarkText(device);
    cellItem(table, row, ColumnRemark)->setText(remark);
    tableUtil.setWrappedToolTip(table, row, ColumnRemark, remark);
}

QString SetupDevicePage::getRemarkText(const PTZDevice &device)
{
    const QString &remark = device.remark;
    auto prefixed = [&remark](const QString &reason) {
        return QStringLiteral("(") + reason + QStringLiteral(") ") + remark;
    };
    if (device.hostNameType == HOST_NAME_UNKNOWN)
        return prefixed(StackedWidgetSetup::tr("Unknown IP Info."));
    if (device.hostNameType == HOST_NAME_ERROR)
        return prefixed(StackedWidgetSetup::tr("Look up IP failed"));
    if (device.isIPConflict)
        return prefixed(StackedWidgetSetup::tr("IP Conflict"));
    if (device.isNdiSource())
        return remark;
    if (device.status != 1)
        return remark;
    if (Util::isUnsupportedModel(device.cameraModel))
        return prefixed(StackedWidgetSetup::tr("Unsupported Model Name"));
    const int auth = device.getAuthStatus();
    if (auth == DEVICE_AUTH_FAIL)
        return prefixed(StackedWidgetSetup::tr("Incorrect Camera Account or Password"));
    if (auth == DEVICE_AUTH_SUCCESS) {
        if (device.streamStatus == DEVICE_USB_ONLY)
            return prefixed(StackedWidgetSetup::tr(
                "Livestream unavailable. The current camera video mode doesn't support livestream."));
        return remark;
    }
    QString error;
    if (const int code = device.getAuthErrorCode()) {
        // The code's name as Qt spells it; empty for a code Qt has no name for.
        const QMetaEnum names = QMetaEnum::fromType<QNetworkReply::NetworkError>();
        error = StackedWidgetSetup::tr(", ") + StackedWidgetSetup::tr("error code") + QStringLiteral(":") +
                QStringLiteral(" ") + QString::number(code) + QStringLiteral(":") +
                QString::fromLatin1(names.valueToKey(code));
    }
    return prefixed(StackedWidgetSetup::tr("Unauthorized camera account or password") + error);
}

// ======== Selection and check boxes ========

QList<int> SetupDevicePage::getSelectedRows() const
{
    QList<int> rows;
    if (!currentTable)
        return rows;
    for (const QTableWidgetItem *item : currentTable->selectedItems()) {
        if (!rows.contains(item->row()))
            rows << item->row();
    }
    return rows;
}

int SetupDevicePage::getSelectedRow() const
{
    if (!currentTable)
        return -1;
    const QList<QTableWidgetItem *> items = currentTable->selectedItems();
    return items.isEmpty() ? -1 : items.first()->row();
}

void SetupDevicePage::selectStackedDeviceTable()
{
    if (!currentTable)
        return;
    if (!StackedWidgetSetup::isAdminAccount(frame->getCurrentAccount())) {
        for (QToolButton *button :
             {toolButtonSortDevice, toolButtonNDIManager, toolButtonEditDevice, toolButtonSetupDevice})
            button->setEnabled(false);
        return;
    }
    const QList<int> rows = getSelectedRows();
    updateSelectionButtons(rows);
    if (rows.size() != checks->checkedCount())
        checks->checkOnly(rows);
    checkDeviceTableCheckBoxSize();
    updateDeviceHeaderCheckBox();
}

void SetupDevicePage::handleDeviceAllCheckBoxItemSelect()
{
    if (updateDeviceHeaderCheckBox()) {
        checkDeviceTableCheckBoxSize();
        syncSelectionToCheckBoxes(checks->checkedRows());
    }
}

void SetupDevicePage::handleSetAllDeviceCheckBox(bool isCheck)
{
    checks->setAll(isCheck, StackedWidgetSetup::isAdminAccount(frame->getCurrentAccount()));
    checkDeviceTableCheckBoxSize();
    syncSelectionToCheckBoxes(checks->checkedRows());
}

void SetupDevicePage::syncSelectionToCheckBoxes(QList<int> rows)
{
    if (!currentTable)
        return;
    QTableWidget *table = currentTable;
    disconnect(table, &QTableWidget::itemSelectionChanged, this, &SetupDevicePage::selectStackedDeviceTable);
    updateSelectionButtons(rows);
    QItemSelectionModel *selection = table->selectionModel();
    for (int row = 0; row < table->rowCount(); ++row) {
        if (!table->item(row, ColumnItem))
            continue;
        const bool selected = selection->isRowSelected(row, QModelIndex());
        if (rows.contains(row) && !selected)
            table->setCurrentCell(row, ColumnCheck);
        else if (!rows.contains(row) && selected)
            table->setCurrentCell(row, ColumnCheck,
                                  QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
    connect(table, &QTableWidget::itemSelectionChanged, this, &SetupDevicePage::selectStackedDeviceTable,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
}

bool SetupDevicePage::updateDeviceHeaderCheckBox()
{
    return checks->updateHeader(shownGid, StackedWidgetSetup::isAdminAccount(frame->getCurrentAccount()));
}

void SetupDevicePage::checkDeviceTableCheckBoxSize()
{
    toolButtonDeleteDevice->setEnabled(StackedWidgetSetup::isAdminAccount(frame->getCurrentAccount()) &&
                                       checks->checkedCount() > 0);
}

void SetupDevicePage::updateSelectionButtons(QList<int> rows)
{
    const bool admin = StackedWidgetSetup::isAdminAccount(frame->getCurrentAccount());
    if (rows.size() == 1) {
        selectedDeviceRow = rows.first();
        toolButtonEditDevice->setEnabled(admin);
        toolButtonSetupDevice->setEnabled(admin && isWebAccessible(rows.first()));
    } else {
        selectedDeviceRow = -1;
        toolButtonEditDevice->setEnabled(false);
        toolButtonSetupDevice->setEnabled(false);
    }
}

bool SetupDevicePage::isWebAccessible(int row)
{
    const int did = row >= 0 && row < shownDevices.size() ? shownDevices.at(row).did : 0;
    const DeviceList stored = frame->data()->getPTZDeviceList();
    const PTZDevice *device = findDevice(stored, did);
    if (!device)
        return false;
    if (device->status == 1 && !Util::isUnsupportedModel(device->cameraModel) && !device->isIPConflict)
        return true;
    return device->isNdiSource();
}

// ======== Actions ========

void SetupDevicePage::showFetchError()
{
    WidgetUtil::showMessage(StackedWidgetSetup::tr("Warning"),
                            StackedWidgetSetup::tr("Fetch database error."), frame, true);
}

bool SetupDevicePage::refuseNonAdmin(const char *method)
{
    const PTZAccount account = frame->getCurrentAccount();
    if (StackedWidgetSetup::isAdminAccount(account))
        return false;
    appLog(3, QStringLiteral("[StackedWidgetSetup::%1] refused: account [%2] is not an administrator")
                  .arg(QLatin1String(method), account.userName));
    return true;
}

void SetupDevicePage::addDevice()
{
    // 1. With a group shown, Add offers "Add New" and "From Existing List".
    if (shownGid != 0 && !addFromMenu) {
        comboBoxAddDevice->showPopup();
        return;
    }
    // 2.
    if (frame->settings()->isOverDeviceLimit(frame->getDeviceList().size() + 1)) {
        WidgetUtil::showMessage(
            StackedWidgetSetup::tr("Error"),
            StackedWidgetSetup::tr("The number of devices exceeds the maximum number supported") +
                StackedWidgetSetup::tr(" (max. %1).").arg(frame->settings()->maxDeviceLimit),
            frame, true);
        addFromMenu = false;
        return;
    }
    // 3.
    delete modifyDeviceDialog.data();
    auto *dialog = new DialogModifyDevice(frame->getGroupList(), frame);
    dialog->setTitle(StackedWidgetSetup::tr("Add Device"));
    if (addFromMenu) {
        addFromMenu = false;
        dialog->setDefaultGroup(int(shownGid));
    }
    // 4.
    const QPointer<SetupDevicePage> self(this);
    const int result =
        frame->runRequestDialog(dialog, modifyDeviceDialog, &DialogModifyDevice::requestDeviceChange,
                                MsgKind::DeviceEdit, &DialogModifyDevice::receiveDeviceChangeResult);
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
        const int result = frame->runRequestDialog(
            dialog, addGroupDeviceDialog, &DialogAddGroupDevice::requestGroupDeviceChange,
            MsgKind::GroupDevices, &DialogAddGroupDevice::receiveGroupDeviceChangeResult);
        if (self && result > 0)
            rebuildGroupTables();
    }
}

void SetupDevicePage::editDevice()
{
    if (!currentTable)
        return;
    const int row = getSelectedRow();
    if (row < 0)
        return;
    if (row >= shownDevices.size()) {
        showFetchError();
        return;
    }
    const int did = shownDevices.at(row).did;
    delete modifyDeviceDialog.data();
    auto *dialog = new DialogModifyDevice(frame->getGroupList(), frame);
    dialog->setTitle(StackedWidgetSetup::tr("Edit Device"));
    const DeviceList copies = frame->getDeviceList();
    const PTZDevice *device = findDevice(copies, did);
    dialog->setDevice(device ? *device : PTZDevice());
    const QPointer<SetupDevicePage> self(this);
    const int result =
        frame->runRequestDialog(dialog, modifyDeviceDialog, &DialogModifyDevice::requestDeviceChange,
                                MsgKind::DeviceEdit, &DialogModifyDevice::receiveDeviceChangeResult);
    if (self && result == DeviceStored)
        frame->updateAmendDeviceTable(did);
}

void SetupDevicePage::deleteDevice()
{
    if (!currentTable)
        return;
    // The boxes, not the selection, say which rows are meant.
    if (shownGid != 0) {
        if (checks->checkedCount() >= 2)
            deleteGroupDevices();
        else
            deleteGroupDevice();
        return;
    }
    if (checks->checkedCount() >= 2) {
        deleteDevices();
        return;
    }
    const int row = checks->firstCheckedRow();
    if (row < 0)
        return;
    if (row >= shownDevices.size()) {
        showFetchError();
        return;
    }
    const QTableWidgetItem *item = currentTable->item(row, ColumnItem);
    const QTableWidgetItem *name = currentTable->item(row, ColumnName);
    const QString text =
        StackedWidgetSetup::tr("Do you want to delete \n") + QStringLiteral("\n") +
        StackedWidgetSetup::tr("Item") + QStringLiteral("=[%1] \n").arg(item ? item->text() : QString()) +
        StackedWidgetSetup::tr("Camera name") + QStringLiteral("=[%1]").arg(name ? name->text() : QString());
    if (!WidgetUtil::askYesNo(StackedWidgetSetup::tr("Delete Camera"), text, frame))
        return;
    PTZDevice device = shownDevices.at(row);
    postDeleteRequest(MsgKind::DeviceEdit, &device);
}

void SetupDevicePage::deleteDevices()
{
    const QList<int> rows = checks->checkedRows();
    QString text = StackedWidgetSetup::tr("Do you want to delete \n");
    DeviceList chosen;
    for (int row : rows) {
        if (row >= shownDevices.size())
            continue;
        const PTZDevice &device = shownDevices.at(row);
        text += QStringLiteral("\n") + StackedWidgetSetup::tr("Item") +
                QStringLiteral(":[%1] ").arg(row + 1) + StackedWidgetSetup::tr("Camera name") +
                QStringLiteral(":[%1] ").arg(device.cameraName);
        chosen << device;
    }
    if (!WidgetUtil::askYesNo(StackedWidgetSetup::tr("Delete Camera"), text, frame)) {
        appLog(3, QStringLiteral("[StackedWidgetSetup::deleteDevices]abort delete Camera"));
        return;
    }
    postDeleteRequest(MsgKind::DeviceListRequest, &chosen);
}

void SetupDevicePage::postDeleteRequest(int msgType, void *data)
{
    MsgStruct request;
    request.wndUid = MsgPoster::SetupPage;
    request.msgType = msgType;
    request.subMsgType = EditDelete;
    request.data = data;
    emit requestDataChange(request);
}

bool SetupDevicePage::shownGroupCopy(const char *method, PTZGroup &group)
{
    const QList<PTZGroup> groupCopies = frame->getGroupList();
    for (const PTZGroup &candidate : groupCopies) {
        if (candidate.gid == int(shownGid)) {
            group = candidate;
            return true;
        }
    }
    appLog(3, QStringLiteral("[StackedWidgetSetup::%1]get showGroupIndex error! "
                             "showGroupIndex=[%2] grupSize=[%3]")
                  .arg(QLatin1String(method))
                  .arg(shownGid)
                  .arg(groupCopies.size()));
    showFetchError();
    return false;
}

void SetupDevicePage::deleteGroupDevice()
{
    const int row = checks->firstCheckedRow();
    if (row < 0)
        return;
    PTZGroup shownGroup;
    if (!shownGroupCopy("deleteGroupDevice", shownGroup))
        return;
    if (row >= shownDevices.size()) {
        appLog(3, QStringLiteral("[StackedWidgetSetup::deleteGroupDevice]get tableSetupDevice error! "
                                 "currentRow=[%1] tableSize=[%2]")
                      .arg(row)
                      .arg(shownDevices.size()));
        showFetchError();
        return;
    }
    const QTableWidgetItem *item = currentTable->item(row, ColumnItem);
    const QTableWidgetItem *name = currentTable->item(row, ColumnName);
    const QString text =
        StackedWidgetSetup::tr("Do you want to delete \n") + QStringLiteral("\n") +
        StackedWidgetSetup::tr("Item") + QStringLiteral("=[%1] \n").arg(item ? item->text() : QString()) +
        StackedWidgetSetup::tr("Camera name") +
        QStringLiteral("=[%1] \n").arg(name ? name->text() : QString()) +
        StackedWidgetSetup::tr("from Group") + QStringLiteral("[%1] \n").arg(shownGroup.groupName);
    if (!WidgetUtil::askYesNo(StackedWidgetSetup::tr("Delete Camera"), text, frame))
        return;
    QList<GroupDeviceInfo> members{GroupDeviceInfo(int(shownGid), shownDevices.at(row).did)};
    postDeleteRequest(MsgKind::GroupDevices, &members);
}

void SetupDevicePage::deleteGroupDevices()
{
    PTZGroup shownGroup;
    if (!shownGroupCopy("deleteGroupDevices", shownGroup))
        return;
    QString text = StackedWidgetSetup::tr("Do you want to delete \n");
    QList<GroupDeviceInfo> members;
    for (int row : checks->checkedRows()) {
        if (row >= shownDevices.size())
            continue;
        const PTZDevice &device = shownDevices.at(row);
        text += QStringLiteral("\n") + StackedWidgetSetup::tr("Item") +
                QStringLiteral(":[%1] ").arg(row + 1) + StackedWidgetSetup::tr("Camera name") +
                QStringLiteral(":[%1] ").arg(device.cameraName);
        members << GroupDeviceInfo(int(shownGid), device.did);
    }
    text += QStringLiteral("\n") + StackedWidgetSetup::tr("from Group") +
            QStringLiteral(":[%1] \n").arg(shownGroup.groupName);
    if (!WidgetUtil::askYesNo(StackedWidgetSetup::tr("Delete Camera"), text, frame))
        return;
    postDeleteRequest(MsgKind::GroupDevices, &members);
}

void SetupDevicePage::manageGroup()
{
    delete modifyGroupDialog.data();
    auto *dialog = new DialogModifyGroup(frame->getGroupList(), frame);
    const QPointer<SetupDevicePage> self(this);
    frame->runRequestDialog(dialog, modifyGroupDialog, &DialogModifyGroup::requestGroupChange,
                            MsgKind::GroupEdit, &DialogModifyGroup::receiveGroupChangeResult);
    if (self)
        rebuildGroupTables();
}

void SetupDevicePage::launchSortDeviceDlg()
{
    static const QString method = QStringLiteral("StackedWidgetSetup::launchSortDeviceDlg");
    // The page writes the order itself, so this check is the only one.
    if (refuseNonAdmin("launchSortDeviceDlg"))
        return;
    const uint gid = shownGid;
    // Built without parent, as the order dialog sizes itself on its own.
    auto *dialog = new DialogSortDeviceList(frame->data()->getGroupPTZDeviceList(int(gid)), nullptr);
    const QPointer<SetupDevicePage> self(this);
    const QPointer<DialogSortDeviceList> guard(dialog);
    const int result = dialog->exec();
    const QMap<int, int> positions = guard ? guard->devicePositions() : QMap<int, int>();
    delete guard.data();
    if (!self || result != DialogSortDeviceList::ResultSaved)
        return;
    // One order record per device, in ascending did; a refused one is logged
    // and the user told once, and the rebuild shows what was stored.
    int stored = 0;
    int refused = 0;
    for (auto entry = positions.constBegin(); entry != positions.constEnd(); ++entry) {
        PTZOrder order;
        order.gid = int(gid);
        order.did = entry.key();
        order.dOrder = entry.value();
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
    if (!self)
        return;
    selectedDeviceRow = -1;
    rebuildGroupTables();
    if (stored > 0)
        frame->bus().postInt(MsgPoster::SetupPage, MsgKind::GroupOrder, 1, int(gid));
}

void SetupDevicePage::launchNDIManagerDlg()
{
    // The NDI groups are Lumavex's own: administrators only.
    if (refuseNonAdmin("launchNDIManagerDlg"))
        return;
    // Without parent; it closes itself when the NDI groups change while it is open.
    auto *dialog = new DialogNDIManager(nullptr);
    QMetaObject::Connection groupChange;
    if (ndiHandler)
        groupChange = connect(ndiHandler, &NDIHandler::emitNDIGroupInfoChange, dialog,
                              &DialogNDIManager::handleGroupInfoChange);
    const QPointer<DialogNDIManager> guard(dialog);
    dialog->exec();
    disconnect(groupChange);
    delete guard.data();
}

void SetupDevicePage::goToWeb()
{
    // The page holds the camera's credentials: administrators only.
    if (refuseNonAdmin("goToWeb"))
        return;
    // 1.
    const int row = getSelectedRow();
    if (row < 0)
        return;
    if (row >= shownDevices.size()) {
        showFetchError();
        return;
    }
    // 2. Only a stored device has an address and an account to open.
    const DeviceList copies = frame->getDeviceList();
    const PTZDevice *found = findDevice(copies, shownDevices.at(row).did);
    if (!found) {
        appLog(3, QStringLiteral("[StackedWidgetSetup::goToWeb] device did=[%1] is no longer stored")
                      .arg(shownDevices.at(row).did));
        showFetchError();
        return;
    }
    const PTZDevice device = *found;
    QString address = QStringLiteral("http://") + device.cameraIP;
    if (!device.port.isEmpty())
        address += QStringLiteral(":") + device.port;
    // 3.
    delete frame->webDialog();
    auto *dialog = new DialogWebEngine(frame);
    frame->setWebDialog(dialog);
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
    if (guard)
        guard->deleteLater();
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
    widgetStackedDeviceTable->refreshGroupLabels();
}

void SetupDevicePage::amendDeviceRows(int did)
{
    if (!currentTable)
        return;
    {
        QMutexLocker lock(&tableMutex);
        const DeviceList fresh = frame->data()->getPTZDeviceList();
        QTableWidget *table = currentTable;
        for (int row = 0; row < table->rowCount() && row < shownDevices.size(); ++row) {
            if (!table->item(row, ColumnItem))
                continue;
            const int rowDid = shownDevices.at(row).did;
            if (did != 0 && did != rowDid)
                continue;
            // A device gone from the model keeps its row until the next rebuild.
            const PTZDevice *device = findDevice(fresh, rowDid);
            if (!device)
                continue;
            writeDeviceCells(row, table, *device, false);
            appLog(7,
                   QStringLiteral("StackedWidgetSetup::updateAmendDeviceTable After cameraName[%1] IP[%2] "
                                  "Model[%3] status=[%4](did=[%5])")
                       .arg(device->cameraName, device->cameraIP, device->cameraModel, device->statusText())
                       .arg(device->did));
        }
    }
    selectStackedDeviceTable();
}

void SetupDevicePage::tableHeaderChange(int, int, int)
{
    remarkTimer.stop();
    remarkTimer.setSingleShot(true);
    remarkTimer.setInterval(remarkDelayMs);
    connect(&remarkTimer, &QTimer::timeout, this, &SetupDevicePage::handleUpdateRemarkTimer,
            Qt::UniqueConnection);
    remarkTimer.start();
}

void SetupDevicePage::handleUpdateRemarkTimer()
{
    // Wraps the tool-tips to the new column widths.
    amendDeviceRows(0);
}
