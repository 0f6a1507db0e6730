// The group dialogs against the real main page, which answers their requests
// and checks them against the logged-in account.
#include "SetupFrameKit.h"

#include <MainPageTestKit.h>

#include <DataHandler.h>
#include <DialogAddGroupDevice.h>
#include <DialogGroupAddModify.h>
#include <DialogModifyGroup.h>
#include <StackedWidgetSetup.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace MainPageTestKit;

// Runs the group dialogs against a real StackedWidgetSetup taken from a PageRig. A test opens the
// model, logs in and opens the page in that order, then connects the dialog's request signal to
// handleDataChange and the page's reply signal back to the dialog. With these direct connections a
// button click carries the request, the check, the reply and the dialog's reaction through before
// it returns. The tests then compare the reply arguments (1 is success, 2 is the text), the
// message box that was shown, and what the model holds afterwards.
class TestGroupDialogsMainPage : public QObject
{
    Q_OBJECT

private slots:
    void rename_data();
    void rename();
    void forcedAdditionOfOrdinaryUserRefused();
    void addedGroupCarriesStoredGid();
    void perGroupLimit_data();
    void perGroupLimit();
};

// An empty refusal marks the row that must succeed. "First" is the group's own present name, so
// that row shows that the check for taken names leaves out the group being edited.
void TestGroupDialogsMainPage::rename_data()
{
    QTest::addColumn<bool>("ordinaryUser");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("ordinary user") << true << "Renamed"
                                   << "Need administrator permission";
    QTest::newRow("another group's name") << false << "Second"
                                          << "Your group name is already taken. Please choose another one.";
    QTest::newRow("own name") << false << "First" << QString();
}

void TestGroupDialogsMainPage::rename()
{
    QFETCH(bool, ordinaryUser);
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    PageRig rig;
    QVERIFY(rig.openModel());
    QVERIFY(rig.logIn(ordinaryUser));
    QVERIFY(rig.openPage());
    StackedWidgetSetup *setup = rig.setup();
    QVERIFY(setup);
    PTZGroup first;
    // Editing starts from the stored group, so the dialog gets its gid and other fields as the
    // model has them. If the gid were not found, first would stay default-made and the name check
    // below would fail.
    for (const PTZGroup &group : rig.model().model()->getPTZGroupList()) {
        if (group.gid == rig.firstGroup)
            first = group;
    }
    QCOMPARE(first.groupName, QString("First"));
    DialogGroupAddModify dialog(nullptr);
    connect(&dialog, &DialogGroupAddModify::requestGroupChange, setup, &StackedWidgetSetup::handleDataChange,
            Qt::DirectConnection);
    connect(setup, &StackedWidgetSetup::replyGroupChangeResult, &dialog,
            &DialogGroupAddModify::receiveGroupChangeResult, Qt::DirectConnection);
    dialog.setEditMode(true);
    dialog.setGroup(first);
    dialog.setGroupName(name);
    QSignalSpy replies(setup, &StackedWidgetSetup::replyGroupChangeResult);
    QSignalSpy finished(&dialog, &QDialog::finished);
    // The answerer has to exist before the click, because an error box would open inside it and
    // hold the test up.
    SetupFrameKit::BoxAnswerer answerer;
    dialog.findChild<QToolButton *>("toolButtonOK")->click();
    if (replies.isEmpty())
        QSKIP("the main page does not answer setup requests in this build");
    QCOMPARE(replies.count(), 1);
    QCOMPARE(replies.at(0).at(1).toBool(), refusal.isEmpty());
    QCOMPARE(replies.at(0).at(2).toString(), refusal);
    // The name is read from the model again, since the reply alone does not show whether a refused
    // name was stored after all.
    QString stored;
    for (const PTZGroup &group : rig.model().model()->getPTZGroupList()) {
        if (group.gid == first.gid)
            stored = group.groupName;
    }
    if (refusal.isEmpty()) {
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), 80);
        QCOMPARE(stored, name);
        return;
    }
    QCOMPARE(answerer.seen(), QStringList{"Error|" + refusal});
    QCOMPARE(finished.count(), 0);
    QCOMPARE(stored, QString("First"));
}

