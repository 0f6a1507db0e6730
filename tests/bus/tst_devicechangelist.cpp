// Change masks of device records, and posting them as one bus message per device.
#include "TestLogCapture.h"

#include <DeviceChangeList.h>
#include <MsgHandler.h>
#include <MsgUtil.h>
#include <TemplateUtil.h>

#include <QMutex>
#include <QtTest>

namespace {
// Baseline record for the rows below. The compared fields hold definite values, so assigning one
// field is enough to make a difference, and the address, MAC, model and firmware contain letters
// so that a change of case alone can be tested. isIPConflict and ndiErrorCode keep their defaults.
PTZDevice camera(int did = 7)
{
    PTZDevice d;
    d.did = did;
    d.cameraName = QStringLiteral("Lobby");
    d.cameraIP = QStringLiteral("cam-a.local");
    d.cameraMAC = QStringLiteral("aa:bb:cc:00:11:22");
    d.cameraModel = QStringLiteral("BX-20");
    d.firmwareVer = QStringLiteral("v1.0a");
    d.status = 1;
    d.lastUpdateExeTime = QStringLiteral("2024-03-01T10:00:00");
    d.lastUpdateDoneTime = QStringLiteral("2024-02-01T10:00:00");
    d.streamStatus = 1;
    d.hostNameType = 1;
    d.setAuthStatus(DEVICE_AUTH_SUCCESS, 0);
    return d;
}
// Differs from camera(did) in nothing but the model, so where the same edit gives other bits for
// the two records, the model is the cause: new firmware gives 4 on the camera and nothing here.
PTZDevice ndiSource(int did = 9)
{
    PTZDevice d = camera(did);
    d.cameraModel = QStringLiteral("NDI");
    return d;
}

// What the bus carried, copied on the bus thread while the payload is held.
struct Posted
{
    int wndUid = 0;
    int msgType = 0;
    int subMsgType = 0;
    PTZDevice device;
};
} // namespace

// The tests feed pairs of old and new records to compareDevice() and read back three things:
// changeMask, with one entry per recorded bit under the device's did; maskOf(), the OR of those
// entries; and devices, the newest record of each changed device. The last test sends such a list
// over the bus, where the mask arrives as subMsgType.
class TstDeviceChangeList : public QObject
{
    Q_OBJECT

