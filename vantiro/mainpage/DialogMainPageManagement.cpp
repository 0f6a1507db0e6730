// The maintenance page: the group tables' rows and cell widgets, their refresh, and
// the factory-reset, reboot and power actions with their results.
//
// Operations whose bodies say "not built yet" only log their call: the main-page work
// named in DialogMainPage.h fills them in.
#include "DialogMainPage.h"

#include <AppLog.h>

namespace {
// Logs a call of an operation whose work is not built yet.
void notBuiltYet(const char *operation)
{
    appLog(7, QStringLiteral("DialogMainPage::%1 ; not built yet").arg(QLatin1String(operation)));
}
} // namespace

void DialogMainPage::buildManagementRow(uint, QTableWidget *, int, PTZDevice)
{
    notBuiltYet("buildManagementRow");
}

void DialogMainPage::buildManagementButtons(uint, QTableWidget *, int)
{
    notBuiltYet("buildManagementButtons");
}

void DialogMainPage::buildPowerSwitch(uint, int, int, QTableWidget *, PTZDevice *)
{
    notBuiltYet("buildPowerSwitch");
}

void DialogMainPage::registerRowWidget(uint, QMap<uint, QList<QWidget *>> &, int, QWidget *)
{
    notBuiltYet("registerRowWidget");
}

void DialogMainPage::mapRowWidget(uint, QMap<uint, QSignalMapper *> &, PTZDevice, QWidget *)
{
    notBuiltYet("mapRowWidget");
}

void DialogMainPage::renewGroupMapper(uint, QMap<uint, QSignalMapper *> &, QMap<uint, QList<QWidget *>> &,
                                      QObject *, const char *)
{
    notBuiltYet("renewGroupMapper");
}

void DialogMainPage::remapGroupWidgets(uint, QMap<uint, QSignalMapper *> &, QMap<uint, QList<QWidget *>> &,
                                       DeviceList)
{
    notBuiltYet("remapGroupWidgets");
}

void DialogMainPage::updateFirmwareButton()
{
    notBuiltYet("updateFirmwareButton");
}

void DialogMainPage::setManagementTableHeader(QTableWidget *)
{
    notBuiltYet("setManagementTableHeader");
}

void DialogMainPage::initStackedTableContent(uint, QTableWidget *, DeviceList &)
{
    notBuiltYet("initStackedTableContent");
}

void DialogMainPage::updateGroupTable(uint, QTableWidget *, DeviceList &)
{
    notBuiltYet("updateGroupTable");
}

void DialogMainPage::showStackedGroupTable(uint, QTableWidget *)
{
    notBuiltYet("showStackedGroupTable");
}

void DialogMainPage::showStackedGroupTableHeader(uint, QTableWidget *)
{
    notBuiltYet("showStackedGroupTableHeader");
}

void DialogMainPage::updateManageTableRow(int, QTableWidget *, PTZDevice)
{
    notBuiltYet("updateManageTableRow");
}

void DialogMainPage::updateManagementDeviceStatus(PTZDevice, QString)
{
    notBuiltYet("updateManagementDeviceStatus");
}

void DialogMainPage::updateManagementDeviceStatus(PTZDevice, QString, bool)
{
    notBuiltYet("updateManagementDeviceStatus");
}

void DialogMainPage::updateManagementDeviceStatus(PTZDevice, QString, bool, bool)
{
    notBuiltYet("updateManagementDeviceStatus");
}

void DialogMainPage::updateManagementDeviceUpdateTime(PTZDevice &, bool)
{
    notBuiltYet("updateManagementDeviceUpdateTime");
}

void DialogMainPage::updateManagementDeviceUpdateTime(PTZDevice &, bool, bool)
{
    notBuiltYet("updateManagementDeviceUpdateTime");
}

void DialogMainPage::updateManagementDeviceUpdateTime(PTZDevice &, bool, bool, bool)
{
    notBuiltYet("updateManagementDeviceUpdateTime");
}

bool DialogMainPage::isPowerSwitchAllowed(PTZDevice)
{
    notBuiltYet("isPowerSwitchAllowed");
    return false;
}

void DialogMainPage::refreshManagementStatusTexts()
{
    notBuiltYet("refreshManagementStatusTexts");
}

void DialogMainPage::updateManagementStatusText(PTZDevice &)
{
    notBuiltYet("updateManagementStatusText");
}

void DialogMainPage::selectManageDevice(int)
{
    notBuiltYet("selectManageDevice");
}

void DialogMainPage::selectAndShowReboot(int)
{
    notBuiltYet("selectAndShowReboot");
}

void DialogMainPage::selectAndSwitchPower(int)
{
    notBuiltYet("selectAndSwitchPower");
}

void DialogMainPage::showRebootResult(PTZDevice, QNetworkReply::NetworkError)
{
    notBuiltYet("showRebootResult");
}

void DialogMainPage::showFactoryResetResult(PTZDevice &, CgiErrorMsg &)
{
    notBuiltYet("showFactoryResetResult");
}

void DialogMainPage::updateFirmwareFinish(PTZDevice)
{
    notBuiltYet("updateFirmwareFinish");
}

void DialogMainPage::updateFirmwareFail(PTZDevice)
{
    notBuiltYet("updateFirmwareFail");
}

void DialogMainPage::updateMultiDeviceFirmware()
{
    notBuiltYet("updateMultiDeviceFirmware");
}

void DialogMainPage::on_btnScheduling_clicked()
{
    notBuiltYet("on_btnScheduling_clicked");
}

void DialogMainPage::on_btnSysNotifi_clicked()
{
    notBuiltYet("on_btnSysNotifi_clicked");
}

void DialogMainPage::on_btnShowDialogRecodingFile_clicked()
{
    notBuiltYet("on_btnShowDialogRecodingFile_clicked");
}
