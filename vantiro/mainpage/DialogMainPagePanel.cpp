// The PTZ control panel of the camera page: selection, steering, presets, tracking,
// layouts, selectors, microphone and the serial controller's commands.
//
// Every operation runs on the GUI thread. The panel acts on one camera at a
// time, selectedCameraItem; while none is selected the relays and the slots that
// need a camera do nothing.
#include "DialogMainPage.h"

#include <AppGlobals.h>
#include <AppLog.h>
#include <CameraComboBox.h>
#include <CustPushButton.h>
#include <CustomLineEditText.h>
#include <DataHandler.h>
#include <DialogCruiseManagement.h>
#include <DialogCruiseSetting.h>
#include <GoogleAnalyticsManager.h>
#include <MicRecordingDialog.h>
#include <PTZControllerCmd.h>
#include <PTZControllerHandler.h>
#include <PresetCruiseHandler.h>
#include <RecordSettingDialog.h>
#include <RecordingFileHandler.h>
#include <RecordingHandler.h>
#include <StackedWidgetView.h>
#include <ViscaOipControl.h>
#include <WidgetUtil.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace {

// Used for both the auto focus and the click track button: blue while the function is on. The
// disabled rule equals the one in the off style, so a disabled button does not show whether its
// function is on.
const char *const autoFocusOnStyle =
    "QPushButton{border-radius:5px;border:none;background-color: #0599ff;color:#ffffff;}"
    "                                         "
    "QPushButton:disabled{border-radius:5px;border:none;background-color: #464646;color:#787878;}";
// Differs from the on style in the enabled background alone; a change to the disabled rule belongs
// in both texts.
const char *const autoFocusOffStyle =
    "QPushButton{border-radius:5px;border:none;background-color: #464646;color:#ffffff;}"
    "                                         "
    "QPushButton:disabled{border-radius:5px;border:none;background-color: #464646;color:#787878;}";

// The wheel zoom runs until this long passes without a further wheel step.
constexpr int wheelZoomStopMs = 500;
// The zoom position is asked for this long after a zoom stops.
constexpr int zoomPositionDelayMs = 100;
// One step of a held focus button: start, then stop this long after.
constexpr int focusPulseMs = 25;
// Highest preset number that may be stored. clampSavePresetText cuts the typed text to it and
// savePreset tests it again before sending.
constexpr int maxPreset = 255;

// The last wheel statistics sent: camera and direction (1 in, -1 out, 0 none);
// at start no camera and no direction.
int lastWheelDid = -1;
// -2 equals none of the three directions, so the first wheel step after the start counts as a
// change and is reported.
int lastWheelDirection = -2;

// The serial controller's zoom memory: a zoom command that repeats the last
// one (same camera, same direction, same speed) before a stop is not sent again.
struct ControllerZoomMemory
{
    // False means that nothing is remembered: the next zoom command is sent whatever its address,
    // direction and speed.
    bool valid = false;
    QString ip;
    int code = 0;
    int speed = 0;
};
// One memory for all cameras, held in the file. Its ip is the result of addressKey, so two
// spellings of one address count as the same camera.
ControllerZoomMemory controllerZoom;
// Thins out the controller's log: one line per hundred commands.
int controllerCallCount = 0;

// Addresses compared as the transport sends to them ("192.168.001.005" is
// "192.168.1.5"); texts that are no dotted quad are compared as they stand.
QString addressKey(const QString &ip)
{
    // An empty result of normalizeIP is taken as "no dotted quad"; the trimmed text then serves as
    // the key.
    const QString normal = Util::normalizeIP(ip.trimmed());
    return normal.isEmpty() ? ip.trimmed() : normal;
}

bool sameAddress(const QString &a, const QString &b)
{
    // An empty address matches nothing, not even another empty one. So once the selection has
    // cleared selectedCameraIP, late replies no longer match.
    return !a.isEmpty() && !b.isEmpty() && addressKey(a) == addressKey(b);
}

// The decimal number in text, or fallback when it is none.
int numberOr(const QString &text, int fallback)
{
    // toInt also fails on an empty text and on a number too large for int, so both give the
    // fallback, as letters do.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

QString pictureRoot()
{
    // Both roots end in a slash, so callers append the bare file name.
    return appResolution == 1080 ? QStringLiteral(":/picture/Picture/")
                                 : QStringLiteral(":/picture720p/Picture_720p/");
}

// text, or its shortest prefix that is too wide for width less 50 px, without
// its last character, followed by "...".
QString elidedForCombo(const QFontMetrics &metrics, const QString &text, int comboWidth)
{
    // Negative for a box narrower than 50 px; a text that is not empty then shrinks to "..."
    // alone.
    const int room = comboWidth - 50;
    if (metrics.horizontalAdvance(text) <= room)
        return text;
    // Grows the prefix one character at a time. If five characters fit and six do not, the loop
    // stops at n = 6 and returns the first five plus the dots. The dots are not measured; they use
    // part of the 50 px held back.
    for (int n = 1; n <= text.size(); ++n) {
        if (metrics.horizontalAdvance(text.left(n)) > room)
            return text.left(n - 1) + QStringLiteral("...");
    }
    // Reached just for an empty text in a box narrower than 50 px. For any other text the full
    // length has already failed the first test, so the loop returns at its last step at the
    // latest.
    return text;
}

} // namespace

// The panel's pictures live in a resource file of the static library.
static void ensurePanelResources()
{
    // A local static is initialised once, at the first call, so the callers can invoke this before
    // each use of a picture at no cost.
    static const bool loaded = [] {
        // The macro declares a function where it stands and must not be used inside a namespace.
        // That is why this function is a plain static one and not part of the unnamed namespace
        // above.
        Q_INIT_RESOURCE(mainpagepanel);
        return true;
    }();
    Q_UNUSED(loaded)
}

// ======== Selection ========

void DialogMainPage::handleDeviceClicked(int uniqueId, bool isSelected, CameraItem *item)
{
    // Clicks that arrive while the page is being taken down are dropped before they touch the view
    // or the panel.
    if (tearingDown)
        return;
    // A click on another camera than the last one leaves that camera as the single selected one.
    // With lastClickedUid at -1 there is no earlier click to undo, so the call is left out.
    if (lastClickedUid >= 0 && lastClickedUid != uniqueId)
        stackedWidgetView->selectOnlyDevice(uniqueId);
    // The timer fires from the event loop, after this method has returned. By then
    // setControlPanelCamera has stored the new address that getZoomPosition needs.
    if (isSelected)
        QTimer::singleShot(zoomPositionDelayMs, this, &DialogMainPage::getZoomPosition);
    // Must come before setControlPanelCamera: for an NDI source it enables all the controls, and
    // for other cameras it enables home and snapshot. The next call then sets them by the real
    // selection, so a click that deselects a camera ends with a disabled panel.
    setNDIControlPanel(item && item->device.isNdiSource());
    setControlPanelCamera(isSelected && item, item);
    lastClickedUid = uniqueId;
}

