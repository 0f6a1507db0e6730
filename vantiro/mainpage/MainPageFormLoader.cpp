#include "MainPageFormLoader.h"

#include "MainPageForm.h"
#include "PtzPanelForm.h"

#include <AppLog.h>
#include <AppUiLoader.h>
#include <CameraComboBox.h>
#include <ClickableLabel.h>
#include <CustPushButton.h>
#include <CustomLineEditText.h>
#include <GroupStackedTable.h>
#include <StackedWidgetSetup.h>
#include <StackedWidgetView.h>

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>

namespace {
// Returned by reference so that setFormName can write it. As a local static it is constructed on
// first use, whatever order other static objects are set up in.
QString &formNameOverride()
{
    static QString name;
    return name;
}
} // namespace

// Takes effect at the next load(); a form that is already loaded stays. An empty name leads back
// to "DialogMainPage".
void MainPageFormLoader::setFormName(const QString &name)
{
    formNameOverride() = name;
}

void MainPageFormLoader::load(QWidget *target)
{
    page = target;
    const QString formName =
        formNameOverride().isEmpty() ? QStringLiteral("DialogMainPage") : formNameOverride();
    QWidget *form = AppUiLoader::loadForm(page, formName);
    loaded = form != nullptr;
    if (!loaded)
        appLog(2, QStringLiteral("DialogMainPage::initForm ; form [%1] not loaded").arg(formName));
    // Stand-ins belong to the page, as the form's widgets do.
    children = FormChild(form, page, QStringLiteral("DialogMainPage::initForm ; form widget [%1] missing"),
                         FormChild::Missing::StandIn, 2);
}

