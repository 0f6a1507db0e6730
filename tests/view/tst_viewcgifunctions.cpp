// The CGI functions of the view's selected cameras on their own, without any
// widget: each function reaches every selected camera (simulated cameras that
// answer the CGI dialects), a camera without a session is skipped, and a
// selected one-camera tile without a session refuses the command with the
// view's error line.
#include "SessionTestRig.h"
#include "ViewTestKit.h"

#include <CameraHttpServer.h>
#include <CameraItem.h>
#include <CgiCmdSession.h>
#include <SimCamera.h>
#include <TestLogCapture.h>
#include <ViewCgiFunctions.h>

#include <QtTest>

#include <memory>

using SessionTest::itemFor;
using ViewTestKit::CameraFleet;

namespace {
// Upper bound for the polling checks, in milliseconds. They return as soon as the value matches,
// so the full 15 s is spent only when a test fails.
constexpr int waitMs = 15000;
// A camera of the one-click family with tracking.
const QString SwiftModel = QStringLiteral("BX-S800");
} // namespace

// Each test asks ViewCgiFunctions for a command and then reads the result from the simulated
// camera's own configuration, the item's signals or the captured log. The selection and the
// single-tile check are plain callbacks, which is how the tests stand in for the view.
class TstViewCgiFunctions : public QObject
{
    Q_OBJECT

    TestLogCapture capture;

private slots:
    // Runs before every data row too, so a log line found later was written by that row and not by
    // an earlier one.
    void init() { capture.clear(); }

