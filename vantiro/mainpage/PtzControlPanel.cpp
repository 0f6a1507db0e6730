// The PTZ control panel of the camera page: selection, steering, focus,
// tracking, sound and the mouse-wheel zoom.
//
// Every operation runs on the GUI thread. The panel acts on one camera at a
// time, selectedCameraItem; while none is selected the relays and the slots that
// need a camera do nothing.
#include "PtzControlPanel.h"

#include "PtzControllerDispatch.h"
#include "PtzMicrophone.h"
#include "PtzPresetPanel.h"
#include "PtzTrackingPanel.h"
#include "PtzViewSelector.h"

#include <AppLog.h>
#include <CameraItem.h>
#include <CustPushButton.h>
#include <DataHandler.h>
#include <GoogleAnalyticsManager.h>
#include <HoldButtonKeys.h>
#include <PTZControllerHandler.h>
#include <RecordingHandler.h>
#include <StackedWidgetView.h>
#include <Util.h>
#include <ViscaOipControl.h>
#include <WidgetUtil.h>

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace {

// The wheel zoom runs until this long passes without a further wheel step.
constexpr int wheelZoomStopMs = 500;
// The zoom position is asked for this long after a zoom stops.
constexpr int zoomPositionDelayMs = 100;
// One step of a held focus button: start, then stop this long after.
constexpr int focusPulseMs = 25;

} // namespace

// Builds the parts first, since connectForm() already hands the record button to the microphone
// part. The callbacks given to the parts read the selected camera, the VISCA control and the other
// parts when they are called, so they follow later changes and may name a part created further
// down.
PtzControlPanel::PtzControlPanel(Host host, const PtzPanelForm &form, StackedWidgetView *view,
                                 DataHandler *dataHandler, PTZControllerHandler *controller, QWidget *window)
    : QObject(window), host(std::move(host)), form(form), view(view), dataHandler(dataHandler),
      controller(controller), window(window)
{
    // 1. The parts: presets and cruises, microphone, the serial controller.
    PtzPresetPanel::Widgets presetWidgets;
    presetWidgets.previousPage = form.btnPresetPreviousPage;
    presetWidgets.presets = form.presetButtons;
    presetWidgets.nextPage = form.btnPresetNextPage;
    presetWidgets.savePresetEdit = form.lineEditSavePreset;
    presetWidgets.savePresetButton = form.btnSavePreset;
    presetWidgets.pointNumberEdit = form.lineEditPointNumber;
    presetWidgets.cruiseCombo = form.comboCruise;
    presetWidgets.cruiseSettingButton = form.btnCruiseSetting;
    // The callbacks write this->host because the plain name is the constructor's parameter, which
    // has already been moved from.
    presetPanel = new PtzPresetPanel(
        presetWidgets, view, window, [this] { return selectedCameraItem; },
        [this] { return this->host.loginAccount(); }, this);
    mic = new PtzMicrophone(
        form.btnRecord, window, [this] { return selectedCameraItem; },
        [this] { return this->host.recordingHandler(); }, this);
    PtzControllerDispatch::Host commands;
    commands.isLogoutStarted = [this] { return this->host.isLogoutStarted(); };
    commands.selectedCamera = [this](QString &ip, QString &model) {
        if (!selectedCameraItem)
            return false;
        ip = selectedCameraItem->device.cameraIP;
        model = selectedCameraItem->device.cameraModel;
        return true;
    };
    // An NDI source has no VISCA port: what the controller asks of it is not
    // sent to its host (the panel's own actions still reach it through the view).
    commands.viscaControl = [this]() -> ViscaOipControl * {
        // Also null until attachVisca() has set a control. The pointer is looked up at each call,
        // so a control attached later is found without rebuilding the dispatch.
        return selectedCameraItem && selectedCameraItem->device.isNdiSource() ? nullptr : visca;
    };
    commands.isAutoFocus = [this] { return autoFocus; };
    commands.toggleAutoFocus = [this] { handleAutoFocus(); };
    commands.focusStop = [this] { this->view->focusEnd(selectedCameraItem); };
    commands.focusOnePush = [this] { this->view->focusOnePushAF(selectedCameraItem); };
    commands.setTracking = [this](bool on) { trackingPanel->setTracking(on); };
    dispatch = new PtzControllerDispatch(std::move(commands), this);
    // Without a serial controller the panel still works: the dispatch is made but gets no
    // commands, and the replies to the controller are skipped by their own null tests.
    if (controller) {
        connect(controller, &PTZControllerHandler::replyControllerCmd, dispatch,
                &PtzControllerDispatch::handlePTZControllerCmd);
        connect(controller, &PTZControllerHandler::replyControllerCmdList, dispatch,
                &PtzControllerDispatch::handlePTZControllerCmdList);
    }

    PtzViewSelector::Host selectorHost;
    selectorHost.groupList = [this] { return this->host.groupList(); };
    selectorHost.groupShown = [this](const QString &name) { this->host.groupShown(name); };
    selectorHost.clearSelection = [this] { setControlPanelCamera(false, nullptr); };
    selector = new PtzViewSelector(std::move(selectorHost), form, view, dataHandler, this);

    PtzTrackingPanel::Host trackingHost;
    trackingHost.selectedCamera = [this] { return selectedCameraItem; };
    trackingHost.cameraLayout = [this] { return selector->cameraLayout(); };
    trackingPanel = new PtzTrackingPanel(std::move(trackingHost), form, view, this);

    // 2. Sound starts muted.
    isMute = true;
    updateMuteButton();
    view->setMuteEnable(true);

    // 3. The form's buttons and the view's notices.
    connectForm();
    // Each wheel step restarts this timer, so the zoom stops once, 500 ms after the last step:
    // steps at 0, 200 and 400 ms give one stop at 900 ms.
    wheelZoomTimer.setSingleShot(true);
    connect(&wheelZoomTimer, &QTimer::timeout, this, &PtzControlPanel::stopWheelZoom);
}

