// The setup area's frame: construction and shutdown, the widget tree of the
// three pages, the copies of the data model, the request-and-reply cycle with
// the main page, usage statistics, language change, fonts and tool-tips.
//
// The three pages are widgets of their own (SetupDevicePage, SetupUserPage,
// SetupSystemPage); the frame's slots and operations of the pages delegate to
// them, and the frame keeps the copies, the cycle and the import.
#include "StackedWidgetSetup.h"

#include "DeviceListTransfer.h"
#include "SerialControllerSetup.h"
#include "SetupDevicePage.h"
#include "SetupRequestCycle.h"
#include "SetupSystemPage.h"
#include "SetupUserPage.h"
#include "UserManualFiles.h"

#include <AppGlobals.h>
#include <AppLog.h>
#include <AppUiLoader.h>
#include <CgiUtil.h>
#include <CheckboxHeader.h>
#include <ClickableLabel.h>
#include <ConflictIPHandler.h>
#include <CustComboBox.h>
#include <DBNoticeUtil.h>
#include <DBUtil.h>
#include <DataHandler.h>
#include <DialogPTZControllerSetting.h>
#include <GoogleAnalyticsManager.h>
#include <GroupStackedTable.h>
#include <HeldFolder.h>
#include <MsgHandler.h>
#include <PTZControllerHandler.h>
#include <SettingUtil.h>
#include <TemplateUtil.h>
#include <VantiroResources.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPair>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTranslator>

#include <atomic>
#include <WidgetUtil.h>

static void initSetupFrameQrc()
{
    Q_INIT_RESOURCE(setupframe);
}

namespace {

void ensureResources()
{
    static std::atomic<bool> done{false};
    if (!done.exchange(true)) {
        initSetupFrameQrc();
        // The form's own widget classes.
        if (!AppUiLoader::isRegistered(QStringLiteral("CustComboBox")))
            AppUiLoader::registerClass<CustComboBox>(QStringLiteral("CustComboBox"));
        GroupStackedTable::registerFormClass();
    }
    ensureVantiroResources();
}

// Event names of the buttons whose clicks are counted: prefix and suffix by object name.
const QHash<QString, QPair<QString, QString>> &buttonEventNames()
{
    static const QString system = QStringLiteral("SetupSystem");
    static const QString user = QStringLiteral("SetupUser");
    static const QString device = QStringLiteral("SetupDevice");
    static const QHash<QString, QPair<QString, QString>> names = {
        {QStringLiteral("btnUpdateSupportList"), {system, QStringLiteral("UpdataSupportList")}},
        {QStringLiteral("btnPTZController"), {system, QStringLiteral("PTZController")}},
        {QStringLiteral("btnUserManual"), {system, QStringLiteral("UserManual")}},
        {QStringLiteral("toolButtonSnapshotFolder"), {system, QStringLiteral("SnapshotFolder")}},
        {QStringLiteral("toolButtonAddUser"), {user, QStringLiteral("Add")}},
        {QStringLiteral("toolButtonEditUser"), {user, QStringLiteral("Edit")}},
        {QStringLiteral("toolButtonDeleteUser"), {user, QStringLiteral("Delete")}},
        {QStringLiteral("toolButtonAddDevice"), {device, QStringLiteral("Add")}},
        {QStringLiteral("toolButtonDeleteDevice"), {device, QStringLiteral("Delete")}},
        {QStringLiteral("toolButtonSortDevice"), {device, QStringLiteral("Sort")}},
        {QStringLiteral("toolButtonNDIManager"), {device, QStringLiteral("NDIManager")}},
        {QStringLiteral("toolButtonEditDevice"), {device, QStringLiteral("Edit")}},
        {QStringLiteral("toolButtonSetupDevice"), {device, QStringLiteral("GoToWeb")}},
        {QStringLiteral("toolButtonImport"), {device, QStringLiteral("Import")}},
        {QStringLiteral("toolButtonExport"), {device, QStringLiteral("Export")}},
        {QStringLiteral("toolButtonGroup"), {device, QStringLiteral("Group")}},
    };
    return names;
}

} // namespace

// ======== Construction and shutdown ========