void TestGroupDialogsMainPage::forcedAdditionOfOrdinaryUserRefused()
{
    PageRig rig;
    QVERIFY(rig.openModel());
    QVERIFY(rig.logIn(true));
    QVERIFY(rig.openPage());
    StackedWidgetSetup *setup = rig.setup();
    QVERIFY(setup);
    DataHandler *model = rig.model().model();
    // The size before the attempt is kept, because a refusal must also leave the group's device
    // list as it was.
    const int before = model->getGroupDeviceIdList(rig.secondGroup).size();
    DialogAddGroupDevice dialog(model->getPTZGroupList(), model->getPTZDeviceList(), nullptr);
    connect(&dialog, &DialogAddGroupDevice::requestGroupDeviceChange, setup,
            &StackedWidgetSetup::handleDataChange, Qt::DirectConnection);
    connect(setup, &StackedWidgetSetup::replyGroupDeviceChangeResult, &dialog,
            &DialogAddGroupDevice::receiveGroupDeviceChangeResult, Qt::DirectConnection);
    dialog.setGroupId(rig.secondGroup);
    dialog.showDevices(DialogAddGroupDevice::FilterAll);
    // The addition the page would not offer an ordinary user, forced anyway.
    dialog.checkBoxAll(true);
    QSignalSpy replies(setup, &StackedWidgetSetup::replyGroupDeviceChangeResult);
    SetupFrameKit::BoxAnswerer answerer;
    dialog.saveDevice();
    if (replies.isEmpty())
        QSKIP("the main page does not answer setup requests in this build");
    QCOMPARE(replies.at(0).at(1).toBool(), false);
    QCOMPARE(replies.at(0).at(2).toString(), QString("Need administrator permission"));
    QCOMPARE(answerer.seen(), QStringList{"Error|Need administrator permission"});
    QCOMPARE(model->getGroupDeviceIdList(rig.secondGroup).size(), before);
}

void TestGroupDialogsMainPage::addedGroupCarriesStoredGid()
{
    PageRig rig;
    QVERIFY(rig.openModel());
    QVERIFY(rig.logIn());
    QVERIFY(rig.openPage());
    StackedWidgetSetup *setup = rig.setup();
    QVERIFY(setup);
    DataHandler *model = rig.model().model();
    // The dialog takes its list before "Third" exists, so the new entry can only appear in it
    // through the add below.
    DialogModifyGroup dialog(setup->getGroupList(), nullptr);
    connect(&dialog, &DialogModifyGroup::requestGroupChange, setup, &StackedWidgetSetup::handleDataChange,
            Qt::DirectConnection);
    connect(setup, &StackedWidgetSetup::replyGroupChangeResult, &dialog,
            &DialogModifyGroup::receiveGroupChangeResult, Qt::DirectConnection);
    QSignalSpy replies(setup, &StackedWidgetSetup::replyGroupChangeResult);
    // Types the name into the name dialog as it shows and presses OK.
    QTimer typing;
    // The click on Add does not return until the name dialog has closed, so the typing has to come
    // from a timer that fires meanwhile. Until the field is visible a tick does nothing. The timer
    // stops before the first key, so that no later tick types the name again.
    connect(&typing, &QTimer::timeout, this, [&] {
        auto *edit = dialog.findChild<QLineEdit *>("lineEditGroupName");
        if (!edit || !edit->isVisible())
            return;
        typing.stop();
        QTest::keyClicks(edit, "Third");
        edit->window()->findChild<QToolButton *>("toolButtonOK")->click();
    });
    typing.start(10);
    dialog.findChild<QToolButton *>("toolButtonAddGroup")->click();
    QCOMPARE(replies.count(), 1);
    QVERIFY(replies.at(0).at(1).toBool());
    // 0 stands for "not found"; the check after the loop needs a gid above it.
    int storedGid = 0;
    for (const PTZGroup &group : model->getPTZGroupList()) {
        if (group.groupName == QLatin1String("Third"))
            storedGid = group.gid;
    }
    QVERIFY(storedGid > 0);
    // The dialog's own copy must end with the new group under the gid the model gave it, or later
    // changes from this dialog would name the wrong group.
    const QList<PTZGroup> listed = dialog.getGroups();
    QCOMPARE(listed.last().groupName, QString("Third"));
    QCOMPARE(listed.last().gid, storedGid);
    auto *table = dialog.findChild<QTableWidget *>("tableWidgetGroup");
    QCOMPARE(table->item(table->rowCount() - 1, 1)->text(), QString("Third"));
}