PtzControlPanel::~PtzControlPanel() = default;

void PtzControlPanel::connectForm()
{
    connect(form.btnMute, &QPushButton::clicked, this, [this] {
        isMute = !isMute;
        updateMuteButton();
        view->setMuteEnable(isMute);
        if (gaManager)
            gaManager->sendButtonClicked(
                QStringLiteral("Mute"),
                gaManager->appendStringParam(QString(), gaManager->GA_PARAM_STATUS,
                                             isMute ? QStringLiteral("Mute") : QStringLiteral("Sound")));
    });
    connect(view, &StackedWidgetView::clicked, this, &PtzControlPanel::handleDeviceClicked);
    connect(view, &StackedWidgetView::changeCameraLayout, this, [this] {
        setControlPanelCamera(false, nullptr);
        // With -1 the next click counts as a first one, and handleDeviceClicked() does not call
        // selectOnlyDevice() for it.
        lastClickedUid = -1;
    });
    connect(view, &StackedWidgetView::selectedDeviceOffline, this,
            [this] { setControlPanelCamera(false, nullptr); });
    connect(view, &StackedWidgetView::snapshotFinished, this, [this] { form.btnSnapshot->setEnabled(true); });
    connect(view, &StackedWidgetView::emitNDIError, this, &PtzControlPanel::handleNDIErrorStateChange);
    connect(view, &StackedWidgetView::emitMouseWheelEvent, this, &PtzControlPanel::handleMouseWheelEvent);
    // The view's double click toggles its full view: the window's panels follow.
    connect(view, &StackedWidgetView::emitDoubleClicked, this,
            [this] { host.showControlPanels(view->isScreenFull()); });
    connect(form.btnSnapshot, &QPushButton::clicked, this, &PtzControlPanel::handleSnapshot);
    // The order must match form.directionButtons, as the two lists are paired by index: up-left is
    // 0, down-right is 7 and home is 8. Moving an entry in one list alone would steer the camera
    // the wrong way.
    const QList<ViewAction> pad = {&StackedWidgetView::panTiltUpLeftStart,   &StackedWidgetView::panTiltUpStart,
                                   &StackedWidgetView::panTiltUpRightStart,  &StackedWidgetView::panTiltLeftStart,
                                   &StackedWidgetView::panTiltRightStart,    &StackedWidgetView::panTiltDownLeftStart,
                                   &StackedWidgetView::panTiltDownStart,     &StackedWidgetView::panTiltDownRightStart,
                                   &StackedWidgetView::panTiltHomeStart};
    for (int i = 0; i < pad.size() && i < form.directionButtons.size(); ++i) {
        // Copied for the capture: pad is gone once this method returns, while the lambda runs at
        // each later press.
        const ViewAction action = pad.at(i);
        connect(form.directionButtons.at(i), &QPushButton::pressed, this, [this, action] { relay(action); });
        connect(form.directionButtons.at(i), &QPushButton::released, this, &PtzControlPanel::panTiltStop);
    }
    // Held by Space or Return they move until the key comes up, as under the mouse.
    for (QPushButton *button : holdButtons())
        HoldButtonKeys::attach(button);
    connect(form.btnIncZoom, &QPushButton::pressed, this, [this] { relay(&StackedWidgetView::zoomInStart); });
    connect(form.btnDecZoom, &QPushButton::pressed, this, [this] { relay(&StackedWidgetView::zoomOutStart); });
    connect(form.btnIncZoom, &QPushButton::released, this, &PtzControlPanel::zoomEnd);
    connect(form.btnDecZoom, &QPushButton::released, this, &PtzControlPanel::zoomEnd);
    connect(form.btnAutoFocus, &QPushButton::clicked, this, &PtzControlPanel::handleAutoFocus);
    connect(form.btnIncFocus, &QPushButton::pressed, this, [this] { relay(&StackedWidgetView::focusFarStart); });
    // A press starts the focus move and the release ends it. Each long-press notice in between
    // sends a further start, with its own stop 25 ms later through focusContinue().
    connect(form.btnIncFocus, &CustPushButton::onBtnLongPressed, this,
            [this] { focusContinue(&StackedWidgetView::focusFarStart); });
    connect(form.btnIncFocus, &QPushButton::released, this, &PtzControlPanel::focusEnd);
    connect(form.btnDecFocus, &QPushButton::pressed, this, [this] { relay(&StackedWidgetView::focusNearStart); });
    connect(form.btnDecFocus, &CustPushButton::onBtnLongPressed, this,
            [this] { focusContinue(&StackedWidgetView::focusNearStart); });
    connect(form.btnDecFocus, &QPushButton::released, this, &PtzControlPanel::focusEnd);
    // The speed buttons just move the slider; its valueChanged signal then carries the speed to
    // the view. At the maximum or minimum the value stays the same, so no signal is emitted and
    // nothing is sent.
    const auto incSpeed = [this] {
        form.sliderSpeed->setValue(qMin(form.sliderSpeed->value() + 1, form.sliderSpeed->maximum()));
    };
    const auto decSpeed = [this] {
        form.sliderSpeed->setValue(qMax(form.sliderSpeed->value() - 1, form.sliderSpeed->minimum()));
    };
    connect(form.btnIncSpeed, &QPushButton::clicked, this, incSpeed);
    connect(form.btnIncSpeed, &CustPushButton::onBtnLongPressed, this, incSpeed);
    connect(form.btnDecSpeed, &QPushButton::clicked, this, decSpeed);
    connect(form.btnDecSpeed, &CustPushButton::onBtnLongPressed, this, decSpeed);
    connect(form.sliderSpeed, &QSlider::valueChanged, this, [this](int val) {
        if (selectedCameraItem)
            view->setPanTiltSpeed(val, selectedCameraItem);
    });
    connect(form.btnRecord, &QPushButton::pressed, mic, &PtzMicrophone::startRecording);
    connect(form.btnRecord, &QPushButton::released, mic, &PtzMicrophone::stopRecording);
    connect(form.btnRecSetting, &QPushButton::clicked, mic, &PtzMicrophone::openRecordSetting);
}

