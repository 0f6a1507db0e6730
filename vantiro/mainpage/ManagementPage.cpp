// The maintenance page: the group tables' rows and cell widgets, their refresh, and
// the factory-reset, reboot and power actions with their results.
//
// Everything here runs on the GUI thread. The modal dialogs of the actions run
// nested event loops, so a table update may start while another one is under
// way on the same thread: managementTableLock is only ever tried, never waited
// for, and an update that finds it taken is skipped (the next refresh, at most
// 5 s later, catches up).
//
// The texts keep the translation context of the main page, whose part they were.
#include "ManagementPage.h"

#include <AppGlobals.h>
#include <AppLog.h>
#include <CgiUtil.h>
#include <ClickableLabel.h>
#include <DataHandler.h>
#include <DialogFactoryRest.h>
#include <DialogMultiFirmwareUpdate.h>
#include <GoogleAnalyticsManager.h>
#include <GroupStackedTable.h>
#include <HeldFolder.h>
#include <SwitchControl.h>
#include <UdpWakeUpThread.h>
#include <ViscaOipControl.h>
#include <WidgetUtil.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMetaEnum>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QToolTip>

#include <utility>

// Fills the group tables with one row per camera, keeps those rows in step with the device list
// and carries out the maintenance actions. showStackedGroupTable makes a table current and copies
// its devices into shownManagementDevices, where a device's index is its row number; later status
// updates rely on that match and rewrite cells in place. A timer reads the host's device list
// again and passes the shown devices through the same update. A row action starts from a did,
// passes shared checks, asks the operator, tests the page state again after the dialog and then
// sends. The result methods store the outcome through the host.
static void initManagementQrc()
{
    Q_INIT_RESOURCE(management);
}

namespace {

// The position of this page in stackedWidgetMain. isShown compares the stack's index with it, so
// moving the page within the stack needs the same change here.
constexpr int ManagementPageIndex = 2;
constexpr int ManagementRefreshMs = 5000;
constexpr int BusyCursorAfterMs = 500;
constexpr double TableFontPoints = 12.0;

// The table's columns.
constexpr int colItem = 0;
constexpr int colCameraName = 1;
constexpr int colIpInfo = 2;
constexpr int colFirmware = 3;
constexpr int colStatus = 4;
constexpr int colFactoryReset = 5;
constexpr int colReboot = 6;
constexpr int colPower = 7;
// The header labels and columnWidths are positional lists, so a column added or moved here has to
// be added or moved in both. retranslateHeadings also uses this count to recognise a table whose
// header has been set up.
constexpr int columnCount = 8;

// Registers the picture resources once, before the first cell that needs them is built. The
// registration itself sits in a function outside the namespace because Q_INIT_RESOURCE cannot be
// used inside one. The plain static flag is enough as long as the callers stay on the GUI thread.
void ensureManagementResources()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    initManagementQrc();
}

bool is1080()
{
    return appResolution == 1080;
}

// The two layouts have their own resource trees. Both must hold the same file names, since the
// style sheets append the name to this root.
QString pictureRoot()
{
    return is1080() ? QStringLiteral(":/picture/Picture/") : QStringLiteral(":/picture720p/Picture_720p/");
}

// The arg call replaces every %1 with the same root, so the one argument serves all four looks; in
// the 1080 layout the normal picture becomes :/picture/Picture/factory_reset.png. The disabled
// look appears through setEnabled on the label, with no other code needed.
QString factoryResetSheet()
{
    return QStringLiteral(
               "QLabel{background-color:#464646;padding-bottom:0px;border-image:url(%1factory_reset.png)}"
               "QLabel:hover{background-color: #595959;color: #ffffff;border-image:url(%1factory_reset.png)}"
               "QLabel:pressed{background-color: #0599ff;color: "
               "#ffffff;border-image:url(%1factory_reset.png)}"
               "QLabel:disabled{background-color: #505050;color: #787878;border-image:url(%1factory_reset_"
               "disabled.png)}")
        .arg(pictureRoot());
}

QString rebootSheet()
{
    return QStringLiteral(
               "QLabel{background-color:#464646;padding-bottom:0px;border-image:url(%1reboot.png)}"
               "QLabel:hover{background-color: #595959;color: #ffffff;border-image:url(%1reboot_hover.png)}"
               "QLabel:pressed{background-color: #0599ff;color: #ffffff;border-image:url(%1reboot_pressed."
               "png)}"
               "QLabel:disabled{background-color: #464646;color: #787878;border-image:url(%1reboot_"
               "disable.png)}")
        .arg(pictureRoot());
}

// The widths of the eight columns in the layout shown.
QList<int> columnWidths()
{
    // Indexed by the column constants. The widths add up to 1425 in the 1080 layout and 845 in the
    // other; the header stretches its last section, so the On/Off column takes the space left
    // over.
    if (is1080())
        return {70, 250, 250, 250, 165, 165, 165, 110};
    return {45, 160, 115, 110, 80, 115, 110, 110};
}

// The status cell's text of a device as its record says.
QString statusTextOf(const PTZDevice &device)
{
    // Conflict and NDI are settled before a status value is read, so a stale status of such a
    // device does not reach the table. The conflict itself shows in the address cell, which gets
    // its own label style.
    if (device.isIPConflict)
        return QString();
    if (device.isNdiSource())
        return QStringLiteral("-");
    // The upload states come from getDeviceStatus and win over the status field: a camera whose
    // field is 1 but whose getDeviceStatus gives StatusUpdating reads "FW uploading", not "On".
    switch (device.getDeviceStatus()) {
    case PTZDevice::StatusUpdating:
        return QCoreApplication::translate("DialogMainPage", "FW uploading");
    case PTZDevice::StatusUpdateDone:
        return QCoreApplication::translate("DialogMainPage", "FW upload success");
    default:
        break;
    }
    // Every value other than 1 and 2 reads as "Off", so an unknown status is shown as a camera
    // that is not running.
    switch (device.status) {
    case 1:
        return QCoreApplication::translate("DialogMainPage", "On");
    case 2:
        return QCoreApplication::translate("DialogMainPage", "Standby");
    default:
        return QCoreApplication::translate("DialogMainPage", "Off");
    }
}

QString firmwareTextOf(const PTZDevice &device)
{
    if (device.isIPConflict)
        return QString();
    if (device.isNdiSource())
        return QStringLiteral("NDI");
    return device.firmwareVer;
}

// Factory reset and reboot: not for an address conflict, not for an NDI source.
bool areRowButtonsEnabled(const PTZDevice &device)
{
    return !device.isIPConflict && !device.isNdiSource();
}

// Copies out the first device with this did. When none matches, out keeps what it held, so callers
// must test the result before they use it.
bool findDevice(const DeviceList &devices, int did, PTZDevice &out)
{
    for (const PTZDevice &device : devices) {
        if (device.did == did) {
            out = device;
            return true;
        }
    }
    return false;
}

