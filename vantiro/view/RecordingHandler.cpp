#include "RecordingHandler.h"

#include "AppLog.h"
#include "AudioDeviceUtil.h"
#include "CameraItem.h"
#include "CgiUtil.h"
#include "HeldFolder.h"
#include "ModelFamilies.h"
#include "TemplateUtil.h"

#include <QAudioInput>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

QAudioFormat wavFormat()
{
    QAudioFormat f;
    f.setSampleRate(RecordingHandler::sampleRate);
    f.setChannelCount(1);
    f.setSampleSize(16);
    f.setCodec(QStringLiteral("audio/pcm"));
    f.setByteOrder(QAudioFormat::LittleEndian);
    f.setSampleType(QAudioFormat::SignedInt);
    return f;
}

// Whether the system still lists the input device.
bool isListed(const QAudioDeviceInfo &device)
{
    const QList<QAudioDeviceInfo> inputs = AudioDeviceUtil::devices(QAudio::AudioInput);
    return std::any_of(inputs.cbegin(), inputs.cend(), [&device](const QAudioDeviceInfo &input) {
        return input.deviceName() == device.deviceName() && input.realm() == device.realm();
    });
}

} // namespace

qreal convertMicVolume(int percent)
{
    return QAudio::convertVolume(percent / qreal(100.0), QAudio::LogarithmicVolumeScale,
                                 QAudio::LinearVolumeScale);
}

RecordingHandler::RecordingHandler(QObject *parent) : QObject(parent)
{
    captureTimer = new QTimer(this);
    captureTimer->setInterval(FragmentMs);
    connect(captureTimer, &QTimer::timeout, this, &RecordingHandler::handleCaptureTick);
    cgiUtil = TemplateUtil<CgiUtil>::acquireInstantiate();
    inputVolume = convertMicVolume(int(volume));
    const QList<QAudioDeviceInfo> devices = AudioDeviceUtil::devices(QAudio::AudioInput);
    appLog(7, QStringLiteral("%1 ; deviceList.size() %2")
                  .arg(QStringLiteral("RecordingHandler::RecordingHandler"))
                  .arg(devices.size()));
    if (!devices.isEmpty())
        initializeAudio(AudioDeviceUtil::defaultDevice(QAudio::AudioInput));
    systemMicName = getDefaultInputDeviceName();
    if (!audioDeviceInfo)
        appLog(3, QStringLiteral("%1 ; audioDeviceInfo == nullptr error")
                      .arg(QStringLiteral("RecordingHandler::RecordingHandler")));
}

RecordingHandler::~RecordingHandler()
{
    dropInput();
    audioDeviceInfo.reset();
    TemplateUtil<CgiUtil>::release(cgiUtil);
}

QString RecordingHandler::getDefaultInputDeviceName()
{
    const QAudioDeviceInfo device = AudioDeviceUtil::defaultDevice(QAudio::AudioInput);
    return device.isNull() ? QString() : device.deviceName();
}

bool RecordingHandler::isMicSendingSupported(const QString &model, const QString &firmware,
                                             const QStringList &family6Models)
{
    for (const char *name : ModelFamilies::micSendingSupportedModels) {
        if (model == QLatin1String(name) && firmware == QLatin1String(ModelFamilies::micSendingFirmware))
            return true;
    }
    return !model.isEmpty() && family6Models.contains(model, Qt::CaseInsensitive);
}

QByteArray RecordingHandler::buildWav(const char *samples, int length)
{
    if (length < 0 || (length > 0 && !samples))
        length = 0;
    // Put together in an array of its own: writing through a QByteArray's
    // data(), GCC 12 cannot tell the header from Qt's shared empty array and
    // warns of an overflow at -O2.
    char h[WavHeaderSize] = {};
    const quint16 channels = 1;
    const quint16 blockAlign = channels * 2;
    std::memcpy(h, "RIFF", 4);
    qToLittleEndian<quint32>(quint32(36 + length), h + 4);
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    qToLittleEndian<quint32>(16, h + 16);
    qToLittleEndian<quint16>(1, h + 20);
    qToLittleEndian<quint16>(channels, h + 22);
    qToLittleEndian<quint32>(sampleRate, h + 24);
    qToLittleEndian<quint32>(quint32(sampleRate) * blockAlign, h + 28);
    qToLittleEndian<quint16>(blockAlign, h + 32);
    qToLittleEndian<quint16>(16, h + 34);
    std::memcpy(h + 36, "data", 4);
    qToLittleEndian<quint32>(quint32(length), h + 40);
    QByteArray file;
    file.reserve(WavHeaderSize + length);
    file.append(h, WavHeaderSize);
    if (length > 0)
        file.append(samples, length);
    return file;
}

