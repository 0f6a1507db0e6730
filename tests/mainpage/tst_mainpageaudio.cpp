// The microphone of the page on a private PulseAudio server: the record button
// follows the input device, and a device change that takes the microphone in
// use away disables it (the notice is injected; the device really goes).
#include "MainPageTestKit.h"

#include <AudioDeviceUtil.h>
#include <AudioTestKit.h>
#include <CameraItem.h>
#include <DeviceChangeWatcher.h>
#include <RecordingHandler.h>
#include <StackedWidgetSetup.h>
#include <StackedWidgetView.h>

#include <QPushButton>
#include <QtTest>

using namespace MainPageTestKit;

class TstMainPageAudio : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    PageRig rig;

    static QAudioDeviceInfo inputNamed(const QString &name)
    {
        for (const QAudioDeviceInfo &device : AudioDeviceUtil::devices(QAudio::AudioInput)) {
            if (device.deviceName() == name)
                return device;
        }
        return QAudioDeviceInfo();
    }

    // Selects the view's first camera on the page's panel.
    void selectFirstCamera(DialogMainPage *page)
    {
        const QList<CameraItem *> items = rig.view()->cameraItems();
        QVERIFY(!items.isEmpty());
        page->handleDeviceClicked(items.first()->device.did, true, items.first());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(rig.openModel());
        QVERIFY(rig.logIn());
    }
    void cleanupTestCase()
    {
        rig.close();
        QVERIFY(AudioTestKit::settleBeforeExit());
    }
    void init() { capture.clear(); }
    void cleanup() { rig.closePage(); }

    void recordButtonWithAMicrophone()
    {
        DialogMainPage *page = rig.openPage(1080);
        QVERIFY(page->recordingHandlerObject()->audioDeviceInfo);
        // The talk button is for a selected camera.
        QVERIFY(!rig.widget<QPushButton>("btnRecord")->isEnabled());
        selectFirstCamera(page);
        QVERIFY(rig.widget<QPushButton>("btnRecord")->isEnabled());
        // A change that leaves the microphone in place keeps the button.
        emit page->deviceWatcher()->devicesChanged();
        QVERIFY(rig.widget<QPushButton>("btnRecord")->isEnabled());
        QCOMPARE(capture.matching("; no change, device name = ").size(), 1);
        QCOMPARE(capture.matching("[StackedWidgetSetup::handleWMDeviceChange]").size(), 1);
    }

    void lostMicrophoneDisablesRecord()
    {
        QString module;
        QVERIFY(AudioTestKit::pactl({"load-module", "module-null-sink", "sink_name=braxel_extra"}, &module));
        QTRY_VERIFY_WITH_TIMEOUT(!inputNamed("braxel_extra.monitor").isNull(), 10000);
        DialogMainPage *page = rig.openPage(1080);
        selectFirstCamera(page);
        RecordingHandler *microphone = page->recordingHandlerObject();
        microphone->changeInputDevice(inputNamed("braxel_extra.monitor"));
        QVERIFY(microphone->audioDeviceInfo);
        QCOMPARE(microphone->audioDeviceInfo->deviceName(), QString("braxel_extra.monitor"));
        QVERIFY(rig.widget<QPushButton>("btnRecord")->isEnabled());

        QVERIFY(AudioTestKit::pactl({"unload-module", module.trimmed()}));
        QTRY_VERIFY_WITH_TIMEOUT(inputNamed("braxel_extra.monitor").isNull(), 10000);
        emit page->deviceWatcher()->devicesChanged();
        QVERIFY(!rig.widget<QPushButton>("btnRecord")->isEnabled());
        QVERIFY(!microphone->audioDeviceInfo);
        QCOMPARE(capture.matching("; lost recording device name = braxel_extra.monitor").size(), 1);
        QCOMPARE(microphone->systemMicName, RecordingHandler::getDefaultInputDeviceName());
    }
};

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPageAudio test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpageaudio.moc"
