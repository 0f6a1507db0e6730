#pragma once

#include "DeviceList.h"
#include "PTZDevice.h"
#include "ReentrantImageLock.h"
#include "RtspClientSession.h"
#include "Util.h"
#include "NdiTileSource.h"
#include "ViewAudioOutput.h"
#include "ViewPtzRelay.h"
#include "ViewStreamBook.h"
#include "ViewStreamInfoTimer.h"
#include "ViewCameraItems.h"
#include "ViewCgiFunctions.h"
#include "ViewForm.h"
#include "ViewNameLook.h"
#include "ViewPager.h"
#include "ViewTileStatus.h"
#include "ViewUsageStats.h"
#include "ZoneInfo.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QScopedPointer>
#include <QRect>
#include <QSet>
#include <QStackedWidget>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>

class AudioDeviceManager;
class CameraItem;
class CameraLabel;
class DataHandler;
class DBManager;
class DBUtil;
class FreeRtspResourceThread;
class NDIHandler;
class PresetCruiseHandler;
class QEvent;
class QLabel;
class QResizeEvent;
class RecordingFileHandler;
class SnapshotDialog;
class ViewAudioRoute;
class ViewClickTrack;
class ViewSessionKeeper;
class WindowSeenWatcher;

// The live-view area of the main page: four pages (one camera, four, sixteen,
// and an NDI page) of camera tiles with a name label above and a state label
// over each tile. It shows the cameras of one group, one camera page at a
// time, keeps a CameraItem per camera of that group, and draws each tile's
// status picture until video arrives. The main page's form creates it by class
// name ("stackedWidgetView"); ViewPageResources::ensure() registers the class.
//
// GUI thread only. The audio output manager lives on the view's audio thread.
class StackedWidgetView : public QStackedWidget
{
    Q_OBJECT

public:
    // Layout modes (and page indices).
    enum LayoutMode
    {
        OneLayout = 0,
        FourLayout = 1,
        SixteenLayout = 2,
        NdiLayout = 3
    };

    // Tile status codes (CameraLabel::status).
    enum StatusCode
    {
        StatusOff = ViewTileStatus::Off,
        StatusUnavailable = ViewTileStatus::Unavailable,
        StatusConnecting = ViewTileStatus::Connecting,
        StatusWrongAccount = ViewTileStatus::WrongAccount,
        StatusUnauthorized = ViewTileStatus::Unauthorized,
        StatusVideo = ViewTileStatus::Video,
        StatusNoStream = ViewTileStatus::NoStream,
        // A camera the four and sixteen pages do not show (CameraItem::isShownInSplitView).
        StatusNotInSplitView = ViewTileStatus::NotInSplitView,
        StatusRefused = ViewTileStatus::Refused,
        StatusNoSharedMemory = ViewTileStatus::NoSharedMemory
    };

    static constexpr int DefaultPageChangeIntervalMs = ViewPager::DefaultIntervalMs;

    explicit StackedWidgetView(QWidget *parent = nullptr);
    ~StackedWidgetView() override;

    // ---- pages and layouts ----
    void setViewPage(int page);
    bool isLastCameraPage();
    void showCameraPage(int page);
    void findPageByCameraId(int did);
    void showFirstCamera();
    int updateFullPageFlag();
    void setFullPageCamera(int did);
    void changeShownGroup(int gid);
    void refreshShownGroup(int unused, int gid);
    int currentGroupId() const { return shownGroupId; }
    void loadGroupCameras();
    void addCameraItem(PTZDevice device);
    void resetAllCameraLabels();
    void arrangeCameraView(int did);
    void bindPageLabels(int did);
    void updateLabelFonts();
    void updateCameraViewById(int did);

    // ---- status pictures and names ----
    void setCameraLabelStatusPic(CameraLabel *tile, QLabel *stateLabel, int code);
    void setCameraLabelStatusPicById(int did, int code);
    void updateCameraNameLabel(QLabel *nameLabel, PTZDevice device);
    void updateNameLabels();
    // The main page is asking an authorised camera for its stream type (it
    // came on, or its authorization succeeded): while the type is unknown its
    // tile shows "Connecting..." rather than blaming the camera's video mode.
    // A stream type for the camera or its going off ends the wait; the page
    // ends it (false) when the answer left the type unknown.
    void setStreamModeAwaited(int did, bool awaited);
    // The main page awaits (or no longer) the first answer of a camera not
    // known to be on: its tile says "Connecting..." meanwhile, then "Off".
    // Without redraw the tile keeps what it shows until the camera's next
    // change reaches the view (a camera that answered: its new state is on
    // its way).
    void setPowerAwaited(int did, bool awaited, bool redraw = true);
    static QString statusText(int code) { return ViewTileStatus::text(code); }

