#pragma once

#include <PTZAccount.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class CameraItem;
class CustomLineEditText;
class PresetCruiseHandler;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStyledItemDelegate;
class QWidget;
class StackedWidgetView;

// The PTZ panel's presets and cruises: sixteen preset buttons over sixteen
// pages, recall, "Go to", "Save to", and the cruise switch and dialogs of the
// selected camera (kept by PresetCruiseHandler). The button of the preset
// last recalled from the panel on the camera is lit. The preset page stays
// across changes of camera; the "Go to" text and the number last saved with
// "Save to" are kept per camera for as long as the panel lives. Both fields
// choose their whole text when they take the focus, so typing replaces it.
class PtzPresetPanel : public QObject
{
    Q_OBJECT

public:
    // The dynamic property, true on the button of the preset last recalled on
    // the selected camera, that lights it; the focus only has its mark.
    static constexpr const char *RecalledProperty = "recalled";

    // The form's preset and cruise widgets.
    struct Widgets
    {
        QPushButton *previousPage = nullptr;
        QList<QPushButton *> presets; // btnPreset_1 .. btnPreset_16
        QPushButton *nextPage = nullptr;
        QLineEdit *savePresetEdit = nullptr;
        QPushButton *savePresetButton = nullptr;
        CustomLineEditText *pointNumberEdit = nullptr;
        QComboBox *cruiseCombo = nullptr;
        QPushButton *cruiseSettingButton = nullptr;
    };

    PtzPresetPanel(Widgets widgets, StackedWidgetView *view, QWidget *window,
                   std::function<CameraItem *()> selectedCamera, std::function<PTZAccount()> loginAccount,
                   QObject *parent = nullptr);
    ~PtzPresetPanel() override;

    int presetPage() const { return currentPresetPage; }
    // Preset buttons of the current page: texts, paging buttons, focus on
    // button focusButton (1..16; 0 none).
    void drawPresetPage(int focusButton);
    // Only the buttons' numbers (an NDI source's panel).
    void numberPresetButtons();
    // The cruise switch shows the camera's cruise.
    void showCruiseOf(int did);
    // The panel now serves camera did: the "Go to" text shown goes with the
    // camera shown before and did's own comes back (an empty field for a
    // camera not shown yet); "Save to" shows the number last saved on did
    // (empty when none was); the page, which stays, is drawn.
    void showCameraPresets(int did);
    // No camera is selected: the greyed "Save to" shows no number (each
    // camera's comes back with it); "Go to" keeps its text for its camera.
    void showNoCamera();
    // Log-out: every cruise stops.
    void closeCruises();

public slots:
    // Page 1..16, clamped.
    void showPresetPage(int page);
    // "Go to": the page and button of the preset number text. A number
    // outside 0..255 is refused with a message and changes nothing. The
    // button's id (1..16) on its page, 0 when nothing was shown.
    int goToPreset(const QString &text);
    // Space in "Go to": the typed number's page and button, and the preset
    // recalled as a press of that button would. False when nothing was typed
    // or the number was refused.
    bool recallTypedPreset(const QString &text);
    void handPresetClicked(int id);
    // "Save to" keeps the number typed, capped at 255; an empty field stays empty.
    void clampSavePresetText();
    void savePreset();
    void handleCruiseActivated(int index);
    void openCruiseManagement();
    void openCruiseSetting();

private:
    void refuseGoTo(const QString &text);
    // Lights the button as the preset last recalled on the camera, or not.
    static void showRecalled(QPushButton *button, bool recalled);

    Widgets form;
    StackedWidgetView *view = nullptr;
    QWidget *window = nullptr;
    std::function<CameraItem *()> selectedCamera;
    std::function<PTZAccount()> loginAccount;
    PresetCruiseHandler *presetCruiseHandler = nullptr;
    QButtonGroup *presetGroup = nullptr;
    QStyledItemDelegate *cruiseDelegate = nullptr;
    int currentPresetPage = 1;
    int presetPageCount = 16;
    int shownDid = -1;               // the camera the "Go to" text belongs to; -1 none yet
    QHash<int, QString> goToTexts;   // of the cameras shown before, by did
    QHash<int, int> savedNumbers;    // the number last saved with "Save to", by did
    QHash<int, int> recalledNumbers; // the preset last recalled from the panel, by did
};
