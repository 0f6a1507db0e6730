#pragma once

#include <DeviceList.h>
#include <PTZDevice.h>
#include <TableUtil.h>
#include <Util.h>
#include <WidgetUtil.h>

#include <QList>
#include <QSet>
#include <QString>

class CheckboxHeader;
class DeviceRowChecks;
class QTableWidget;

// Writes the device tables of the setup area: the look of a table on first
// use, its check-box header with the columns and their widths, and the cells
// of each row. It keeps no state of which table is shown; the device page
// does. GUI thread only.
class DeviceTableRows
{
public:
    static constexpr int ColumnCount = 8;
    static constexpr int ColumnCheck = 0;
    static constexpr int ColumnItem = 1;
    static constexpr int ColumnName = 2;
    static constexpr int ColumnStatus = 6;

    // Column widths of the device tables at 1080 and at 720 lines.
    static const QList<int> &deviceColumnWidths(int resolution);
    // Text of the Remark column: the device's remark behind at most one
    // "(reason) " prefix.
    static QString getRemarkText(const PTZDevice &device);
    // Whether the camera's own web page can be opened for that stored device
    // (null: gone from the model).
    static bool isWebAccessible(const PTZDevice *device);

    // The look every device table gets once: style, no frame, grid, edits or focus.
    void styleTable(QTableWidget *table);
    // Puts header in place (once) and sets the columns, their texts and
    // widths; only an administrator checks every row at once.
    void initDeviceTableHeader(QTableWidget *table, CheckboxHeader *header, bool admin);
    // The column headings in the current language (widths and check box stay).
    static void writeHeaderLabels(QTableWidget *table);
    // One row: its height, a check box from checks, its cells.
    void fillDeviceRow(int row, QTableWidget *table, const PTZDevice &device, DeviceRowChecks *checks,
                       bool admin);
    // Every row again, the header unchecked (checkable for an administrator with rows).
    void updateDeviceRows(QTableWidget *table, const DeviceList &devices, DeviceRowChecks *checks,
                          CheckboxHeader *header, bool admin);
    // The texts and tool-tips of one row (the Item number too when withItem).
    void writeDeviceCells(int row, QTableWidget *table, const PTZDevice &device, bool withItem);
    // did's camera, not known to be on, waits for the online check: its
    // status reads "Connecting..." as its tile does, not "Off". Whether that changed.
    bool setPowerAwaited(int did, bool awaited);

private:
    Util util;
    WidgetUtil widgetUtil;
    TableUtil tableUtil;
    QSet<int> powerAwaited;
};