    // ---- selection ----
    int selectedCameraId();
    int currentCameraId();
    void selectCurrentLabel(int did);
    void selectShownCamera(int did);
    // Unselects every tile; the camera chosen last is no longer selected again.
    void clearLabelSelection();
    void selectOnlyDevice(int did);
    void exitFullView(int layout);

    // ---- stream sessions: one RtspClientSession per shown or recorded camera ----
    // "rtsp://<account>:<password>@<cameraIP>/live_st1" with account and
    // password percent-encoded; one address for every layout.
    static QString rtspUrl(CameraItem *item);
    static QString rtspUrl(const PTZDevice &device);
    // The first session of did that is not closing (its mode untouched), or a
    // new one started in streamMode (0 one camera, 1 four, 2 sixteen, 5
    // recording only).
    RtspClientSession *initRtspSession(int did, const QString &url, int streamMode);
    // Starts or reuses the session of the tile's camera in the layout's mode.
    void createRtspStreamByCameraLabel(CameraLabel *tile);
    // The first session of did, closing or not; null without one.
    RtspClientSession *sessionByDeviceId(int did) const { return streamBook->sessionByDeviceId(did); }
    // The first session of did has a recording file open.
    bool hasRecordingSession(int did) const { return streamBook->hasRecordingSession(did); }
    // Hands the first session of did to the release thread.
    void releaseRtspSession(int did);
    // Every session; a recording one stays, in mode 5, unless the view is closing.
    void releaseRtspStream();
    void releaseNDIStream();
    // Log-out: the ready-to-close flag is set for the rest of the view's life,
    // every stream is let go and both full views are left.
    void releaseAllForLogout();
    // A session has a new image; the newest is taken when more than a
    // second's worth waits.
    void setImageNotify(int did, int objId);
    // Paints a frame on the tiles that show did.
    void setRtspImage(int did, QImage image);
    void handleRtspFailed(int did, RtspClientSession::RtspErrorCode errorCode);
    void retryRtspSession(int did);
    void handleAudioDeviceInit(int did, int objId);
    // The mute control of the main page: plays the current camera when unmuted.
    void setMuteEnable(bool mute);
    void handleAudioStateChanged(int state);
    // RecordingFileHandler::emitActionRecordingFile: 0 stop, 1 start, 2 restart.
    void handleRecordingAction(int did, int action);
    // The 1000 ms stream-information timer: picture size and frame rate in the names.
    void updateStreamInfoLabels();
    QString buildStreamInfoText(CameraItem *item, RtspClientSession *session);
    static QString buildRtspInfoText(const QString &name, RtspClientSession *session);

