// The names above the tiles without any widget: the mark and colour by
// recording and NDI source, and the least grid name widths per screen height.
#include <PTZDevice.h>
#include <ViewNameLook.h>

#include <QtTest>

// Each test slot runs once for every row of its matching _data slot and compares the results of
// ViewNameLook with literal expected values. Text and style come from calls on the class itself,
// given a device and a recording flag, while the width comes from an object built for one screen
// height. No state passes between rows.
class TstViewNameLook : public QObject
{
    Q_OBJECT

private slots:
    void textAndStyle_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("style");
        const QString white = QStringLiteral("color:#FFFFFF;background-color: #282828;");
        const QString red = QStringLiteral("color:#FF0000;background-color: #282828;");
        // The model string alone sets the NDI rows apart, since the device gets no other field but
        // its name.
        const QString ndi = QLatin1String(PTZDevice::NdiModel);
        QTest::newRow("camera") << QStringLiteral("PTZ-20X") << false << QStringLiteral("Stage %1") << white;
        QTest::newRow("NDI source") << ndi << false << QStringLiteral("[NDI] Stage %1") << white;
        QTest::newRow("recording camera") << QStringLiteral("PTZ-20X") << true << QStringLiteral("[Rec] Stage %1") << red;
        // Recording wins over the NDI mark: the text has [Rec] alone, not both.
        QTest::newRow("recording NDI source") << ndi << true << QStringLiteral("[Rec] Stage %1") << red;
    }
    void textAndStyle()
    {
        QFETCH(QString, model);
        QFETCH(bool, recording);
        QFETCH(QString, text);
        QFETCH(QString, style);
        PTZDevice device;
        device.cameraModel = model;
        // A name with a placeholder stays as it is.
        device.cameraName = QStringLiteral("Stage %1");
        // Inserting the name and then calling arg() again would replace its %1 and fail here.
        QCOMPARE(ViewNameLook::text(device, recording), text);
        QCOMPARE(QString(ViewNameLook::styleSheet(recording)), style);
    }

    void gridNameWidth_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("width");
        QTest::newRow("1080 four") << 1080 << 1 << 710;
        QTest::newRow("1080 sixteen") << 1080 << 2 << 355;
        QTest::newRow("720 four") << 720 << 1 << 457;
        // Half of the four-tile width, rounded down: 457 / 2 gives 228.
        QTest::newRow("720 sixteen") << 720 << 2 << 228;
        // Layouts 0 and 3 expect 0, whatever the height.
        QTest::newRow("1080 one camera") << 1080 << 0 << 0;
        QTest::newRow("720 NDI page") << 720 << 3 << 0;
    }
    void gridNameWidth()
    {
        QFETCH(int, resolution);
        QFETCH(int, layout);
        QFETCH(int, width);
        QCOMPARE(ViewNameLook(resolution).gridNameWidth(layout), width);
    }
};

// Runs on a QCoreApplication, so no display is needed; a test that creates a widget would need
// QTEST_MAIN.
QTEST_GUILESS_MAIN(TstViewNameLook)
#include "tst_viewnamelook.moc"
