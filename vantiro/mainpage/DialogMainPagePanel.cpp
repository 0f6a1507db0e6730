// The PTZ control panel of the camera page: selection, steering, presets, tracking,
// layouts, selectors, microphone and the serial controller's commands.
//
// Operations whose bodies say "not built yet" only log their call: the main-page work
// named in DialogMainPage.h fills them in.
#include "DialogMainPage.h"

#include <AppLog.h>

namespace {
// Logs a call of an operation whose work is not built yet.
void notBuiltYet(const char *operation)
{
    appLog(7, QStringLiteral("DialogMainPage::%1 ; not built yet").arg(QLatin1String(operation)));
}
} // namespace

void DialogMainPage::handleDeviceClicked(int, bool, CameraItem *)
{
    notBuiltYet("handleDeviceClicked");
}

void DialogMainPage::handleChangeCameraLayout()
{
    notBuiltYet("handleChangeCameraLayout");
}

void DialogMainPage::handleDisablePreviousCameraBtn(bool)
{
    notBuiltYet("handleDisablePreviousCameraBtn");
}

void DialogMainPage::handleDisableNextCameraBtn(bool)
{
    notBuiltYet("handleDisableNextCameraBtn");
}

void DialogMainPage::updateFullscreenStatus(bool)
{
    notBuiltYet("updateFullscreenStatus");
}

void DialogMainPage::handleGetTrack(int)
{
    notBuiltYet("handleGetTrack");
}

void DialogMainPage::handleSmartShoot(int)
{
    notBuiltYet("handleSmartShoot");
}

void DialogMainPage::handleGetMode(int)
{
    notBuiltYet("handleGetMode");
}

void DialogMainPage::handleGetAutoZoom(int)
{
    notBuiltYet("handleGetAutoZoom");
}

void DialogMainPage::handleDeviceOffline()
{
    notBuiltYet("handleDeviceOffline");
}

void DialogMainPage::clickTrackFinished()
{
    notBuiltYet("clickTrackFinished");
}

void DialogMainPage::handleSnapshotFinished()
{
    notBuiltYet("handleSnapshotFinished");
}

void DialogMainPage::handleNDIErrorStateChange(int, int)
{
    notBuiltYet("handleNDIErrorStateChange");
}

void DialogMainPage::handleMouseWheelEvent(QPoint)
{
    notBuiltYet("handleMouseWheelEvent");
}

void DialogMainPage::toggleControlPanels()
{
    notBuiltYet("toggleControlPanels");
}

void DialogMainPage::handlePreviousCameraPageClicked()
{
    notBuiltYet("handlePreviousCameraPageClicked");
}

void DialogMainPage::handleNextCameraPageClicked()
{
    notBuiltYet("handleNextCameraPageClicked");
}

void DialogMainPage::handleComboBoxCameraListChange(int)
{
    notBuiltYet("handleComboBoxCameraListChange");
}

void DialogMainPage::handleComboBoxShow()
{
    notBuiltYet("handleComboBoxShow");
}

void DialogMainPage::handleComboBoxHide()
{
    notBuiltYet("handleComboBoxHide");
}

void DialogMainPage::handleComboBoxGroupListChange(int)
{
    notBuiltYet("handleComboBoxGroupListChange");
}

void DialogMainPage::showPresetNextPage()
{
    notBuiltYet("showPresetNextPage");
}

void DialogMainPage::showPresetPreviousPage()
{
    notBuiltYet("showPresetPreviousPage");
}

void DialogMainPage::setPresetPageByNumber(int)
{
    notBuiltYet("setPresetPageByNumber");
}

void DialogMainPage::handleSnapshot()
{
    notBuiltYet("handleSnapshot");
}

void DialogMainPage::handleClickTrackClicked()
{
    notBuiltYet("handleClickTrackClicked");
}

void DialogMainPage::panTiltUpLeftStart()
{
    notBuiltYet("panTiltUpLeftStart");
}

void DialogMainPage::panTiltUpStart()
{
    notBuiltYet("panTiltUpStart");
}

void DialogMainPage::panTiltUpRightStart()
{
    notBuiltYet("panTiltUpRightStart");
}

void DialogMainPage::panTiltLeftStart()
{
    notBuiltYet("panTiltLeftStart");
}

void DialogMainPage::panTiltRightStart()
{
    notBuiltYet("panTiltRightStart");
}

void DialogMainPage::panTiltDownLeftStart()
{
    notBuiltYet("panTiltDownLeftStart");
}

void DialogMainPage::panTiltDownStart()
{
    notBuiltYet("panTiltDownStart");
}

void DialogMainPage::panTiltDownRightStart()
{
    notBuiltYet("panTiltDownRightStart");
}

void DialogMainPage::panTiltHomeStart()
{
    notBuiltYet("panTiltHomeStart");
}

void DialogMainPage::panTiltStop()
{
    notBuiltYet("panTiltStop");
}

void DialogMainPage::zoomInStart()
{
    notBuiltYet("zoomInStart");
}

void DialogMainPage::zoomOutStart()
{
    notBuiltYet("zoomOutStart");
}

