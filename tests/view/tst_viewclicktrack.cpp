// The clicks on the view's big tile on their own, with a bare tile and
// overlay instead of the view: where the picture lies in the tile, the
// click-track zones drawn on the overlay and followed on a click, kept
// tracking asking for zones, and click-to-centre, against simulated cameras
// that answer the CGI dialects.
#include "SessionTestRig.h"
#include "ViewTestKit.h"

#include <CameraHttpServer.h>
#include <CameraItem.h>
#include <CameraLabel.h>
#include <SimCamera.h>
#include <TestLogCapture.h>
#include <ViewCgiFunctions.h>
#include <ViewClickTrack.h>
#include <ViewTileStatus.h>

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using SessionTest::itemFor;
using ViewTestKit::CameraFleet;

namespace {
constexpr int waitMs = 15000;
// A camera of the one-click family with tracking.
const QString SwiftModel = QStringLiteral("BX-S800");

QImage grey(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGray);
    return image;
}
} // namespace

class TstViewClickTrack : public QObject
{
    Q_OBJECT

    TestLogCapture capture;

    // The one-camera tile with the overlay over it, the CGI functions of the
    // selection and the click track on them.
    struct Rig
    {
        QWidget host;
        CameraLabel *tile = new CameraLabel(&host);
        QLabel *overlay = new QLabel(&host);
        ViewCgiFunctions cgi;
        ViewClickTrack track{overlay, tile, &cgi};
        std::unique_ptr<CameraItem> item;
        int videoHeight = 0;
        bool oneLayout = true;

        Rig()
        {
            tile->setObjectName(QStringLiteral("labelSingleCamera"));
            overlay->setObjectName(QStringLiteral("labelClickTrack"));
            track.setVideoHeightSource([this] { return videoHeight; });
            track.setOneLayoutCheck([this] { return oneLayout; });
            cgi.setSelection([this] { return item ? QList<CameraItem *>{item.get()} : QList<CameraItem *>(); });
            host.resize(1400, 800);
            host.show();
        }
        ~Rig() { tile->connectCameraItem(nullptr); }
        // Video of that size painted on a tile of tileSize, the overlay as big.
        void paint(const QSize &tileSize, const QSize &picture)
        {
            tile->setFixedSize(tileSize);
            overlay->setFixedSize(tileSize);
            QApplication::processEvents();
            tile->showFrame(grey(picture));
            tile->setStatus(ViewTileStatus::Video);
            videoHeight = picture.height();
        }
        void bind(SimCamera *camera)
        {
            item = itemFor(camera);
            tile->connectCameraItem(item.get());
        }
    };

    SimCamera *startCamera(CameraFleet &fleet, int simIndex, const QString &model = SwiftModel)
    {
        return fleet.start(simIndex, model, [](CameraConfig &config) {
            config.modules = QStringList{QStringLiteral("http")};
            config.zones = {QRect(100, 200, 400, 300), QRect(1000, 100, 200, 200)};
            config.focusZone = 1;
        });
    }

private slots:
    void init() { capture.clear(); }

    void shownPicture_data()
    {
        QTest::addColumn<QSize>("tileSize");
        QTest::addColumn<QSize>("picture"); // empty: none painted
        QTest::addColumn<int>("videoHeight");
        QTest::addColumn<QRect>("shown");
        QTest::newRow("no video") << QSize(960, 540) << QSize(960, 540) << 0 << QRect();
        QTest::newRow("fills the tile") << QSize(960, 540) << QSize(960, 540) << 540 << QRect(0, 0, 960, 540);
        QTest::newRow("bars above and below") << QSize(960, 600) << QSize(960, 540) << 540
                                              << QRect(0, 30, 960, 540);
        QTest::newRow("bars at the sides") << QSize(1200, 540) << QSize(960, 540) << 540
                                           << QRect(120, 0, 960, 540);
        QTest::newRow("no picture of that height: the tile's width")
            << QSize(1200, 600) << QSize() << 540 << QRect(0, 30, 1200, 540);
    }
    void shownPicture()
    {
        QFETCH(QSize, tileSize);
        QFETCH(QSize, picture);
        QFETCH(int, videoHeight);
        QFETCH(QRect, shown);
        Rig rig;
        rig.tile->setFixedSize(tileSize);
        QApplication::processEvents();
        if (!picture.isEmpty())
            rig.tile->showFrame(grey(picture));
        QCOMPARE(ViewClickTrack::shownPictureRect(rig.tile, tileSize, videoHeight), shown);
        QCOMPARE(ViewClickTrack::shownPictureRect(rig.tile, QSize(), videoHeight), QRect());
    }

