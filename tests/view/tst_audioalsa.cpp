// A machine with ALSA only (scripts/testenv's null device, the sound server
// plug-in installed but no server): the nameless entry the sound server's
// plug-in lists is left out, ALSA's "default" device becomes the default, and
// playback and capture both run on it.

#include "AppGlobals.h"
#include "AudioDeviceManager.h"
#include "AudioDeviceUtil.h"
#include "AudioTestKit.h"
#include "CameraHttpServer.h"
#include "CameraItem.h"
#include "CgiUtil.h"
#include "RecordingHandler.h"
#include "SimCamera.h"
#include "TemplateUtil.h"

#include <QtTest>

class TstAudioAlsa : public QObject
{
    Q_OBJECT

private slots:
    void defaultDevicesAreAlsa();
    void playbackRunsOnTheNullDevice();
    void captureRunsOnTheNullDevice();
};

void TstAudioAlsa::defaultDevicesAreAlsa()
{
    for (QAudio::Mode mode : {QAudio::AudioOutput, QAudio::AudioInput}) {
        const QAudioDeviceInfo device = AudioDeviceUtil::defaultDevice(mode);
        QCOMPARE(device.deviceName(), QStringLiteral("default"));
        QCOMPARE(device.realm(), QStringLiteral("alsa"));
        for (const QAudioDeviceInfo &d : AudioDeviceUtil::devices(mode))
            QVERIFY(!d.deviceName().isEmpty() && !d.isNull());
    }
    AudioDeviceManager manager;
    QVERIFY(manager.findDefaultDevice());
    QCOMPARE(RecordingHandler::getDefaultInputDeviceName(), QStringLiteral("default"));
}

void TstAudioAlsa::playbackRunsOnTheNullDevice()
{
    AudioDeviceManager manager;
    manager.setAudioOutputEnable(true);
    QVERIFY(manager.setAudioFormat(3, 48000, 2, 1024));
    QCOMPARE(manager.outputDeviceName(), QStringLiteral("default"));
    const QByteArray block = AudioTestKit::tone(440, 48000, 2, 1024);
    // The output starts and reads what is fed, at the device's pace.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            manager.appendAudioData(3, AudioDataItem::copyOf(block.constData(), block.size()));
            return manager.bufferCounters().totalRead > 4 * 4096;
        }(),
        10000);
    QCOMPARE(manager.outputStarts(), 1);
}

void TstAudioAlsa::captureRunsOnTheNullDevice()
{
    mainPageActive = true;
    {
        CameraConfig config =
            CameraConfig::forModel(QString::fromLatin1(ModelFamilies::families[6].models[1]), 1);
        config.fallbackPort = false;
        SimCamera camera(config);
        QString error;
        QVERIFY2(camera.start(&error), qPrintable(error));
        CameraItem item;
        item.device.did = 2;
        item.device.cameraIP = camera.http()->address().toString();
        item.device.port = QString::number(camera.http()->port());
        item.device.loginAccount = config.account;
        item.device.password = config.password;
        item.device.cameraModel = config.model;

        RecordingHandler handler;
        QVERIFY(handler.audioDeviceInfo);
        QCOMPARE(handler.audioDeviceInfo->realm(), QStringLiteral("alsa"));
        QVERIFY(handler.startSending(&item));
        QVERIFY(handler.isCapturing());
        // Bounded reads: the null device's capture delivers (silent) sound.
        QTRY_VERIFY_WITH_TIMEOUT(camera.events().uploads.size() >= 2, 15000);
        handler.stopSending();
        QTRY_COMPARE_WITH_TIMEOUT(camera.events().recordingStops, 1, 10000);
        for (const CameraEvents::Upload &u : camera.events().uploads)
            QVERIFY2(u.wav.valid, qPrintable(u.wav.error));
    }
    mainPageActive = false;
}

QTEST_MAIN(TstAudioAlsa)
#include "tst_audioalsa.moc"