// Makes item the panel's camera, or clears the selection when enable is false or item is null. The
// order of the steps matters: a running zoom is stopped on the old camera, then the pointer
// changes, then all controls are switched together, and last they are narrowed to what the new
// camera can do.
void DialogMainPage::setControlPanelCamera(bool enable, CameraItem *item)
{
    // From here on enable being true implies a valid item, which the uses of item->device below
    // rely on.
    if (!item)
        enable = false;
    appLog(7, QStringLiteral("DialogMainPage::setControlPanelCamera ; enable = %1 ; did = %2")
                  .arg(int(enable))
                  .arg(enable ? item->device.did : 0));
    // 1. The microphone needs a camera and an input device.
    btnRecord->setEnabled(enable && recordingHandler && recordingHandler->audioDeviceInfo);

    // 2. A running wheel zoom of the camera left behind ends now.
    if (wheelZoomTimer.isActive()) {
        // selectedCameraItem is still the old camera here. After step 3 the stop would go to the
        // new camera, or to none, and the old one would keep zooming.
        if (selectedCameraItem)
            stackedWidgetView->zoomEnd(selectedCameraItem);
        QTimer::singleShot(zoomPositionDelayMs, this, &DialogMainPage::getZoomPosition);
        wheelZoomTimer.stop();
        // handleMouseWheelEvent connects anew whenever it finds the timer idle. Left connected,
        // the old handler would run next to the new one and send the stop twice.
        disconnect(wheelZoomConnection);
    }

    // 3. The camera, and its cruise switch.
    if (enable) {
        selectedCameraItem = item;
        // Entry 0 of the cruise box means on and entry 1 off; a camera without a cruise record
        // shows off. handleCruiseActivated reads the box with the same meaning.
        if (presetCruiseHandler) {
            PresetCruiseInfo record;
            const bool found = presetCruiseHandler->getCruiseData(item->device.did, record);
            comboCruise->setCurrentIndex(found && record.enable ? 0 : 1);
        }
    } else {
        // With the address empty, reply handlers find no match and a pending getZoomPosition
        // returns without asking.
        selectedCameraIP.clear();
        selectedCameraItem = nullptr;
        // Works without a selected camera, since it addresses the view alone, and it does nothing
        // when click track is off.
        resetClickTrack();
    }

    // 4. The panel's controls follow; the poll stops until a tracking camera asks for it.
    for (QWidget *child : frameControl->findChildren<QWidget *>())
        child->setEnabled(enable);
    trackingPollTimer.stop();
    if (!enable)
        return;

    // 5. Address, preset page (kept), focus buttons and the camera's state.
    selectedCameraIP = item->device.cameraIP;
    // The address is stored before this point and before the queries below, because the reply
    // handlers accept nothing but the address in selectedCameraIP. The 0 stands where
    // setPresetPageByNumber passes a button position from 1 to 16.
    drawPresetPage(0);
    // Step 4 enabled all the controls, so the manual focus buttons are narrowed again by the last
    // known focus state. The answer to the focus query can correct that state later.
    btnDecFocus->setEnabled(!isAutoFocus);
    btnIncFocus->setEnabled(!isAutoFocus);
    // An NDI source gets neither the queries nor the tracking poll: the method ends here with the
    // timer stopped.
    if (item->device.isNdiSource()) {
        btnHome->setEnabled(false);
        btnSnapshot->setEnabled(false);
        return;
    }
    if (viscaOipControl) {
        viscaOipControl->viscaOipControlInquiryCmdFocus(selectedCameraIP, 0);
        viscaOipControl->viscaOipControlInquiryCmdWhiteBalance(selectedCameraIP, 0);
        viscaOipControl->viscaOipControlInquiryCmdExposure(selectedCameraIP, 0);
    }
    const QList<QWidget *> modeButtons = {radioButtonWideArea, radioButtonSegment, radioButtonHybird,
                                          radioButtonAutoZoomOn, radioButtonAutoZoomOff};
    // Click track stays disabled until handleGetTrack hears that tracking is on, or the user turns
    // it on through handleTrack.
    labelClickTrackIcon->setEnabled(false);
    btnClickTrack->setEnabled(false);
    // Family 0 is asked through getSmartShoot instead of getTrack and has no mode or auto zoom
    // choice. It is asked once here; the poll is not started for it.
    if (item->isFamily(0)) {
        for (QWidget *button : modeButtons)
            button->setEnabled(false);
        stackedWidgetView->getSmartShoot();
        return;
    }
    stackedWidgetView->getTrack();
    // Started before the test for family 1, so those cameras are polled as well even though their
    // mode buttons are disabled.
    trackingPollTimer.start(trackingPollInterval);
    if (item->isFamily(1)) {
        for (QWidget *button : modeButtons)
            button->setEnabled(false);
        // The split pages do not show such a camera, so there is no picture to keep.
        if (!item->isShownInSplitView)
            btnSnapshot->setEnabled(false);
        return;
    }
    stackedWidgetView->getMode();
    stackedWidgetView->getAutoZoom();
}

// Repeats the selection's queries so that the radio buttons follow changes made elsewhere. The
// timer is started by setControlPanelCamera for cameras that are neither NDI sources nor of family
// 0.
void DialogMainPage::pollTrackingState()
{
    if (!selectedCameraItem || tearingDown)
        return;
    stackedWidgetView->getTrack();
    stackedWidgetView->getMode();
    stackedWidgetView->getAutoZoom();
}

// Adapts the panel to the kind of camera, not to whether one is selected. It also enables
// controls, so setControlPanelCamera has to run after it to set the final state.
void DialogMainPage::setNDIControlPanel(bool enableNDI)
{
    if (enableNDI) {
        for (QWidget *child : frameControl->findChildren<QWidget *>())
            child->setEnabled(true);
        // Buttons count from 1 and presets from 0, with 16 to a page: the first button shows 0 on
        // page 1 and 16 on page 2.
        for (int n = 1; n <= presetButtons.size(); ++n)
            presetButtons.at(n - 1)->setText(QString::number((currentPresetPage - 1) * 16 + n - 1));
    }
    btnHome->setEnabled(!enableNDI);
    btnSnapshot->setEnabled(!enableNDI);
    const QList<QWidget *> tracking = {labelTrackingControl,
                                       labelTracking,
                                       radioButtonTrackingOn,
                                       radioButtonTrackingOff,
                                       labelMode,
                                       radioButtonWideArea,
                                       radioButtonSegment,
                                       radioButtonHybird,
                                       labelAutoZoom,
                                       radioButtonAutoZoomOn,
                                       radioButtonAutoZoomOff,
                                       labelClickTrackIcon,
                                       btnClickTrack};
    // These are hidden rather than disabled: setControlPanelCamera enables all children of the
    // frame for a selected camera but does not change their visibility, so they stay out of sight
    // for an NDI source.
    for (QWidget *widget : tracking)
        widget->setVisible(!enableNDI);
}

void DialogMainPage::handleDeviceOffline()
{
    // Any selection is dropped, without a test for which camera went offline. lastClickedUid is
    // kept, so a click on a different camera still goes through selectOnlyDevice.
    setControlPanelCamera(false, nullptr);
}

void DialogMainPage::handleChangeCameraLayout()
{
    setControlPanelCamera(false, nullptr);
    // Forgets the last click, so the first click in the new layout does not call selectOnlyDevice.
    lastClickedUid = -1;
}

// Expects entering and leaving to alternate. A second call with true would read the buttons it has
// disabled itself and store that as the state to restore.
void DialogMainPage::updateFullscreenStatus(bool val)
{
    if (val) {
        // Read before the buttons are disabled, since these values are what leaving full screen
        // puts back.
        previousPageEnabled = btnPreviousCameraPage->isEnabled();
        nextPageEnabled = btnNextCameraPage->isEnabled();
        btnPreviousCameraPage->setEnabled(false);
        btnNextCameraPage->setEnabled(false);
        return;
    }
    btnPreviousCameraPage->setEnabled(previousPageEnabled);
    btnNextCameraPage->setEnabled(nextPageEnabled);
    // Leaving full screen drops the selection; entering it keeps the camera.
    setControlPanelCamera(false, nullptr);
}

// ======== Camera pages and selectors ========

namespace {
// One camera shown enlarged in the four or sixteen page.
bool isInFullView(StackedWidgetView *view)
{
    // The labels are found by object name, so renaming them in the view would make this return
    // false for good. isVisibleTo looks at the label relative to the view, which gives the right
    // answer even while the view itself is hidden behind another page.
    for (const char *name : {"labelFullInFour", "labelFullInSixteen"}) {
        auto *full = view->findChild<QWidget *>(QLatin1String(name));
        if (full && full->isVisibleTo(view))
            return true;
    }
    return false;
}
} // namespace

void DialogMainPage::handleDisablePreviousCameraBtn(bool val)
{
    // Kept in the member as well, with the sense turned round from disabled to enabled, because
    // updateFullscreenStatus restores the button from it.
    previousPageEnabled = !val;
    btnPreviousCameraPage->setEnabled(previousPageEnabled);
}

