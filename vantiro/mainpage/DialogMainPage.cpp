// The main page's shell: construction and shutdown, the form and its pictures,
// navigation between the pages, log-out, the window's behaviour, the hooks of
// the usage statistics (MainPageUsageStats), and the system notices (clock set, devices).
#include "DialogMainPage.h"

#include "DeviceMonitor.h"
#include "MainPageData.h"
#include "MainPageResources.h"
#include "MainPageSetupRequests.h"
#include "MainPageUsageStats.h"
#include "MainTabBar.h"
#include "PtzControlPanel.h"
#include "PtzControllerDispatch.h"
#include "PtzMicrophone.h"
#include "PtzPresetPanel.h"
#include "PtzTrackingPanel.h"
#include "PtzViewSelector.h"

#include <AppGlobals.h>
#include <AppLog.h>
#include <AudioDeviceUtil.h>
#include <ConflictDeviceItem.h>
#include <CameraComboBox.h>
#include <CgiUtil.h>
#include <ClickableLabel.h>
#include <ConflictIPHandler.h>
#include <CustPushButton.h>
#include <CustomLineEditText.h>
#include <DBUtil.h>
#include <DataHandler.h>
#include <DeviceChangeWatcher.h>
#include <DialogAboutPage.h>
#include <DialogShowIPConflictMessage.h>
#include <FocusReturn.h>
#include <GoogleAnalyticsManager.h>
#include <GroupStackedTable.h>
#include <HeldFolder.h>
#include <MicRecordingDialog.h>
#include <MsgHandler.h>
#include <MsgReciverObj.h>
#include <NDIHandler.h>
#include <PTZControllerHandler.h>
#include <PresetCruiseHandler.h>
#include <RecordSettingDialog.h>
#include <RecordingFileHandler.h>
#include <RecordingHandler.h>
#include <Scheduling.h>
#include <SettingUtil.h>
#include <StackedWidgetSetup.h>
#include <StackedWidgetView.h>
#include <SystemClockWatcher.h>
#include <SystemNotification.h>
#include <TemplateUtil.h>
#include <UtilitySearch.h>
#include <ViscaOipControl.h>
#include <WidgetUtil.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDesktopWidget>
#include <QFrame>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalMapper>
#include <QSlider>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QToolTip>

#include <memory>

namespace {
// Asks whether the CGI front end's busy lock is held (tests replace it).
std::function<bool(CgiUtil *)> &cgiBusyProbe()
{
    // The function-local static starts out empty and is made at the first call. While it is empty,
    // logoutProcess asks the CGI front end itself through isExistMutexLocked.
    static std::function<bool(CgiUtil *)> probe;
    return probe;
}
} // namespace

// The probe is shared by every page of the process and stays in force until it is replaced.
// Passing an empty function restores the question to the CGI front end.
void DialogMainPage::setCgiBusyProbe(std::function<bool(CgiUtil *)> probe)
{
    cgiBusyProbe() = std::move(probe);
}

// ======== Device monitoring: the page's side ========

void DialogMainPage::initDeviceMonitor()
{
    // Each hook captures the page and looks up its members at the time of the call. The monitor is
    // deleted near the end of the destructor, after dismantleWidgets has set the form's main
    // pointers to null, which is why the hooks that reach the view or the setup area test those
    // pointers first.
    DeviceMonitor::PageHooks hooks;
    hooks.deviceList = [this] { return getDeviceList(); };
    hooks.device = [this](int did, PTZDevice &out) { return getDevice(did, out); };
    hooks.applyChanges = [this](const DeviceList &changed) { updateDevicesData(changed); };
    hooks.isImporting = [this] { return form.stackedWidgetSetup && form.stackedWidgetSetup->isImporting(); };
    hooks.streamModeAwaited = [this](int did, bool awaited) {
        if (form.stackedWidgetView)
            form.stackedWidgetView->setStreamModeAwaited(did, awaited);
    };
    hooks.powerAwaited = [this](int did, bool awaited) {
        // A camera that answered on is drawn again when its new state reaches
        // the view (the bus notice); drawn now, its tile could show the old "Off".
        PTZDevice cached;
        // The cache is read just when a wait ends. With awaited false and a cached power status of
        // 1 the view is told not to redraw (third argument false); with awaited false and any
        // other status, or with awaited true, it redraws at once.
        const bool answeredOn = !awaited && getDevice(did, cached) && cached.getPowerStatus() == 1;
        if (form.stackedWidgetView)
            form.stackedWidgetView->setPowerAwaited(did, awaited, !answeredOn);
        if (form.stackedWidgetSetup)
            form.stackedWidgetSetup->setPowerAwaited(did, awaited);
    };
    hooks.powerReply = [this](const QString &ip, int mode) {
        // The serial controller shows the selected camera's power.
        CameraItem *selected = panel ? panel->selectedCamera() : nullptr;
        // The reply counts for the serial controller just when the control panel is enabled and
        // the answering address is that of the selected camera. Both addresses go through ipKey,
        // so the keys are compared and not the texts as typed. The test of selected has to stay
        // before the comparison, which reads through it.
        if (panelForm.frameControl && panelForm.frameControl->isEnabled() && selected &&
            ptzControllerHandler &&
            ConflictIPHandler::ipKey(selected->device.cameraIP) == ConflictIPHandler::ipKey(ip))
            ptzControllerHandler->replyPowerStatus(mode);
    };
    hooks.showConflicts = [this](QList<QString> &ips) { showUnBlockedConflictIPDialog(ips); };
    // The conflict handler and the CGI front end are handed over as plain pointers, so both are
    // acquired before this runs. The monitor has to exist before initOnlineTimer, which calls it
    // without a null check.
    monitor = new DeviceMonitor(dataHandler, conflictIPHandler, cgiUtil, std::move(hooks), this);
}

// The monitoring set-up, run once at the end of construction, in this order.
void DialogMainPage::initOnlineTimer()
{
    // 1. Fonts; the selectors and their delegates.
    applyPageFonts();
    panel->viewSelector()->refreshGroupComboBox();
    panelForm.comboBoxGroupList->setItemDelegate(new QStyledItemDelegate(this));
    panel->viewSelector()->refreshCameraComboBox();
    panelForm.comboBoxCameraList->setItemDelegate(new QStyledItemDelegate(this));

    // 2. Navigation: the camera page with four cameras, no camera selected.
    setupSubPage = 0;
    // The release handlers of the navigation labels are not used here: the start page is set
    // directly, so no click and no comparison with the current page is involved.
    tabBar->forgetCameraPressedLook();
    showCamera();
    form.stackedWidgetMain->setCurrentIndex(0);
    form.stackedWidgetView->initStayTimeStat();
    // Index 1 is the layout that showQuarter asks for. It is chosen after showCamera, which has
    // already called restoreLayout, so this choice is the one that holds when the page appears.
    panel->viewSelector()->showLayout(1);
    panel->setControlPanelCamera(false, nullptr);
    // Return and Space in this field are handled in eventFilter, which recognises the field by its
    // object name. Renaming the widget in the form would silently switch that handling off.
    panelForm.lineEditPointNumber->installEventFilter(this);
    // The page filters its own events as well: closing, the release of the mouse after a resize
    // and the loss of activation are handled in the branch of eventFilter for watched == this.
    // dismantleWidgets removes this filter again.
    installEventFilter(this);

    // 3. Discovery: one probe at once; every send cycle merges what was found.
    if (!utilitySearch)
        utilitySearch = UtilitySearch::acquire();
    // Discovery may already be held, because the discovery hook of the page data acquires it on
    // demand into the same member. The null test keeps the page at one reference, which matches
    // the single release in the destructor.
    utilitySearch->startSearch();
    utilitySearch->sendProbe();
    // The timer belongs to the discovery object. Its pointer is kept so that
    // disconnectUtilitySearch can take the page off it later. UniqueConnection keeps a repeated
    // set-up from merging twice per cycle.
    utilitySearchSendTimer = utilitySearch->getSendTimer();
    connect(utilitySearchSendTimer, &QTimer::timeout, this, &DialogMainPage::updateUtilSearchListToPtzData,
            Qt::UniqueConnection);
    connect(utilitySearch, &UtilitySearch::emitUtilitySearchCamListSizeChange, this,
            &DialogMainPage::handleUtilitySearchCamListSizeChange, Qt::UniqueConnection);
    // The monitor gets the discovery object before its refreshes and its online check start, since
    // its merges and look-ups read the list held there.
    monitor->setDiscovery(utilitySearch);

    // 4. Authorization and stream-mode refreshes.
    monitor->startRefreshes();

    // 5. The maintenance refresh timer (the maintenance mappers are made per
    // group with the tables; the panel keeps its own tracking poll).
    management->startRefresh();

    // 6. Group tables and the conflict check.
    form.widgetStackedManageTable->rebuildGroupTables();
    form.stackedWidgetSetup->refreshGroupTables(true, true);
    // The call goes to the monitor and comes back through the showConflicts hook to
    // showUnBlockedConflictIPDialog. When that opens a dialog it restarts the discovery send
    // timer, so discovery has to be running by now.
    checkAllConflictIPDialog();

    // 7. Title.
    setWindowTitle(QStringLiteral("Vantiro"));
    appLog(4, QStringLiteral("[%1]").arg(QStringLiteral("DialogMainPage::initOnlineTimer")));

    // 8. VISCA replies.
    connectViscaOipControl();

    // 9. The online check; its first cycle counts as not from the timer.
    // 10. The conflict rebuild after deletions and imports, without a dialog.
    // 11. Host-name state of old records. 12. Host-lookup timer, re-armed
    // after each completed run. 13. The first lookups.
    monitor->startOnlineCheck();
}

// Connects the three listeners of the VISCA transport: the monitor for power replies, the page for
// bind failures and the panel for the rest of its work. The transport may already be held, since
// the management page acquires it into the same member on demand.
void DialogMainPage::connectViscaOipControl()
{
    if (!viscaOipControl)
        viscaOipControl = ViscaOipControl::acquire();
    monitor->connectViscaOipControl(viscaOipControl);
    connect(viscaOipControl, &ViscaOipControl::replyViscaOipControlBindPortFailed, this,
            &DialogMainPage::handleCheckViscaBindPortState, Qt::UniqueConnection);
    panel->attachVisca(viscaOipControl);
}

// Stops listening but keeps the page's reference to the transport, which the destructor gives
// back. The constructor calls this before the monitor exists, and each of the three parts is
// therefore tested for null on its own.
void DialogMainPage::disconnectViscaOipControl()
{
    // With no signal and no slot named, this drops every connection from the transport to the
    // page, including ones added later elsewhere. Connections to the panel and the monitor are
    // separate and are ended by the two calls below.
    if (viscaOipControl)
        disconnect(viscaOipControl, nullptr, this, nullptr);
    if (panel)
        panel->detachViscaReplies();
    if (monitor)
        monitor->disconnectViscaOipControl();
}

// ======== VISCA online check ========

void DialogMainPage::showUnBlockedConflictIPDialog(QList<QString> &conflictIPList)
{
    // Turns a list of conflicting addresses into one dialog per address. Addresses that the
    // handler reports as blocked are skipped, so an empty list or one with nothing but blocked
    // addresses opens nothing and leaves the discovery timer alone.
    if (!conflictIPHandler || !dataHandler)
        return;
    // One copy of the device list from the data model serves the whole run, so the blocked test
    // and the row numbers of every dialog refer to the same list.
    const DeviceList devices = dataHandler->getPTZDeviceList();
    bool opened = false;
    for (const QString &ip : qAsConst(conflictIPList)) {
        if (!conflictIPHandler->isUnBlockedConflictIP(ip, devices))
            continue;
        const QList<int> dids = conflictIPHandler->getConflictDidList(ip);
        auto *dialog = new DialogShowIPConflictMessage(this);
        // The handler learns of the closing through this connection and gets the dialog itself
        // from addConflictIPDialog below. The connection is made before the dialog is shown, so a
        // quick closing is not lost.
        connect(dialog, &DialogShowIPConflictMessage::noticeConflictIPDialogClose, conflictIPHandler,
                &ConflictIPHandler::handleConflictIPDialogClose);
        dialog->setCheckBoxVisible(true);
        QList<ConflictDeviceItem> rows;
        for (int did : dids) {
            for (int i = 0; i < devices.size(); ++i) {
                if (devices.at(i).did != did)
                    continue;
                ConflictDeviceItem row;
                // The row number is the device's place in the full device list, counted from 1,
                // and not its place among the conflicting ones. Devices at indexes 0 and 4 that
                // share an address appear as 1 and 5.
                row.item = i + 1;
                row.cameraName = devices.at(i).cameraName;
                row.mac = devices.at(i).cameraMAC;
                rows.append(row);
                // The device's row in the setup list is refreshed too, so that it and the dialog
                // are brought up to date in the same step.
                if (form.stackedWidgetSetup)
                    form.stackedWidgetSetup->updateAmendDeviceTable(did);
                // One device carries a given id, so the search ends at the first match. An id that
                // is no longer in the list adds no row.
                break;
            }
        }
        dialog->setConflictIP(ip);
        dialog->setDeviceList(rows);
        dialog->setNetworkList(conflictIPHandler->getConflictNetworkList(ip));
        dialog->showConflictMessage();
        conflictIPHandler->addConflictIPDialog(dialog, ip);
        opened = true;
    }
    // Logged in either case. The second value is a flag: 1 stands for at least one dialog,
    // whatever their number.
    appLog(7, QStringLiteral(
                  "DialogMainPage::showUnBlockedConflictIPDialog ; addresses=[%1] dialogs opened=[%2]")
                  .arg(conflictIPList.join(QLatin1Char(',')))
                  .arg(int(opened)));
    // The operator may fix the address now: look again a full cycle from here.
    if (opened && utilitySearch && utilitySearch->getSendTimer())
        utilitySearch->getSendTimer()->start();
}

