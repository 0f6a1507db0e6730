// A machine without any audio device (scripts/audioenv none: ALSA lists
// nothing and no sound server answers): playback drops what it gets, the
// microphone handler runs without an input and sends a camera nothing, and the
// settings dialog shows an empty list.

#include "AppGlobals.h"
#include "AudioDeviceManager.h"
#include "AudioDeviceUtil.h"
#include "AudioTestKit.h"
#include "CameraHttpServer.h"
#include "CameraItem.h"
#include "CgiUtil.h"
#include "RecordSettingDialog.h"
#include "RecordingHandler.h"
#include "RenderArea.h"
#include "SimCamera.h"
#include "TemplateUtil.h"
#include "TestLogCapture.h"

#include <QComboBox>
#include <QSlider>
#include <QtTest>

// Checks each audio user in turn against an empty device list, reading results from getters,
// counters and captured log lines. Qt Test runs initTestCase first and skips the other slots if it
// fails, so they can take the missing devices for granted. Each slot builds its own objects on the
// stack. The microphone test also touches process-wide state, the mainPageActive flag and the
// shared CgiUtil instance, so it ends by clearing the one and checking that the other is gone.
class TstAudioNoDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void playbackWithoutOutput();
    void microphoneWithoutInput();
    void settingsDialogWithoutInput();
};

void TstAudioNoDevice::initTestCase()
{
    QVERIFY2(AudioDeviceUtil::devices(QAudio::AudioOutput).isEmpty(), "run through scripts/audioenv none");
    QVERIFY(AudioDeviceUtil::devices(QAudio::AudioInput).isEmpty());
    QVERIFY(AudioDeviceUtil::defaultDevice(QAudio::AudioOutput).isNull());
    QVERIFY(AudioDeviceUtil::defaultDevice(QAudio::AudioInput).isNull());
}

void TstAudioNoDevice::playbackWithoutOutput()
{
    TestLogCapture logs;
    AudioDeviceManager manager;
    manager.setAudioOutputEnable(true);
    QVERIFY(!manager.findDefaultDevice());
    QVERIFY(logs.contains(
        QStringLiteral("AudioDeviceManager::findDefaultDevice , availableDevices = 0, return")));

    // The format is one that works when a device exists, so the refusal comes from the missing
    // output and not from the numbers.
    QVERIFY(!manager.setAudioFormat(7, 48000, 2, 1024));
    QVERIFY(logs.contains(
        QStringLiteral("AudioDeviceManager::setAudioFormat no audio output device ; inDid = 7")));
    QVERIFY(!manager.hasOutput());
    // The source stays routed: its blocks are taken and dropped, never kept.
    QCOMPARE(manager.getCurrentDevice(), 7);
    // 1024 stereo frames of 16-bit samples make 4096 bytes, a whole number of frames, so the
    // blocks are not dropped for a bad size.
    const QByteArray block = AudioTestKit::tone(440, 48000, 2, 1024);
    for (int i = 0; i < 10; ++i)
        QVERIFY(manager.appendAudioData(7, AudioDataItem::copyOf(block.constData(), block.size())));
    // Blocks are accepted here but discarded later by the feeding loop, hence the wait. Once all
    // ten are counted as discarded, a fed count of 0 is final.
    QTRY_COMPARE_WITH_TIMEOUT(manager.getBufferHandler()->discardedCount(), 10, 10000);
    QCOMPARE(manager.getBufferHandler()->fedCount(), 0);
    // -1 means there is no buffer at all; an output with an empty buffer reports 0.
    QCOMPARE(manager.bufferCounters().held, qint64(-1));

    manager.handleDeviceChange();
    QVERIFY(logs.contains(QStringLiteral("AudioDeviceManager::handleDeviceChange delete audioOutput.")));
    QVERIFY(!manager.hasOutput());
}