void PtzControlPanel::shutDown()
{
    // Set first: handleDeviceClicked() and getZoomPosition() test it, so a late click notice or a
    // 100 ms timer still running does nothing.
    shutting = true;
    trackingPanel->shutDown();
    wheelZoomTimer.stop();
    // The controller's commands go straight to the dispatch and the VISCA replies to the panel, so
    // both receivers are cut from both senders. Either sender may be null.
    for (QObject *sender : {static_cast<QObject *>(controller), static_cast<QObject *>(visca)}) {
        if (sender) {
            disconnect(sender, nullptr, this, nullptr);
            disconnect(sender, nullptr, dispatch, nullptr);
        }
    }
    // Disconnecting does not take back queued calls already posted to the panel; they are removed
    // here. Events of other types stay in the queue.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
}

// ======== VISCA ========

void PtzControlPanel::attachVisca(ViscaOipControl *control)
{
    // The old control is let go before the pointer changes, because detachViscaReplies() works on
    // the stored one. It also keeps a control attached twice from delivering each reply twice.
    // Passing null just detaches.
    detachViscaReplies();
    visca = control;
    if (!visca)
        return;
    connect(visca, &ViscaOipControl::viscaOipControlInquiryCmdFocusModeReply, this,
            [this](QString ip, int mode) { handleCameraReply(ip, FocusModeReply, mode); });
    connect(visca, &ViscaOipControl::viscaOipControlInquiryCmdWhiteBalanceModeReply, this,
            [this](QString ip, int mode) { handleCameraReply(ip, WhiteBalanceReply, mode); });
    connect(visca, &ViscaOipControl::viscaOipControlInquiryCmdExposureModeReply, this,
            [this](QString ip, int mode) { handleCameraReply(ip, ExposureReply, mode); });
    connect(visca, &ViscaOipControl::viscaOipControlInquiryCmdBackLightModeReply, this,
            [this](QString ip, int mode) { handleCameraReply(ip, BackLightReply, mode); });
}