StackedWidgetSetup::StackedWidgetSetup(QWidget *parent) : QStackedWidget(parent)
{
    ensureResources();
    registerMsgStructMetaType();
    // 1.-2. The settings first (the message bus came with msgUtil), then the
    // conflict handler, the data model and the serial controller.
    settingUtil = TemplateUtil<SettingUtil>::acquireInstantiate();
    conflictIPHandler = TemplateUtil<ConflictIPHandler>::acquireInstantiate();
    dataHandler = TemplateUtil<DataHandler>::acquireInstantiate();
    ptzControllerHandler = TemplateUtil<PTZControllerHandler>::acquireInstantiate();

    // 3. The widget tree, page 0, the texts of the design.
    setObjectName(QStringLiteral("StackedWidgetSetup"));
    buildWidgetTree();
    setCurrentIndex(0);
    QMetaObject::connectSlotsByName(this);
    retranslateTexts();

    // 4. Usage statistics of 16 buttons; the system page's combo boxes.
    QList<QAbstractButton *> counted = systemPageWidget->countedButtons();
    counted << userPageWidget->countedButtons();
    counted << devicePageWidget->countedButtons();
    for (QAbstractButton *button : qAsConst(counted))
        connect(button, &QAbstractButton::clicked, this, &StackedWidgetSetup::reportButtonClick);

    // 5. The user page.
    userPageWidget->connectActions();
    connect(userPageWidget, &SetupUserPage::requestDataChange, this, &StackedWidgetSetup::requestDataChange);

    // 6. The device page; the system page's buttons and link.
    devicePageWidget->connectActions();
    connect(devicePageWidget, &SetupDevicePage::requestDataChange, this,
            &StackedWidgetSetup::requestDataChange);
    systemPageWidget->connectActions();
    connect(systemPageWidget, &SetupSystemPage::requestDataChange, this,
            &StackedWidgetSetup::requestDataChange);
    connect(systemPageWidget, &SetupSystemPage::appResolutionChanged, this,
            &StackedWidgetSetup::emitChangeAppResolution);

    // 7. The Enable/Disable combo boxes (the device page filled its Add list
    // and linked the group tables' announcements, 9., in step 6).
    systemPageWidget->initCombos();

    // 8. Label colours, the language and resolution lists, the language font.
    util.setLanguageFont(this, 12);
    systemPageWidget->initLanguageCombos();

    // 10. The database helpers, the bus and the CGI front end.
    if (!dbUtil)
        dbUtil = TemplateUtil<DBUtil>::acquireInstantiate();
    dbNoticeUtil = TemplateUtil<DBNoticeUtil>::acquireInstantiate();
    msgHandler = TemplateUtil<MsgHandler>::acquireInstantiate();
    cgiUtil = TemplateUtil<CgiUtil>::acquireInstantiate();

    // 11. The manual folder (a newer manual is fetched a second later), the
    // system page and the button states of all three pages.
    systemPageWidget->manual()->initUserManualFolder();
    QTimer::singleShot(1000, systemPageWidget->manual(), &UserManualFiles::downloadLastUserManual);
    initSystemPage();
}

StackedWidgetSetup::~StackedWidgetSetup()
{
    // 0. QWidget's destructor, which runs after this one, hides the pages and
    // their combo boxes, which then still signal this frame: its own part is
    // gone by then, so nothing below it may reach it any more.
    WidgetUtil::cutChildLinks(this);
    // 1. Dialogs that still exist (a dialog running exec() returns 0 and is not
    // touched again by its opener, which checks that the frame is still there).
    for (QPointer<QFileDialog> *dialog : {&snapshotFolderDialog, &exportDialog, &importDialog})
        delete dialog->data();
    devicePageWidget->closeDialogs();
    userPageWidget->closeDialog();
    delete webEngineDialog.data();
    systemPageWidget->closeDialogs();

    // 2. The singletons (the bus held by msgUtil goes with that member).
    TemplateUtil<SettingUtil>::release(settingUtil);
    if (dbUtil)
        TemplateUtil<DBUtil>::release(dbUtil);
    TemplateUtil<DBNoticeUtil>::release(dbNoticeUtil);
    TemplateUtil<DataHandler>::release(dataHandler);
    TemplateUtil<ConflictIPHandler>::release(conflictIPHandler);
    TemplateUtil<MsgHandler>::release(msgHandler);
    TemplateUtil<CgiUtil>::release(cgiUtil);
    TemplateUtil<PTZControllerHandler>::release(ptzControllerHandler);

    // 3.-4. The device page removes the check boxes of its tables as it goes.
    // 5. The import's busy cursor goes with the import (DeviceListTransfer).
}