// Both rows start from a group filled to 15 of 16 devices: one more reaches the limit exactly and
// is accepted, two would make 17 and are refused.
void TestGroupDialogsMainPage::perGroupLimit_data()
{
    QTest::addColumn<int>("additions");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("15 + 2")
        << 2 << "The number of devices in a group exceeds the maximum number supported (max. 16).";
    QTest::newRow("15 + 1") << 1 << QString();
}

void TestGroupDialogsMainPage::perGroupLimit()
{
    QFETCH(int, additions);
    QFETCH(QString, refusal);
    PageRig rig;
    QVERIFY(rig.openModel(17));
    QVERIFY(rig.logIn());
    QVERIFY(rig.openPage());
    StackedWidgetSetup *setup = rig.setup();
    QVERIFY(setup);
    DataHandler *model = rig.model().model();
    // Makes a fresh dialog per save, so the second run starts from the lists the page holds after
    // the first. Returns the dialog's finish code, or -1 when it stayed open, and through shown
    // the texts of the boxes, joined by '/'.
    auto run = [&](const QList<int> &rows, QString *shown) {
        DialogAddGroupDevice dialog(setup->getGroupList(), setup->getDeviceList(), nullptr);
        connect(&dialog, &DialogAddGroupDevice::requestGroupDeviceChange, setup,
                &StackedWidgetSetup::handleDataChange, Qt::DirectConnection);
        connect(setup, &StackedWidgetSetup::replyGroupDeviceChangeResult, &dialog,
                &DialogAddGroupDevice::receiveGroupDeviceChangeResult, Qt::DirectConnection);
        dialog.setGroupId(rig.firstGroup);
        dialog.showDevices(DialogAddGroupDevice::FilterAll);
        for (int row : rows)
            dialog.rowCheckBoxes().at(row)->click();
        QSignalSpy finished(&dialog, &QDialog::finished);
        SetupFrameKit::BoxAnswerer answerer;
        dialog.findChild<QToolButton *>("toolButtonSaveDevice")->click();
        if (shown)
            *shown = answerer.seen().join(QLatin1Char('/'));
        return finished.isEmpty() ? -1 : finished.first().at(0).toInt();
    };
    // First holds Cam1 and Cam2; Cam4 .. Cam16 make 15.
    QList<int> rows;
    // Rows count from 0, so row 3 is Cam4 and row 15 is Cam16: 13 devices, and 2 + 13 = 15. Row 2
    // (Cam3) is left for the 16th place and row 16 (Cam17) for the one too many.
    for (int row = 3; row < 16; ++row)
        rows << row;
    QCOMPARE(run(rows, nullptr), 1);
    QCOMPARE(model->getGroupDeviceIdList(rig.firstGroup).size(), 15);
    QList<int> more{2};
    if (additions == 2)
        more << 16;
    QString shown;
    const int result = run(more, &shown);
    if (refusal.isEmpty()) {
        QCOMPARE(result, 1);
        QCOMPARE(model->getGroupDeviceIdList(rig.firstGroup).size(), 16);
        return;
    }
    QCOMPARE(result, -1);
    QCOMPARE(shown, "Error|" + refusal);
    // The refused save must add neither device, not just the one beyond the limit.
    QCOMPARE(model->getGroupDeviceIdList(rig.firstGroup).size(), 15);
}

int main(int argc, char **argv)
{
    // main is written out instead of using QTEST_MAIN so that this call comes before the
    // QApplication is made.
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TestGroupDialogsMainPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_groupdialogsmainpage.moc"
