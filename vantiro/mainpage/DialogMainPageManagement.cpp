// The maintenance page: the group tables' rows and cell widgets, their refresh, and
// the factory-reset, reboot and power actions with their results.
//
// Everything here runs on the GUI thread. The modal dialogs of the actions run
// nested event loops, so a table update may start while another one is under
// way on the same thread: managementTableLock is only ever tried, never waited
// for, and an update that finds it taken is skipped (the next refresh, at most
// 5 s later, catches up).
#include "DialogMainPage.h"

#include <AppGlobals.h>
#include <AppLog.h>
#include <CgiUtil.h>
#include <ClickableLabel.h>
#include <DataHandler.h>
#include <DialogFactoryRest.h>
#include <DialogMultiFirmwareUpdate.h>
#include <GoogleAnalyticsManager.h>
#include <GroupStackedTable.h>
#include <RecordingFileHandler.h>
#include <Scheduling.h>
#include <SwitchControl.h>
#include <SystemNotification.h>
#include <TemplateUtil.h>
#include <UdpWakeUpThread.h>
#include <ViscaOipControl.h>
#include <WidgetUtil.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSignalMapper>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>

#include <utility>

// Q_INIT_RESOURCE declares an external function and so cannot be used inside a namespace. That is
// why this wrapper stands outside the unnamed one below.
static void initManagementQrc()
{
    Q_INIT_RESOURCE(management);
}