void StackedWidgetSetup::registerFormClass()
{
    AppUiLoader::registerClass<StackedWidgetSetup>(QStringLiteral("StackedWidgetSetup"));
}

void StackedWidgetSetup::buildWidgetTree()
{
    // The form's top widget is a plain stacked widget: its pages move here and
    // it goes. The form names its own top widget "StackedWidgetSetup", never
    // this class, so loading it builds no second frame.
    QWidget *form = nullptr;
    {
        AppUiLoader loader;
        QFile file(AppUiLoader::formPath(QStringLiteral("StackedWidgetSetup")));
        if (file.open(QIODevice::ReadOnly))
            form = loader.loadTranslated(&file, nullptr);
        if (!form)
            appLog(2, QStringLiteral("StackedWidgetSetup::buildWidgetTree ; form [%1] not loaded: %2")
                          .arg(file.fileName(), loader.errorString()));
    }
    if (form)
        setStyleSheet(form->styleSheet());
    else
        setStyleSheet(QStringLiteral("background-color:#1a1a1a"));
    auto *stack = qobject_cast<QStackedWidget *>(form);
    const auto formPage = [stack](const char *name) -> QWidget * {
        return stack ? stack->findChild<QWidget *>(QLatin1String(name), Qt::FindDirectChildrenOnly) : nullptr;
    };
    devicePageWidget = new SetupDevicePage(formPage("page"), this);
    userPageWidget = new SetupUserPage(formPage("page_2"), this);
    systemPageWidget = new SetupSystemPage(formPage("page_3"), this, ptzControllerHandler);
    for (QWidget *pageWidget :
         {static_cast<QWidget *>(devicePageWidget), static_cast<QWidget *>(userPageWidget),
          static_cast<QWidget *>(systemPageWidget)})
        addWidget(pageWidget);
    delete form;
}

void StackedWidgetSetup::retranslateTexts()
{
    devicePageWidget->retranslateTexts();
    userPageWidget->retranslateTexts();
    systemPageWidget->retranslateTexts();
}

// ======== Operations of the main page ========

void StackedWidgetSetup::setSetupData(QList<PTZAccount> accountCopies, PTZAccount account,
                                      DeviceList deviceCopies, QList<PTZGroup> groupCopies)
{
    lists.setAll(accountCopies, account, deviceCopies, groupCopies);
    devicePageWidget->groupTables()->setGroupList(groupCopies);
}

void StackedWidgetSetup::setCurrentAccount(PTZAccount account)
{
    lists.setLoginAccount(account);
}

void StackedWidgetSetup::modifyAccountData(EditType editType, PTZAccount account)
{
    static const QString method = QStringLiteral("StackedWidgetSetup::modifyAccountData");
    appLog(7, logText(QStringLiteral("[%1]modify account aid=[%2]userName=[%3]"), method, account.aid,
                      HeldFolder::printableName(account.userName)));
    const QString problem = listEditWarning(
        lists.editAccount(editType, account),
        QStringLiteral("[%1] Account existed editType=[%2],aid=[%3] userName=[%4]userType=[%5]"),
        QStringLiteral("[%1] No Account existed editType=[%2],aid=[%3] userName=[%4]userType=[%5]"));
    if (!problem.isEmpty())
        appLog(3, logText(problem, method, int(editType), account.aid,
                          HeldFolder::printableName(account.userName), account.type));
}

