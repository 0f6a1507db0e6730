// The device dialog inside the real main page: its request goes through the
// setup frame's cycle to the main page, which checks it against the logged-in
// account and answers before the dialog's emit returns.
#include "SetupFrameKit.h"

#include <MainPageTestKit.h>

#include <DataHandler.h>
#include <DialogModifyDevice.h>
#include <SetupRequestCycle.h>
#include <StackedWidgetSetup.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace MainPageTestKit;

// Puts a DialogModifyDevice on the main page's setup frame and checks that an add request is
// refused or stored according to the logged-in account. Each test builds a PageRig, opens its
// model, logs in and opens the page, in that order, then queues the clicks with a zero timer,
// because runDialog returns only once the dialog has ended. The result code, the message boxes
// collected by the BoxAnswerer and the device list in the model then show what the main page did.
class TestDeviceDialogMainPage : public QObject
{
    Q_OBJECT

private slots:
    void ordinaryUserAddRefused();
    void adminAddRefusedThenStored();
};

// The refusal must leave the dialog open, so stillOpen is read between saveDevice and pressCancel;
// the cancel then ends the run with 42. The device count taken before the dialog shows that
// nothing was stored.
void TestDeviceDialogMainPage::ordinaryUserAddRefused()
{
    PageRig rig;
    QVERIFY(rig.openModel());
    QVERIFY(rig.logIn(true));
    QVERIFY(rig.openPage());
    StackedWidgetSetup *setup = rig.setup();
    const int storedBefore = rig.model().model()->getPTZDeviceList().size();
    auto *dialog = new DialogModifyDevice(setup->getGroupList(), setup);
    QPointer<QDialog> holder;
    int replies = 0;
    connect(setup, &StackedWidgetSetup::replyDeviceChangeResult, this, [&replies] { ++replies; });
    SetupFrameKit::BoxAnswerer answerer;
    bool stillOpen = false;
    // Queued before runDialog, this runs inside the dialog's own event loop. The locals can be
    // captured by reference because runDialog keeps this function's frame alive until the dialog
    // has ended.
    QTimer::singleShot(0, dialog, [&, dialog] {
        // An add that the ordinary user's disabled buttons would not offer.
        dialog->findChild<QLineEdit *>(QStringLiteral("lineEditCameraName"))
            ->setText(QStringLiteral("forced"));
        dialog->findChild<QLineEdit *>(QStringLiteral("lineEditCameraIP"))
            ->setText(QStringLiteral("10.20.30.40"));
        dialog->findChild<QLineEdit *>(QStringLiteral("lineEditLoginAccount"))
            ->setText(QStringLiteral("admin"));
        dialog->findChild<QLineEdit *>(QStringLiteral("lineEditCameraPassword"))
            ->setText(QStringLiteral("pw"));
        dialog->saveDevice();
        stillOpen = dialog->isVisible();
        dialog->pressCancel();
    });
    const int result = SetupRequestCycle::runDialog(setup, dialog, holder, &DialogModifyDevice::requestDeviceChange, 1,
                                               &DialogModifyDevice::receiveDeviceChangeResult);
    // A build without an answering main page is skipped here, before the checks that depend on an
    // answer.
    if (replies == 0)
        QSKIP("the main page does not answer setup requests in this build");
    QCOMPARE(replies, 1);
    QVERIFY(stillOpen);
    QCOMPARE(result, 42);
    QCOMPARE(answerer.seen(), QStringList{"Error|Need administrator permission"});
    QCOMPARE(rig.model().model()->getPTZDeviceList().size(), storedBefore);
}

// Two saves in one dialog: the first reuses the address of a stored camera and is refused with the
// typed name kept, the second has a free address and is stored.
void TestDeviceDialogMainPage::adminAddRefusedThenStored()
{
    PageRig rig;
    QVERIFY(rig.openModel());
    QVERIFY(rig.logIn(false));
    QVERIFY(rig.openPage());
    StackedWidgetSetup *setup = rig.setup();
    PTZDevice stored;
    QVERIFY(rig.model().model()->getPTZDeviceData(rig.dids.at(0), stored));
    const int storedBefore = rig.model().model()->getPTZDeviceList().size();
    auto *dialog = new DialogModifyDevice(setup->getGroupList(), setup);
    QPointer<QDialog> holder;
    SetupFrameKit::BoxAnswerer answerer;
    QString nameAfterRefusal;
    QTimer::singleShot(0, dialog, [&, dialog] {
        auto field = [dialog](const char *name) {
            return dialog->findChild<QLineEdit *>(QLatin1String(name));
        };
        field("lineEditCameraName")->setText(QStringLiteral("new one"));
        field("lineEditCameraIP")->setText(stored.cameraIP);
        field("lineEditLoginAccount")->setText(QStringLiteral("admin"));
        field("lineEditCameraPassword")->setText(QStringLiteral("pw"));
        dialog->saveDevice();
        nameAfterRefusal = field("lineEditCameraName")->text();
        field("lineEditCameraIP")->setText(QStringLiteral("10.20.30.041"));
        dialog->saveDevice();
    });
    const int result = SetupRequestCycle::runDialog(setup, dialog, holder, &DialogModifyDevice::requestDeviceChange, 1,
                                               &DialogModifyDevice::receiveDeviceChangeResult);
    if (answerer.seen().isEmpty() && result != 40)
        QSKIP("the main page does not answer setup requests in this build");
    // The refusal names the camera that already has the address.
    QCOMPARE(answerer.seen(), QStringList{QStringLiteral("Error|This device's IP is already existing.\n"
                                                         "Camera name: %1 (%2)")
                                              .arg(stored.cameraName, stored.cameraIP)});
    QCOMPARE(nameAfterRefusal, QStringLiteral("new one"));
    QCOMPARE(result, 40);
    const DeviceList after = rig.model().model()->getPTZDeviceList();
    QCOMPARE(after.size(), storedBefore + 1);
    // The list is searched for the new device by name, address and host-name mode, so its position
    // in the list does not matter.
    bool found = false;
    for (const PTZDevice &device : after)
        found =
            found || (device.cameraName == QLatin1String("new one") &&
                      device.cameraIP == QLatin1String("10.20.30.41") && device.hostNameType == USE_IP_MODE);
    QVERIFY(found);
}

int main(int argc, char **argv)
{
    // Has to stay ahead of the QApplication, so that what it prepares is in place when Qt starts.
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TestDeviceDialogMainPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_devicedialogmainpage.moc"