void DialogMainPage::handleDisableNextCameraBtn(bool val)
{
    nextPageEnabled = !val;
    btnNextCameraPage->setEnabled(nextPageEnabled);
}

void DialogMainPage::handlePreviousCameraPageClicked()
{
    // While one camera is shown enlarged the click is ignored and the selection stays.
    if (isInFullView(stackedWidgetView))
        return;
    // Done before the page changes, so a running wheel zoom is stopped on its camera and the panel
    // does not hold on to an item of the page being left.
    setControlPanelCamera(false, nullptr);
    stackedWidgetView->showPreviousCameraPage();
}

void DialogMainPage::handleNextCameraPageClicked()
{
    if (isInFullView(stackedWidgetView))
        return;
    setControlPanelCamera(false, nullptr);
    stackedWidgetView->showNextCameraPage();
}

void DialogMainPage::handleComboBoxCameraListChange(int index)
{
    // Index -1 means no entry. showComboBoxCameraList sets it on purpose before opening the list,
    // and that must not move the view or drop the selection.
    if (index < 0)
        return;
    stackedWidgetView->doubleClickVisibleFullView();
    stackedWidgetView->clearLabelSelection();
    setControlPanelCamera(false, nullptr);
    // The item data is the did that refreshCameraComboBox stored as an unsigned number, so the
    // elided text is not needed to find the camera.
    stackedWidgetView->findPageByCameraId(int(comboBoxCameraList->itemData(index, Qt::UserRole).toUInt()));
}

void DialogMainPage::handleComboBoxShow()
{
    // The picture can be found just after its resource file has been registered; otherwise the
    // icon would stay empty.
    ensurePanelResources();
    btnCameraSelect->setIcon(QIcon(QStringLiteral(":/picture/Picture/list_pressed.png")));
}

void DialogMainPage::handleComboBoxHide()
{
    btnCameraSelect->setIcon(QIcon());
}

void DialogMainPage::handleComboBoxGroupListChange(int index)
{
    if (index < 0)
        return;
    // 1. The group meter: the stay time of the group shown until now.
    const QString name = index == 0 ? QStringLiteral("AllGroup") : QStringLiteral("UserGroup");
    // The first change has no earlier group to report, so it just starts the clock under the new
    // name.
    if (groupStayIdle) {
        groupStayTimer.start();
        groupStayName = name;
        groupStayIdle = false;
    } else {
        // Sent with the name of the group being left, hence before groupStayName is replaced. The
        // division drops the rest: 90,500 ms are reported as 90 s.
        if (gaManager)
            gaManager->sendStayTime(groupStayName, uint(groupStayTimer.elapsed() / 1000));
        groupStayTimer.restart();
        groupStayName = name;
    }
    // 2. The selection goes.
    stackedWidgetView->doubleClickVisibleFullView();
    stackedWidgetView->clearLabelSelection();
    // The camera is released before the view changes the group, while its item can still take the
    // zoom stop.
    setControlPanelCamera(false, nullptr);
    // 3. The chosen group.
    if (index == 0) {
        // Group 0 stands for all cameras, the same value that the first entry carries as its data.
        stackedWidgetView->changeShownGroup(0);
    } else {
        const uint gid = comboBoxGroupList->itemData(index, Qt::UserRole).toUInt();
        // The number is looked up in the current group list, so an entry whose group has gone
        // since the box was filled does not change the shown group.
        for (const PTZGroup &group : getGroupList()) {
            if (uint(group.gid) == gid) {
                stackedWidgetView->changeShownGroup(group.gid);
                break;
            }
        }
    }
    // 4. Its cameras.
    refreshCameraComboBox();
}

void DialogMainPage::refreshGroupComboBox()
{
    // Read from the view and not from the box, whose own choice is lost by clear().
    const int shownGid = stackedWidgetView->currentGroupId();
    // Refilling shows the same group: no change handler runs.
    const QSignalBlocker blocker(comboBoxGroupList);
    comboBoxGroupList->clear();
    const QFontMetrics metrics(comboBoxGroupList->font());
    const int width = comboBoxGroupList->width();
    // Entry 0 must stay the "All" entry: the change handler and refreshCameraComboBox test the
    // index, not the data.
    comboBoxGroupList->addItem(elidedForCombo(metrics, tr("All"), width), 0u);
    if (dataHandler) {
        for (const PTZGroup &group : getGroupList())
            comboBoxGroupList->addItem(elidedForCombo(metrics, group.groupName, width), uint(group.gid));
    }
    // With groups 4 and 9 in the list and 9 shown, this finds index 2, after "All" and group 4. A
    // group that is no longer listed gives -1 and falls back to "All".
    const int found = comboBoxGroupList->findData(uint(shownGid));
    comboBoxGroupList->setCurrentIndex(found >= 0 ? found : 0);
}

void DialogMainPage::refreshCameraComboBox()
{
    // Adding the first entry to an empty box makes it current and emits the change signal. With
    // the handler connected, a mere refill would drop the selection and jump to that camera.
    disconnect(comboBoxCameraList, qOverload<int>(&QComboBox::currentIndexChanged), this,
               &DialogMainPage::handleComboBoxCameraListChange);
    comboBoxCameraList->clear();
    // The box itself stays hidden; showComboBoxCameraList opens its list on demand.
    comboBoxCameraList->hide();
    if (dataHandler) {
        const int groupIndex = comboBoxGroupList->currentIndex();
        // Index 0 is "All"; -1, an empty group box, is treated the same way.
        const DeviceList devices =
            groupIndex <= 0
                ? dataHandler->getPTZDeviceList()
                : dataHandler->getGroupPTZDeviceList(int(comboBoxGroupList->itemData(groupIndex).toUInt()));
        const QFontMetrics metrics(comboBoxCameraList->font());
        const int width = comboBoxCameraList->width();
        for (const PTZDevice &device : devices)
            comboBoxCameraList->addItem(elidedForCombo(metrics, device.cameraName, width), uint(device.did));
    }
    // Has to be reached on each path through the method, so nothing above may return early;
    // otherwise choosing a camera would have no effect.
    connect(comboBoxCameraList, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &DialogMainPage::handleComboBoxCameraListChange);
}

void DialogMainPage::showComboBoxCameraList()
{
    if (isInFullView(stackedWidgetView))
        return;
    // Choosing the camera that was chosen last would be no change of index and send no signal.
    // With -1 set first, any choice counts as a change.
    comboBoxCameraList->setCurrentIndex(-1);
    if (comboBoxCameraList->count() == 0)
        return;
    if (appResolution == 1080)
        comboBoxCameraList->move(30, 70);
    else
        comboBoxCameraList->move(22, 38);
    comboBoxCameraList->showPopup();
}

// ======== Steering ========

void DialogMainPage::panTiltUpLeftStart()
{
    if (selectedCameraItem)
        stackedWidgetView->panTiltUpLeftStart(selectedCameraItem);
}

void DialogMainPage::panTiltUpStart()
{
    if (selectedCameraItem)
        stackedWidgetView->panTiltUpStart(selectedCameraItem);
}

void DialogMainPage::panTiltUpRightStart()
{
    if (selectedCameraItem)
        stackedWidgetView->panTiltUpRightStart(selectedCameraItem);
}

void DialogMainPage::panTiltLeftStart()
{
    if (selectedCameraItem)
        stackedWidgetView->panTiltLeftStart(selectedCameraItem);
}

void DialogMainPage::panTiltRightStart()
{
    if (selectedCameraItem)
        stackedWidgetView->panTiltRightStart(selectedCameraItem);
}

void DialogMainPage::panTiltDownLeftStart()
{
    if (selectedCameraItem)
        stackedWidgetView->panTiltDownLeftStart(selectedCameraItem);
}

void DialogMainPage::panTiltDownStart()
{
    if (selectedCameraItem)
        stackedWidgetView->panTiltDownStart(selectedCameraItem);
}

