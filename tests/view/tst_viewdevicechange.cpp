// A modified camera's record taken into its camera item, without any widget:
// which fields each bit of the change mask copies, which changes rebuild the
// tile or drop the session, when the wait for a stream type ends, and the log
// line of each change.
#include <CameraItem.h>
#include <PTZDevice.h>
#include <TestLogCapture.h>
#include <ViewDeviceChange.h>

#include <QtTest>

namespace {

PTZDevice before()
{
    PTZDevice device;
    device.did = 12;
    device.cameraName = QStringLiteral("Cam12");
    device.cameraIP = QStringLiteral("127.0.0.12");
    device.cameraMAC = QStringLiteral("00:11:22:33:44:55");
    device.firmwareVer = QStringLiteral("1.0.0");
    device.cameraModel = QStringLiteral("BX-K100");
    device.status = 1;
    device.streamStatus = DEVICE_STREAM_ONLY;
    return device;
}

// Every field differs from before().
PTZDevice after()
{
    PTZDevice device = before();
    device.cameraName = QStringLiteral("Renamed");
    device.cameraIP = QStringLiteral("127.0.0.99");
    device.cameraMAC = QStringLiteral("66:77:88:99:AA:BB");
    device.firmwareVer = QStringLiteral("2.0.0");
    device.cameraModel = QStringLiteral("BX-S800");
    device.status = 0;
    device.streamStatus = DEVICE_STREAM_NDI;
    device.setAuthStatus(DEVICE_AUTH_FAIL, 0);
    return device;
}

} // namespace

class TstViewDeviceChange : public QObject
{
    Q_OBJECT

    TestLogCapture capture;

private slots:
    void init() { capture.clear(); }

    void maskBits_data()
    {
        QTest::addColumn<uint>("mask");
        QTest::addColumn<QStringList>("changes"); // log words, in order
        QTest::addColumn<bool>("addressChanged");
        QTest::addColumn<bool>("rebuild");
        QTest::addColumn<bool>("waitEnds");
        QTest::addColumn<bool>("syncAuth");
        const auto words = [](const char *list) {
            return QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        };
        QTest::newRow("nothing") << 0u << QStringList() << false << false << false << false;
        QTest::newRow("address") << 1u << words("IP_Change") << true << true << false << false;
        QTest::newRow("MAC") << 2u << words("MAC_Change") << false << false << false << false;
        QTest::newRow("firmware") << 4u << words("Firmware_Change") << false << false << false << false;
        QTest::newRow("model") << 8u << words("ModelName_Change") << false << true << false << false;
        QTest::newRow("went off") << 16u << words("Status_Change") << false << true << true << false;
        QTest::newRow("authorization") << 32u << words("Author_Change") << false << false << false << true;
        QTest::newRow("stream type") << 256u << QStringList() << false << false << true << false;
        QTest::newRow("unused bits") << (64u | 128u | 512u) << QStringList() << false << false << false << false;
        QTest::newRow("every field")
            << uint(-1) << words("IP_Change MAC_Change Firmware_Change ModelName_Change Status_Change Author_Change")
            << true << true << true << true;
    }
    void maskBits()
    {
        QFETCH(uint, mask);
        QFETCH(QStringList, changes);
        QFETCH(bool, addressChanged);
        QFETCH(bool, rebuild);
        QFETCH(bool, waitEnds);
        QFETCH(bool, syncAuth);
        CameraItem item;
        item.device = before();
        item.updateModelFlags();
        const PTZDevice changed = after();
        const ViewDeviceChange::Outcome outcome = ViewDeviceChange::takeFields(&item, changed, mask);
        QCOMPARE(outcome.addressChanged, addressChanged);
        QCOMPARE(outcome.rebuild, rebuild);
        QCOMPARE(outcome.streamModeWaitEnds, waitEnds);
        QCOMPARE(outcome.authorizationToSync, syncAuth);

        const PTZDevice old = before();
        QCOMPARE(item.device.cameraIP, (mask & 1) ? changed.cameraIP : old.cameraIP);
        QCOMPARE(item.device.cameraMAC, (mask & 2) ? changed.cameraMAC : old.cameraMAC);
        QCOMPARE(item.device.firmwareVer, (mask & 4) ? changed.firmwareVer : old.firmwareVer);
        QCOMPARE(item.device.cameraModel, (mask & 8) ? changed.cameraModel : old.cameraModel);
        // The model flags follow the model.
        CameraItem probe;
        probe.device.cameraModel = item.device.cameraModel;
        probe.updateModelFlags();
        QCOMPARE(item.familyFlags, probe.familyFlags);
        QCOMPARE(item.device.status, (mask & 16) ? changed.status : old.status);
        // Name, authorization and stream type are the view's to take.
        QCOMPARE(item.device.cameraName, old.cameraName);
        QCOMPARE(item.device.getAuthStatus(), old.getAuthStatus());
        QCOMPARE(item.device.streamStatus, old.streamStatus);

        QStringList logged;
        const QString prefix = QStringLiteral("StackedWidgetView::handleDeviceChangeByMask ");
        for (const TestLogCapture::Line &line : capture.lines()) {
            const int at = line.text.indexOf(prefix);
            if (at >= 0)
                logged << line.text.mid(at + prefix.size()).section(QLatin1Char(' '), 0, 0);
        }
        QCOMPARE(logged, changes);
        if (changes.contains(QStringLiteral("Status_Change")))
            QVERIFY(capture.contains(prefix + QStringLiteral("Status_Change Cam12")));
    }

