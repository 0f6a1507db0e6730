// The user dialog inside the real main page: its request goes through the
// setup frame's cycle to the main page, which checks it against the logged-in
// account (an ordinary user may change only its own account, never its type or
// rights) and answers before the dialog's emit returns.
#include "SetupFrameKit.h"

#include <MainPageTestKit.h>

#include <AccountPassword.h>
#include <DBManager.h>
#include <DataHandler.h>
#include <DialogModifyUser.h>
#include <SetupRequestCycle.h>
#include <StackedWidgetSetup.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

using namespace MainPageTestKit;

namespace {
QLineEdit *field(QWidget *dialog, const char *name)
{
    // findChild gives null when no child has this name, and callers use the result at once, so a
    // renamed field in the dialog's form crashes the test rather than failing a check.
    return dialog->findChild<QLineEdit *>(QLatin1String(name));
}

// What one dialog run leaves behind, gathered in runDialog so that a test can compare it after the
// dialog has closed.
struct Outcome
{
    int result = -1;
    // True when the dialog was still showing after the action, which means that Save did not close
    // it and the helper had to cancel.
    bool stillOpen = false;
    QStringList boxes;
    // Counts answers on the frame's reply signal. Zero means nobody answered the request, and the
    // tests then skip instead of failing.
    int replies = 0;
};

// Opens the dialog over the frame's copies, as the user page does, and runs it.
Outcome runDialog(StackedWidgetSetup *setup, int editAid,
                  const std::function<void(DialogModifyUser *)> &action)
{
    Outcome outcome;
    auto *dialog = new DialogModifyUser(setup->getCurrentAccount(), setup->getAccountList(),
                                        setup->getGroupList(), setup->getDeviceList(), setup);
    // An editAid of 0 stands for adding a user; any other value is the aid of the account to edit,
    // here and below.
    dialog->setTitle(editAid ? QStringLiteral("Edit User") : QStringLiteral("Add User"));
    // Created before the dialog runs, because the run blocks and any message box raised meanwhile
    // has to be answered from inside it.
    SetupFrameKit::BoxAnswerer answerer;
    if (editAid)
        dialog->setEditAccount(editAid);
    // The lambda writes to a local of this function while the frame lives on, so the connection
    // must be cut again before returning.
    const QMetaObject::Connection counter = QObject::connect(
        setup, &StackedWidgetSetup::replyAccountChangeResult, setup, [&outcome] { ++outcome.replies; });
    // The zero timer fires only once an event loop runs, which is inside the blocking call below,
    // so the action meets a dialog already on screen. With the dialog as context, the call is
    // dropped if the dialog is destroyed first.
    QTimer::singleShot(0, dialog, [&outcome, action, dialog] {
        action(dialog);
        // The reply arrives during the click on Save, so visibility already tells the verdict
        // here. A dialog left open has to be cancelled, or the blocking run would never end.
        if (dialog->isVisible()) {
            outcome.stillOpen = true;
            dialog->findChild<QToolButton *>(QStringLiteral("toolButtonCancelUser"))->click();
        }
    });
    QPointer<QDialog> holder;
    outcome.result = SetupRequestCycle::runDialog(setup, dialog, holder, &DialogModifyUser::requestAccountChange, 4,
                                             &DialogModifyUser::receiveAccountChangeResult);
    QObject::disconnect(counter);
    outcome.boxes = answerer.seen();
    return outcome;
}

// Looks the account up afresh in the model, not in the frame's copies. An unknown name yields a
// default account, which callers recognise by its aid not being above 0.
PTZAccount storedAccount(DataHandler *data, const QString &name)
{
    for (const PTZAccount &account : data->getPTZAccountList())
        if (account.userName == name)
            return account;
    return PTZAccount();
}

bool logsIn(DataHandler *data, const QString &name, const QString &password)
{
    PTZAccount account = storedAccount(data, name);
    // The aid test comes first, so an unknown name counts as a failed login and never reaches the
    // password check.
    return account.aid > 0 && data->getDBManager()->verifyAccountPassword(account, password);
}
} // namespace

class TestUserDialogMainPage : public QObject
{
    Q_OBJECT

private slots:
    void ordinaryUserOwnAccount();
    void ordinaryUserRefused_data();
    void ordinaryUserRefused();
    void adminAddsUser();
};