void DialogMainPage::panTiltDownRightStart()
{
    if (selectedCameraItem)
        stackedWidgetView->panTiltDownRightStart(selectedCameraItem);
}

void DialogMainPage::panTiltHomeStart()
{
    if (selectedCameraItem)
        stackedWidgetView->panTiltHomeStart(selectedCameraItem);
}

void DialogMainPage::panTiltStop()
{
    if (selectedCameraItem)
        stackedWidgetView->panTiltStop(selectedCameraItem);
}

void DialogMainPage::zoomInStart()
{
    if (selectedCameraItem)
        stackedWidgetView->zoomInStart(selectedCameraItem);
}

void DialogMainPage::zoomOutStart()
{
    if (selectedCameraItem)
        stackedWidgetView->zoomOutStart(selectedCameraItem);
}

// The plain stop button path. The wheel timer and the change of selection end a zoom themselves
// and do not come through here.
void DialogMainPage::zoomEnd()
{
    if (!selectedCameraItem)
        return;
    stackedWidgetView->zoomEnd(selectedCameraItem);
    QTimer::singleShot(zoomPositionDelayMs, this, &DialogMainPage::getZoomPosition);
}

void DialogMainPage::getZoomPosition()
{
    // Runs from single-shot timers, so the page may be closing or the selection may have gone
    // since the request. It asks the address that is selected when it fires, not the one at the
    // time of the request.
    if (tearingDown || selectedCameraIP.isEmpty() || !viscaOipControl)
        return;
    viscaOipControl->viscaOipControlInquiryCmdZoom(selectedCameraIP, 0);
}

void DialogMainPage::handleGetZoomPosition(QString, ushort)
{
    // The position is asked so that the camera reports where it stopped;
    // the panel shows nothing of it.
}

void DialogMainPage::incSpeed()
{
    // At the limit the value stays the same and the slider emits no change, so no speed is sent
    // again.
    sliderSpeed->setValue(qMin(sliderSpeed->value() + 1, sliderSpeed->maximum()));
}

void DialogMainPage::decSpeed()
{
    sliderSpeed->setValue(qMax(sliderSpeed->value() - 1, sliderSpeed->minimum()));
}

void DialogMainPage::handleSpeedValueChanged(int val)
{
    // With no camera selected the slider still moves, but the view is not told.
    if (selectedCameraItem)
        stackedWidgetView->setPanTiltSpeed(val, selectedCameraItem);
}

// ======== Focus ========

void DialogMainPage::focusFarStart()
{
    if (selectedCameraItem)
        stackedWidgetView->focusFarStart(selectedCameraItem);
}

void DialogMainPage::focusFarContinue()
{
    if (!selectedCameraItem)
        return;
    focusFarStart();
    // The end is sent through focusEnd, which tests the selection again because it may have been
    // cleared within the 25 ms.
    QTimer::singleShot(focusPulseMs, this, &DialogMainPage::focusEnd);
}

void DialogMainPage::focusNearStart()
{
    if (selectedCameraItem)
        stackedWidgetView->focusNearStart(selectedCameraItem);
}

void DialogMainPage::focusNearContinue()
{
    if (!selectedCameraItem)
        return;
    focusNearStart();
    QTimer::singleShot(focusPulseMs, this, &DialogMainPage::focusEnd);
}

void DialogMainPage::focusEnd()
{
    if (selectedCameraItem)
        stackedWidgetView->focusEnd(selectedCameraItem);
}

void DialogMainPage::handleAutoFocus()
{
    if (!selectedCameraItem)
        return;
    // Flips isAutoFocus first, so the test below already reads the new state: from manual it
    // becomes true and focusAuto is sent.
    setAutoFocusState(!isAutoFocus);
    if (isAutoFocus)
        stackedWidgetView->focusAuto(selectedCameraItem);
    else
        stackedWidgetView->focusManual(selectedCameraItem);
}

// Updates the panel and informs the serial controller but sends the camera nothing. That lets
// handleGetFocusState use it for a camera's answer without sending the mode back.
void DialogMainPage::setAutoFocusState(bool isAuto)
{
    isAutoFocus = isAuto;
    // Near and far work by hand, so they are available in manual focus alone.
    btnDecFocus->setEnabled(!isAuto);
    btnIncFocus->setEnabled(!isAuto);
    btnAutoFocus->setStyleSheet(QLatin1String(isAuto ? autoFocusOnStyle : autoFocusOffStyle));
    if (selectedCameraItem && ptzControllerHandler)
        ptzControllerHandler->replyFocusMode(isAuto);
}

void DialogMainPage::handleGetFocusState(QString ip, int isAutofocus)
{
    // Rejects the late answer of a camera that was selected before; it would otherwise set the
    // focus buttons of the present one.
    if (!selectedCameraItem || !frameControl->isEnabled() || !sameAddress(ip, selectedCameraIP))
        return;
    // 2 means auto and 3 manual; other values leave the state as it is.
    if (isAutofocus == 2)
        setAutoFocusState(true);
    else if (isAutofocus == 3)
        setAutoFocusState(false);
}

// ======== Answers kept for the controller ========

void DialogMainPage::handleWhiteBalanceModeReply(QString strIp, int mode)
{
    // Modes 0 and 4 count as automatic, the rest as manual. An answer from another address leaves
    // the kept value unchanged.
    if (selectedCameraItem && frameControl->isEnabled() && sameAddress(strIp, selectedCameraIP))
        isWhiteBalanceAuto = mode == 0 || mode == 4;
    // The controller receives the kept value, even when this answer did not match the selected
    // camera.
    if (selectedCameraItem && ptzControllerHandler)
        ptzControllerHandler->replyWhiteBalanceMode(isWhiteBalanceAuto);
}

void DialogMainPage::handleExposureModeReply(QString strIp, int mode)
{
    // The mode is kept as the camera reports it and passed on unchanged, unlike white balance,
    // which is reduced to yes or no.
    if (selectedCameraItem && frameControl->isEnabled() && sameAddress(strIp, selectedCameraIP))
        exposureMode = mode;
    if (selectedCameraItem && ptzControllerHandler)
        ptzControllerHandler->replyExposureMode(exposureMode);
}

void DialogMainPage::handleBackLightModeReply(QString strIp, int mode)
{
    // 2 means on, any other value off. The result is just stored; no reply goes to the controller
    // from here.
    if (selectedCameraItem && frameControl->isEnabled() && sameAddress(strIp, selectedCameraIP))
        isBackLightOn = mode == 2;
}

// ======== Presets ========

void DialogMainPage::showPresetNextPage()
{
    // Pages run from 1 to presetPageCount. At either end the same page is drawn again instead of
    // wrapping round.
    currentPresetPage = qMin(currentPresetPage + 1, presetPageCount);
    drawPresetPage(0);
}

void DialogMainPage::showPresetPreviousPage()
{
    currentPresetPage = qMax(currentPresetPage - 1, 1);
    drawPresetPage(0);
}

void DialogMainPage::setPresetPageByNumber(int num)
{
    // The last valid number is one less than 16 times the page count, as numbering starts at 0.
    if (num < 0 || num > presetPageCount * 16 - 1)
        return;
    // Preset 37 gives 37 / 16 + 1 = page 3 and 37 % 16 + 1 = button 6. handPresetClicked computes
    // the reverse: (3 - 1) * 16 + 6 - 1 = 37.
    currentPresetPage = num / 16 + 1;
    drawPresetPage(num % 16 + 1);
}

void DialogMainPage::handPresetClicked(int id)
{
    // Buttons are numbered from 1; the test keeps the list access below within its bounds.
    if (!selectedCameraItem || id < 1 || id > presetButtons.size())
        return;
    QPushButton *button = presetButtons.at(id - 1);
    button->setFocus();
    // The number depends on the page shown now, so the same button recalls 5 on page 1 and 21 on
    // page 2.
    const int number = (currentPresetPage - 1) * 16 + id - 1;
    lineEditPointNumber->setNormalStyle();
    lineEditPointNumber->setText(QString::number(number));
    stackedWidgetView->recallPresetValue(ushort(number), selectedCameraItem);
}