    TestLogCapture capture;

private slots:
    void compareDevice_data()
    {
        QTest::addColumn<PTZDevice>("oldDevice");
        QTest::addColumn<PTZDevice>("newDevice");
        QTest::addColumn<QList<int>>("bits");

        const PTZDevice cam = camera();
        const PTZDevice ndi = ndiSource();
        // The edit is applied to a copy, so the old record stays as it was. The bits must be
        // listed in ascending order, because the test sorts what was recorded before comparing the
        // lists.
        auto row = [&](const char *name, const PTZDevice &base, auto change, QList<int> bits) {
            PTZDevice changed = base;
            change(changed);
            QTest::newRow(name) << base << changed << bits;
        };
        using D = PTZDevice &;

        row("same record", cam, [](D) {}, {});
        row("address", cam, [](D d) { d.cameraIP = QStringLiteral("10.0.0.2"); }, {1});
        // Upper and lower case differ for the address and the firmware, but not for the MAC, the
        // model or the update start time. The case-only rows hold each of these choices in place.
        row("address, case only", cam, [](D d) { d.cameraIP = QStringLiteral("CAM-A.local"); }, {1});
        row("MAC", cam, [](D d) { d.cameraMAC = QStringLiteral("aa:bb:cc:00:11:23"); }, {2});
        row("MAC, case only", cam, [](D d) { d.cameraMAC = QStringLiteral("AA:BB:CC:00:11:22"); }, {});
        row("firmware", cam, [](D d) { d.firmwareVer = QStringLiteral("v1.1"); }, {4});
        row("firmware, case only", cam, [](D d) { d.firmwareVer = QStringLiteral("V1.0A"); }, {4});
        row("model", cam, [](D d) { d.cameraModel = QStringLiteral("BX-30"); }, {8});
        row("model, case only", cam, [](D d) { d.cameraModel = QStringLiteral("bx-20"); }, {});
        row("status", cam, [](D d) { d.status = 2; }, {16});
        row("auth state", cam, [](D d) { d.setAuthStatus(DEVICE_AUTH_FAIL, 0); }, {32});
        row("update start", cam, [](D d) { d.lastUpdateExeTime.clear(); }, {64});
        row("update start, case only", cam,
            [](D d) { d.lastUpdateExeTime = QStringLiteral("2024-03-01t10:00:00"); }, {});
        row("update done", cam, [](D d) { d.lastUpdateDoneTime = QStringLiteral("2024-03-01T10:05:00"); },
            {128});
        row("stream", cam, [](D d) { d.streamStatus = 4; }, {256});
        row("conflict", cam, [](D d) { d.isIPConflict = true; }, {512});
        row("NDI error on a camera", cam, [](D d) { d.ndiErrorCode = 3; }, {});
        row("host-name state", cam, [](D d) { d.hostNameType = 3; }, {4096});
        // A rename or a new password on its own records nothing, so no device is listed and there
        // is no message to post for it.
        row("fields that are not compared", cam,
            [](D d) {
                d.cameraName = QStringLiteral("Hall");
                d.remark = QStringLiteral("x");
                d.password = QStringLiteral("y");
                d.frameRate = 30;
                d.isCheckedModel = 1;
                d.ndiGroupName = QStringLiteral("g");
            },
            {});
        row("status and stream", cam,
            [](D d) {
                d.status = 0;
                d.streamStatus = 3;
            },
            {16, 256});

        // NDI sources: address, host-name state, NDI error and conflict only.
        row("NDI address", ndi, [](D d) { d.cameraIP = QStringLiteral("10.0.0.9"); }, {1});
        row("NDI host-name state", ndi, [](D d) { d.hostNameType = 2; }, {4096});
        row("NDI error", ndi, [](D d) { d.ndiErrorCode = 5; }, {2048});
        row("NDI conflict", ndi, [](D d) { d.isIPConflict = true; }, {512});
        row("NDI firmware", ndi, [](D d) { d.firmwareVer = QStringLiteral("v2"); }, {});
        row("NDI status, stream, MAC, auth", ndi,
            [](D d) {
                d.status = 0;
                d.streamStatus = 2;
                d.cameraMAC = QStringLiteral("00:00:00:00:00:01");
                d.setAuthStatus(DEVICE_AUTH_FAIL, 401);
            },
            {});
        // The rules for NDI sources ignore the model, so not even bit 8 is recorded here, although
        // the new record is a camera.
        row("NDI turned camera (the old record decides)", ndi,
            [](D d) { d.cameraModel = QStringLiteral("BX-20"); }, {});
        {
            // Both records carry the lower-case model and differ in firmware, so the expected 4
            // must come from the camera rules; the NDI rules ignore firmware.
            PTZDevice lower = cam;
            lower.cameraModel = QStringLiteral("ndi");
            PTZDevice changed = lower;
            changed.firmwareVer = QStringLiteral("v9");
            QTest::newRow("model \"ndi\" is a camera") << lower << changed << QList<int>{4};
        }

        // Authorization: a new error code counts only while the state stays unknown.
        auto authRow = [&](const char *name, int oldState, int oldCode, int newState, int newCode,
                           QList<int> bits) {
            PTZDevice before = cam;
            before.setAuthStatus(oldState, oldCode);
            PTZDevice after = cam;
            after.setAuthStatus(newState, newCode);
            QTest::newRow(name) << before << after << bits;
        };
        // With the state unknown on both sides, going from 401 to 0 records 32. The next row goes
        // from 401 to 403, but in the failed state, and records nothing.
        authRow("auth unknown 401 -> unknown 0", DEVICE_AUTH_UNKNOW, 401, DEVICE_AUTH_UNKNOW, 0, {32});
        authRow("auth failed 401 -> failed 403", DEVICE_AUTH_FAIL, 401, DEVICE_AUTH_FAIL, 403, {});
        authRow("auth unknown 401 -> unknown 401", DEVICE_AUTH_UNKNOW, 401, DEVICE_AUTH_UNKNOW, 401, {});
        authRow("auth success -> unknown 401", DEVICE_AUTH_SUCCESS, 0, DEVICE_AUTH_UNKNOW, 401, {32});
        authRow("auth unknown -> success", DEVICE_AUTH_UNKNOW, 0, DEVICE_AUTH_SUCCESS, 0, {32});
    }
    void compareDevice()
    {
        QFETCH(PTZDevice, oldDevice);
        QFETCH(PTZDevice, newDevice);
        QFETCH(QList<int>, bits);

        DeviceChangeList list;
        list.compareDevice(oldDevice, newDevice);
        QList<int> recorded = list.changeMask.values(newDevice.did);
        std::sort(recorded.begin(), recorded.end());
        QCOMPARE(recorded, bits);
        // This counts the entries of the whole map, so a bit filed under some other did would be
        // caught as well.
        QCOMPARE(list.changeMask.size(), bits.size());
        int mask = 0;
        for (int bit : bits)
            mask |= bit;
        QCOMPARE(list.maskOf(newDevice.did), mask);
        if (bits.isEmpty()) {
            QVERIFY(list.devices.isEmpty());
        } else {
            QCOMPARE(list.devices.size(), 1);
            QCOMPARE(list.devices.first().did, newDevice.did);
            QCOMPARE(list.devices.first().cameraName, newDevice.cameraName);
        }
    }

    void recordsOfTwoDevicesAreIgnored()
    {
        DeviceChangeList list;
        PTZDevice other = camera(8);
        other.status = 0;
        list.compareDevice(camera(7), other);
        QVERIFY(list.changeMask.isEmpty());
        QVERIFY(list.devices.isEmpty());
    }