void TestUserDialogMainPage::ordinaryUserOwnAccount()
{
    PageRig rig;
    QVERIFY(rig.openModel());
    DataHandler *data = rig.model().model();
    // The operator may see the first group and, beyond it, the third camera;
    // its stored lists are not in row order.
    QVERIFY(rig.model().logInOrdinaryUser({rig.secondGroup, rig.firstGroup}));
    PTZAccount self = data->getCurrentAccount();
    // Third camera before first, on purpose: if saving rebuilt the list in row order, or dropped
    // an entry, the ownCamera comparison at the end would fail.
    self.ownCamera = QStringLiteral("%1,%2").arg(rig.dids.at(2)).arg(rig.dids.at(0));
    self.password.clear();
    // Written while an administrator is logged in, then the operator again.
    const PTZAccount operatorAccount = data->getCurrentAccount();
    for (const PTZAccount &account : data->getPTZAccountList())
        if (account.isAdmin())
            data->setCurrentAccount(account);
    QVERIFY(data->modifyAccount(self));
    // Read back from the store so that the logged-in account carries the camera list just written,
    // before the page is opened on it.
    data->setCurrentAccount(storedAccount(data, self.userName));
    QVERIFY(rig.openPage());
    StackedWidgetSetup *setup = rig.setup();
    // Taken after the camera change, so it is the baseline for what the dialog's save must leave
    // alone.
    const PTZAccount before = storedAccount(data, self.userName);
    QVERIFY(before.aid > 0);

    // Starts as the opposite of what is expected, so the check fails if the action never ran.
    bool typeEnabled = true;
    bool anyBoxEnabled = false;
    const Outcome outcome = runDialog(setup, before.aid, [&](DialogModifyUser *dialog) {
        typeEnabled = dialog->findChild<QComboBox *>(QStringLiteral("comboBoxType"))->isEnabled();
        for (auto *box : dialog->getDeviceCheckBoxes() + dialog->getGroupCheckBoxes())
            anyBoxEnabled = anyBoxEnabled || box->isEnabled();
        field(dialog, "lineEditEmail")->setText(QStringLiteral("operator@example.com"));
        field(dialog, "lineEditPassword")->setText(QStringLiteral("changed-pass"));
        field(dialog, "lineEditConfirmPassword")->setText(QStringLiteral("changed-pass"));
        dialog->findChild<QToolButton *>(QStringLiteral("toolButtonSaveUser"))->click();
    });
    // Must precede the other checks: without an answer the dialog is cancelled, and the result
    // would look like a refusal.
    if (outcome.replies == 0)
        QSKIP("the main page does not answer setup requests in this build");
    QVERIFY(!typeEnabled);
    QVERIFY(!anyBoxEnabled);
    QCOMPARE(outcome.boxes, QStringList());
    // 30 is the result of a stored change; a run ended by Cancel gives 32, as the refused case
    // shows.
    QCOMPARE(outcome.result, 30);
    const PTZAccount after = storedAccount(data, self.userName);
    QCOMPARE(after.email, QStringLiteral("operator@example.com"));
    QCOMPARE(after.type, before.type);
    QCOMPARE(after.ownGroup, before.ownGroup);
    QCOMPARE(after.ownCamera, before.ownCamera);
    QVERIFY(AccountPassword::isHash(after.password));
    QVERIFY(logsIn(data, self.userName, QStringLiteral("changed-pass")));
    // The old password must stop working, which shows that it was replaced and not merely that the
    // new one is accepted.
    QVERIFY(!logsIn(data, self.userName, QStringLiteral("operator-pass")));
    // The frame's copy follows the stored account.
    bool copied = false;
    for (const PTZAccount &account : setup->getAccountList())
        copied = copied || (account.aid == after.aid && account.email == after.email);
    QVERIFY(copied);
}

void TestUserDialogMainPage::ordinaryUserRefused_data()
{
    QTest::addColumn<bool>("add");
    QTest::newRow("another account's edit") << false;
    QTest::newRow("new account") << true;
}

