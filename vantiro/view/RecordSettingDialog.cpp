/*
 * Lets the user pick a microphone and its volume while a live preview shows the input level. The
 * chosen device goes through initializeAudio(), which builds a QAudioInput that writes into an
 * AudioInfo; the latter's update signal moves the level on the canvas. The device and volume
 * members outlive each preview, so a change of device or a reload of the list can build the next
 * one from them. Every rebuild first goes through stopPreview(), which takes the pair down in a
 * fixed order.
 */
#include "RecordSettingDialog.h"

#include "AppLog.h"
#include "AppUiLoader.h"
#include "AudioDeviceUtil.h"
#include "AudioInfo.h"
#include "MicrophoneResources.h"
#include "RecordingHandler.h"
#include "RenderArea.h"
#include "WindowTitle.h"

#include <QAudioInput>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTimer>

RecordSettingDialog::RecordSettingDialog(QAudioDeviceInfo *current, double volumePercent, QWidget *parent)
    : QDialog(parent)
{
    MicrophoneResources::ensure();
    AppUiLoader::loadForm(this, QStringLiteral("RecordSettingDialog"));
    // CustomizeWindowHint drops the default title bar buttons, so only the title and the close
    // button named here are asked for.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    labelTitleText = findChild<QLabel *>(QStringLiteral("labelTitleText"));
    WindowTitle::set(this, labelTitleText);
    labelMic = findChild<QLabel *>(QStringLiteral("labelMic"));
    deviceBox = findChild<QComboBox *>(QStringLiteral("deviceBox"));
    label = findChild<QLabel *>(QStringLiteral("label"));
    canvas = findChild<RenderArea *>(QStringLiteral("canvas"));
    label_2 = findChild<QLabel *>(QStringLiteral("label_2"));
    volumeSlider = findChild<QSlider *>(QStringLiteral("volumeSlider"));
    if (!deviceBox || !canvas || !volumeSlider) {
        appLog(2, QStringLiteral("RecordSettingDialog::RecordSettingDialog the form lacks its widgets"));
        return;
    }
    const double scale = Util::getAppScale();
    util.setLanguageFont(labelTitleText, 14 * scale);
    util.setLanguageFont(deviceBox, 12 * scale);
    util.setLanguageFont(labelMic, 12 * scale);
    deviceBox->setItemDelegate(new QStyledItemDelegate(this));
    // Out-of-range input is clamped, so 130 becomes 100. Fractions are kept here, while the slider
    // and the input get the whole part: 62.7 is shown as 62.
    volume = qBound(0.0, volumePercent, 100.0);

    loadAudioDeviceComobList();
    if (deviceCount > 0) {
        bool found = false;
        if (current && deviceBox->count() > 0) {
            for (int i = 0; i < deviceBox->count(); ++i) {
                const QAudioDeviceInfo entry = deviceBox->itemData(i).value<QAudioDeviceInfo>();
                // Name and realm are compared together because one name can occur in several
                // realms. The first match wins, which for the default device is entry 0.
                if (entry.deviceName() == current->deviceName() && entry.realm() == current->realm()) {
                    device = entry;
                    deviceBox->setCurrentIndex(i);
                    found = true;
                    break;
                }
            }
        }
        if (!found) {
            device = AudioDeviceUtil::defaultDevice(QAudio::AudioInput);
            deviceBox->setCurrentIndex(0);
            appLog(7, QStringLiteral("%1 ; use default initial!")
                          .arg(QStringLiteral("RecordSettingDialog::RecordSettingDialog")));
        }
        initializeAudio(device);
    } else if (current) {
        // With no device present the caller's choice is still remembered, so reloadAudioDevices()
        // can find it again once it is plugged in.
        device = *current;
    }
    volumeSlider->setEnabled(deviceCount > 0);

    // QComboBox sends activated for a user's choice, not for setCurrentIndex(), so selecting an
    // entry in code does not restart the preview. Picking the current entry again does.
    activatedConnection = connect(deviceBox, QOverload<int>::of(&QComboBox::activated), this,
                                  &RecordSettingDialog::deviceChanged);
    // The range comes before the value because setValue() clamps to the range in force. The slot
    // is connected last, so that setting 62 for a stored 62.7 does not overwrite the fraction.
    volumeSlider->setRange(0, 100);
    volumeSlider->setValue(int(volume));
    connect(volumeSlider, &QSlider::valueChanged, this, &RecordSettingDialog::sliderChanged);
}

RecordSettingDialog::~RecordSettingDialog()
{
    stopPreview();
}

void RecordSettingDialog::loadAudioDeviceComobList()
{
    const QString caller = QStringLiteral("RecordSettingDialog::loadAudioDeviceComobList");
    deviceBox->clear();
    const QList<QAudioDeviceInfo> devices = AudioDeviceUtil::devices(QAudio::AudioInput);
    // This counts the devices of all realms, not the entries of the box: with four devices, two of
    // them in the default realm, it is 4 while the box holds three entries. Use it only to tell
    // whether there is any device.
    deviceCount = devices.size();
    if (devices.isEmpty())
        return;
    const QAudioDeviceInfo defaultDevice = AudioDeviceUtil::defaultDevice(QAudio::AudioInput);
    // The default device always takes entry 0, which the fallbacks rely on. The loop below does
    // not skip it, so it can appear a second time.
    deviceBox->addItem(defaultDevice.deviceName(), QVariant::fromValue(defaultDevice));
    appLog(7, QStringLiteral("%1 ; add in defaultDeviceInfo %2 %3")
                  .arg(caller, defaultDevice.deviceName(), defaultDevice.realm()));
    // The devices of the default device's realm: on Linux the sound server's
    // ("default") or ALSA's ("alsa"), not both listings of one microphone.
    for (const QAudioDeviceInfo &d : devices) {
        if (d.realm() != defaultDevice.realm())
            continue;
        deviceBox->addItem(d.deviceName(), QVariant::fromValue(d));
        appLog(7, QStringLiteral("%1 ; add in deviceInfo %2 %3").arg(caller, d.deviceName(), d.realm()));
    }
}