bool RecordingHandler::isCapturing() const
{
    return audioInput && captureDevice &&
           (audioInput->state() == QAudio::ActiveState || audioInput->state() == QAudio::IdleState);
}

qreal RecordingHandler::appliedInputVolume() const
{
    return audioInput ? audioInput->volume() : -1;
}

void RecordingHandler::initializeAudio(const QAudioDeviceInfo &device)
{
    const QString caller = QStringLiteral("RecordingHandler::initializeAudio");
    if (AudioDeviceUtil::devices(QAudio::AudioInput).isEmpty() || !AudioDeviceUtil::isUsable(device)) {
        audioDeviceInfo.reset();
        appLog(7, QStringLiteral("%1 ; deviceList.size = 0 ; return").arg(caller));
        return;
    }
    audioDeviceInfo = std::make_unique<QAudioDeviceInfo>(device);
    appLog(7, QStringLiteral("%1 ; audioDeviceInfo = %2").arg(caller, device.deviceName()));
    appLog(7, QStringLiteral("%1 ; systemMicName = %2").arg(caller, systemMicName));

    QAudioFormat format = wavFormat();
    bool opens = true;
    if (formatChooser)
        format = formatChooser(device, format);
    else
        format = AudioDeviceUtil::formatFor(device, format, &opens);
    if (!opens)
        appLog(3, QStringLiteral("%1 ; %2 cannot be opened").arg(caller, device.deviceName()));
    if (!AudioSampleConverter::sameLayout(format, wavFormat()))
        appLog(3, QStringLiteral("%1 Default format not supported - trying to use nearest").arg(caller));
    if (!converter.setFormats(format, wavFormat())) {
        appLog(
            3,
            QStringLiteral("%1 ; cannot convert the device's format: %2").arg(caller, converter.errorText()));
        dropInput();
        return;
    }
    dropInput();
    inputFormat = format;
    audioInput = new QAudioInput(device, format, this);
    connect(audioInput, &QAudioInput::stateChanged, this, &RecordingHandler::handleStateChanged);
    appLog(7, QStringLiteral("%1 ; m_audioInput->volume() = %2").arg(caller).arg(audioInput->volume()));
    // The percent last chosen, not only the one the handler started with.
    inputVolume = convertMicVolume(int(volume));
    audioInput->setVolume(inputVolume);
    pcmBuffer.clear();
    pendingRaw.clear();
    // Capture itself starts with sending (startSending).
}

bool RecordingHandler::startSending(CameraItem *camera)
{
    const QString caller = QStringLiteral("RecordingHandler::startSending");
    refusal = Refusal::None;
    if (!camera) {
        refusal = Refusal::NoCamera;
        return false;
    }
    const PTZDevice &device = camera->device;
    if (!isMicSendingSupported(device.cameraModel, device.firmwareVer,
                               camera->getSupportModelList(ModelFamilies::micSendingFamily))) {
        appLog(7, QStringLiteral("%1 ; model %2 firmware %3 does not take microphone audio")
                      .arg(caller, HeldFolder::printableName(device.cameraModel),
                           HeldFolder::printableName(device.firmwareVer)));
        refusal = Refusal::Model;
        return false;
    }
    // The microphone first: a camera told to start while nothing can be
    // captured would only ever get empty files.
    if (!startCapture()) {
        refusal = Refusal::Microphone;
        return false;
    }
    if (targetCamera != camera) {
        targetCamera = camera;
        capturedBytes = 0;
        lostInSending = false;
        cgiUtil->sendCgiRequest(CGI_START_RECORDING_DATA, device, false);
    }
    return true;
}

