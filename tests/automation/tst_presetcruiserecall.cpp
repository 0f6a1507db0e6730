// A cruise end to end: the engine's recall requests go through a relay that
// does what the live view does for a camera (the VISCA preset recall of the
// low 8 bits, sent to the camera's address) and reach a simulated VISCA camera
// in a network namespace of its own.
#include "CruiseTestKit.h"

#include <AppLog.h>
#include <NetnsCamera.h>
#include <NetworkInterfaceMonitor.h>
#include <PTZDevice.h>
#include <TemplateUtil.h>
#include <ViscaOipControl.h>

#include <QtTest>

#include <memory>

using namespace CruiseTestKit;

namespace {
const QString CamIp = QStringLiteral("10.77.31.2");

// What the live view's recallPresetValueByDid does for a camera.
class RecallRelay : public QObject
{
public:
    RecallRelay(DataHandler *model, ViscaOipControl *control) : model(model), control(control) {}

    void recallPresetValueByDid(ushort preset, int did)
    {
        PTZDevice device;
        if (!model->getPTZDeviceData(did, device)) {
            appLog(2, QStringLiteral("RecallRelay ; no device did = %1").arg(did));
            return;
        }
        if (control->viscaOipControlCmdPresetSend(device.cameraIP, 2, uchar(preset & 0xFF)) == 0)
            ++sent;
    }

    int sent = 0;

private:
    DataHandler *model;
    ViscaOipControl *control;
};

// The VISCA messages (without the over-IP header) the camera received.
QStringList messages(const QList<NetnsCamera::Datagram> &datagrams)
{
    QStringList result;
    for (const NetnsCamera::Datagram &d : datagrams)
        result << QString::fromLatin1(d.bytes.mid(8).toHex(' '));
    return result;
}
} // namespace

class TstPresetCruiseRecall : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    std::unique_ptr<NetnsCamera> camera;
    ModelRig rig;
    ViscaOipControl *control = nullptr;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void recallsReachTheCamera_data();
    void recallsReachTheCamera();
};

void TstPresetCruiseRecall::initTestCase()
{
    initApplication();
    NetworkInterfaceMonitor::setPollInterval(20);
    camera = std::make_unique<NetnsCamera>();
    QVERIFY2(camera->start(), qPrintable(camera->error()));
    QVERIFY(camera->addLink(QStringLiteral("vc1a"), QStringLiteral("vc1b"), QStringLiteral("10.77.31.1/24"),
                            CamIp + QStringLiteral("/24")));
    QVERIFY2(camera->bind(CamIp), qPrintable(camera->error()));
    control = ViscaOipControl::acquire();
    QVERIFY(QTest::qWaitFor([this] { return !control->getBindStateList().isEmpty(); }, 10000));
}

void TstPresetCruiseRecall::cleanupTestCase()
{
    if (control)
        ViscaOipControl::release();
    camera.reset();
}

void TstPresetCruiseRecall::init()
{
    QVERIFY(rig.open());
    QVERIFY(camera->clearLog());
}

void TstPresetCruiseRecall::cleanup()
{
    rig.close();
}

void TstPresetCruiseRecall::recallsReachTheCamera_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("expected");
    // Stored steps as another writer left them; dwell 1 s is 10 ms here.
    QTest::newRow("two presets in turn")
        << "3@1#7@1" << QStringList{"81 01 04 3f 02 03 ff", "81 01 04 3f 02 07 ff", "81 01 04 3f 02 03 ff"};
    // Unclamped, 300 would go out as preset 44 (0x2c) and -4 as 252.
    QTest::newRow("out of range presets clamp")
        << "300@1#-4@1"
        << QStringList{"81 01 04 3f 02 ff ff", "81 01 04 3f 02 00 ff", "81 01 04 3f 02 ff ff"};
}

void TstPresetCruiseRecall::recallsReachTheCamera()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, expected);
    const int did = rig.addCamera(QStringLiteral("Door"), CamIp);
    QVERIFY(did > 0);
    QVERIFY(rig.exec(QStringLiteral("INSERT INTO PresetCruise (did, enable, cruise) VALUES (?, 1, ?)"),
                     {did, stored}));
    int sent = 0;
    {
        EngineRef engine(10);
        RecallRelay relay(rig.model(), control);
        connect(engine.get(), &PresetCruiseHandler::emitRecallPreset, &relay,
                &RecallRelay::recallPresetValueByDid);
        engine->applyCruiseSetting(did);
        // The recalls reach the relay through the event loop; the camera's log
        // is read afterwards.
        QVERIFY(QTest::qWaitFor([&] { return relay.sent >= expected.size(); }, 10000));
        engine->haltCruise(did);
        engine.release();
        sent = relay.sent;
    }
    const QStringList received = messages(camera->waitLog(sent));
    QCOMPARE(received.size(), sent);
    QCOMPARE(received.mid(0, expected.size()), expected);
    // The camera took the last recall, not only its datagram.
    QCOMPARE(camera->stateValue(QStringLiteral("recalled")),
             received.last().split(' ').at(5).toInt(nullptr, 16));
}

QTEST_MAIN(TstPresetCruiseRecall)
#include "tst_presetcruiserecall.moc"