void StackedWidgetSetup::modifyDeviceData(EditType editType, PTZDevice device)
{
    static const QString method = QStringLiteral("StackedWidgetSetup::modifyDeviceData");
    appLog(7,
           logText(QStringLiteral("[%1]modify device did=[%2]IP=[%3]MAC=[%4] editType=[%5]"), method,
                   device.did, device.cameraIP, HeldFolder::printableName(device.cameraMAC), int(editType)));
    const QString problem =
        listEditWarning(lists.editDevice(editType, device),
                        QStringLiteral("[%1] Device existed editType=[%2],did=[%3]IP=[%4]MAC=[%5]"),
                        QStringLiteral("[%1] No Device existed editType=[%2],did=[%3]IP=[%4]MAC=[%5]"));
    if (!problem.isEmpty())
        appLog(3, logText(problem, method, int(editType), device.did, device.cameraIP,
                          HeldFolder::printableName(device.cameraMAC)));
}

void StackedWidgetSetup::modifyGroupData(EditType editType, PTZGroup group)
{
    static const QString method = QStringLiteral("StackedWidgetSetup::modifyGroupData");
    appLog(7, logText(QStringLiteral("[%1]modify group gid=[%2]name=[%3]"), method, group.gid,
                      HeldFolder::printableName(group.groupName)));
    const QString problem =
        listEditWarning(lists.editGroup(editType, group),
                        QStringLiteral("[%1] Group existed editType=[%2],gid=[%3] groupName=[%4]"),
                        QStringLiteral("[%1] No Group existed editType=[%2],gid=[%3] groupName=[%4]"));
    if (!problem.isEmpty())
        appLog(3, logText(problem, method, int(editType), group.gid,
                          HeldFolder::printableName(group.groupName)));
    // The group tables keep their own list and judge the change themselves.
    devicePageWidget->groupTables()->modifyGroupData(editType, group);
}

void StackedWidgetSetup::updateFontSize()
{
    util.resetScale();
    applyFontSizes();
}

bool StackedWidgetSetup::isImporting()
{
    return importing;
}

void StackedWidgetSetup::initSystemPage()
{
    // 1.-4. An ordinary user changes nothing here but its own account: the
    // controls that change devices, the device order, the NDI groups, the
    // layout, the serial controller, the model list and the consent stay off;
    // the row buttons wait for a selection. Step 7's device rows go here too.
    const bool admin = SetupPage::isAdminAccount(getCurrentAccount());
    systemPageWidget->initPage(admin);
    userPageWidget->applyAccountRights(admin);
    devicePageWidget->applyAccountRights(admin);
    // 5.
    applyFontSizes();
    // 6. The stored language; none chosen (-1) shows English.
    systemPageWidget->showLanguage(
        Util::readSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), -1));
    // 7.
    userPageWidget->forgetShownAccounts();
}

void StackedWidgetSetup::setSnapshotFolderText(QString text)
{
    systemPageWidget->setSnapshotFolderText(text);
}

QString StackedWidgetSetup::snapshotFolderText() const
{
    return systemPageWidget->snapshotFolderText();
}

QList<PTZAccount> StackedWidgetSetup::getAccountList()
{
    return lists.accounts();
}

PTZAccount StackedWidgetSetup::getCurrentAccount()
{
    return lists.loginAccount();
}

DeviceList StackedWidgetSetup::getDeviceList()
{
    return lists.devices();
}

QList<PTZGroup> StackedWidgetSetup::getGroupList()
{
    return lists.groups();
}

// ======== The request-and-reply cycle ========