void DialogMainPage::clampSavePresetText()
{
    const QString text = lineEditSavePreset->text();
    bool ok = false;
    int value = text.trimmed().toInt(&ok);
    // Also reached for an empty text and for a number beyond int, which both turn into "0".
    if (!ok)
        value = 0;
    // "300" becomes "255" and "007" becomes "7". A negative number passes unchanged and is refused
    // later by savePreset.
    const QString clamped = QString::number(qMin(value, maxPreset));
    // Written back just when it differs. The clamped text clamps to itself, so a run caused by
    // this change would end here.
    if (clamped != text)
        lineEditSavePreset->setText(clamped);
}

void DialogMainPage::savePreset()
{
    if (!selectedCameraItem)
        return;
    const QString text = lineEditSavePreset->text().trimmed();
    // An empty field has its own message; it would otherwise be reported as an invalid value.
    if (text.isEmpty()) {
        WidgetUtil::showMessage(tr("Warning"), tr("No preset num"), this);
        return;
    }
    bool ok = false;
    const int value = text.toInt(&ok);
    // The view sends 16 bits and the camera keeps 8: anything above 255 would
    // store another preset.
    if (!ok || value < 0 || value > maxPreset) {
        WidgetUtil::showMessage(tr("Warning"), tr("Invalid value!"), this);
        return;
    }
    stackedWidgetView->setPresetValue(ushort(value), selectedCameraItem);
}

// ======== Layouts ========

void DialogMainPage::showDivideNon()
{
    // Taken before cameraLayout is overwritten. When a single camera is already shown, the
    // selection and the camera stay as they are.
    const bool wasSplit = cameraLayout != 0;
    int fullDid = 0;
    // Asked while the split page is still current, before setViewPage(0) leaves it.
    if (wasSplit)
        fullDid = stackedWidgetView->updateFullPageFlag();
    stackedWidgetView->setViewPage(0);
    if (wasSplit) {
        stackedWidgetView->clearLabelSelection();
        setControlPanelCamera(false, nullptr);
        // A did above 0 names the camera to carry over to the single view; otherwise the first
        // camera is shown.
        if (fullDid > 0)
            stackedWidgetView->setFullPageCamera(fullDid);
        else
            stackedWidgetView->showFirstCamera();
    }
    cameraLayout = 0;
    setLayoutButtonStyle(0);
}

void DialogMainPage::showQuarter()
{
    stackedWidgetView->setViewPage(1);
    // Layout numbers are 0 for one camera, 1 for four and 2 for sixteen. They match both the page
    // numbers of the view and the order of the buttons in setLayoutButtonStyle.
    cameraLayout = 1;
    setLayoutButtonStyle(cameraLayout);
}

void DialogMainPage::showSixteenth()
{
    stackedWidgetView->setViewPage(2);
    cameraLayout = 2;
    setLayoutButtonStyle(cameraLayout);
}

void DialogMainPage::setLayoutButtonStyle(int layout)
{
    ensurePanelResources();
    const QString root = pictureRoot();
    // The position in this list is the layout number, so the order must not change.
    const QList<QPair<QPushButton *, QString>> buttons = {{btnDivideNon, QStringLiteral("1ch")},
                                                          {btnQuarter, QStringLiteral("4ch")},
                                                          {btnSixteenth, QStringLiteral("16ch")}};
    for (int i = 0; i < buttons.size(); ++i) {
        QPushButton *button = buttons.at(i).first;
        const QString base = root + buttons.at(i).second;
        button->setText(QString());
        // The current layout keeps the pressed picture and has no hover or pressed rule; the other
        // two react to the mouse.
        if (i == layout) {
            button->setStyleSheet(
                QStringLiteral("QPushButton{border-image:url(%1_pressed.png);border:none;}").arg(base));
        } else {
            button->setStyleSheet(QStringLiteral("QPushButton{border-image:url(%1_normal.png);border:none;}"
                                                 "QPushButton:hover{border-image:url(%1_hover.png);}"
                                                 "QPushButton:pressed{border-image:url(%1_pressed.png);}")
                                      .arg(base));
        }
    }
    // The hint explains why click track is unavailable, so it is removed in the single layout,
    // where it does not apply.
    if (layout == 0)
        btnClickTrack->setToolTip(QString());
    else
        setClickTrackToolTip();
}

void DialogMainPage::setClickTrackToolTip()
{
    btnClickTrack->setToolTip(tr("4/16 Split Screen Mode doesn't support Click Track."));
}

void DialogMainPage::toggleControlPanels()
{
    // The state is read from the view, so this class has no flag of its own that could get out of
    // step.
    showControlPanels(stackedWidgetView->isScreenFull());
}

// ======== Tracking ========

void DialogMainPage::handleGetTrack(int value)
{
    // Stays false unless tracking is on and the model uses CGI dialect 2. The mode and auto zoom
    // buttons below follow it.
    bool allowed = false;
    if (value == 1) {
        radioButtonTrackingOn->setChecked(true);
        allowed = selectedCameraItem && Util::getCgiDialect(selectedCameraItem->device.cameraModel) == 2;
        // Click track needs the single layout as well, since the split layouts do not support it.
        if (allowed && cameraLayout == 0) {
            labelClickTrackIcon->setEnabled(true);
            btnClickTrack->setEnabled(true);
        }
    } else {
        // Any value other than 1 counts as off and also ends a running click track.
        radioButtonTrackingOff->setChecked(true);
        labelClickTrackIcon->setEnabled(false);
        btnClickTrack->setEnabled(false);
        resetClickTrack();
    }
    for (QWidget *button : {radioButtonWideArea, radioButtonSegment, radioButtonHybird, radioButtonAutoZoomOn,
                            radioButtonAutoZoomOff})
        button->setEnabled(allowed);
}

void DialogMainPage::handleSmartShoot(int value)
{
    // The counterpart of handleGetTrack for family 0: it sets the radio button and leaves the mode
    // and click track controls alone.
    if (value == 1)
        radioButtonTrackingOn->setChecked(true);
    else
        radioButtonTrackingOff->setChecked(true);
}

void DialogMainPage::handleGetMode(int type)
{
    // 1 is wide area and 2 segment; any other number selects the third button, so one of the three
    // is always checked.
    if (type == 1)
        radioButtonWideArea->setChecked(true);
    else if (type == 2)
        radioButtonSegment->setChecked(true);
    else
        radioButtonHybird->setChecked(true);
}

void DialogMainPage::handleGetAutoZoom(int value)
{
    if (value == 1)
        radioButtonAutoZoomOn->setChecked(true);
    else
        radioButtonAutoZoomOff->setChecked(true);
}

void DialogMainPage::handleTrack(int id)
{
    if (!selectedCameraItem)
        return;
    // Family 0 has its own switch in the view, so both branches below choose between setSmartShoot
    // and setTrack.
    const bool smartShoot = selectedCameraItem->isFamily(0);
    if (id == 1) {
        if (smartShoot)
            stackedWidgetView->setSmartShoot(true);
        else
            stackedWidgetView->setTrack(true);
        // The same condition as in handleGetTrack, applied at once instead of waiting for the next
        // answer. The mode buttons are left to that answer.
        if (cameraLayout == 0 && Util::getCgiDialect(selectedCameraItem->device.cameraModel) == 2) {
            labelClickTrackIcon->setEnabled(true);
            btnClickTrack->setEnabled(true);
        }
        return;
    }
    if (smartShoot)
        stackedWidgetView->setSmartShoot(false);
    else
        stackedWidgetView->setTrack(false);
    labelClickTrackIcon->setEnabled(false);
    btnClickTrack->setEnabled(false);
    // Tracking is off by now, so a click track still running is ended too, together with its flag
    // and its button colour.
    resetClickTrack();
}

void DialogMainPage::handleGroupMode(int id)
{
    if (selectedCameraItem)
        stackedWidgetView->setMode(id);
}

