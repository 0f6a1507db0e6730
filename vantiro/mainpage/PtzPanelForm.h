#pragma once

#include <QList>
#include <QString>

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
class QWidget;

// The widgets of the main page's form that the PTZ panel drives. The window
// holds the one copy it fills while it loads the form and hands it to the
// panel; it owns the widgets (a missing one is a hidden stand-in).
struct PtzPanelForm
{
    // The panel's picture folder for the program's resolution.
    static QString pictureRoot();
    // Registers the panel's pictures (a resource of the static library); safe
    // to call often.
    static void ensurePictures();
    // The look of the panel's two toggle buttons, auto focus and click track.
    static QLatin1String toggleStyle(bool on)
    {
        return QLatin1String(
            on ? "QPushButton{border-radius:5px;border:none;background-color: #0599ff;color:#ffffff;}"
                 "                                         "
                 "QPushButton:disabled{border-radius:5px;border:none;background-color: "
                 "#464646;color:#787878;}"
               : "QPushButton{border-radius:5px;border:none;background-color: #464646;color:#ffffff;}"
                 "                                         "
                 "QPushButton:disabled{border-radius:5px;border:none;background-color: "
                 "#464646;color:#787878;}");
    }

    // Camera page bar: selectors, layouts, microphone, sound.
    QPushButton *btnCameraSelect = nullptr;
    CameraComboBox *comboBoxCameraList = nullptr; // made in code, in no layout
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
    // btnDirUpLeft, btnDirUp, btnDirUpRight, btnDirLeft, btnDirRight,
    // btnDirLoLeft, btnDirLo, btnDirLoRight, btnHome.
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
    // Tracking: the box that holds the widgets below, and the widgets.
    QWidget *widget_TrackingControl = nullptr;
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
