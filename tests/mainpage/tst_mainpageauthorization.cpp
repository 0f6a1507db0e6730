// How the main page keeps a camera's authorization against simulated cameras
// (camsim on 127.0.0.N): an authorised camera whose answer to the query is cut
// short by the CGI front end's network renewal stays authorised and its tile
// never turns to "Unauthorized camera account or password" (the renewal runs
// every 100 ms here, 20 s in the program); a camera added before its model is
// known is authorised at once, never shown as refused with 403.
#include "MainPageTestKit.h"
#include "MonitorTestKit.h"

#include <AppGlobals.h>
#include <CameraHttpServer.h>
#include <CameraItem.h>
#include <CameraLabel.h>
#include <CgiUtil.h>
#include <DataHandler.h>
#include <DeviceMonitor.h>
#include <MsgStruct.h>
#include <SimCamera.h>
#include <StackedWidgetSetup.h>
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

class TstMainPageAuthorization : public QObject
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
        DeviceMonitor::setIntervals({});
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

        DeviceMonitor::Intervals intervals;
        intervals.onlineCheckMs = Long;
        intervals.refreshMs = Long; // the refresh is asked for below
        intervals.hostLookupMs = Long;
        DeviceMonitor::setIntervals(intervals);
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
            for (CameraLabel *t : view->viewForm().fourCameraLabels) {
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
        page->deviceMonitor()->queryAuthorizationStatus(true, true);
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

    // As the Add dialog adds it: an address and the right account, no model
    // yet (discovery has not found it), not known to be on.
    void cameraAddedBeforeItsModelIsKnown()
    {
        QVERIFY(rig.openModel(0));
        QVERIFY(rig.logIn());
        SimCamera *cam = fleet.start(1, QStringLiteral("BX-H400"));
        QVERIFY(cam);
        DeviceMonitor::Intervals intervals;
        intervals.onlineCheckMs = Long;
        intervals.refreshMs = Long;
        intervals.hostLookupMs = Long;
        DeviceMonitor::setIntervals(intervals);
        BusTap tap;
        QVERIFY(rig.openPage(1080));
        logs.clear();
        StackedWidgetSetup *setup = rig.setup();
        QVERIFY(setup);

        PTZDevice added;
        added.cameraName = QStringLiteral("Side");
        added.cameraIP = QStringLiteral("127.0.0.2");
        added.hostNameType = USE_IP_MODE;
        added.loginAccount = QStringLiteral("admin");
        added.password = QStringLiteral("admin");
        MsgStruct request;
        request.wndUid = MsgPoster::ModifyDeviceDialog;
        request.msgType = MsgKind::DeviceEdit;
        request.subMsgType = EditAdd;
        request.data = &added;
        emit setup->requestDataChange(request);
        int did = -1;
        QVERIFY(waitFor([&] {
            for (const PTZDevice &d : rig.model().model()->getPTZDeviceList()) {
                if (d.cameraName == added.cameraName)
                    did = d.did;
            }
            return did > 0;
        }));

        // The camera's own answers name the model, then authorise it.
        const bool authorised = waitFor(
            [&] {
                const PTZDevice d = stored(rig.model().model(), did);
                return d.cameraModel == QLatin1String("BX-H400") && d.getAuthStatus() == DEVICE_AUTH_SUCCESS;
            },
            20000);
        QVERIFY2(authorised, qPrintable(logs.texts().join(QLatin1Char('\n'))));
        for (const Post &post : tap.postsOf(did, DeviceChangeList::ChangeAuth))
            QCOMPARE(post.device.getAuthErrorCode(), 0);
        QVERIFY(logs.matching(QStringLiteral("unsupported model=")).isEmpty());
    }
};

QTEST_MAIN(TstMainPageAuthorization)
#include "tst_mainpageauthorization.moc"