void DialogMainPage::zoomEnd()
{
    notBuiltYet("zoomEnd");
}

void DialogMainPage::handleAutoFocus()
{
    notBuiltYet("handleAutoFocus");
}

void DialogMainPage::focusFarStart()
{
    notBuiltYet("focusFarStart");
}

void DialogMainPage::focusFarContinue()
{
    notBuiltYet("focusFarContinue");
}

void DialogMainPage::focusNearStart()
{
    notBuiltYet("focusNearStart");
}

void DialogMainPage::focusNearContinue()
{
    notBuiltYet("focusNearContinue");
}

void DialogMainPage::focusEnd()
{
    notBuiltYet("focusEnd");
}

void DialogMainPage::incSpeed()
{
    notBuiltYet("incSpeed");
}

void DialogMainPage::decSpeed()
{
    notBuiltYet("decSpeed");
}

void DialogMainPage::handleSpeedValueChanged(int)
{
    notBuiltYet("handleSpeedValueChanged");
}

void DialogMainPage::getZoomPosition()
{
    notBuiltYet("getZoomPosition");
}

void DialogMainPage::handleGetZoomPosition(QString, ushort)
{
    notBuiltYet("handleGetZoomPosition");
}

void DialogMainPage::handleGetFocusState(QString, int)
{
    notBuiltYet("handleGetFocusState");
}

void DialogMainPage::setAutoFocusState(bool)
{
    notBuiltYet("setAutoFocusState");
}

void DialogMainPage::handleWhiteBalanceModeReply(QString, int)
{
    notBuiltYet("handleWhiteBalanceModeReply");
}

void DialogMainPage::handleExposureModeReply(QString, int)
{
    notBuiltYet("handleExposureModeReply");
}

void DialogMainPage::handleBackLightModeReply(QString, int)
{
    notBuiltYet("handleBackLightModeReply");
}

void DialogMainPage::handPresetClicked(int)
{
    notBuiltYet("handPresetClicked");
}

void DialogMainPage::handleTrack(int)
{
    notBuiltYet("handleTrack");
}

void DialogMainPage::handleGroupMode(int)
{
    notBuiltYet("handleGroupMode");
}

void DialogMainPage::handleAutoZoom(int)
{
    notBuiltYet("handleAutoZoom");
}

void DialogMainPage::getZoneNumber()
{
    notBuiltYet("getZoneNumber");
}

void DialogMainPage::handleCruiseActivated(int)
{
    notBuiltYet("handleCruiseActivated");
}

void DialogMainPage::handleMuteClicked()
{
    notBuiltYet("handleMuteClicked");
}

void DialogMainPage::clampSavePresetText()
{
    notBuiltYet("clampSavePresetText");
}

void DialogMainPage::handleRecordingEvent(int)
{
    notBuiltYet("handleRecordingEvent");
}

void DialogMainPage::setControlPanelCamera(bool, CameraItem *)
{
    notBuiltYet("setControlPanelCamera");
}

void DialogMainPage::setNDIControlPanel(bool)
{
    notBuiltYet("setNDIControlPanel");
}

void DialogMainPage::updateMuteButton()
{
    notBuiltYet("updateMuteButton");
}

void DialogMainPage::resetClickTrack()
{
    notBuiltYet("resetClickTrack");
}

void DialogMainPage::showDivideNon()
{
    notBuiltYet("showDivideNon");
}

void DialogMainPage::showQuarter()
{
    notBuiltYet("showQuarter");
}

void DialogMainPage::showSixteenth()
{
    notBuiltYet("showSixteenth");
}

void DialogMainPage::setLayoutButtonStyle(int)
{
    notBuiltYet("setLayoutButtonStyle");
}

void DialogMainPage::setClickTrackToolTip()
{
    notBuiltYet("setClickTrackToolTip");
}

void DialogMainPage::showComboBoxCameraList()
{
    notBuiltYet("showComboBoxCameraList");
}

void DialogMainPage::refreshCameraComboBox()
{
    notBuiltYet("refreshCameraComboBox");
}

void DialogMainPage::refreshGroupComboBox()
{
    notBuiltYet("refreshGroupComboBox");
}

void DialogMainPage::on_btnCruise_clicked()
{
    notBuiltYet("on_btnCruise_clicked");
}

void DialogMainPage::openCruiseSetting()
{
    notBuiltYet("openCruiseSetting");
}

void DialogMainPage::openRecordSetting()
{
    notBuiltYet("openRecordSetting");
}

void DialogMainPage::savePreset()
{
    notBuiltYet("savePreset");
}

void DialogMainPage::startRecording()
{
    notBuiltYet("startRecording");
}

void DialogMainPage::stopRecording()
{
    notBuiltYet("stopRecording");
}

QString DialogMainPage::takeLastCommand(QStringList &)
{
    notBuiltYet("takeLastCommand");
    return QString();
}

void DialogMainPage::handlePTZControllerCmd(int)
{
    notBuiltYet("handlePTZControllerCmd");
}

void DialogMainPage::handlePTZControllerCmdList(int, QStringList)
{
    notBuiltYet("handlePTZControllerCmdList");
}