// Reached by the transport's failure signal and once directly at the end of construction. The
// direct call covers a failure that came before the signal was connected. Without a failure it
// does nothing.
void DialogMainPage::handleCheckViscaBindPortState()
{
    if (!viscaOipControl || !viscaOipControl->isBindPortFailed())
        return;
    // The page is the context of the timer, so the box is dropped if the page is destroyed during
    // the delay. The transport is tested again inside, because the destructor sets the member to
    // null before the page is gone.
    QTimer::singleShot(monitor->bindPortBoxDelayMs(), this, [this] {
        if (!viscaOipControl)
            return;
        QString text = tr("VISCA connection failed.");
        // The states are read after the delay, so the text names the interfaces that are unbound
        // at the moment the box appears. Each of them adds one line with its address.
        for (const ViscaBindState &state : viscaOipControl->getBindStateList()) {
            if (!state.isBound)
                text += QStringLiteral("\n") + tr("Incorrect network interface") +
                        QStringLiteral(":[%1]").arg(state.ip);
        }
        text += QStringLiteral("\n") +
                tr("Please close another possible application that is connecting VISCA and restart Vantiro.");
        WidgetUtil::showMessage(tr("Error"), text, nullptr);
    });
}

// ======== Imports ========

void DialogMainPage::receiveViscaOnlineState(QString strIp, int mode)
{
    // This and the following slots pass their work straight to the monitor without a null check,
    // so they need initDeviceMonitor to have run. They remain on the page as targets for
    // connections and for callers that know just the page.
    monitor->receiveViscaOnlineState(strIp, mode);
}

void DialogMainPage::receiveCgiAuthorizationStatus(PTZDevice device)
{
    // The constructor connects this slot after it has made the monitor, and dismantleWidgets takes
    // the CGI front end off the page before the monitor is deleted. A result therefore finds the
    // monitor alive.
    monitor->receiveCgiAuthorizationStatus(device);
}

void DialogMainPage::receiveCgiStreamStatus(PTZDevice device)
{
    monitor->receiveCgiStreamStatus(device);
}

void DialogMainPage::beginUpdateUtilSearchListToPtzData(uint updateDid)
{
    monitor->beginUpdateUtilSearchListToPtzData(updateDid);
}

void DialogMainPage::handleImportingStatusChange(bool isImporting)
{
    monitor->handleImportingStatusChange(isImporting);
}

void DialogMainPage::handleImportFinished()
{
    // The setup area's replyImportFinished signal leads here. The connection is made early in
    // construction, the monitor later, so no import may be started before the constructor has made
    // the monitor.
    monitor->handleImportFinished();
}

void DialogMainPage::handleAuthRefresh()
{
    monitor->handleAuthRefresh();
}

void DialogMainPage::handleStreamModeRefresh()
{
    monitor->handleStreamModeRefresh();
}

void DialogMainPage::handleLookupAllHost()
{
    monitor->handleLookupAllHost();
}

void DialogMainPage::handleLookupHost(uint did)
{
    monitor->handleLookupHost(did);
}

void DialogMainPage::handleHostReply(QHostInfo hostInfo)
{
    monitor->handleHostReply(hostInfo);
}

void DialogMainPage::checkAllConflictIPDialog()
{
    monitor->checkAllConflictIPDialog();
}

void DialogMainPage::handleUtilitySearchCamListSizeChange()
{
    // disconnectUtilitySearch removes this slot's connection at log-out, after which changes in
    // the size of the discovery list no longer reach the monitor this way.
    monitor->handleUtilitySearchCamListSizeChange();
}

// ======== Setup requests ========

void DialogMainPage::initSetupRequests()
{
    // The request handler gets functions instead of the page itself. Its edits go through the
    // page's modify methods to the page data, whose signals carry them on to the setup copy and
    // the group tables, so there is one route for every cache edit.
    MainPageSetupRequests::PageHooks hooks;
    hooks.loginAccount = [this] { return getLoginAccount(); };
    hooks.deviceList = [this] { return getDeviceList(); };
    hooks.groupList = [this] { return getGroupList(); };
    hooks.device = [this](int did, PTZDevice &out) { return getDevice(did, out); };
    hooks.group = [this](int gid, PTZGroup &out) { return getGroup(gid, out); };
    hooks.editDevice = [this](EditType type, PTZDevice &device) { modifyDeviceData(type, device); };
    hooks.editGroup = [this](EditType type, PTZGroup &group) { modifyGroupData(type, group); };
    hooks.editAccount = [this](EditType type, PTZAccount &account) { modifyAccountData(type, account); };
    hooks.relatedEdits = [this](const MsgStruct &request, EditGroupDeviceInfoList &orders,
                                EditPTZGroupList &groups, EditPTZAccountList &accounts) {
        prepareMoidfyDeviceRelatedData(request, orders, groups, accounts);
    };
    // The monitor is made later in construction than the request handler. The hook reads the
    // member when it is called, so this order does no harm as long as no request comes before the
    // monitor exists.
    hooks.matchDiscovery = [this](PTZDevice &device) { monitor->compareDeviceInfoWithUtilSearchList(device); };
    hooks.sourceKindChanging = [this](const PTZDevice &device) {
        // The panel cannot steer it as it was. The view's selected camera is read
        // without marking it to be kept.
        if (form.stackedWidgetView && form.stackedWidgetView->selectedCameraId() == device.did) {
            // The selection in the view is cleared before the panel lets go of the camera.
            // Afterwards neither of them refers to the device in its old form when the view
            // processes the change below.
            form.stackedWidgetView->clearLabelSelection();
            panel->setControlPanelCamera(false, nullptr);
        }
        if (form.stackedWidgetView)
            form.stackedWidgetView->handleDeviceChangeByMask(device, 8);
    };
    setupRequests = new MainPageSetupRequests(dataHandler, std::move(hooks), this);
    // The result passes from the request handler through the page's own signal to the setup area.
    // Both hops are direct, so the setup area has its answer before handleSetupDataChange returns.
    // A queued hop would deliver it after the request's data has gone.
    connect(setupRequests, &MainPageSetupRequests::replySetupDataChangeResult, this,
            &DialogMainPage::replySetupDataChangeResult, Qt::DirectConnection);
}

void DialogMainPage::handleSetupDataChange(MsgStruct requestMsg)
{
    setupRequests->handleSetupDataChange(requestMsg);
}

// ======== Construction and shutdown ========