namespace {

// Index of this page in stackedWidgetMain. Refreshes compare it with currentIndex() to skip work
// while another page is shown.
constexpr int ManagementPage = 2;
constexpr int ManagementRefreshMs = 5000;
// A table build shorter than this shows no busy cursor, which spares small groups a flicker.
constexpr int BusyCursorAfterMs = 500;
// Longest wait for powerSwitchLock on the GUI thread. Whoever misses it gives up: a row shows its
// switch disabled, a click sends nothing.
constexpr int PowerSwitchLockTryMs = 100;
// Size before scaling. The font calls multiply it by Util::getAppScale(), while setCellLabelText()
// is given the plain value.
constexpr double TableFontPoints = 12.0;

void ensureManagementResources()
{
    // Set on the first call, so rows built later skip the registration. A plain flag is enough
    // because the callers run on the GUI thread.
    static bool done = false;
    if (done)
        return;
    done = true;
    initManagementQrc();
}

// Any resolution other than 1080 gets the small layout, with the smaller widths, pictures and
// switches.
bool is1080()
{
    return appResolution == 1080;
}

// Both roots end in a slash, because the style sheets append bare file names to them.
QString pictureRoot()
{
    return is1080() ? QStringLiteral(":/picture/Picture/") : QStringLiteral(":/picture720p/Picture_720p/");
}

QString factoryResetSheet()
{
    // arg() replaces each occurrence of %1, so the single root fills all four picture paths. The
    // order of the rules matters: disabled comes last and so wins over hover for a disabled label.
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
    // Built like factoryResetSheet(), but with a separate picture for each state. The literals
    // join without a gap, so the last name reads reboot_disable.png, not "disabled" as in the
    // other sheet.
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
    // The position in the list is the column index that setManagementTableHeader() assigns: entry
    // 0 is the item number, entry 7 the power switch. Adding or moving a column means changing
    // both places and updateManageTableRow() too.
    if (is1080())
        return {70, 250, 250, 250, 165, 165, 165, 110};
    return {45, 160, 115, 110, 80, 115, 110, 110};
}

// The status cell's text of a device as its record says.
QString statusTextOf(const PTZDevice &device)
{
    // The conflict test comes first, so a conflicting NDI source gets an empty cell and not the
    // dash.
    if (device.isIPConflict)
        return QString();
    if (device.isNdiSource())
        return QStringLiteral("-");
    // A firmware update outranks the stored status: a camera with status 1 that is being updated
    // reads "FW uploading", not "On".
    switch (device.getDeviceStatus()) {
    case PTZDevice::StatusUpdating:
        return DialogMainPage::tr("FW uploading");
    case PTZDevice::StatusUpdateDone:
        return DialogMainPage::tr("FW upload success");
    default:
        break;
    }
    // Only 1 and 2 have texts of their own. 0 and unexpected values alike read "Off".
    switch (device.status) {
    case 1:
        return DialogMainPage::tr("On");
    case 2:
        return DialogMainPage::tr("Standby");
    default:
        return DialogMainPage::tr("Off");
    }
}

QString firmwareTextOf(const PTZDevice &device)
{
    // Same order as in statusTextOf(), so the firmware and status cells of a row go empty together
    // on an address conflict.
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

// Copies the first record with this did. Without a match out stays as it was, so callers act on
// the return value and not on out.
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
    // The given parent is temporary: setCellWidget() hands the container to the table, and the
    // layout below moves the label into the container. Deleting the cell therefore deletes the
    // label with it.
    auto *container = new QWidget(containerParent);
    container->setFixedSize(150, Util::getRowHeight());
    container->setStyleSheet(QStringLiteral("QWidget{background-color: transparent;}"));
    auto *layout = new QHBoxLayout(container);
    layout->setContentsMargins(leftIndent, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(label, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // The stretch takes the remaining width, which keeps the picture at its indent instead of
    // letting it drift in the 150 wide container.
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
    // held remembers whether this object got the mutex. Callers must test isHeld() before touching
    // the table data, since construction succeeds either way.
    explicit TableLockTry(QMutex &mutex) : lock(mutex), held(mutex.tryLock()) {}
    ~TableLockTry()
    {
        // Without this test a failed try would unlock a mutex that an outer holder still relies
        // on.
        if (held)
            lock.unlock();
    }
    // A copy would carry the same held flag and unlock the mutex a second time.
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

// ---- Cells ----

void DialogMainPage::buildManagementRow(uint gid, QTableWidget *table, int row, PTZDevice device)
{
    // Builds a complete row for the first filling of a table. The column indexes, the group's
    // mappers and its widget lists must exist already: without them cells land in wrong columns,
    // or the buttons stay unconnected and unregistered. initStackedTableContent() sets them up in
    // its steps 2 and 3.
    if (!table)
        return;
    ensureManagementResources();
    table->setRowHeight(row, Util::getRowHeight());
    // The table takes ownership of each item. Numbers shown to the user start at 1, so row 0 reads
    // "1".
    table->setItem(row, colItem, new QTableWidgetItem(QString::number(row + 1)));
    table->setItem(row, colCameraName, new QTableWidgetItem(device.cameraName));
    tableUtil.setWrappedToolTip(table, row, colCameraName, device.cameraName);
    tableUtil.setCellLabelText(table, row, colIpInfo, device.getCameraIP(), TableFontPoints,
                               device.isIPConflict ? TableUtil::LabelConflict : TableUtil::LabelNormal);
    table->setItem(row, colFirmware, new QTableWidgetItem(firmwareTextOf(device)));
    table->setItem(row, colStatus, new QTableWidgetItem(statusTextOf(device)));

    const double scale = Util::getAppScale();
    ClickableLabel *reset = pictureLabel(this, factoryResetSheet());
    // The indent follows the application scale: at scale 1.0 it is 35, at 0.5 it is 17.5 rounded
    // to 18.
    auto *resetCell = pictureCell(this, reset, qRound(35 * scale));
    table->setCellWidget(row, colFactoryReset, resetCell);
    // The click is tied to the camera's did and not to the row number, so the slot looks up the
    // camera itself even if the rows have moved by the time it runs.
    mapRowWidget(gid, factoryResetMappers, device, reset);
    // Stored under the row's index, which remapGroupWidgets() later uses to pair the label with a
    // device.
    registerRowWidget(gid, factoryResetLabels, row, reset);

    ClickableLabel *reboot = pictureLabel(nullptr, rebootSheet());
    auto *rebootCell = pictureCell(nullptr, reboot, is1080() ? 10 : 5);
    table->setCellWidget(row, colReboot, rebootCell);
    mapRowWidget(gid, rebootMappers, device, reboot);
    registerRowWidget(gid, rebootLabels, row, reboot);

    // The pointer to the by-value parameter is good for the duration of this call;
    // buildPowerSwitch() reads from it and does not keep it.
    buildPowerSwitch(gid, row, colPower, table, &device);

    // Applied after the widgets are in place, so a conflict or NDI row shows the disabled pictures
    // from the start.
    const bool enabled = areRowButtonsEnabled(device);
    reset->setEnabled(enabled);
    reboot->setEnabled(enabled);
}

// The short form for rows added to an existing table. It knows no device, so it neither connects
// clicks nor sets texts; updateGroupTable() does that afterwards for all rows through the mapper
// renewal and updateManageTableRow().
void DialogMainPage::buildManagementButtons(uint gid, QTableWidget *table, int row)
{
    if (!table)
        return;
    ensureManagementResources();
    const double scale = Util::getAppScale();
    ClickableLabel *reset = pictureLabel(this, factoryResetSheet());
    table->setCellWidget(row, colFactoryReset, pictureCell(this, reset, qRound(35 * scale)));
    registerRowWidget(gid, factoryResetLabels, row, reset);

    ClickableLabel *reboot = pictureLabel(nullptr, rebootSheet());
    // colFactoryReset + 1 is 6 with the numbering of setManagementTableHeader(), the same column
    // as colReboot. The two have to stay neighbours for this to hold.
    table->setCellWidget(row, colFactoryReset + 1, pictureCell(nullptr, reboot, is1080() ? 10 : 5));
    registerRowWidget(gid, rebootLabels, row, reboot);
}

// Serves both ways of building a row. With a device the switch is set and connected at once; with
// nullptr it is merely created and registered, and the caller gives it its state and camera later.
void DialogMainPage::buildPowerSwitch(uint gid, int row, int column, QTableWidget *table, PTZDevice *device)
{
    if (!table)
        return;
    SwitchControl *control =
        is1080() ? new SwitchControl(48, 24, 12, 0, 22) : new SwitchControl(32, 16, 8, 0, 15);
    auto *container = new QWidget;
    // A column that reports no width falls back to the layout's table, for example 110 for column
    // 7. A column outside that table yields 0.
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
        // An NDI source has no power control here, so its switch is fixed in the off position.
        if (device->isNdiSource()) {
            control->setToggle(false);
            control->setEnabled(false);
        } else {
            // Only status 1 counts as on. Standby, status 2, shows the switch off, which matches
            // the question asked on a click: turn on.
            control->setToggle(device->status == 1);
        }
    }
    // Done with or without a device, because shownPowerSwitches is copied from this list and row
    // updates find their switch there.
    registerRowWidget(gid, powerSwitches, row, control);
    if (device) {
        const auto found = powerMappers.constFind(gid);
        // constFind() does not create an entry for an unknown group, as operator[] would.
        if (found != powerMappers.cend() && found.value()) {
            // Queued, so the slot runs after the switch has finished handling its own mouse event.
            // The slot can open dialogs and lead to a table update that deletes the switch.
            connect(control, &SwitchControl::clicked, found.value(), QOverload<>::of(&QSignalMapper::map),
                    Qt::QueuedConnection);
            // Without a mapping the mapper would receive the click but emit nothing.
            found.value()->setMapping(control, device->did);
        }
    }
}

void DialogMainPage::registerRowWidget(uint gid, QMap<uint, QList<QWidget *>> &lists, int row,
                                       QWidget *widget)
{
    // A group without a list is ignored, so the lists have to be created before the first row is
    // built.
    const auto found = lists.find(gid);
    if (found == lists.end())
        return;
    // The widget is appended, not inserted at row, so rows must be built in ascending order for
    // index and row to agree. With three entries, row 3 is appended as the fourth; a call for row
    // 1 changes nothing and the old entry stays.
    if (row >= found->size())
        found->append(widget);
}

void DialogMainPage::mapRowWidget(uint gid, QMap<uint, QSignalMapper *> &mappers, PTZDevice device,
                                  QWidget *widget)
{
    const auto found = mappers.constFind(gid);
    if (found == mappers.cend() || !found.value() || !widget)
        return;
    // The string form is needed because a plain QWidget pointer has no clicked() at compile time;
    // the signal is looked up at run time. A widget type without that signal would give a warning
    // and no connection.
    connect(widget, SIGNAL(clicked()), found.value(), SLOT(map()), Qt::QueuedConnection);
    found.value()->setMapping(widget, device.did);
}

void DialogMainPage::renewGroupMapper(uint gid, QMap<uint, QSignalMapper *> &mappers,
                                      QMap<uint, QList<QWidget *>> &lists, QObject *receiver,
                                      const char *slot)
{
    // Replaces a mapper that exists and does not create a first one. Afterwards the new mapper has
    // its slot but no widgets, so remapGroupWidgets() has to follow or the group's buttons do
    // nothing.
    if (!mappers.contains(gid) || !lists.contains(gid))
        return;
    // Every click connection of the group goes first, so a widget is never
    // tied to its camera twice.
    for (QWidget *widget : qAsConst(lists[gid])) {
        if (widget)
            widget->disconnect(SIGNAL(clicked()));
    }
    if (QSignalMapper *old = mappers.value(gid)) {
        // Cut off before deletion so that it emits nothing more. Clicks still queued for the old
        // mapper are dropped with the object and cannot reach a camera under an outdated mapping.
        old->disconnect();
        delete old;
    }
    mappers.remove(gid);
    // The page is the parent, so a mapper that is not replaced goes away with the page.
    auto *mapper = new QSignalMapper(this);
    mappers.insert(gid, mapper);
    // With the queued connection from widget to mapper, a click passes through the event loop
    // twice before the slot runs. The slots therefore test the page's state and look the camera up
    // afresh.
    connect(mapper, SIGNAL(mapped(int)), receiver, slot, Qt::QueuedConnection);
}

void DialogMainPage::remapGroupWidgets(uint gid, QMap<uint, QSignalMapper *> &mappers,
                                       QMap<uint, QList<QWidget *>> &lists, DeviceList devices)
{
    // value() gives null for an unknown group without adding an entry.
    QSignalMapper *mapper = mappers.value(gid);
    if (!mapper || !lists.contains(gid))
        return;
    const QList<QWidget *> &widgets = lists[gid];
    // Widget i belongs to device i, up to the shorter of the two lists. With dids 7 and 3, the
    // first row's button sends 7 and the second sends 3. A null widget is skipped but keeps its
    // place, so later pairs do not shift.
    for (int i = 0; i < widgets.size() && i < devices.size(); ++i) {
        QWidget *widget = widgets.at(i);
        if (!widget)
            continue;
        connect(widget, SIGNAL(clicked()), mapper, SLOT(map()), Qt::QueuedConnection);
        mapper->setMapping(widget, devices.at(i).did);
    }
}

void DialogMainPage::updateFirmwareButton()
{
    // The answer depends on shownManagementDevices, so callers set that list first and then call
    // this.
    if (!toolButtonFrmwaveUpdate)
        return;
    // Only an administrator (type 0) updates firmware, and only of a table with rows.
    toolButtonFrmwaveUpdate->setEnabled(!isOrdinaryUser() && !shownManagementDevices.isEmpty());
}

// ---- Tables ----

void DialogMainPage::startManagementRefresh()
{
    // A running timer means the set-up below was done already. Returning here keeps repeated calls
    // from restarting the interval or connecting the handler again.
    if (managementRefreshTimer.isActive())
        return;
    managementRefreshTimer.setSingleShot(false);
    managementRefreshTimer.setInterval(ManagementRefreshMs);
    connect(
        &managementRefreshTimer, &QTimer::timeout, this,
        [this] {
            // The timer goes on running while other pages are shown, but its ticks do nothing
            // then. showStackedGroupTable() refreshes by itself, so a newly filled table need not
            // wait for the next tick.
            if (stackedWidgetMain && stackedWidgetMain->currentIndex() == ManagementPage)
                refreshManagementStatusTexts();
        },
        Qt::UniqueConnection);
    managementRefreshTimer.start();
}

void DialogMainPage::setManagementTableHeader(QTableWidget *table)
{
    if (!table)
        return;
    util.setLanguageFont(table, TableFontPoints * Util::getAppScale());
    table->horizontalHeader()->show();
    // These members steer the cell builders, so this has to run before a cell is placed.
    // updateManageTableRow() writes the same numbers.
    colItem = 0;
    colCameraName = 1;
    colIpInfo = 2;
    colFirmware = 3;
    colStatus = 4;
    colFactoryReset = 5;
    colReboot = 6;
    colPower = 7;
    columnCount = 8;
    // The columns must exist before the labels are set, because setHorizontalHeaderLabels() fills
    // just the columns present.
    table->setColumnCount(columnCount);
    table->setHorizontalHeaderLabels({tr("Item"), tr("Camera Name"), tr("IP Info."), tr("FW Ver."),
                                      tr("Status"), tr("Factory Reset"), tr("Reboot"), tr("On/Off")});
    WidgetUtil::setTableHeaderStyle(table->horizontalHeader());
    util.setLanguageFont(table->horizontalHeader(), TableFontPoints * Util::getAppScale());
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const QList<int> widths = columnWidths();
    for (int column = 0; column < widths.size(); ++column)
        table->setColumnWidth(column, widths.at(column));
}

// Builds a table for the first time; updateGroupTable() comes here while the table has no rows and
// its header is still hidden. The numbered steps depend on each other: the rows need the column
// indexes, mappers and lists.
void DialogMainPage::initStackedTableContent(uint gid, QTableWidget *table, DeviceList &devices)
{
    if (!table)
        return;
    // 1. Looks and behaviour.
    TableUtil::setTableStyle(table);
    // Rows have to exist before items and cell widgets can be placed in them.
    table->setRowCount(devices.size());
    table->setFrameShape(QFrame::NoFrame);
    table->setShowGrid(false);
    updateFirmwareButton();
    static WidgetUtil widgetUtil; // its no-focus delegate lives as long as the program
    widgetUtil.setNoFocusDelegate(table);
    WidgetUtil::setScrollBarStyle(table);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    util.setLanguageFont(table, TableFontPoints * Util::getAppScale());
    // From here on the visible header marks the table as set up: updateGroupTable() reads it and
    // afterwards changes rows in place instead of building the table anew.
    table->horizontalHeader()->show();

    // 2. Columns and header.
    setManagementTableHeader(table);
    // Sizing to contents leaves widths that depend on the texts, so the fixed widths are put back
    // right after it.
    table->resizeColumnsToContents();
    const QList<int> widths = columnWidths();
    for (int column = 0; column < widths.size(); ++column)
        table->setColumnWidth(column, widths.at(column));

    // 3. The group's mappers and widget lists.
    const std::pair<QMap<uint, QSignalMapper *> *, const char *> mapperSlots[] = {
        {&factoryResetMappers, SLOT(selectManageDevice(int))},
        {&rebootMappers, SLOT(selectAndShowReboot(int))},
        {&powerMappers, SLOT(selectAndSwitchPower(int))}};
    for (const auto &entry : mapperSlots) {
        // Covers a missing entry as well as a null one. An existing mapper is kept, since
        // connecting its slot again would run the action twice for one click.
        if (!entry.first->value(gid)) {
            auto *mapper = new QSignalMapper(this);
            entry.first->insert(gid, mapper);
            connect(mapper, SIGNAL(mapped(int)), this, entry.second, Qt::QueuedConnection);
        }
    }
    // Lists that exist keep their entries. New ones must be in place before step 5, as
    // registerRowWidget() ignores a group it has no list for.
    for (auto *lists : {&factoryResetLabels, &rebootLabels, &powerSwitches}) {
        if (!lists->contains(gid))
            lists->insert(gid, QList<QWidget *>());
    }

    // 4. The scroll bar starts below the header.
    WidgetUtil::setScrollBarPadding(table);
    table->horizontalHeader()->setStretchLastSection(true);

    // 5. The rows; a long build shows the busy cursor.
    QElapsedTimer building;
    building.start();
    bool busyShown = false;
    for (int row = 0; row < devices.size(); ++row) {
        buildManagementRow(gid, table, row, devices.at(row));
        // Tested after each row, so the cursor appears once, after the first row that ends beyond
        // 500 ms. A build that takes 400 ms in all never shows it.
        if (!busyShown && building.elapsed() > BusyCursorAfterMs) {
            busyShown = true;
            handleShowBusyCursor();
        }
    }
    // Called whether or not the cursor was shown.
    handleHideBusyCursor();
}

// Brings a table in line with a new device list while reusing its rows. Either the table is built
// whole, or rows are cut or added, the click mappings renewed and the texts rewritten. The caller
// holds managementTableLock, because this replaces shownManagementDevices and shownPowerSwitches.
void DialogMainPage::updateGroupTable(uint gid, QTableWidget *table, DeviceList &devices)
{
    if (!table)
        return;
    const int count = devices.size();
    // Kept from before the change: it is compared with the new count and later marks where the
    // added rows begin.
    const int rows = table->rowCount();
    // Set ahead of the rest, because updateFirmwareButton() reads it on both paths.
    shownManagementDevices = devices;
    if (rows == 0) {
        // An empty table must have empty lists. Otherwise registerRowWidget() would see entries
        // for row 0 and not take in the new widget.
        for (auto *lists : {&factoryResetLabels, &rebootLabels, &powerSwitches}) {
            if (lists->contains(gid)) {
                qDeleteAll((*lists)[gid]);
                (*lists)[gid].clear();
            }
        }
        // A hidden header means the table was never set up. A table that merely ran empty has a
        // visible header and goes on below, where its rows are added.
        if (table->horizontalHeader()->isHidden()) {
            initStackedTableContent(gid, table, devices);
            // The full build fills powerSwitches but not this list, from which row updates take
            // their switch.
            shownPowerSwitches = powerSwitches.value(gid);
            updateFirmwareButton();
            return;
        }
    }
    if (count != rows) {
        if (count < rows) {
            // The widgets of the rows that go, before their cells delete the containers.
            for (auto *lists : {&factoryResetLabels, &rebootLabels, &powerSwitches}) {
                if (!lists->contains(gid))
                    continue;
                QList<QWidget *> &list = (*lists)[gid];
                // Removed from the end, so the remaining entries keep their rows. Going from 5
                // rows to 3 deletes entries 4 and 3; afterwards setRowCount() deletes the
                // containers, which no longer hold them.
                while (list.size() > count)
                    delete list.takeLast();
            }
        }
        // Also serves growth: added rows start empty and are filled by the loop further down.
        table->setRowCount(count);
    }
    // After the change a selected row may stand for another camera, so the selection is dropped.
    if (!table->horizontalHeader()->isHidden())
        table->clearSelection();
    else
        setManagementTableHeader(table);
    // Runs for added rows alone. From 3 rows to 5 it builds rows 3 and 4, whose widgets land at
    // list positions 3 and 4. When the table shrank or kept its size, the loop does not run.
    for (int row = rows; row < count; ++row) {
        buildManagementButtons(gid, table, row);
        buildPowerSwitch(gid, row, colPower, table, nullptr);
    }
    // Needed even when the number of rows is unchanged, since the same row may now hold another
    // camera. All rows must have their widgets by now, and renewal has to come before remapping,
    // which connects to the mapper it finds.
    renewGroupMapper(gid, factoryResetMappers, factoryResetLabels, this, SLOT(selectManageDevice(int)));
    renewGroupMapper(gid, rebootMappers, rebootLabels, this, SLOT(selectAndShowReboot(int)));
    renewGroupMapper(gid, powerMappers, powerSwitches, this, SLOT(selectAndSwitchPower(int)));
    remapGroupWidgets(gid, factoryResetMappers, factoryResetLabels, devices);
    remapGroupWidgets(gid, rebootMappers, rebootLabels, devices);
    remapGroupWidgets(gid, powerMappers, powerSwitches, devices);
    // Copied after widgets were deleted and added, so the copy holds no pointer to a removed
    // switch. It must also precede the row updates, which set the switches through it.
    shownPowerSwitches = powerSwitches.value(gid);
    for (int row = 0; row < count; ++row)
        updateManageTableRow(row, table, devices.at(row));
    updateFirmwareButton();
}

// Fills the table of a group and makes it the one that single-row updates go to. When another
// update is under way it leaves everything as it is, including currentManagementTable.
void DialogMainPage::showStackedGroupTable(uint gid, QTableWidget *table)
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
        // Without a data handler the list is empty and the table ends up with no rows.
        DeviceList devices = dataHandler ? dataHandler->getGroupPTZDeviceList(int(gid)) : DeviceList();
        updateGroupTable(gid, table, devices);
        // Set after the table matches shownManagementDevices. updateManagementDeviceStatus()
        // relies on that pair, as it uses an index in the list as the row.
        currentManagementTable = table;
        // Tracking makes the viewport report mouse moves with no button pressed. Installing the
        // same filter again does not double it; Qt moves the existing one to the front.
        table->viewport()->setMouseTracking(true);
        table->viewport()->installEventFilter(this);
    }
    // Placed outside the scope above because the refresh tries managementTableLock itself. Under
    // the lock it would find it taken and skip the work.
    if (stackedWidgetMain && stackedWidgetMain->currentIndex() == ManagementPage)
        refreshManagementStatusTexts();
}

// Sets the header, the shown devices and the current table but no rows. The list may then be
// longer than the table, which is why row updates also check rowCount().
void DialogMainPage::showStackedGroupTableHeader(uint gid, QTableWidget *table)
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

// Rewrites one row in place, keeping its button widgets. updateGroupTable() calls it for old and
// new rows alike, so it must cope with cells that have no item yet.
void DialogMainPage::updateManageTableRow(int row, QTableWidget *table, PTZDevice device)
{
    if (!table || row < 0 || row >= table->rowCount())
        return;
    // The numbering of setManagementTableHeader() again. A changed column order has to be made in
    // both.
    colItem = 0;
    colCameraName = 1;
    colIpInfo = 2;
    colFirmware = 3;
    colStatus = 4;
    colFactoryReset = 5;
    colReboot = 6;
    colPower = 7;
    columnCount = 8;
    table->setRowHeight(row, Util::getRowHeight());
    // Changes an existing item and creates one where the cell is empty. The second case is met on
    // rows from buildManagementButtons(), which places buttons but no texts.
    auto setText = [table, row](int column, const QString &text) {
        if (QTableWidgetItem *item = table->item(row, column))
            item->setText(text);
        else
            table->setItem(row, column, new QTableWidgetItem(text));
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
    // Asks about a pending switch request as well, so the power switch may be disabled while the
    // other two buttons are enabled.
    TableUtil::setCellEnabled(table, row, colPower, isPowerSwitchAllowed(device));
    // The list can be shorter than the table. The cast gives null for a missing or different
    // widget, and the toggle is then left out.
    if (row < shownPowerSwitches.size()) {
        if (auto *control = qobject_cast<SwitchControl *>(shownPowerSwitches.at(row)))
            control->setToggle(!device.isNdiSource() && device.status == 1);
    }
}

// The shortest form: status text, camera name and button states, but neither address nor firmware
// version. The overloads end in the four-parameter one, where the work is done.
void DialogMainPage::updateManagementDeviceStatus(PTZDevice device, QString status)
{
    updateManagementDeviceStatus(std::move(device), std::move(status), false, false);
}

void DialogMainPage::updateManagementDeviceStatus(PTZDevice device, QString status, bool updateIP)
{
    updateManagementDeviceStatus(std::move(device), std::move(status), updateIP, false);
}

void DialogMainPage::updateManagementDeviceStatus(PTZDevice device, QString status, bool updateIP,
                                                  bool updateFirmware)
{
    // Nothing has been shown yet, or the page is being torn down; in both cases there is no row to
    // update.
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
    // The record overrules the caller's text: a conflict row stays empty and an NDI row keeps its
    // dash, whatever status was passed in.
    const QString statusText =
        device.isIPConflict ? QString() : (device.isNdiSource() ? QStringLiteral("-") : status);
    // Bounded by both list and table, since they can differ in length after
    // showStackedGroupTableHeader(). The loop does not stop at a match, so a camera listed twice
    // is updated in both rows.
    for (int row = 0; row < shownManagementDevices.size() && row < table->rowCount(); ++row) {
        if (shownManagementDevices.at(row).did != device.did)
            continue;
        // The list follows the cells, so updateMultiDeviceFirmware() passes the latest record to
        // its dialog.
        shownManagementDevices[row] = device;
        TableUtil::setCellText(table, row, colStatus, statusText, nullptr);
        // The wrapped tool tip is rebuilt only when setCellText() returns true, which spares that
        // work on the frequent refreshes.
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
        // The entry itself may be null, in which case both the enabling and the toggle are
        // skipped.
        if (row < shownPowerSwitches.size() && shownPowerSwitches.at(row)) {
            TableUtil::setCellEnabled(table, row, colPower, isPowerSwitchAllowed(device));
            if (auto *control = qobject_cast<SwitchControl *>(shownPowerSwitches.at(row)))
                control->setToggle(!device.isNdiSource() && device.status == 1);
        }
    }
}

// Decides whether a row's switch is enabled. Tests that need no lock come first, so
// powerSwitchLock is tried only for cameras that could be switched at all.
bool DialogMainPage::isPowerSwitchAllowed(PTZDevice device)
{
    if (device.isNdiSource() || device.isHostNameInvalid() || device.isIPConflict)
        return false;
    const int status = device.getDeviceStatus();
    // No power change while firmware is being written or has just been written.
    if (status == PTZDevice::StatusUpdating || status == PTZDevice::StatusUpdateDone)
        return false;
    // Missing the lock counts as not allowed. The switch is then shown disabled until a later
    // refresh asks again.
    if (!powerSwitchLock.tryLock(PowerSwitchLockTryMs))
        return false;
    bool allowed = true;
    const auto found = powerSwitchRequests.constFind(device.did);
    if (found != powerSwitchRequests.cend()) {
        // An entry that reports itself timed out is removed here and the switch is allowed again;
        // any other entry keeps it disabled. The iterator is not used after remove(), which
        // invalidates it.
        if (found->isTimedOut())
            powerSwitchRequests.remove(device.did);
        else
            allowed = false;
    }
    powerSwitchLock.unlock();
    return allowed;
}

// Rewrites the shown rows from the page's device cache. The list is copied under the lock and the
// lock given up before the loop, because each row update tries it again. Iterating over the copy
// also keeps the loop unaffected when those updates write to shownManagementDevices.
void DialogMainPage::refreshManagementStatusTexts()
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
    const DeviceList devices = getDeviceList();
    for (const PTZDevice &entry : qAsConst(shown)) {
        PTZDevice current;
        // A device that has left the cache is passed over, and its row keeps its last texts.
        if (findDevice(devices, entry.did, current))
            updateManagementStatusText(current);
    }
}

// The full form of a row update: the text comes from the record, and address and firmware version
// are rewritten too.
void DialogMainPage::updateManagementStatusText(PTZDevice &device)
{
    updateManagementDeviceStatus(device, statusTextOf(device), true, true);
}

// The overloads fill the missing flags with false. With updateDone false as well, the
// four-parameter form returns before writing anything.
void DialogMainPage::updateManagementDeviceUpdateTime(PTZDevice &device, bool updateDone)
{
    updateManagementDeviceUpdateTime(device, updateDone, false, false);
}

void DialogMainPage::updateManagementDeviceUpdateTime(PTZDevice &device, bool updateDone, bool updateExe)
{
    updateManagementDeviceUpdateTime(device, updateDone, updateExe, false);
}

// Records the time of a firmware update step, stores it and spreads the change. One flag takes
// effect, in the order done, started, failed. Nothing is announced unless the store accepted the
// record.
void DialogMainPage::updateManagementDeviceUpdateTime(PTZDevice &device, bool updateDone, bool updateExe,
                                                      bool updateFail)
{
    if (!dbManager || !dataHandler)
        return;
    PTZDevice before;
    // The cached record is the base of the write, not the caller's device, so outdated fields in
    // that device do not get stored.
    if (!findDevice(getDeviceList(), device.did, before)) {
        appLog(3, QStringLiteral("DialogMainPage::updateManagementDeviceUpdateTime ; did=[%1] not found")
                      .arg(device.did));
        return;
    }
    PTZDevice after = before;
    const QString now = QDateTime::currentDateTime().toString(Qt::ISODate);
    // Success clears the start time and sets the finish time. A start sets just the start time,
    // and a failure clears it while the finish time of the last good update stays.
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
    // The caller's record receives the two times after the write succeeded, and no other fields.
    device.lastUpdateExeTime = after.lastUpdateExeTime;
    device.lastUpdateDoneTime = after.lastUpdateDoneTime;
    DeviceChangeList changes;
    changes.compareDevice(before, after);
    // Looped over by value, because modifyDeviceData() takes a non-const reference. The list
    // posted below stays as compareDevice() left it.
    for (PTZDevice changed : changes.devices)
        modifyDeviceData(EditModify, changed);
    msgUtil.postDeviceChangeList(3, 3, changes);
}

void DialogMainPage::updateFirmwareFinish(PTZDevice device)
{
    // A result may arrive after the page was left or while it closes; it is then dropped, along
    // with the recording of the time.
    if (!mainPageActive || tearingDown)
        return;
    updateManagementDeviceStatus(device, tr("FW upload success"));
    updateManagementDeviceUpdateTime(device, true);
}

void DialogMainPage::updateFirmwareFail(PTZDevice device)
{
    if (!mainPageActive || tearingDown)
        return;
    updateManagementDeviceStatus(device, tr("FW upload fail"));
    // The last flag selects the failure case: the start time is cleared and no finish time is
    // written.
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
    // The texts are arg() patterns, and beginMaintenanceRequest() puts the did in for %1. The
    // default branch serves PowerSwitch.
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
// empty when the camera is on and may be asked.
QString resetOrRebootRefusal(const PTZDevice &device, bool reset)
{
    // Each rule names both wordings side by side, and reset chooses between them, so the two
    // actions share one order of tests.
    const auto pick = [reset](const char *resetText, const char *rebootText) {
        return DialogMainPage::tr(reset ? resetText : rebootText);
    };
    // An empty model is not treated as unsupported; such a camera goes on to the remaining rules.
    if (!device.cameraModel.isEmpty() && Util::isUnsupportedModel(device.cameraModel))
        return pick("Prohibit to reset unsupported camera.", "Prohibit to reboot unsupported camera.");
    if (device.isHostNameInvalid())
        return pick("Prohibit to reset unknown IP Info. camera.",
                    "Prohibit to reboot unknown IP Info. camera.");
    // Uses getDeviceStatus() and not the plain status field, so a running or just finished
    // firmware update is refused too. 1 is the sole value that passes; whatever is not listed
    // falls to the general refusal.
    switch (device.getDeviceStatus()) {
    case 1:
        return QString();
    case 0:
        return pick("Prohibit to reset offline camera.", "Prohibit to reboot offline camera.");
    case 2:
        return pick("Prohibit to reset standby camera.", "Prohibit to reboot standby camera.");
    case PTZDevice::StatusUpdating:
        return pick("Prohibit to reset uploading camera.", "Prohibit to reboot uploading camera.");
    case PTZDevice::StatusUpdateDone:
        return pick("Prohibit to reset the camera received upload within six minutes.",
                    "Prohibit to reboot the camera received upload within six minutes.");
    default:
        return pick("Prohibit to reset the camera is not on.", "Prohibit to reboot the camera is not on.");
    }
}

// Has fewer rules than a reset or reboot: an offline or standby camera is accepted, since turning
// it on is the purpose. The wording follows the direction, so status 1 speaks of turning off and
// other values of turning on.
QString powerRefusal(const PTZDevice &device)
{
    const bool on = device.status == 1;
    if (!device.cameraModel.isEmpty() && Util::isUnsupportedModel(device.cameraModel))
        return on ? DialogMainPage::tr("Prohibit to turn off unsupported camera.")
                  : DialogMainPage::tr("Prohibit to turn on unsupported camera.");
    if (device.isHostNameInvalid())
        return on ? DialogMainPage::tr("Prohibit to turn off unknown IP Info. camera.")
                  : DialogMainPage::tr("Prohibit to turn on unknown IP Info. camera.");
    return QString();
}

} // namespace

// The usage event of a factory reset or reboot press, then its refusal
// (logged and shown); true when the camera may be asked.
static bool resetOrRebootAllowed(const PTZDevice &device, bool reset, QWidget *parent)
{
    // Sent before the refusal is worked out, so refused presses are counted as well.
    if (gaManager)
        gaManager->sendButtonClicked(
            reset ? QStringLiteral("ManagementFactoryReset") : QStringLiteral("ManagementReboot"),
            gaManager->appendStringParam(QString(), gaManager->GA_PARAM_MODEL_NAME, device.cameraModel));
    const QString refusal = resetOrRebootRefusal(device, reset);
    if (refusal.isEmpty())
        return true;
    appLog(2, QStringLiteral(" %1 refused, did=[%2],IP=[%3] reason=[%4]")
                  .arg(reset ? QStringLiteral("Factory Reset") : QStringLiteral("Reboot"))
                  .arg(device.did)
                  .arg(device.cameraIP, refusal));
    WidgetUtil::showMessage(DialogMainPage::tr("Warning"), refusal, parent);
    return false;
}

// Steps 1 to 3 of every maintenance request; fills device and returns true
// when the request goes on.
static bool beginMaintenanceRequest(Action action, int did, bool stopped, bool ordinaryUser,
                                    const PTZAccount &account, const DeviceList &devices, PTZDevice &device,
                                    QWidget *parent)
{
    appLog(4, QString::fromLatin1(clickText(action)).arg(did));
    // Clicks arrive through queued connections, so one made just before log-out can still get
    // here. It is logged and dropped without a message.
    if (stopped) {
        appLog(3,
               QStringLiteral("DialogMainPage maintenance request after log-out, did=[%1] ignored").arg(did));
        return false;
    }
    // Tested for each request and not left to the look of the buttons. The camera is not looked up
    // before this has passed.
    if (ordinaryUser) {
        appLog(2, QStringLiteral("DialogMainPage maintenance request refused: aid=[%1] user=[%2] type=[%3]")
                      .arg(account.aid)
                      .arg(account.userName)
                      .arg(account.type));
        WidgetUtil::showMessage(DialogMainPage::tr("Warning"),
                                DialogMainPage::tr("Need administrator permission"), parent);
        return false;
    }
    // device is filled from the list handed in. An unknown did, such as a camera removed after the
    // click, is logged without a message to the user.
    if (!findDevice(devices, did, device)) {
        appLog(2, QString::fromLatin1(missingText(action)).arg(did));
        return false;
    }
    return true;
}

// Handles a factory reset click: checks, dialog, result text, then a delayed query to the camera.
// The page state is tested anew after the dialog and again when the delay ends, as it can change
// during both.
void DialogMainPage::selectManageDevice(int did)
{
    PTZDevice device;
    if (!beginMaintenanceRequest(Action::FactoryReset, did, logoutStarted || !mainPageActive || tearingDown,
                                 isOrdinaryUser(), getLoginAccount(), getDeviceList(), device, this))
        return;
    if (!resetOrRebootAllowed(device, true, this))
        return;
    // Removes a dialog left from an earlier request; deleting null does nothing. The member then
    // makes the new dialog reachable for other methods while exec() runs.
    delete factoryResetDialog;
    auto *dialog = new DialogFactoryRest(this);
    factoryResetDialog = dialog;
    dialog->setDeviceData(device);
    const int result = dialog->exec();
    // The page may have been logged out of while the dialog ran.
    if (factoryResetDialog == dialog) {
        // Reached only while the member still points to this dialog. If it changed during exec(),
        // the dialog is no longer this method's to delete, and result was already copied out.
        factoryResetDialog = nullptr;
        delete dialog;
    }
    if (result == DialogFactoryRest::ResultSent) {
        appLog(
            4,
            QStringLiteral(" Factory Reset press OK, did=[%1],IP=[%2]").arg(device.did).arg(device.cameraIP));
        // A passing text: the next status refresh writes the cell anew from the cached record.
        updateManagementDeviceStatus(device, tr("Factory reset"), false, false);
    } else {
        // Only the camera and the result: the typed account and password stay in the dialog.
        appLog(2, QStringLiteral(" Factory Reset not sent, did=[%1],IP=[%2] result=[%3]")
                      .arg(device.did)
                      .arg(device.cameraIP)
                      .arg(result));
    }
    if (tearingDown)
        return;
    // Queried after either result of the dialog. The lambda holds its own copy of the device, and
    // with the page as context the call is dropped if the page is destroyed first.
    QTimer::singleShot(factoryResetQueryDelayMs, this, [this, device] {
        if (!mainPageActive || logoutStarted || tearingDown)
            return;
        // Acquired at first use; later requests find the pointer set.
        if (!cgiUtil)
            cgiUtil = TemplateUtil<CgiUtil>::acquireInstantiate();
        cgiUtil->sendCgiRequest(CGI_AUTHENTICATION_QUERY, device, false);
    });
}

void DialogMainPage::selectAndShowReboot(int did)
{
    PTZDevice device;
    if (!beginMaintenanceRequest(Action::Reboot, did, logoutStarted || !mainPageActive || tearingDown,
                                 isOrdinaryUser(), getLoginAccount(), getDeviceList(), device, this))
        return;
    if (!resetOrRebootAllowed(device, false, this))
        return;
    if (!WidgetUtil::askYesNo(tr("Reboot"), tr("Are you sure you want to restart your camera?"), this)) {
        appLog(4,
               QStringLiteral(" Reboot press cancel, did=[%1],IP=[%2]").arg(device.did).arg(device.cameraIP));
        return;
    }
    // The question ran its own event loop, during which the user may have logged out, so the page
    // state is tested once more before anything is sent.
    if (!mainPageActive || logoutStarted || tearingDown)
        return;
    appLog(4, QStringLiteral(" Reboot press OK, did=[%1],IP=[%2]").arg(device.did).arg(device.cameraIP));
    if (!cgiUtil)
        cgiUtil = TemplateUtil<CgiUtil>::acquireInstantiate();
    cgiUtil->sendCgiRequest(CGI_REBOOT, device, false);
}

// Handles a click on the power switch. The pending request is entered before the command goes out,
// so a second click for the same camera finds it and sends nothing.
void DialogMainPage::selectAndSwitchPower(int did)
{
    PTZDevice device;
    if (!beginMaintenanceRequest(Action::PowerSwitch, did, logoutStarted || !mainPageActive || tearingDown,
                                 isOrdinaryUser(), getLoginAccount(), getDeviceList(), device, this))
        return;
    // Taken once from the copied record. Question, log, request and command all follow that copy,
    // so a status change while the question is open does not reverse what the user agreed to.
    const bool isOn = device.status == 1;
    if (gaManager) {
        QString params =
            gaManager->appendStringParam(QString(), gaManager->GA_PARAM_MODEL_NAME, device.cameraModel);
        params = gaManager->appendStringParam(params, gaManager->GA_PARAM_STATUS,
                                              isOn ? QStringLiteral("SWITCH_POWER_OFF")
                                                   : QStringLiteral("SWITCH_POWER_ON"));
        gaManager->sendButtonClicked(QStringLiteral("ManagementSwitchPower"), params);
    }
    const QString refusal = powerRefusal(device);
    if (!refusal.isEmpty()) {
        appLog(2, QStringLiteral(" Power switch refused, did=[%1],IP=[%2] reason=[%3]")
                      .arg(device.did)
                      .arg(device.cameraIP, refusal));
        WidgetUtil::showMessage(tr("Warning"), refusal, this);
        return;
    }
    // 1. The question.
    const QString question = (isOn ? tr("Are you sure you want to turn off the camera")
                                   : tr("Are you sure you want to turn on the camera")) +
                             QStringLiteral("?");
    if (!WidgetUtil::askYesNo(tr("Warning"), question, nullptr)) {
        appLog(
            4,
            QStringLiteral(" Power switch cancel, did=[%1],IP=[%2] ").arg(device.did).arg(device.cameraIP));
        return;
    }
    if (!mainPageActive || logoutStarted || tearingDown)
        return;
    // 2. to 4. One pending switch per camera.
    if (!powerSwitchLock.tryLock(PowerSwitchLockTryMs)) {
        appLog(2,
               QStringLiteral(" Power switch busy, did=[%1],IP=[%2]").arg(device.did).arg(device.cameraIP));
        return;
    }
    // Look-up and insert happen under one hold of the lock, so two requests cannot both find the
    // place free. An entry that reports itself timed out does not block, and insert() replaces it.
    const auto pending = powerSwitchRequests.constFind(device.did);
    if (pending != powerSwitchRequests.cend() && !pending->isTimedOut()) {
        // Unlocked by hand, so each way out after the successful try has to do it.
        powerSwitchLock.unlock();
        appLog(2, QStringLiteral(" Power switch still pending, did=[%1],IP=[%2], nothing sent")
                      .arg(device.did)
                      .arg(device.cameraIP));
        return;
    }
    appLog(4, QStringLiteral(" Power switch turn %1, did=[%2],IP=[%3]")
                  .arg(isOn ? QStringLiteral("Off") : QStringLiteral("On"))
                  .arg(device.did)
                  .arg(device.cameraIP));
    PowerSwitchRequest request;
    // The target is 0 for a camera that is on and 1 for any other, standby included.
    request.start(isOn ? 0 : 1);
    powerSwitchRequests.insert(device.did, request);
    powerSwitchLock.unlock();

    // 5. The command.
    if (device.status == 1 || device.status == 2) {
        // On and standby cameras get a direct command. Other statuses take the wake-up branch
        // below.
        if (!viscaOipControl)
            viscaOipControl = ViscaOipControl::acquire();
        // The command's value runs opposite to the request's target. For status 1 the target is 0
        // and the command 1; for status 2 the target is 1 and the command 0.
        viscaOipControl->viscaOipControlCmdPowerSend(device.cameraIP, device.status == 1 ? 1 : 0);
    } else {
        auto *wake = new UdpWakeUpThread(device); // deletes itself when finished
        wake->start(QThread::InheritPriority);
    }

    // 6. The switch is disabled while the request is pending.
    if (stackedWidgetMain && stackedWidgetMain->currentIndex() == ManagementPage)
        refreshManagementStatusTexts();
}

// ---- Results ----

void DialogMainPage::showRebootResult(PTZDevice device, QNetworkReply::NetworkError errReply)
{
    // The reply may come after the page was left; it is then ignored.
    if (!mainPageActive || tearingDown)
        return;
    // The prepared texts stay unshown: the row shows the camera going off.
    if (errReply != QNetworkReply::NoError) {
        // On failure the camera's record is left untouched. The number is logged beside the name
        // because valueToKey() gives null for a value without a name.
        appLog(4, QStringLiteral("%1 %2!\n%3(%4)")
                      .arg(device.cameraName, tr("reboot fail"))
                      .arg(QString::fromLatin1(
                          QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(errReply)))
                      .arg(int(errReply)));
        return;
    }
    appLog(4, QStringLiteral("%1 %2").arg(device.cameraName, tr("rebooted successfully!")));
    // A copy of the cache, so setting a status in it does not alter what getDeviceList() returns
    // to others.
    DeviceList devices = getDeviceList();
    DeviceChangeList changes;
    bool found = false;
    for (PTZDevice &entry : devices) {
        // Matched by address and MAC, both ignoring case, and not by did. Each record that
        // describes the same camera is taken, so the loop has no early end.
        if (entry.cameraIP.compare(device.cameraIP, Qt::CaseInsensitive) != 0 ||
            entry.cameraMAC.compare(device.cameraMAC, Qt::CaseInsensitive) != 0)
            continue;
        found = true;
        // The state before the change is kept because compareDevice() needs both versions.
        const PTZDevice before = entry;
        entry.status = 0;
        if (before.status != 0) {
            QString errors;
            // Stored only on a real change to offline. Errors are logged and do not stop the rest,
            // so the change is still collected for the notice.
            monitor->saveDeviceOfflineState(entry, &errors);
            if (!errors.isEmpty())
                appLog(2, QStringLiteral("[%1] did=[%2] ip=[%3] %4")
                              .arg(QStringLiteral("DialogMainPage::showRebootResult"))
                              .arg(entry.did)
                              .arg(entry.cameraIP, errors));
        }
        changes.compareDevice(before, entry);
    }
    // The camera can be deleted while the request is on its way; then there is nothing to change
    // or announce.
    if (!found) {
        appLog(
            3,
            QStringLiteral("DialogMainPage::showRebootResult ; did=[%1] no longer listed").arg(device.did));
        return;
    }
    for (PTZDevice changed : changes.devices)
        modifyDeviceData(EditModify, changed);
    if (!changes.devices.isEmpty())
        msgUtil.postDeviceChangeList(3, 3, changes);
}

// Shows the outcome of a factory reset. A failure changes just the row's text; a success marks the
// matching records offline, announces the change and then writes the text into their rows.
void DialogMainPage::showFactoryResetResult(PTZDevice &device, CgiErrorMsg &cgiErrorMsg)
{
    if (!mainPageActive || tearingDown)
        return;
    const QString resetText = tr("Factory reset");
    if (cgiErrorMsg.networkError != 0) {
        // Language setting 1 joins the two words without a space, the others with one.
        const QString joiner = util.readLanguageSetting() == 1 ? QString() : QStringLiteral(" ");
        updateManagementDeviceStatus(device, resetText + joiner + tr("failed"));
        // errorString is preferred, and httpReason fills in when it is empty.
        appLog(4,
               QStringLiteral("%1 %2 %3!\n%4(%5)")
                   .arg(device.cameraName, tr("factory reset"), tr("failed"),
                        cgiErrorMsg.errorString.isEmpty() ? cgiErrorMsg.httpReason : cgiErrorMsg.errorString)
                   .arg(cgiErrorMsg.networkError));
        return;
    }
    DeviceList devices = getDeviceList();
    DeviceChangeList changes;
    bool found = false;
    for (PTZDevice &entry : devices) {
        // The address must match exactly, the MAC regardless of case. The same test is used for
        // the row texts at the end.
        if (entry.cameraIP != device.cameraIP ||
            entry.cameraMAC.compare(device.cameraMAC, Qt::CaseInsensitive) != 0)
            continue;
        found = true;
        const PTZDevice before = entry;
        // A record that is offline already is not stored again, but it still counts as found, so
        // its row gets the text.
        if (entry.status != 0) {
            entry.status = 0;
            QString errors;
            monitor->saveDeviceOfflineState(entry, &errors);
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
        modifyDeviceData(EditModify, changed);
    if (!changes.devices.isEmpty())
        msgUtil.postDeviceChangeList(3, 3, changes);
    // Uses the edited copies, whose status is 0 by now, so each row shows the reset text together
    // with a switch in the off position. managementTableLock is tried anew for each record.
    for (const PTZDevice &entry : qAsConst(devices)) {
        if (entry.cameraIP == device.cameraIP &&
            entry.cameraMAC.compare(device.cameraMAC, Qt::CaseInsensitive) == 0)
            updateManagementDeviceStatus(entry, resetText);
    }
    appLog(4, QStringLiteral("%1 %2 %3!").arg(device.cameraName, tr("factory reset"), tr("successed")));
}

// ---- Management buttons ----

void DialogMainPage::updateMultiDeviceFirmware()
{
    appLog(4, QStringLiteral("DialogMainPage::updateMultiDeviceFirmware"));
    if (logoutStarted || !mainPageActive || tearingDown)
        return;
    if (isOrdinaryUser()) {
        const PTZAccount account = getLoginAccount();
        appLog(2, QStringLiteral(
                      "DialogMainPage::updateMultiDeviceFirmware refused: aid=[%1] user=[%2] type=[%3]")
                      .arg(account.aid)
                      .arg(account.userName)
                      .arg(account.type));
        WidgetUtil::showMessage(tr("Warning"), tr("Need administrator permission"), this);
        return;
    }
    DeviceList devices;
    {
        // Held just for the copy. The dialog runs a nested event loop, and a lock kept through it
        // would make the periodic refreshes skip their work until it closes.
        TableLockTry lock(managementTableLock);
        if (!lock.isHeld()) {
            appLog(7, QStringLiteral("DialogMainPage::updateMultiDeviceFirmware ; table busy, skipped"));
            return;
        }
        devices = shownManagementDevices;
    }
    auto *dialog = new DialogMultiFirmwareUpdate(devices, this);
    // The result is read before the dialog is deleted.
    const int result = dialog->exec();
    delete dialog;
    // The page is shown anew only after an actual update, and not when log-out or teardown began
    // while the dialog was open.
    if (result == DialogMultiFirmwareUpdate::ResultUpdated && !tearingDown && !logoutStarted)
        showManagement();
}

namespace {
// The account check of the management buttons; true when the caller may go on.
bool allowManagementButton(const char *name, bool ordinaryUser, const PTZAccount &account, QWidget *parent)
{
    // Each press is logged, permitted or not. For an ordinary user the account is logged too and a
    // message shown, so the caller only has to return.
    appLog(4, QStringLiteral("DialogMainPage::%1").arg(QLatin1String(name)));
    if (!ordinaryUser)
        return true;
    appLog(2, QStringLiteral("DialogMainPage::%1 refused: aid=[%2] user=[%3] type=[%4]")
                  .arg(QLatin1String(name))
                  .arg(account.aid)
                  .arg(account.userName)
                  .arg(account.type));
    WidgetUtil::showMessage(DialogMainPage::tr("Warning"),
                            DialogMainPage::tr("Need administrator permission"), parent);
    return false;
}
} // namespace

void DialogMainPage::on_btnScheduling_clicked()
{
    // The log-out tests stand first, and the short circuit then keeps allowManagementButton() from
    // logging or opening a message on a page that is going away.
    if (logoutStarted || tearingDown ||
        !allowManagementButton("on_btnScheduling_clicked", isOrdinaryUser(), getLoginAccount(), this))
        return;
    if (!scheduling || !dataHandler)
        return;
    // Gets all groups and devices from the data handler, not the group shown in the table.
    scheduling->showSchedulingDialog(dataHandler->getPTZGroupList(), dataHandler->getPTZDeviceList());
}

void DialogMainPage::on_btnSysNotifi_clicked()
{
    if (logoutStarted || tearingDown ||
        !allowManagementButton("on_btnSysNotifi_clicked", isOrdinaryUser(), getLoginAccount(), this))
        return;
    // Without its helper or the data handler the press has no effect beyond the log line.
    if (!systemNotification || !dataHandler)
        return;
    systemNotification->showNotificationDialog(dataHandler->getPTZGroupList(),
                                               dataHandler->getPTZDeviceList());
}

void DialogMainPage::on_btnShowDialogRecodingFile_clicked()
{
    if (logoutStarted || tearingDown ||
        !allowManagementButton("on_btnShowDialogRecodingFile_clicked", isOrdinaryUser(), getLoginAccount(),
                               this))
        return;
    // Needs no device lists, so the data handler is not tested here as it is for the other two
    // buttons.
    if (recordingFileHandler)
        recordingFileHandler->showRecordingFileDialog();
}
