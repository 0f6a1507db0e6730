#pragma once

#include "DeviceTableRows.h"
#include "SetupPage.h"

#include <DeviceList.h>
#include <MsgStruct.h>
#include <PTZDevice.h>
#include <PTZGroup.h>

#include <QDialog>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QScopedPointer>
#include <QTimer>

class CustComboBox;
class DeviceRowChecks;
class GroupStackedTable;
class QAbstractButton;
class QTableWidget;
class QToolButton;
class StackedWidgetSetup;

// The setup area's device page: one device table per group with a check box
// in every row and one in the header, the selection and the boxes kept in
// step, and the page's actions (add, edit, delete, groups, device order, NDI
// manager, the camera's own web page). It changes the data model only for the
// device order; everything else is a request, on its own signal or through
// the frame's dialog cycle. GUI thread only.
class SetupDevicePage : public SetupPage
{
    Q_OBJECT

public:
    // Takes over formPage ("page" of the setup form; null when it failed to load).
    SetupDevicePage(QWidget *formPage, StackedWidgetSetup *frame);
    ~SetupDevicePage() override;

    // ---- Set-up steps the frame runs in its order ----
    // The buttons' and the Add list's links, and the list's two entries.
    void connectActions();
    QList<QAbstractButton *> countedButtons() const;
    // The buttons, the Add list and the tables' headings in the current language.
    void retranslateTexts();
    QList<QWidget *> fontWidgets() const;
    // Which buttons the account may use before a row is chosen; forgets the rows shown.
    void applyAccountRights(bool admin);
    void closeDialogs();

    // ---- Tables ----
    void refreshGroupTables(bool resetSelection, bool rebuild);
    // forgetSelection: the next refill selects no row.
    void rebuildGroupTables(bool forgetSelection = false);
    // Rewrites the rows of that device (0: every row) from the data model.
    void amendDeviceRows(int did);
    // did's row says "Connecting..." rather than "Off" while its tile does.
    void setPowerAwaited(int did, bool awaited);
    // How long after the last column resize the rows are rewritten (1000 ms).
    void setRemarkDelay(int ms) { remarkTimer.setInterval(ms); }

    // For checks.
    GroupStackedTable *groupTables() const { return widgetStackedDeviceTable; }
    QTableWidget *deviceTable() const { return currentTable; }
    uint shownGroupId() const { return shownGid; }
    DeviceList shownDeviceList() const { return shownDevices; }
    int getSelectedDeviceRow() const { return selectedDeviceRow; }
    DeviceRowChecks *rowChecks() const { return checks.data(); }
    bool isAddFromMenu() const { return addFromMenu; }

public slots:
    void addDevice();
    void deleteDevice();
    void editDevice();
    void launchSortDeviceDlg();
    void launchNDIManagerDlg();
    void goToWeb();
    void manageGroup();
    void setAddDevice(int comboxIndex);
    void showStackedGroupTable(uint gid, QTableWidget *table);
    void showStackedGroupTableContent(uint gid, QTableWidget *tableWidget, DeviceList &showDeviceList);
    void selectStackedDeviceTable();
    void showStackedGroupTableHeader(uint gid, QTableWidget *table);
    void checkDeviceTableCheckBoxSize();
    void tableHeaderChange(int logicalIndex, int oldSize, int newSize);
    void handleDeviceAllCheckBoxItemSelect();
    void handleSetAllDeviceCheckBox(bool isCheck);

signals:
    // The page's own deletes, for the main page.
    void requestDataChange(MsgStruct requestMsg);

private:
    void updateSelectionButtons(QList<int> rows);
    void syncSelectionToCheckBoxes(QList<int> rows);

    StackedWidgetSetup *frame = nullptr;
    // Writes the tables' header and cells.
    DeviceTableRows tableRows;
    QPointer<QDialog> modifyDeviceDialog;
    QPointer<QDialog> modifyGroupDialog;
    QPointer<QDialog> addGroupDeviceDialog;
    uint shownGid = 0;
    bool addFromMenu = false;
    int selectedDeviceRow = -1;
    QTableWidget *currentTable = nullptr;
    DeviceList shownDevices;
    QScopedPointer<DeviceRowChecks> checks;
    // Guards currentTable, shownGid and shownDevices while a table is shown or refreshed.
    QMutex tableMutex;
    QTimer remarkTimer;

    QToolButton *toolButtonAddDevice = nullptr;
    CustComboBox *comboBoxAddDevice = nullptr;
    QToolButton *toolButtonEditDevice = nullptr;
    QToolButton *toolButtonDeleteDevice = nullptr;
    QToolButton *toolButtonSortDevice = nullptr;
    QToolButton *toolButtonGroup = nullptr;
    QToolButton *toolButtonNDIManager = nullptr;
    QToolButton *toolButtonSetupDevice = nullptr;
    GroupStackedTable *widgetStackedDeviceTable = nullptr;
    QToolButton *toolButtonImport = nullptr;
    QToolButton *toolButtonExport = nullptr;
};
