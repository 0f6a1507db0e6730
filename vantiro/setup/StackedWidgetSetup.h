#pragma once

#include <DeviceList.h>
#include <EditType.h>
#include <MsgStruct.h>
#include <PTZAccount.h>
#include <PTZDevice.h>
#include <PTZGroup.h>
#include <PageLists.h>

#include <TableUtil.h>
#include <Util.h>
#include <WidgetUtil.h>

#include <MsgUtil.h>

#include <QDialog>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QStackedWidget>
#include <QString>
#include <QStringList>
#include <QTimer>

class CgiUtil;
class CheckboxHeader;
class ClickableLabel;
class ConflictIPHandler;
class CustComboBox;
class DBNoticeUtil;
class DBUtil;
class DataHandler;
class GroupStackedTable;
class MsgHandler;
class DialogPTZControllerSetting;
class PTZControllerHandler;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;
class SettingUtil;
class SetupDevicePage;
class SetupSystemPage;
class SetupUserPage;

// The setup area of the main window: three pages (devices, users, system) in
// one stacked widget, the copies of accounts, logged-in account, devices and
// groups that the main page hands over, and the request-and-reply cycle
// through which the pages and their dialogs ask the main page for changes.
//
// The area never writes the data model: a change is a MsgStruct request sent
// through requestDataChange; the main page applies it and answers through
// receiveDataChangeResult, which hands the answer to the asking dialog by the
// request's msgType. The request's data lives on the asker's stack, so every
// link of the cycle is a direct call on the GUI thread: the answer arrives
// before the asker's emit returns.
//
// Threads: everything runs on the GUI thread. The four copies may be read
// from any thread through the read accessors; each has its own
// (non-recursive) lock, held only while that copy is read or replaced.
class StackedWidgetSetup : public QStackedWidget
{
    Q_OBJECT

public:
    explicit StackedWidgetSetup(QWidget *parent = nullptr);
    ~StackedWidgetSetup() override;

    // Makes the form loader build this class for "StackedWidgetSetup".
    static void registerFormClass();

    // ---- Operations of the main page (GUI thread) ----
    // Replaces the four copies (accounts, logged-in account, devices, groups,
    // in this order), then hands the groups to the group tables.
    void setSetupData(QList<PTZAccount> accounts, PTZAccount currentAccount, DeviceList devices,
                      QList<PTZGroup> groups);
    void setCurrentAccount(PTZAccount account);
    // One change of the data model applied to the copy; no table is redrawn.
    void modifyAccountData(EditType editType, PTZAccount account);
    void modifyDeviceData(EditType editType, PTZDevice device);
    void modifyGroupData(EditType editType, PTZGroup group);
    // Scale back to 1, then the fonts again.
    void updateFontSize();
    bool isImporting();
    void refreshGroupTables(bool resetSelection, bool rebuild);
    void updateAmendDeviceTable(int did);
    // The device list says "Connecting..." for did, not "Off", while its tile does.
    void setPowerAwaited(int did, bool awaited);
    void updateUserTable(bool resetSelection = false);
    // The system page and which buttons of all three pages are enabled.
    void initSystemPage();
    void setSnapshotFolderText(QString text);
    void openPTZController();

    // Copies taken under the read locks.
    QList<PTZAccount> getAccountList();
    PTZAccount getCurrentAccount();
    DeviceList getDeviceList();
    QList<PTZGroup> getGroupList();

