// The page on a machine without any audio device: the record button is
// disabled from the start and a device change does not bring it back.
#include "MainPageTestKit.h"

#include <AudioDeviceUtil.h>
#include <DeviceChangeWatcher.h>
#include <RecordingHandler.h>

#include <QPushButton>
#include <QtTest>

using namespace MainPageTestKit;

class TstMainPageNoAudio : public QObject
{
    Q_OBJECT

    PageRig rig;

private slots:
    void initTestCase()
    {
        QVERIFY(rig.openModel());
        QVERIFY(rig.logIn());
    }
    void cleanupTestCase() { rig.close(); }

    void recordButtonDisabledWithoutInput()
    {
        QVERIFY(AudioDeviceUtil::devices(QAudio::AudioInput).isEmpty());
        DialogMainPage *page = rig.openPage(1080);
        QVERIFY(!page->recordingHandlerObject()->audioDeviceInfo);
        QVERIFY(!rig.widget<QPushButton>("btnRecord")->isEnabled());
        emit page->deviceWatcher()->devicesChanged();
        QVERIFY(!rig.widget<QPushButton>("btnRecord")->isEnabled());
        rig.closePage();
    }
};

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPageNoAudio test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpagenoaudio.moc"
