// The main page's CGI refreshes against simulated cameras (camsim, cgi-bin
// dialect) on 127.0.0.N: authorization to the cameras that are on, stream mode
// and NDI information to those that are on and authorised, and what their
// replies change.
#include "MainPageTestKit.h"
#include "MonitorTestKit.h"

#include <AppGlobals.h>
#include <CameraHttpServer.h>
#include <DataHandler.h>
#include <DeviceMonitor.h>
#include <SimCamera.h>
#include <UtilitySearch.h>

#include <QtTest>

using namespace MainPageTestKit;
using namespace MonitorTestKit;

namespace {
// One hour in milliseconds, far longer than a test runs, so a timer given this interval does not
// fire and the requests a test counts are those it caused itself.
constexpr int Long = 3600 * 1000;
const QString Model = QStringLiteral("BX-H400");

// An empty queryPart does not match everything: it counts only the requests that carry no query
// string at all. Otherwise a request counts when its query contains the given part.
int countRequests(SimCamera *camera, const QString &queryPart)
{
    int n = 0;
    for (const HttpRequest &request : camera->http()->requests()) {
        if (queryPart.isEmpty() ? request.query.isEmpty() : request.query.contains(queryPart))
            ++n;
    }
    return n;
}
int streamQueries(SimCamera *camera)
{
    return countRequests(camera, QStringLiteral("Get=sys_vdo_mode"));
}
int ndiQueries(SimCamera *camera)
{
    return countRequests(camera, QStringLiteral("GetString=ndi_camera_id"));
}
// An authorization request is recognised by its missing query, so the null string passed here
// selects the empty branch of countRequests.
int authQueries(SimCamera *camera)
{
    return countRequests(camera, QString());
}
} // namespace

class TstMainPageMonitorCgi : public QObject
{
    Q_OBJECT

    TestLogCapture logs;
    PageRig rig;
    ViewTestKit::CameraFleet fleet;
    DialogMainPage *page = nullptr;
    DeviceSet devices;
    // Both arrays are indexed by camera number, 1 to 4; slot 0 stays unused.
    SimCamera *cams[5] = {};
    int dids[5] = {};

    // Camera n on 127.0.0.<n+1>: 1 on and authorised, 2 on with a wrong
    // password, 3 off, 4 in standby.
    void addCameras()
    {
        for (int n = 1; n <= 4; ++n) {
            cams[n] = fleet.start(n, Model);
            QVERIFY(cams[n]);
            // Request counts start from zero here, before the page exists, so later counts hold
            // only what came after the camera's start.
            cams[n]->http()->clearRequests();
            DeviceSpec spec;
            spec.name = QStringLiteral("Cam%1").arg(n);
            spec.ip = QStringLiteral("127.0.0.%1").arg(n + 1);
            spec.model = Model;
            spec.status = n == 3 ? 0 : n == 4 ? 2 : 1;
            spec.authStatus = n == 2 ? DEVICE_AUTH_FAIL : DEVICE_AUTH_SUCCESS;
            if (n == 2)
                spec.password = QStringLiteral("wrong");
            dids[n] = devices.add(rig.model().model(), spec);
            QVERIFY(dids[n] > 0);
        }
        QVERIFY(rig.model().addNdiSource(QStringLiteral("NDI source")) > 0);
    }

    // The intervals are set before the page is opened, so they are in force while it is built.
    // Only the refresh period varies: a short one gives repeated refreshes, Long leaves a test to
    // trigger requests or deliver replies itself.
    void openPage(int refreshMs)
    {
        DeviceMonitor::Intervals intervals;
        intervals.onlineCheckMs = Long;
        intervals.refreshMs = refreshMs;
        intervals.hostLookupMs = Long;
        DeviceMonitor::setIntervals(intervals);
        page = rig.openPage(1080);
        devices.applyAll(rig.model().model(), page);
    }

    // Returns a copy, which the tests alter and hand back to the page as if it were a camera's
    // reply.
    PTZDevice storedDevice(int did) { return stored(rig.model().model(), did); }

private slots:
    void initTestCase() { UtilitySearch::setSendInterval(Long); }
    void init()
    {
        QVERIFY(rig.openModel(0));
        QVERIFY(rig.logIn());
        addCameras();
        // Cleared last, so the set-up leaves no lines behind; firstRefreshIsNotFromTimer relies on
        // the first matching line being the page's own.
        logs.clear();
    }
    // The page is closed while its cameras still run, and the intervals, which are shared by all
    // tests, go back to their defaults.
    void cleanup()
    {
        rig.close();
        page = nullptr;
        devices.clear();
        fleet.stopAll();
        DeviceMonitor::setIntervals({});
    }

    void refreshesReachOnlyTheCamerasTheyAreFor()
    {
        openPage(300);
        // Waiting for two requests of each kind means that a repeat has happened before the zeros
        // below are checked.
        QVERIFY(waitFor([&] { return streamQueries(cams[1]) >= 2 && ndiQueries(cams[1]) >= 2; }));
        QVERIFY(waitFor([&] { return authQueries(cams[2]) >= 2 && authQueries(cams[1]) >= 2; }));
        QCOMPARE(streamQueries(cams[2]), 0);
        QCOMPARE(ndiQueries(cams[2]), 0);
        // The total is compared, not one kind of query: a camera that is off or in standby must
        // get no request whatsoever.
        QCOMPARE(cams[3]->http()->requestCount(), 0);
        QCOMPARE(cams[4]->http()->requestCount(), 0);
        // The camera with the wrong password stays unauthorised, the other authorised.
        QCOMPARE(storedDevice(dids[2]).getAuthStatus(), int(DEVICE_AUTH_FAIL));
        QCOMPARE(storedDevice(dids[1]).getAuthStatus(), int(DEVICE_AUTH_SUCCESS));
    }