void StackedWidgetSetup::handleDataChange(MsgStruct requestMsg)
{
    static const QString method = QStringLiteral("StackedWidgetSetup::handleDataChange");
    if (!SetupRequestCycle::onFrameThread(this, "handleDataChange"))
        return;
    if (requestMsg.wndUid == MsgPoster::SetupImport)
        importReplyPending = true;
    switch (requestMsg.msgType) {
    case MsgKind::DeviceEdit: {
        const PTZDevice device =
            requestMsg.data ? *static_cast<const PTZDevice *>(requestMsg.data) : PTZDevice();
        appLog(7, QStringLiteral("[%1]modify device did=[%2]IP=[%3] editType=[%4] ")
                      .arg(method)
                      .arg(device.did)
                      .arg(device.cameraIP)
                      .arg(requestMsg.subMsgType));
        break;
    }
    case MsgKind::GroupEdit: {
        const PTZGroup group = requestMsg.data ? *static_cast<const PTZGroup *>(requestMsg.data) : PTZGroup();
        appLog(7, logText(QStringLiteral("[%1]modify group gid=[%2]name=[%3] editType=[%4] "), method,
                          group.gid, HeldFolder::printableName(group.groupName), requestMsg.subMsgType));
        break;
    }
    case MsgKind::AccountEdit:
        appLog(7, QStringLiteral("[%1]AccountChange editType=[%2] ").arg(method).arg(requestMsg.subMsgType));
        break;
    case MsgKind::GroupDevices:
        appLog(
            7,
            QStringLiteral("[%1]GroupOwnDeviceChange editType=[%2] ").arg(method).arg(requestMsg.subMsgType));
        break;
    default:
        appLog(7, QStringLiteral("[%1]unknow msgType =[%2]").arg(method).arg(requestMsg.msgType));
        break;
    }
    emit requestDataChange(requestMsg);
}

void StackedWidgetSetup::receiveDataChangeResult(MsgStruct requestMsg, bool result, QString errorMsg)
{
    static const QString method = QStringLiteral("StackedWidgetSetup::receiveDataChangeResult");
    if (!SetupRequestCycle::onFrameThread(this, "receiveDataChangeResult"))
        return;
    // 1.
    appLog(7, QStringLiteral("[%1]modify  editType=[%2] result=[%3] error=[%4]")
                  .arg(method)
                  .arg(requestMsg.subMsgType)
                  .arg(int(result))
                  .arg(errorMsg));
    // 2. The area's own requests show the main page's text here.
    if (requestMsg.wndUid == MsgPoster::SetupPage && (!result || !errorMsg.isEmpty()))
        WidgetUtil::showMessage(tr("Error"), errorMsg, nullptr, true);
    // 3. The import only logs; it waits on the pending flag.
    if (requestMsg.wndUid == MsgPoster::SetupImport) {
        if (!result) {
            appLog(2, QStringLiteral("[%1]ID_ImportDeviceGroup  editType=[%2] result=[%3] error=[%4]")
                          .arg(method)
                          .arg(requestMsg.subMsgType)
                          .arg(int(result))
                          .arg(errorMsg));
        } else if (requestMsg.msgType == MsgKind::DeviceEdit &&
                   (requestMsg.subMsgType == EditAdd || requestMsg.subMsgType == EditModify)) {
            devicePageWidget->rebuildGroupTables(true);
        }
        importReplyPending = false;
    }
    // 4. The reply to the asker, and what the tables must show now.
    switch (requestMsg.msgType) {
    case MsgKind::DeviceEdit:
        emit replyDeviceChangeResult(requestMsg, result, errorMsg);
        if (result && requestMsg.subMsgType == EditDelete) {
            devicePageWidget->rebuildGroupTables(true);
        }
        break;
    case MsgKind::GroupEdit:
        emit replyGroupChangeResult(requestMsg, result, errorMsg);
        break;
    case MsgKind::AccountEdit:
        emit replyAccountChangeResult(requestMsg, result, errorMsg);
        if (result && requestMsg.subMsgType == EditDelete)
            updateUserTable(true);
        break;
    case MsgKind::GroupDevices:
        if (currentIndex() == 0)
            devicePageWidget->rebuildGroupTables();
        emit replyGroupDeviceChangeResult(requestMsg, result, errorMsg);
        break;
    case MsgKind::DeviceListRequest:
        if (requestMsg.subMsgType == EditDelete) {
            devicePageWidget->rebuildGroupTables(true);
        }
        break;
    default:
        break;
    }
}

// ======== Usage statistics, language, fonts, tool-tips ========

void StackedWidgetSetup::reportButtonClick()
{
    QObject *source = sender();
    if (!source || qobject_cast<ClickableLabel *>(source))
        return;
    const auto found = buttonEventNames().constFind(source->objectName());
    if (found == buttonEventNames().constEnd())
        return;
    const QString name = found->first + found->second;
    if (gaManager && !name.isEmpty())
        gaManager->sendButtonClicked(name, QString());
}