void DialogMainPage::handleAutoZoom(int id)
{
    if (selectedCameraItem)
        stackedWidgetView->setAutoZoom(id);
}

void DialogMainPage::handleClickTrackClicked()
{
    if (!selectedCameraItem)
        return;
    // The new state is worked out once and used for both view calls and the flag, so they cannot
    // differ.
    const bool on = !isClickTrackOn;
    stackedWidgetView->setKeepTriggerClickTrack(on);
    stackedWidgetView->setClickTrack(on);
    isClickTrackOn = on;
    if (on) {
        // Asked for when switching on, not when switching off, and delayed so that the command
        // goes out first.
        QTimer::singleShot(zoomPositionDelayMs, this, &DialogMainPage::getZoneNumber);
        btnClickTrack->setStyleSheet(QLatin1String(autoFocusOnStyle));
    } else {
        btnClickTrack->setStyleSheet(QLatin1String(autoFocusOffStyle));
    }
}

void DialogMainPage::getZoneNumber()
{
    // Called from a single-shot timer, which can still fire while the page is being taken down.
    if (!tearingDown)
        stackedWidgetView->getZoneNumber();
}

// Resets the flag and the button without a command to the view. resetClickTrack is the one that
// also switches the function off there.
void DialogMainPage::clickTrackFinished()
{
    isClickTrackOn = false;
    btnClickTrack->setStyleSheet(QLatin1String(autoFocusOffStyle));
}

void DialogMainPage::resetClickTrack()
{
    // Lets callers use this freely: handleGetTrack calls it on each "off" answer of the poll, and
    // nothing is sent unless click track was on.
    if (!isClickTrackOn)
        return;
    isClickTrackOn = false;
    stackedWidgetView->setClickTrack(false);
    stackedWidgetView->setKeepTriggerClickTrack(false);
    btnClickTrack->setStyleSheet(QLatin1String(autoFocusOffStyle));
}

// ======== Snapshot, mute, wheel zoom ========

void DialogMainPage::handleSnapshot()
{
    if (!selectedCameraItem)
        return;
    // Blocks a second snapshot until handleSnapshotFinished enables the button again.
    btnSnapshot->setEnabled(false);
    appLog(4, QStringLiteral("handleSnapshot()"));
    stackedWidgetView->doSnapshot();
}

void DialogMainPage::handleSnapshotFinished()
{
    btnSnapshot->setEnabled(true);
}

void DialogMainPage::handleMuteClicked()
{
    // Flipped first, so the button picture, the view and the statistics all use the new state. No
    // selected camera is needed, as the setting applies to the view.
    isMute = !isMute;
    updateMuteButton();
    stackedWidgetView->setMuteEnable(isMute);
    if (gaManager)
        gaManager->sendButtonClicked(
            QStringLiteral("Mute"),
            gaManager->appendStringParam(QString(), gaManager->GA_PARAM_STATUS,
                                         isMute ? QStringLiteral("Mute") : QStringLiteral("Sound")));
}

void DialogMainPage::updateMuteButton()
{
    ensurePanelResources();
    btnMute->setText(QString());
    btnMute->setStyleSheet(QStringLiteral("QPushButton{border-image:url(%1%2);border:none;}")
                               .arg(pictureRoot(), isMute ? QStringLiteral("mute_normal.png")
                                                          : QStringLiteral("sound_on_normal.png")));
}

void DialogMainPage::handleMouseWheelEvent(QPoint value)
{
    if (!selectedCameraItem)
        return;
    // 1. The zoom.
    int direction = 0;
    QString label;
    QString eventName;
    if (value.y() > 0) {
        direction = 1;
        stackedWidgetView->zoomInStart(selectedCameraItem);
        label = QStringLiteral("MouseWheelZoomIn");
        eventName = QStringLiteral("Mouse_Wheel_Zoom_In");
    } else if (value.y() < 0) {
        direction = -1;
        stackedWidgetView->zoomOutStart(selectedCameraItem);
        label = QStringLiteral("MouseWheelZoomOut");
        eventName = QStringLiteral("Mouse_Wheel_Zoom_Out");
    }
    // 2. One statistics event per camera and direction.
    const int did = selectedCameraItem->device.did;
    // Several steps in one direction on one camera give one event. Three steps in and one out on
    // the same camera give two.
    if (did != lastWheelDid || direction != lastWheelDirection) {
        if (gaManager)
            gaManager->sendCustomEvent(eventName, label,
                                       gaManager->appendStringParam(QString(), gaManager->GA_PARAM_MODEL_NAME,
                                                                    selectedCameraItem->device.cameraModel));
        // Remembered even without a statistics manager, so the memory describes the last step and
        // not the last event sent.
        lastWheelDid = did;
        lastWheelDirection = direction;
    }
    // 3. The stop follows the last step.
    if (!wheelZoomTimer.isActive()) {
        wheelZoomTimer.setSingleShot(true);
        wheelZoomConnection = connect(&wheelZoomTimer, &QTimer::timeout, this, [this] {
            // The test is made when the timer fires; the selection is read then, not captured with
            // the connection.
            if (selectedCameraItem)
                stackedWidgetView->zoomEnd(selectedCameraItem);
            QTimer::singleShot(zoomPositionDelayMs, this, &DialogMainPage::getZoomPosition);
            wheelZoomTimer.stop();
            // Removes this very handler, so the next zoom can connect a new one. The timer is
            // single-shot and idle by now.
            disconnect(wheelZoomConnection);
        });
    }
    // Each step starts the wait again. Steps at 0, 200 and 400 ms end the zoom at 900 ms.
    wheelZoomTimer.start(wheelZoomStopMs);
}

// ======== NDI error state and recording warnings ========

void DialogMainPage::handleNDIErrorStateChange(int did, int errorCode)
{
    PTZDevice before;
    // Unknown cameras and unchanged codes end here, so a repeated report causes neither a write
    // nor a message.
    if (!getDevice(did, before) || before.ndiErrorCode == errorCode)
        return;
    // The stored record comes first. If it cannot be updated, the page and the listeners are not
    // told of a state that was not saved.
    if (!dataHandler || !dataHandler->updatePTZDeviceNDIErrorCode(did, errorCode)) {
        appLog(2, QStringLiteral("%1 %2 updatePTZDeviceNDIErrorCode fail")
                      .arg(QStringLiteral("DialogMainPage::handleNDIErrorStateChange"))
                      .arg(did));
        return;
    }
    // The new record is the old one with the code replaced, so the comparison finds this single
    // difference.
    PTZDevice after = before;
    after.ndiErrorCode = errorCode;
    DeviceChangeList changes;
    changes.compareDevice(before, after);
    updateDevicesData(DeviceList{after});
    // Posted last, when the stored record and the page's own copies already carry the new code.
    msgUtil.postDeviceChangeList(3, 3, changes);
}

void DialogMainPage::handleRecordingEvent(int type)
{
    // The first waiting event is removed whatever its type; types other than 1 and 2 show no
    // message.
    if (recordingFileHandler && !recordingFileHandler->eventList.isEmpty())
        recordingFileHandler->eventList.removeFirst();
    if (type == 1)
        WidgetUtil::showMessage(tr("Warning"), tr("ErrorFolderPath"), this);
    else if (type == 2)
        WidgetUtil::showMessage(tr("Warning"), tr("InsufficientSpace"), this);
}

// ======== Cruises ========

void DialogMainPage::handleCruiseActivated(int index)
{
    if (!selectedCameraItem || !presetCruiseHandler)
        return;
    PresetCruiseInfo record;
    // Without a record there is nothing to switch on, and none is created here.
    if (!presetCruiseHandler->getCruiseData(selectedCameraItem->device.did, record))
        return;
    record.enable = index == 0;
    presetCruiseHandler->updateCruiseData(record);
}