    void functionsReachEverySelectedCamera_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("expected");
        // The label is the part of the log line that names the function; both mode rows share
        // setMode(), and the detection row logs as setClickTrack().
        QTest::addColumn<QString>("label");
        QTest::newRow("mode 2") << "setMode(2)" << "trackingMode" << 2 << "setMode()";
        // Mode 7 is neither 2 nor the starting 1, so reading back 3 shows that the value was
        // mapped rather than passed on.
        QTest::newRow("any other mode is 3") << "setMode(7)" << "trackingMode" << 3 << "setMode()";
        QTest::newRow("tracking on") << "setTrack(true)" << "tracking" << 1 << "setTrack()";
        QTest::newRow("detection on") << "setDetectUpdate(true)" << "updateDetect" << 1 << "setClickTrack()";
        QTest::newRow("auto zoom off") << "setAutoZoom(0)" << "autoZoom" << 0
                                       << "StackedWidgetView::setAutoZoom";
    }
    void functionsReachEverySelectedCamera()
    {
        QFETCH(QString, function);
        QFETCH(QString, setting);
        QFETCH(int, expected);
        QFETCH(QString, label);
        CameraFleet fleet;
        // Both cameras start with mode 1 and auto zoom 1, which differ from the expected 2, 3 and
        // 0; a command that never arrived can't pass for a success.
        const auto tweak = [](CameraConfig &config) {
            config.modules = QStringList{QStringLiteral("http")};
            config.trackingMode = 1;
            config.autoZoom = 1;
        };
        SimCamera *first = fleet.start(80, SwiftModel, tweak);
        SimCamera *second = fleet.start(81, SwiftModel, tweak);
        QVERIFY(first && second);
        auto one = itemFor(first);
        auto two = itemFor(second);
        ViewCgiFunctions cgi;
        // The callback refers to the items by reference, so they are declared before cgi and
        // outlive it.
        cgi.setSelection([&] { return QList<CameraItem *>{one.get(), two.get()}; });
        cgi.setSingleTileCheck([] { return false; });

        // The data table holds the call as text. A new row needs a branch here, otherwise it ends
        // in QFAIL.
        if (function == QLatin1String("setMode(2)"))
            cgi.setMode(2);
        else if (function == QLatin1String("setMode(7)"))
            cgi.setMode(7);
        else if (function == QLatin1String("setTrack(true)"))
            cgi.setTrack(true);
        else if (function == QLatin1String("setDetectUpdate(true)"))
            cgi.setDetectUpdate(true);
        else if (function == QLatin1String("setAutoZoom(0)"))
            cgi.setAutoZoom(0);
        else
            QFAIL("unknown function");

        // Fetches the configuration anew on each poll, since the command reaches the camera some
        // time after the call returns. A setting not named here reads as autoZoom.
        const auto value = [&setting](SimCamera *camera) {
            const CameraConfig c = camera->config();
            if (setting == QLatin1String("trackingMode"))
                return c.trackingMode;
            if (setting == QLatin1String("tracking"))
                return c.tracking;
            if (setting == QLatin1String("updateDetect"))
                return c.updateDetect;
            return c.autoZoom;
        };
        QTRY_COMPARE_WITH_TIMEOUT(value(first), expected, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(value(second), expected, waitMs);
        QVERIFY(capture.contains(
            QStringLiteral("7 StackedWidgetView::sendCgiCommandToSelectedCamera ; %1 cmd = ").arg(label)));
    }

    void answersComeBackThroughTheItems()
    {
        CameraFleet fleet;
        SimCamera *camera = fleet.start(82, SwiftModel, [](CameraConfig &config) {
            config.modules = QStringList{QStringLiteral("http")};
            config.trackingMode = 2;
            config.autoZoom = 1;
        });
        QVERIFY(camera);
        auto item = itemFor(camera);
        ViewCgiFunctions cgi;
        cgi.setSelection([&] { return QList<CameraItem *>{item.get()}; });
        // The spies must exist before the requests go out; the answers arrive later as signals of
        // the item, carrying the 2 and 1 set above.
        QSignalSpy modes(item.get(), &CameraItem::getModeValue);
        QSignalSpy zooms(item.get(), &CameraItem::getAutoZoomValue);
        cgi.getMode();
        cgi.getAutoZoom();
        QTRY_COMPARE_WITH_TIMEOUT(modes.size(), 1, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(zooms.size(), 1, waitMs);
        QCOMPARE(modes.first().value(0).toInt(), 2);
        QCOMPARE(zooms.first().value(0).toInt(), 1);
    }

    void cameraWithoutSessionIsSkipped()
    {
        CameraFleet fleet;
        const auto tweak = [](CameraConfig &config) {
            config.modules = QStringList{QStringLiteral("http")};
            config.trackingMode = 1;
        };
        SimCamera *first = fleet.start(83, SwiftModel, tweak);
        SimCamera *second = fleet.start(84, SwiftModel, tweak);
        QVERIFY(first && second);
        auto one = itemFor(first);
        auto two = itemFor(second);
        // The item without a session stays selected and comes first in the list, so the second
        // camera is reached only if the loop skips it and goes on.
        one->releaseCgiSession();
        ViewCgiFunctions cgi;
        cgi.setSelection([&] { return QList<CameraItem *>{one.get(), two.get()}; });
        cgi.setMode(2);
        QTRY_COMPARE_WITH_TIMEOUT(second->config().trackingMode, 2, waitMs);
        // The second camera has its command by now; the extra wait gives a stray one time to show
        // up at the first, which must still be in mode 1.
        QTest::qWait(300);
        QCOMPARE(first->config().trackingMode, 1);
    }

    void brokenSingleTileRefusesTheCommand()
    {
        CameraFleet fleet;
        SimCamera *camera = fleet.start(85, SwiftModel, [](CameraConfig &config) {
            config.modules = QStringList{QStringLiteral("http")};
            config.trackingMode = 1;
        });
        QVERIFY(camera);
        auto item = itemFor(camera);
        ViewCgiFunctions cgi;
        // The item keeps its session throughout: only this flag, read through the check, decides
        // whether the command is refused.
        bool broken = true;
        int asked = 0;
        cgi.setSelection([&] {
            ++asked;
            return QList<CameraItem *>{item.get()};
        });
        cgi.setSingleTileCheck([&broken] { return broken; });
        cgi.setMode(2);
        QVERIFY(capture.contains(QStringLiteral("2 StackedWidgetView::sendCgiCommandToSelectedCamera  Error when "
                                                "sendCgiCommandToSelectedCamera getCgiCmdSession null")));
        QVERIFY(!capture.contains(QStringLiteral("setMode() cmd = ")));
        // The check comes before the selection is asked for, so a refused command never reaches
        // the callback.
        QCOMPARE(asked, 0);
        QTest::qWait(300);
        QCOMPARE(camera->config().trackingMode, 1);
        // The same object works again once the check passes, and the accepted command asks for the
        // selection exactly once.
        broken = false;
        cgi.setMode(2);
        QTRY_COMPARE_WITH_TIMEOUT(camera->config().trackingMode, 2, waitMs);
        QCOMPARE(asked, 1);
    }
};

QTEST_MAIN(TstViewCgiFunctions)
#include "tst_viewcgifunctions.moc"
