#pragma once

#include "PtzPanelForm.h"

#include <PTZAccount.h>
#include <PTZDevice.h>
#include <PTZGroup.h>

#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <functional>

class CameraItem;
class DataHandler;
class PTZControllerHandler;
class PtzControllerDispatch;
class PtzMicrophone;
class PtzPresetPanel;
class PtzTrackingPanel;
class PtzViewSelector;
class QWidget;
class RecordingHandler;
class StackedWidgetView;
class ViscaOipControl;

// The camera page's PTZ panel: camera selection, steering, zoom and focus,
// sound, with presets and cruises (PtzPresetPanel), tracking (PtzTrackingPanel),
// the microphone (PtzMicrophone), the serial controller's commands
// (PtzControllerDispatch) and the selectors, page and layout buttons
// (PtzViewSelector) as its parts. It drives the form's own widgets and the live
// view; the window owns both.
//
// Everything runs on the GUI thread. The panel acts on one camera at a time,
// the selected one; while none is selected the relays do nothing.
class PtzControlPanel : public QObject
{
    Q_OBJECT

public:
    // What the panel asks of the window it sits in.
    struct Host
    {
        std::function<bool()> isLogoutStarted;
        std::function<PTZAccount()> loginAccount;
        std::function<QList<PTZGroup>()> groupList;
        std::function<bool(int did, PTZDevice &out)> device;
        // A camera's NDI error code was stored: the window's caches and the bus.
        std::function<void(const PTZDevice &before, const PTZDevice &after)> ndiErrorStored;
        // The view's full view changed: the window hides or shows its panels.
        std::function<void(bool fullView)> showControlPanels;
        // The group selector moved to the group of that statistics name.
        std::function<void(const QString &name)> groupShown;
        std::function<RecordingHandler *()> recordingHandler; // may be null
    };
    // One view operation on the selected camera (a direction, zoom or focus start).
    using ViewAction = void (StackedWidgetView::*)(CameraItem *);
    // The camera's VISCA answers the panel follows.
    enum CameraReply
    {
        FocusModeReply,
        WhiteBalanceReply,
        ExposureReply,
        BackLightReply
    };

    // form: the window's widgets; window: the parent of the panel's dialogs.
    PtzControlPanel(Host host, const PtzPanelForm &form, StackedWidgetView *view, DataHandler *dataHandler,
                    PTZControllerHandler *controller, QWidget *window);
    ~PtzControlPanel() override;

    // ---- Life ----
    // The window's widgets go: nothing reaches them from the panel any more.
    void shutDown();
    // The VISCA sender for the panel's inquiries, and its replies (null: none).
    void attachVisca(ViscaOipControl *control);
    void detachViscaReplies();

    // ---- State ----
    CameraItem *selectedCamera() const { return selectedCameraItem; }
    QString selectedCameraAddress() const { return selectedCameraIP; }
    bool isAutoFocus() const { return autoFocus; }
    bool isWhiteBalanceAuto() const { return whiteBalanceAuto; }
    int exposureMode() const { return exposure; }
    PtzPresetPanel *presets() const { return presetPanel; }
    PtzMicrophone *microphone() const { return mic; }
    PtzControllerDispatch *controllerDispatch() const { return dispatch; }
    PtzTrackingPanel *tracking() const { return trackingPanel; }
    PtzViewSelector *viewSelector() const { return selector; }

public slots:
    // ---- Selection and camera pages ----
    void handleDeviceClicked(int uniqueId, bool isSelected, CameraItem *item);
    void setControlPanelCamera(bool enable, CameraItem *item);

    // ---- Steering, zoom, focus ----
    void relay(ViewAction action);
    void panTiltStop();
    void zoomEnd();
    void getZoomPosition();
    void focusContinue(ViewAction start);
    void focusEnd();
    void handleAutoFocus();
    void handleMouseWheelEvent(QPoint value);
    void handleSnapshot();
    // A VISCA answer of the camera at ip (focus: 2 auto, 3 manual).
    void handleCameraReply(const QString &ip, CameraReply kind, int mode);

    // ---- NDI errors ----
    void handleNDIErrorStateChange(int did, int errorCode);

private:
    // The buttons that act from press to release (steering, zoom, focus).
    QList<QPushButton *> holdButtons() const;
    void connectForm();
    void setNDIControlPanel(bool enableNDI);
    // The Snapshot button's tool tip: why it is grey on an NDI source, none otherwise.
    void showSnapshotReason(bool ndiSource);
    void setAutoFocusState(bool isAuto);
    void updateMuteButton();
    void stopWheelZoom();

    Host host;
    PtzPanelForm form;
    StackedWidgetView *view = nullptr;
    DataHandler *dataHandler = nullptr;
    PTZControllerHandler *controller = nullptr;
    QWidget *window = nullptr;
    ViscaOipControl *visca = nullptr;
    PtzPresetPanel *presetPanel = nullptr; // child of the panel
    PtzMicrophone *mic = nullptr;          // child of the panel
    PtzControllerDispatch *dispatch = nullptr; // child of the panel
    PtzTrackingPanel *trackingPanel = nullptr; // child of the panel
    PtzViewSelector *selector = nullptr;       // child of the panel
    CameraItem *selectedCameraItem = nullptr;
    QString selectedCameraIP;
    int lastClickedUid = -1;
    bool autoFocus = false;
    bool whiteBalanceAuto = false;
    int exposure = 255;
    bool backLightOn = false;
    bool isMute = true;
    QTimer wheelZoomTimer;
    // The last wheel statistics sent: camera and direction (1 in, -1 out, 0 none).
    int lastWheelDid = -1;
    int lastWheelDirection = -2;
    bool shutting = false;
};
