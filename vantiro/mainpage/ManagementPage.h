#pragma once

#include "ManagementRowCells.h"
#include "PowerSwitchBook.h"

#include <CgiErrorMsg.h>
#include <DeviceChangeList.h>
#include <DeviceList.h>
#include <PTZAccount.h>
#include <PTZDevice.h>
#include <TableUtil.h>
#include <Util.h>

#include <QList>
#include <QMap>
#include <QMutex>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class CgiUtil;
class DataHandler;
class GroupStackedTable;
class QDialog;
class QSignalMapper;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class ViscaOipControl;

// The main page's maintenance page: drives the form's group tables (rows, cell
// widgets, status texts, the 5 s refresh) and runs the factory-reset, reboot,
// power and firmware actions with their results. It works on the form's own
// widgets and asks the window it sits in for the page caches and shared senders.
//
// Everything runs on the GUI thread. The modal dialogs of the actions run
// nested event loops, so a table update may start while another one is under
// way: the table lock is only ever tried, never waited for.
class ManagementPage : public QObject
{
    Q_OBJECT

public:
    // What the page asks of the window it sits in.
    struct Host
    {
        std::function<bool()> isLogoutStarted;
        std::function<PTZAccount()> loginAccount;
        std::function<DeviceList()> deviceList;
        // Stores an offline state the page noticed (errors gets the refusals).
        std::function<void(PTZDevice &, QString *)> saveDeviceOfflineState;
        // One modified device into the window's caches.
        std::function<void(PTZDevice &)> cacheModifiedDevice;
        std::function<void(const DeviceChangeList &)> postDeviceChanges;
        std::function<CgiUtil *()> cgiUtil;              // acquired on first use
        std::function<ViscaOipControl *()> viscaControl; // acquired on first use
    };

    // window: the main page (the parent of the dialogs and cell widgets);
    // mainStack and firmwareButton: the form's children. Without databaseOpen no
    // firmware time is stored.
    ManagementPage(Host host, DataHandler *dataHandler, bool databaseOpen, QWidget *window,
                   QStackedWidget *mainStack, QToolButton *firmwareButton);
    ~ManagementPage() override;

    // ---- Life ----
    // The 5 s refresh of the shown table's status texts (connected once).
    void startRefresh();
    void stopRefresh();
    // The window's widgets go: nothing reaches the tables from here on.
    void shutDown();
    // A factory-reset dialog still open goes.
    void closeFactoryResetDialog();

    // ---- Tables ----
    void showStackedGroupTable(uint gid, QTableWidget *table);
    void showStackedGroupTableHeader(uint gid, QTableWidget *table);
    void updateManagementDeviceStatus(PTZDevice device, QString status, bool updateIP = false,
                                      bool updateFirmware = false);
    void refreshManagementStatusTexts();
    // The headings of the group tables set up so far, in the current language.
    void retranslateHeadings(const GroupStackedTable *tables);
    void updateManagementStatusText(PTZDevice &device);
    // A pending switch whose device shows its target (or that timed out) ends.
    void settlePowerSwitchRequest(int did, int status);
    bool isPowerSwitchAllowed(PTZDevice device);

    // ---- For checks ----
    QTableWidget *currentTable() const { return currentManagementTable; }
    DeviceList shownDevices() const { return shownManagementDevices; }
    // The cell widgets of a group's column 5 (factory reset), 6 (reboot) or 7 (power).
    QList<QWidget *> rowWidgets(uint gid, int column) const;
    // The action cells and their mappers.
    ManagementRowCells *rowCells() const { return cells; }
    // Tried (never waited for) by every table update.
    QMutex &tableLock() { return managementTableLock; }
    PowerSwitchBook &pendingSwitches() { return powerSwitchBook; }
    // The authorization query after a factory reset (3000 ms).
    void setFactoryResetQueryDelay(int ms) { factoryResetQueryDelayMs = ms; }

public slots:
    void selectManageDevice(int did);
    void selectAndShowReboot(int did);
    void selectAndSwitchPower(int did);
    void showRebootResult(PTZDevice device, QNetworkReply::NetworkError errReply);
    void showFactoryResetResult(PTZDevice &device, CgiErrorMsg &cgiErrorMsg);
    void updateFirmwareFinish(PTZDevice device);
    void updateFirmwareFail(PTZDevice device);
    void updateMultiDeviceFirmware();

signals:
    // A long table build: the busy cursor (true) and back (false).
    void busy(bool isBusy);
    // The firmware dialog updated cameras: the page is shown again.
    void firmwareUpdated();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isShown() const;
    bool isOrdinaryUser() const;
    // An ordinary user's action control: the refusal it will meet as its tool tip.
    void markAdministratorOnly(QWidget *control) const;
    void buildManagementRow(uint gid, QTableWidget *table, int row, PTZDevice device);
    void buildManagementButtons(uint gid, QTableWidget *table, int row);
    void buildPowerSwitch(uint gid, int row, int column, QTableWidget *table, PTZDevice *device);
    void updateFirmwareButton();
    void setManagementTableHeader(QTableWidget *table);
    static void writeHeaderLabels(QTableWidget *table);
    void initStackedTableContent(uint gid, QTableWidget *table, DeviceList &devices);
    void updateGroupTable(uint gid, QTableWidget *table, DeviceList &devices);
    void updateManageTableRow(int row, QTableWidget *table, PTZDevice device);
    void updateManagementDeviceUpdateTime(PTZDevice &device, bool updateDone, bool updateExe = false,
                                          bool updateFail = false);

    Host host;
    DataHandler *dataHandler = nullptr;
    bool hasDatabase = false;
    QWidget *window = nullptr;
    QStackedWidget *stackedWidgetMain = nullptr;
    QToolButton *toolButtonFrmwaveUpdate = nullptr;
    Util util;
    TableUtil tableUtil;
    bool tearingDown = false;
    QTableWidget *currentManagementTable = nullptr;
    DeviceList shownManagementDevices;
    QList<QWidget *> shownPowerSwitches;
    QMutex managementTableLock;
    QTimer managementRefreshTimer;
    // Cells and their mappers, by group id.
    ManagementRowCells *cells = new ManagementRowCells(this, this);
    PowerSwitchBook powerSwitchBook;
    QDialog *factoryResetDialog = nullptr; // the factory-reset dialog while it runs
    int factoryResetQueryDelayMs = 3000;
};
