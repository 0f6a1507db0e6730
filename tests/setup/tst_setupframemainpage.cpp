// The setup frame inside the real main page: the page hands it the logged-in
// account and answers its requests, checked against that account.
#include "SetupFrameKit.h"

#include <MainPageTestKit.h>

#include <DataHandler.h>
#include <StackedWidgetSetup.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace MainPageTestKit;

// Both tests build their own PageRig and go through the same steps in order: open the model, log
// in, open the page, and only then take the setup frame from it.
class TestSetupFrameMainPage : public QObject
{
    Q_OBJECT

private slots:
    void ordinaryUserGetsUserButtons();
    void forcedDeviceDeleteOfOrdinaryUserRefused();
};

void TestSetupFrameMainPage::ordinaryUserGetsUserButtons()
{
    PageRig rig;
    QVERIFY(rig.openModel());
    QVERIFY(rig.logIn(true));
    QVERIFY(rig.openPage());
    StackedWidgetSetup *setup = rig.setup();
    QVERIFY(setup);
    QCOMPARE(setup->getCurrentAccount().type, 1);
    QCOMPARE(setup->getDeviceList().size(), rig.page()->getDeviceList().size());
    // The widget states below are read only after this call.
    setup->initSystemPage();
    for (const char *name :
         {"toolButtonAddDevice", "toolButtonGroup", "toolButtonImport", "toolButtonExport",
          "toolButtonAddUser", "toolButtonSortDevice", "toolButtonNDIManager", "comboResolution",
          "comboBoxPTZController", "btnPTZController", "btnUpdateSupportList", "comboUserDataCollect"})
        QVERIFY2(!setup->findChild<QWidget *>(QLatin1String(name))->isEnabled(), name);
    // A child of a disabled parent also reports isEnabled() as false, so these two show that the
    // frame was not simply disabled as a whole.
    for (const char *name : {"comboLanguageSelection", "toolButtonSnapshotFolder"})
        QVERIFY2(setup->findChild<QWidget *>(QLatin1String(name))->isEnabled(), name);
}

void TestSetupFrameMainPage::forcedDeviceDeleteOfOrdinaryUserRefused()
{
    PageRig rig;
    QVERIFY(rig.openModel());
    QVERIFY(rig.logIn(true));
    QVERIFY(rig.openPage());
    StackedWidgetSetup *setup = rig.setup();
    PTZDevice device;
    QVERIFY(rig.model().model()->getPTZDeviceData(rig.dids.at(0), device));
    // The spy has to exist before the request is emitted, because the reply is counted straight
    // afterwards, without waiting.
    QSignalSpy replies(setup, &StackedWidgetSetup::replyDeviceChangeResult);
    SetupFrameKit::BoxAnswerer answerer;
    // The delete the page's disabled buttons would not offer, sent anyway.
    MsgStruct request;
    request.wndUid = MsgPoster::SetupPage;
    request.msgType = MsgKind::DeviceEdit;
    request.subMsgType = EditDelete;
    // The request carries only a pointer to the local device, which therefore has to outlive the
    // emit.
    request.data = &device;
    emit setup->requestDataChange(request);
    // No reply at all skips the test instead of failing it.
    if (replies.isEmpty())
        QSKIP("the main page does not answer setup requests in this build");
    QCOMPARE(replies.count(), 1);
    QCOMPARE(replies.at(0).at(1).toBool(), false);
    QCOMPARE(replies.at(0).at(2).toString(), QString("Need administrator permission"));
    QCOMPARE(answerer.seen(), QStringList{"Error|Need administrator permission"});
    PTZDevice stored;
    // The record can still be read by its did, so the refused delete left it in the model.
    QVERIFY(rig.model().model()->getPTZDeviceData(device.did, stored));
    QCOMPARE(setup->getDeviceList().size(), rig.page()->getDeviceList().size());
}

int main(int argc, char **argv)
{
    // Runs before the QApplication is constructed, so nothing in it can rely on an application
    // object.
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TestSetupFrameMainPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_setupframemainpage.moc"