void StackedWidgetSetup::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && systemPageWidget) {
        // The frame's font is the language's, as at construction.
        util.setLanguageFont(this, 12);
        retranslateTexts();
        systemPageWidget->retranslateLists();
        applyFontSizes();
        systemPageWidget->showLanguage(util.readLanguageSetting());
        updateAmendDeviceTable(0);
    }
    QStackedWidget::changeEvent(event);
}

void StackedWidgetSetup::applyFontSizes()
{
    const double size = 12 * Util::getAppScale();
    QList<QWidget *> widgets = userPageWidget->fontWidgets();
    widgets << devicePageWidget->fontWidgets() << systemPageWidget->fontWidgets();
    WidgetUtil::forEachWidget(widgets, [this, size](QWidget *widget) { util.setLanguageFont(widget, size); });
}

bool StackedWidgetSetup::eventFilter(QObject *watched, QEvent *event)
{
    QTableWidget *currentTable = devicePageWidget ? devicePageWidget->deviceTable() : nullptr;
    if (event->type() == QEvent::MouseMove && currentTable && watched == currentTable->viewport() &&
        QToolTip::isVisible()) {
        QToolTip::hideText();
        return true;
    }
    return QStackedWidget::eventFilter(watched, event);
}

void StackedWidgetSetup::updateSetupItemTip(QTableWidgetItem *)
{
    // The entered cell shows its own tool-tip afterwards in the usual way.
    if (QToolTip::isVisible())
        QToolTip::hideText();
}

// ======== Slots of the pages (their own work fills them) ========

void StackedWidgetSetup::importDevice()
{
    // An import replaces cameras and groups: administrators only, whatever the buttons show.
    if (!SetupPage::isAdminAccount(getCurrentAccount())) {
        appLog(3, QStringLiteral("[StackedWidgetSetup::importDevice] refused: not an administrator"));
        return;
    }
    DeviceListTransfer *transfer = DeviceListTransfer::of(this);
    transfer->setImportingHook([this](bool on) {
        importing = on;
        emit replyImportingStatus(on);
    });
    if (transfer->importDevice()) {
        devicePageWidget->rebuildGroupTables(true);
    }
}

void StackedWidgetSetup::exportDevice()
{
    // The file holds every camera password: administrators only.
    if (!SetupPage::isAdminAccount(getCurrentAccount())) {
        appLog(3, QStringLiteral("[StackedWidgetSetup::exportDevice] refused: not an administrator"));
        return;
    }
    DeviceListTransfer::of(this)->exportDevice();
}

void StackedWidgetSetup::handleImportTimerTimeout() {}

// ======== The user page's slots ========

void StackedWidgetSetup::updateUserTable(bool resetSelection)
{
    userPageWidget->updateUserTable(resetSelection);
}

void StackedWidgetSetup::addUser()
{
    userPageWidget->addUser();
}

void StackedWidgetSetup::editUser()
{
    userPageWidget->editUser();
}

void StackedWidgetSetup::deleteUser()
{
    userPageWidget->deleteUser();
}

void StackedWidgetSetup::selectUserTable()
{
    userPageWidget->selectUserTable();
}

// ======== The system page's slots ========

void StackedWidgetSetup::openPTZController()
{
    systemPageWidget->serialController()->openPTZController();
}

void StackedWidgetSetup::handlePTZControllerSetting()
{
    systemPageWidget->handlePTZControllerSetting();
}

void StackedWidgetSetup::handleWMDeviceChange(qulonglong wParam, qlonglong lParam)
{
    systemPageWidget->serialController()->handleDeviceChange();
}

void StackedWidgetSetup::updataSupportList()
{
    systemPageWidget->updataSupportList();
}

void StackedWidgetSetup::downloadSupportListFinished(QNetworkReply *reply)
{
    systemPageWidget->downloadSupportListFinished(reply);
}

void StackedWidgetSetup::setSnapshotFolder()
{
    systemPageWidget->setSnapshotFolder();
}

void StackedWidgetSetup::changeLanguage(int index)
{
    systemPageWidget->changeLanguage(index);
}

void StackedWidgetSetup::changeAppResolution(int index)
{
    systemPageWidget->changeAppResolution(index);
}

