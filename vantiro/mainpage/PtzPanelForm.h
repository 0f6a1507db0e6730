#pragma once

#include <QList>

class CameraComboBox;
class CustPushButton;
class CustomLineEditText;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

// The widgets of the main page's form that the PTZ panel drives (the window
// looks them up and owns them; a missing one is a hidden stand-in).
struct PtzPanelForm
{
    // Camera page bar: selectors, layouts, microphone, sound.
    QPushButton *btnCameraSelect = nullptr;
    CameraComboBox *comboBoxCameraList = nullptr;
    QComboBox *comboBoxGroupList = nullptr;
    QPushButton *btnDivideNon = nullptr;
    QPushButton *btnQuarter = nullptr;
    QPushButton *btnSixteenth = nullptr;
    QPushButton *btnRecord = nullptr;
    QPushButton *btnRecSetting = nullptr;
    QPushButton *btnMute = nullptr;
    QPushButton *btnPreviousCameraPage = nullptr;
    QPushButton *btnNextCameraPage = nullptr;
    // The control frame: steering, zoom, focus.
    QFrame *frameControl = nullptr;
    QPushButton *btnSnapshot = nullptr;
    // Up-left, up, up-right, left, right, down-left, down, down-right, home.
    QList<QPushButton *> directionButtons;
    QPushButton *btnHome = nullptr; // also the last direction button
    QSlider *sliderSpeed = nullptr;
    CustPushButton *btnIncSpeed = nullptr;
    CustPushButton *btnDecSpeed = nullptr;
    CustPushButton *btnIncZoom = nullptr;
    CustPushButton *btnDecZoom = nullptr;
    CustPushButton *btnIncFocus = nullptr;
    CustPushButton *btnDecFocus = nullptr;
    QPushButton *btnAutoFocus = nullptr;
    // Presets and cruises.
    QPushButton *btnPresetPreviousPage = nullptr;
    QList<QPushButton *> presetButtons; // btnPreset_1 .. btnPreset_16
    QPushButton *btnPresetNextPage = nullptr;
    QLineEdit *lineEditSavePreset = nullptr;
    QPushButton *btnSavePreset = nullptr;
    CustomLineEditText *lineEditPointNumber = nullptr;
    QComboBox *comboCruise = nullptr;
    QPushButton *btnCruiseSetting = nullptr;
    // Tracking.
    QLabel *labelTrackingControl = nullptr;
    QLabel *labelTracking = nullptr;
    QLabel *labelMode = nullptr;
    QLabel *labelAutoZoom = nullptr;
    QRadioButton *radioButtonTrackingOn = nullptr;
    QRadioButton *radioButtonTrackingOff = nullptr;
    QRadioButton *radioButtonWideArea = nullptr;
    QRadioButton *radioButtonSegment = nullptr;
    QRadioButton *radioButtonHybird = nullptr;
    QRadioButton *radioButtonAutoZoomOn = nullptr;
    QRadioButton *radioButtonAutoZoomOff = nullptr;
    QPushButton *btnClickTrack = nullptr;
    QLabel *labelClickTrackIcon = nullptr;
};