void PtzControlPanel::detachViscaReplies()
{
    if (visca)
        disconnect(visca, nullptr, this, nullptr);
}

void PtzControlPanel::handleCameraReply(const QString &ip, CameraReply kind, int mode)
{
    // Replies are told apart by address alone, and one may arrive after the selection has moved
    // on. It changes the panel's state only if it comes from the selected camera while the
    // controls are enabled.
    const bool mine = selectedCameraItem && form.frameControl->isEnabled() &&
                      PtzControllerDispatch::sameAddress(ip, selectedCameraIP);
    switch (kind) {
    // Mode 2 means auto and 3 means manual; another value leaves the state as it was.
    case FocusModeReply:
        if (mine && mode == 2)
            setAutoFocusState(true);
        else if (mine && mode == 3)
            setAutoFocusState(false);
        break;
    case WhiteBalanceReply:
        if (mine)
            whiteBalanceAuto = mode == 0 || mode == 4;
        // The controller is answered even if the reply came from another camera. It then gets the
        // value kept from the last reply that did match, not the one that has just arrived.
        if (selectedCameraItem && controller)
            controller->replyWhiteBalanceMode(whiteBalanceAuto);
        break;
    case ExposureReply:
        if (mine)
            exposure = mode;
        if (selectedCameraItem && controller)
            controller->replyExposureMode(exposure);
        break;
    case BackLightReply:
        // Kept in the panel and, unlike the two cases above, not passed on to the controller.
        if (mine)
            backLightOn = mode == 2;
        break;
    }
}

// ======== Selection ========

void PtzControlPanel::handleDeviceClicked(int uniqueId, bool isSelected, CameraItem *item)
{
    if (shutting)
        return;
    // Needed when the click moves from one view to another: after uid 5, a click on uid 3 leaves 3
    // as the one selected. A first click, or a second one on the same view, skips this.
    if (lastClickedUid >= 0 && lastClickedUid != uniqueId)
        view->selectOnlyDevice(uniqueId);
    // Started before the camera is taken over, yet it fires from the event loop after this method
    // has returned, so it asks the address that setControlPanelCamera() stores below.
    if (isSelected)
        QTimer::singleShot(zoomPositionDelayMs, this, &PtzControlPanel::getZoomPosition);
    // This must come before setControlPanelCamera(): for an NDI source it enables the whole frame
    // whether or not the click selected it, and the next call then sets the controls by the
    // selection.
    setNDIControlPanel(item && item->device.isNdiSource());
    setControlPanelCamera(isSelected && item, item);
    lastClickedUid = uniqueId;
}