void DialogMainPage::on_btnCruise_clicked()
{
    // Account type 0 is the administrator. The test stands before the dialog is made, so others do
    // not see the cruise list.
    if (getLoginAccount().type != 0) {
        appLog(5, QStringLiteral("DialogMainPage::on_btnCruise_clicked ; refused: not an administrator"));
        WidgetUtil::showMessage(tr("Warning"), tr("Need administrator permission"), this);
        return;
    }
    if (!presetCruiseHandler)
        return;
    QScopedPointer<DialogCruiseManagement> dialog(new DialogCruiseManagement(nullptr));
    // 1 is the accepted result of a Qt dialog; closing it any other way stores nothing.
    if (dialog->exec() == 1) {
        for (const PresetCruiseInfo &record : qAsConst(dialog->cruiseList)) {
            presetCruiseHandler->updateCruiseData(record);
            // The switch on the panel is brought in line when the selected camera is among the
            // changed records.
            if (selectedCameraItem && record.did == selectedCameraItem->device.did)
                comboCruise->setCurrentIndex(record.enable ? 0 : 1);
        }
    }
}

void DialogMainPage::openCruiseSetting()
{
    if (!selectedCameraItem || !presetCruiseHandler)
        return;
    // Copied before the dialog opens: exec() runs an event loop in which the selection can change
    // or be cleared, and the steps must go to the camera the dialog was opened for.
    const int did = selectedCameraItem->device.did;
    PresetCruiseInfo record;
    // The result is not needed: without a record the default one is used, so its cruise and its
    // enable value go into the calls below.
    presetCruiseHandler->getCruiseData(did, record);
    QScopedPointer<DialogCruiseSetting> dialog(new DialogCruiseSetting(did, record.cruise, nullptr));
    if (dialog->exec() == 1)
        presetCruiseHandler->setCruiseSteps(did, dialog->cruiseSteps, record.enable);
}

// ======== Microphone ========

void DialogMainPage::openRecordSetting()
{
    if (!recordingHandler)
        return;
    // The device pointer still belongs to recordingHandler, which is why the device is changed
    // after the dialog has closed and not while it is open.
    recordSettingDialog =
        new RecordSettingDialog(recordingHandler->audioDeviceInfo.get(), recordingHandler->volume, this);
    // Gives up the handler's hold on the audio input before the dialog runs.
    recordingHandler->releaseAudioInput();
    recordSettingDialog->exec();
    // Taken over however the dialog was closed, as the result of exec() is not read. The values
    // must be read before the dialog is deleted.
    recordingHandler->setVolume(recordSettingDialog->volume);
    recordingHandler->changeInputDevice(recordSettingDialog->device);
    delete recordSettingDialog;
    recordSettingDialog = nullptr;
    // The same condition as in setControlPanelCamera, tested anew because both the selection and
    // the device may have changed while the dialog was open.
    btnRecord->setEnabled(selectedCameraItem && recordingHandler->audioDeviceInfo);
}

void DialogMainPage::startRecording()
{
    appLog(7, QStringLiteral("DialogMainPage::startRecording"));
    if (!selectedCameraItem || !recordingHandler)
        return;
    if (recordingHandler->startSending(selectedCameraItem)) {
        // Has no parent, so this class must delete it: stopRecording does so, and so does the
        // failure branch below.
        if (!micDialog)
            micDialog = new MicRecordingDialog(nullptr);
        if (!micStayTimer)
            micStayTimer = new QElapsedTimer;
        micModelName = selectedCameraItem->device.cameraModel;
        micStayTimer->start();
        micDialog->show();
        return;
    }
    WidgetUtil::showMessage(tr("Warning"), tr("Sorry, this model doesn't support\naudioing and sending."),
                            nullptr);
    // Removes a dialog left from an earlier recording, so that none stays open when sending could
    // not start.
    if (micDialog) {
        micDialog->hide();
        delete micDialog;
        micDialog = nullptr;
    }
}

void DialogMainPage::stopRecording()
{
    appLog(7, QStringLiteral("DialogMainPage::stopRecording"));
    // The dialog doubles as the sign that a recording runs. Without it there is nothing to stop,
    // and the handler is not called.
    if (!micDialog)
        return;
    if (recordingHandler)
        recordingHandler->stopSending();
    micDialog->hide();
    delete micDialog;
    micDialog = nullptr;
}

// ======== Serial controller ========

QString DialogMainPage::takeLastCommand(QStringList &cmdList)
{
    // Takes from the end of the caller's list and shortens it, so repeated calls read the
    // arguments from last to first. An empty list gives an empty text.
    return cmdList.isEmpty() ? QString() : cmdList.takeLast();
}

void DialogMainPage::handlePTZControllerCmd(int cmd)
{
    // Commands are dropped after logout has begun and while no camera is selected, so the code
    // below may use the item without further tests.
    if (logoutStarted || !selectedCameraItem)
        return;
    const QString ip = selectedCameraItem->device.cameraIP;
    const int family = Util::getModelFamily(selectedCameraItem->device.cameraModel);
    ViscaOipControl *visca = viscaOipControl;
    QString text;
    using C = PTZControllerCmd;
    switch (cmd) {
    case C::Query_WHITE_BALANCE_MODE:
        text = QStringLiteral("Query_WHITE_BALANCE_MODE");
        // Queries just send; the value reaches the controller later through the handler of the
        // camera's reply.
        if (visca)
            visca->viscaOipControlInquiryCmdWhiteBalance(ip, 0);
        break;
    case C::Query_FOCUS_MODE:
        text = QStringLiteral("Query_FOCUS_MODE");
        if (visca)
            visca->viscaOipControlInquiryCmdFocus(ip, 0);
        break;
    case C::Query_EXPOSURE_MODE:
        text = QStringLiteral("Query_EXPOSURE_MODE");
        if (visca)
            visca->viscaOipControlInquiryCmdExposure(ip, 0);
        break;
    case C::Query_POWER_MODE:
        text = QStringLiteral("Query_POWER_MODE");
        if (visca)
            visca->viscaOipControlInquiryCmdPowerStatus(ip, false);
        break;
    case C::Query_BACK_LIGHT_MODE:
        text = QStringLiteral("Query_BACK_LIGHT_MODE");
        // The exposure query serves two questions: 1 asks for the back light, 0 for the exposure
        // mode.
        if (visca)
            visca->viscaOipControlInquiryCmdExposure(ip, 1);
        break;
    case C::PAN_TILT_DRIVE_HOME:
        text = QStringLiteral("PAN_TILT_DRIVE_HOME");
        if (visca)
            visca->viscaOipControlCmdPanTileDriveSend(ip, 9, 0, 0);
        break;
    case C::FOCUS_MODE_AUTO:
        text = QStringLiteral("FOCUS_MODE_AUTO");
        // handleAutoFocus toggles. Without the test, "auto" sent to a camera already in auto would
        // switch it to manual.
        if (!isAutoFocus)
            handleAutoFocus();
        break;
    case C::FOCUS_MODE_MANUAL:
        text = QStringLiteral("FOCUS_MODE_MANUAL");
        if (isAutoFocus)
            handleAutoFocus();
        break;
    case C::FOCUS_STOP:
        // A stop ends a manual focus move, so it is ignored while auto focus is on.
        if (!isAutoFocus)
            stackedWidgetView->focusEnd(selectedCameraItem);
        break;
    case C::FOCUS_ONE_PUSH:
        stackedWidgetView->focusOnePushAF(selectedCameraItem);
        break;
    case C::TRACKING_ON:
        if (!radioButtonTrackingOn->isChecked()) {
            // setChecked emits no click, so handleTrack is called here with the id that the group
            // gives this button. The outer test keeps a repeated command from being sent again.
            radioButtonTrackingOn->setChecked(true);
            handleTrack(trackingGroup->id(radioButtonTrackingOn));
        }
        break;
    case C::TRACKING_OFF:
        if (!radioButtonTrackingOff->isChecked()) {
            radioButtonTrackingOff->setChecked(true);
            handleTrack(trackingGroup->id(radioButtonTrackingOff));
        }
        break;
    case C::WDR_ON:
    case C::WDR_OFF:
        // The code is the distance from WDR_ON, so on gives 0. This and the similar subtractions
        // below rely on the order of the enumerators in PTZControllerCmd.
        if (visca)
            visca->viscaOipControlCmdWDRSend(ip, cmd - C::WDR_ON);
        break;
    case C::WB_AUTO:
    case C::WB_MANUAL:
    case C::WB_ONE_PUSH_MODE:
    case C::WB_ONE_PUSH_TRIGGER:
    case C::R_GAIN_UP:
    case C::R_GAIN_DOWN:
    case C::B_GAIN_UP:
    case C::B_GAIN_DOWN:
        // WB_AUTO gives 0 and the rest follow by their distance from it; inserting an enumerator
        // between them would shift the codes.
        if (visca)
            visca->viscaOipControlCmdWBSend(ip, cmd - C::WB_AUTO);
        break;
    case C::AE_FULL_AUTO:
    case C::AE_MANUAL:
    case C::AE_SHUTTER_PRIORITY:
    case C::AE_IRIS_PRIORITY:
    case C::AE_BRIGHT:
    case C::IRIS_UP:
    case C::IRIS_DOWN:
        // Covers the exposure modes and the iris steps. The brightness, shutter, compensation and
        // back light cases below give their codes explicitly instead.
        if (visca)
            visca->viscaOipControlCmdAutoExposureSend(ip, cmd - C::AE_FULL_AUTO);
        break;
    case C::BRIGHT_UP:
        // Family 1 takes 13 and 14 for brightness up and down where the other families take 7 and
        // 8.
        if (visca)
            visca->viscaOipControlCmdAutoExposureSend(ip, family == 1 ? 13 : 7);
        break;
    case C::BRIGHT_DOWN:
        if (visca)
            visca->viscaOipControlCmdAutoExposureSend(ip, family == 1 ? 14 : 8);
        break;
    case C::SHUTTER_UP:
    case C::SHUTTER_DOWN:
        if (visca)
            visca->viscaOipControlCmdAutoExposureSend(ip, cmd == C::SHUTTER_UP ? 9 : 10);
        break;
    case C::EXPOSURE_COMP_UP:
    case C::EXPOSURE_COMP_DOWN:
        if (visca)
            visca->viscaOipControlCmdAutoExposureSend(ip, cmd == C::EXPOSURE_COMP_UP ? 11 : 12);
        break;
    case C::BACKLIGHT_ON:
    case C::BACKLIGHT_OFF:
        if (visca)
            visca->viscaOipControlCmdAutoExposureSend(ip, cmd == C::BACKLIGHT_ON ? 15 : 16);
        break;
    default:
        text = QStringLiteral(" cmd=[%1]").arg(cmd);
        break;
    }
    ++controllerCallCount;
    // Every command that gets here is counted, but a line is written just by one that set a text.
    // If the 101st has none, the next one with a text is logged and the count starts over.
    if (!text.isEmpty() && controllerCallCount > 100) {
        controllerCallCount = 0;
        appLog(7,
               QStringLiteral("[%1] %2").arg(QStringLiteral("DialogMainPage::handlePTZControllerCmd"), text));
    }
}

