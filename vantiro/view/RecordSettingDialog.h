#pragma once

#include "Util.h"

#include <QAudioDeviceInfo>
#include <QDialog>

#include <memory>

class AudioInfo;
class QAudioInput;
class QComboBox;
class QLabel;
class QSlider;
class RenderArea;

// The microphone settings dialog: the operator picks the audio input device
// and its volume and sees the live level of the chosen device. The main page
// runs it modally with the microphone handler's device and volume and reads
// device and volume back afterwards, however it was closed.
class RecordSettingDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int sampleRate = 48000;

    // current: the device in use (may be null); volume: percent 0..100.
    RecordSettingDialog(QAudioDeviceInfo *current, double volume, QWidget *parent = nullptr);
    ~RecordSettingDialog() override;

    // After a device change: refills the list and keeps the chosen device when
    // it is still there, else falls back to the default one; with no device
    // left, the slider is disabled and the level shows nothing.
    void reloadAudioDevices();

    // For checks: the preview input's volume (-1 without one) and the level
    // sink's level.
    qreal previewInputVolume() const;
    double previewLevel() const;
    int previewUpdates() const { return levelUpdates; }

    // The device and volume chosen; read by the main page after exec.
    QAudioDeviceInfo device;
    double volume = 0;
    int deviceCount = 0;

public slots:
    void deviceChanged(int index);
    void sliderChanged(int value);

private:
    void loadAudioDeviceComobList();
    void initializeAudio(const QAudioDeviceInfo &deviceInfo);
    void stopPreview();
    void clearLevel();

    std::unique_ptr<AudioInfo> audioInfo;
    std::unique_ptr<QAudioInput> audioInput;
    Util util;

    QLabel *labelTitleText = nullptr;
    QLabel *labelMic = nullptr;
    QComboBox *deviceBox = nullptr;
    QLabel *label = nullptr;
    RenderArea *canvas = nullptr;
    QLabel *label_2 = nullptr;
    QSlider *volumeSlider = nullptr;
    QMetaObject::Connection activatedConnection;
    int levelUpdates = 0;
};
