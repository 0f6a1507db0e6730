#pragma once

#include "MainPageExitState.h"
#include "MainPageForm.h"
#include "MainPageFormLoader.h"
#include "MainPagePictures.h"
#include "ManagementPage.h"
#include "PtzPanelForm.h"
#include "ScreenChangeQueue.h"

#include <CameraItem.h>
#include <CgiErrorMsg.h>
#include <DeviceChangeList.h>
#include <DeviceMonitor.h>
#include <DeviceList.h>
#include <EditType.h>
#include <MsgStruct.h>
#include <MsgUtil.h>
#include <PTZAccount.h>
#include <PTZDevice.h>
#include <PTZGroup.h>
#include <SearchCamInfo.h>
#include <TableUtil.h>
#include <Util.h>
#include <UtilitySearchCamInfo.h>

#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QHostInfo>
#include <QImage>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QMultiMap>
#include <QMutex>
#include <QNetworkReply>
#include <QPoint>
#include <QPointer>
#include <QReadWriteLock>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <functional>

class CameraComboBox;
class CgiUtil;
class ClickableLabel;
class ConflictIPHandler;
class CustPushButton;
class CustomLineEditText;
class DBManager;
class DBUtil;
class DataHandler;
class DeviceChangeWatcher;
class GroupStackedTable;
class MainPageSetupRequests;
class MainPageUsageStats;
class MainTabBar;
class PageStayMeters;
class PtzControlPanel;
class MicRecordingDialog;
class MsgHandler;
class MsgReciverObj;
class PTZControllerHandler;
class PresetCruiseHandler;
class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScreen;
class QScrollArea;
class QSignalMapper;
class QSlider;
class QStackedWidget;
class QStyledItemDelegate;
class QTableWidget;
class QToolButton;
class RecordSettingDialog;
class MainPageData;
class RecordingFileHandler;
class RecordingHandler;
class Scheduling;
class SettingUtil;
class StackedWidgetSetup;
class StackedWidgetView;
class SystemClockWatcher;
class SystemNotification;
class UtilitySearch;
class ViscaOipControl;

// The main window after log-in: navigation between the camera page (the live
// view with its selectors and PTZ panel), the setup pages and the maintenance
// page; it keeps copies of the data model, watches the devices, applies the
// setup pages' change requests and shuts everything down in order at log-out.
//
// The class is declared once, here; its definitions are split by concern:
//   DialogMainPage.cpp                 construction, form, navigation, window,
//                                      log-out, statistics hooks, system notices
//   MainPageData.h                     caches, bus notices, data synchronisation (forwarded)
//   PtzControlPanel.h                  PTZ panel, selectors, serial controller
//   DeviceMonitor.h                    device monitoring, discovery, conflicts
//   ManagementPage.h                   maintenance table and its actions
//   MainPageSetupRequests.h            change requests of the setup pages (forwarded)
//   MainPageUsageStats.h               usage statistics of the controls and stay-time meters
//   ScreenChangeQueue.h                the page's screen, its size and DPI changes applied once each
//   MainPageFormLoader.h               the form loaded and its widgets handed out
//   MainPageExitState.h                log-out, the close it causes, teardown
//
// Everything runs on the GUI thread; bus notices arrive from the page's own
// receiver thread through a queued hand-over.
class DialogMainPage : public QDialog
{
    Q_OBJECT

public:
    // The log-in window passes its database manager and no parent; the page
    // uses the data model's own manager.
    DialogMainPage(DBManager *dbManager, QWidget *parent = nullptr);
    ~DialogMainPage() override;

    // ---- Log-in window (MainPageData forwards) ----
    // Once per run, at the first log-in: logs every stored device and writes
    // back those whose texts held line breaks, posting each change on the bus.
    void correctDeviceDataAtLogin();

    // ---- Page caches (MainPageData forwards) ----
    QList<PTZAccount> getAccountList();
    PTZAccount getLoginAccount();
    DeviceList getDeviceList();
    QList<PTZGroup> getGroupList();
    bool getDevice(int did, PTZDevice &out);
    bool getGroup(int gid, PTZGroup &out);