DialogMainPage::DialogMainPage(DBManager *db, QWidget *parent)
    : QDialog(parent), dbManager(db),
      usageStats(new MainPageUsageStats(
          {[this](qint64 &seconds, QString &modelName) { return panel->microphone()->stay(seconds, modelName); },
           [this] { return setupSubPage; }, [this] { form.stackedWidgetView->sendStayTimeStat(); }},
          this))
{
    // The resources come first, before the picture paths are worked out and the form is loaded
    // further down.
    MainPageResources::ensure();
    // Qt can queue a signal's argument to another thread just when its type is registered. The bus
    // notices cross from the receiver's thread to this page, so the registration precedes that
    // connection.
    registerMsgStructMetaType();
    appLog(4, QStringLiteral("DialogMainPage::DialogMainPage start"));

    // 2. The data model, whose database manager replaces the one passed in.
    dataHandler = TemplateUtil<DataHandler>::acquireInstantiate();
    if (dataHandler->getDBManager())
        dbManager = dataHandler->getDBManager();
    dbUtil = TemplateUtil<DBUtil>::acquireInstantiate();

    // 3. Caches, pictures, form; the setup area and the group tables get their data.
    initPageData();
    pictures.initPicturePaths(appResolution);
    // A resolution of 720 gives the tabs a size of 14; any other value gives 20. The tab bar
    // receives this number when connectNavigation makes it.
    tabFontSize = appResolution == 720 ? 14 : 20;
    // Loading builds the widgets and fill then stores their pointers in form and panelForm.
    // Everything below reads those two structures, so nothing that touches a widget may move above
    // these lines.
    formLoader.load(this);
    formLoader.fill(form, panelForm);
    connectStatisticsHooks();
    initManagementPage();
    // The setup area receives the data as it stands now. The connections below pass on each later
    // edit, so the caches have to be filled by initPageData before this call.
    form.stackedWidgetSetup->setSetupData(getAccountList(), getLoginAccount(), getDeviceList(), getGroupList());
    form.widgetStackedManageTable->setGroupList(getGroupList());
    // Every cache edit reaches the setup copy, then the group tables.
    connect(pageData, &MainPageData::accountEdited, form.stackedWidgetSetup,
            &StackedWidgetSetup::modifyAccountData);
    connect(pageData, &MainPageData::loginAccountChanged, form.stackedWidgetSetup,
            &StackedWidgetSetup::setCurrentAccount);
    connect(pageData, &MainPageData::deviceEdited, form.stackedWidgetSetup, &StackedWidgetSetup::modifyDeviceData);
    connect(pageData, &MainPageData::groupEdited, form.stackedWidgetSetup, &StackedWidgetSetup::modifyGroupData);
    connect(pageData, &MainPageData::groupEdited, form.widgetStackedManageTable,
            &GroupStackedTable::modifyGroupData);

    // 4. Change requests of the setup pages are answered before their emission
    // returns, while the request's data is still valid.
    initSetupRequests();
    connect(form.stackedWidgetSetup, &StackedWidgetSetup::requestDataChange, this,
            &DialogMainPage::handleSetupDataChange, Qt::DirectConnection);
    connect(this, &DialogMainPage::replySetupDataChangeResult, form.stackedWidgetSetup,
            &StackedWidgetSetup::receiveDataChangeResult, Qt::DirectConnection);
    connect(form.stackedWidgetSetup, &StackedWidgetSetup::replyImportFinished, this,
            &DialogMainPage::handleImportFinished);
    connect(form.stackedWidgetSetup, &StackedWidgetSetup::replyImportingStatus, this,
            &DialogMainPage::handleImportingStatusChange);

    // 5. Conflict handler and serial controller.
    conflictIPHandler = TemplateUtil<ConflictIPHandler>::acquireInstantiate();
    // The serial controller is acquired before initPtzPanel, because the panel takes its pointer
    // by value and would otherwise keep a null one.
    ptzControllerHandler = TemplateUtil<PTZControllerHandler>::acquireInstantiate();
    connect(this, &DialogMainPage::signalWMDeviceChange, form.stackedWidgetSetup,
            &StackedWidgetSetup::handleWMDeviceChange);

    // 6. The PTZ panel on the form's widgets (it connects its own buttons,
    // sound, presets, cruises and the serial controller); a plain top-level window.
    initPtzPanel();
    setWindowFlags(Qt::Window);

    // 7. Navigation. A dialog the page opened gives the focus back to its opener.
    connectNavigation();
    FocusReturn::install(this);

    // 8. Notices of the setup area.
    const auto queuedUnique = Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection);
    // Queued, so the cursor changes after the emitting code has returned to the event loop, and
    // unique, so a repeated connection does not call the slot twice. The two flags combine to an
    // integer, hence the conversion back to the connection type.
    connect(form.stackedWidgetSetup, &StackedWidgetSetup::showBusyCursor, this,
            &DialogMainPage::handleShowBusyCursor, queuedUnique);
    connect(form.stackedWidgetSetup, &StackedWidgetSetup::hideBusyCursor, this,
            &DialogMainPage::handleHideBusyCursor, queuedUnique);
    connect(form.stackedWidgetSetup, &StackedWidgetSetup::updateDeviceContent, this,
            &DialogMainPage::handleDeviceUpdate, queuedUnique);
    connect(form.stackedWidgetSetup, &StackedWidgetSetup::emitChangeAppResolution, this,
            &DialogMainPage::handleChangeAppResolution);

    // 9.-11. Audio (muted), the camera page and cruises: PtzControlPanel.
    connect(this, &DialogMainPage::signalWMDeviceChange, form.stackedWidgetView,
            &StackedWidgetView::handleWMDeviceChange);

    // 12. The management page.
    connect(form.widgetStackedManageTable, &GroupStackedTable::showTable, this,
            &DialogMainPage::showStackedGroupTable);
    connect(form.widgetStackedManageTable, &GroupStackedTable::requestShowTableHeader, this,
            &DialogMainPage::showStackedGroupTableHeader);
    // The management page begins with its refresh stopped. initOnlineTimer starts it in its fifth
    // step, once the monitor and discovery are in place.
    stopManagementRefresh();

    // 13. Schedules and notifications; nothing monitored yet.
    scheduling = new Scheduling(dbManager);
    systemNotification = new SystemNotification(dbManager);
    // The monitor is still null here, and the disconnecting method allows for that. Like
    // disconnectUtilitySearch two lines below, it brings the page to the same idle state that a
    // log-out leaves behind.
    disconnectViscaOipControl();
    applyPageFonts();
    disconnectUtilitySearch();
    // Gives the aspect-ratio rule in eventFilter a first size to compare with. The first resize
    // event replaces it.
    lastWindowSize = QRect(QPoint(), size());

    // 14. Bus notices cross from the bus thread to the receiver's thread, then
    // to this page on the GUI thread.
    msgHandler = TemplateUtil<MsgHandler>::acquireInstantiate();
    // The receiver gets no parent and is deleted by hand in the destructor, after its thread has
    // ended. Handing it to the page as a child would leave its deletion to the page's base class,
    // out of step with the thread.
    msgReceiver = new MsgReciverObj(QStringLiteral("DialogMainPage"));
    msgReceiverThread.setObjectName(QStringLiteral("DialogMainPage"));
    msgReceiver->listenOn(&msgReceiverThread);
    msgReceiverThread.start(QThread::InheritPriority);
    connect(msgReceiver, &MsgReciverObj::emitGetMsgNotify, this, &DialogMainPage::handleMsgStructNotify);

    // 15. Results of the CGI front end.
    cgiUtil = TemplateUtil<CgiUtil>::acquireInstantiate();
    // Placed after the CGI front end and the conflict handler have been acquired, as the monitor
    // receives both pointers, and before the connections whose slots forward to the monitor.
    initDeviceMonitor();
    // Results that concern maintenance go directly to the management page; those that change
    // stored devices go through the page's own slots to the page data or the monitor.
    connect(cgiUtil, &CgiUtil::updateFinish, management, &ManagementPage::updateFirmwareFinish);
    connect(cgiUtil, &CgiUtil::updateFail, management, &ManagementPage::updateFirmwareFail);
    connect(cgiUtil, &CgiUtil::getDeviceInfo, this, &DialogMainPage::receiveCgiDeviceInfo);
    connect(cgiUtil, &CgiUtil::replyDeviceInfoError, this, &DialogMainPage::receiveCgiDeviceInfoError);
    connect(cgiUtil, &CgiUtil::getRebootResult, management, &ManagementPage::showRebootResult);
    connect(cgiUtil, &CgiUtil::getAuthorizationStatus, this, &DialogMainPage::receiveCgiAuthorizationStatus);
    connect(cgiUtil, &CgiUtil::getFactoryResetResult, management, &ManagementPage::showFactoryResetResult);
    connect(cgiUtil, &CgiUtil::replyStreamStatus, this, &DialogMainPage::receiveCgiStreamStatus);
    if (ndiHandler)
        connect(cgiUtil, &CgiUtil::replyNDIInfo, ndiHandler, &NDIHandler::addSystemGroup);

    // 16. Limits; selectors, discovery and the monitoring timers.
    settingUtil = TemplateUtil<SettingUtil>::acquireInstantiate();
    setupRequests->setLimits(settingUtil);
    // Starts discovery, timers and the online check. It uses the selectors, the tables, the panel,
    // the management page and the monitor without null checks, so it has to stay behind all of
    // their creation.
    initOnlineTimer();

    // 17. Microphone and recording storage.
    recordingHandler = new RecordingHandler();
    // No input device was found, so the microphone button is disabled. handleSystemDeviceChange
    // does the same when the device in use disappears later.
    if (!recordingHandler->audioDeviceInfo)
        panelForm.btnRecord->setEnabled(false);
    recordingFileHandler = TemplateUtil<RecordingFileHandler>::acquireInstantiate();
    connect(recordingFileHandler, &RecordingFileHandler::emitEvent, this,
            &DialogMainPage::handleRecordingEvent);

    // 18. The camera page's stay time starts; the VISCA port is checked.
    usageStats->stayMeters().enterPage(0);
    handleCheckViscaBindPortState();

    // The system's clock-set and device-change notices (WM_TIMECHANGE and
    // WM_DEVICECHANGE on the platform the page was designed for).
    systemClockWatcher = new SystemClockWatcher(this);
    // Without this timer descriptor the page runs on, but a set clock is not noticed and the
    // schedules are not recalculated by handleSystemClockChange. The log line keeps the reason.
    if (!systemClockWatcher->hasTimerFd())
        appLog(2, QStringLiteral("DialogMainPage::DialogMainPage ; no clock-set notices: %1")
                      .arg(systemClockWatcher->timerError()));
    connect(systemClockWatcher, &SystemClockWatcher::clockChanged, this,
            &DialogMainPage::handleSystemClockChange);
    deviceChangeWatcher = new DeviceChangeWatcher(this);
    appLog(4, QStringLiteral("DialogMainPage::DialogMainPage ; device changes by %1 %2")
                  .arg(deviceChangeWatcher->mode() == DeviceChangeWatcher::Udev ? QStringLiteral("udev")
                                                                                : QStringLiteral("polling"),
                       deviceChangeWatcher->udevUnavailableReason()));
    connect(deviceChangeWatcher, &DeviceChangeWatcher::devicesChanged, this,
            &DialogMainPage::handleSystemDeviceChange);
    connect(&screenChanges, &ScreenChangeQueue::geometryChanged, this, &DialogMainPage::systemResolutionChange);
    connect(&screenChanges, &ScreenChangeQueue::dotsPerInchChanged, this, &DialogMainPage::systemDPIChange);
    // The screen chosen last is watched; if there is none, or it has been unplugged since, the
    // window's own screen takes its place.
    screenChanges.watch(appCurrentScreen ? appCurrentScreen.data() : screen());
    appLog(4, QStringLiteral("DialogMainPage::DialogMainPage end"));
}

// Ends the page in a fixed order: statistics while data and widgets still exist, then the log-out,
// the widgets, the helpers that use shared objects, and at last the shared objects themselves.
// Moving a release upwards would take an object from a helper that still uses it.
DialogMainPage::~DialogMainPage()
{
    appLog(4, QStringLiteral("DialogMainPage::~DialogMainPage start"));
    // 1. Shutdown statistics and the open stay times.
    if (gaManager) {
        gaManager->sendSystemInfoCount(QStringLiteral("DeviceCnt"),
                                       uint(dataHandler->getPTZDeviceList().size()));
        gaManager->sendSystemInfoCount(QStringLiteral("AccountCnt"),
                                       uint(dataHandler->getPTZAccountList().size()));
        gaManager->sendSystemInfoCount(QStringLiteral("GroupCnt"),
                                       uint(dataHandler->getPTZGroupList().size()));
    }
    // The stay times are closed and sent before the widgets go, since the view sends its own
    // figures and the meters refer to the page, group and setup page shown until now.
    PageStayMeters &stays = usageStats->stayMeters();
    stays.closePage();
    stays.closeGroup();
    form.stackedWidgetView->sendStayTimeStat();
    stays.closeSetup();

    // 2. Log-out; announced once (a log-out by the label announced it already).
    logoutProcess();
    // The page is already inert when listeners hear of the log-out. releaseLogout has noted its
    // own announcement, so a log-out by the label followed by this destructor gives one signal and
    // not two.
    if (exitState.takeFinalLogoutAnnouncement())
        emit announceLogout();
    dismantleWidgets();

    // 3. The PTZ panel: cruises, and a microphone transmission still running.
    delete panel;
    panel = nullptr;

    // 4. Microphone and recording storage.
    delete recordingHandler;
    recordingHandler = nullptr;
    if (recordingFileHandler) {
        disconnect(recordingFileHandler, &RecordingFileHandler::emitEvent, this,
                   &DialogMainPage::handleRecordingEvent);
        TemplateUtil<RecordingFileHandler>::release(recordingFileHandler);
    }

    // 6. Every NDI receiver.
    if (ndiHandler) {
        // The device list comes from the page data, which is a child object of the page and still
        // alive here. Each device's receiver is stopped, whether or not its camera is on.
        for (const PTZDevice &device : getDeviceList())
            ndiHandler->stopReceive(device.did);
    }

    // 7. Bus receiver, schedules, notifications.
    if (msgHandler)
        TemplateUtil<MsgHandler>::release(msgHandler);
    // The thread has to finish before its receiver is deleted. Without the wait, a notice could
    // still be running in the object while it is destroyed.
    msgReceiverThread.quit();
    msgReceiverThread.wait();
    delete msgReceiver;
    msgReceiver = nullptr;
    delete scheduling;
    scheduling = nullptr;
    delete systemNotification;
    systemNotification = nullptr;

    // 8. VISCA transport and discovery; a factory-reset dialog still open.
    if (viscaOipControl) {
        // The transport is given back without naming it, so the member is set to null by hand. The
        // delayed bind-failure box and the management hook both test it.
        ViscaOipControl::release();
        viscaOipControl = nullptr;
    }
    if (utilitySearch) {
        UtilitySearch::release();
        utilitySearch = nullptr;
    }
    // The management page is not one of the widgets deleted by dismantleWidgets, so it can still
    // be asked here to close its dialog.
    management->closeFactoryResetDialog();

    // 9. Data model and conflict handler.
    if (dataHandler)
        TemplateUtil<DataHandler>::release(dataHandler);
    if (conflictIPHandler)
        TemplateUtil<ConflictIPHandler>::release(conflictIPHandler);

    // 11. CGI front end, database helper, limits.
    if (cgiUtil)
        TemplateUtil<CgiUtil>::release(cgiUtil);
    if (dbUtil)
        TemplateUtil<DBUtil>::release(dbUtil);
    if (settingUtil)
        TemplateUtil<SettingUtil>::release(settingUtil);

    // 12. The maintenance mappers, each deleted once.
    management->rowCells()->deleteMappers();

    // 13. The serial controller.
    if (ptzControllerHandler) {
        // The connections to the page are cut before the reference is given back, as the
        // controller may live on with other holders and could otherwise still call the page.
        disconnect(ptzControllerHandler, nullptr, this, nullptr);
        TemplateUtil<PTZControllerHandler>::release(ptzControllerHandler);
    }
    // The request handler and the monitoring: their bus references go with the
    // page's own, after the widgets.
    delete setupRequests;
    setupRequests = nullptr;
    delete monitor;
    monitor = nullptr;
    appLog(4, QStringLiteral("DialogMainPage::~DialogMainPage end"));
}

