/*
 * Turns stored devices into table rows and sets up the table around them. A table goes through
 * styleTable and initDeviceTableHeader, then the caller gives it its rows, and updateDeviceRows or
 * fillDeviceRow fills them; later changes to a device need only writeDeviceCells. The row boxes
 * come from the DeviceRowChecks passed in, which must have forgotten the old rows before a refill.
 * The set of awaited dids is the one thing remembered between calls that decides a cell's text;
 * setPowerAwaited changes it without redrawing.
 */
#include "DeviceTableRows.h"

#include "DeviceRowChecks.h"
#include "StackedWidgetSetup.h"

#include <AppGlobals.h>
#include <CheckboxHeader.h>

#include <algorithm>

#include <QCoreApplication>
#include <QHeaderView>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QTableWidget>

// The texts are the setup area's: they keep its translation context.

namespace {

// Together with the public column numbers these run from 0 to 7. The width lists and the heading
// list are in the same order, so a moved column must move in all three places.
constexpr int ColumnIp = 3;
constexpr int ColumnModel = 4;
constexpr int ColumnHostName = 5;
constexpr int ColumnRemark = 7;

double tableFontSize()
{
    // Read anew on each call, so a changed scale counts from the next write on. At a scale of 2
    // the size is 24.
    return 12 * Util::getAppScale();
}

// The Status column: the power state, or the tile's word while the online
// check is awaited for a camera not known to be on.
QString statusCellText(const PTZDevice &device, bool powerAwaited)
{
    // Tested first: a device in conflict shows no status, even if it is an NDI source or is being
    // awaited.
    if (device.isIPConflict)
        return QString();
    if (device.isNdiSource())
        return QStringLiteral("-");
    // A camera already known to be on (1) keeps its own status text while it is awaited. The word
    // is looked up in the tile's translation context, so both places read the same.
    if (powerAwaited && device.getPowerStatus() != 1)
        return QCoreApplication::translate("StackedWidgetView", "Connecting...");
    return device.statusTrText();
}

} // namespace

const QList<int> &DeviceTableRows::deviceColumnWidths(int resolution)
{
    // Each list needs ColumnCount entries, since the header setup reads one for each column. The
    // last is 1 because the Remark column stretches: at 1080 the first seven take 1155 and Remark
    // gets what is left.
    static const QList<int> widths1080{45, 70, 260, 220, 220, 220, 120, 1};
    static const QList<int> widths720{31, 45, 165, 140, 150, 150, 90, 1};
    // A resolution other than 1080 gets the 720 widths.
    return resolution == 1080 ? widths1080 : widths720;
}

bool DeviceTableRows::isWebAccessible(const PTZDevice *device)
{
    if (!device)
        return false;
    if (device->status == 1 && !Util::isUnsupportedModel(device->cameraModel) && !device->isIPConflict)
        return true;
    // An NDI source passes whatever its status, model or conflict flag says; the three conditions
    // above bind the other devices only.
    return device->isNdiSource();
}

void DeviceTableRows::styleTable(QTableWidget *table)
{
    TableUtil::setTableStyle(table);
    table->setFrameShape(QFrame::NoFrame);
    table->setShowGrid(false);
    WidgetUtil::setScrollBarStyle(table);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFocusPolicy(Qt::NoFocus);
    widgetUtil.setNoFocusDelegate(table);
}

