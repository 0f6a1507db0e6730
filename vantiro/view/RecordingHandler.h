#pragma once

#include "AudioSampleConverter.h"

#include <QAudio>
#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class CameraItem;
class CgiUtil;
class PTZDevice;
class QAudioInput;
class QIODevice;
class QTimer;

// QAudio's conversion of a percent from the logarithmic (slider) scale to the
// linear volume of an audio input.
qreal convertMicVolume(int percent);

// Sends the PC's microphone to a camera's loudspeaker: while a camera is the
// target, captured sound goes out as half-second WAV files (48000 Hz mono
// 16-bit) over the camera's CGI interface. The microphone is captured only
// while sending, asked for and read in pieces of 20 ms so that each file
// leaves as soon as its sound is there; sound the device delivers in
// another format is converted first, so every header matches its data. A
// camera is sent nothing unless the microphone opened, and a sending that
// captured no sound uploads no file. A microphone that stops or goes away
// while sending (the sound server moves the capture elsewhere) ends the
// capture and is told (inputLost). Lives on the GUI thread; the CGI pipeline
// sends on threads of its own.
class RecordingHandler : public QObject
{
    Q_OBJECT

public:
    static constexpr int sampleRate = 48000;
    static constexpr int chunkBytes = 48000; // half a second of the WAV format
    static constexpr int WavHeaderSize = 44;
    // The capture's buffer, and how often the handler reads it while
    // capturing: a small part of a file, so the first file leaves about half
    // a second after the press.
    static constexpr int FragmentMs = 20;
    // How often, while capturing, the handler looks that the system still
    // lists its input device.
    static constexpr int DeviceCheckMs = 500;

    // Why the last startSending returned false.
    enum class Refusal
    {
        None,
        NoCamera,
        Model,      // the camera may not receive microphone audio
        Microphone, // no input device, or it did not start
    };

    explicit RecordingHandler(QObject *parent = nullptr);
    ~RecordingHandler() override;

    // False for no camera, for a camera that may not receive microphone audio
    // and when the microphone does not start (lastRefusal() tells which); the
    // camera is then sent nothing. Otherwise capture runs, the camera becomes
    // the target and is told to start. Again for the same camera while
    // sending: nothing changes.
    bool startSending(CameraItem *camera);
    Refusal lastRefusal() const { return refusal; }
    // Stops capturing; when this sending captured sound, sends what is
    // buffered as a last file (header only when nothing is, unless the
    // microphone was lost: then only sound goes). Tells the camera to stop
    // and forgets the target.
    void stopSending();
    // Stops and drops the audio input and forgets the current device. While
    // sending, the microphone is thereby lost (inputLost).
    void releaseAudioInput();
    void changeInputDevice(QAudioDeviceInfo device);
    // The percent chosen in the settings dialog, applied to the capture at once.
    void setVolume(double percent);
    // Picks the capture format for the wanted one (48000 Hz mono 16-bit); by
    // default the wanted one when the device takes it, else the device's
    // nearest. Tests set one that plays a device taking only some formats;
    // it applies from the next device change.
    using FormatChooser =
        std::function<QAudioFormat(const QAudioDeviceInfo &device, const QAudioFormat &wanted)>;
    void setFormatChooser(const FormatChooser &chooser) { formatChooser = chooser; }
    // Starts capturing on the input and returns the device the sound is read
    // from; by default the input's own (QAudioInput::start()). Tests start the
    // input and hand out a device they fill themselves, so that what they
    // check does not hang on real-time capture keeping up on a busy machine;
    // it applies from the next start of sending. An input left stopped counts
    // as one that did not start, whatever device was handed out.
    using CaptureStarter = std::function<QIODevice *(QAudioInput *input)>;
    void setCaptureStarter(const CaptureStarter &starter) { captureStarter = starter; }

    // The name of the system's default capture device; empty without one.
    static QString getDefaultInputDeviceName();
    // Whether a camera model and firmware may receive microphone audio;
    // family6Models is the program's list of family 6 (compared without case).
    static bool isMicSendingSupported(const QString &model, const QString &firmware,
                                      const QStringList &family6Models);
    // The WAV file sent for `length` bytes of 48000 Hz mono 16-bit samples.
    static QByteArray buildWav(const char *samples, int length);

    bool isSending() const { return !targetCamera.isNull(); }
    bool isCapturing() const;
    // Bytes of 48000 Hz mono 16-bit sound captured since the current or last
    // sending started (0: the microphone gave no sound).
    qint64 capturedInSending() const { return capturedBytes; }
    // For checks: the files handed to the CGI pipeline, the capture format,
    // and the volume applied to the input (-1 without an input).
    int sentFiles() const { return wavFilesSent; }
    QAudioFormat captureFormat() const { return inputFormat; }
    qreal appliedInputVolume() const;

    // The current input device (null when the PC has none), the system's
    // default capture device name, the percent last chosen in the settings
    // dialog, and the name under which the default device may appear; the
    // main page reads and writes them.
    std::unique_ptr<QAudioDeviceInfo> audioDeviceInfo;
    QString systemMicName;
    double volume = 99;
    qreal inputVolume = 0;
    const QString defaultInputDevice = QStringLiteral("Default Input Device");

signals:
    // While sending, the microphone stopped (the device went or failed):
    // nothing more is captured; the target is kept until stopSending.
    void inputLost();

private slots:
    void handleAudioReady();
    void handleStateChanged(QAudio::State state);
    void handleCaptureTick();

private:
    void initializeAudio(const QAudioDeviceInfo &device);
    // Starts the capture unless it runs; false when there is no input or it
    // does not start.
    bool startCapture();
    void createWavAndSending(const char *samples, int length);
    // One bounded read of the capture device; the bytes read (0 for none).
    int readCaptured();
    // Reads until the device holds no more (bounded).
    void readAllCaptured();
    // The capture ended by a failure or a device that went: nothing more is
    // read, and whoever sends is told.
    void loseCapture(bool stopInput);
    // Turns captured bytes into 48000 Hz mono 16-bit samples and sends each
    // half second that is complete.
    void takeCaptured(const QByteArray &bytes);
    void stopCapture();
    void dropInput();

    CgiUtil *cgiUtil = nullptr;
    QByteArray pcmBuffer;  // 48000 Hz mono 16-bit samples not yet sent
    QByteArray pendingRaw; // captured bytes short of a whole frame
    QPointer<CameraItem> targetCamera;
    QIODevice *captureDevice = nullptr; // owned by the audio input (or the capture starter's owner)
    QMetaObject::Connection readyReadConnection;
    // Reads while capturing: some back ends tell of new sound only once per
    // buffer, which a source of a fixed latency stretches to seconds.
    QTimer *captureTimer = nullptr;
    QElapsedTimer sinceDeviceCheck;
    QAudioInput *audioInput = nullptr;
    QAudioFormat inputFormat;
    AudioSampleConverter converter;
    FormatChooser formatChooser;
    CaptureStarter captureStarter;
    int wavFilesSent = 0;
    qint64 capturedBytes = 0;
    bool lostInSending = false; // the microphone was lost during this sending
    Refusal refusal = Refusal::None;
};
