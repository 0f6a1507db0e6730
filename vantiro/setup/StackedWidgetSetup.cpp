#include "StackedWidgetSetup.h"

#include <AppLog.h>
#include <AppUiLoader.h>
#include <Util.h>

#include <QLabel>
#include <QVBoxLayout>

StackedWidgetSetup::StackedWidgetSetup(QWidget *parent) : QStackedWidget(parent)
{
    registerMsgStructMetaType();
    setStyleSheet(QStringLiteral("background-color:#1a1a1a"));
    addWidget(makePage(QStringLiteral("page"), tr("Device setup")));
    addWidget(makePage(QStringLiteral("page_2"), tr("User setup")));
    addWidget(makePage(QStringLiteral("page_3"), tr("System setup")));
    setCurrentIndex(0);
}

StackedWidgetSetup::~StackedWidgetSetup() = default;

void StackedWidgetSetup::registerFormClass()
{
    AppUiLoader::registerClass<StackedWidgetSetup>(QStringLiteral("StackedWidgetSetup"));
}

QWidget *StackedWidgetSetup::makePage(const QString &objectName, const QString &title)
{
    auto *page = new QWidget(this);
    page->setObjectName(objectName);
    auto *layout = new QVBoxLayout(page);
    auto *label =
        new QLabel(title + QStringLiteral("\n") + tr("These pages are not part of this build yet."), page);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color:#8c8c8c;background-color:transparent;"));
    Util util;
    util.setLanguageFont(label, 14 * Util::getAppScale());
    layout->addWidget(label);
    return page;
}

void StackedWidgetSetup::record(const QString &call)
{
    callLog << call;
    appLog(7, QStringLiteral("StackedWidgetSetup::%1").arg(call));
}

void StackedWidgetSetup::setSetupData(QList<PTZAccount> accountCopies, PTZAccount account,
                                      DeviceList deviceCopies, QList<PTZGroup> groupCopies)
{
    {
        QWriteLocker lock(&accountsLock);
        accounts = accountCopies;
    }
    {
        QWriteLocker lock(&currentAccountLock);
        currentAccount = account;
    }
    {
        QWriteLocker lock(&devicesLock);
        devices = deviceCopies;
    }
    {
        QWriteLocker lock(&groupsLock);
        groups = groupCopies;
    }
    record(QStringLiteral("setSetupData(%1,%2,%3,%4)")
               .arg(accountCopies.size())
               .arg(account.userName)
               .arg(deviceCopies.size())
               .arg(groupCopies.size()));
}

void StackedWidgetSetup::setCurrentAccount(PTZAccount account)
{
    {
        QWriteLocker lock(&currentAccountLock);
        currentAccount = account;
    }
    record(QStringLiteral("setCurrentAccount(%1)").arg(account.userName));
}

void StackedWidgetSetup::modifyAccountData(EditType editType, PTZAccount account)
{
    record(QStringLiteral("modifyAccountData(%1,%2)").arg(int(editType)).arg(account.aid));
}

void StackedWidgetSetup::modifyDeviceData(EditType editType, PTZDevice device)
{
    record(QStringLiteral("modifyDeviceData(%1,%2)").arg(int(editType)).arg(device.did));
}

void StackedWidgetSetup::modifyGroupData(EditType editType, PTZGroup group)
{
    record(QStringLiteral("modifyGroupData(%1,%2)").arg(int(editType)).arg(group.gid));
}

void StackedWidgetSetup::updateFontSize()
{
    record(QStringLiteral("updateFontSize()"));
}

bool StackedWidgetSetup::isImporting()
{
    return false;
}

void StackedWidgetSetup::refreshGroupTables(bool resetSelection, bool rebuild)
{
    record(QStringLiteral("refreshGroupTables(%1,%2)").arg(int(resetSelection)).arg(int(rebuild)));
}

void StackedWidgetSetup::updateAmendDeviceTable(int did)
{
    record(QStringLiteral("updateAmendDeviceTable(%1)").arg(did));
}

void StackedWidgetSetup::updateUserTable(bool resetSelection)
{
    record(QStringLiteral("updateUserTable(%1)").arg(int(resetSelection)));
}

void StackedWidgetSetup::initSystemPage()
{
    record(QStringLiteral("initSystemPage()"));
}

void StackedWidgetSetup::setSnapshotFolderText(QString text)
{
    snapshotFolder = text;
    record(QStringLiteral("setSnapshotFolderText(%1)").arg(text));
}

void StackedWidgetSetup::openPTZController()
{
    record(QStringLiteral("openPTZController()"));
}

QList<PTZAccount> StackedWidgetSetup::getAccountList()
{
    QReadLocker lock(&accountsLock);
    return accounts;
}

PTZAccount StackedWidgetSetup::getCurrentAccount()
{
    QReadLocker lock(&currentAccountLock);
    return currentAccount;
}

DeviceList StackedWidgetSetup::getDeviceList()
{
    QReadLocker lock(&devicesLock);
    return devices;
}

QList<PTZGroup> StackedWidgetSetup::getGroupList()
{
    QReadLocker lock(&groupsLock);
    return groups;
}

void StackedWidgetSetup::receiveDataChangeResult(MsgStruct requestMsg, bool result, QString errorMsg)
{
    record(QStringLiteral("receiveDataChangeResult(%1,%2,%3)")
               .arg(requestMsg.msgType)
               .arg(int(result))
               .arg(errorMsg));
}

void StackedWidgetSetup::handleWMDeviceChange(qulonglong wParam, qlonglong lParam)
{
    record(QStringLiteral("handleWMDeviceChange(%1,%2)").arg(wParam).arg(lParam));
}

void StackedWidgetSetup::handlePTZControllerSetting()
{
    record(QStringLiteral("handlePTZControllerSetting()"));
}

void StackedWidgetSetup::goToWeb()
{
    record(QStringLiteral("goToWeb()"));
}

void StackedWidgetSetup::launchNDIManagerDlg()
{
    record(QStringLiteral("launchNDIManagerDlg()"));
}