    // ---- For checks (DialogMainPage.cpp) ----
    // The page's data side: its copies, cache edits and bus notices.
    MainPageData *pageDataObject() const { return pageData; }
    // Replaces the question whether the CGI front end's busy lock is held
    // (empty: CgiUtil::isExistMutexLocked).
    static void setCgiBusyProbe(std::function<bool(CgiUtil *)> probe);
    int getTabFontSize() const { return tabFontSize; }
    // The 21 picture paths of the page, in their declaration order.
    QStringList picturePaths() const;
    // Object names the form lacked (each replaced by a hidden empty widget).
    QStringList missingFormWidgets() const { return formLoader.missingWidgets(); }
    int presetPage() const;
    int shownSetupSubPage() const { return setupSubPage; }
    int shownCameraLayout() const;
    // The camera page's PTZ panel (its state and parts).
    PtzControlPanel *ptzPanel() const { return panel; }
    bool logoutStarted() const { return exitState.isLogoutStarted(); }
    bool closeByLogout() const { return exitState.isClosingByLogout(); }
    QRect lastReleasedSize() const { return lastWindowSize; }
    // The wait before the two actions that follow each show (1000 ms).
    void setShowActionDelay(int ms) { showActionDelayMs = ms; }
    Scheduling *schedulingObject() const { return scheduling; }
    RecordingHandler *recordingHandlerObject() const { return recordingHandler; }
    SystemClockWatcher *clockWatcher() const { return systemClockWatcher; }
    DeviceChangeWatcher *deviceWatcher() const { return deviceChangeWatcher; }
    // The screen changes: the watched screen and how often the step ran.
    const ScreenChangeQueue &screenChangeQueue() const { return screenChanges; }
    // The stay-time meters the page's usage statistics drive.
    PageStayMeters &stayMeters();

    // The device monitoring (its intervals and host-name resolver are
    // DeviceMonitor's own defaults, read when a page is built).
    DeviceMonitor *deviceMonitor() const { return monitor; }

signals:
    void previousCameraPageClicked();
    void nextCameraPageClicked();
    void announceLogout();
    void announceClose();
    void emitAppResolutionChange();
    void signalWMDeviceChange(qulonglong wParam, qlonglong lParam);
    void replySetupDataChangeResult(MsgStruct requestMsg, bool result, QString errorMsg);
    void emitFreeNDIHandler();
    void emitUpdateStorageInfo(int totalGB, int freeGB, int usedGB);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override;
    void changeEvent(QEvent *event) override;

private slots:
    // ---- Navigation (DialogMainPage.cpp) ----
    void pressLogout();
    void releaseLogout();
    void enterLogout();
    void leaveLogout();
    void pressCameraBtn();
    void releaseCameraBtn();
    void enterCameraBtn();
    void leaveCameraBtn();
    void pressSetupBtn();
    void releaseSetupBtn();
    void enterSetupBtn();
    void leaveSetupBtn();
    void pressManageBtn();
    void releaseManageBtn();
    void enterManageBtn();
    void leaveManageBtn();
    void pressDeviceBtn();
    void releaseDeviceBtn();
    void enterDeviceBtn();
    void leaveDeviceBtn();
    void pressUserBtn();
    void releaseUserBtn();
    void enterUserBtn();
    void leaveUserBtn();
    void pressSystemBtn();
    void releaseSystemBtn();
    void enterSystemBtn();
    void leaveSystemBtn();
    void pressCloseButton();
    void clickAboutLabel();
    void handleShowBusyCursor();
    void handleHideBusyCursor();

    // ---- System notices: Linux layers for WM_TIMECHANGE / WM_DEVICECHANGE (DialogMainPage.cpp) ----
    void handleSystemClockChange();
    void handleSystemDeviceChange();

    // ---- PTZ panel (PtzControlPanel forwards) ----
    void focusFarStart();
    void focusFarContinue();
    void focusNearStart();
    void focusNearContinue();
    void focusEnd();
    void handleAutoFocus();
    void handleSnapshot();
    void handleClickTrackClicked();
    void handPresetClicked(int id);
    void handleTrack(int id);
    void handleGetFocusState(QString ip, int isAutofocus);
    void handleWhiteBalanceModeReply(QString strIp, int mode);
    void handleExposureModeReply(QString strIp, int mode);
    void handleBackLightModeReply(QString strIp, int mode);

