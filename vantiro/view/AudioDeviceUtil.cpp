/*
 * Filters Qt's device lists, picks a default device and chooses a format to open it with; no state
 * is kept, and defaultDevice turns to the filtered list only when Qt's own default fails isUsable.
 */
#include "AudioDeviceUtil.h"

bool AudioDeviceUtil::isUsable(const QAudioDeviceInfo &device)
{
    return !device.isNull() && !device.deviceName().isEmpty();
}

QList<QAudioDeviceInfo> AudioDeviceUtil::devices(QAudio::Mode mode)
{
    QList<QAudioDeviceInfo> usable;
    const QList<QAudioDeviceInfo> listed = QAudioDeviceInfo::availableDevices(mode);
    for (const QAudioDeviceInfo &device : listed) {
        if (isUsable(device))
            usable.append(device);
    }
    return usable;
}

QAudioDeviceInfo AudioDeviceUtil::defaultDevice(QAudio::Mode mode)
{
    const QAudioDeviceInfo qtDefault = mode == QAudio::AudioOutput ? QAudioDeviceInfo::defaultOutputDevice()
                                                                   : QAudioDeviceInfo::defaultInputDevice();
    if (isUsable(qtDefault))
        return qtDefault;
    const QList<QAudioDeviceInfo> listed = devices(mode);
    for (const QAudioDeviceInfo &device : listed) {
        if (device.deviceName() == QLatin1String("default"))
            return device;
    }
    // An empty list has no first element, so a null device stands for "none".
    return listed.isEmpty() ? QAudioDeviceInfo() : listed.first();
}

QAudioFormat AudioDeviceUtil::formatFor(const QAudioDeviceInfo &device, const QAudioFormat &wanted,
                                        bool *opens)
{
    const bool answers = !device.supportedSampleRates().isEmpty();
    if (opens)
        *opens = answers;
    // nearestFormat is reached only by a device that listed sample rates and then refused
    // `wanted`; *opens is already written on both paths.
    if (!answers || device.isFormatSupported(wanted))
        return wanted;
    return device.nearestFormat(wanted);
}