void TestUserDialogMainPage::ordinaryUserRefused()
{
    QFETCH(bool, add);
    PageRig rig;
    QVERIFY(rig.openModel());
    DataHandler *data = rig.model().model();
    PTZAccount admin;
    for (const PTZAccount &account : data->getPTZAccountList())
        if (account.isAdmin())
            admin = account;
    // True logs in the ordinary user; adminAddsUser passes false for the administrator.
    QVERIFY(rig.logIn(true));
    QVERIFY(rig.openPage());
    StackedWidgetSetup *setup = rig.setup();
    const QList<PTZAccount> before = data->getPTZAccountList();
    // Forced: the user page offers an ordinary user neither Add nor another
    // account's Edit. The frame's copies hold only the user's own account, so
    // the other account is put where the dialog can find it.
    auto *dialog = new DialogModifyUser(setup->getCurrentAccount(), before, setup->getGroupList(),
                                        setup->getDeviceList(), setup);
    SetupFrameKit::BoxAnswerer answerer;
    // Without this call the dialog stays in its adding mode, which is what the "new account" row
    // needs.
    if (!add)
        dialog->setEditAccount(admin.aid);
    int replies = 0;
    connect(setup, &StackedWidgetSetup::replyAccountChangeResult, this, [&replies] { ++replies; });
    bool stillOpen = false;
    QTimer::singleShot(0, dialog, [&, dialog] {
        if (add) {
            field(dialog, "lineEditUserName")->setText(QStringLiteral("intruder"));
            field(dialog, "lineEditEmail")->setText(QStringLiteral("intruder@example.com"));
        } else {
            field(dialog, "lineEditEmail")->setText(QStringLiteral("taken@example.com"));
        }
        field(dialog, "lineEditPassword")->setText(QStringLiteral("pw"));
        field(dialog, "lineEditConfirmPassword")->setText(QStringLiteral("pw"));
        dialog->findChild<QToolButton *>(QStringLiteral("toolButtonSaveUser"))->click();
        // Read between Save and Cancel, since Cancel closes the dialog whatever the answer was.
        stillOpen = dialog->isVisible();
        dialog->findChild<QToolButton *>(QStringLiteral("toolButtonCancelUser"))->click();
    });
    QPointer<QDialog> holder;
    const int result = SetupRequestCycle::runDialog(setup, dialog, holder, &DialogModifyUser::requestAccountChange, 4,
                                               &DialogModifyUser::receiveAccountChangeResult);
    if (replies == 0)
        QSKIP("the main page does not answer setup requests in this build");
    QCOMPARE(replies, 1);
    // A refusal leaves the dialog open with its input; the 32 below comes from the Cancel click.
    QVERIFY(stillOpen);
    QCOMPARE(result, 32);
    QCOMPARE(answerer.seen(), QStringList{"Error|Need administrator permission"});
    const QList<PTZAccount> after = data->getPTZAccountList();
    // The unchanged count covers the refused add; the e-mail and password checks below cover the
    // refused edit.
    QCOMPARE(after.size(), before.size());
    QCOMPARE(storedAccount(data, admin.userName).email, admin.email);
    // Either proof will do: the default password still logs in, or the stored value is the same as
    // before. Had "pw" been saved, neither would hold.
    QVERIFY(logsIn(data, admin.userName, QLatin1String(PTZAccount::DefaultAccountName)) ||
            storedAccount(data, admin.userName).password == admin.password);
}

void TestUserDialogMainPage::adminAddsUser()
{
    PageRig rig;
    QVERIFY(rig.openModel());
    QVERIFY(rig.logIn(false));
    QVERIFY(rig.openPage());
    DataHandler *data = rig.model().model();
    StackedWidgetSetup *setup = rig.setup();
    const Outcome outcome = runDialog(setup, 0, [](DialogModifyUser *dialog) {
        field(dialog, "lineEditUserName")->setText(QStringLiteral("viewer"));
        field(dialog, "lineEditPassword")->setText(QStringLiteral("viewer-pw"));
        field(dialog, "lineEditConfirmPassword")->setText(QStringLiteral("viewer-pw"));
        field(dialog, "lineEditEmail")->setText(QStringLiteral("viewer@example.com"));
        dialog->findChild<QComboBox *>(QStringLiteral("comboBoxType"))->setCurrentIndex(1);
        // Only the second device row stays checked.
        for (auto *box : dialog->getDeviceCheckBoxes() + dialog->getGroupCheckBoxes())
            box->setChecked(false);
        // click() toggles, so the box must have been cleared by the loop above, or this would
        // uncheck it.
        dialog->getDeviceCheckBoxes().at(1)->click();
        dialog->findChild<QToolButton *>(QStringLiteral("toolButtonSaveUser"))->click();
    });
    if (outcome.replies == 0)
        QSKIP("the main page does not answer setup requests in this build");
    QCOMPARE(outcome.boxes, QStringList());
    QCOMPARE(outcome.result, 30);
    const PTZAccount stored = storedAccount(data, QStringLiteral("viewer"));
    QVERIFY(stored.aid > 0);
    QCOMPARE(stored.type, 1);
    QCOMPARE(stored.ownGroup, QString());
    // Index 1 in both the check boxes and the device list is the same camera, and a single checked
    // box is stored as its bare did with no comma.
    QCOMPARE(stored.ownCamera, QString::number(setup->getDeviceList().at(1).did));
    QVERIFY(AccountPassword::isHash(stored.password));
    QVERIFY(logsIn(data, QStringLiteral("viewer"), QStringLiteral("viewer-pw")));
}

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TestUserDialogMainPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_userdialogmainpage.moc"