// Takes the page out of service in three steps: mark it, cut off every source of calls, then
// delete the widgets and clear the pointers that later code tests.
void DialogMainPage::dismantleWidgets()
{
    // The widgets go before the singletons are given back: the view and the
    // tables give back their own references while the page still holds the
    // same singletons, so no last release (which waits for its threads while
    // handling events) runs inside the widget tree's destruction. From here on
    // nothing reaches the page.
    exitState.startTearDown();
    management->shutDown();
    panel->shutDown();
    removeEventFilter(this);
    // The casts give the list a common type. An entry that was not acquired is null and is
    // skipped.
    for (QObject *sender : {static_cast<QObject *>(cgiUtil), static_cast<QObject *>(recordingFileHandler),
                            static_cast<QObject *>(ptzControllerHandler), static_cast<QObject *>(msgReceiver)}) {
        if (sender)
            disconnect(sender, nullptr, this, nullptr);
    }
    delete systemClockWatcher;
    systemClockWatcher = nullptr;
    delete deviceChangeWatcher;
    deviceChangeWatcher = nullptr;
    screenChanges.stopWatching();
    // Disconnecting does not by itself end the matter of queued slot calls already waiting for the
    // page. They are removed here, since a later release that handles events would otherwise run
    // them against deleted widgets.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    // Direct children are enough, because each of them deletes its own descendants. Listing deeper
    // ones as well would leave pointers to widgets that are already gone with their parents.
    WidgetUtil::forEachWidget(findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly),
                              [](QWidget *child) { delete child; });
    // The hooks of the monitor and of the page data outlive the widgets by a few steps and test
    // these pointers. currentMainPage and currentSetupPage answer -1 from here on.
    form.stackedWidgetMain = nullptr;
    form.stackedWidgetView = nullptr;
    form.stackedWidgetSetup = nullptr;
    form.widgetStackedManageTable = nullptr;
    panelForm.comboBoxCameraList = nullptr;
}

// ======== Form and pictures ========

QStringList DialogMainPage::picturePaths() const
{
    return pictures.paths();
}

// ======== Navigation ========

void DialogMainPage::connectNavigation()
{
    // The tab bar needs the filled form and the picture paths, so navigation is connected after
    // both. It draws the labels; the page itself decides which page is shown.
    tabBar = new MainTabBar(form, form.stackedWidgetSetup, pictures, tabFontSize, this);
    // The release slot is the label's click, taken queued like every
    // clickable label of the program.
    const auto wire = [this](ClickableLabel *target, void (DialogMainPage::*press)(),
                             void (DialogMainPage::*release)(), void (DialogMainPage::*enter)(),
                             void (DialogMainPage::*leave)()) {
        // The press, enter and leave slots change a label's look and run directly. The release
        // slot runs from the event loop, so the waiting and announcing done in releaseLogout does
        // not happen inside the label's own mouse handling.
        connect(target, &ClickableLabel::pressed, this, press);
        connect(target, &ClickableLabel::clicked, this, release, Qt::QueuedConnection);
        connect(target, &ClickableLabel::mouseEnterWidget, this, enter);
        connect(target, &ClickableLabel::mouseLeaveWidget, this, leave);
    };
    wire(form.labelLogout, &DialogMainPage::pressLogout, &DialogMainPage::releaseLogout,
         &DialogMainPage::enterLogout, &DialogMainPage::leaveLogout);
    wire(form.labelCameraBtn, &DialogMainPage::pressCameraBtn, &DialogMainPage::releaseCameraBtn,
         &DialogMainPage::enterCameraBtn, &DialogMainPage::leaveCameraBtn);
    wire(form.labelSetupBtn, &DialogMainPage::pressSetupBtn, &DialogMainPage::releaseSetupBtn,
         &DialogMainPage::enterSetupBtn, &DialogMainPage::leaveSetupBtn);
    wire(form.labelManageBtn, &DialogMainPage::pressManageBtn, &DialogMainPage::releaseManageBtn,
         &DialogMainPage::enterManageBtn, &DialogMainPage::leaveManageBtn);
    wire(form.labelDeviceBtn, &DialogMainPage::pressDeviceBtn, &DialogMainPage::releaseDeviceBtn,
         &DialogMainPage::enterDeviceBtn, &DialogMainPage::leaveDeviceBtn);
    wire(form.labelUserBtn, &DialogMainPage::pressUserBtn, &DialogMainPage::releaseUserBtn,
         &DialogMainPage::enterUserBtn, &DialogMainPage::leaveUserBtn);
    wire(form.labelSystemBtn, &DialogMainPage::pressSystemBtn, &DialogMainPage::releaseSystemBtn,
         &DialogMainPage::enterSystemBtn, &DialogMainPage::leaveSystemBtn);
    connect(form.btnAbout, &QPushButton::clicked, this, &DialogMainPage::clickAboutLabel);
    // Drawn last, when all labels are connected, so that the first look does not wait for a mouse
    // event.
    tabBar->drawInitialLooks();
}

// Answers -1 once the widgets are gone. No page has that index, so the comparisons in the release
// slots treat it as a different page; applyScreenChange raises it to 0.
int DialogMainPage::currentMainPage() const
{
    return form.stackedWidgetMain ? form.stackedWidgetMain->currentIndex() : -1;
}

int DialogMainPage::currentSetupPage() const
{
    return form.stackedWidgetSetup ? form.stackedWidgetSetup->currentIndex() : -1;
}

// The press, enter and leave slots of the navigation labels: the tab bar draws
// the looks; a release switches the page.

void DialogMainPage::pressLogout() { tabBar->pressLogout(); }

// The label gets its normal look first, because the log-out can wait for the CGI front end. The
// announcement is noted before the signal is sent: a listener may close or delete the page at
// once, and the destructor then has to find that the announcement was made.
void DialogMainPage::releaseLogout()
{
    tabBar->leaveLogout();
    exitState.logoutByLabel();
    logoutProcess();
    exitState.noteLogoutAnnounced();
    emit announceLogout();
}

void DialogMainPage::enterLogout() { tabBar->enterLogout(); }
void DialogMainPage::leaveLogout() { tabBar->leaveLogout(); }

void DialogMainPage::pressCameraBtn() { tabBar->pressTab(0); }

void DialogMainPage::releaseCameraBtn()
{
    // A click on the tab that is already shown changes nothing, so the layout is not restored a
    // second time. The other page and sub-page tabs follow the same rule.
    if (currentMainPage() != 0)
        showCamera();
}

void DialogMainPage::enterCameraBtn() { tabBar->enterTab(0); }
void DialogMainPage::leaveCameraBtn() { tabBar->leaveTab(0); }
void DialogMainPage::pressSetupBtn() { tabBar->pressTab(1); }

void DialogMainPage::releaseSetupBtn()
{
    if (currentMainPage() == 1)
        return;
    // The flag covers the page switch and showDevice, and the page data can read it meanwhile
    // through its hook. It has to be raised before setCurrentIndex, which may already cause work
    // on the page. For the other two sub-pages it stays as it was.
    if (setupSubPage == 0)
        enteringSetupDevicePage = true;
    form.stackedWidgetMain->setCurrentIndex(1);
    tabBar->showPageTab(1);
    form.stackedWidgetSetup->initSystemPage();
    // The setup area opens on the sub-page used last. setupSubPage is 0 for devices and 1 for
    // users; every other value leads to the system page.
    switch (setupSubPage) {
    case 0:
        showDevice();
        enteringSetupDevicePage = false;
        break;
    case 1:
        showUser();
        break;
    default:
        showSystem();
        break;
    }
}

void DialogMainPage::enterSetupBtn() { tabBar->enterTab(1); }
void DialogMainPage::leaveSetupBtn() { tabBar->leaveTab(1); }
void DialogMainPage::pressManageBtn() { tabBar->pressTab(2); }

void DialogMainPage::releaseManageBtn()
{
    if (currentMainPage() != 2)
        showManagement();
}

void DialogMainPage::enterManageBtn() { tabBar->enterTab(2); }
void DialogMainPage::leaveManageBtn() { tabBar->leaveTab(2); }
void DialogMainPage::pressDeviceBtn() { tabBar->pressSubTab(0); }

void DialogMainPage::releaseDeviceBtn()
{
    if (currentSetupPage() != 0)
        showDevice();
}

void DialogMainPage::enterDeviceBtn() { tabBar->enterSubTab(0); }
void DialogMainPage::leaveDeviceBtn() { tabBar->leaveSubTab(0); }
void DialogMainPage::pressUserBtn() { tabBar->pressSubTab(1); }

void DialogMainPage::releaseUserBtn()
{
    if (currentSetupPage() != 1)
        showUser();
}

void DialogMainPage::enterUserBtn() { tabBar->enterSubTab(1); }
void DialogMainPage::leaveUserBtn() { tabBar->leaveSubTab(1); }
void DialogMainPage::pressSystemBtn() { tabBar->pressSubTab(2); }

void DialogMainPage::releaseSystemBtn()
{
    if (currentSetupPage() != 2)
        showSystem();
}

void DialogMainPage::enterSystemBtn() { tabBar->enterSubTab(2); }
void DialogMainPage::leaveSystemBtn() { tabBar->leaveSubTab(2); }

void DialogMainPage::showCamera()
{
    // The main page index and the tab index are the same numbers: 0 camera, 1 setup, 2 management.
    // Both have to be changed together, or the highlighted tab would not match the page.
    form.stackedWidgetMain->setCurrentIndex(0);
    tabBar->showPageTab(0);
    panel->viewSelector()->restoreLayout();
}

void DialogMainPage::showManagement()
{
    form.stackedWidgetMain->setCurrentIndex(2);
    tabBar->showPageTab(2);
    // A shown group table enables it again.
    form.toolButtonFrmwaveUpdate->setEnabled(false);
    // The permission is worked out anew at each showing, so a changed log-in account takes effect
    // the next time the management page is opened.
    const bool admin = !isOrdinaryUser();
    // Greyed for a User, with the words a click would have given.
    const QString why = admin ? QString() : tr("Need administrator permission");
    for (QWidget *button :
         {static_cast<QWidget *>(form.btnScheduling), static_cast<QWidget *>(form.btnSysNotifi),
          static_cast<QWidget *>(form.btnShowDialogRecodingFile), static_cast<QWidget *>(form.btnCruise)}) {
        button->setEnabled(admin);
        button->setToolTip(why);
    }
    // Greyed for a User whatever the table shows; an administrator's only
    // while no table with rows is shown, which needs no words.
    form.toolButtonFrmwaveUpdate->setToolTip(why);
    // The conflict map is rebuilt before the group labels are refreshed, so that the refresh runs
    // on current conflicts.
    conflictIPHandler->updateConflictIPMap(0, true);
    form.widgetStackedManageTable->refreshGroupLabels();
}

void DialogMainPage::showDevice()
{
    // The conflict map is rebuilt before the device tables at the end of this method, in the same
    // order as in showManagement.
    conflictIPHandler->updateConflictIPMap(0, true);
    tabBar->showSubTab(0);
    form.stackedWidgetSetup->setCurrentIndex(0);
    // Remembers the sub-page. releaseSetupBtn reopens it, applyScreenChange returns to it and the
    // usage statistics read it through a function given to them in the constructor.
    setupSubPage = 0;
    form.stackedWidgetSetup->refreshGroupTables(true, false);
}

void DialogMainPage::showUser()
{
    tabBar->showSubTab(1);
    // The stacked widget is switched before the table is updated, so the update works on the page
    // that is now current.
    form.stackedWidgetSetup->setCurrentIndex(1);
    setupSubPage = 1;
    form.stackedWidgetSetup->updateUserTable();
}

void DialogMainPage::showSystem()
{
    tabBar->showSubTab(2);
    form.stackedWidgetSetup->setCurrentIndex(2);
    // The folder text is taken from the log-in account at each showing, so a change made elsewhere
    // in the account appears without a separate notice.
    form.stackedWidgetSetup->setSnapshotFolderText(getLoginAccount().snapshotFolder);
    setupSubPage = 2;
}

bool DialogMainPage::isOrdinaryUser()
{
    // Only type 0 is an administrator; any other type is an ordinary user.
    return !getLoginAccount().isAdmin();
}

// Serves a changed language and a changed locale as well as a changed screen, as all of them alter
// the fonts and the pictures of the tabs.
void DialogMainPage::retranslatePage()
{
    tabBar->redrawTabs();
    applyPageFonts();
}

