#pragma once

#include <DeviceList.h>
#include <EditType.h>
#include <MsgStruct.h>
#include <PTZAccount.h>
#include <PTZDevice.h>
#include <PTZGroup.h>

#include <QList>
#include <QReadWriteLock>
#include <QStackedWidget>
#include <QString>
#include <QStringList>

class QLabel;

// Stand-in for the setup area until the setup frame is built: three empty
// pages (devices, users, system) with the interface the main page uses. It
// keeps the copies the main page hands over and records every call, so that
// the main page's navigation and notices can be checked; it never sends a
// change request.
class StackedWidgetSetup : public QStackedWidget
{
    Q_OBJECT

public:
    explicit StackedWidgetSetup(QWidget *parent = nullptr);
    ~StackedWidgetSetup() override;

    // Makes the form loader build this class for "StackedWidgetSetup".
    static void registerFormClass();

    void setSetupData(QList<PTZAccount> accounts, PTZAccount currentAccount, DeviceList devices,
                      QList<PTZGroup> groups);
    void setCurrentAccount(PTZAccount account);
    void modifyAccountData(EditType editType, PTZAccount account);
    void modifyDeviceData(EditType editType, PTZDevice device);
    void modifyGroupData(EditType editType, PTZGroup group);
    void updateFontSize();
    bool isImporting();
    void refreshGroupTables(bool resetSelection, bool rebuild);
    void updateAmendDeviceTable(int did);
    void updateUserTable(bool resetSelection = false);
    void initSystemPage();
    void setSnapshotFolderText(QString text);
    void openPTZController();

    QList<PTZAccount> getAccountList();
    PTZAccount getCurrentAccount();
    DeviceList getDeviceList();
    QList<PTZGroup> getGroupList();

    // For checks: every call, as "name(arguments)", oldest first.
    QStringList calls() const { return callLog; }
    void clearCalls() { callLog.clear(); }
    // The snapshot folder last shown on the system page.
    QString snapshotFolderText() const { return snapshotFolder; }

signals:
    void updateDeviceContent();
    void emitChangeAppResolution();
    void showBusyCursor();
    void hideBusyCursor();
    void requestDataChange(MsgStruct requestMsg);
    void replyImportFinished();
    void replyImportingStatus(bool isImporting);

public slots:
    void receiveDataChangeResult(MsgStruct requestMsg, bool result, QString errorMsg);
    void handleWMDeviceChange(qulonglong wParam, qlonglong lParam);
    void handlePTZControllerSetting();
    void goToWeb();
    void launchNDIManagerDlg();

private:
    void record(const QString &call);
    QWidget *makePage(const QString &objectName, const QString &title);

    QStringList callLog;
    QString snapshotFolder;
    QList<PTZAccount> accounts;
    PTZAccount currentAccount;
    DeviceList devices;
    QList<PTZGroup> groups;
    QReadWriteLock accountsLock;
    QReadWriteLock currentAccountLock;
    QReadWriteLock devicesLock;
    QReadWriteLock groupsLock;
};
