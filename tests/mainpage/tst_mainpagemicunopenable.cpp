// The page on a machine whose ALSA "default" input is listed but cannot be
// opened (no sound card behind it; here a device of a card that does not
// exist) and no sound server: the Mic button is there, but holding it must
// not claim to send. The operator is told, no box shows, the camera is sent
// nothing.
#include "MainPageTestKit.h"

#include <AudioDeviceUtil.h>
#include <CameraHttpServer.h>
#include <CameraItem.h>
#include <CgiUtil.h>
#include <ModalAnswerer.h>
#include <ModelFamilies.h>
#include <RecordingHandler.h>
#include <SimCamera.h>
#include <TemplateUtil.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

using namespace MainPageTestKit;

namespace {
const char MissingCard[] = "braxel_no_such_card";
}

class TstMainPageMicUnopenable : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    PageRig rig;

    // A camera of a model that takes the microphone's sound, on 127.0.0.<host>.
    static CameraConfig talkCamera(int host)
    {
        CameraConfig config =
            CameraConfig::forModel(QString::fromLatin1(ModelFamilies::families[6].models[0]), host);
        config.fallbackPort = false;
        return config;
    }
    static void describe(CameraItem &item, int did, const CameraConfig &config, const SimCamera &camera)
    {
        item.device.did = did;
        item.device.cameraName = config.name;
        item.device.cameraIP = camera.http()->address().toString();
        item.device.port = QString::number(camera.http()->port());
        item.device.loginAccount = config.account;
        item.device.password = config.password;
        item.device.cameraModel = config.model;
        item.device.status = 1;
        item.updateModelFlags();
    }

private slots:
    void initTestCase()
    {
        const QAudioDeviceInfo input = AudioDeviceUtil::defaultDevice(QAudio::AudioInput);
        QCOMPARE(input.deviceName(), QStringLiteral("default"));
        QCOMPARE(input.realm(), QStringLiteral("alsa"));
        QVERIFY(rig.openModel());
        QVERIFY(rig.logIn());
    }
    void cleanupTestCase() { rig.close(); }

    void holdingMicSendsNothing()
    {
        const CameraConfig config = talkCamera(70);
        SimCamera camera(config);
        QString error;
        QVERIFY2(camera.start(&error), qPrintable(error));
        CameraItem item;
        describe(item, 9170, config, camera);

        DialogMainPage *page = rig.openPage(1080);
        // The device is kept as the microphone: only opening it fails.
        QVERIFY(page->recordingHandlerObject()->audioDeviceInfo);
        page->handleDeviceClicked(item.device.did, true, &item);
        auto *mic = rig.widget<QPushButton>("btnRecord");
        QVERIFY(mic->isEnabled());

        ModalAnswerer answerer;
        QTest::mousePress(mic, Qt::LeftButton);
        const QStringList told{
            QStringLiteral("Warning|The microphone could not be opened; nothing was sent to the camera.")};
        QCOMPARE(answerer.texts(), told);
        QVERIFY(capture.contains(
            QStringLiteral("RecordingHandler::startSending ; the audio input did not start")));
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY(!(top->inherits("MicRecordingDialog") && top->isVisible()));
        QTest::mouseRelease(mic, Qt::LeftButton);
        QCOMPARE(answerer.texts(), told);
        QVERIFY(!page->recordingHandlerObject()->isSending());

        // Whatever the page queued for the camera's audio goes before a
        // request sent now: once that one is there, nothing else came.
        CgiUtil *util = TemplateUtil<CgiUtil>::acquireInstantiate();
        util->sendCgiRequest(CGI_STOP_RECORDING_DATA, item.device, false);
        TemplateUtil<CgiUtil>::release(util);
        QTRY_COMPARE_WITH_TIMEOUT(camera.events().recordingStops, 1, 10000);
        QCOMPARE(camera.events().recordingStarts, 0);
        QCOMPARE(camera.events().uploads.size(), 0);
        rig.closePage();
    }

    // The warning opens while the operator still holds the button; he lets go
    // while it is open, so the page never sees the release. Once the warning is
    // answered the button must look up again, not stay drawn pressed.
    void micComesUpAfterTheWarning()
    {
        const CameraConfig config = talkCamera(71);
        SimCamera camera(config);
        QString error;
        QVERIFY2(camera.start(&error), qPrintable(error));
        CameraItem item;
        describe(item, 9171, config, camera);

        DialogMainPage *page = rig.openPage(1080);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        page->handleDeviceClicked(item.device.did, true, &item);
        auto *mic = rig.widget<QPushButton>("btnRecord");
        QVERIFY(mic->isEnabled());
        QWindow *window = mic->window()->windowHandle();
        QVERIFY(window);
        const QPoint at = mic->mapTo(mic->window(), mic->rect().center());

        ModalAnswerer answerer;
        bool releasedWhileOpen = false;
        answerer.onShown = [&](const ModalAnswerer::Seen &) {
            QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
            releasedWhileOpen = true;
        };
        // Through the window, as the mouse reaches it: the open warning keeps
        // the release from the page.
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
        QTRY_COMPARE(answerer.texts().size(), 1);
        QVERIFY(releasedWhileOpen);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(!mic->isDown());
        QVERIFY(!page->recordingHandlerObject()->isSending());
        rig.closePage();
    }
};

int main(int argc, char **argv)
{
    // Before anything asks ALSA: its default device is one of a card that is
    // not there. Written only into the test's own HOME (scripts/testenv).
    const QString testRoot = qEnvironmentVariable("BRAXEL_TEST_TMP");
    if (testRoot.isEmpty() || !QDir::homePath().startsWith(testRoot + QLatin1Char('/')))
        qFatal("run it through scripts/testenv: it writes the HOME's .asoundrc");
    QFile config(QDir::home().filePath(QStringLiteral(".asoundrc")));
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(config.fileName()));
    config.write(QByteArray("pcm.!default { type hw card \"") + MissingCard +
                 "\" hint { description \"A device that cannot be opened\" } }\n");
    config.close();
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPageMicUnopenable test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpagemicunopenable.moc"