// Takes a camera over, or lets the present one go when enable is false or item is null. Clicks,
// layout changes, an offline notice and the view selector all come through here. The steps that
// stop a movement run while selectedCameraItem is still the old camera; after the switch their
// stops would go to the new one or to none.
void PtzControlPanel::setControlPanelCamera(bool enable, CameraItem *item)
{
    // From here on enable implies an item, which the later uses of item rely on.
    if (!item)
        enable = false;
    appLog(7, QStringLiteral("DialogMainPage::setControlPanelCamera ; enable = %1 ; did = %2")
                  .arg(int(enable))
                  .arg(enable ? item->device.did : 0));
    // 1. The microphone needs a camera and an input device.
    RecordingHandler *recording = host.recordingHandler();
    form.btnRecord->setEnabled(enable && recording && recording->audioDeviceInfo);

    // 2. A running wheel zoom of the camera left behind ends now.
    if (wheelZoomTimer.isActive())
        stopWheelZoom();

    // 3. The camera, and its cruise switch. A button a key holds down lets
    // go first, so that its stop reaches the camera it moved. The tracking
    // buttons show the state of no camera until this one answers.
    if (!enable || item != selectedCameraItem) {
        // Choosing the same camera again skips this, so a button held at that moment keeps moving
        // it and the tracking states stay shown.
        for (QPushButton *button : holdButtons())
            HoldButtonKeys::letGo(button);
        trackingPanel->clearStates();
    }
    if (enable) {
        selectedCameraItem = item;
        presetPanel->showCruiseOf(item->device.did);
    } else {
        // With the address empty, a getZoomPosition() still waiting for its timer returns without
        // asking.
        selectedCameraIP.clear();
        selectedCameraItem = nullptr;
        trackingPanel->resetClickTrack();
        presetPanel->showNoCamera();
    }

    // 4. The panel's controls follow; the poll stops until a tracking camera asks for it.
    WidgetUtil::forEachChild(form.frameControl, [enable](QWidget *child) { child->setEnabled(enable); });
    trackingPanel->stopPolling();
    showSnapshotReason(enable && item->device.isNdiSource());
    if (!enable)
        return;

    // 5. Address, the camera's own preset page and "Go to" number, focus
    // buttons and the camera's state.
    selectedCameraIP = item->device.cameraIP;
    presetPanel->showCameraPresets(item->device.did);
    // The step above enabled all controls, so the manual focus buttons are greyed again while auto
    // focus is on. autoFocus is still the last known state here; the camera's answer to the focus
    // inquiry corrects it.
    form.btnDecFocus->setEnabled(!autoFocus);
    form.btnIncFocus->setEnabled(!autoFocus);
    // An NDI source is done at this point: it gets no VISCA inquiries and no followCamera(), so
    // the polling stopped above stays off.
    if (item->device.isNdiSource()) {
        form.btnHome->setEnabled(false);
        form.btnSnapshot->setEnabled(false);
        return;
    }
    if (visca) {
        // The answers arrive later in handleCameraReply(), which compares their address with
        // selectedCameraIP; that is why the address is stored before anything is asked.
        visca->viscaOipControlInquiryCmdFocus(selectedCameraIP, 0);
        visca->viscaOipControlInquiryCmdWhiteBalance(selectedCameraIP, 0);
        visca->viscaOipControlInquiryCmdExposure(selectedCameraIP, 0);
    }
    trackingPanel->followCamera(item);
    // The split pages do not show such a camera, so there is no picture to keep.
    if (!item->isFamily(0) && item->isFamily(1) && !item->isShownInSplitView)
        form.btnSnapshot->setEnabled(false);
}

