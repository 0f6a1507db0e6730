#pragma once

#include "DeviceList.h"
#include "PTZDevice.h"
#include "Util.h"
#include "ZoneInfo.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QPoint>
#include <QRect>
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
class PresetCruiseHandler;
class QEvent;
class QLabel;
class QResizeEvent;
class RecordingFileHandler;
class SnapshotDialog;
class ViscaOipControl;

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
        StatusOff = 0,
        StatusUnavailable = 1,
        StatusConnecting = 2,
        StatusWrongAccount = 3,
        StatusUnauthorized = 4,
        StatusVideo = 5,
        StatusNoStream = 7
    };

    static constexpr int DefaultPageChangeIntervalMs = 100;
    static constexpr const char *NameStyleWhite = "color:#FFFFFF;background-color: #282828;";
    static constexpr const char *NameStyleRed = "color:#FF0000;background-color: #282828;";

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
    // Deletes the camera item of did and takes it out of the list (its tiles
    // are unbound through CameraItem::destroyNotify); false when there is none.
    bool deleteCameraItem(int did);

    // ---- status pictures and names ----
    void setCameraLabelStatusPic(CameraLabel *tile, QLabel *stateLabel, int code);
    void setCameraLabelStatusPicById(int did, int code);
    void updateCameraNameLabel(QLabel *nameLabel, PTZDevice device);
    void updateNameLabels();
    // The status a camera shows before any stream: 0 off, 1 NDI source or a
    // camera with a stream, 3 or 4 authorization, 7 no stream.
    static int defaultStatusOf(const PTZDevice &device);
    // ":/picture/Picture/<file>" (":/picture720p/Picture_720p/<file>" at 720)
    // of the code's picture in the layout; empty for codes without a picture.
    static QString statusPicturePath(int code, int layout);
    static QSize statusPictureSize(int layout);
    static int statusMargin(int code, int layout);
    static QString statusText(int code);

    // ---- selection ----
    int selectedCameraId();
    int currentCameraId();
    void selectCurrentLabel(int did);
    void selectShownCamera(int did);
    void clearLabelSelection();
    void selectOnlyDevice(int did);
    void exitFullView(int layout);

    // ---- for checks ----
    int layoutMode() const { return currentLayout; }
    int cameraPage() const { return currentCameraPage; }
    QList<CameraItem *> cameraItems() const { return cameraItemList; }
    DeviceList groupDevices() const { return groupDeviceList; }
    int externalOutputSetting() const { return externalOutput; }
    bool isScreenFull() const { return screenFull; }
    QList<CameraLabel *> allTiles() const { return allCameraLabels; }
    QList<CameraLabel *> fourTiles() const { return fourCameraLabels; }
    QList<QLabel *> fourNames() const { return fourNameLabels; }
    QList<QLabel *> fourStates() const { return fourStateLabels; }
    QList<CameraLabel *> sixteenTiles() const { return sixteenCameraLabels; }
    QList<QLabel *> sixteenNames() const { return sixteenNameLabels; }
    QList<QLabel *> sixteenStates() const { return sixteenStateLabels; }
    SnapshotDialog *snapshotDialog() const { return snapshotDlg; }
    AudioDeviceManager *audioDeviceManager() const { return audioDeviceMgr; }
    QThread *audioThread() { return &audioDeviceThread; }
    bool isStreamInfoTimerActive() const { return streamInfoTimer.isActive(); }
    // Test seams: the least time between two page turns, and the wait
    // between a stream failure and its retry.
    void setPageChangeInterval(int ms) { pageChangeIntervalMs = ms; }
    void setRetryDelay(int ms) { retryDelay = ms; }
    int getRetryDelay() const { return retryDelay; }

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

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildWidgetTree();
    void initCameraLabelLists();
    void connectTiles();
    void clearClickTrackOverlay();
    // Leaves the full views of the four and sixteen pages.
    void leaveFullViews();
    // The page size of the layout: 1, 4 or 16; 0 for any other layout.
    static int pageSize(int layout);
    CameraItem *itemById(int did) const;
    int itemIndexById(int did) const;
    // The tiles, name and state labels of the four or sixteen page.
    QList<CameraLabel *> gridTiles() const;
    QList<QLabel *> gridNames() const;
    QList<QLabel *> gridStates() const;
    CameraLabel *fullTile() const;
    QLabel *fullNameLabel() const;
    QStackedWidget *innerStack(int layout) const;
    // Streams of the page: the RTSP sessions and NDI receivers join these with
    // the stream code; until then a page holds no stream to let go.
    void releaseRtspStream();
    void releaseNDIStream();
    void releaseRtspSession(int did);

    // Wait between a stream failure and the retry (ms).
    int retryDelay = 10000;
    DataHandler *dataHandler = nullptr;
    bool screenFull = false;
    bool readyToClose = false;

    // The form's widgets.
    QWidget *oneViewPage = nullptr;
    QWidget *fourViewPage = nullptr;
    QWidget *sixteenViewPage = nullptr;
    QWidget *ndiViewPage = nullptr;
    QLabel *labelSingleCameraName = nullptr;
    CameraLabel *labelSingleCamera = nullptr;
    QLabel *labelSingleCameraState = nullptr;
    QLabel *labelClickTrack = nullptr;
    QStackedWidget *stackedWidget_4_channel = nullptr;
    QLabel *labelFourFullCameraName = nullptr;
    CameraLabel *labelFullInFour = nullptr;
    QStackedWidget *stackedWidget_16_channel = nullptr;
    QLabel *labelSixteenFullCameraName = nullptr;
    CameraLabel *labelFullInSixteen = nullptr;
    QLabel *labelSingleCameraNameNDI = nullptr;
    QLabel *labelClickTrackNDI = nullptr;
    CameraLabel *labelSingleCameraNDI = nullptr;
    QLabel *labelSingleCameraStateNDI = nullptr;
    SnapshotDialog *snapshotDlg = nullptr;
    QList<CameraLabel *> allCameraLabels;
    QList<CameraLabel *> fourCameraLabels;
    QList<QLabel *> fourNameLabels;
    QList<QLabel *> fourStateLabels;
    QList<CameraLabel *> sixteenCameraLabels;
    QList<QLabel *> sixteenNameLabels;
    QList<QLabel *> sixteenStateLabels;

    QList<CameraItem *> cameraItemList;
    DeviceList groupDeviceList;
    DBManager *dbManager = nullptr;
    // The page shown at construction; the main page sets its layout first.
    int currentLayout = SixteenLayout;
    int currentCameraPage = -1;
    int shownGroupId = 0;

    ViscaOipControl *viscaOipControl = nullptr;
    int panTiltSpeed = 9;
    uchar zoomSpeed = 3;
    uchar focusSpeed = 3;

    bool keepClickTrack = false;
    int shownVideoHeight = 0;
    QTimer *keepTriggerTimer = nullptr;
    QTimer overlayTimer;
    QList<ZoneInfo> clickTrackZones;
    bool keepSelected = false;

    DBUtil *dbUtil = nullptr;
    // Monotonic: a clock change must not block paging.
    QElapsedTimer lastPageChange;
    int pageChangeIntervalMs = DefaultPageChangeIntervalMs;
    int fourNameWidth = 710;
    int sixteenNameWidth = 355;
    bool loadFlag = true;
    Util viewUtil;

    AudioDeviceManager *audioDeviceMgr = nullptr;
    QThread audioDeviceThread;
    QTimer streamInfoTimer;
    int externalOutput = 0;

    QMutex imageMutex;
    QMutex sessionMutex;

    RecordingFileHandler *recordingFileHandler = nullptr;
    PresetCruiseHandler *presetCruiseHandler = nullptr;

    QElapsedTimer stayTimer;
    QString statPageName;

    // ---- Pending: operations the main page calls that the view's later work
    // (stream release and audio, selection and its statistics, the PTZ relay)
    // builds. Until then they stand in here (StackedWidgetViewPending.cpp): each
    // logs and records its call and does nothing else.
public:
    void setMuteEnable(bool mute);
    void releaseAllForLogout();
    void selectCameraLabel(CameraItem *item);
    void initStayTimeStat();
    void sendStayTimeStat();
    // For checks: the pending operations called, as "name(arguments)".
    QStringList pendingCalls() const { return pendingCallLog; }

public slots:
    void handleWMDeviceChange(qulonglong wParam, qlonglong lParam);
    void recallPresetValueByDid(ushort preset, int did);

private:
    void recordPendingCall(const QString &call);
    QStringList pendingCallLog;
};