void MainPageFormLoader::fill(MainPageForm &form, PtzPanelForm &panelForm)
{
    form.scrollArea = widget<QScrollArea>("scrollArea");
    form.scrollAreaWidgetContents = widget<QWidget>("scrollAreaWidgetContents");
    form.widget_3_btn = widget<QWidget>("widget_3_btn");
    form.label = widget<QLabel>("label");
    form.labelCameraBtn = widget<ClickableLabel>("labelCameraBtn");
    form.labelSetupBtn = widget<ClickableLabel>("labelSetupBtn");
    form.labelManageBtn = widget<ClickableLabel>("labelManageBtn");
    form.btnAbout = widget<QPushButton>("btnAbout");
    form.labelLogout = widget<ClickableLabel>("labelLogout");
    form.stackedWidgetMain = widget<QStackedWidget>("stackedWidgetMain");
    // These three names start with a capital in the form, and object names are case-sensitive.
    // widget() searches by the second name when one is given, so a missing page is also listed as
    // "CameraPage", not as "cameraPage".
    form.cameraPage = widget<QWidget>("cameraPage", "CameraPage");
    form.setupPage = widget<QWidget>("setupPage", "SetupPage");
    form.managementPage = widget<QWidget>("managementPage", "ManagementPage");
    form.widget_1_4_16_btn = widget<QWidget>("widget_1_4_16_btn");
    panelForm.btnCameraSelect = widget<QPushButton>("btnCameraSelect");
    panelForm.comboBoxGroupList = widget<QComboBox>("comboBoxGroupList");
    panelForm.btnDivideNon = widget<QPushButton>("btnDivideNon");
    panelForm.btnQuarter = widget<QPushButton>("btnQuarter");
    panelForm.btnSixteenth = widget<QPushButton>("btnSixteenth");
    form.labelMicDiv_1 = widget<QLabel>("labelMicDiv_1");
    panelForm.btnRecord = widget<QPushButton>("btnRecord");
    form.labelMicDiv_2 = widget<QLabel>("labelMicDiv_2");
    panelForm.btnRecSetting = widget<QPushButton>("btnRecSetting");
    form.labelMicDiv_3 = widget<QLabel>("labelMicDiv_3");
    panelForm.btnMute = widget<QPushButton>("btnMute");
    form.stackedWidgetBraxelNDI = widget<QStackedWidget>("stackedWidgetBraxelNDI");
    form.braxelModeBar = widget<QWidget>("braxelModeBar");
    form.ndiModeBar = widget<QWidget>("ndiModeBar");
    form.widget_cameraChannel = widget<QWidget>("widget_cameraChannel");
    form.stackedWidgetView = widget<StackedWidgetView>("stackedWidgetView");
    form.widget_PageUpDownPanel = widget<QWidget>("widget_PageUpDownPanel");
    panelForm.btnPreviousCameraPage = widget<QPushButton>("btnPreviousCameraPage");
    panelForm.btnNextCameraPage = widget<QPushButton>("btnNextCameraPage");
    panelForm.frameControl = widget<QFrame>("frameControl");
    form.widget_PTZ = widget<QWidget>("widget_PTZ");
    panelForm.btnSnapshot = widget<QPushButton>("btnSnapshot");
    // The direction pad in the form's order; the panel takes the home button last.
    QPushButton *pad[9] = {};
    // Three rows of three, as the pad looks on screen, so the home button is the middle entry,
    // index 4.
    const char *const padNames[9] = {"btnDirUpLeft", "btnDirUp", "btnDirUpRight",
                                     "btnDirLeft",   "btnHome",  "btnDirRight",
                                     "btnDirLoLeft", "btnDirLo", "btnDirLoRight"};
    for (int i = 0; i < 9; ++i)
        pad[i] = widget<QPushButton>(padNames[i]);
    panelForm.btnHome = pad[4];
    // Index 4 moves to the end and the later ones close up. btnDirRight, pad[5], lands at position
    // 4, btnDirLoRight, pad[8], at position 7, and btnHome at position 8. Code that picks a
    // direction by its position in this list depends on that order.
    panelForm.directionButtons = {pad[0], pad[1], pad[2], pad[3], pad[5], pad[6], pad[7], pad[8], pad[4]};
    panelForm.sliderSpeed = widget<QSlider>("sliderSpeed");
    panelForm.btnIncSpeed = widget<CustPushButton>("btnIncSpeed");
    panelForm.btnDecSpeed = widget<CustPushButton>("btnDecSpeed");
    panelForm.btnIncZoom = widget<CustPushButton>("btnIncZoom");
    panelForm.btnDecZoom = widget<CustPushButton>("btnDecZoom");
    panelForm.btnIncFocus = widget<CustPushButton>("btnIncFocus");
    panelForm.btnDecFocus = widget<CustPushButton>("btnDecFocus");
    panelForm.btnAutoFocus = widget<QPushButton>("btnAutoFocus");
    form.labelPanTiltSpeed = widget<QLabel>("labelPanTiltSpeed");
    form.labelZoomInOut = widget<QLabel>("labelZoomInOut");
    form.labelFocusFarNear = widget<QLabel>("labelFocusFarNear");
    form.widget_PresetPoint = widget<QWidget>("widget_PresetPoint");
    form.labelPreset = widget<QLabel>("labelPreset");
    panelForm.btnPresetPreviousPage = widget<QPushButton>("btnPresetPreviousPage");
    // Emptied first because the loop appends: filling the same struct again would otherwise leave
    // 32 entries.
    panelForm.presetButtons.clear();
    // The names count from 1 but the list from 0: btnPreset_1 is entry 0 and btnPreset_16 is entry
    // 15.
    for (int n = 1; n <= 16; ++n) {
        // Kept in a variable because constData() points into it and must stay valid during the
        // lookup.
        const QByteArray name = "btnPreset_" + QByteArray::number(n);
        panelForm.presetButtons << widget<QPushButton>(name.constData());
    }
    panelForm.btnPresetNextPage = widget<QPushButton>("btnPresetNextPage");
    form.labelSavePreset = widget<QLabel>("labelSavePreset");
    panelForm.lineEditSavePreset = widget<QLineEdit>("lineEditSavePreset");
    panelForm.btnSavePreset = widget<QPushButton>("btnSavePreset");
    form.labelPointNumber = widget<QLabel>("labelPointNumber");
    panelForm.lineEditPointNumber = widget<CustomLineEditText>("lineEditPointNumber");
    form.labelCruise = widget<QLabel>("labelCruise");
    panelForm.comboCruise = widget<QComboBox>("comboCruise");
    panelForm.btnCruiseSetting = widget<QPushButton>("btnCruiseSetting");
    form.widget_TrackingControl = widget<QWidget>("widget_TrackingControl");
    panelForm.widget_TrackingControl = form.widget_TrackingControl;
    panelForm.labelTrackingControl = widget<QLabel>("labelTrackingControl");
    panelForm.labelTracking = widget<QLabel>("labelTracking");
    panelForm.labelMode = widget<QLabel>("labelMode");
    panelForm.labelAutoZoom = widget<QLabel>("labelAutoZoom");
    panelForm.radioButtonTrackingOn = widget<QRadioButton>("radioButtonTrackingOn");
    panelForm.radioButtonTrackingOff = widget<QRadioButton>("radioButtonTrackingOff");
    panelForm.radioButtonWideArea = widget<QRadioButton>("radioButtonWideArea");
    panelForm.radioButtonSegment = widget<QRadioButton>("radioButtonSegment");
    panelForm.radioButtonHybird = widget<QRadioButton>("radioButtonHybird");
    panelForm.radioButtonAutoZoomOn = widget<QRadioButton>("radioButtonAutoZoomOn");
    panelForm.radioButtonAutoZoomOff = widget<QRadioButton>("radioButtonAutoZoomOff");
    panelForm.btnClickTrack = widget<QPushButton>("btnClickTrack");
    panelForm.labelClickTrackIcon = widget<QLabel>("labelClickTrackIcon");
    form.widget_Blank = widget<QWidget>("widget_Blank");
    form.widget_setup_3_btn = widget<QWidget>("widget_setup_3_btn");
    form.labelDeviceBtn = widget<ClickableLabel>("labelDeviceBtn");
    form.labelUserBtn = widget<ClickableLabel>("labelUserBtn");
    form.labelSystemBtn = widget<ClickableLabel>("labelSystemBtn");
    form.labelDivisionSetupDevice = widget<QLabel>("labelDivisionSetupDevice");
    form.labelDivisionSetupDeviceUser = widget<QLabel>("labelDivisionSetupDeviceUser");
    form.labelDivisionSetupUserSystem = widget<QLabel>("labelDivisionSetupUserSystem");
    form.labelDivisionSetupSystem = widget<QLabel>("labelDivisionSetupSystem");
    form.stackedWidgetSetup = widget<StackedWidgetSetup>("stackedWidgetSetup");
    form.btnCruise = widget<QPushButton>("btnCruise");
    form.btnShowDialogRecodingFile = widget<QPushButton>("btnShowDialogRecodingFile");
    form.btnSysNotifi = widget<QPushButton>("btnSysNotifi");
    form.toolButtonFrmwaveUpdate = widget<QToolButton>("toolButtonFrmwaveUpdate");
    form.btnScheduling = widget<QPushButton>("btnScheduling");
    form.widgetStackedManageTable = widget<GroupStackedTable>("widgetStackedManageTable");

    // The camera selector is made here, in no layout; it is moved into place
    // when its list is opened.
    panelForm.comboBoxCameraList = new CameraComboBox(page);
    // The selector is not part of the form, so its object name has to be set by hand for searches
    // or style rules that go by name.
    panelForm.comboBoxCameraList->setObjectName(QStringLiteral("comboBoxCameraList"));
    panelForm.comboBoxCameraList->hide();

    // A window, not a dialog: Return in a field must not click some button.
    for (QPushButton *button : page->findChildren<QPushButton *>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}