// Switches the panel between an NDI source and other cameras. The call with false matters too: it
// brings back the home and snapshot buttons and the tracking controls that an earlier NDI source
// had greyed or hidden.
void PtzControlPanel::setNDIControlPanel(bool enableNDI)
{
    if (enableNDI) {
        WidgetUtil::forEachChild(form.frameControl, [](QWidget *child) { child->setEnabled(true); });
        presetPanel->numberPresetButtons();
    }
    form.btnHome->setEnabled(!enableNDI);
    form.btnSnapshot->setEnabled(!enableNDI);
    showSnapshotReason(enableNDI);
    trackingPanel->setControlsVisible(!enableNDI);
}

// For a camera that is not an NDI source the text is empty, which removes a reason left by an
// earlier one.
void PtzControlPanel::showSnapshotReason(bool ndiSource)
{
    // A greyed button says why: the picture is taken by the camera's own web
    // interface, which an NDI source does not have.
    form.btnSnapshot->setToolTip(
        ndiSource ? QCoreApplication::translate("DialogMainPage",
                                                "An NDI source cannot take snapshots: a snapshot is taken by "
                                                "the camera's own web interface.")
                  : QString());
}

// ======== Steering, zoom, focus ========

void PtzControlPanel::relay(ViewAction action)
{
    // The camera is read at the moment of the press or release, not when the button was connected,
    // so one set of connections serves whichever camera is selected. A release that comes after
    // the selection has gone sends nothing.
    if (selectedCameraItem)
        (view->*action)(selectedCameraItem);
}

QList<QPushButton *> PtzControlPanel::holdButtons() const
{
    // A button that moves the camera while held belongs in this list. It is used twice: to attach
    // the key handling at set-up, and to let held buttons go when the camera changes.
    return form.directionButtons +
           QList<QPushButton *>{form.btnIncZoom, form.btnDecZoom, form.btnIncFocus, form.btnDecFocus};
}

void PtzControlPanel::panTiltStop()
{
    relay(&StackedWidgetView::panTiltStop);
}

void PtzControlPanel::zoomEnd()
{
    if (!selectedCameraItem)
        return;
    view->zoomEnd(selectedCameraItem);
    // The address is read when the timer fires. If another camera is selected within the 100 ms,
    // that one is asked instead.
    QTimer::singleShot(zoomPositionDelayMs, this, &PtzControlPanel::getZoomPosition);
}

void PtzControlPanel::getZoomPosition()
{
    // The position is asked so that the camera reports where it stopped; the
    // panel shows nothing of it. An NDI source speaks no VISCA (its zoom goes
    // through Lumavex) and is not asked.
    if (shutting || selectedCameraIP.isEmpty() || !visca ||
        (selectedCameraItem && selectedCameraItem->device.isNdiSource()))
        return;
    visca->viscaOipControlInquiryCmdZoom(selectedCameraIP, 0);
}

void PtzControlPanel::focusContinue(ViewAction start)
{
    if (!selectedCameraItem)
        return;
    // One notice makes one short focus step: a start now and a stop 25 ms later. If the selection
    // goes in between, relay() drops the stop.
    relay(start);
    QTimer::singleShot(focusPulseMs, this, &PtzControlPanel::focusEnd);
}

void PtzControlPanel::focusEnd()
{
    relay(&StackedWidgetView::focusEnd);
}

void PtzControlPanel::handleAutoFocus()
{
    if (!selectedCameraItem)
        return;
    // This flips autoFocus, so the test below reads the new value: from manual, false becomes true
    // and focusAuto() is sent. The buttons change at once, without waiting for the camera to
    // confirm.
    setAutoFocusState(!autoFocus);
    if (autoFocus)
        view->focusAuto(selectedCameraItem);
    else
        view->focusManual(selectedCameraItem);
}

void PtzControlPanel::setAutoFocusState(bool isAuto)
{
    // Shared by the button, the controller's toggle and the camera's own reply. It sends no
    // command to the camera, since a reply would otherwise cause a new command; the sending is
    // left to handleAutoFocus().
    autoFocus = isAuto;
    form.btnDecFocus->setEnabled(!isAuto);
    form.btnIncFocus->setEnabled(!isAuto);
    form.btnAutoFocus->setStyleSheet(PtzPanelForm::toggleStyle(isAuto));
    if (selectedCameraItem && controller)
        controller->replyFocusMode(isAuto);
}