    void sameValuesChangeNothing()
    {
        CameraItem item;
        item.device = before();
        PTZDevice same = before();
        // Addresses and models are compared without case.
        same.cameraModel = same.cameraModel.toLower();
        const ViewDeviceChange::Outcome outcome = ViewDeviceChange::takeFields(&item, same, 1u | 8u | 16u);
        QVERIFY(!outcome.addressChanged);
        QVERIFY(!outcome.rebuild);
        QVERIFY(!outcome.streamModeWaitEnds); // still on
        QCOMPARE(item.device.cameraModel, before().cameraModel);
        QVERIFY(!capture.contains(QStringLiteral("_Change")));
    }

    void ndiSourceKeepsItsLinkState()
    {
        CameraItem item;
        item.device = before();
        item.device.cameraModel = QString::fromLatin1(PTZDevice::NdiModel);
        PTZDevice changed = item.device;
        changed.status = 0;
        const ViewDeviceChange::Outcome outcome = ViewDeviceChange::takeFields(&item, changed, 16u | 32u);
        QCOMPARE(item.device.status, 1);
        QVERIFY(!outcome.rebuild);
        QVERIFY(outcome.streamModeWaitEnds);
        QVERIFY(!outcome.authorizationToSync);
        QVERIFY(capture.contains(QStringLiteral("StackedWidgetView::handleDeviceChangeByMask Status_Change Cam12")));
        QVERIFY(capture.contains(QStringLiteral("StackedWidgetView::handleDeviceChangeByMask Author_Change")));
    }

    void streamTypesThatOfferAStream_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("offers");
        QTest::newRow("unknown") << int(DEVICE_STREAM_UNKNOW) << false;
        QTest::newRow("stream") << int(DEVICE_STREAM_ONLY) << true;
        QTest::newRow("USB only") << int(DEVICE_USB_ONLY) << false;
        QTest::newRow("stream and USB") << int(DEVICE_STREAM_USB) << true;
        QTest::newRow("NDI") << int(DEVICE_STREAM_NDI) << true;
    }
    void streamTypesThatOfferAStream()
    {
        QFETCH(int, type);
        QFETCH(bool, offers);
        QCOMPARE(ViewDeviceChange::offersStream(type), offers);
    }
};

QTEST_GUILESS_MAIN(TstViewDeviceChange)
#include "tst_viewdevicechange.moc"