    // ---- for checks ----
    int layoutMode() const { return currentLayout; }
    int cameraPage() const { return pager.page(); }
    QList<CameraItem *> cameraItems() const { return cameras.items(); }
    // The camera items themselves: a check may take one out of the list (its
    // tiles are unbound through CameraItem::destroyNotify) before it re-lays
    // the page.
    ViewCameraItems &cameraBook() { return cameras; }
    bool isScreenFull() const { return screenFull; }
    // The form's pages, tiles, name and state labels and the snapshot dialog.
    const ViewForm &viewForm() const { return form; }
    // The audio output; it lives on a thread of its own.
    AudioDeviceManager *audioDeviceManager() const { return audioOutput->manager(); }
    // The stream-information timer and the setting that switches it.
    const ViewStreamInfoTimer &streamInfoTicker() const { return streamInfoTimer; }
    // The RTSP sessions, their release thread and the frame counters.
    ViewStreamBook *streams() const { return streamBook.data(); }
    NdiTileSource *ndiSource() const { return ndiTiles.data(); }
    int shownVideoLines() const { return shownVideoHeight; }
    // When sessions are made, let go and tried again: its retry delay (a test
    // seam) and the ready-to-close flag.
    ViewSessionKeeper *sessionKeeping() const { return sessionKeeper.data(); }
    // The status codes and the cameras awaiting their stream type.
    const ViewTileStatus &tileStatuses() const { return tileStatus; }
    // The page name the statistics count the stay time under.
    const ViewUsageStats &usageStatistics() const { return usageStats; }
    // The VISCA and NDI road of the PTZ operations and its pan/tilt speed.
    const ViewPtzRelay &ptzRelayRoad() const { return *ptzRelay; }
    // The click-track overlay: its zones, kept tracking and its timings (a test seam).
    ViewClickTrack *clickTrackOverlay() const { return clickTrack; }
    // Test seam: the least time between two page turns.
    void setPageChangeInterval(int ms) { pager.setInterval(ms); }

signals:
    void clicked(int uniqueId, bool isSelected, CameraItem *item);
    void changeCameraLayout();
    void disablePreviousCameraBtn(bool val);
    void disableNextCameraBtn(bool val);
    void updateFullscreenStatus(bool val);
    void getTrackValue(int value);
    void getSmartShoot(int value);
    void getModeValue(int value);
    void getAutoZoomValue(int value);
    void selectedDeviceOffline();
    void clickTrackFinish();
    void snapshotFinished();
    void requestAuthorizatonBroadcast(bool val);
    void emitNDIError(int did, int errorCode);
    void emitSetAudioFormat(int inputId, int input_sample_rate, int input_channels, int input_frame_size);
    void emitMouseWheelEvent(QPoint value);
    void emitDoubleClicked();
    // An operation the main page called on the view (selection, statistics,
    // relay), as "name(arguments)" with the panel camera's did (0 for none).
    void operationCalled(const QString &call);

public slots:
    void initLayout(int index);
    void handleDeviceClicked(int uniqueId, bool isSelected, CameraItem *item);
    void showPreviousCameraPage();
    void showNextCameraPage();
    void clearCameraLabel();
    void showDefaultCameraLabelPic();
    void updateCameraLabelPicLang();
    void handleGetTrack(int value);
    void handleSmartShoot(int value);
    void handleGetMode(int value);
    void handleGetAutoZoom(int value);
    void handleGetImage(int did);
    void handleShowSnapshotMessage(QString title, QString message);
    void systemResolutionChange(QRect rect);
    // Routes the camera's audio when it is the current camera, else mutes its session.
    void handleAudioDeviceConnection(int deviceIdx);
    void handleWMDeviceChange(qulonglong wParam, qlonglong lParam);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildWidgetTree();
    void initCameraLabelLists();
    void connectTiles();
    // Leaves the full views of the four and sixteen pages.
    void leaveFullViews();
    // What a tile of the four or sixteen page, or the one-camera tile, shows
    // for its camera: a stream, or a status picture with the stream let go.
    void updateGridCamera(CameraItem *item, CameraLabel *tile, QLabel *name, QLabel *state);
    void updateSingleCamera(CameraItem *item);
    // Leaves the full view and the selection of a camera that can no longer be shown.
    void leaveUnviewableCamera(CameraItem *item, CameraLabel *tile);
    // Unselects every tile for a camera's absence: the choice stays.
    void unselectTiles();
    // The grid tile of the chosen camera, shown again and viewable, is
    // selected again as a click would (the panel follows).
    void selectChosenAgain(CameraItem *item, CameraLabel *tile);
    // A tile's click: a click that unselects the chosen camera ends the choice.
    void handleTileClicked(int uniqueId, bool isSelected, CameraItem *item);
    // A grid cell without a camera: its tile, bound to nothing, blank and not
    // selected, stays shown, so that the cell has a tile's frame and
    // background however it became empty; no name, no status text.
    static void showEmptyCell(CameraLabel *tile, QLabel *name, QLabel *state);
    // Shows emptyGroupNotice over the page while a layout is shown for a group
    // without cameras, and hides it otherwise.
    void updateEmptyGroupNotice();
    void placeEmptyGroupNotice();
    // The RTSP session or the NDI receiver of the camera, by what it streams now.
    void releaseStreamOf(CameraItem *item);
    // Shows the image on a tile as its live frame (fitted there only when it
    // arrived at another size); the painted picture's height.
    int paintOnTile(CameraLabel *tile, const QImage &image);

