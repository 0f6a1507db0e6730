// The view's stream-information texts without any widget, against a
// simulated camera: a session's picture size and frame rate after the name,
// "[Rec]" while it records, the bare name without a session, "[NDI]" for an
// NDI source without a receiver, and a "%" in a camera's name kept as it is.

#include "StreamViewKit.h"
#include "ViewTestKit.h"

#include <ActionRecording.h>
#include <CameraItem.h>
#include <NdiTileSource.h>
#include <RecordingFileHandler.h>
#include <RtspClientSession.h>
#include <TemplateUtil.h>
#include <TestLogCapture.h>
#include <ViewStreamBook.h>
#include <ViewStreamInfo.h>

#include <QtTest>

#include <memory>

using namespace ViewTestKit;
using namespace StreamViewKit;

namespace {
constexpr int waitMs = 15000;
} // namespace

class TstViewStreamInfo : public QObject, public StreamViewFixture
{
    Q_OBJECT

    TestLogCapture capture;
    std::unique_ptr<ViewStreamBook> book;
    std::unique_ptr<NdiTileSource> ndi;

private slots:
    void initTestCase()
    {
        capture.attach();
        QVERIFY(initCase());
    }
    void init()
    {
        initTest(capture);
        book = std::make_unique<ViewStreamBook>(nullptr);
        ndi = std::make_unique<NdiTileSource>(nullptr, nullptr);
    }
    void cleanup()
    {
        ndi.reset();
        book.reset();
        QVERIFY(cleanupTest(capture, QTest::currentTestFailed()));
    }
    void cleanupTestCase()
    {
        cleanupCase();
        capture.detach();
    }

    void sessionTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("shown") << QStringLiteral("Lobby") << false;
        QTest::newRow("recorded") << QStringLiteral("Lobby") << true;
        QTest::newRow("percent in the name") << QStringLiteral("ops%2 %1") << false;
        QTest::newRow("percent in a recorded name") << QStringLiteral("ops%2") << true;
    }
    void sessionTexts()
    {
        QFETCH(QString, name);
        QFETCH(bool, recorded);
        CameraFleet fleet;
        QVERIFY(startStreamingCamera(fleet, 60));
        CameraSpec spec = specFor(name, 60);
        const int did = rig->addCamera(spec);
        QVERIFY(did > 0);
        PTZDevice device;
        QVERIFY(rig->model()->getPTZDeviceData(did, device));
        // The recording handler reads the cameras when it is made.
        handler = TemplateUtil<RecordingFileHandler>::acquireInstantiate();
        if (recorded)
            QVERIFY(enableRecording(did));
        RtspClientSession *session = book->open(did, ViewStreamBook::rtspUrl(device), 1);
        QVERIFY(session);
        if (recorded) {
            session->setRecordingAction(ActionRecording::start);
            QTRY_VERIFY_WITH_TIMEOUT(session->isRecording(), waitMs);
        }
        QTRY_VERIFY_WITH_TIMEOUT(session->videoWidth() > 0 && session->frameRate() > 0, waitMs);
        const QString expected = QStringLiteral("%1%2   [640 x 360] [fps-%3]")
                                     .arg(recorded ? QStringLiteral("[Rec]") : QString(), name,
                                          QString::number(session->frameRate()));
        QCOMPARE(ViewStreamInfo::rtspText(name, session), expected);

        CameraItem item;
        item.device = device;
        item.isRtspStream = true;
        QCOMPARE(ViewStreamInfo::cameraText(&item, session, ndi.get()), expected);
        QCOMPARE(ViewStreamInfo::cameraText(&item, nullptr, ndi.get()), name);
    }

    void ndiTexts_data()
    {
        QTest::addColumn<bool>("source");
        QTest::addColumn<QString>("expected");
        QTest::newRow("NDI source") << true << QStringLiteral("[NDI] Studio%1");
        QTest::newRow("camera streaming over NDI") << false << QStringLiteral("Studio%1");
    }
    void ndiTexts()
    {
        QFETCH(bool, source);
        QFETCH(QString, expected);
        CameraItem item;
        item.device.did = 9;
        item.device.cameraName = QStringLiteral("Studio%1");
        if (source)
            item.device.cameraModel = QStringLiteral("NDI");
        item.isRtspStream = false;
        // No receiver: no size or rate after the name.
        QCOMPARE(ViewStreamInfo::cameraText(&item, nullptr, ndi.get()), expected);
    }
};

QTEST_MAIN(TstViewStreamInfo)
#include "tst_viewstreaminfo.moc"