void DialogMainPage::applyPageFonts()
{
    // Every size here is a base size times the program's scale: at a scale of 1.5, the base of 11
    // gives 16.5 and the base of 12 gives 18. The method can run any number of times, since it
    // sets sizes and does not build on the earlier ones.
    const double scale = Util::getAppScale();
    // The general size for the whole control frame goes first. The sizes set below for single
    // controls come later and win for those that lie inside the frame; turning the order round
    // would flatten them all to 11.
    WidgetUtil::forEachChild(panelForm.frameControl,
                             [this, scale](QWidget *child) { util.setLanguageFont(child, 11 * scale); });
    for (QPushButton *preset : qAsConst(panelForm.presetButtons))
        util.setLanguageFont(preset, 12 * scale);
    util.setLanguageFont(panelForm.btnClickTrack, 12 * scale);
    util.setLanguageFont(panelForm.comboBoxCameraList, 14 * scale);
    util.setLanguageFont(panelForm.comboBoxGroupList, 12 * scale);
    for (ClickableLabel *tab : {form.labelDeviceBtn, form.labelUserBtn, form.labelSystemBtn}) {
        util.setLanguageFont(tab, 14 * scale);
        tab->setAlignment(Qt::AlignCenter);
    }
    for (QWidget *button :
         {static_cast<QWidget *>(form.toolButtonFrmwaveUpdate), static_cast<QWidget *>(form.btnScheduling),
          static_cast<QWidget *>(form.btnSysNotifi), static_cast<QWidget *>(form.btnShowDialogRecodingFile),
          static_cast<QWidget *>(form.btnCruise)})
        util.setLanguageFont(button, 12 * scale);
    WidgetUtil::setSliderStyle(panelForm.sliderSpeed);
    for (QRadioButton *radio :
         {panelForm.radioButtonTrackingOn, panelForm.radioButtonTrackingOff, panelForm.radioButtonWideArea,
          panelForm.radioButtonSegment, panelForm.radioButtonHybird, panelForm.radioButtonAutoZoomOn,
          panelForm.radioButtonAutoZoomOff}) {
        util.setLanguageFont(radio, 10.5 * scale);
        // The radio style is appended to the sheet: once per button.
        if (!radio->property("radioStyled").toBool()) {
            // A property that was not yet set reads as false, so the first run appends the style
            // and marks the button. Later runs, after a language or screen change, set just the
            // font.
            WidgetUtil::setRadioButtonStyle(radio);
            radio->setProperty("radioStyled", true);
        }
    }
}

void DialogMainPage::clickAboutLabel()
{
    // The dialog is a child of the page and would stay in memory until the page ends, so it is
    // deleted by hand after each use. The log level is applied again once the dialog has closed.
    auto *about = new DialogAboutPage(this);
    about->exec();
    delete about;
    Util::applyLogLevelSetting();
}

void DialogMainPage::handleShowBusyCursor()
{
    setCursor(Qt::BusyCursor);
}

void DialogMainPage::handleHideBusyCursor()
{
    setCursor(Qt::ArrowCursor);
}

void DialogMainPage::showControlPanels(bool fullView)
{
    // The loop variable hides the member of the same name: inside the loop, panel is a widget of
    // the form and not the PTZ panel. The argument is inverted, as a full view hides all four
    // areas.
    for (QWidget *panel : {static_cast<QWidget *>(panelForm.frameControl), form.widget_1_4_16_btn,
                           form.widget_PageUpDownPanel, form.widget_3_btn})
        panel->setVisible(!fullView);
}

void DialogMainPage::stopManagementRefresh()
{
    management->stopRefresh();
}

void DialogMainPage::initManagementPage()
{
    // The management page works through these functions, which read the page's members at the time
    // of the call. That lets it be made early, before the monitor, the CGI front end and the VISCA
    // transport exist.
    ManagementPage::Host host;
    host.isLogoutStarted = [this] { return exitState.isLogoutStarted(); };
    host.loginAccount = [this] { return getLoginAccount(); };
    host.deviceList = [this] { return getDeviceList(); };
    host.saveDeviceOfflineState = [this](PTZDevice &device, QString *errors) {
        monitor->saveDeviceOfflineState(device, errors);
    };
    host.cacheModifiedDevice = [this](PTZDevice &device) { modifyDeviceData(EditModify, device); };
    host.postDeviceChanges = [this](const DeviceChangeList &changes) {
        msgUtil.postDeviceChangeList(3, 3, changes);
    };
    // The object is acquired into the page's own member and not handed out as a separate
    // reference. The page therefore holds one reference, and the destructor gives back that one.
    host.cgiUtil = [this] {
        if (!cgiUtil)
            cgiUtil = TemplateUtil<CgiUtil>::acquireInstantiate();
        return cgiUtil;
    };
    // Follows the same rule for the transport. A later connectViscaOipControl finds the member set
    // and connects it without acquiring it again.
    host.viscaControl = [this] {
        if (!viscaOipControl)
            viscaOipControl = ViscaOipControl::acquire();
        return viscaOipControl;
    };
    management = new ManagementPage(std::move(host), dataHandler, dbManager != nullptr, this,
                                    form.stackedWidgetMain, form.toolButtonFrmwaveUpdate);
    // Both directions share the cursor slots of the setup area. The setup area reaches them
    // through queued connections, this signal through a default one, so here the cursor changes at
    // once when sender and page share a thread.
    connect(management, &ManagementPage::busy, this, [this](bool isBusy) {
        if (isBusy)
            handleShowBusyCursor();
        else
            handleHideBusyCursor();
    });
    // After a firmware update the whole management page is shown anew, which also recalculates
    // permissions, conflicts and group labels.
    connect(management, &ManagementPage::firmwareUpdated, this, &DialogMainPage::showManagement);
}

void DialogMainPage::showStackedGroupTable(uint gid, QTableWidget *table)
{
    management->showStackedGroupTable(gid, table);
}

void DialogMainPage::showStackedGroupTableHeader(uint gid, QTableWidget *table)
{
    management->showStackedGroupTableHeader(gid, table);
}

void DialogMainPage::selectManageDevice(int did)
{
    management->selectManageDevice(did);
}

void DialogMainPage::selectAndShowReboot(int did)
{
    management->selectAndShowReboot(did);
}

void DialogMainPage::selectAndSwitchPower(int did)
{
    management->selectAndSwitchPower(did);
}

void DialogMainPage::showRebootResult(PTZDevice device, QNetworkReply::NetworkError errReply)
{
    management->showRebootResult(std::move(device), errReply);
}

void DialogMainPage::showFactoryResetResult(PTZDevice &device, CgiErrorMsg &cgiErrorMsg)
{
    management->showFactoryResetResult(device, cgiErrorMsg);
}

void DialogMainPage::updateFirmwareFinish(PTZDevice device)
{
    management->updateFirmwareFinish(std::move(device));
}

void DialogMainPage::updateFirmwareFail(PTZDevice device)
{
    management->updateFirmwareFail(std::move(device));
}

void DialogMainPage::updateMultiDeviceFirmware()
{
    management->updateMultiDeviceFirmware();
}

void DialogMainPage::updateManagementDeviceStatus(PTZDevice device, QString status)
{
    management->updateManagementDeviceStatus(std::move(device), std::move(status));
}

void DialogMainPage::updateManagementDeviceStatus(PTZDevice device, QString status, bool updateIP)
{
    management->updateManagementDeviceStatus(std::move(device), std::move(status), updateIP);
}

void DialogMainPage::updateManagementDeviceStatus(PTZDevice device, QString status, bool updateIP,
                                                  bool updateFirmware)
{
    management->updateManagementDeviceStatus(std::move(device), std::move(status), updateIP, updateFirmware);
}

// ======== PTZ panel ========

void DialogMainPage::initPtzPanel()
{
    // The panel, like the management page, receives functions for what the page owns. The widgets,
    // the data model and the serial controller are passed as pointers at the end and have to exist
    // already.
    PtzControlPanel::Host host;
    host.isLogoutStarted = [this] { return exitState.isLogoutStarted(); };
    host.loginAccount = [this] { return getLoginAccount(); };
    host.groupList = [this] { return getGroupList(); };
    host.device = [this](int did, PTZDevice &out) { return getDevice(did, out); };
    // The changes are worked out from the two states first, then the page's cache takes the new
    // one, and the notice goes out last. A listener that asks the page after the notice thus finds
    // the new state.
    host.ndiErrorStored = [this](const PTZDevice &before, const PTZDevice &after) {
        DeviceChangeList changes;
        changes.compareDevice(before, after);
        updateDevicesData(DeviceList{after});
        msgUtil.postDeviceChangeList(3, 3, changes);
    };
    host.showControlPanels = [this](bool fullView) { showControlPanels(fullView); };
    host.groupShown = [this](const QString &name) {
        // The group meter: the stay time of the group shown until now.
        usageStats->stayMeters().showGroup(name);
    };
    // The recording handler is made in a later step of construction and deleted after the panel.
    // Through this function the panel gets its current value, which is null until then.
    host.recordingHandler = [this] { return recordingHandler; };
    panel = new PtzControlPanel(std::move(host), panelForm, form.stackedWidgetView, dataHandler,
                                ptzControllerHandler, this);
}

int DialogMainPage::presetPage() const
{
    return panel->presets()->presetPage();
}

int DialogMainPage::shownCameraLayout() const
{
    return panel->viewSelector()->cameraLayout();
}

// The PTZ panel's slots as the page offers them.
void DialogMainPage::handleDeviceClicked(int uniqueId, bool isSelected, CameraItem *item)
{
    panel->handleDeviceClicked(uniqueId, isSelected, item);
}
void DialogMainPage::getZoomPosition() { panel->getZoomPosition(); }
void DialogMainPage::handleMouseWheelEvent(QPoint value) { panel->handleMouseWheelEvent(value); }
void DialogMainPage::handleComboBoxCameraListChange(int index)
{
    panel->viewSelector()->handleComboBoxCameraListChange(index);
}
void DialogMainPage::updateFullscreenStatus(bool val) { panel->viewSelector()->updateFullscreenStatus(val); }
// The direction slots differ just in the view's method that they name; relay receives it as a
// member function pointer. Stopping is not relayed this way but has its own method on the panel.
void DialogMainPage::panTiltUpLeftStart() { panel->relay(&StackedWidgetView::panTiltUpLeftStart); }
void DialogMainPage::panTiltUpStart() { panel->relay(&StackedWidgetView::panTiltUpStart); }
void DialogMainPage::panTiltUpRightStart() { panel->relay(&StackedWidgetView::panTiltUpRightStart); }
void DialogMainPage::panTiltLeftStart() { panel->relay(&StackedWidgetView::panTiltLeftStart); }
void DialogMainPage::panTiltRightStart() { panel->relay(&StackedWidgetView::panTiltRightStart); }
void DialogMainPage::panTiltDownLeftStart() { panel->relay(&StackedWidgetView::panTiltDownLeftStart); }
void DialogMainPage::panTiltDownStart() { panel->relay(&StackedWidgetView::panTiltDownStart); }
void DialogMainPage::panTiltDownRightStart() { panel->relay(&StackedWidgetView::panTiltDownRightStart); }
void DialogMainPage::panTiltHomeStart() { panel->relay(&StackedWidgetView::panTiltHomeStart); }
void DialogMainPage::panTiltStop() { panel->panTiltStop(); }
void DialogMainPage::zoomInStart() { panel->relay(&StackedWidgetView::zoomInStart); }
void DialogMainPage::zoomOutStart() { panel->relay(&StackedWidgetView::zoomOutStart); }
void DialogMainPage::zoomEnd() { panel->zoomEnd(); }
// The next and previous slots work out the page to show from the current one, so the panel's
// preset page is the single record of the position.
void DialogMainPage::showPresetNextPage() { panel->presets()->showPresetPage(panel->presets()->presetPage() + 1); }
void DialogMainPage::showPresetPreviousPage() { panel->presets()->showPresetPage(panel->presets()->presetPage() - 1); }
// The layout numbers are 0 for the undivided view, 1 for four cameras and 2 for sixteen.
// initOnlineTimer uses the same number 1 for the first layout.
void DialogMainPage::showDivideNon() { panel->viewSelector()->showLayout(0); }
void DialogMainPage::showQuarter() { panel->viewSelector()->showLayout(1); }
void DialogMainPage::showSixteenth() { panel->viewSelector()->showLayout(2); }
void DialogMainPage::resetClickTrack()
{
    panel->tracking()->resetClickTrack();
}
void DialogMainPage::showComboBoxCameraList() { panel->viewSelector()->showComboBoxCameraList(); }
void DialogMainPage::on_btnCruise_clicked() { panel->presets()->openCruiseManagement(); }
void DialogMainPage::openCruiseSetting() { panel->presets()->openCruiseSetting(); }
void DialogMainPage::openRecordSetting() { panel->microphone()->openRecordSetting(); }
void DialogMainPage::savePreset() { panel->presets()->savePreset(); }
void DialogMainPage::startRecording() { panel->microphone()->startRecording(); }
void DialogMainPage::stopRecording() { panel->microphone()->stopRecording(); }
void DialogMainPage::handlePTZControllerCmd(int cmd) { panel->controllerDispatch()->handlePTZControllerCmd(cmd); }
void DialogMainPage::handlePTZControllerCmdList(int cmd, QStringList cmdList)
{
    panel->controllerDispatch()->handlePTZControllerCmdList(cmd, std::move(cmdList));
}