    DataHandler *dataHandler = nullptr;
    bool screenFull = false;
    // Says why the tiles are blank: the group has no camera.
    QLabel *emptyGroupNotice = nullptr;

    // The form's widgets, filled once at construction.
    ViewForm form;

    // The shown group's camera items and the devices they were made from.
    ViewCameraItems cameras;
    DBManager *dbManager = nullptr;
    // The page shown at construction; the main page sets its layout first.
    int currentLayout = SixteenLayout;
    int shownGroupId = 0;

    // VISCA and NDI road of the PTZ operations; the view gives it the selection.
    QScopedPointer<ViewPtzRelay> ptzRelay;

    int shownVideoHeight = 0;
    bool keepSelected = false;
    // The camera the operator chose (its tile selected last), -1 for none. A
    // camera that goes off or can no longer be shown loses its tile's frame
    // and the panel, yet stays chosen: its tile is selected again as soon as
    // it can be shown. Another selection, a click that unselects it,
    // clearLabelSelection (layout, page, group or selector changes) or its
    // removal end the choice.
    int chosenCameraId = -1;

    DBUtil *dbUtil = nullptr;
    // The page shown (-1 before the first layout) and the least time between turns.
    ViewPager pager;
    // The names' marks, colours and least widths.
    const ViewNameLook nameLook;
    bool loadFlag = true;
    Util viewUtil;

    // The audio output manager on its own thread.
    QScopedPointer<ViewAudioOutput> audioOutput;
    ViewStreamInfoTimer streamInfoTimer;

    // Held while frames are painted and camera items change; nests on one thread.
    ReentrantImageLock imageLock;
    // The RTSP sessions of the shown and recorded cameras.
    QScopedPointer<ViewStreamBook> streamBook;
    // The NDI receivers of the shown NDI sources and NDI-streaming cameras.
    QScopedPointer<NdiTileSource> ndiTiles;
    // Whether the view can be seen; sessions make no pictures while it cannot.
    WindowSeenWatcher *seenWatcher = nullptr;

    RecordingFileHandler *recordingFileHandler = nullptr;
    PresetCruiseHandler *presetCruiseHandler = nullptr;

    // Stay times, full-screen events and PTZ usage events.
    ViewUsageStats usageStats;

    // ---- selection, full view, click-to-centre, statistics, the PTZ relay
    // (ViewPtzRelay), the CGI functions (ViewCgiFunctions) and click tracking
    // (ViewClickTrack) ----
public:
    void selectCameraLabel(CameraItem *item);
    void doubleClickVisibleFullView();

    void initStayTimeStat();
    void sendStayTimeStat();
    void recordFullScreenStayTime();
    void sendPtzUsageEvent(int type, int kind, CameraItem *item, ushort preset);

    // The PTZ relay of the main page's panel and the serial controller. item
    // is the panel's camera: an NDI source gets the NDI request, any other
    // camera model sends VISCA to the selected tiles' cameras.
    void panTiltUpLeftStart(CameraItem *item);
    void panTiltUpStart(CameraItem *item);
    void panTiltUpRightStart(CameraItem *item);
    void panTiltLeftStart(CameraItem *item);
    void panTiltRightStart(CameraItem *item);
    void panTiltDownLeftStart(CameraItem *item);
    void panTiltDownStart(CameraItem *item);
    void panTiltDownRightStart(CameraItem *item);
    void panTiltHomeStart(CameraItem *item);
    void panTiltStop(CameraItem *item);
    void zoomInStart(CameraItem *item);
    void zoomOutStart(CameraItem *item);
    void zoomEnd(CameraItem *item);
    void focusAuto(CameraItem *item);
    void focusManual(CameraItem *item);
    void focusFarStart(CameraItem *item);
    void focusNearStart(CameraItem *item);
    void focusEnd(CameraItem *item);
    void focusOnePushAF(CameraItem *item);
    void recallPresetValue(ushort preset, CameraItem *item);
    void setPresetValue(ushort preset, CameraItem *item);
    void setPanTiltSpeed(int speed, CameraItem *item);

    // CGI functions of the selected tiles' cameras.
    void setTrack(bool on);
    void setMode(int mode);
    void setClickTrack(bool on);
    void setSmartShoot(bool on);
    void setAutoZoom(int value);
    void getTrack();
    void getMode();
    void getSmartShoot();
    void getAutoZoom();
    void setKeepTriggerClickTrack(bool on);
    void doSnapshot();