void StackedWidgetSetup::changeUserDataCollect(int index)
{
    systemPageWidget->changeUserDataCollect(index);
}

void StackedWidgetSetup::changePTZController(int index)
{
    systemPageWidget->changePTZController(index);
}

void StackedWidgetSetup::handleShowUserManual()
{
    systemPageWidget->handleShowUserManual();
}

void StackedWidgetSetup::downloadLastUserManual()
{
    systemPageWidget->manual()->downloadLastUserManual();
}

void StackedWidgetSetup::downloadUserManualFinished(QNetworkReply *reply)
{
    systemPageWidget->manual()->downloadUserManualFinished(reply);
}

void StackedWidgetSetup::showPrivacyPolicy()
{
    systemPageWidget->showPrivacyPolicy();
}

// ======== The device page's slots ========

GroupStackedTable *StackedWidgetSetup::groupTables() const
{
    return devicePageWidget->groupTables();
}

void StackedWidgetSetup::refreshGroupTables(bool resetSelection, bool rebuild)
{
    devicePageWidget->refreshGroupTables(resetSelection, rebuild);
}

void StackedWidgetSetup::updateAmendDeviceTable(int did)
{
    devicePageWidget->amendDeviceRows(did);
}

void StackedWidgetSetup::setPowerAwaited(int did, bool awaited)
{
    devicePageWidget->setPowerAwaited(did, awaited);
}

void StackedWidgetSetup::launchNDIManagerDlg()
{
    devicePageWidget->launchNDIManagerDlg();
}

void StackedWidgetSetup::goToWeb()
{
    devicePageWidget->goToWeb();
}

void StackedWidgetSetup::addDevice()
{
    devicePageWidget->addDevice();
}

void StackedWidgetSetup::deleteDevice()
{
    devicePageWidget->deleteDevice();
}

void StackedWidgetSetup::editDevice()
{
    devicePageWidget->editDevice();
}

void StackedWidgetSetup::launchSortDeviceDlg()
{
    devicePageWidget->launchSortDeviceDlg();
}

void StackedWidgetSetup::manageGroup()
{
    devicePageWidget->manageGroup();
}

void StackedWidgetSetup::setAddDevice(int comboxIndex)
{
    devicePageWidget->setAddDevice(comboxIndex);
}

void StackedWidgetSetup::showStackedGroupTable(uint gid, QTableWidget *table)
{
    devicePageWidget->showStackedGroupTable(gid, table);
}

void StackedWidgetSetup::showStackedGroupTableContent(uint gid, QTableWidget *tableWidget,
                                                      DeviceList &showDeviceList)
{
    devicePageWidget->showStackedGroupTableContent(gid, tableWidget, showDeviceList);
}

void StackedWidgetSetup::selectStackedDeviceTable()
{
    devicePageWidget->selectStackedDeviceTable();
}

void StackedWidgetSetup::showStackedGroupTableHeader(uint gid, QTableWidget *table)
{
    devicePageWidget->showStackedGroupTableHeader(gid, table);
}

void StackedWidgetSetup::checkDeviceTableCheckBoxSize()
{
    devicePageWidget->checkDeviceTableCheckBoxSize();
}

void StackedWidgetSetup::tableHeaderChange(int logicalIndex, int oldSize, int newSize)
{
    devicePageWidget->tableHeaderChange(logicalIndex, oldSize, newSize);
}

void StackedWidgetSetup::handleUpdateRemarkTimer()
{
    devicePageWidget->amendDeviceRows(0);
}

void StackedWidgetSetup::handleDeviceAllCheckBoxItemSelect()
{
    devicePageWidget->handleDeviceAllCheckBoxItemSelect();
}

void StackedWidgetSetup::handleSetAllDeviceCheckBox(bool isCheck)
{
    devicePageWidget->handleSetAllDeviceCheckBox(isCheck);
}

// ======== Slots without effect ========

void StackedWidgetSetup::selectDeviceTable() {}

void StackedWidgetSetup::setPopupShow() {}

void StackedWidgetSetup::setPopupHide() {}

void StackedWidgetSetup::handleBusyCursorTimeout() {}