void DialogMainPage::focusFarStart() { panel->relay(&StackedWidgetView::focusFarStart); }
// Names the same start command as focusFarStart but sends it by way of focusContinue, so the panel
// can tell a continued press from a new one.
void DialogMainPage::focusFarContinue() { panel->focusContinue(&StackedWidgetView::focusFarStart); }
void DialogMainPage::focusNearStart() { panel->relay(&StackedWidgetView::focusNearStart); }
void DialogMainPage::focusNearContinue() { panel->focusContinue(&StackedWidgetView::focusNearStart); }
void DialogMainPage::focusEnd() { panel->focusEnd(); }
void DialogMainPage::handleAutoFocus() { panel->handleAutoFocus(); }
void DialogMainPage::handleSnapshot() { panel->handleSnapshot(); }
void DialogMainPage::handleClickTrackClicked()
{
    panel->tracking()->handleClickTrackClicked();
}
void DialogMainPage::handPresetClicked(int id) { panel->presets()->handPresetClicked(id); }
void DialogMainPage::handleTrack(int id)
{
    panel->tracking()->handleTrack(id);
}
void DialogMainPage::handleGetFocusState(QString ip, int isAutofocus)
{
    // Four kinds of camera reply meet in one method of the panel. The second argument tells it
    // which setting the value belongs to, so a new kind of reply needs a new tag and not a new
    // path.
    panel->handleCameraReply(ip, PtzControlPanel::FocusModeReply, isAutofocus);
}
void DialogMainPage::handleWhiteBalanceModeReply(QString strIp, int mode)
{
    panel->handleCameraReply(strIp, PtzControlPanel::WhiteBalanceReply, mode);
}
void DialogMainPage::handleExposureModeReply(QString strIp, int mode)
{
    panel->handleCameraReply(strIp, PtzControlPanel::ExposureReply, mode);
}
void DialogMainPage::handleBackLightModeReply(QString strIp, int mode)
{
    panel->handleCameraReply(strIp, PtzControlPanel::BackLightReply, mode);
}

// The recording store's warnings: a folder it cannot write, a full disk, a
// root the quota cannot be kept in.
void DialogMainPage::handleRecordingEvent(int type)
{
    // The event leaves the list before its message is shown. The delayed check in showEvent reads
    // the first entry of the same list and could otherwise show the same warning again while the
    // box is open.
    if (recordingFileHandler && !recordingFileHandler->eventList.isEmpty())
        recordingFileHandler->eventList.removeFirst();
    // The type chooses the text. A type that matches none of the three cases leaves the list
    // without a message.
    if (type == 1)
        WidgetUtil::showMessage(tr("Warning"), tr("ErrorFolderPath"), this);
    else if (type == 2)
        WidgetUtil::showMessage(tr("Warning"), tr("InsufficientSpace"), this);
    else if (type == RecordingFileHandler::EventQuotaNotKept && recordingFileHandler)
        WidgetUtil::showMessage(tr("Warning"), recordingFileHandler->quotaNotKeptText(), this);
}

// ======== Log-out ========

bool DialogMainPage::logoutProcess()
{
    // The page is inert after the first run; a later one (the close or the
    // deletion that follows a log-out) only waits for the CGI front end.
    if (exitState.isLogoutStarted()) {
        // The steps of the other branch run once per page. Closing by the label, then by the
        // window and then the deletion lead here three times, and the second and third time just
        // the wait below is done.
        appLog(7, QStringLiteral("DialogMainPage::logoutProcess ; already logged out"));
    } else {
        // First of all: from here on the CGI front end sends nothing ordinary.
        mainPageActive = false;
        // Marked before the steps that follow, so that a call arriving while they run takes the
        // short branch and does not repeat them.
        exitState.startLogout();
        appLog(4, QStringLiteral("DialogMainPage::logoutProcess ; mainPageActive cleared"));
        // No maintenance action runs after log-out: the mappers stop reaching the page.
        management->rowCells()->disconnectActions();
        // The view releases its cameras and the cruises are closed while the VISCA transport is
        // still connected; its connections are cut at the end of this branch.
        form.stackedWidgetView->releaseAllForLogout();
        panel->presets()->closeCruises();
        disconnectUtilitySearch();
        stopManagementRefresh();
        disconnectViscaOipControl();
    }

    if (!cgiUtil)
        cgiUtil = TemplateUtil<CgiUtil>::acquireInstantiate();
    const auto busy = [this] {
        // The probe set by setCgiBusyProbe answers in place of the front end when there is one. It
        // is asked anew on each attempt.
        return cgiBusyProbe() ? cgiBusyProbe()(cgiUtil) : cgiUtil->isExistMutexLocked();
    };
    bool waited = false;
    // Waits at most four times 100 ms and looks before each wait. If the lock is freed after 250
    // ms, the looks at 0, 100 and 200 ms find it busy and the one at 300 ms returns false. If it
    // is still busy at 300 ms, one more wait follows and the method gives up.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (!busy())
            return false;
        waited = Util::waitMs(100);
    }
    appLog(3, QStringLiteral("DialogMainPage::logoutProcess ; CGI front end still busy"));
    // False above means that the front end was free. Here the value is what the last wait
    // returned, so a caller cannot read it as the success of the log-out.
    return waited;
}

void DialogMainPage::pressCloseButton()
{
    // The log-out comes before the announcement, so listeners meet a page that has already stopped
    // its timers and connections. exitState decides whether this close is to be announced at all.
    logoutProcess();
    if (exitState.takeCloseAnnouncement())
        emit announceClose();
}

void DialogMainPage::handleChangeAppResolution()
{
    // A new resolution needs a page that is built again, so this one is logged out before the
    // request is passed on.
    logoutProcess();
    emit emitAppResolutionChange();
}

// ======== Window ========

void DialogMainPage::mousePressEvent(QMouseEvent *) {}

// The handler does nothing itself. The rule for the window's proportions after a resize is applied
// in eventFilter, which sees the release before it gets here.
void DialogMainPage::mouseReleaseEvent(QMouseEvent *) {}

void DialogMainPage::mouseMoveEvent(QMouseEvent *) {}

bool DialogMainPage::nativeEvent(const QByteArray &eventType, void *message, long *result)
{
    // The two window messages of interest come from SystemClockWatcher and
    // DeviceChangeWatcher on this platform.
    return QDialog::nativeEvent(eventType, message, result);
}

void DialogMainPage::changeEvent(QEvent *event)
{
    // While the widgets are being deleted the form's pointers can still look valid, so just the
    // base class handles the event.
    if (exitState.isTearingDown()) {
        QDialog::changeEvent(event);
        return;
    }
    switch (event->type()) {
    case QEvent::LocaleChange:
        setWindowTitle(QStringLiteral("Vantiro"));
        // A change of locale can arrive before the form has been loaded. The title can be set at
        // any time, but the tabs and fonts need the widgets.
        if (form.stackedWidgetMain)
            retranslatePage();
        break;
    case QEvent::LanguageChange:
        setWindowTitle(QStringLiteral("Vantiro"));
        if (form.stackedWidgetMain) {
            // Fonts code gave the pages (tables, their cells, the tiles) take
            // the new language's family, as a page built in it has.
            Util::refreshLanguageFonts(this);
            retranslatePage();
            // Item 0 of the group selector is the fixed entry for all groups; the others carry
            // group names, which are not translated. Changing the text in place keeps the current
            // choice and its data.
            if (panelForm.comboBoxGroupList->count() > 0)
                panelForm.comboBoxGroupList->setItemText(0, tr("All"));
            if (panelForm.comboCruise->count() >= 2) {
                panelForm.comboCruise->setItemText(0, tr("Enable"));
                panelForm.comboCruise->setItemText(1, tr("Disable"));
            }
            // Texts already written into the management tables do not follow the language by
            // themselves, so the states and the headings are written again.
            management->refreshManagementStatusTexts();
            management->retranslateHeadings(form.widgetStackedManageTable);
        }
        break;
    case QEvent::ActivationChange:
        // The mark holds for a single activation: it is cleared here, and the next activation
        // looks for the screen again.
        if (skipNextActivation) {
            skipNextActivation = false;
        } else {
            const QList<QScreen *> screens = QGuiApplication::screens();
            // The number is -1 when the window lies on no screen, and it could also exceed a list
            // that has just become shorter. In both cases the window's own screen is used.
            const int number = QApplication::desktop()->screenNumber(this);
            QScreen *holder = number >= 0 && number < screens.size() ? screens.at(number) : screen();
            if (holder) {
                appCurrentScreen = holder;
                screenChanges.watch(holder);
            }
        }
        break;
    case QEvent::WindowStateChange:
        appLog(7, QStringLiteral("%1 ; event->type = %2 ; windowState = %3")
                      .arg(QStringLiteral("DialogMainPage::changeEvent"))
                      .arg(int(event->type()))
                      .arg(int(windowState())));
        // A window that is minimized while maximized carries both flags. The minimized state is
        // tested first, so such a change is reported once, as minimized.
        if (windowState() & Qt::WindowMinimized)
            usageStats->sendWindowChange(QStringLiteral("WindowMinimized"));
        else if (windowState() & Qt::WindowMaximized)
            usageStats->sendWindowChange(QStringLiteral("WindowMaximized"));
        break;
    default:
        break;
    }
    // The base class sees every event after the page's own work, including those the switch does
    // not handle.
    QDialog::changeEvent(event);
}