    void sendViscaCommandToSelectedCamera(int cmd, int group, int value);
    void sendViscaCommand(CameraItem *item, int cmd, int group, int value);
    void sendCgiCommandToSelectedCamera(int cmdIndex, const QString &label, int arg);
    // The cameras that receive camera commands, by the selection rule of the
    // current layout (each camera once).
    QList<CameraItem *> selectedCameraItems() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void recallPresetValueByDid(ushort preset, int did);
    void getZoneNumber();
    void keepTriggerClickTrack();
    void handleGetZoneInfo(QList<ZoneInfo> zones);
    void handleDeviceDoubleClicked(CameraItem *item);
    void handleClickToCenter(int x, int y);
    void handlePageChangedStat(int index);

    // ---- Device changes (ViewDeviceChange) and NDI sources ----
public:
    // Device changes from the main page's bus notices: type 0 added, 1
    // modified, 2 removed (under the image lock); mask -1 (as uint) for every
    // field. Bits used: 1 IP, 2 MAC, 4 firmware, 8 model, 16 status, 32
    // authorization, 256 stream type; others are ignored.
    void handleDeviceListChange(int type, PTZDevice device);
    // A change of a group's member list; only the shown group's count.
    void handleDeviceMessage(int type, int gid, int did);
    void handleDeviceChangeByMask(PTZDevice device, uint mask);
    // Unbinds the grid tiles of did and leaves a full view of it.
    void removeDeviceFromLabels(int did);

    // What a tile of an NDI source, or of a camera that streams over NDI,
    // shows: its receiver started through the NDI handler (bandwidth 100 in
    // the one-camera layout, 0 in the grids). A second start for a source that
    // has a receiver only shows "Connecting..." until video arrives.
    void createNDIStreamByCameraLabel(CameraLabel *tile, QLabel *stateLabel, int bandwidth);
    void startNDI(CameraLabel *tile, QLabel *stateLabel, int bandwidth);
    void stopNDIReceive(PTZDevice device);
    // Routes an NDI source's audio when it is the current camera.
    void connectNDIAudio(int did);

public slots:
    void handleNDIImageNotify(int did);
    // "Streaming Unavailable" once (or why, where the code says more:
    // ViewTileStatus::ofNdiFailure), and the tile built again after the retry
    // delay. code as NDIObj::emitRunFailEvent.
    void handleNDIFailed(int did, int code);
    void handleNDIAudioInit(int did, int uid);
    void handleUpdateNDIList();
    void handleUpdateOneDevice(int did, int inOnlineStatus);
    // Rebuilds every tile that does not show an RTSP stream.
    void handleNDIReconnect();
    // Takes the device's record when its authorization state changed (or its
    // error code while it stays unknown) and rebuilds its tile; the same
    // state again does nothing.
    void syncDeviceAuthorizationStatus(PTZDevice device);
    // A stream type that starts or stops offering a stream rebuilds the tile,
    // with a recording-only session first when the camera is recorded.
    void updateDeviceStreamMode(PTZDevice device);

private:
    void connectSelectionSignals();
    // The grid of the four or sixteen page with its names, did's tile selected.
    void showGridSelecting(int did);
    // One drive of the relay, reported under the view's method name.
    void relayDrive(ViewPtzRelay::Drive drive, CameraItem *item);

    // ---- streams and NDI tiles ----
    // The current camera's sound on the audio output.
    QScopedPointer<ViewAudioRoute> audioRoute;
    // When sessions are made, let go after a failure and tried again; the
    // ready-to-close flag and the retry delay.
    QScopedPointer<ViewSessionKeeper> sessionKeeper;

    // ---- tile status pictures and texts (ViewTileStatus) ----
private:
    // Status codes, pictures and texts, and the cameras awaiting their stream type.
    ViewTileStatus tileStatus;

    // ---- CGI functions and clicks on the big tiles (ViewCgiFunctions, ViewClickTrack) ----
    // The CGI functions of the selected cameras.
    ViewCgiFunctions cgiFunctions;
    // The click-track overlay, its zones and click-to-centre (a child).
    ViewClickTrack *clickTrack = nullptr;
};
