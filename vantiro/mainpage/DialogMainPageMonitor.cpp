// Device monitoring: the VISCA online check, the CGI authorization and stream-mode
// refreshes, host-name lookups, the reconciliation with discovery and the
// IP-conflict dialogs.
//
// Operations whose bodies say "not built yet" only log their call: the main-page work
// named in DialogMainPage.h fills them in.
#include "DialogMainPage.h"

#include <AppLog.h>
#include <CameraComboBox.h>
#include <CustomLineEditText.h>
#include <GroupStackedTable.h>
#include <StackedWidgetSetup.h>
#include <StackedWidgetView.h>

#include <QComboBox>
#include <QStackedWidget>
#include <QStyledItemDelegate>

namespace {
// Logs a call of an operation whose work is not built yet.
void notBuiltYet(const char *operation)
{
    appLog(7, QStringLiteral("DialogMainPage::%1 ; not built yet").arg(QLatin1String(operation)));
}
} // namespace

int DialogMainPage::lastOfflineCount = 0;
int DialogMainPage::lastOnlineCount = 0;

// The monitoring set-up, run once at the end of construction. Steps 2 and 7
// (navigation, title) and the calls of named operations are in place; the
// steps marked "to come" are added by the monitoring, PTZ panel and
// maintenance work.
void DialogMainPage::initOnlineTimer()
{
    // 1. Fonts; the selectors and their delegates.
    applyPageFonts();
    refreshGroupComboBox();
    comboBoxGroupList->setItemDelegate(new QStyledItemDelegate(this));
    refreshCameraComboBox();
    comboBoxCameraList->setItemDelegate(new QStyledItemDelegate(this));

    // 2. Navigation: the camera page with four cameras, no camera selected.
    setupSubPage = 0;
    cameraButtonPressedDrawn = false;
    showCamera();
    stackedWidgetMain->setCurrentIndex(0);
    stackedWidgetView->initStayTimeStat();
    cameraLayout = 1;
    stackedWidgetView->setViewPage(1);
    setLayoutButtonStyle(cameraLayout);
    setControlPanelCamera(false, nullptr);
    lineEditPointNumber->installEventFilter(this);
    installEventFilter(this);

    // 3. Discovery: to come (acquire, start, first probe, send timer and list-size hooks).
    // 4. Authorization and stream-mode timers: to come.
    // 5. Tracking poll and the maintenance refresh timer (the maintenance
    // mappers are made per group with the tables).
    trackingPollTimer.setInterval(trackingPollInterval);
    connect(&trackingPollTimer, &QTimer::timeout, this, &DialogMainPage::pollTrackingState, Qt::UniqueConnection);
    startManagementRefresh();

    // 6. Group tables and the conflict check.
    widgetStackedManageTable->rebuildGroupTables();
    stackedWidgetSetup->refreshGroupTables(true, true);
    checkAllConflictIPDialog();

    // 7. Title.
    setWindowTitle(QStringLiteral("Vantiro"));
    appLog(4, QStringLiteral("[%1]").arg(QStringLiteral("DialogMainPage::initOnlineTimer")));

    // 8. VISCA replies.
    connectViscaOipControl();

    // 9. and 10. Online-check and IP-conflict timers: to come.

    // 11. Host-name state of old records.
    updateDeviceHostNameType();

    // 12. Host-lookup timer: to come. 13. The first lookups.
    handleLookupAllHost();
}

void DialogMainPage::connectViscaOipControl()
{
    notBuiltYet("connectViscaOipControl");
}

void DialogMainPage::disconnectViscaOipControl()
{
    notBuiltYet("disconnectViscaOipControl");
}

void DialogMainPage::sendCheckingOnlineCmd(bool)
{
    notBuiltYet("sendCheckingOnlineCmd");
}

bool DialogMainPage::checkViscaItem(ViscaCheckItem *, DeviceList &)
{
    notBuiltYet("checkViscaItem");
    return false;
}

void DialogMainPage::receiveViscaOnlineState(QString, int)
{
    notBuiltYet("receiveViscaOnlineState");
}

void DialogMainPage::updateDeviceOffline(ViscaCheckItem *, DeviceList &)
{
    notBuiltYet("updateDeviceOffline");
}

void DialogMainPage::saveDeviceOfflineState(PTZDevice &, QString *)
{
    notBuiltYet("saveDeviceOfflineState");
}

void DialogMainPage::sendViscaOnlineCheckingCmdNoAddOfflineCount(QString &)
{
    notBuiltYet("sendViscaOnlineCheckingCmdNoAddOfflineCount");
}

void DialogMainPage::handleAuthRefresh()
{
    notBuiltYet("handleAuthRefresh");
}

void DialogMainPage::queryAuthorizationStatus(bool, bool)
{
    notBuiltYet("queryAuthorizationStatus");
}

void DialogMainPage::handleStreamModeRefresh()
{
    notBuiltYet("handleStreamModeRefresh");
}

void DialogMainPage::queryStreamMode(bool)
{
    notBuiltYet("queryStreamMode");
}

void DialogMainPage::receiveCgiAuthorizationStatus(PTZDevice)
{
    notBuiltYet("receiveCgiAuthorizationStatus");
}

void DialogMainPage::receiveCgiStreamStatus(PTZDevice)
{
    notBuiltYet("receiveCgiStreamStatus");
}

void DialogMainPage::updateDeviceHostNameType()
{
    notBuiltYet("updateDeviceHostNameType");
}

void DialogMainPage::handleLookupAllHost()
{
    notBuiltYet("handleLookupAllHost");
}

void DialogMainPage::handleLookupHost(uint)
{
    notBuiltYet("handleLookupHost");
}

void DialogMainPage::handleHostReply(QHostInfo)
{
    notBuiltYet("handleHostReply");
}

void DialogMainPage::beginUpdateUtilSearchListToPtzData(uint)
{
    notBuiltYet("beginUpdateUtilSearchListToPtzData");
}

bool DialogMainPage::updateDeviceBySearchList(PTZDevice &, QList<SearchCamInfo>, DeviceList &,
                                              DeviceChangeList &)
{
    notBuiltYet("updateDeviceBySearchList");
    return false;
}

void DialogMainPage::compareDeviceInfoWithUtilSearchList(PTZDevice &)
{
    notBuiltYet("compareDeviceInfoWithUtilSearchList");
}

void DialogMainPage::handleUtilitySearchCamListSizeChange()
{
    notBuiltYet("handleUtilitySearchCamListSizeChange");
}

void DialogMainPage::checkAllConflictIPDialog()
{
    notBuiltYet("checkAllConflictIPDialog");
}

void DialogMainPage::showUnBlockedConflictIPDialog(QList<QString> &)
{
    notBuiltYet("showUnBlockedConflictIPDialog");
}

void DialogMainPage::handleCheckViscaBindPortState()
{
    notBuiltYet("handleCheckViscaBindPortState");
}

void DialogMainPage::handleImportingStatusChange(bool)
{
    notBuiltYet("handleImportingStatusChange");
}

void DialogMainPage::handleImportFinished()
{
    notBuiltYet("handleImportFinished");
}