bool RecordingHandler::startCapture()
{
    const QString caller = QStringLiteral("RecordingHandler::startSending");
    if (!audioInput) {
        appLog(3, QStringLiteral("%1 ; there is no audio input").arg(caller));
        return false;
    }
    if (captureDevice && isCapturing())
        return true;
    // A device that went is not started: some back ends wait without end for
    // a stream on a source that is not there.
    if (!captureStarter && audioDeviceInfo && !isListed(*audioDeviceInfo)) {
        appLog(3, QStringLiteral("%1 ; the audio input %2 is no longer there")
                      .arg(caller, HeldFolder::printableName(audioDeviceInfo->deviceName())));
        return false;
    }
    stopCapture();
    pcmBuffer.clear();
    pendingRaw.clear();
    // Sound comes in small pieces, so each file leaves as soon as its sound
    // is there (left to itself a back end may ask for seconds).
    audioInput->setBufferSize(inputFormat.bytesForDuration(qint64(FragmentMs) * 1000));
    QIODevice *device = captureStarter ? captureStarter(audioInput) : audioInput->start();
    // Some back ends hand out the device and stop at once when the device
    // cannot be opened.
    if (!device || audioInput->state() == QAudio::StoppedState) {
        appLog(3, QStringLiteral("%1 ; the audio input did not start, error %2")
                      .arg(caller)
                      .arg(int(audioInput->error())));
        audioInput->stop();
        return false;
    }
    captureDevice = device;
    readyReadConnection =
        connect(captureDevice, &QIODevice::readyRead, this, &RecordingHandler::handleAudioReady);
    sinceDeviceCheck.start();
    captureTimer->start();
    return true;
}

void RecordingHandler::stopSending()
{
    const QString caller = QStringLiteral("RecordingHandler::stopSending");
    appLog(7, QStringLiteral("%1").arg(caller));
    // What the device still holds belongs to this message: taken in the same
    // bounded reads, so the files before the last one keep their size.
    if (isCapturing())
        readAllCaptured();
    stopCapture();
    if (targetCamera) {
        // A file of no sound would tell the camera that all went well; after
        // the microphone was lost, only sound captured before goes.
        if (capturedBytes <= 0)
            appLog(3, QStringLiteral("%1 ; the microphone gave no sound, no file is sent").arg(caller));
        else if (lostInSending && pcmBuffer.isEmpty())
            appLog(3, QStringLiteral("%1 ; the microphone was lost, no empty file is sent").arg(caller));
        else
            createWavAndSending(pcmBuffer.constData(), pcmBuffer.size());
        cgiUtil->sendCgiRequest(CGI_STOP_RECORDING_DATA, targetCamera->device, false);
    }
    pcmBuffer.clear();
    pendingRaw.clear();
    targetCamera.clear();
}

void RecordingHandler::stopCapture()
{
    captureTimer->stop();
    if (readyReadConnection)
        disconnect(readyReadConnection);
    readyReadConnection = QMetaObject::Connection();
    // Forgotten first: the state change of a stop asked for is no failure.
    captureDevice = nullptr;
    if (audioInput)
        audioInput->stop();
}

void RecordingHandler::dropInput()
{
    stopCapture();
    if (audioInput) {
        // Forgotten before it goes: deleting an input can run pending events.
        QAudioInput *input = audioInput;
        audioInput = nullptr;
        disconnect(input, nullptr, this, nullptr);
        delete input;
    }
}

void RecordingHandler::releaseAudioInput()
{
    const bool wasCapturing = isSending() && captureDevice;
    dropInput();
    audioDeviceInfo.reset();
    if (wasCapturing) {
        appLog(3, QStringLiteral("%1 ; the audio input went while sending")
                      .arg(QStringLiteral("RecordingHandler::releaseAudioInput")));
        loseCapture(false);
    }
}

void RecordingHandler::changeInputDevice(QAudioDeviceInfo device)
{
    const bool wasSending = isSending();
    dropInput();
    audioDeviceInfo.reset();
    initializeAudio(device);
    // While sending, capture goes on from the new device.
    if (wasSending && !startCapture())
        loseCapture(false);
}

void RecordingHandler::loseCapture(bool stopInput)
{
    if (stopInput) {
        stopCapture();
    } else {
        captureTimer->stop();
        if (readyReadConnection)
            disconnect(readyReadConnection);
        readyReadConnection = QMetaObject::Connection();
        captureDevice = nullptr;
    }
    if (!isSending())
        return;
    lostInSending = true;
    emit inputLost();
}