void TstAudioNoDevice::microphoneWithoutInput()
{
    TestLogCapture logs;
    // Stays set for the whole inner block and is cleared after the handler and the camera have
    // been destroyed.
    mainPageActive = true;
    {
        CameraConfig config =
            CameraConfig::forModel(QString::fromLatin1(ModelFamilies::families[6].models[0]), 1);
        config.fallbackPort = false;
        SimCamera camera(config);
        QString error;
        QVERIFY2(camera.start(&error), qPrintable(error));
        // The item takes its address and port from the started simulator and its login from the
        // same config, so a request made for it would really arrive and be counted.
        CameraItem item;
        item.device.did = 2;
        item.device.cameraIP = camera.http()->address().toString();
        item.device.port = QString::number(camera.http()->port());
        item.device.loginAccount = config.account;
        item.device.password = config.password;
        item.device.cameraModel = config.model;
        item.device.status = 1;

        RecordingHandler handler;
        QVERIFY(!handler.audioDeviceInfo);
        QVERIFY(handler.systemMicName.isEmpty());
        QCOMPARE(RecordingHandler::getDefaultInputDeviceName(), QString());
        QVERIFY(logs.contains(
            QStringLiteral("RecordingHandler::RecordingHandler ; audioDeviceInfo == nullptr error")));
        QCOMPARE(logs.levelOf(QStringLiteral("audioDeviceInfo == nullptr error")), 3);

        // The camera takes audio, but there is no microphone: sending does
        // not start and the camera is sent nothing, not even on stopping.
        struct CgiUtilHold
        {
            // Holds a reference to the shared instance so that its request count can be read. The
            // destructor gives it back even when a failing check returns early.
            CgiUtil *util = TemplateUtil<CgiUtil>::acquireInstantiate();
            ~CgiUtilHold() { TemplateUtil<CgiUtil>::release(util); }
        } cgi;
        CgiUtil *util = cgi.util;
        QVERIFY(!handler.startSending(&item));
        QCOMPARE(handler.lastRefusal(), RecordingHandler::Refusal::Microphone);
        QVERIFY(!handler.isSending());
        QVERIFY(!handler.isCapturing());
        QVERIFY(logs.contains(QStringLiteral("RecordingHandler::startSending ; there is no audio input")));
        // Stopping without a started session must register no request, which the count of 0 below
        // shows.
        handler.stopSending();
        QCOMPARE(handler.sentFiles(), 0);
        QCOMPARE(util->registeredCount(), 0);
        // A request sent after them all reaches the camera alone.
        util->sendCgiRequest(CGI_STOP_RECORDING_DATA, item.device, false);
        // The single stop counted is the explicit request above, not one from the handler.
        QTRY_COMPARE_WITH_TIMEOUT(camera.events().recordingStops, 1, 10000);
        QCOMPARE(camera.events().recordingStarts, 0);
        QCOMPARE(camera.events().uploads.size(), 0);

        // A device given that does not exist is not taken.
        handler.changeInputDevice(QAudioDeviceInfo());
        QVERIFY(!handler.audioDeviceInfo);
        QVERIFY(logs.contains(
            QStringLiteral("RecordingHandler::initializeAudio ; deviceList.size = 0 ; return")));
        // Volume is limited to 100 even with no input open: 150 is stored as 100.0.
        handler.setVolume(150);
        QCOMPARE(handler.volume, 100.0);
    }
    mainPageActive = false;
    // The hold and the handler ended with the block above, so a reference still kept anywhere
    // would fail here.
    QVERIFY(!TemplateUtil<CgiUtil>::exists());
}

void TstAudioNoDevice::settingsDialogWithoutInput()
{
    RecordSettingDialog dialog(nullptr, 35);
    QCOMPARE(dialog.deviceCount, 0);
    QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("deviceBox"))->count(), 0);
    auto *slider = dialog.findChild<QSlider *>(QStringLiteral("volumeSlider"));
    QVERIFY(!slider->isEnabled());
    QCOMPARE(slider->value(), 35);
    QCOMPARE(dialog.findChild<RenderArea *>(QStringLiteral("canvas"))->level(), 0.0);
    QVERIFY(dialog.device.isNull());
    QCOMPARE(dialog.previewInputVolume(), qreal(-1));
    // Reloading an empty list must leave the slider disabled and keep the volume of 35 given to
    // the constructor, not reset it.
    dialog.reloadAudioDevices();
    QVERIFY(!slider->isEnabled());
    QCOMPARE(dialog.volume, 35.0);
}

// The settings dialog is a widget and needs a full QApplication, so the guiless variant would not
// do.
QTEST_MAIN(TstAudioNoDevice)
#include "tst_audionodevice.moc"
