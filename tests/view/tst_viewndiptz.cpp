// The view's PTZ relay for an NDI source end to end: the view's operations
// through the NDI handler to the real lumavex, whose receiver calls the NDI
// runtime stand-in; the runtime's call log shows what reached the source.
#include "NdiStandInKit.h"
#include "TreePaths.h"
#include "ViewTestKit.h"

#include <CameraItem.h>
#include <NDIHandler.h>
#include <NDIObj.h>
#include <NdiMessageBody.h>
#include <NdiMessageType.h>
#include <NdiSocketMessage.h>
#include <StackedWidgetView.h>
#include <Util.h>

#include <QJsonArray>
#include <QSettings>
#include <QtTest>

#include <memory>

using namespace ViewTestKit;

namespace {
// Ties three steps together: the receive request, the getNDIObj lookup and the CameraItem must
// carry the same id, or the view's operations would not match the receiver started here.
const int Did = 7;
} // namespace

class TstViewNdiPtz : public QObject
{
    Q_OBJECT

    NdiStandInKit::Scenario scenario;

    // Reads the log afresh on each call and keeps its order, so last() is the newest PTZ call. The
    // support query is left out because it moves nothing and would upset the counts.
    QVector<QJsonObject> ptzCalls() const
    {
        QVector<QJsonObject> calls;
        for (const QJsonObject &line : scenario.calls()) {
            const QString call = line.value(QStringLiteral("call")).toString();
            if (call.startsWith(QLatin1String("recv_ptz_")) && call != QLatin1String("recv_ptz_is_supported"))
                calls << line;
        }
        return calls;
    }
    // Waits until at least count calls are logged, for up to 10 seconds, with qWait keeping the
    // event loop running. On timeout it returns the shorter list, so the caller's comparisons
    // decide the result.
    QVector<QJsonObject> waitCalls(int count) const
    {
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 10000 && ptzCalls().size() < count)
            QTest::qWait(20);
        return ptzCalls();
    }

private slots:
    void steeringReachesTheSource()
    {
        ModelRig rig;
        QVERIFY(rig.open());
        QVERIFY(scenario.writeSources({NdiStandInKit::source(
            "MAKER (UNIT)", "127.0.0.2:5961", QJsonObject{{"ptz", true}, {"width", 320}, {"height", 180}})}));
        // Set before the handler is built, so that a process started from it inherits these
        // values.
        qputenv("BRAXEL_LUMAVEX_TIMEOUTS", "search=300,findWait=50,capture=500,check=1500,checkPoll=100");
        NDIHandler::Config config;
        config.programFolder = LUMAVEX_PROGRAM_DIR;
        config.queryPeriodMs = 300;
        config.reconnectSteps = 4;
        config.watchdogMs = 1000;
        auto handler = std::make_unique<NDIHandler>(rig.model()->getDBManager(), config);
        // The global only borrows the pointer; the unique_ptr owns the handler.
        ndiHandler = handler.get();

        NDIDeviceInfo source;
        // The source is copied out only once it is online, under the key "MAKER", the part of its
        // name before the parentheses.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QList<NDIDeviceInfo> maker = handler->getNDIDeviceMap().value("MAKER");
                if (!maker.isEmpty() && maker.first().onlineStatus)
                    source = maker.first();
                return source.onlineStatus;
            },
            20000));
        // The source's receiver, as the view starts it.
        NdiMessageBody::StartReceive body;
        body.ipAddress = source.ipAddress;
        body.deviceName = "unit";
        body.bandwidth = 100;
        handler->initNDIRequest(
            NdiSocketMessage(Did, Control_StartReceive_Request, NdiMessageBody::encodeStartReceive(body)));
        NDIObj *obj = handler->getNDIObj(Did);
        QVERIFY(obj);
        QTRY_VERIFY_WITH_TIMEOUT(obj->runStarted.load(), 20000);

        {
            // The inner scope destroys the window and its view before the handler is closed below.
            ViewWindow window(1080, false);
            QVERIFY(window.isValid());
            StackedWidgetView *view = window.view();
            CameraItem item;
            item.device.did = Did;
            item.device.cameraModel = QLatin1String(PTZDevice::NdiModel);
            // Later counts are relative to this baseline: each relayed operation adds one call,
            // from before + 1 to before + 5.
            const int before = ptzCalls().size();
            view->panTiltLeftStart(&item);
            QVector<QJsonObject> calls = waitCalls(before + 1);
            QCOMPARE(calls.last().value("call").toString(), QString("recv_ptz_pan_tilt_speed"));
            // Panning left is a positive first value; the tilt beside it must stay exactly zero.
            QVERIFY(calls.last().value("values").toArray().at(0).toDouble() > 0);
            QCOMPARE(calls.last().value("values").toArray().at(1).toDouble(), 0.0);
            view->panTiltStop(&item);
            calls = waitCalls(before + 2);
            // Stopping is one more logged call, with both speeds zero.
            QCOMPARE(calls.last().value("values").toArray().at(0).toDouble(), 0.0);
            QCOMPARE(calls.last().value("values").toArray().at(1).toDouble(), 0.0);
            view->zoomOutStart(&item);
            calls = waitCalls(before + 3);
            QCOMPARE(calls.last().value("call").toString(), QString("recv_ptz_zoom_speed"));
            QVERIFY(calls.last().value("values").toArray().at(0).toDouble() < 0);
            view->recallPresetValue(3, &item);
            calls = waitCalls(before + 4);
            QCOMPARE(calls.last().value("call").toString(), QString("recv_ptz_recall_preset"));
            // The preset number arrives unchanged, not shifted to count from zero.
            QCOMPARE(calls.last().value("values").toArray().at(0).toDouble(), 3.0);
            // Home and one-push focus are not NDI requests.
            view->panTiltHomeStart(&item);
            view->focusOnePushAF(&item);
            // Sent after the two silent operations as a marker: had either reached the source, the
            // fifth call would not be this zoom stop.
            view->zoomEnd(&item);
            calls = waitCalls(before + 5);
            QCOMPARE(calls.last().value("call").toString(), QString("recv_ptz_zoom_speed"));
            QCOMPARE(calls.last().value("values").toArray().at(0).toDouble(), 0.0);
            // Leaves time for a late call to show up, since waitCalls also accepts more than it
            // asked for; the exact count follows.
            QTest::qWait(500);
            QCOMPARE(ptzCalls().size(), before + 5);
        }
        handler->readyToClose();
        handler.reset();
        ndiHandler = nullptr;
        qunsetenv("BRAXEL_LUMAVEX_TIMEOUTS");
    }
};

int main(int argc, char **argv)
{
    ViewTestKit::initApplication();
    QApplication app(argc, argv);
    TstViewNdiPtz test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewndiptz.moc"