void DeviceTableRows::initDeviceTableHeader(QTableWidget *table, CheckboxHeader *header, bool admin)
{
    const double size = tableFontSize();
    const QList<int> &widths = deviceColumnWidths(appResolution);
    // The check-box header first, so that what follows lays out its sections.
    if (table->horizontalHeader() != header) {
        WidgetUtil::setTableHeaderStyle(header);
        util.setLanguageFont(header, size);
        header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The smallest width is the 1 of the last column. With a higher minimum, the header would
        // enlarge narrow columns beyond the widths set below.
        header->setMinimumSectionSize(*std::min_element(widths.begin(), widths.end()));
        table->setHorizontalHeader(header);
    }
    // 1.
    util.setLanguageFont(table, size);
    table->verticalHeader()->setVisible(false);
    header->setVisible(true);
    // A QHeaderView made on its own does not take section clicks by default, unlike the one a
    // table makes for itself.
    header->setSectionsClickable(true);
    header->setStretchLastSection(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Lets rows be selected independently of each other; DeviceRowChecks::selectOnly relies on
    // this mode.
    table->setSelectionMode(QAbstractItemView::MultiSelection);
    // Has to come before the headings and widths, which apply to existing columns only.
    table->setColumnCount(ColumnCount);
    writeHeaderLabels(table);
    util.setLanguageFont(header, size);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->resizeColumnsToContents();
    // The fixed widths come after the fit to contents, which would otherwise overwrite them.
    for (int column = 0; column < ColumnCount; ++column)
        table->setColumnWidth(column, widths.at(column));
    WidgetUtil::setScrollBarPadding(table);
    // 3. Only an administrator checks everything at once.
    header->setCheckable(admin && table->rowCount() > 0);
    header->setChecked(false);
}

void DeviceTableRows::writeHeaderLabels(QTableWidget *table)
{
    table->setHorizontalHeaderLabels(
        {QString(), StackedWidgetSetup::tr("Item"), StackedWidgetSetup::tr("Camera Name"),
         StackedWidgetSetup::tr("IP Info."), StackedWidgetSetup::tr("Camera Model"),
         StackedWidgetSetup::tr("Hostname"), StackedWidgetSetup::tr("Status"),
         StackedWidgetSetup::tr("Remark")});
}

void DeviceTableRows::fillDeviceRow(int row, QTableWidget *table, const PTZDevice &device,
                                    DeviceRowChecks *checks, bool admin)
{
    table->setRowHeight(row, Util::getRowHeight());
    // This appends a box to checks, so rows are filled upwards and once per refill. To refresh the
    // texts alone, use writeDeviceCells, which leaves the check box and its state as they are.
    checks->addRowBox(table, row, ColumnCheck, admin);
    writeDeviceCells(row, table, device, true);
}

void DeviceTableRows::updateDeviceRows(QTableWidget *table, const DeviceList &devices,
                                       DeviceRowChecks *checks, CheckboxHeader *header, bool admin)
{
    header->setCheckable(!devices.isEmpty() && admin);
    header->setChecked(false);
    // A device's place in the list is its row. The table must already have that many rows; further
    // rows are not touched.
    for (int row = 0; row < devices.size(); ++row)
        fillDeviceRow(row, table, devices.at(row), checks, admin);
}

void DeviceTableRows::writeDeviceCells(int row, QTableWidget *table, const PTZDevice &device, bool withItem)
{
    const double size = tableFontSize();
    // The number is the position counted from 1, so row 0 shows 1.
    if (withItem)
        TableUtil::cellItem(table, row, ColumnItem)->setText(QString::number(row + 1));
    TableUtil::cellItem(table, row, ColumnName)->setText(device.cameraName);
    tableUtil.setWrappedToolTip(table, row, ColumnName, device.cameraName);
    tableUtil.setCellLabelText(table, row, ColumnIp, device.cameraIP, 12,
                               device.isIPConflict ? TableUtil::LabelConflict : TableUtil::LabelNormal);
    // The address is shown by a widget in the cell, not by an item, so it is fetched back to be
    // given the scaled font.
    if (QWidget *label = table->cellWidget(row, ColumnIp))
        util.setLanguageFont(label, size);
    TableUtil::cellItem(table, row, ColumnModel)->setText(device.isIPConflict ? QString() : device.cameraModel);
    TableUtil::cellItem(table, row, ColumnHostName)->setText(device.hostName);
    tableUtil.setWrappedToolTip(table, row, ColumnHostName, device.hostName);
    TableUtil::cellItem(table, row, ColumnStatus)
        ->setText(statusCellText(device, powerAwaited.contains(device.did)));
    const QString remark = getRemarkText(device);
    TableUtil::cellItem(table, row, ColumnRemark)->setText(remark);
    tableUtil.setWrappedToolTip(table, row, ColumnRemark, remark);
}

bool DeviceTableRows::setPowerAwaited(int did, bool awaited)
{
    // No change, no redraw needed: marking did 7 twice gives true, then false.
    if (awaited == powerAwaited.contains(did))
        return false;
    if (awaited)
        powerAwaited.insert(did);
    else
        powerAwaited.remove(did);
    return true;
}

// The first reason that applies wins, so the order of the tests is the order of importance: a
// device whose lookup failed and which is also in conflict reads "Look up IP failed". With the
// remark "Door", a conflict alone gives "(IP Conflict) Door".
QString DeviceTableRows::getRemarkText(const PTZDevice &device)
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
    // The reasons below concern the model, the login and the stream, and are given only for a
    // device with status 1.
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
    // Reached when the login is neither confirmed nor refused. Code 0 adds nothing; code 3 gives
    // "(Unauthorized camera account or password, error code: 3:HostNotFoundError) " before the
    // remark.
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