void DialogMainPage::handlePTZControllerCmdList(int cmd, QStringList cmdList)
{
    if (logoutStarted || !selectedCameraItem)
        return;
    const QString ip = selectedCameraItem->device.cameraIP;
    ViscaOipControl *visca = viscaOipControl;
    // All commands with arguments go straight to the VISCA control, so one test covers the cases
    // below.
    if (!visca)
        return;
    using C = PTZControllerCmd;
    switch (cmd) {
    case C::PAN_TILT_DRIVE_UP:
    case C::PAN_TILT_DRIVE_DOWN:
    case C::PAN_TILT_DRIVE_LEFT:
    case C::PAN_TILT_DRIVE_RIGHT:
    case C::PAN_TILT_DRIVE_UPLEFT:
    case C::PAN_TILT_DRIVE_UPRIGHT:
    case C::PAN_TILT_DRIVE_DOWNLEFT:
    case C::PAN_TILT_DRIVE_DOWNRIGHT: {
        // Both speeds are required; with any other number of arguments the camera does not move.
        if (cmdList.size() != 2)
            break;
        // Not a number: the builder's default speed.
        const int tiltSpeed = numberOr(takeLastCommand(cmdList), -1);
        // Must stay after the tilt line, as the list is read from its end: "12", "7" gives tilt 7
        // first and then pan 12.
        const int panSpeed = numberOr(takeLastCommand(cmdList), -1);
        // Directions are sent as their distance from PAN_TILT_DRIVE_UP. Stop has its own code, 8,
        // and home, in handlePTZControllerCmd, 9.
        visca->viscaOipControlCmdPanTileDriveSend(ip, cmd - C::PAN_TILT_DRIVE_UP, panSpeed, tiltSpeed);
        break;
    }
    case C::PAN_TILT_DRIVE_STOP:
        visca->viscaOipControlCmdPanTileDriveSend(ip, 8, 0, 0);
        break;
    case C::ZOOM_STOP:
        // Forgets the last zoom, so pressing the same direction again after a stop is sent and not
        // taken for a repeat.
        controllerZoom = ControllerZoomMemory();
        visca->viscaOipControlCmdZoomSend(ip, 4, 0, 0);
        break;
    case C::ZOOM_TELE:
    case C::ZOOM_WIDE: {
        const int code = cmd == C::ZOOM_TELE ? 2 : 3;
        int speed = 3;
        // Without exactly one argument, or with one that is no number, the speed stays 3. Numbers
        // are bounded to one byte: "300" gives 255.
        if (cmdList.size() == 1)
            speed = qBound(0, numberOr(takeLastCommand(cmdList), 3), 255);
        const QString key = addressKey(ip);
        const bool repeat = controllerZoom.valid && controllerZoom.ip == key && controllerZoom.code == code &&
                            controllerZoom.speed == speed;
        // A controller that repeats its command while the lever is held causes one transmission. A
        // change of speed, direction or camera is sent at once.
        if (!repeat)
            visca->viscaOipControlCmdZoomSend(ip, code, 0, uchar(speed));
        controllerZoom.valid = true;
        controllerZoom.ip = key;
        controllerZoom.code = code;
        controllerZoom.speed = speed;
        break;
    }
    case C::FOCUS_STOP:
        // Tested against the panel's own focus state, as in handlePTZControllerCmd.
        if (!isAutoFocus)
            visca->viscaOipControlCmdFocusSend(ip, 6, 0, 0);
        break;
    case C::FOCUS_FAR:
    case C::FOCUS_NEAR:
        if (!isAutoFocus && !cmdList.isEmpty()) {
            // A text that is no number gives the highest speed, 255, whereas a zoom falls back to
            // 3.
            const int speed = qBound(0, numberOr(takeLastCommand(cmdList), 255), 255);
            visca->viscaOipControlCmdFocusSend(ip, cmd == C::FOCUS_FAR ? 2 : 3, 0, uchar(speed));
        }
        break;
    case C::PRESET_RESET:
    case C::PRESET_SET:
    case C::PRESET_RECALL: {
        if (cmdList.isEmpty())
            break;
        bool ok = false;
        const int number = takeLastCommand(cmdList).trimmed().toInt(&ok);
        // Nothing is sent for a text that is no number, since a fallback would act on a preset
        // nobody chose. The action is the distance from PRESET_RESET, which itself gives 0.
        if (ok)
            visca->viscaOipControlCmdPresetSend(ip, cmd - C::PRESET_RESET, uchar(number & 0xFF));
        break;
    }
    case C::COLOR_GAIN:
    case C::COLOR_HUE: {
        if (cmdList.isEmpty())
            break;
        bool ok = false;
        const int level = takeLastCommand(cmdList).trimmed().toInt(&ok);
        // As with presets, an unreadable level is dropped; COLOR_GAIN gives 0 as the first
        // argument after the address.
        if (ok)
            visca->viscaOipControlCmdColorSend(ip, cmd - C::COLOR_GAIN, uchar(level & 0xFF));
        break;
    }
    default:
        break;
    }
}
