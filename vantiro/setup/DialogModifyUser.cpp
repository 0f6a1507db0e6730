#include "DialogModifyUser.h"

#include <CheckboxHeader.h>

#include <QCheckBox>

DialogModifyUser::DialogModifyUser(PTZAccount currentAccount, QList<PTZAccount> accounts,
                                   QList<PTZGroup> groups, DeviceList devices, QWidget *parent)
    : QDialog(parent), currentAccount(std::move(currentAccount)), accounts(std::move(accounts)),
      groups(std::move(groups)), devices(std::move(devices))
{
}

DialogModifyUser::~DialogModifyUser() = default;

void DialogModifyUser::setTitle(QString) {}
void DialogModifyUser::setEditAccount(int aid)
{
    editing = true;
    editAid = aid;
}
QString DialogModifyUser::checkedDeviceIds() const
{
    return QString();
}
QString DialogModifyUser::checkedGroupIds() const
{
    return QString();
}
void DialogModifyUser::receiveAccountChangeResult(MsgStruct, bool result, QString)
{
    if (result)
        done(ResultStored);
}
void DialogModifyUser::saveUser() {}
void DialogModifyUser::pressCancel()
{
    done(ResultCancelled);
}
void DialogModifyUser::checkAllDevice(bool) {}
void DialogModifyUser::checkAllGroup(bool) {}
void DialogModifyUser::checkDeviceSelect() {}
void DialogModifyUser::checkGroupSelect() {}
void DialogModifyUser::selectUserType(int) {}
void DialogModifyUser::enableAllDevice(bool) {}
void DialogModifyUser::enableAllGroup(bool) {}