void RecordingHandler::setVolume(double percent)
{
    volume = qBound(0.0, percent, 100.0);
    inputVolume = convertMicVolume(int(volume));
    if (audioInput)
        audioInput->setVolume(inputVolume);
}

void RecordingHandler::handleStateChanged(QAudio::State state)
{
    const QString caller = QStringLiteral("RecordingHandler::handleStateChanged");
    appLog(7, QStringLiteral("%1").arg(caller));
    // Stopped by a failure while capturing (a stop asked for forgets the
    // capture device first): the device went or broke off.
    if (state != QAudio::StoppedState || !audioInput || !captureDevice ||
        audioInput->error() == QAudio::NoError)
        return;
    appLog(
        3,
        QStringLiteral("%1 ; the audio input stopped, error %2").arg(caller).arg(int(audioInput->error())));
    loseCapture(false);
}

void RecordingHandler::handleAudioReady()
{
    readCaptured();
}

void RecordingHandler::handleCaptureTick()
{
    if (!captureDevice)
        return;
    readAllCaptured();
    if (!captureDevice || !audioDeviceInfo || sinceDeviceCheck.elapsed() < DeviceCheckMs)
        return;
    sinceDeviceCheck.restart();
    // A sound server moves the capture of a source that goes to another one,
    // or ends it, and the input tells nothing: the sound would come from
    // elsewhere, or never.
    if (isListed(*audioDeviceInfo))
        return;
    appLog(3, QStringLiteral("%1 ; the audio input %2 went while capturing")
                  .arg(QStringLiteral("RecordingHandler::handleCaptureTick"),
                       HeldFolder::printableName(audioDeviceInfo->deviceName())));
    loseCapture(true);
}

void RecordingHandler::readAllCaptured()
{
    // Bounded: a device that never runs dry (or a reader slower than its
    // source) is read again at the next tick.
    for (int reads = 0; reads < 64 && captureDevice; ++reads) {
        if (readCaptured() <= 0)
            break;
    }
}

int RecordingHandler::readCaptured()
{
    if (!audioInput || !captureDevice)
        return 0;
    // At most half a second's bytes per notification (bounded reads also keep
    // some back ends from failing on an unbounded readAll()); the device tells
    // again while it holds more.
    qint64 ready = audioInput->bytesReady();
    if (ready <= 0)
        ready = captureDevice->bytesAvailable();
    const int n = int(qBound<qint64>(inputFormat.bytesPerFrame(), ready > 0 ? ready : 4096, chunkBytes));
    QByteArray bytes(n, Qt::Uninitialized);
    const qint64 got = captureDevice->read(bytes.data(), n);
    if (got <= 0)
        return 0;
    bytes.resize(int(got));
    takeCaptured(bytes);
    return int(got);
}

void RecordingHandler::takeCaptured(const QByteArray &bytes)
{
    pendingRaw.append(bytes);
    const int frameBytes = inputFormat.bytesPerFrame();
    const int whole = frameBytes > 0 ? pendingRaw.size() / frameBytes * frameBytes : 0;
    if (whole <= 0)
        return;
    const QByteArray samples = converter.convert(pendingRaw.constData(), whole);
    pendingRaw.remove(0, whole);
    capturedBytes += samples.size();
    // Conversion may give more than it took (a lower rate or smaller samples
    // captured): added in half-second pieces, every file sent holds more than
    // half a second and at most a second.
    for (int at = 0; at < samples.size(); at += chunkBytes) {
        pcmBuffer.append(samples.constData() + at, qMin(chunkBytes, samples.size() - at));
        if (pcmBuffer.size() > chunkBytes) {
            createWavAndSending(pcmBuffer.constData(), pcmBuffer.size());
            pcmBuffer.clear();
        }
    }
}

void RecordingHandler::createWavAndSending(const char *samples, int length)
{
    if (!targetCamera)
        return;
    const QByteArray wav = buildWav(samples, length);
    appLog(7, QStringLiteral("%1 ; waveSize = %2")
                  .arg(QStringLiteral("RecordingHandler::createWavAndSending"))
                  .arg(wav.size()));
    cgiUtil->sendCgiRequestWithData(CGI_SEND_RECORDING_DATA, targetCamera->device, wav.constData(),
                                    wav.size(), false);
    ++wavFilesSent;
}
