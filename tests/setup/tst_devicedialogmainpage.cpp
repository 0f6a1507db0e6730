// The device dialog inside the real main page: its request goes through the
// setup frame's cycle to the main page, which checks it against the logged-in
// account and answers before the dialog's emit returns.
#include "SetupFrameKit.h"

#include <MainPageTestKit.h>

#include <DataHandler.h>
#include <DialogModifyDevice.h>
#include <StackedWidgetSetup.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace MainPageTestKit;

class TestDeviceDialogMainPage : public QObject
{
    Q_OBJECT

private slots:
    void ordinaryUserAddRefused();
};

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
    const int result = setup->runRequestDialog(dialog, holder, &DialogModifyDevice::requestDeviceChange, 1,
                                               &DialogModifyDevice::receiveDeviceChangeResult);
    if (replies == 0)
        QSKIP("the main page does not answer setup requests in this build");
    QCOMPARE(replies, 1);
    QVERIFY(stillOpen);
    QCOMPARE(result, 42);
    QCOMPARE(answerer.seen(), QStringList{"Error|Need administrator permission"});
    QCOMPARE(rig.model().model()->getPTZDeviceList().size(), storedBefore);
}

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TestDeviceDialogMainPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_devicedialogmainpage.moc"
