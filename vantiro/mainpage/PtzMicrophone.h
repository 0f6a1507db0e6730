#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>

class CameraItem;
class MicRecordingDialog;
class QPushButton;
class QWidget;
class RecordSettingDialog;
class RecordingHandler;

// The PTZ panel's microphone: sends the operator's voice to the selected
// camera while the record button is held, opens the input settings, and keeps
// the sending time for the usage statistics. The sending box shows only while
// the microphone really captures; when it does not open, stops, or gives no
// sound, the operator is told.
class PtzMicrophone : public QObject
{
    Q_OBJECT

public:
    // A hold this long that captured nothing means a silent microphone; a
    // shorter one may end before the device's first block.
    static constexpr int SilentHoldMs = 1000;

    // recordButton: the form's "btnRecord"; window: the settings dialog's parent.
    PtzMicrophone(QPushButton *recordButton, QWidget *window, std::function<CameraItem *()> selectedCamera,
                  std::function<RecordingHandler *()> recordingHandler, QObject *parent = nullptr);
    ~PtzMicrophone() override;

    // The record button follows the camera and the input device.
    void updateRecordButton();
    // The sending time starts now, for a camera of that model.
    void startStay(const QString &model);
    // Seconds sent and the camera's model; false before the first sending.
    bool stay(qint64 &seconds, QString &model) const;
    // The input settings while they are open, else null.
    RecordSettingDialog *openSettings() const { return recordSettingDialog; }

public slots:
    void openRecordSetting();
    void startRecording();
    void stopRecording();

private:
    // The microphone stopped while sending: the sending ends at once.
    void handleInputLost();
    void closeMicDialog();
    // A warning box, shown after the event being handled.
    void warnLater(const QString &text);
    // Shows a warning now; the button is drawn up first, since the open box
    // takes the release of a button still held.
    void warn(const QString &text);

    QPushButton *recordButton = nullptr;
    QWidget *window = nullptr;
    std::function<CameraItem *()> selectedCamera;
    std::function<RecordingHandler *()> recordingHandler;
    MicRecordingDialog *micDialog = nullptr;
    RecordSettingDialog *recordSettingDialog = nullptr;
    QElapsedTimer micStayTimer;
    QElapsedTimer holdTimer; // since sending started
    QString micModelName;
};
