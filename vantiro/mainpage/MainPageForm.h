#pragma once

class ClickableLabel;
class GroupStackedTable;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QWidget;
class StackedWidgetSetup;
class StackedWidgetView;

// The main page's own widgets of its form (those the PTZ panel drives are in
// PtzPanelForm). The window fills the one copy while it loads the form; it
// owns the widgets (a missing one is a hidden stand-in).
struct MainPageForm
{
    // Frame and main tabs.
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QWidget *widget_3_btn = nullptr;
    QLabel *label = nullptr;
    ClickableLabel *labelCameraBtn = nullptr;
    ClickableLabel *labelSetupBtn = nullptr;
    ClickableLabel *labelManageBtn = nullptr;
    QPushButton *btnAbout = nullptr;
    ClickableLabel *labelLogout = nullptr;
    // The three pages (camera, setup, management).
    QStackedWidget *stackedWidgetMain = nullptr;
    QWidget *cameraPage = nullptr;
    QWidget *setupPage = nullptr;
    QWidget *managementPage = nullptr;
    // Camera page: bar, view and the PTZ panel's frames and captions.
    QWidget *widget_1_4_16_btn = nullptr;
    QLabel *labelMicDiv_1 = nullptr;
    QLabel *labelMicDiv_2 = nullptr;
    QLabel *labelMicDiv_3 = nullptr;
    QStackedWidget *stackedWidgetBraxelNDI = nullptr;
    QWidget *braxelModeBar = nullptr;
    QWidget *ndiModeBar = nullptr;
    QWidget *widget_cameraChannel = nullptr;
    StackedWidgetView *stackedWidgetView = nullptr;
    QWidget *widget_PageUpDownPanel = nullptr;
    QWidget *widget_PTZ = nullptr;
    QLabel *labelPanTiltSpeed = nullptr;
    QLabel *labelZoomInOut = nullptr;
    QLabel *labelFocusFarNear = nullptr;
    QWidget *widget_PresetPoint = nullptr;
    QLabel *labelPreset = nullptr;
    QLabel *labelSavePreset = nullptr;
    QLabel *labelPointNumber = nullptr;
    QLabel *labelCruise = nullptr;
    QWidget *widget_TrackingControl = nullptr;
    QWidget *widget_Blank = nullptr;
    // Setup page: sub-tabs, divisions and the setup frame.
    QWidget *widget_setup_3_btn = nullptr;
    ClickableLabel *labelDeviceBtn = nullptr;
    ClickableLabel *labelUserBtn = nullptr;
    ClickableLabel *labelSystemBtn = nullptr;
    QLabel *labelDivisionSetupDevice = nullptr;
    QLabel *labelDivisionSetupDeviceUser = nullptr;
    QLabel *labelDivisionSetupUserSystem = nullptr;
    QLabel *labelDivisionSetupSystem = nullptr;
    StackedWidgetSetup *stackedWidgetSetup = nullptr;
    // Management page: its buttons and group tables.
    QPushButton *btnCruise = nullptr;
    QPushButton *btnShowDialogRecodingFile = nullptr;
    QPushButton *btnSysNotifi = nullptr;
    QToolButton *toolButtonFrmwaveUpdate = nullptr;
    QPushButton *btnScheduling = nullptr;
    GroupStackedTable *widgetStackedManageTable = nullptr;
};
