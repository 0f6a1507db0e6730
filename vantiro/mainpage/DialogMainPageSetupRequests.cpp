// Change requests of the setup pages: devices, groups, group memberships, accounts,
// device lists and imports, checked, stored, posted and answered.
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

void DialogMainPage::handleSetupDataChange(MsgStruct)
{
    notBuiltYet("handleSetupDataChange");
}

void DialogMainPage::handleSetupDeviceChange(MsgStruct)
{
    notBuiltYet("handleSetupDeviceChange");
}

void DialogMainPage::handleSetupDeviceModify(MsgStruct)
{
    notBuiltYet("handleSetupDeviceModify");
}

void DialogMainPage::handleSetupDeviceListDelete(MsgStruct)
{
    notBuiltYet("handleSetupDeviceListDelete");
}

void DialogMainPage::handleSetupImportChange(MsgStruct)
{
    notBuiltYet("handleSetupImportChange");
}

bool DialogMainPage::checkDeviceSameIPInDB(MsgStruct, QString &, int &, QString &)
{
    notBuiltYet("checkDeviceSameIPInDB");
    return false;
}

bool DialogMainPage::checkDeviceSameHostNameInDB(MsgStruct, QString &, int &, QString &)
{
    notBuiltYet("checkDeviceSameHostNameInDB");
    return false;
}

bool DialogMainPage::checkGroupDeviceIsFull(MsgStruct, QString &, int &, QString &)
{
    notBuiltYet("checkGroupDeviceIsFull");
    return false;
}

void DialogMainPage::checkModifyDeviceAuth(PTZDevice &)
{
    notBuiltYet("checkModifyDeviceAuth");
}

void DialogMainPage::checkDeviceModel(EditType, PTZDevice &)
{
    notBuiltYet("checkDeviceModel");
}

void DialogMainPage::handleSetupGroupChange(MsgStruct)
{
    notBuiltYet("handleSetupGroupChange");
}

bool DialogMainPage::handleSetupGroupModify(MsgStruct, QString &)
{
    notBuiltYet("handleSetupGroupModify");
    return false;
}

bool DialogMainPage::handleSetupGroupDelete(MsgStruct, QString &)
{
    notBuiltYet("handleSetupGroupDelete");
    return false;
}

void DialogMainPage::handleSetupGroupOwnDeviceChange(MsgStruct)
{
    notBuiltYet("handleSetupGroupOwnDeviceChange");
}

bool DialogMainPage::handleSetupGroupOwnDeviceModify(MsgStruct, QString &, int &, QString &)
{
    notBuiltYet("handleSetupGroupOwnDeviceModify");
    return false;
}

void DialogMainPage::handleSetupAccountChange(MsgStruct)
{
    notBuiltYet("handleSetupAccountChange");
}
