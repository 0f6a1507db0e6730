// The microphone of the page on a private PulseAudio server: the record button
// follows the input device, and a device change that takes the microphone in
// use away disables it (the notice is injected; the device really goes).
// Holding the Mic button sends the voice to a simulated camera, and only
// while the microphone really captures: one that does not open, goes while
// held or gives no sound sends no file, and the operator is told.
#include "MainPageTestKit.h"

#include <AudioDeviceUtil.h>
#include <AudioTestKit.h>
#include <CameraHttpServer.h>
#include <CameraItem.h>
#include <CgiUtil.h>
#include <DeviceChangeWatcher.h>
#include <ModalAnswerer.h>
#include <ModelFamilies.h>
#include <PtzMicrophone.h>
#include <RecordingHandler.h>
#include <SimCamera.h>
#include <StackedWidgetSetup.h>
#include <StackedWidgetView.h>
#include <TemplateUtil.h>

#include <QAudioInput>
#include <QBuffer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace MainPageTestKit;

namespace {

const QString CouldNotOpen =
    QStringLiteral("Warning|The microphone could not be opened; nothing was sent to the camera.");
const QString Stopped = QStringLiteral("Warning|The microphone stopped; nothing more is sent to the camera.");
const QString NoSound =
    QStringLiteral("Warning|No sound came from the microphone; nothing was sent to the camera.");

QList<CameraEvents::Upload> wavUploads(const SimCamera &camera)
{
    QList<CameraEvents::Upload> list;
    for (const CameraEvents::Upload &u : camera.events().uploads) {
        if (u.target == QLatin1String("/uploadwav/"))
            list << u;
    }
    return list;
}

// The sending boxes on the screen.
int micBoxesShown()
{
    int n = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        n += top->inherits("MicRecordingDialog") && top->isVisible();
    return n;
}

} // namespace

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

    // A camera that takes microphone audio, on its own address.
    std::unique_ptr<SimCamera> startTalkCamera(int index, const QString &audioFile = QString())
    {
        CameraConfig config =
            CameraConfig::forModel(QString::fromLatin1(ModelFamilies::families[6].models[0]), index);
        config.fallbackPort = false;
        config.audioFile = audioFile;
        auto camera = std::make_unique<SimCamera>(config);
        QString error;
        if (!camera->start(&error)) {
            qWarning("camera did not start: %s", qPrintable(error));
            return nullptr;
        }
        return camera;
    }
    static void describe(CameraItem &item, const SimCamera &camera)
    {
        const CameraConfig c = camera.config();
        item.device.did = 9100 + c.address.section(QLatin1Char('.'), 3).toInt();
        item.device.cameraName = c.name;
        item.device.cameraIP = camera.http()->address().toString();
        item.device.port = QString::number(camera.http()->port());
        item.device.loginAccount = c.account;
        item.device.password = c.password;
        item.device.cameraModel = c.model;
        item.device.status = 1;
        item.updateModelFlags();
    }
    // Everything the page queued for the camera's audio went before a
    // request sent now: once it is there, so is the rest.
    static void fence(const CameraItem &item)
    {
        CgiUtil *util = TemplateUtil<CgiUtil>::acquireInstantiate();
        util->sendCgiRequest(CGI_STOP_RECORDING_DATA, item.device, false);
        TemplateUtil<CgiUtil>::release(util);
    }
    // The input under that name while the system lists it.
    static bool loadExtraSink(const QString &name, QString *module)
    {
        return AudioTestKit::pactl({"load-module", "module-null-sink", "sink_name=" + name}, module) &&
               QTest::qWaitFor([&] { return !inputNamed(name + ".monitor").isNull(); }, 10000);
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
    void holdingMicSendsTheVoice_data()
    {
        QTest::addColumn<bool>("sineSource");
        // A tone plays into the sink whose monitor is the default input.
        QTest::newRow("a sink's monitor") << false;
        // A source of a fixed latency of two seconds: the input hands out
        // its sound in blocks of two seconds.
        QTest::newRow("a sine source") << true;
    }
    void holdingMicSendsTheVoice()
    {
        QFETCH(bool, sineSource);
        PulsePlayer player;
        QString sineModule;
        if (sineSource) {
            QVERIFY(AudioTestKit::pactl(
                {"load-module", "module-sine-source", "source_name=braxel_sine", "frequency=440"},
                &sineModule));
            QTRY_VERIFY_WITH_TIMEOUT(!inputNamed("braxel_sine").isNull(), 10000);
        } else {
            QVERIFY(player.start("braxel_null", AudioTestKit::tone(440, 48000, 1, 48000 * 60, 0.5)));
        }
        QTemporaryDir dir;
        auto camera = startTalkCamera(60, dir.filePath("voice.pcm"));
        QVERIFY(camera);
        CameraItem item;
        describe(item, *camera);
        DialogMainPage *page = rig.openPage(1080);
        page->handleDeviceClicked(item.device.did, true, &item);
        auto *mic = rig.widget<QPushButton>("btnRecord");
        QVERIFY(mic->isEnabled());
        RecordingHandler *microphone = page->recordingHandlerObject();
        if (sineSource)
            microphone->changeInputDevice(inputNamed("braxel_sine"));
        ModalAnswerer answerer;

        QTest::mousePress(mic, Qt::LeftButton);
        QCOMPARE(micBoxesShown(), 1);
        const auto received = [&] {
            QFile file(camera->config().audioFile);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        // Half-second files with the tone, while the button is held.
        QTRY_VERIFY_WITH_TIMEOUT(wavUploads(*camera).size() >= 2 &&
                                     AudioTestKit::windowsWithTone(AudioTestKit::channel(received(), 1),
                                                                   48000, 440, 4800, 0.8) >= 3,
                                 30000);
        // Held all along: told to start once, never to stop, one box.
        QCOMPARE(camera->events().recordingStarts, 1);
        QCOMPARE(camera->events().recordingStops, 0);
        QCOMPARE(micBoxesShown(), 1);

        QTest::mouseRelease(mic, Qt::LeftButton);
        QCOMPARE(micBoxesShown(), 0);
        QVERIFY(!microphone->isSending());
        QTRY_COMPARE_WITH_TIMEOUT(camera->events().recordingStops, 1, 10000);
        const QList<CameraEvents::Upload> uploads = wavUploads(*camera);
        QCOMPARE(uploads.size(), microphone->sentFiles());
        for (int i = 0; i < uploads.size(); ++i) {
            QVERIFY2(uploads.at(i).wav.valid, qPrintable(uploads.at(i).wav.error));
            // Only the last one, what was left at the release, may be short.
            QVERIFY2(uploads.at(i).wav.dataSize <= 96000 &&
                         (i == uploads.size() - 1 || uploads.at(i).wav.dataSize > 48000),
                     qPrintable(QStringLiteral("file %1: %2 bytes").arg(i).arg(uploads.at(i).wav.dataSize)));
        }
        QCOMPARE(camera->events().recordingStarts, 1);
        QCOMPARE(answerer.texts(), QStringList());
        if (sineSource)
            QVERIFY(AudioTestKit::pactl({"unload-module", sineModule.trimmed()}));
    }

    void micThatIsGoneSendsNothing()
    {
        QString module;
        QVERIFY(loadExtraSink("braxel_gone", &module));
        auto camera = startTalkCamera(61);
        QVERIFY(camera);
        CameraItem item;
        describe(item, *camera);
        DialogMainPage *page = rig.openPage(1080);
        page->handleDeviceClicked(item.device.did, true, &item);
        RecordingHandler *microphone = page->recordingHandlerObject();
        microphone->changeInputDevice(inputNamed("braxel_gone.monitor"));
        // The source goes without a device notice (no kernel device behind it).
        QVERIFY(AudioTestKit::pactl({"unload-module", module.trimmed()}));
        QTRY_VERIFY_WITH_TIMEOUT(inputNamed("braxel_gone.monitor").isNull(), 10000);
        auto *mic = rig.widget<QPushButton>("btnRecord");
        QVERIFY(mic->isEnabled());

        ModalAnswerer answerer;
        QTest::mousePress(mic, Qt::LeftButton);
        QCOMPARE(answerer.texts(), QStringList{CouldNotOpen});
        QCOMPARE(micBoxesShown(), 0);
        QVERIFY(!microphone->isSending());
        QTest::mouseRelease(mic, Qt::LeftButton);
        QCOMPARE(answerer.texts(), QStringList{CouldNotOpen});
        QCOMPARE(micBoxesShown(), 0);
        fence(item);
        QTRY_COMPARE_WITH_TIMEOUT(camera->events().recordingStops, 1, 10000);
        QCOMPARE(camera->events().recordingStarts, 0);
        QCOMPARE(wavUploads(*camera).size(), 0);

        // Plugged in again under its name: holding the button sends again.
        QVERIFY(loadExtraSink("braxel_gone", &module));
        PulsePlayer player;
        QVERIFY(player.start("braxel_gone", AudioTestKit::tone(440, 48000, 1, 48000 * 60, 0.5)));
        QTest::mousePress(mic, Qt::LeftButton);
        QCOMPARE(micBoxesShown(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(wavUploads(*camera).size() >= 1, 30000);
        QTest::mouseRelease(mic, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(camera->events().recordingStops, 2, 10000);
        QCOMPARE(camera->events().recordingStarts, 1);
        QVERIFY(wavUploads(*camera).first().wav.dataSize > 48000);
        QCOMPARE(answerer.texts(), QStringList{CouldNotOpen});
        player.stop();
        QVERIFY(AudioTestKit::pactl({"unload-module", module.trimmed()}));
    }

    void micLostWhileHeldEndsTheSending()
    {
        QString module;
        QVERIFY(loadExtraSink("braxel_held", &module));
        PulsePlayer player;
        QVERIFY(player.start("braxel_held", AudioTestKit::tone(440, 48000, 1, 48000 * 60, 0.5)));
        auto camera = startTalkCamera(62);
        QVERIFY(camera);
        CameraItem item;
        describe(item, *camera);
        DialogMainPage *page = rig.openPage(1080);
        page->handleDeviceClicked(item.device.did, true, &item);
        RecordingHandler *microphone = page->recordingHandlerObject();
        microphone->changeInputDevice(inputNamed("braxel_held.monitor"));
        auto *mic = rig.widget<QPushButton>("btnRecord");
        ModalAnswerer answerer;

        QTest::mousePress(mic, Qt::LeftButton);
        QCOMPARE(micBoxesShown(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(wavUploads(*camera).size() >= 1, 30000);
        // Unplugged while held: the box closes at once, the button goes off,
        // what was captured goes out with the stop, and the operator is told.
        player.stop();
        QVERIFY(AudioTestKit::pactl({"unload-module", module.trimmed()}));
        QTRY_VERIFY_WITH_TIMEOUT(inputNamed("braxel_held.monitor").isNull(), 10000);
        emit page->deviceWatcher()->devicesChanged();
        QCOMPARE(micBoxesShown(), 0);
        QVERIFY(!mic->isEnabled());
        QVERIFY(!microphone->isSending());
        QTRY_COMPARE_WITH_TIMEOUT(answerer.texts(), QStringList{Stopped}, 10000);
        const int sent = microphone->sentFiles();
        QTRY_COMPARE_WITH_TIMEOUT(camera->events().recordingStops, 1, 10000);
        QCOMPARE(wavUploads(*camera).size(), sent);
        // The release that follows adds nothing.
        QTest::mouseRelease(mic, Qt::LeftButton);
        QCOMPARE(microphone->sentFiles(), sent);
        fence(item);
        QTRY_COMPARE_WITH_TIMEOUT(camera->events().recordingStops, 2, 10000);
        QCOMPARE(wavUploads(*camera).size(), sent);
        QCOMPARE(camera->events().recordingStarts, 1);
        QCOMPARE(answerer.texts(), QStringList{Stopped});
    }

    // The sound server moves the capture of a source that goes to another
    // one and says nothing (no kernel device behind it, so no device notice):
    // the sending ends as when the microphone is unplugged.
    void micSourceGoneWhileHeld()
    {
        QString module;
        QVERIFY(loadExtraSink("braxel_moved", &module));
        PulsePlayer player;
        QVERIFY(player.start("braxel_moved", AudioTestKit::tone(440, 48000, 1, 48000 * 60, 0.5)));
        auto camera = startTalkCamera(64);
        QVERIFY(camera);
        CameraItem item;
        describe(item, *camera);
        DialogMainPage *page = rig.openPage(1080);
        page->handleDeviceClicked(item.device.did, true, &item);
        RecordingHandler *microphone = page->recordingHandlerObject();
        microphone->changeInputDevice(inputNamed("braxel_moved.monitor"));
        auto *mic = rig.widget<QPushButton>("btnRecord");
        ModalAnswerer answerer;

        QTest::mousePress(mic, Qt::LeftButton);
        QCOMPARE(micBoxesShown(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(wavUploads(*camera).size() >= 1, 30000);
        player.stop();
        QVERIFY(AudioTestKit::pactl({"unload-module", module.trimmed()}));
        // Still held: the box closes, the operator is told, the camera is
        // told to stop.
        QTRY_COMPARE_WITH_TIMEOUT(answerer.texts(), QStringList{Stopped}, 10000);
        QCOMPARE(micBoxesShown(), 0);
        QVERIFY(!microphone->isSending());
        QTRY_COMPARE_WITH_TIMEOUT(camera->events().recordingStops, 1, 10000);
        const int sent = microphone->sentFiles();
        QCOMPARE(wavUploads(*camera).size(), sent);
        // The release adds nothing, and no file came without sound.
        QTest::mouseRelease(mic, Qt::LeftButton);
        QCOMPARE(microphone->sentFiles(), sent);
        fence(item);
        QTRY_COMPARE_WITH_TIMEOUT(camera->events().recordingStops, 2, 10000);
        QCOMPARE(wavUploads(*camera).size(), sent);
        for (const CameraEvents::Upload &u : wavUploads(*camera))
            QVERIFY2(u.wav.valid && u.wav.dataSize > 0, qPrintable(QString::number(u.wav.dataSize)));
        QCOMPARE(camera->events().recordingStarts, 1);
        // Pressed again while the source is still gone: it says so at once.
        QTest::mousePress(mic, Qt::LeftButton);
        QCOMPARE(answerer.texts(), (QStringList{Stopped, CouldNotOpen}));
        QCOMPARE(micBoxesShown(), 0);
        QTest::mouseRelease(mic, Qt::LeftButton);
        QCOMPARE(camera->events().recordingStarts, 1);
    }

    void silentMicSendsNoFile()
    {
        auto camera = startTalkCamera(63);
        QVERIFY(camera);
        CameraItem item;
        describe(item, *camera);
        DialogMainPage *page = rig.openPage(1080);
        page->handleDeviceClicked(item.device.did, true, &item);
        // A microphone that opens and never gives a sample.
        QBuffer silence;
        QVERIFY(silence.open(QIODevice::ReadOnly));
        page->recordingHandlerObject()->setCaptureStarter([&silence](QAudioInput *input) {
            input->start();
            return &silence;
        });
        auto *mic = rig.widget<QPushButton>("btnRecord");
        ModalAnswerer answerer;

        // Let go at once, before any sound could come: the stop alone, nothing said.
        QTest::mousePress(mic, Qt::LeftButton);
        QCOMPARE(micBoxesShown(), 1);
        QTest::mouseRelease(mic, Qt::LeftButton);
        QCOMPARE(micBoxesShown(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(camera->events().recordingStops, 1, 10000);
        QCOMPARE(wavUploads(*camera).size(), 0);
        QCOMPARE(answerer.texts(), QStringList());

        // Held long enough for sound to come: no file, and the operator is told.
        QTest::mousePress(mic, Qt::LeftButton);
        QElapsedTimer held;
        held.start();
        QTRY_VERIFY_WITH_TIMEOUT(held.elapsed() > PtzMicrophone::SilentHoldMs, 10000);
        QCOMPARE(micBoxesShown(), 1);
        QTest::mouseRelease(mic, Qt::LeftButton);
        QCOMPARE(answerer.texts(), QStringList{NoSound});
        QCOMPARE(micBoxesShown(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(camera->events().recordingStops, 2, 10000);
        QCOMPARE(camera->events().recordingStarts, 2);
        QCOMPARE(wavUploads(*camera).size(), 0);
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