bool DialogMainPage::eventFilter(QObject *watched, QEvent *event)
{
    if (exitState.isTearingDown())
        return QDialog::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    // 1. Tool tips of the maintenance table: ManagementPage.
    if (type == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // 2. "Go to": the 1-based preset number's page and button.
        if ((key->key() == Qt::Key_Enter || key->key() == Qt::Key_Return) &&
            watched->objectName() == QLatin1String("lineEditPointNumber")) {
            // The cast guards against another kind of object with the same name. Return is passed
            // on afterwards, while Space below is consumed so that the field does not receive it.
            if (auto *edit = qobject_cast<QLineEdit *>(watched))
                panel->presets()->goToPreset(edit->text());
            return QDialog::eventFilter(watched, event);
        }
        // Space there, as on the preset button Return would show: the typed
        // number is recalled at once. An empty field takes no space either.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier &&
            watched->objectName() == QLatin1String("lineEditPointNumber")) {
            if (auto *edit = qobject_cast<QLineEdit *>(watched))
                panel->presets()->recallTypedPreset(edit->text());
            return true;
        }
        // 3. Escape leaves the view's full view and shows the panels again.
        if (key->key() == Qt::Key_Escape) {
            // The view is asked to select the panel's current camera, and its state afterwards
            // decides about the panels. They come back just when the view really has left the full
            // view.
            form.stackedWidgetView->selectCameraLabel(panel->selectedCamera());
            showControlPanels(form.stackedWidgetView->isScreenFull());
            // Consumed here, because QDialog takes Escape as a rejection and would hide the page.
            return true;
        }
    }
    if (watched == this) {
        switch (type) {
        case QEvent::Close:
            // 4. Closing logs out; only a close that is not a log-out is announced.
            pressCloseButton();
            // The event is not consumed, so the window goes on to close. The destructor later
            // finds the log-out started and does not repeat it.
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonRelease: {
            // 5. After a resize the window keeps the reference aspect ratio.
            auto *mouse = static_cast<QMouseEvent *>(event);
            // The mark set by resizeEvent tells a finished resize from an ordinary click. Other
            // buttons leave it set, so the proportions are still corrected at the next release of
            // the left button.
            if (mouse->button() != Qt::LeftButton || !resizedSinceRelease)
                break;
            int w = width();
            int h = height();
            if (!isMaximized()) {
                usageStats->sendWindowChange(QStringLiteral("WindowResize"));
                // Both sides are below the reference, so the size is left alone and the event is
                // consumed. The mark stays set and the next release is examined again. With one
                // side at or above the reference the correction below applies.
                if (w < referenceWidth && h < referenceHeight)
                    return true;
                // The side that changed more leads. With a reference of 1600x900 and a last size
                // of 1600x900, dragging to 2000x950 changes the width by 400 and the height by 50,
                // so h becomes 2000 * 900 / 1600 = 1125. Dragging to 1610x1080 lets the height
                // lead and gives w = 1920. On a tie the height leads.
                if (qAbs(w - lastWindowSize.width()) > qAbs(h - lastWindowSize.height()))
                    h = w * referenceHeight / referenceWidth;
                else
                    w = h * referenceWidth / referenceHeight;
                resize(w, h);
            }
            // Cleared after the correction, because resize leads to a resize event that sets the
            // mark again. Cleared earlier, the next plain click would count as the end of another
            // resize. A maximised window gets here without being corrected.
            resizedSinceRelease = false;
            // The new size becomes the base for the next comparison of the two sides.
            lastWindowSize = QRect(0, 0, w, h);
            break;
        }
        case QEvent::WindowDeactivate:
            // 6. The camera selector's button loses its open look.
            panelForm.btnCameraSelect->setIcon(QIcon());
            // Consumed, so the deactivation does not reach the page's own event handling.
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DialogMainPage::resizeEvent(QResizeEvent *event)
{
    if (exitState.isTearingDown()) {
        QDialog::resizeEvent(event);
        return;
    }
    // Set for every resize, by the user or by code. eventFilter clears it after the release of the
    // left button.
    resizedSinceRelease = true;
    if (firstResize) {
        // Cleared before the geometry is changed below, since that can raise another resize event
        // while this one is running, and the start-up sizing must not begin again.
        firstResize = false;
        QScreen *holder = appCurrentScreen ? appCurrentScreen.data() : screen();
        // Keeps the size from before the window is enlarged. The first correction by hand is
        // measured against it unless a release in the maximised state has stored a newer one.
        lastWindowSize = QRect(QPoint(), size());
        if (holder) {
            // The whole available area as well: a display without a window
            // manager ignores the maximised state.
            setGeometry(holder->availableGeometry());
        }
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    QDialog::resizeEvent(event);
}

void DialogMainPage::showEvent(QShowEvent *event)
{
    // A screen change that came while the page was hidden.
    screenChanges.applyKept();
    // A storage event raised before the page was visible is shown now.
    QTimer::singleShot(showActionDelayMs, this, [this] {
        // Checked when the timer fires and not when it is started, as the tear-down may have begun
        // in between. One event is taken per showing; handleRecordingEvent removes it from the
        // list.
        if (!exitState.isTearingDown() && recordingFileHandler && !recordingFileHandler->eventList.isEmpty())
            handleRecordingEvent(recordingFileHandler->eventList.first());
    });
    QDialog::showEvent(event);
    // Not the first control of the chain (About, which the operator's first
    // Return would open): the group selector, where Return does nothing.
    if (!focusWidget() && panelForm.comboBoxGroupList && panelForm.comboBoxGroupList->isEnabled())
        panelForm.comboBoxGroupList->setFocus(Qt::OtherFocusReason);
    // Opened after the same delay, when the page is on the screen. The setup pointer is tested
    // again because dismantleWidgets sets it to null.
    QTimer::singleShot(showActionDelayMs, this, [this] {
        if (!exitState.isTearingDown() && form.stackedWidgetSetup)
            form.stackedWidgetSetup->openPTZController();
    });
}

void DialogMainPage::systemResolutionChange(QRect geometry)
{
    if (exitState.isTearingDown())
        return;
    // Applied now, after the running one, or when the page is shown next.
    screenChanges.offer(geometry);
}

void DialogMainPage::systemDPIChange(qreal dpi)
{
    appLog(4, QStringLiteral("DialogMainPage::systemDPIChange ; dpi = %1").arg(dpi));
    // The new density is logged but not passed on. Offering the watched screen's geometry again is
    // enough, since applyScreenChange resets the scale before it sets any font. Without a screen
    // the window's own geometry is offered.
    QScreen *holder = screenChanges.watchedScreen() ? screenChanges.watchedScreen() : screen();
    systemResolutionChange(holder ? holder->geometry() : geometry());
}

void DialogMainPage::applyScreenChange(QRect geometry)
{
    // The step pumps events (the pages it shows lay themselves out); the queue
    // holds a change that arrives meanwhile and applies it after this one.
    appLog(4, QStringLiteral("DialogMainPage::applyScreenChange ; geometry = %1,%2 %3x%4")
                  .arg(geometry.x())
                  .arg(geometry.y())
                  .arg(geometry.width())
                  .arg(geometry.height()));
    move(geometry.topLeft());
    // The scale is reset before the font sizes of the setup area, the view and the page are worked
    // out. A later reset would leave them at the scale of the old screen.
    util.resetScale();
    form.stackedWidgetSetup->updateFontSize();
    form.stackedWidgetView->systemResolutionChange(geometry);
    retranslatePage();
    // Brings the log-out label back to its normal look, as the pointer may no longer be over it
    // after the move.
    leaveLogout();
    // Each page is made current once so that it lays itself out at the new size.
    const int current = qMax(0, currentMainPage());
    // Goes once round all three pages, beginning with the current one: from page 1 the order is 1,
    // 2, 0, and the line after the loop returns to 1.
    for (int k = 0; k < 3; ++k)
        form.stackedWidgetMain->setCurrentIndex((current + k) % 3);
    form.stackedWidgetMain->setCurrentIndex(current);
    if (current == 1) {
        // showDevice, showUser and showSystem each overwrite setupSubPage, so the sub-page is
        // saved before the round and shown again after it.
        const int sub = setupSubPage;
        showDevice();
        showUser();
        showSystem();
        if (sub == 0) {
            showDevice();
            enteringSetupDevicePage = false;
        } else if (sub == 1) {
            showUser();
        } else {
            showSystem();
        }
    }
}

// ======== Usage statistics ========

PageStayMeters &DialogMainPage::stayMeters()
{
    return usageStats->stayMeters();
}

void DialogMainPage::connectStatisticsHooks()
{
    // The widgets are handed over as pointers, so this has to run after the form has been filled
    // and before the operator can reach any of them.
    usageStats->watchTabs({form.labelCameraBtn, form.labelSetupBtn, form.labelManageBtn, form.labelLogout,
                           form.labelDeviceBtn, form.labelUserBtn, form.labelSystemBtn});
    usageStats->watchButtons({form.btnAbout,
                              panelForm.btnCameraSelect,
                              panelForm.btnDivideNon,
                              panelForm.btnQuarter,
                              panelForm.btnSixteenth,
                              panelForm.btnPreviousCameraPage,
                              panelForm.btnNextCameraPage,
                              panelForm.btnSnapshot,
                              panelForm.btnPresetPreviousPage,
                              panelForm.btnPresetNextPage,
                              panelForm.btnClickTrack,
                              form.btnScheduling,
                              form.btnSysNotifi,
                              form.btnShowDialogRecodingFile,
                              form.btnCruise,
                              panelForm.btnRecord,
                              panelForm.btnIncSpeed,
                              panelForm.btnDecSpeed,
                              form.toolButtonFrmwaveUpdate,
                              panelForm.radioButtonTrackingOn,
                              panelForm.radioButtonTrackingOff,
                              panelForm.radioButtonWideArea,
                              panelForm.radioButtonSegment,
                              panelForm.radioButtonHybird,
                              panelForm.radioButtonAutoZoomOn,
                              panelForm.radioButtonAutoZoomOff});
    usageStats->watchEdits({panelForm.lineEditPointNumber, panelForm.lineEditSavePreset});
    usageStats->watchSelectors(panelForm.comboBoxGroupList, panelForm.comboBoxCameraList);
}

// ======== System notices ========

void DialogMainPage::handleSystemClockChange()
{
    // A notice already on its way when the tear-down began is dropped here.
    if (exitState.isTearingDown())
        return;
    appLog(
        4,
        QStringLiteral("%1 ; WM_TIMECHANGE").arg(QStringLiteral("DialogMainPage::handleSystemClockChange")));
    // A set clock moves the times of day that the schedules refer to, so they are worked out
    // again. The firmware check timer is started anew for the same reason.
    if (scheduling)
        scheduling->resetSchedule();
    if (systemNotification)
        systemNotification->startFirmwareCheckTimer();
}

void DialogMainPage::handleSystemDeviceChange()
{
    if (exitState.isTearingDown())
        return;
    const QString where = QStringLiteral("DialogMainPage::handleSystemDeviceChange");
    appLog(4, QStringLiteral("%1 ; WM_DEVICECHANGE").arg(where));
    // Goes to the setup area and the view in either case, before the microphone is looked at. The
    // rest of this method concerns sound input and ends early without a recording handler.
    emit signalWMDeviceChange(0, 0);
    const QList<QAudioDeviceInfo> inputs = AudioDeviceUtil::devices(QAudio::AudioInput);
    if (!recordingHandler)
        return;
    if (recordingHandler->audioDeviceInfo) {
        QString name = recordingHandler->audioDeviceInfo->deviceName();
        // The default entry stands for whichever microphone the system uses, so the search is made
        // for the device name stored for it. That name dates from before this change, which is how
        // the loss of the microphone behind the default entry is noticed.
        if (name == recordingHandler->defaultInputDevice)
            name = recordingHandler->systemMicName;
        bool present = false;
        for (const QAudioDeviceInfo &input : inputs)
            present = present || input.deviceName() == name;
        if (present) {
            appLog(7, QStringLiteral("%1 ; no change, device name = %2 [%3] exist")
                          .arg(where, name)
                          .arg(inputs.size()));
        } else {
            appLog(7, QStringLiteral("%1 ; lost recording device name = %2 [%3] exist")
                          .arg(where, name)
                          .arg(inputs.size()));
            // The input is released before the button is disabled, so no recording is left holding
            // a device that has gone.
            recordingHandler->releaseAudioInput();
            panelForm.btnRecord->setEnabled(false);
        }
    }
    RecordSettingDialog *settings = panel->microphone()->openSettings();
    // An open settings dialog reloads its list when the number of inputs differs from the number
    // it holds. With no dialog open there is nothing to reload, as the pointer is then null.
    if (settings && inputs.size() != settings->deviceCount)
        settings->reloadAudioDevices();
    // Has to stay last. The search above compares with the name from before the change; renewed
    // earlier, it would look for the new default microphone and find it present.
    recordingHandler->systemMicName = RecordingHandler::getDefaultInputDeviceName();
}

// ======== Maintenance buttons ========

namespace {
// The account check of the management buttons; true when the caller may go on.
bool allowManagementButton(const char *name, bool ordinaryUser, const PTZAccount &account, QWidget *parent)
{
    // Each click is logged before the permission is decided, and a refusal adds a second entry
    // with the account. The check is made at the click itself, besides the disabling of the
    // buttons in showManagement.
    appLog(4, QStringLiteral("DialogMainPage::%1").arg(QLatin1String(name)));
    if (!ordinaryUser)
        return true;
    appLog(2, QStringLiteral("DialogMainPage::%1 refused: aid=[%2] user=[%3] type=[%4]")
                  .arg(QLatin1String(name))
                  .arg(account.aid)
                  .arg(HeldFolder::printableName(account.userName))
                  .arg(account.type));
    // A free function has no translation context of its own, so the page's is named and both texts
    // are found among the page's translations.
    WidgetUtil::showMessage(DialogMainPage::tr("Warning"),
                            DialogMainPage::tr("Need administrator permission"), parent);
    return false;
}
} // namespace

void DialogMainPage::on_btnScheduling_clicked()
{
    // The stopped state is tested first, so after a log-out a click gives neither a permission
    // message nor a dialog.
    if (exitState.isStopped() ||
        !allowManagementButton("on_btnScheduling_clicked", isOrdinaryUser(), getLoginAccount(), this))
        return;
    if (!scheduling || !dataHandler)
        return;
    // Groups and devices are read from the data model at the click, so the dialog begins with the
    // stored state and not with that of an earlier opening.
    scheduling->showSchedulingDialog(dataHandler->getPTZGroupList(), dataHandler->getPTZDeviceList());
}

void DialogMainPage::on_btnSysNotifi_clicked()
{
    if (exitState.isStopped() ||
        !allowManagementButton("on_btnSysNotifi_clicked", isOrdinaryUser(), getLoginAccount(), this))
        return;
    if (!systemNotification || !dataHandler)
        return;
    systemNotification->showNotificationDialog(dataHandler->getPTZGroupList(),
                                               dataHandler->getPTZDeviceList());
}

void DialogMainPage::on_btnShowDialogRecodingFile_clicked()
{
    if (exitState.isStopped() ||
        !allowManagementButton("on_btnShowDialogRecodingFile_clicked", isOrdinaryUser(), getLoginAccount(),
                               this))
        return;
    if (recordingFileHandler)
        recordingFileHandler->showRecordingFileDialog();
}

// ======== Page caches and bus notices (MainPageData) ========

void DialogMainPage::initPageData()
{
    // The object is made once, while initPageData at the end fills the caches on every call.
    if (!pageData) {
        MainPageData::PageHooks hooks;
        // These hooks hand out members that are for the most part set later in construction, and
        // so they can return null. Copying the pointers here instead would fix them at their early
        // values.
        hooks.isStopped = [this] { return exitState.isStopped(); };
        hooks.isEnteringSetupDevicePage = [this] { return enteringSetupDevicePage; };
        hooks.isImporting = [this] { return form.stackedWidgetSetup && form.stackedWidgetSetup->isImporting(); };
        hooks.msgHandler = [this] { return msgHandler; };
        hooks.cgiUtil = [this] { return cgiUtil; };
        hooks.conflictIPHandler = [this] { return conflictIPHandler; };
        hooks.monitor = [this] { return monitor; };
        hooks.recordingFileHandler = [this] { return recordingFileHandler; };
        // Discovery is acquired on demand into the page's member, so initOnlineTimer finds it
        // there and does not acquire a second reference.
        hooks.discovery = [this] {
            if (!utilitySearch)
                utilitySearch = UtilitySearch::acquire();
            return utilitySearch;
        };
        hooks.showGroupEdit = [this](int editType, const PTZGroup &group) {
            // False tells the caller that there was no selector to change; true is returned even
            // when the group was not found in it.
            if (!panelForm.comboBoxGroupList)
                return false;
            const auto indexOfGid = [this](int gid) {
                // Entries are found by the group id kept as their data. Names can be changed and
                // positions shift with each removal, so neither identifies a group.
                for (int i = 0; i < panelForm.comboBoxGroupList->count(); ++i) {
                    if (panelForm.comboBoxGroupList->itemData(i).toInt() == gid)
                        return i;
                }
                return -1;
            };
            if (editType == EditAdd) {
                panelForm.comboBoxGroupList->addItem(group.groupName, uint(group.gid));
            } else if (editType == EditModify) {
                const int index = indexOfGid(group.gid);
                if (index >= 0)
                    panelForm.comboBoxGroupList->setItemText(index, group.groupName);
            } else if (editType == EditDelete) {
                // The page switches to "All" as for any choice; the removal itself
                // must not cause a second switch.
                if (panelForm.comboBoxGroupList->currentIndex() >= 0 &&
                    panelForm.comboBoxGroupList->currentData().toInt() == group.gid)
                    panelForm.comboBoxGroupList->setCurrentIndex(0);
                const int index = indexOfGid(group.gid);
                if (index >= 0) {
                    // Removing an entry above the current one lowers the current index and Qt
                    // reports that as a change: with entry 3 shown, removing entry 2 gives index 2
                    // for the same group. The slot is taken off for the removal and put back
                    // directly after it, while other listeners stay connected.
                    disconnect(panelForm.comboBoxGroupList, qOverload<int>(&QComboBox::currentIndexChanged),
                               panel->viewSelector(), &PtzViewSelector::handleComboBoxGroupListChange);
                    panelForm.comboBoxGroupList->removeItem(index);
                    connect(panelForm.comboBoxGroupList, qOverload<int>(&QComboBox::currentIndexChanged),
                            panel->viewSelector(), &PtzViewSelector::handleComboBoxGroupListChange);
                }
            }
            return true;
        };
        hooks.showDeviceEdit = [this](int editType, PTZDevice device) {
            // Group 0 stands for all devices, and -1 for no view. Additions and deletions reach
            // the view here just while group 0 is shown; for a single group they come through
            // showGroupDevice. A modification reaches the view whatever group it shows.
            const int shownGroup = form.stackedWidgetView ? form.stackedWidgetView->currentGroupId() : -1;
            if (editType == EditAdd) {
                if (form.stackedWidgetView && shownGroup == 0)
                    form.stackedWidgetView->handleDeviceListChange(EditAdd, device);
            } else if (editType == EditModify) {
                if (form.stackedWidgetView)
                    form.stackedWidgetView->handleDeviceListChange(EditModify, device);
            } else if (editType == EditDelete) {
                // The panel lets go of the camera before the view deletes its item.
                int chosenGroup = 0;
                // Without a chosen entry the group stays 0, so the list below is then the one for
                // all devices.
                if (panelForm.comboBoxGroupList && panelForm.comboBoxGroupList->currentIndex() >= 0)
                    chosenGroup = panelForm.comboBoxGroupList->currentData().toInt();
                const DeviceList chosenDevices =
                    dataHandler ? dataHandler->getGroupPTZDeviceList(chosenGroup) : DeviceList();
                CameraItem *selected = panel ? panel->selectedCamera() : nullptr;
                // The panel lets go in two cases: the chosen group has no devices left, or the
                // deleted device is the one it controls. In any other case the selected camera
                // stays under control.
                if (panel && (chosenDevices.isEmpty() || (selected && selected->device.did == device.did)))
                    panel->setControlPanelCamera(false, nullptr);
                if (form.stackedWidgetView && shownGroup == 0)
                    form.stackedWidgetView->handleDeviceListChange(EditDelete, device);
            }
        };
        hooks.showDeviceMask = [this](PTZDevice device, uint mask) {
            if (form.stackedWidgetView)
                form.stackedWidgetView->handleDeviceChangeByMask(device, mask);
        };
        hooks.showAuthorised = [this](int did) {
            if (form.stackedWidgetView)
                form.stackedWidgetView->selectCurrentLabel(did);
        };
        hooks.showGroupDevice = [this](int editType, int gid, int did) {
            // A change of membership matters to the view just when that group is the one it shows.
            // Other groups are read when they are next opened.
            if (form.stackedWidgetView && form.stackedWidgetView->currentGroupId() == gid)
                form.stackedWidgetView->handleDeviceMessage(editType, gid, did);
        };
        hooks.showGroupOrder = [this](int editType, int gid) {
            // The view and the management tables can show different groups, so each is compared
            // with the changed group on its own.
            if (form.stackedWidgetView && form.stackedWidgetView->currentGroupId() == gid)
                form.stackedWidgetView->refreshShownGroup(editType, gid);
            if (form.widgetStackedManageTable && form.widgetStackedManageTable->currentGroupId() == gid)
                form.widgetStackedManageTable->rebuildGroupTables();
        };
        hooks.refreshCameraSelector = [this] {
            if (panel)
                panel->viewSelector()->refreshCameraComboBox();
        };
        hooks.rebuildGroupTables = [this] {
            if (form.widgetStackedManageTable)
                form.widgetStackedManageTable->rebuildGroupTables();
        };
        hooks.setupRowChanged = [this](int did) {
            if (form.stackedWidgetSetup)
                form.stackedWidgetSetup->updateAmendDeviceTable(did);
        };
        hooks.managementRowChanged = [this](PTZDevice &device) {
            // An open request to switch the power is settled with the new status before the text
            // is written, so the text is based on the settled state.
            management->settlePowerSwitchRequest(device.did, device.status);
            management->updateManagementStatusText(device);
        };
        hooks.showConflicts = [this](QList<QString> &ips) { showUnBlockedConflictIPDialog(ips); };
        pageData = new MainPageData(dataHandler, std::move(hooks), this);
    }
    // Without the data model or the database helper the caches stay as they are. The object itself
    // has been made by then, so the page's getters below can be called.
    if (!dataHandler || !dbUtil)
        return;
    pageData->initPageData();
}

QList<PTZAccount> DialogMainPage::getAccountList()
{
    // Returned by value, like the other getters here: changing the result does not alter the
    // cache. Edits go through the modify methods, which let the setup copy and the tables follow.
    return pageData->getAccountList();
}

PTZAccount DialogMainPage::getLoginAccount()
{
    return pageData->getLoginAccount();
}

DeviceList DialogMainPage::getDeviceList()
{
    return pageData->getDeviceList();
}

QList<PTZGroup> DialogMainPage::getGroupList()
{
    return pageData->getGroupList();
}

bool DialogMainPage::getDevice(int did, PTZDevice &out)
{
    // The result tells whether the device was found; a caller looks at out after a true answer.
    return pageData->getDevice(did, out);
}

bool DialogMainPage::getGroup(int gid, PTZGroup &out)
{
    return pageData->getGroup(gid, out);
}

void DialogMainPage::modifyAccountData(EditType editType, PTZAccount &account)
{
    // The account, device and group edits share this form, and the type tells an addition, a
    // change and a deletion apart. The page data reports them by signals that the constructor has
    // connected to the setup area and, for groups, to the management tables.
    pageData->modifyAccountData(editType, account);
}

void DialogMainPage::modifyDeviceData(EditType editType, PTZDevice &device)
{
    pageData->modifyDeviceData(editType, device);
}

void DialogMainPage::modifyGroupData(EditType editType, PTZGroup &group)
{
    pageData->modifyGroupData(editType, group);
}

void DialogMainPage::updateDevicesData(DeviceList devices)
{
    // Both the monitor's applyChanges hook and the panel's stored NDI errors arrive here. In the
    // NDI path the bus notice follows afterwards, so this has to be finished when it returns.
    pageData->updateDevicesData(devices);
}

void DialogMainPage::prepareMoidfyDeviceRelatedData(MsgStruct requestMsg, EditGroupDeviceInfoList &orderEdits,
                                                    EditPTZGroupList &groupEdits,
                                                    EditPTZAccountList &accountEdits)
{
    pageData->prepareMoidfyDeviceRelatedData(requestMsg, orderEdits, groupEdits, accountEdits);
}

void DialogMainPage::handleMsgStructNotify(MsgStruct &msgData)
{
    // The receiver's thread emits the notice and this slot runs on the page's thread, so the page
    // data handles it without touching its caches from two threads.
    pageData->handleMsgStructNotify(msgData);
}

void DialogMainPage::handleDeviceUpdate()
{
    pageData->handleDeviceUpdate();
}

void DialogMainPage::updateUtilSearchListToPtzData()
{
    // Runs at every timeout of the discovery send timer while initOnlineTimer's connection stands.
    // After disconnectUtilitySearch no cycle reaches it.
    pageData->updateUtilSearchListToPtzData();
}

void DialogMainPage::sendCgiDeviceInfoCmd()
{
    pageData->sendCgiDeviceInfoCmd();
}

QList<UtilitySearchCamInfo>
DialogMainPage::discoveryEntriesFor(QMultiMap<QString, UtilitySearchCamInfo> &entries, QString key)
{
    return MainPageData::discoveryEntriesFor(entries, key);
}

void DialogMainPage::receiveCgiDeviceInfo(PTZDevice device)
{
    // The CGI front end's answer about a device arrives here; an error takes the separate slot
    // receiveCgiDeviceInfoError, so each request ends in one or the other form of handling by the
    // page data.
    pageData->receiveCgiDeviceInfo(device);
}

bool DialogMainPage::isNeedToUpdateCgiDeviceInfo(PTZDevice orgDevice, PTZDevice newDevice)
{
    return MainPageData::isNeedToUpdateCgiDeviceInfo(orgDevice, newDevice);
}

void DialogMainPage::receiveCgiDeviceInfoError(PTZDevice device)
{
    pageData->receiveCgiDeviceInfoError(device);
}

void DialogMainPage::correctDeviceDataAtLogin()
{
    pageData->correctDeviceDataAtLogin();
}

// Stops discovery for this page without giving it back; the destructor does that. It runs once in
// construction before discovery is set up and again at log-out, so each pointer may be null.
void DialogMainPage::disconnectUtilitySearch()
{
    if (utilitySearch) {
        utilitySearch->stopSearch();
        disconnect(utilitySearch, &UtilitySearch::emitUtilitySearchCamListSizeChange, this,
                   &DialogMainPage::handleUtilitySearchCamListSizeChange);
    }
    // The timer is an object of its own, so its connection is cut separately from the one above.
    if (utilitySearchSendTimer)
        disconnect(utilitySearchSendTimer, &QTimer::timeout, this,
                   &DialogMainPage::updateUtilSearchListToPtzData);
    // The pointer is forgotten because the timer belongs to the discovery object and need not
    // outlive it. A second call then skips the timer, and initOnlineTimer fetches it anew.
    utilitySearchSendTimer = nullptr;
}