    // ---- Maintenance table: forwards to ManagementPage (DialogMainPage.cpp) ----
    void selectManageDevice(int did);
    void selectAndShowReboot(int did);
    void selectAndSwitchPower(int did);
    void showRebootResult(PTZDevice device, QNetworkReply::NetworkError errReply);
    void showFactoryResetResult(PTZDevice &device, CgiErrorMsg &cgiErrorMsg);
    void updateFirmwareFinish(PTZDevice device);
    void updateFirmwareFail(PTZDevice device);
    void updateMultiDeviceFirmware();
    // ---- Maintenance buttons (DialogMainPage.cpp) ----
    void on_btnScheduling_clicked();
    void on_btnSysNotifi_clicked();
    void on_btnShowDialogRecodingFile_clicked();

    // ---- Device monitoring and discovery (DeviceMonitor forwards) ----
    void handleAuthRefresh();
    void handleStreamModeRefresh();
    void handleLookupAllHost();
    void handleLookupHost(uint did);
    void handleHostReply(QHostInfo hostInfo);
    void handleCheckViscaBindPortState();
    void checkAllConflictIPDialog();
    void handleUtilitySearchCamListSizeChange();

public slots:
    // ---- Shell (DialogMainPage.cpp) ----
    void showCamera();
    void showDevice();
    void showUser();
    void showSystem();
    void showManagement();
    // Log-out: nothing runs for the page afterwards. False as soon as the CGI
    // front end's busy lock is free, else the result of the last 100 ms wait.
    bool logoutProcess();
    void handleChangeAppResolution();
    void systemResolutionChange(QRect geometry);
    void systemDPIChange(qreal dpi);

    // ---- Page caches and bus notices (MainPageData forwards) ----
    void handleMsgStructNotify(MsgStruct &msgData);
    void handleDeviceUpdate();
    void updateUtilSearchListToPtzData();
    void receiveCgiDeviceInfo(PTZDevice device);
    void receiveCgiDeviceInfoError(PTZDevice device);

    // ---- Device monitoring (DeviceMonitor forwards) ----
    void receiveViscaOnlineState(QString strIp, int mode);
    void receiveCgiAuthorizationStatus(PTZDevice device);
    void receiveCgiStreamStatus(PTZDevice device);
    void beginUpdateUtilSearchListToPtzData(uint updateDid);
    void handleImportingStatusChange(bool isImporting);
    void handleImportFinished();

    // ---- Maintenance table (ManagementPage) ----
    void showStackedGroupTable(uint gid, QTableWidget *table);
    void showStackedGroupTableHeader(uint gid, QTableWidget *table);
    void updateManagementDeviceStatus(PTZDevice device, QString status);
    void updateManagementDeviceStatus(PTZDevice device, QString status, bool updateIP);
    void updateManagementDeviceStatus(PTZDevice device, QString status, bool updateIP, bool updateFirmware);

    // ---- Setup requests (MainPageSetupRequests forward) ----
    void handleSetupDataChange(MsgStruct requestMsg);

    // ---- PTZ panel (PtzControlPanel forwards) ----
    void handleDeviceClicked(int uniqueId, bool isSelected, CameraItem *item);
    void getZoomPosition();
    void handleMouseWheelEvent(QPoint value);
    void handleRecordingEvent(int type);
    void handleComboBoxCameraListChange(int index);
    void updateFullscreenStatus(bool val);
    void panTiltUpLeftStart();
    void panTiltUpStart();
    void panTiltUpRightStart();
    void panTiltLeftStart();
    void panTiltRightStart();
    void panTiltDownLeftStart();
    void panTiltDownStart();
    void panTiltDownRightStart();
    void panTiltHomeStart();
    void panTiltStop();
    void zoomInStart();
    void zoomOutStart();
    void zoomEnd();
    void showPresetNextPage();
    void showPresetPreviousPage();
    void showDivideNon();
    void showQuarter();
    void showSixteenth();
    void resetClickTrack();
    void showComboBoxCameraList();
    void on_btnCruise_clicked();
    void openCruiseSetting();
    void openRecordSetting();
    void savePreset();
    void startRecording();
    void stopRecording();
    void handlePTZControllerCmd(int cmd);
    void handlePTZControllerCmdList(int cmd, QStringList cmdList);

private:
    // ---- Shell (DialogMainPage.cpp) ----
    void dismantleWidgets();
    void initManagementPage();
    void connectNavigation();
    void connectStatisticsHooks();
    void retranslatePage();
    void applyPageFonts();
    // One screen change (ScreenChangeQueue runs them one at a time).
    void applyScreenChange(QRect geometry);
    void stopManagementRefresh();
    void showControlPanels(bool fullView);
    int currentMainPage() const;
    int currentSetupPage() const;
    bool isOrdinaryUser();