    // The first refresh of each kind is not from the timer, the later ones are.
    void firstRefreshIsNotFromTimer()
    {
        openPage(200);
        for (const QString &kind :
             {QStringLiteral("handleAuthRefresh"), QStringLiteral("handleStreamModeRefresh")}) {
            // The text stops before the value, so it matches both [0] and [1] and the loop below
            // can tell them apart.
            const QString line = QStringLiteral("DialogMainPage::%1 ; fromTimer=").arg(kind);
            // Three lines give the first refresh and at least two later ones.
            QVERIFY(waitFor([&] { return logs.matching(line).size() >= 3; }));
            const QStringList seen = logs.matching(line);
            QVERIFY2(seen.first().endsWith(QStringLiteral("[0]")), qPrintable(seen.first()));
            for (int i = 1; i < seen.size(); ++i)
                QVERIFY2(seen.at(i).endsWith(QStringLiteral("[1]")), qPrintable(seen.at(i)));
        }
    }

    // With isSendAll false only the cameras that are on and not authorised are asked.
    void partialAuthorizationQuery()
    {
        openPage(Long);
        page->deviceMonitor()->queryAuthorizationStatus(false, false);
        QVERIFY(waitFor([&] { return authQueries(cams[2]) >= 1; }));
        // A request that must not come cannot be waited for, so the other cameras get 300 ms more
        // after camera 2 was asked.
        QTest::qWait(300);
        QCOMPARE(cams[1]->http()->requestCount(), 0);
        QCOMPARE(cams[3]->http()->requestCount(), 0);
        QCOMPARE(cams[4]->http()->requestCount(), 0);
    }

    void authorizationReply()
    {
        BusTap tap;
        openPage(Long);
        PTZDevice reply = storedDevice(dids[1]);
        reply.setAuthStatus(DEVICE_AUTH_FAIL, 401);
        // A did that is not cached changes nothing.
        PTZDevice stranger = reply;
        // Copied after the failure was set, so it differs from the real reply by its did alone.
        stranger.did = 9999;
        // The slot is called by name, and since page lives in this thread the call is direct: the
        // record can be checked on the next lines without waiting.
        QVERIFY(QMetaObject::invokeMethod(page, "receiveCgiAuthorizationStatus", Q_ARG(PTZDevice, stranger)));
        QVERIFY(QMetaObject::invokeMethod(page, "receiveCgiAuthorizationStatus", Q_ARG(PTZDevice, reply)));
        QCOMPARE(storedDevice(dids[1]).getAuthStatus(), int(DEVICE_AUTH_FAIL));
        QCOMPARE(storedDevice(dids[1]).getAuthErrorCode(), 401);
        // The record has changed by now, but the notice on the bus may come later and has to be
        // waited for.
        QVERIFY(tap.waitForPost(dids[1], DeviceChangeList::ChangeAuth));
        QCOMPARE(tap.postsOf(dids[1]).first().device.getAuthStatus(), int(DEVICE_AUTH_FAIL));
        QCOMPARE(tap.postsOf(9999).size(), 0);

        // After log-out replies are ignored.
        mainPageActive = false;
        // Camera 2 is stored as failed, so a reply claiming success would show if it were
        // accepted.
        PTZDevice later = storedDevice(dids[2]);
        later.setAuthStatus(DEVICE_AUTH_SUCCESS, 0);
        QVERIFY(QMetaObject::invokeMethod(page, "receiveCgiAuthorizationStatus", Q_ARG(PTZDevice, later)));
        QCOMPARE(storedDevice(dids[2]).getAuthStatus(), int(DEVICE_AUTH_FAIL));
        mainPageActive = true;
    }

    void streamReply()
    {
        BusTap tap;
        openPage(Long);
        PTZDevice same = storedDevice(dids[1]);
        // This reply equals the stored record and must post nothing; the count of one below covers
        // it together with the real change.
        QVERIFY(QMetaObject::invokeMethod(page, "receiveCgiStreamStatus", Q_ARG(PTZDevice, same)));
        PTZDevice reply = same;
        reply.streamStatus = DEVICE_STREAM_NDI;
        QVERIFY(QMetaObject::invokeMethod(page, "receiveCgiStreamStatus", Q_ARG(PTZDevice, reply)));
        QCOMPARE(storedDevice(dids[1]).streamStatus, int(DEVICE_STREAM_NDI));
        QVERIFY(tap.waitForPost(dids[1], DeviceChangeList::ChangeStreamStatus));
        // Leaves time for a surplus notice to arrive before the count is taken.
        QTest::qWait(100);
        QCOMPARE(tap.postsOf(dids[1]).size(), 1);

        mainPageActive = false;
        PTZDevice later = storedDevice(dids[2]);
        later.streamStatus = DEVICE_USB_ONLY;
        QVERIFY(QMetaObject::invokeMethod(page, "receiveCgiStreamStatus", Q_ARG(PTZDevice, later)));
        QCOMPARE(storedDevice(dids[2]).streamStatus, int(DEVICE_STREAM_ONLY));
        // The flag lives outside this object, so it is set back for the tests that follow.
        mainPageActive = true;
    }
};

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    // Declared after app and so destroyed before it, since the rig it holds deals with widgets,
    // which need the application.
    TstMainPageMonitorCgi test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpagemonitorcgi.moc"