// The container of a picture cell: fixed 150 x row height, transparent,
// the picture alone in it with the given left indent.
QWidget *pictureCell(QWidget *containerParent, QLabel *label, int leftIndent)
{
    auto *container = new QWidget(containerParent);
    container->setFixedSize(150, Util::getRowHeight());
    container->setStyleSheet(QStringLiteral("QWidget{background-color: transparent;}"));
    auto *layout = new QHBoxLayout(container);
    layout->setContentsMargins(leftIndent, 0, 0, 0);
    layout->setSpacing(0);
    // Adding the label to the layout makes the container its parent, whatever parent it was
    // created with. The label is therefore deleted together with its cell, and pointers to it kept
    // elsewhere must be dropped before that.
    layout->addWidget(label, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addStretch(1);
    return container;
}

ClickableLabel *pictureLabel(QWidget *parent, const QString &sheet)
{
    const int side = is1080() ? 34 : 23;
    auto *label = new ClickableLabel(parent);
    label->setFixedSize(side, side);
    label->setStyleSheet(sheet);
    return label;
}

// A try of managementTableLock that never waits: on the GUI thread the holder
// may be the same thread, one event loop further out.
class TableLockTry
{
public:
    // Whether the mutex was obtained is kept in held, and callers have to ask isHeld before they
    // touch the table or the shown devices.
    explicit TableLockTry(QMutex &mutex) : lock(mutex), held(mutex.tryLock()) {}
    // Unlocks only what this object locked. After a failed try the mutex belongs to an outer
    // holder, and unlocking it here would open the table in the middle of that holder's update.
    ~TableLockTry()
    {
        if (held)
            lock.unlock();
    }
    TableLockTry(const TableLockTry &) = delete;
    TableLockTry &operator=(const TableLockTry &) = delete;
    bool isHeld() const { return held; }
    void release()
    {
        if (held)
            lock.unlock();
        held = false;
    }

private:
    QMutex &lock;
    bool held;
};

} // namespace

// ---- Life ----

ManagementPage::ManagementPage(Host pageHost, DataHandler *model, bool databaseOpen, QWidget *pageWindow,
                               QStackedWidget *mainStack, QToolButton *firmwareButton)
    : QObject(pageWindow), host(std::move(pageHost)), dataHandler(model), hasDatabase(databaseOpen),
      window(pageWindow), stackedWidgetMain(mainStack), toolButtonFrmwaveUpdate(firmwareButton)
{
    if (toolButtonFrmwaveUpdate)
        connect(toolButtonFrmwaveUpdate, &QToolButton::clicked, this,
                &ManagementPage::updateMultiDeviceFirmware);
}

ManagementPage::~ManagementPage()
{
    cells->deleteMappers();
}

// Removing the connection as well as stopping the timer lets a later startRefresh connect again
// without the refresh running twice per tick.
void ManagementPage::stopRefresh()
{
    disconnect(&managementRefreshTimer, &QTimer::timeout, this, nullptr);
    managementRefreshTimer.stop();
}

// Queued slot calls already waiting for this object are dropped, since they would otherwise run
// against a page that is being taken down. The flag then makes later calls return early, and
// clearing the current table stops the event filter and the status updates from reaching a table
// that may be deleted next.
void ManagementPage::shutDown()
{
    tearingDown = true;
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    currentManagementTable = nullptr;
}

// May run while selectManageDevice is still inside the dialog's exec. Deleting the dialog ends
// that loop, and exec then returns 0. The pointer is cleared so that selectManageDevice sees the
// dialog is no longer its own and does not delete it a second time.
void ManagementPage::closeFactoryResetDialog()
{
    delete factoryResetDialog;
    factoryResetDialog = nullptr;
}

// Only the three columns with controls have registered widgets; a text column gives an empty list.
// The list is the group's, in the store where the rows were registered by buildManagementRow,
// buildManagementButtons and buildPowerSwitch.
QList<QWidget *> ManagementPage::rowWidgets(uint gid, int column) const
{
    switch (column) {
    case colFactoryReset:
        return cells->rowWidgets(ManagementRowCells::FactoryReset, gid);
    case colReboot:
        return cells->rowWidgets(ManagementRowCells::Reboot, gid);
    case colPower:
        return cells->rowWidgets(ManagementRowCells::Power, gid);
    default:
        return {};
    }
}

bool ManagementPage::isShown() const
{
    return stackedWidgetMain && stackedWidgetMain->currentIndex() == ManagementPageIndex;
}

bool ManagementPage::isOrdinaryUser() const
{
    // Only type 0 is an administrator; any other type is an ordinary user.
    return !host.loginAccount().isAdmin();
}

void ManagementPage::markAdministratorOnly(QWidget *control) const
{
    // A user's click on one is answered with the same words; the tool tip
    // says so before the click.
    if (!control || !isOrdinaryUser())
        return;
    control->setToolTip(QCoreApplication::translate("DialogMainPage", "Need administrator permission"));
}

