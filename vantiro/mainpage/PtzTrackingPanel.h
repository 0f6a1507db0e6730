#pragma once

#include "PtzPanelForm.h"

#include <QObject>
#include <QTimer>

#include <functional>

class CameraItem;
class QButtonGroup;
class StackedWidgetView;

// The tracking part of the PTZ panel: tracking on and off, the tracking mode,
// auto zoom, click track and the poll that keeps them in step with a tracking
// camera. It drives the form's tracking widgets and the live view.
//
// Everything runs on the GUI thread; it acts on the panel's selected camera
// and does nothing while none is selected.
class PtzTrackingPanel : public QObject
{
    Q_OBJECT

public:
    // What the tracking part asks of the panel it belongs to.
    struct Host
    {
        std::function<CameraItem *()> selectedCamera; // null: none
        std::function<int()> cameraLayout;            // 0 one camera, 1 four, 2 sixteen
    };

    PtzTrackingPanel(Host host, const PtzPanelForm &form, StackedWidgetView *view, QObject *parent = nullptr);
    ~PtzTrackingPanel() override;

    // The window's widgets go: nothing reaches them from here any more.
    void shutDown();
    bool isClickTrackOn() const { return clickTrackOn; }
    QTimer &trackingPollTimer() { return trackingPoll; }

    // The panel now acts on item (a camera that is no NDI source): its tracking
    // controls and state follow, and a tracking camera is polled.
    void followCamera(CameraItem *item);
    void stopPolling() { trackingPoll.stop(); }
    // No camera: no tracking, mode or auto-zoom button is checked, so that the
    // panel shows no state of a camera it no longer acts on.
    void clearStates();
    // An NDI source has no tracking: its controls and their box are hidden.
    void setControlsVisible(bool visible);

public slots:
    // 1 on, 2 off (the ids of the on and off buttons).
    void handleTrack(int id);
    // The serial controller's tracking command: the button follows, once.
    void setTracking(bool on);
    void handleClickTrackClicked();
    void resetClickTrack();

private:
    void handleGetTrack(int value);
    void setModeButtonsEnabled(bool enabled);
    void setClickTrackEnabled(bool enabled);
    bool clickTrackAllowed(const CameraItem *item) const;

    Host host;
    PtzPanelForm form;
    StackedWidgetView *view = nullptr;
    QButtonGroup *trackingGroup = nullptr;
    QButtonGroup *modeGroup = nullptr;
    QButtonGroup *autoZoomGroup = nullptr;
    bool clickTrackOn = false;
    QTimer trackingPoll;
    bool shutting = false;
};