    void laterComparisonsKeepEveryBitAndTheNewestRecord()
    {
        DeviceChangeList list;
        // Each new record serves as the old one of the next step, so each call adds one bit:
        // status 16, stream 256, then status 16 again.
        PTZDevice first = camera(7);
        PTZDevice second = first;
        second.status = 0;
        list.compareDevice(first, second);
        PTZDevice third = second;
        third.streamStatus = 4;
        third.cameraName = QStringLiteral("renamed meanwhile");
        list.compareDevice(second, third);
        // The same bit twice stays twice; the OR counts it once.
        PTZDevice fourth = third;
        fourth.status = 2;
        list.compareDevice(third, fourth);

        QList<int> recorded = list.changeMask.values(7);
        std::sort(recorded.begin(), recorded.end());
        QCOMPARE(recorded, (QList<int>{16, 16, 256}));
        // 16 | 256 is 272; adding up the three entries would give 288.
        QCOMPARE(list.maskOf(7), 272);
        QCOMPARE(list.devices.size(), 1);
        // The record posted with the OR of the bits is the newest one.
        QCOMPARE(list.devices.first().status, 2);
        QCOMPARE(list.devices.first().streamStatus, 4);
        QCOMPARE(list.devices.first().cameraName, QStringLiteral("renamed meanwhile"));
    }

    void devicesKeepTheOrderTheyWereFirstFoundIn()
    {
        DeviceChangeList list;
        // These dids are in neither ascending nor descending order, so a list sorted by did would
        // be noticed.
        for (int did : {5, 3, 9}) {
            PTZDevice changed = camera(did);
            changed.isIPConflict = true;
            list.compareDevice(camera(did), changed);
        }
        // Device 5 changes a second time, in status alone. It must keep its first place, and its
        // mask grows to 512 | 16 = 528.
        PTZDevice again = camera(5);
        again.status = 0;
        list.compareDevice(camera(5), again);
        QCOMPARE(list.devices.size(), 3);
        QCOMPARE(list.devices[0].did, 5);
        QCOMPARE(list.devices[1].did, 3);
        QCOMPARE(list.devices[2].did, 9);
        QCOMPARE(list.maskOf(5), 512 | 16);
        QCOMPARE(list.maskOf(3), 512);
        QCOMPARE(list.maskOf(4), 0);
    }

    void postDeviceChangeListSendsOneMessagePerDevice()
    {
        MsgUtil poster;
        MsgHandler *bus = poster.getHandler();
        QVERIFY(bus);
        // An age limit this large keeps delivered messages in the waiting list for the length of
        // the test, so the count of 2 polled for below is not lowered by a deletion pass.
        bus->setDeleteTime(60000);
        // The receiver is connected directly and so runs on the bus thread, while the test reads
        // the list on its own thread; the mutex guards it.
        QMutex mutex;
        QList<Posted> posted;
        connect(
            bus, &MsgHandler::msgStructNotify, bus,
            [&](MsgStruct &msg) {
                // The payload may be read between a successful acquire and the matching release.
                // When the acquire is refused, msg.data must stay untouched.
                if (!bus->accquireData(msg.msgId))
                    return;
                Posted p{msg.wndUid, msg.msgType, msg.subMsgType, *static_cast<PTZDevice *>(msg.data)};
                bus->releaseData(msg.msgId);
                QMutexLocker lock(&mutex);
                posted << p;
            },
            Qt::DirectConnection);

        // An empty list posts nothing.
        QCOMPARE(poster.postDeviceChangeList(MsgPoster::DataModel, MsgKind::DeviceState, DeviceChangeList()),
                 0);

        DeviceChangeList list;
        PTZDevice a = camera(7);
        PTZDevice a1 = a;
        a1.cameraIP = QStringLiteral("10.0.0.7");
        list.compareDevice(a, a1);
        PTZDevice a2 = a1;
        a2.status = 0;
        list.compareDevice(a1, a2);
        PTZDevice a3 = a2;
        a3.streamStatus = 3;
        list.compareDevice(a2, a3);
        PTZDevice n = ndiSource(9);
        PTZDevice n1 = n;
        n1.ndiErrorCode = 2;
        list.compareDevice(n, n1);

        QCOMPARE(poster.postDeviceChangeList(MsgPoster::DataModel, MsgKind::DeviceState, list), 2);
        QTRY_COMPARE(bus->waitDeleteCount(), 2);
        QMutexLocker lock(&mutex);
        QCOMPARE(posted.size(), 2);
        // Plain numbers instead of enumerator names, so that renumbering an enumerator makes the
        // test fail.
        QCOMPARE(posted[0].wndUid, 16);
        QCOMPARE(posted[0].msgType, 3);
        // 1 | 16 | 256 = 273, sent in one message together with the record of the last step, which
        // contains the three changes.
        QCOMPARE(posted[0].subMsgType, 273);
        QCOMPARE(posted[0].device.did, 7);
        QCOMPARE(posted[0].device.cameraIP, QStringLiteral("10.0.0.7"));
        QCOMPARE(posted[0].device.status, 0);
        QCOMPARE(posted[0].device.streamStatus, 3);
        QCOMPARE(posted[1].subMsgType, 2048);
        QCOMPARE(posted[1].device.did, 9);
        QCOMPARE(posted[1].device.ndiErrorCode, 2);
    }
};

QTEST_MAIN(TstDeviceChangeList)
#include "tst_devicechangelist.moc"
