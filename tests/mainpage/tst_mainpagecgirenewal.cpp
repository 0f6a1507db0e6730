// The main page's authorization refresh while the CGI front end renews its
// network object: an authorised camera (camsim, storks dialect, on
// 127.0.0.2) whose answer to the query is cut short by the renewal stays
// authorised, and its tile never turns to "Unauthorized camera account or
// password". The renewal runs every 100 ms here (20 s in the program).
#include "MainPageTestKit.h"
#include "MonitorTestKit.h"

#include <AppGlobals.h>
#include <CameraHttpServer.h>
#include <CameraItem.h>
#include <CameraLabel.h>
#include <CgiUtil.h>
#include <DataHandler.h>
#include <SimCamera.h>
#include <StackedWidgetView.h>
#include <UtilitySearch.h>

#include <QtTest>

using namespace MainPageTestKit;
using namespace MonitorTestKit;

namespace {
constexpr int Long = 3600 * 1000;
const QString Model = QStringLiteral("BX-K100"); // storks: the query alone goes to "/"

int authQueries(SimCamera *camera)
{
    int n = 0;
    for (const HttpRequest &request : camera->http()->requests())
        n += request.path == QLatin1String("/") ? 1 : 0;
    return n;
}
} // namespace

class TstMainPageCgiRenewal : public QObject
{
    Q_OBJECT

    TestLogCapture logs;
    PageRig rig;
    ViewTestKit::CameraFleet fleet;
    DeviceSet devices;

private slots:
    void initTestCase() { UtilitySearch::setSendInterval(Long); }
    void cleanup()
    {
        rig.close();
        devices.clear();
        fleet.stopAll();
        DialogMainPage::setMonitorIntervals({});
        CgiUtil::setDefaultTiming(CgiUtil::Timing());
    }

    void authorizationCutShortByRenewalStaysAsItWas()
    {
        QVERIFY(rig.openModel(0));
        QVERIFY(rig.logIn());
        SimCamera *cam = fleet.start(1, Model);
        QVERIFY(cam);
        DeviceSpec spec;
        spec.name = QStringLiteral("Cam1");
        spec.ip = QStringLiteral("127.0.0.2");
        spec.model = Model;
        const int did = devices.add(rig.model().model(), spec);
        QVERIFY(did > 0);

        DialogMainPage::MonitorIntervals intervals;
        intervals.onlineCheckMs = Long;
        intervals.refreshMs = Long; // the refresh is asked for below
        intervals.hostLookupMs = Long;
        DialogMainPage::setMonitorIntervals(intervals);
        CgiUtil::Timing timing;
        timing.renewalIntervalMs = 100;
        CgiUtil::setDefaultTiming(timing);
        BusTap tap;
        DialogMainPage *page = rig.openPage(1080);
        QVERIFY(page);
        CgiUtil::setDefaultTiming(CgiUtil::Timing());
        devices.applyAll(rig.model().model(), page);
        StackedWidgetView *view = rig.view();
        QVERIFY(view);
        CameraLabel *tile = nullptr;
        QVERIFY(waitFor([&] {
            for (CameraLabel *t : view->fourTiles()) {
                if (t->cameraItem() && t->cameraItem()->device.did == did)
                    tile = t;
            }
            return tile != nullptr;
        }));
        QVERIFY(tile->status() != StackedWidgetView::StatusUnauthorized);

        // The camera never answers the first query: only a renewal can end it.
        HttpFault silent = HttpFault::noAnswer(QStringLiteral("/"));
        silent.times = 1;
        cam->http()->clearRequests();
        cam->http()->addFault(silent);
        logs.clear();
        DialogMainPageTestAccess(page).queryAuthorizationStatus(true, true);
        // The query's one result: asked again on the renewed network object
        // and answered there.
        const QString handled = QStringLiteral("CgiUtil::handleCgiResult auth ");
        const QString passed = QStringLiteral("CgiUtil::handleCgiResult auth pass did=%1 ").arg(did);
        QVERIFY(waitFor([&] { return !logs.matching(handled).isEmpty(); }, 20000));
        QCOMPARE(logs.matching(handled), logs.matching(passed));
        QVERIFY(authQueries(cam) >= 2);

        QCOMPARE(stored(rig.model().model(), did).getAuthStatus(), int(DEVICE_AUTH_SUCCESS));
        QCOMPARE(stored(rig.model().model(), did).getAuthErrorCode(), 0);
        QVERIFY(logs.matching(QStringLiteral("Author_Change")).isEmpty());
        QCOMPARE(tap.postsOf(did, DeviceChangeList::ChangeAuth).size(), 0);
        QVERIFY(tile->status() != StackedWidgetView::StatusUnauthorized);
        QVERIFY(tile->status() != StackedWidgetView::StatusWrongAccount);
    }
};

QTEST_MAIN(TstMainPageCgiRenewal)
#include "tst_mainpagecgirenewal.moc"