    // ---- For checks ----
    // The snapshot folder last shown on the system page.
    QString snapshotFolderText() const;
    bool isImportReplyPending() const { return importReplyPending; }
    GroupStackedTable *groupTables() const;
    SetupDevicePage *devicePage() const { return devicePageWidget; }
    SetupUserPage *userPage() const { return userPageWidget; }
    SetupSystemPage *systemPage() const { return systemPageWidget; }
    CgiUtil *cgi() const { return cgiUtil; }
    DataHandler *data() const { return dataHandler; }
    MsgUtil &bus() { return msgUtil; }
    // The camera web page while it runs.
    QDialog *webDialog() const { return webEngineDialog.data(); }
    void setWebDialog(QDialog *dialog) { webEngineDialog = dialog; }
    // The settings held for the pages (null only while the frame is built).
    SettingUtil *settings() const { return settingUtil; }

signals:
    void updateDeviceContent();
    void emitChangeAppResolution();
    void showBusyCursor();
    void hideBusyCursor();
    void requestDataChange(MsgStruct requestMsg);
    void replyGroupChangeResult(MsgStruct requestMsg, bool result, QString errorMsg);
    void replyDeviceChangeResult(MsgStruct requestMsg, bool result, QString errorMsg);
    void replyGroupDeviceChangeResult(MsgStruct requestMsg, bool result, QString errorMsg);
    void replyAccountChangeResult(MsgStruct requestMsg, bool result, QString errorMsg);
    void replyImportFinished();
    void replyImportingStatus(bool isImporting);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void addUser();
    void editUser();
    void deleteUser();
    void selectUserTable();
    void updataSupportList();
    void addDevice();
    void deleteDevice();
    void editDevice();
    void launchSortDeviceDlg();

public slots:
    void launchNDIManagerDlg();
    void goToWeb();

public slots:
    void importDevice();
    void exportDevice();
    void setPopupShow();
    void setPopupHide();

private slots:
    void selectDeviceTable();
    void downloadSupportListFinished(QNetworkReply *reply);
    void manageGroup();
    void setAddDevice(int comboxIndex);
    void setSnapshotFolder();
    void changeLanguage(int index);
    void changeAppResolution(int index);
    void changeUserDataCollect(int index);
    void changePTZController(int index);
    void showStackedGroupTable(uint gid, QTableWidget *table);
    void showStackedGroupTableContent(uint gid, QTableWidget *tableWidget, DeviceList &showDeviceList);
    void selectStackedDeviceTable();
    void handleBusyCursorTimeout();
    void showStackedGroupTableHeader(uint gid, QTableWidget *table);
    void checkDeviceTableCheckBoxSize();

public slots:
    // A request of a dialog or of the area itself: passed on unchanged.
    void handleDataChange(MsgStruct requestMsg);
    void updateSetupItemTip(QTableWidgetItem *item);

private slots:
    void tableHeaderChange(int logicalIndex, int oldSize, int newSize);
    void handleUpdateRemarkTimer();
    void handleDeviceAllCheckBoxItemSelect();
    void handleSetAllDeviceCheckBox(bool isCheck);
    void handleImportTimerTimeout();
    void handleShowUserManual();
    void downloadLastUserManual();
    void downloadUserManualFinished(QNetworkReply *reply);

public slots:
    void handlePTZControllerSetting();
    // The main page's answer to one request.
    void receiveDataChangeResult(MsgStruct requestMsg, bool result, QString errorMsg);
    void handleWMDeviceChange(qulonglong wParam, qlonglong lParam);

private slots:
    // Usage statistics of the 16 buttons.
    void reportButtonClick();
    void showPrivacyPolicy();

private:
    void buildWidgetTree();
    void retranslateTexts();
    void applyFontSizes();

    // Helpers
    Util util;
    MsgUtil msgUtil;

    // Singleton references.
    SettingUtil *settingUtil = nullptr;
    DBUtil *dbUtil = nullptr;
    DBNoticeUtil *dbNoticeUtil = nullptr;
    MsgHandler *msgHandler = nullptr;
    CgiUtil *cgiUtil = nullptr;
    DataHandler *dataHandler = nullptr;
    PTZControllerHandler *ptzControllerHandler = nullptr;
    ConflictIPHandler *conflictIPHandler = nullptr;

    // The copies, one lock each.
    PageLists lists;

    // The dialogs, each only while it runs (the setup dialog issues give them
    // their classes).
    QPointer<QDialog> webEngineDialog;
    QPointer<QFileDialog> snapshotFolderDialog;
    QPointer<QFileDialog> exportDialog;
    QPointer<QFileDialog> importDialog;

    const QString gaPrefixDevice = QStringLiteral("SetupDevice");
    const QString gaPrefixUser = QStringLiteral("SetupUser");
    const QString gaPrefixSystem = QStringLiteral("SetupSystem");

    // Import state (the import fills it).
    bool importReplyPending = false;
    bool importing = false;

    // Widgets of the form.
    SetupDevicePage *devicePageWidget = nullptr;
    SetupUserPage *userPageWidget = nullptr;
    SetupSystemPage *systemPageWidget = nullptr;
};