    void zonesDrawnAndFollowed()
    {
        CameraFleet fleet;
        SimCamera *camera = startCamera(fleet, 86);
        QVERIFY(camera);
        Rig rig;
        rig.bind(camera);
        rig.paint(QSize(1200, 540), QSize(960, 540));
        rig.track.showOverlay(true);
        QVERIFY(rig.overlay->isVisible());
        ZoneInfo plain;
        plain.x = 100;
        plain.y = 200;
        plain.width = 400;
        plain.height = 300;
        ZoneInfo focus = plain;
        focus.zoneIndex = 1;
        focus.x = 1000;
        focus.isFocus = true;
        ZoneInfo noSource = plain;
        noSource.srcHeight = 0;
        rig.track.showZones({plain, focus, noSource});
        const QList<ZoneInfo> zones = rig.track.zones();
        QCOMPARE(zones.size(), 2);
        const QRect drawn(zones[0].x, zones[0].y, zones[0].width, zones[0].height);
        QCOMPARE(drawn, QRect(170, 100, 200, 150));
        QCOMPARE(zones[0].scaleY, 0.5);
        const QImage overlay = rig.overlay->pixmap(Qt::ReturnByValue).toImage();
        QCOMPARE(overlay.pixelColor(drawn.left(), drawn.center().y()).name(), QStringLiteral("#0d33ff"));
        QCOMPARE(overlay.pixelColor(zones[1].x, zones[1].y + 5).name(), QStringLiteral("#ff3030"));

        // Outside the zones nothing; inside, the camera follows the zone in its own coordinates.
        rig.track.overlayReleased(QPoint(2, 2));
        QVERIFY(!capture.contains(QStringLiteral("Hit oriTransX")));
        rig.track.overlayReleased(drawn.center());
        QVERIFY(capture.contains(QStringLiteral(
            "4 Hit oriTransX =  100, oriTransY =  200, oriTransWidth =  400, oriTransHeight =  300")));
        QTRY_COMPARE_WITH_TIMEOUT(camera->config().focusZoneSet, QRect(100, 200, 400, 300), waitMs);

        // Drawn zones go when their time is up.
        rig.track.setTimings(600000, 600000, 100);
        rig.track.showZones({plain});
        QVERIFY(!rig.overlay->pixmap(Qt::ReturnByValue).isNull());
        QTRY_VERIFY_WITH_TIMEOUT(rig.overlay->pixmap(Qt::ReturnByValue).isNull(), waitMs);
    }

    void zonesNeedTheOneLayoutTheOverlayAndVideo()
    {
        Rig rig;
        rig.paint(QSize(960, 540), QSize(960, 540));
        rig.track.setTimings(600000, 600000, 600000);
        ZoneInfo zone;
        zone.width = 100;
        zone.height = 100;
        // The overlay is hidden: nothing drawn.
        rig.track.showOverlay(false);
        rig.track.showZones({zone});
        QVERIFY(rig.track.zones().isEmpty());
        rig.track.showOverlay(true);
        rig.oneLayout = false;
        rig.track.showZones({zone});
        QVERIFY(rig.track.zones().isEmpty());
        rig.oneLayout = true;
        rig.track.showZones({zone});
        QCOMPARE(rig.track.zones().size(), 1);
        // The tile lost its video: the overlay and the zones are cleared.
        rig.tile->setStatus(ViewTileStatus::Unavailable);
        rig.track.showZones({zone});
        QVERIFY(rig.track.zones().isEmpty());
        QVERIFY(rig.overlay->pixmap(Qt::ReturnByValue).isNull());
        rig.track.showOverlay(false);
        QVERIFY(rig.overlay->isHidden());
    }

    void keptTrackingAsksForZones()
    {
        CameraFleet fleet;
        SimCamera *camera = startCamera(fleet, 87);
        QVERIFY(camera);
        Rig rig;
        rig.bind(camera);
        rig.paint(QSize(960, 540), QSize(960, 540));
        QSignalSpy wanted(&rig.track, &ViewClickTrack::zonesWanted);
        rig.track.setTimings(50, 10, 600000);
        rig.track.setKept(true);
        rig.track.setKept(true); // switched on twice: one connection to the tile
        QVERIFY(rig.track.isKept());
        QTRY_VERIFY_WITH_TIMEOUT(wanted.size() >= 2, waitMs);
        QVERIFY(rig.overlay->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(camera->config().updateDetect, 1, waitMs);
        // The tile's zones reach the overlay while kept.
        ZoneInfo zone;
        zone.width = 100;
        zone.height = 100;
        emit rig.tile->getZoneInfo({zone});
        QCOMPARE(rig.track.zones().size(), 1);
        // No click-to-centre while kept.
        rig.track.clickToCentre(rig.tile, 480, 270);
        rig.track.setKept(false);
        QVERIFY(!rig.track.isKept());
        QTest::qWait(200);
        const int asked = wanted.size();
        rig.track.keepTrigger();
        QTest::qWait(200);
        QCOMPARE(wanted.size(), asked);
        QCOMPARE(camera->events().oneClicks, 0);
    }

    void clickToCentre_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QPoint>("click");
        QTest::addColumn<int>("oneClicks");
        QTest::newRow("in the picture") << SwiftModel << QPoint(600, 270) << 1;
        QTest::newRow("in the bars") << SwiftModel << QPoint(60, 270) << 0;
        QTest::newRow("a model without one click") << QStringLiteral("BX-H400") << QPoint(600, 270) << 0;
    }
    void clickToCentre()
    {
        QFETCH(QString, model);
        QFETCH(QPoint, click);
        QFETCH(int, oneClicks);
        CameraFleet fleet;
        SimCamera *camera = startCamera(fleet, 88, model);
        QVERIFY(camera);
        Rig rig;
        rig.bind(camera);
        rig.paint(QSize(1200, 540), QSize(960, 540));
        rig.track.clickToCentre(rig.tile, click.x(), click.y());
        if (oneClicks > 0) {
            QTRY_COMPARE_WITH_TIMEOUT(camera->events().oneClicks, oneClicks, waitMs);
        } else {
            QTest::qWait(300);
            QCOMPARE(camera->events().oneClicks, 0);
        }
        rig.track.clickToCentre(nullptr, click.x(), click.y());
    }
};

QTEST_MAIN(TstViewClickTrack)
#include "tst_viewclicktrack.moc"