bool ManagementPage::eventFilter(QObject *watched, QEvent *event)
{
    // Tool tips of the table go when the mouse moves on.
    if (!tearingDown && event->type() == QEvent::MouseMove && currentManagementTable &&
        watched == currentManagementTable->viewport() && QToolTip::isVisible()) {
        QToolTip::hideText();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// ---- Pending power switches ----

void ManagementPage::settlePowerSwitchRequest(int did, int status)
{
    switch (powerSwitchBook.settle(did, status)) {
    case PowerSwitchBook::LockBusy:
        appLog(3, QStringLiteral("DialogMainPage::settlePowerSwitchRequest ; did=[%1] lock busy").arg(did));
        return;
    case PowerSwitchBook::NotDone:
        return;
    case PowerSwitchBook::Done:
        break;
    }
    appLog(7, QStringLiteral("DialogMainPage::settlePowerSwitchRequest ; did=[%1] status=[%2] done")
                  .arg(did)
                  .arg(status));
    if (powerSwitchBook.remove(did) == PowerSwitchBook::LockBusy)
        appLog(3, QStringLiteral("DialogMainPage::removePowerSwitchRequest ; did=[%1] lock busy").arg(did));
    // A hidden page needs no refresh here, as the table is refreshed when it is shown.
    if (isShown())
        refreshManagementStatusTexts();
}

// ---- Cells ----

void ManagementPage::buildManagementRow(uint gid, QTableWidget *table, int row, PTZDevice device)
{
    if (!table)
        return;
    ensureManagementResources();
    table->setRowHeight(row, Util::getRowHeight());
    table->setItem(row, colItem, new QTableWidgetItem(QString::number(row + 1)));
    table->setItem(row, colCameraName, new QTableWidgetItem(device.cameraName));
    tableUtil.setWrappedToolTip(table, row, colCameraName, device.cameraName);
    tableUtil.setCellLabelText(table, row, colIpInfo, device.getCameraIP(), TableFontPoints,
                               device.isIPConflict ? TableUtil::LabelConflict : TableUtil::LabelNormal);
    table->setItem(row, colFirmware, new QTableWidgetItem(firmwareTextOf(device)));
    table->setItem(row, colStatus, new QTableWidgetItem(statusTextOf(device)));

    const double scale = Util::getAppScale();
    ClickableLabel *reset = pictureLabel(window, factoryResetSheet());
    auto *resetCell = pictureCell(window, reset, qRound(35 * scale));
    // The table takes ownership of the cell widget and deletes it when the row goes or the cell
    // gets another widget. That is why updateGroupTable trims the registered widgets before it
    // lowers the row count.
    table->setCellWidget(row, colFactoryReset, resetCell);
    cells->mapRowWidget(ManagementRowCells::FactoryReset, gid, device.did, reset);
    cells->registerRowWidget(ManagementRowCells::FactoryReset, gid, row, reset);

    ClickableLabel *reboot = pictureLabel(nullptr, rebootSheet());
    auto *rebootCell = pictureCell(nullptr, reboot, is1080() ? 10 : 5);
    table->setCellWidget(row, colReboot, rebootCell);
    cells->mapRowWidget(ManagementRowCells::Reboot, gid, device.did, reboot);
    cells->registerRowWidget(ManagementRowCells::Reboot, gid, row, reboot);

    buildPowerSwitch(gid, row, colPower, table, &device);

    // The power switch is not covered by this rule; buildPowerSwitch disables it itself for an NDI
    // source, and the later row updates apply isPowerSwitchAllowed.
    const bool enabled = areRowButtonsEnabled(device);
    reset->setEnabled(enabled);
    reboot->setEnabled(enabled);
    markAdministratorOnly(reset);
    markAdministratorOnly(reboot);
}

// Adds the two buttons to a row appended to an existing table. Unlike buildManagementRow it knows
// no device, so it maps no did and sets no enabled state; updateGroupTable does the first through
// remapGroup and the second through updateManageTableRow.
void ManagementPage::buildManagementButtons(uint gid, QTableWidget *table, int row)
{
    if (!table)
        return;
    ensureManagementResources();
    const double scale = Util::getAppScale();
    ClickableLabel *reset = pictureLabel(window, factoryResetSheet());
    table->setCellWidget(row, colFactoryReset, pictureCell(window, reset, qRound(35 * scale)));
    cells->registerRowWidget(ManagementRowCells::FactoryReset, gid, row, reset);

    ClickableLabel *reboot = pictureLabel(nullptr, rebootSheet());
    // Reboot is addressed as the column after factory reset, so colReboot must stay
    // colFactoryReset + 1.
    table->setCellWidget(row, colFactoryReset + 1, pictureCell(nullptr, reboot, is1080() ? 10 : 5));
    cells->registerRowWidget(ManagementRowCells::Reboot, gid, row, reboot);
    markAdministratorOnly(reset);
    markAdministratorOnly(reboot);
}

// device may be null, as it is for rows appended by updateGroupTable. The switch is then only
// registered, and its did, position and enabled state follow from remapGroup and
// updateManageTableRow.
void ManagementPage::buildPowerSwitch(uint gid, int row, int column, QTableWidget *table, PTZDevice *device)
{
    if (!table)
        return;
    SwitchControl *control =
        is1080() ? new SwitchControl(48, 24, 12, 0, 22) : new SwitchControl(32, 16, 8, 0, 15);
    // Without a parent the container belongs to nobody until setCellWidget hands it to the table.
    auto *container = new QWidget;
    // A column that reports width 0, for example while hidden, would give an invisible switch. The
    // layout's own width is used instead, which is 110 for the power column in either layout.
    const int width =
        table->columnWidth(column) > 0 ? table->columnWidth(column) : columnWidths().value(column);
    container->setFixedSize(width, Util::getRowHeight());
    container->setStyleSheet(QStringLiteral("QWidget{background-color: transparent;}"));
    auto *layout = new QHBoxLayout(container);
    const int margin = is1080() ? 0 : 2;
    layout->setContentsMargins(margin, 0, margin, 0);
    layout->setSpacing(0);
    layout->addWidget(control, 0, Qt::AlignLeft | Qt::AlignVCenter);
    table->setCellWidget(row, column, container);
    if (device) {
        if (device->isNdiSource()) {
            control->setToggle(false);
            control->setEnabled(false);
        } else {
            // Only status 1 counts as on, so a camera on standby (2) shows its switch off.
            control->setToggle(device->status == 1);
        }
    }
    markAdministratorOnly(control);
    cells->registerRowWidget(ManagementRowCells::Power, gid, row, control);
    if (device)
        cells->mapRowWidget(ManagementRowCells::Power, gid, device->did, control);
}

void ManagementPage::updateFirmwareButton()
{
    if (!toolButtonFrmwaveUpdate)
        return;
    // Only an administrator (type 0) updates firmware, and only of a table with rows.
    toolButtonFrmwaveUpdate->setEnabled(!isOrdinaryUser() && !shownManagementDevices.isEmpty());
}

// ---- Tables ----

void ManagementPage::startRefresh()
{
    if (managementRefreshTimer.isActive())
        return;
    managementRefreshTimer.setSingleShot(false);
    managementRefreshTimer.setInterval(ManagementRefreshMs);
    connect(
        &managementRefreshTimer, &QTimer::timeout, this,
        [this] {
            // The timer keeps running while another page is shown, but the table is left alone
            // then.
            if (isShown())
                refreshManagementStatusTexts();
        },
        Qt::UniqueConnection);
    managementRefreshTimer.start();
}

// Showing the header is also what marks the table as set up: updateGroupTable and
// showStackedGroupTableHeader test whether it is hidden to decide if this work is still to be
// done.
void ManagementPage::setManagementTableHeader(QTableWidget *table)
{
    if (!table)
        return;
    util.setLanguageFont(table, TableFontPoints * Util::getAppScale());
    table->horizontalHeader()->show();
    // The columns must exist before the labels and widths are written, since a table without
    // columns has nothing to hold them.
    table->setColumnCount(columnCount);
    writeHeaderLabels(table);
    WidgetUtil::setTableHeaderStyle(table->horizontalHeader());
    util.setLanguageFont(table->horizontalHeader(), TableFontPoints * Util::getAppScale());
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const QList<int> widths = columnWidths();
    for (int column = 0; column < widths.size(); ++column)
        table->setColumnWidth(column, widths.at(column));
}

void ManagementPage::writeHeaderLabels(QTableWidget *table)
{
    table->setHorizontalHeaderLabels({QCoreApplication::translate("DialogMainPage", "Item"),
                                      QCoreApplication::translate("DialogMainPage", "Camera Name"),
                                      QCoreApplication::translate("DialogMainPage", "IP Info."),
                                      QCoreApplication::translate("DialogMainPage", "FW Ver."),
                                      QCoreApplication::translate("DialogMainPage", "Status"),
                                      QCoreApplication::translate("DialogMainPage", "Factory Reset"),
                                      QCoreApplication::translate("DialogMainPage", "Reboot"),
                                      QCoreApplication::translate("DialogMainPage", "On/Off")});
}

void ManagementPage::retranslateHeadings(const GroupStackedTable *tables)
{
    if (!tables || tearingDown)
        return;
    for (QTableWidget *table : tables->tables()) {
        // A table whose header was not set up yet has a different column count and is left out; it
        // gets its labels in the current language when it is first shown.
        if (table->columnCount() == columnCount)
            writeHeaderLabels(table);
    }
}

// First set-up of a table. It runs from updateGroupTable under the table lock and expects
// shownManagementDevices to be filled already, because updateFirmwareButton reads it.
void ManagementPage::initStackedTableContent(uint gid, QTableWidget *table, DeviceList &devices)
{
    if (!table)
        return;
    // 1. Looks and behaviour.
    TableUtil::setTableStyle(table);
    table->setRowCount(devices.size());
    table->setFrameShape(QFrame::NoFrame);
    table->setShowGrid(false);
    updateFirmwareButton();
    // A single static instance serves all tables, because the view does not take ownership of a
    // delegate and would be left with a dangling pointer if it were destroyed.
    static WidgetUtil widgetUtil; // its no-focus delegate lives as long as the program
    widgetUtil.setNoFocusDelegate(table);
    WidgetUtil::setScrollBarStyle(table);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    util.setLanguageFont(table, TableFontPoints * Util::getAppScale());
    table->horizontalHeader()->show();

    // 2. Columns and header.
    setManagementTableHeader(table);
    table->resizeColumnsToContents();
    // The fixed widths are written after the resize to contents, so they are the ones that stay.
    const QList<int> widths = columnWidths();
    for (int column = 0; column < widths.size(); ++column)
        table->setColumnWidth(column, widths.at(column));

    // 3. The group's mappers and widget lists.
    cells->addGroup(gid);

    // 4. The scroll bar starts below the header.
    WidgetUtil::setScrollBarPadding(table);
    table->horizontalHeader()->setStretchLastSection(true);

    // 5. The rows; a long build shows the busy cursor.
    QElapsedTimer building;
    building.start();
    bool busyShown = false;
    for (int row = 0; row < devices.size(); ++row) {
        buildManagementRow(gid, table, row, devices.at(row));
        // The time is looked at after each row and the signal goes out once: with rows of 200 ms
        // each, busy(true) follows the third row, at about 600 ms.
        if (!busyShown && building.elapsed() > BusyCursorAfterMs) {
            busyShown = true;
            emit busy(true);
        }
    }
    // Sent even when busy(true) was not, so a receiver has to accept an end without a start.
    emit busy(false);
}

// Brings an existing table to the given devices without rebuilding the rows that stay. The order
// matters: trim the widgets of leaving rows, set the row count, build controls for new rows, map
// all rows to their dids again, and only then write texts and states. The caller holds the table
// lock.
void ManagementPage::updateGroupTable(uint gid, QTableWidget *table, DeviceList &devices)
{
    if (!table)
        return;
    const int count = devices.size();
    const int rows = table->rowCount();
    // Set before anything else, because the set-up branch and updateFirmwareButton read it. From
    // here on index and row number must agree until the next call.
    shownManagementDevices = devices;
    if (rows == 0) {
        cells->trimGroup(gid, 0);
        // An empty table with a hidden header has not been set up, so it takes the full build. An
        // empty table whose header is visible goes on below and gets its rows appended.
        if (table->horizontalHeader()->isHidden()) {
            initStackedTableContent(gid, table, devices);
            shownPowerSwitches = cells->rowWidgets(ManagementRowCells::Power, gid);
            updateFirmwareButton();
            return;
        }
    }
    if (count != rows) {
        if (count < rows) {
            // The widgets of the rows that go, before their cells delete the containers.
            cells->trimGroup(gid, count);
        }
        table->setRowCount(count);
    }
    if (!table->horizontalHeader()->isHidden())
        table->clearSelection();
    else
        setManagementTableHeader(table);
    // Runs only when the table grew: from 3 rows to 5 devices it builds rows 3 and 4, while rows 0
    // to 2 keep their controls.
    for (int row = rows; row < count; ++row) {
        buildManagementButtons(gid, table, row);
        buildPowerSwitch(gid, row, colPower, table, nullptr);
    }
    // A row that stays may now show another camera. Without the new mapping its buttons would
    // still send the did of the former one.
    cells->remapGroup(gid, devices);
    // updateManageTableRow finds the switch of a row by index in this list, so it is read again
    // before the rows are written.
    shownPowerSwitches = cells->rowWidgets(ManagementRowCells::Power, gid);
    for (int row = 0; row < count; ++row)
        updateManageTableRow(row, table, devices.at(row));
    updateFirmwareButton();
}

// Makes the group's table the current one. The inner block gives the lock back before the refresh,
// because refreshManagementStatusTexts tries the same lock and would skip its work if it were
// still held here.
void ManagementPage::showStackedGroupTable(uint gid, QTableWidget *table)
{
    if (!table || tearingDown)
        return;
    {
        TableLockTry lock(managementTableLock);
        if (!lock.isHeld()) {
            appLog(7, QStringLiteral("DialogMainPage::showStackedGroupTable ; gid=[%1] table busy, skipped")
                          .arg(gid));
            return;
        }
        DeviceList devices = dataHandler ? dataHandler->getGroupPTZDeviceList(int(gid)) : DeviceList();
        updateGroupTable(gid, table, devices);
        currentManagementTable = table;
        // Without mouse tracking the viewport reports moves only while a button is pressed, and
        // the event filter could not hide tool tips. Installing the same filter again on the next
        // call does not add a second one; Qt only moves it to the front.
        table->viewport()->setMouseTracking(true);
        table->viewport()->installEventFilter(this);
    }
    if (isShown())
        refreshManagementStatusTexts();
}

// Prepares the header and the list of shown devices but writes no rows. The firmware button is
// updated after the list is filled, since it depends on whether the list is empty.
void ManagementPage::showStackedGroupTableHeader(uint gid, QTableWidget *table)
{
    if (!table || tearingDown)
        return;
    TableLockTry lock(managementTableLock);
    if (!lock.isHeld()) {
        appLog(7, QStringLiteral("DialogMainPage::showStackedGroupTableHeader ; gid=[%1] table busy, skipped")
                      .arg(gid));
        return;
    }
    shownManagementDevices = dataHandler ? dataHandler->getGroupPTZDeviceList(int(gid)) : DeviceList();
    if (table->horizontalHeader()->isHidden())
        setManagementTableHeader(table);
    updateFirmwareButton();
    currentManagementTable = table;
}

// Rewrites the texts and states of one row and leaves its widgets in place. It takes no lock
// itself; updateGroupTable calls it with the lock held. The device is not compared with the row,
// so the caller must pass the one that belongs there.
void ManagementPage::updateManageTableRow(int row, QTableWidget *table, PTZDevice device)
{
    if (!table || row < 0 || row >= table->rowCount())
        return;
    table->setRowHeight(row, Util::getRowHeight());
    auto setText = [table, row](int column, const QString &text) {
        TableUtil::cellItem(table, row, column)->setText(text);
    };
    setText(colItem, QString::number(row + 1));
    setText(colCameraName, device.cameraName);
    tableUtil.setWrappedToolTip(table, row, colCameraName, device.cameraName);
    tableUtil.setCellLabelText(table, row, colIpInfo, device.getCameraIP(), TableFontPoints,
                               device.isIPConflict ? TableUtil::LabelConflict : TableUtil::LabelNormal);
    setText(colFirmware, firmwareTextOf(device));
    setText(colStatus, statusTextOf(device));
    const bool buttons = areRowButtonsEnabled(device);
    TableUtil::setCellEnabled(table, row, colFactoryReset, buttons);
    TableUtil::setCellEnabled(table, row, colReboot, buttons);
    TableUtil::setCellEnabled(table, row, colPower, isPowerSwitchAllowed(device));
    // The list can be shorter than the table, and an entry that is no SwitchControl gives a null
    // cast; in both cases the text cells are still updated.
    if (row < shownPowerSwitches.size()) {
        if (auto *control = qobject_cast<SwitchControl *>(shownPowerSwitches.at(row)))
            control->setToggle(!device.isNdiSource() && device.status == 1);
    }
}

void ManagementPage::updateManagementDeviceStatus(PTZDevice device, QString status, bool updateIP,
                                                  bool updateFirmware)
{
    // Without a current table there is nothing to write. This is the state after shutDown as well
    // as before the first table was shown.
    if (!currentManagementTable || tearingDown)
        return;
    TableLockTry lock(managementTableLock);
    if (!lock.isHeld()) {
        appLog(7,
               QStringLiteral("DialogMainPage::updateManagementDeviceStatus ; did=[%1] table busy, skipped")
                   .arg(device.did));
        return;
    }
    QTableWidget *table = currentManagementTable;
    const bool buttons = areRowButtonsEnabled(device);
    // The caller's text is overruled for a conflict and for an NDI source, as in statusTextOf. A
    // text such as "FW upload fail" therefore cannot appear in such a row.
    const QString statusText =
        device.isIPConflict ? QString() : (device.isNdiSource() ? QStringLiteral("-") : status);
    // The index serves as position in the list and as table row. The second bound guards against a
    // table that has fewer rows than the list, as after showStackedGroupTableHeader, which fills
    // the list alone.
    for (int row = 0; row < shownManagementDevices.size() && row < table->rowCount(); ++row) {
        if (shownManagementDevices.at(row).did != device.did)
            continue;
        // The stored copy is replaced too, so that the firmware dialog, which is given this list,
        // gets the newer record.
        shownManagementDevices[row] = device;
        TableUtil::setCellText(table, row, colStatus, statusText, nullptr);
        if (TableUtil::setCellText(table, row, colCameraName, device.cameraName, nullptr))
            tableUtil.setWrappedToolTip(table, row, colCameraName, device.cameraName);
        TableUtil::setCellEnabled(table, row, colFactoryReset, buttons);
        TableUtil::setCellEnabled(table, row, colReboot, buttons);
        if (updateIP)
            tableUtil.setCellLabelText(table, row, colIpInfo, device.getCameraIP(), TableFontPoints,
                                       device.isIPConflict ? TableUtil::LabelConflict
                                                           : TableUtil::LabelNormal);
        if (updateFirmware)
            TableUtil::setCellText(table, row, colFirmware, firmwareTextOf(device), nullptr);
        if (row < shownPowerSwitches.size() && shownPowerSwitches.at(row)) {
            TableUtil::setCellEnabled(table, row, colPower, isPowerSwitchAllowed(device));
            if (auto *control = qobject_cast<SwitchControl *>(shownPowerSwitches.at(row)))
                control->setToggle(!device.isNdiSource() && device.status == 1);
        }
    }
}

// Decides whether a camera's switch can be used. Being off or on standby is no obstacle, since the
// switch is there to turn such a camera on; an upload, an unusable address or a switch still
// pending is.
bool ManagementPage::isPowerSwitchAllowed(PTZDevice device)
{
    if (device.isNdiSource() || device.isHostNameInvalid() || device.isIPConflict)
        return false;
    const int status = device.getDeviceStatus();
    if (status == PTZDevice::StatusUpdating || status == PTZDevice::StatusUpdateDone)
        return false;
    return powerSwitchBook.isFree(device.did);
}

// Writes the current records into the shown rows. The list is copied under the lock and the lock
// released before the loop, because updateManagementDeviceStatus tries it again for each device
// and would skip them all otherwise.
void ManagementPage::refreshManagementStatusTexts()
{
    if (tearingDown)
        return;
    DeviceList shown;
    {
        TableLockTry lock(managementTableLock);
        if (!lock.isHeld()) {
            appLog(7, QStringLiteral("DialogMainPage::refreshManagementStatusTexts ; table busy, skipped"));
            return;
        }
        shown = shownManagementDevices;
    }
    const DeviceList devices = host.deviceList();
    for (const PTZDevice &entry : qAsConst(shown)) {
        PTZDevice current;
        // A device that is no longer in the host's list is passed over, and its row keeps the last
        // texts until the table itself is updated.
        if (findDevice(devices, entry.did, current))
            updateManagementStatusText(current);
    }
}

void ManagementPage::updateManagementStatusText(PTZDevice &device)
{
    updateManagementDeviceStatus(device, statusTextOf(device), true, true);
}

// Records when a firmware update started or ended. The flags are tested in the order done,
// started, failed, and the first one set decides; with none set nothing is written. Without an
// open database the method does nothing.
void ManagementPage::updateManagementDeviceUpdateTime(PTZDevice &device, bool updateDone, bool updateExe,
                                                      bool updateFail)
{
    if (!hasDatabase || !dataHandler)
        return;
    PTZDevice before;
    if (!findDevice(host.deviceList(), device.did, before)) {
        appLog(3, QStringLiteral("DialogMainPage::updateManagementDeviceUpdateTime ; did=[%1] not found")
                      .arg(device.did));
        return;
    }
    // The change is made on the record from the host's list and not on the caller's device, so
    // other fields the caller holds are not written by this. The untouched copy is needed
    // afterwards to work out what changed.
    PTZDevice after = before;
    const QString now = QDateTime::currentDateTime().toString(Qt::ISODate);
    // Success clears the start time and sets the done time. A failure clears the start time only,
    // so the time of the last successful update remains.
    if (updateDone) {
        after.lastUpdateExeTime.clear();
        after.lastUpdateDoneTime = now;
    } else if (updateExe) {
        after.lastUpdateExeTime = now;
    } else if (updateFail) {
        after.lastUpdateExeTime.clear();
    } else {
        return;
    }
    if (!dataHandler->updatePTZDeviceData(after)) {
        appLog(2, QStringLiteral("DialogMainPage::updateManagementDeviceUpdateTime ; did=[%1] write failed")
                      .arg(device.did));
        return;
    }
    // The caller's device receives the times only after the database has accepted them, so it does
    // not run ahead of the stored record.
    device.lastUpdateExeTime = after.lastUpdateExeTime;
    device.lastUpdateDoneTime = after.lastUpdateDoneTime;
    DeviceChangeList changes;
    changes.compareDevice(before, after);
    for (PTZDevice changed : changes.devices)
        host.cacheModifiedDevice(changed);
    host.postDeviceChanges(changes);
}

void ManagementPage::updateFirmwareFinish(PTZDevice device)
{
    if (!mainPageActive || tearingDown)
        return;
    // The row is written before the times are stored. The order is the same for a failure, so the
    // operator sees the result even if the database write fails.
    updateManagementDeviceStatus(device, QCoreApplication::translate("DialogMainPage", "FW upload success"));
    updateManagementDeviceUpdateTime(device, true);
}

void ManagementPage::updateFirmwareFail(PTZDevice device)
{
    if (!mainPageActive || tearingDown)
        return;
    updateManagementDeviceStatus(device, QCoreApplication::translate("DialogMainPage", "FW upload fail"));
    updateManagementDeviceUpdateTime(device, false, false, true);
}

// ---- Actions ----

namespace {

// The common start of the three actions: log, account, look-up. False when the
// request stops here.
enum class Action
{
    FactoryReset,
    Reboot,
    PowerSwitch
};

const char *clickText(Action action)
{
    switch (action) {
    case Action::FactoryReset:
        return "Click Factory Reset,did=[%1]";
    case Action::Reboot:
        return "Click Reboot,did=[%1]";
    default:
        return "Click Power switch,did=[%1]";
    }
}

const char *missingText(Action action)
{
    switch (action) {
    case Action::FactoryReset:
        return " Factory Reset Error, No this did=[%1]";
    case Action::Reboot:
        return " Reboot Error, No this did=[%1]";
    default:
        return " Power switch Error, No this did=[%1]";
    }
}

// The refusal of a factory reset or reboot, in the order the rules are tested;
// null when the camera is on and may be asked. The English text, as it is
// logged; the operator reads its translation in the context DialogMainPage.
const char *resetOrRebootRefusal(const PTZDevice &device, bool reset)
{
    // Both texts are string literals, so the chosen pointer stays valid after the return.
    const auto pick = [reset](const char *resetText, const char *rebootText) {
        return reset ? resetText : rebootText;
    };
    // An empty model passes this test, as a camera whose model is not known yet cannot be judged
    // unsupported.
    if (!device.cameraModel.isEmpty() && Util::isUnsupportedModel(device.cameraModel))
        return pick(QT_TRANSLATE_NOOP("DialogMainPage", "Prohibit to reset unsupported camera."),
                    QT_TRANSLATE_NOOP("DialogMainPage", "Prohibit to reboot unsupported camera."));
    if (device.isHostNameInvalid())
        return pick(QT_TRANSLATE_NOOP("DialogMainPage", "Prohibit to reset unknown IP Info. camera."),
                    QT_TRANSLATE_NOOP("DialogMainPage", "Prohibit to reboot unknown IP Info. camera."));
    // Only 1 lets the request through. Values without a text of their own end in the default, so a
    // new status is refused until it gets a case here.
    switch (device.getDeviceStatus()) {
    case 1:
        return nullptr;
    case 0:
        return pick(QT_TRANSLATE_NOOP("DialogMainPage", "Prohibit to reset offline camera."),
                    QT_TRANSLATE_NOOP("DialogMainPage", "Prohibit to reboot offline camera."));
    case 2:
        return pick(QT_TRANSLATE_NOOP("DialogMainPage", "Prohibit to reset standby camera."),
                    QT_TRANSLATE_NOOP("DialogMainPage", "Prohibit to reboot standby camera."));
    case PTZDevice::StatusUpdating:
        return pick(QT_TRANSLATE_NOOP("DialogMainPage", "Prohibit to reset uploading camera."),
                    QT_TRANSLATE_NOOP("DialogMainPage", "Prohibit to reboot uploading camera."));
    case PTZDevice::StatusUpdateDone:
        return pick(QT_TRANSLATE_NOOP("DialogMainPage",
                                      "Prohibit to reset the camera received upload within six minutes."),
                    QT_TRANSLATE_NOOP("DialogMainPage",
                                      "Prohibit to reboot the camera received upload within six minutes."));
    default:
        return pick(QT_TRANSLATE_NOOP("DialogMainPage", "Prohibit to reset the camera is not on."),
                    QT_TRANSLATE_NOOP("DialogMainPage", "Prohibit to reboot the camera is not on."));
    }
}

// The refusal of the power switch, as resetOrRebootRefusal gives it.
const char *powerRefusal(const PTZDevice &device)
{
    // The wording follows what the switch would do: a camera with status 1 would be turned off,
    // one with 0 or 2 turned on. No status is a ground for refusal here.
    const bool on = device.status == 1;
    if (!device.cameraModel.isEmpty() && Util::isUnsupportedModel(device.cameraModel))
        return on ? QT_TRANSLATE_NOOP("DialogMainPage", "Prohibit to turn off unsupported camera.")
                  : QT_TRANSLATE_NOOP("DialogMainPage", "Prohibit to turn on unsupported camera.");
    if (device.isHostNameInvalid())
        return on ? QT_TRANSLATE_NOOP("DialogMainPage", "Prohibit to turn off unknown IP Info. camera.")
                  : QT_TRANSLATE_NOOP("DialogMainPage", "Prohibit to turn on unknown IP Info. camera.");
    return nullptr;
}

// A question about one camera, with the camera's name and address on a line of
// their own below it: the table's rows look alike.
QString namedQuestion(const QString &question, const PTZDevice &device)
{
    // All four values go into one arg call, which fills the markers in a single pass. With chained
    // calls a camera name containing %3 would be taken for a marker. A camera named Stage gives a
    // second paragraph "Camera name: Stage" followed by its address in brackets.
    return QStringLiteral("%1\n\n%2: %3 (%4)")
        .arg(question, QCoreApplication::translate("DialogMainPage", "Camera name"), device.cameraName,
             device.cameraIP);
}

} // namespace

// The usage event of a factory reset or reboot press, then its refusal
// (logged and shown); true when the camera may be asked.
static bool resetOrRebootAllowed(const PTZDevice &device, bool reset, QWidget *parent)
{
    // The event is sent before the refusal is tested, so refused presses are counted as well.
    if (gaManager)
        gaManager->sendButtonClicked(
            reset ? QStringLiteral("ManagementFactoryReset") : QStringLiteral("ManagementReboot"),
            gaManager->appendStringParam(QString(), gaManager->GA_PARAM_MODEL_NAME, device.cameraModel));
    // The English text goes to the log as it is, which keeps log entries the same in every
    // language; only the message box gets the translation.
    const char *refusal = resetOrRebootRefusal(device, reset);
    if (!refusal)
        return true;
    appLog(2, QStringLiteral(" %1 refused, did=[%2],IP=[%3] reason=[%4]")
                  .arg(reset ? QStringLiteral("Factory Reset") : QStringLiteral("Reboot"))
                  .arg(device.did)
                  .arg(device.cameraIP, QString::fromLatin1(refusal)));
    WidgetUtil::showMessage(QCoreApplication::translate("DialogMainPage", "Warning"),
                            QCoreApplication::translate("DialogMainPage", refusal), parent);
    return false;
}

// Steps 1 to 3 of every maintenance request; fills device and returns true
// when the request goes on.
static bool beginMaintenanceRequest(Action action, int did, bool stopped, bool ordinaryUser,
                                    const PTZAccount &account, const DeviceList &devices, PTZDevice &device,
                                    QWidget *parent)
{
    // The press is logged before any test, so the log shows it even when the request stops at
    // once.
    appLog(4, QString::fromLatin1(clickText(action)).arg(did));
    if (stopped) {
        appLog(3,
               QStringLiteral("DialogMainPage maintenance request after log-out, did=[%1] ignored").arg(did));
        return false;
    }
    // The account is tested before the look-up, so an ordinary user gets the permission message
    // whether or not the did exists.
    if (ordinaryUser) {
        appLog(2, QStringLiteral("DialogMainPage maintenance request refused: aid=[%1] user=[%2] type=[%3]")
                      .arg(account.aid)
                      .arg(HeldFolder::printableName(account.userName))
                      .arg(account.type));
        WidgetUtil::showMessage(
            QCoreApplication::translate("DialogMainPage", "Warning"),
            QCoreApplication::translate("DialogMainPage", "Need administrator permission"), parent);
        return false;
    }
    // A did that has left the list since the row was drawn ends the request with a log entry and
    // no message.
    if (!findDevice(devices, did, device)) {
        appLog(2, QString::fromLatin1(missingText(action)).arg(did));
        return false;
    }
    return true;
}

// Runs the factory-reset request of one row. The dialog does the sending; this method interprets
// its result, marks the row and later asks the camera for its state. device is a copy, so it stays
// usable while the dialog runs and the device list changes.
void ManagementPage::selectManageDevice(int did)
{
    PTZDevice device;
    if (!beginMaintenanceRequest(Action::FactoryReset, did,
                                 host.isLogoutStarted() || !mainPageActive || tearingDown, isOrdinaryUser(),
                                 host.loginAccount(), host.deviceList(), device, window))
        return;
    if (!resetOrRebootAllowed(device, true, window))
        return;
    // At most one reset dialog exists at a time. One left from an earlier press is deleted before
    // its pointer is overwritten.
    delete factoryResetDialog;
    auto *dialog = new DialogFactoryRest(window);
    factoryResetDialog = dialog;
    dialog->setDeviceData(device);
    const int result = dialog->exec();
    // The page may have been logged out of while the dialog ran.
    if (factoryResetDialog == dialog) {
        factoryResetDialog = nullptr;
        delete dialog;
    }
    // Zero is also what exec returns when the dialog is deleted while open, so a log-out during
    // the dialog is logged as a cancel below, not as a failure.
    if (result == DialogFactoryRest::ResultSent) {
        appLog(
            4,
            QStringLiteral(" Factory Reset press OK, did=[%1],IP=[%2]").arg(device.did).arg(device.cameraIP));
        updateManagementDeviceStatus(device, QCoreApplication::translate("DialogMainPage", "Factory reset"),
                                     false, false);
    } else if (result == DialogFactoryRest::ResultCancelled || result == 0) {
        // The administrator chose not to reset (Cancel, Esc or the close
        // button): an ordinary event, no failure.
        appLog(4, QStringLiteral(" Factory Reset cancelled, did=[%1],IP=[%2] result=[%3]")
                      .arg(device.did)
                      .arg(device.cameraIP)
                      .arg(result));
    } else {
        // Only the camera and the result: the typed account and password stay in the dialog.
        appLog(2, QStringLiteral(" Factory Reset not sent, did=[%1],IP=[%2] result=[%3]")
                      .arg(device.did)
                      .arg(device.cameraIP)
                      .arg(result));
    }
    if (tearingDown)
        return;
    // With this object as context the timer's call is dropped if the page is deleted first. The
    // page state is tested again inside, because a log-out may fall within the delay.
    QTimer::singleShot(factoryResetQueryDelayMs, this, [this, device] {
        if (!mainPageActive || host.isLogoutStarted() || tearingDown)
            return;
        host.cgiUtil()->sendCgiRequest(CGI_AUTHENTICATION_QUERY, device, false);
    });
}

void ManagementPage::selectAndShowReboot(int did)
{
    PTZDevice device;
    if (!beginMaintenanceRequest(Action::Reboot, did,
                                 host.isLogoutStarted() || !mainPageActive || tearingDown, isOrdinaryUser(),
                                 host.loginAccount(), host.deviceList(), device, window))
        return;
    if (!resetOrRebootAllowed(device, false, window))
        return;
    // The question names the camera: rows look alike, and a reboot cuts its
    // stream. Cancel is its default: a stray Return restarts nothing.
    const QString question = namedQuestion(
        QCoreApplication::translate("DialogMainPage", "Are you sure you want to restart your camera?"),
        device);
    if (!WidgetUtil::askBeforeActing(QCoreApplication::translate("DialogMainPage", "Reboot"), question,
                                     window)) {
        appLog(4,
               QStringLiteral(" Reboot press cancel, did=[%1],IP=[%2]").arg(device.did).arg(device.cameraIP));
        return;
    }
    // The question ran its own event loop, so the state tested at the start may no longer hold;
    // without this second test a reboot could be sent after log-out.
    if (!mainPageActive || host.isLogoutStarted() || tearingDown)
        return;
    appLog(4, QStringLiteral(" Reboot press OK, did=[%1],IP=[%2]").arg(device.did).arg(device.cameraIP));
    host.cgiUtil()->sendCgiRequest(CGI_REBOOT, device, false);
}

// Runs the power switch of one row. The direction comes from the record read at the start, not
// from the position of the control, and is kept in isOn for the question, the pending entry and
// the log.
void ManagementPage::selectAndSwitchPower(int did)
{
    PTZDevice device;
    if (!beginMaintenanceRequest(Action::PowerSwitch, did,
                                 host.isLogoutStarted() || !mainPageActive || tearingDown, isOrdinaryUser(),
                                 host.loginAccount(), host.deviceList(), device, window))
        return;
    const bool isOn = device.status == 1;
    // The parameter names the requested action and not the present state: a camera that is on
    // reports SWITCH_POWER_OFF.
    if (gaManager) {
        QString params =
            gaManager->appendStringParam(QString(), gaManager->GA_PARAM_MODEL_NAME, device.cameraModel);
        params = gaManager->appendStringParam(params, gaManager->GA_PARAM_STATUS,
                                              isOn ? QStringLiteral("SWITCH_POWER_OFF")
                                                   : QStringLiteral("SWITCH_POWER_ON"));
        gaManager->sendButtonClicked(QStringLiteral("ManagementSwitchPower"), params);
    }
    if (const char *refusal = powerRefusal(device)) {
        appLog(2, QStringLiteral(" Power switch refused, did=[%1],IP=[%2] reason=[%3]")
                      .arg(device.did)
                      .arg(device.cameraIP, QString::fromLatin1(refusal)));
        WidgetUtil::showMessage(QCoreApplication::translate("DialogMainPage", "Warning"),
                                QCoreApplication::translate("DialogMainPage", refusal), window);
        return;
    }
    // 1. The question, naming the camera as the reboot's does; Cancel is its default.
    const QString question = namedQuestion(
        (isOn
             ? QCoreApplication::translate("DialogMainPage", "Are you sure you want to turn off the camera")
             : QCoreApplication::translate("DialogMainPage", "Are you sure you want to turn on the camera")) +
            QStringLiteral("?"),
        device);
    if (!WidgetUtil::askBeforeActing(QCoreApplication::translate("DialogMainPage", "Warning"), question,
                                     nullptr)) {
        appLog(
            4,
            QStringLiteral(" Power switch cancel, did=[%1],IP=[%2] ").arg(device.did).arg(device.cameraIP));
        return;
    }
    if (!mainPageActive || host.isLogoutStarted() || tearingDown)
        return;
    // 2. to 4. One pending switch per camera.
    switch (powerSwitchBook.add(device.did, isOn ? 0 : 1)) {
    case PowerSwitchBook::LockBusy:
        appLog(2,
               QStringLiteral(" Power switch busy, did=[%1],IP=[%2]").arg(device.did).arg(device.cameraIP));
        return;
    case PowerSwitchBook::NotDone:
        appLog(2, QStringLiteral(" Power switch still pending, did=[%1],IP=[%2], nothing sent")
                      .arg(device.did)
                      .arg(device.cameraIP));
        return;
    case PowerSwitchBook::Done:
        break;
    }
    appLog(4, QStringLiteral(" Power switch turn %1, did=[%2],IP=[%3]")
                  .arg(isOn ? QStringLiteral("Off") : QStringLiteral("On"))
                  .arg(device.did)
                  .arg(device.cameraIP));

    // 5. The command.
    if (device.status == 1 || device.status == 2) {
        // The last argument follows the present status, not the wanted one: 1 for a camera that is
        // on, 0 for one on standby. A camera with any other status is handled by the wake-up
        // thread instead.
        host.viscaControl()->viscaOipControlCmdPowerSend(device.cameraIP, device.status == 1 ? 1 : 0);
    } else {
        auto *wake = new UdpWakeUpThread(device); // deletes itself when finished
        wake->start(QThread::InheritPriority);
    }

    // 6. The switch is disabled while the request is pending.
    if (isShown())
        refreshManagementStatusTexts();
}

// ---- Results ----

void ManagementPage::showRebootResult(PTZDevice device, QNetworkReply::NetworkError errReply)
{
    if (!mainPageActive || tearingDown)
        return;
    // The prepared texts stay unshown: the row shows the camera going off.
    if (errReply != QNetworkReply::NoError) {
        appLog(4, QStringLiteral("%1 %2!\n%3(%4)")
                      .arg(HeldFolder::printableName(device.cameraName),
                           QCoreApplication::translate("DialogMainPage", "reboot fail"))
                      .arg(QString::fromLatin1(
                          QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(errReply)))
                      .arg(int(errReply)));
        return;
    }
    appLog(4, QStringLiteral("%1 %2").arg(
                  HeldFolder::printableName(device.cameraName),
                  QCoreApplication::translate("DialogMainPage", "rebooted successfully!")));
    // This is a local copy of the list. Setting a status in it changes nothing elsewhere until the
    // changes are handed to the host below.
    DeviceList devices = host.deviceList();
    DeviceChangeList changes;
    bool found = false;
    for (PTZDevice &entry : devices) {
        // The camera is matched by address and MAC together and not by did, and the loop does not
        // stop at the first hit, so every record of the same camera goes offline.
        if (entry.cameraIP.compare(device.cameraIP, Qt::CaseInsensitive) != 0 ||
            entry.cameraMAC.compare(device.cameraMAC, Qt::CaseInsensitive) != 0)
            continue;
        found = true;
        const PTZDevice before = entry;
        entry.status = 0;
        // A record that was offline already is not stored again, but it still counts as found and
        // is compared like the others.
        if (before.status != 0) {
            QString errors;
            host.saveDeviceOfflineState(entry, &errors);
            if (!errors.isEmpty())
                appLog(2, QStringLiteral("[%1] did=[%2] ip=[%3] %4")
                              .arg(QStringLiteral("DialogMainPage::showRebootResult"))
                              .arg(entry.did)
                              .arg(entry.cameraIP, errors));
        }
        changes.compareDevice(before, entry);
    }
    if (!found) {
        appLog(
            3,
            QStringLiteral("DialogMainPage::showRebootResult ; did=[%1] no longer listed").arg(device.did));
        return;
    }
    // The host's cache is brought up to date before the change is posted, so that receivers who
    // read the list find the new state.
    for (PTZDevice changed : changes.devices)
        host.cacheModifiedDevice(changed);
    if (!changes.devices.isEmpty())
        host.postDeviceChanges(changes);
}

void ManagementPage::showFactoryResetResult(PTZDevice &device, CgiErrorMsg &cgiErrorMsg)
{
    if (!mainPageActive || tearingDown)
        return;
    const QString resetText = QCoreApplication::translate("DialogMainPage", "Factory reset");
    if (cgiErrorMsg.networkError != 0) {
        // Setting 1 joins the two words without a space; any other setting gives "Factory reset
        // failed" in the English texts.
        const QString joiner = util.readLanguageSetting() == 1 ? QString() : QStringLiteral(" ");
        updateManagementDeviceStatus(device, resetText + joiner +
                                                 QCoreApplication::translate("DialogMainPage", "failed"));
        appLog(4,
               QStringLiteral("%1 %2 %3!\n%4(%5)")
                   .arg(HeldFolder::printableName(device.cameraName),
                        QCoreApplication::translate("DialogMainPage", "factory reset"),
                        QCoreApplication::translate("DialogMainPage", "failed"),
                        cgiErrorMsg.errorString.isEmpty() ? cgiErrorMsg.httpReason : cgiErrorMsg.errorString)
                   .arg(cgiErrorMsg.networkError));
        return;
    }
    DeviceList devices = host.deviceList();
    DeviceChangeList changes;
    bool found = false;
    for (PTZDevice &entry : devices) {
        if (entry.cameraIP != device.cameraIP ||
            entry.cameraMAC.compare(device.cameraMAC, Qt::CaseInsensitive) != 0)
            continue;
        found = true;
        const PTZDevice before = entry;
        // As after a reboot, the camera counts as off from here on, and only a record that was not
        // offline yet is stored.
        if (entry.status != 0) {
            entry.status = 0;
            QString errors;
            host.saveDeviceOfflineState(entry, &errors);
            if (!errors.isEmpty())
                appLog(2, QStringLiteral("[%1] did=[%2] ip=[%3] %4")
                              .arg(QStringLiteral("DialogMainPage::showFactoryResetResult"))
                              .arg(entry.did)
                              .arg(entry.cameraIP, errors));
        }
        changes.compareDevice(before, entry);
    }
    if (!found) {
        appLog(3, QStringLiteral("DialogMainPage::showFactoryResetResult ; did=[%1] no longer listed")
                      .arg(device.did));
        return;
    }
    for (PTZDevice changed : changes.devices)
        host.cacheModifiedDevice(changed);
    if (!changes.devices.isEmpty())
        host.postDeviceChanges(changes);
    // devices now holds the records with status 0, so each matching row gets the text "Factory
    // reset" together with a switch that shows off. The row is written after the changes were
    // handed over, so this text is the last one set here.
    for (const PTZDevice &entry : qAsConst(devices)) {
        if (entry.cameraIP == device.cameraIP &&
            entry.cameraMAC.compare(device.cameraMAC, Qt::CaseInsensitive) == 0)
            updateManagementDeviceStatus(entry, resetText);
    }
    appLog(4, QStringLiteral("%1 %2 %3!")
                  .arg(HeldFolder::printableName(device.cameraName),
                       QCoreApplication::translate("DialogMainPage", "factory reset"),
                       QCoreApplication::translate("DialogMainPage", "successed")));
}

// ---- Management buttons ----

void ManagementPage::updateMultiDeviceFirmware()
{
    appLog(4, QStringLiteral("DialogMainPage::updateMultiDeviceFirmware"));
    // A press after log-out or during teardown is ignored without a message, while an ordinary
    // user is told why nothing happens.
    if (host.isLogoutStarted() || !mainPageActive || tearingDown)
        return;
    if (isOrdinaryUser()) {
        const PTZAccount account = host.loginAccount();
        appLog(2, QStringLiteral(
                      "DialogMainPage::updateMultiDeviceFirmware refused: aid=[%1] user=[%2] type=[%3]")
                      .arg(account.aid)
                      .arg(HeldFolder::printableName(account.userName))
                      .arg(account.type));
        WidgetUtil::showMessage(
            QCoreApplication::translate("DialogMainPage", "Warning"),
            QCoreApplication::translate("DialogMainPage", "Need administrator permission"), window);
        return;
    }
    DeviceList devices;
    {
        TableLockTry lock(managementTableLock);
        if (!lock.isHeld()) {
            appLog(7, QStringLiteral("DialogMainPage::updateMultiDeviceFirmware ; table busy, skipped"));
            return;
        }
        // The dialog works on a copy taken under the lock. The lock is released before exec, so
        // the periodic refresh can go on updating the table while the dialog is open.
        devices = shownManagementDevices;
    }
    auto *dialog = new DialogMultiFirmwareUpdate(devices, window);
    const int result = dialog->exec();
    delete dialog;
    // The dialog may have been open across a log-out, so the result is announced only if the page
    // is still in use.
    if (result == DialogMultiFirmwareUpdate::ResultUpdated && !tearingDown && !host.isLogoutStarted())
        emit firmwareUpdated();
}