    // ---- Page caches and data synchronisation (MainPageData forwards) ----
    // Makes the data side with the page's hooks, then takes the model's view.
    void initPageData();
    void modifyAccountData(EditType editType, PTZAccount &account);
    void modifyDeviceData(EditType editType, PTZDevice &device);
    void modifyGroupData(EditType editType, PTZGroup &group);
    void updateDevicesData(DeviceList devices);
    void prepareMoidfyDeviceRelatedData(MsgStruct requestMsg, EditGroupDeviceInfoList &orderEdits,
                                        EditPTZGroupList &groupEdits, EditPTZAccountList &accountEdits);
    void sendCgiDeviceInfoCmd();
    void disconnectUtilitySearch();
    QList<UtilitySearchCamInfo> discoveryEntriesFor(QMultiMap<QString, UtilitySearchCamInfo> &entries,
                                                    QString key);
    bool isNeedToUpdateCgiDeviceInfo(PTZDevice orgDevice, PTZDevice newDevice);

    // ---- Device monitoring: the page's side (DialogMainPage.cpp) ----
    void initDeviceMonitor();
    void initOnlineTimer();
    void connectViscaOipControl();
    void disconnectViscaOipControl();
    void showUnBlockedConflictIPDialog(QList<QString> &conflictIPList);

    // ---- Setup requests ----
    // The answering object, on the page's caches, discovery and view.
    void initSetupRequests();

    // ---- PTZ panel ----
    // The panel on the form's widgets, the view and the serial controller.
    void initPtzPanel();

    // ======== Members, in the page's order ========
    Util util;
    int referenceWidth = 1920;
    int referenceHeight = 1009;
    bool skipNextActivation = true;
    bool firstResize = true;
    bool resizedSinceRelease = false;
    QRect lastWindowSize;
    int setupSubPage = 0;
    DBManager *dbManager = nullptr;
    // Page caches, bus notices and CGI device information.
    MainPageData *pageData = nullptr;
    ViscaOipControl *viscaOipControl = nullptr;
    UtilitySearch *utilitySearch = nullptr;
    QTimer *utilitySearchSendTimer = nullptr; // the discovery's 30 s send timer
    CgiUtil *cgiUtil = nullptr;
    bool enteringSetupDevicePage = false;
    DBUtil *dbUtil = nullptr;
    SettingUtil *settingUtil = nullptr;
    // The maintenance page (its tables, actions and pending power switches).
    ManagementPage *management = nullptr;
    DataHandler *dataHandler = nullptr;
    MsgUtil msgUtil;
    // The screen that holds the page and its changes, one at a time.
    ScreenChangeQueue screenChanges{{[this] { return isVisible(); },
                                     [this](const QRect &geometry) { applyScreenChange(geometry); }}};
    Scheduling *scheduling = nullptr;
    SystemNotification *systemNotification = nullptr;
    MsgHandler *msgHandler = nullptr;
    MsgReciverObj *msgReceiver = nullptr;
    QThread msgReceiverThread;
    int tabFontSize = 20;
    // The 21 picture paths.
    MainPagePictures pictures;
    // Usage statistics: control events and the stay-time meters.
    MainPageUsageStats *usageStats = nullptr;
    RecordingHandler *recordingHandler = nullptr;
    RecordingFileHandler *recordingFileHandler = nullptr;

    // The form's widgets: those the PTZ panel drives and the page's own
    // (both filled once, by the loader, which lists what the form lacked).
    PtzPanelForm panelForm;
    MainPageForm form;
    MainPageFormLoader formLoader;

    ConflictIPHandler *conflictIPHandler = nullptr;
    PTZControllerHandler *ptzControllerHandler = nullptr;
    MainPageSetupRequests *setupRequests = nullptr; // child of the page
    PtzControlPanel *panel = nullptr;                // child of the page

    // The navigation labels' looks (child of the page, made with the navigation).
    MainTabBar *tabBar = nullptr;
    DeviceMonitor *monitor = nullptr; // child of the page

    // Linux: the system notices, and what the shell keeps for them.
    SystemClockWatcher *systemClockWatcher = nullptr;
    DeviceChangeWatcher *deviceChangeWatcher = nullptr;
    int showActionDelayMs = 1000;
    // Log-out started, a close by the log-out label, the log-out announced,
    // the teardown.
    MainPageExitState exitState;
};