// Replaces any running preview with one for this device. An unusable device leaves no preview at
// all, and previewInputVolume() then returns -1.
void RecordSettingDialog::initializeAudio(const QAudioDeviceInfo &deviceInfo)
{
    stopPreview();
    if (!AudioDeviceUtil::isUsable(deviceInfo))
        return;
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setSampleType(QAudioFormat::SignedInt);
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setCodec(QStringLiteral("audio/pcm"));
    const QAudioFormat wanted = format;
    bool opens = true;
    // The format that comes back may differ from the 16-bit mono one asked for. The sink and the
    // input below must both be given this result, or the level would be worked out from wrongly
    // read samples.
    format = AudioDeviceUtil::formatFor(deviceInfo, wanted, &opens);
    if (!opens)
        appLog(3, QStringLiteral("%1 ; %2 cannot be opened")
                      .arg(QStringLiteral("RecordSettingDialog::initializeAudio"), deviceInfo.deviceName()));
    else if (format != wanted)
        appLog(3, QStringLiteral("%1 Default format not supported - trying to use nearest")
                      .arg(QStringLiteral("RecordSettingDialog::initializeAudio")));
    audioInfo = std::make_unique<AudioInfo>(format);
    connect(audioInfo.get(), &AudioInfo::update, this, [this] {
        ++levelUpdates;
        if (audioInfo && canvas)
            canvas->setLevel(audioInfo->level());
    });
    audioInput = std::make_unique<QAudioInput>(deviceInfo, format);
    volumeSlider->setValue(int(volume));
    audioInput->setVolume(convertMicVolume(int(volume)));
    // The sink is started first because the input writes into it once it runs.
    audioInfo->start();
    audioInput->start(audioInfo.get());
}

// Can be called when nothing is running, as the constructor's first initializeAudio() and the
// destructor may do.
void RecordSettingDialog::stopPreview()
{
    if (audioInput) {
        audioInput->stop();
        disconnect(audioInput.get(), nullptr, this, nullptr);
    }
    if (audioInfo) {
        audioInfo->stop();
        // Cutting the connection before the reset keeps the level lambda from running while the
        // object is being destroyed.
        disconnect(audioInfo.get(), nullptr, this, nullptr);
    }
    // The input first: it writes into the sink.
    audioInput.reset();
    audioInfo.reset();
}

void RecordSettingDialog::deviceChanged(int index)
{
    stopPreview();
    device = deviceBox->itemData(index).value<QAudioDeviceInfo>();
    appLog(7, QStringLiteral("%1 ; deviceInfo %2 realm %3")
                  .arg(QStringLiteral("RecordSettingDialog::deviceChanged"), device.deviceName(),
                       device.realm()));
    initializeAudio(device);
}

void RecordSettingDialog::sliderChanged(int value)
{
    // Stored even without a preview, so that the next initializeAudio() starts with this volume.
    volume = value;
    if (deviceCount > 0 && audioInput)
        audioInput->setVolume(convertMicVolume(value));
}

void RecordSettingDialog::clearLevel()
{
    if (!canvas)
        return;
    canvas->setLevel(0);
    // repaint() draws at once instead of waiting for the event loop, so the old level disappears
    // immediately.
    canvas->repaint();
}

// Rebuilds the list after devices came or went. The present choice is kept if it is still listed,
// otherwise entry 0 takes over; with an empty list the device member stays untouched for a later
// reload.
void RecordSettingDialog::reloadAudioDevices()
{
    if (!deviceBox)
        return;
    // The connection is made anew at the end; without this cut each reload would add another, and
    // one choice would run deviceChanged() several times.
    disconnect(activatedConnection);
    loadAudioDeviceComobList();
    if (deviceCount == 0) {
        // Nothing to listen to: no stale level may come in after this.
        stopPreview();
        volumeSlider->setEnabled(false);
        clearLevel();
        // The zero timer clears once more after control returns to the event loop, in case a level
        // drawn in between is still showing. With this as its context it does not fire after the
        // dialog is gone.
        QTimer::singleShot(0, this, [this] { clearLevel(); });
    } else {
        int index = -1;
        for (int i = 0; i < deviceBox->count(); ++i) {
            const QAudioDeviceInfo entry = deviceBox->itemData(i).value<QAudioDeviceInfo>();
            if (entry.deviceName() == device.deviceName() && entry.realm() == device.realm()) {
                index = i;
                break;
            }
        }
        if (index >= 0) {
            deviceBox->setCurrentIndex(index);
        } else {
            deviceBox->setCurrentIndex(0);
            device = deviceBox->itemData(0).value<QAudioDeviceInfo>();
        }
        // The preview is rebuilt even if the same device was found again, since its old input may
        // belong to a device that was unplugged meanwhile.
        initializeAudio(device);
        volumeSlider->setEnabled(true);
    }
    activatedConnection = connect(deviceBox, QOverload<int>::of(&QComboBox::activated), this,
                                  &RecordSettingDialog::deviceChanged);
    volumeSlider->setRange(0, 100);
    volumeSlider->setValue(int(volume));
}

// Gives the volume after convertMicVolume(), not the slider's percentage; -1 means that no preview
// exists and cannot be mistaken for a muted input.
qreal RecordSettingDialog::previewInputVolume() const
{
    return audioInput ? audioInput->volume() : -1;
}

double RecordSettingDialog::previewLevel() const
{
    return audioInfo ? audioInfo->level() : 0.0;
}