void PtzControlPanel::handleMouseWheelEvent(QPoint value)
{
    if (!selectedCameraItem)
        return;
    // 1. The zoom.
    int direction = 0;
    QString label;
    QString eventName;
    // Each step sends the start again. A change of direction within the 500 ms sends the opposite
    // start with no stop between the two.
    if (value.y() > 0) {
        direction = 1;
        view->zoomInStart(selectedCameraItem);
        label = QStringLiteral("MouseWheelZoomIn");
        eventName = QStringLiteral("Mouse_Wheel_Zoom_In");
    } else if (value.y() < 0) {
        direction = -1;
        view->zoomOutStart(selectedCameraItem);
        label = QStringLiteral("MouseWheelZoomOut");
        eventName = QStringLiteral("Mouse_Wheel_Zoom_Out");
    }
    // 2. One statistics event per camera and direction.
    const int did = selectedCameraItem->device.did;
    // Ten steps inward on one camera send one event. The first step outward sends a second, and
    // turning inward again a third, because just the last camera and direction are remembered.
    if (did != lastWheelDid || direction != lastWheelDirection) {
        if (gaManager)
            gaManager->sendCustomEvent(eventName, label,
                                       gaManager->appendStringParam(QString(), gaManager->GA_PARAM_MODEL_NAME,
                                                                    selectedCameraItem->device.cameraModel));
        lastWheelDid = did;
        lastWheelDirection = direction;
    }
    // 3. The stop follows the last step.
    wheelZoomTimer.start(wheelZoomStopMs);
}

void PtzControlPanel::stopWheelZoom()
{
    // Reached from the timer, or from setControlPanelCamera() before it changes the camera, so the
    // stop goes to the camera that was zooming.
    if (selectedCameraItem)
        view->zoomEnd(selectedCameraItem);
    QTimer::singleShot(zoomPositionDelayMs, this, &PtzControlPanel::getZoomPosition);
    // Matters for the direct call, where the timer is still running and would send a second stop
    // later; after a time-out it has already ended.
    wheelZoomTimer.stop();
}

// ======== Snapshot, sound ========

void PtzControlPanel::handleSnapshot()
{
    if (!selectedCameraItem)
        return;
    // Stays greyed until the view emits snapshotFinished, so a second click cannot ask for another
    // picture while one is being taken.
    form.btnSnapshot->setEnabled(false);
    appLog(4, QStringLiteral("handleSnapshot()"));
    view->doSnapshot();
}

// The picture shows the present state, not what the next click would do, so callers change isMute
// before they call this.
void PtzControlPanel::updateMuteButton()
{
    PtzPanelForm::ensurePictures();
    form.btnMute->setText(QString());
    form.btnMute->setStyleSheet(QStringLiteral("QPushButton{border-image:url(%1%2);border:none;}")
                                    .arg(PtzPanelForm::pictureRoot(), isMute ? QStringLiteral("mute_normal.png")
                                                               : QStringLiteral("sound_on_normal.png")));
}

// ======== NDI error state ========

void PtzControlPanel::handleNDIErrorStateChange(int did, int errorCode)
{
    PTZDevice before;
    // An unknown device, or a code equal to the stored one, ends here, so the same error reported
    // again causes no further database write.
    if (!host.device(did, before) || before.ndiErrorCode == errorCode)
        return;
    // The database comes first: the host hears of the new code after it has been stored. Without a
    // data handler, or when the write fails, the host is told nothing.
    if (!dataHandler || !dataHandler->updatePTZDeviceNDIErrorCode(did, errorCode)) {
        appLog(2, QStringLiteral("%1 %2 updatePTZDeviceNDIErrorCode fail")
                      .arg(QStringLiteral("DialogMainPage::handleNDIErrorStateChange"))
                      .arg(did));
        return;
    }
    // Changed on a copy, so that the host receives the state before and after and can compare
    // them.
    PTZDevice after = before;
    after.ndiErrorCode = errorCode;
    host.ndiErrorStored(before, after);
}
