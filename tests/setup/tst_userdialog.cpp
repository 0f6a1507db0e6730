// The user dialog: its form in both layouts, the checks of Save in their order,
// the account it sends (rights from the rows, or as stored for a User's own
// account), passwords that never reach a field, a log line or an event, the
// answer, and usage events. Requests go through the setup frame's cycle to a
// responder that writes them through the real data model over a SQLite file.
#include "SetupFrameKit.h"
#include "SetupRequestResponder.h"

#include <AccountPassword.h>
#include <AppGlobals.h>
#include <CheckboxHeader.h>
#include <DBManager.h>
#include <DataHandler.h>
#include <DialogModifyUser.h>
#include <EditType.h>
#include <SetupRequestCycle.h>
#include <StackedWidgetSetup.h>
#include <TestLogCapture.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace SetupFrameKit;

namespace {
// These are the object names from the form, looked up by string in form(), so renaming a widget in
// the form means renaming it here too.
const QStringList FormWidgets = {
    "scrollArea",          "labelTitleText",    "labelModifyUserName",  "lineEditUserName",
    "labelModifyPassword", "lineEditPassword",  "labelConfirmPassword", "lineEditConfirmPassword",
    "labelModifyEmail",    "lineEditEmail",     "labelModifyType",      "comboBoxType",
    "tableWidgetGroup",    "tableWidgetDevice", "toolButtonCancelUser", "toolButtonSaveUser"};

// The search goes through the whole widget tree, so fields inside the scroll area are found as
// well. A name that exists with a type other than T gives null, just like a name that does not
// exist.
template<class T> T *child(QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QLatin1String(name));
}

QLineEdit *edit(QWidget *dialog, const char *name)
{
    return child<QLineEdit>(dialog, name);
}

// A click on a header's box: the header flips its state, then tells.
void toggleHeader(CheckboxHeader *header, bool checked)
{
    // The state is set before the signal goes out, so a slot that reads isChecked() already sees
    // the new value.
    header->setChecked(checked);
    emit header->checkStausChange(checked);
}

// What one run of the dialog showed.
struct Run
{
    // -1 is not a result the tests expect from a dialog; those are 30 for stored, 32 for Cancel
    // and 0 for closed or rejected.
    int result = -1;
    // Set when the action ended with the dialog still visible. It tells a dialog that run() had to
    // reject from one that closed by itself, since both end with result 0.
    bool stillOpen = false;
    // One entry for each message box that came up, written as kind, bar and text, for example
    // "Warning|Please enter password."
    QStringList boxes;
};
} // namespace

// Qt Test calls init() and cleanup() around each data row, so each row gets its own model, frame
// and responder, while the event and log rigs last for the whole run. Tests that need the request
// cycle hand their dialog to run(); tests that only look at widgets build the dialog and never
// execute it.
class TestUserDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void form_data();
    void form();
    void saveChecks_data();
    void saveChecks();
    void newAccountRights_data();
    void newAccountRights();
    void typeAndHeaders();
    void editFillsWithoutPassword();
    void editMissingAccount();
    void passwords_data();
    void passwords();
    void userEditsOwnAccount();
    void adminEditsOwnAccount();
    void refusedAnswerKeepsDialog();
    void cancelAndClose();
    void saveByTabAndReturn();
    void usageEventsCarryNoPassword();

private:
    PTZAccount account(const QString &name);
    void logInAs(const QString &name);
    DialogModifyUser *newDialog(bool narrowed = false);
    // Runs the dialog through the frame's cycle; `action` runs once it shows.
    Run run(DialogModifyUser *dialog, const std::function<void(DialogModifyUser *)> &action);
    void fill(QWidget *dialog, const QString &name, const QString &password, const QString &confirm,
              const QString &email);
    void save(QWidget *dialog) { child<QToolButton>(dialog, "toolButtonSaveUser")->click(); }
    bool logsIn(const QString &name, const QString &password);

    ModelRig model;
    std::unique_ptr<StatsRig> stats;
    std::unique_ptr<TestLogCapture> logs;
    StackedWidgetSetup *frame = nullptr;
    SetupRequestResponder *responder = nullptr;
    // Text of the next refusal, empty when requests are to be accepted. It is shared with the two
    // responder callbacks in init(), so a test can set it after they were installed, and a failed
    // write can fill it too.
    std::shared_ptr<QString> refusal = std::make_shared<QString>();
    // Device ids in table row order: dids.at(i) belongs to row i of the device table. The rights
    // checks depend on this match, and gids does the same for groups.
    QList<int> dids;
    QList<int> gids;
};

void TestUserDialog::initTestCase()
{
    stats = std::make_unique<StatsRig>();
    logs = std::make_unique<TestLogCapture>();
}

// Released in the reverse order of creation.
void TestUserDialog::cleanupTestCase()
{
    logs.reset();
    stats.reset();
}

void TestUserDialog::init()
{
    // The dialog reads its layout from this global, so it has to be set before a test builds one.
    appResolution = 1080;
    // A failed check here leaves init() at once, and Qt Test then skips the test function instead
    // of running it on a half-built model.
    QVERIFY(model.open());
    DataHandler *data = model.model();
    // The test object outlives each row, so ids from the row before must go or the row-to-id match
    // would shift.
    dids.clear();
    gids.clear();
    // The names are added in the order the table is expected to show them. A plain string sort
    // would put "10" before "2" and break the match between rows and dids. The last name holds
    // markup, for the plain text check in form().
    for (const char *name : {"2", "10", "192.168.1.9", "192.168.1.10", "abc", "<b>cam</b>"})
        dids << model.addDevice(QLatin1String(name), QStringLiteral("10.0.0.%1").arg(dids.size() + 1));
    // First holds device rows 0 and 1, Second holds row 2, and the last group is empty and has
    // markup in its name.
    gids << model.addGroup(QStringLiteral("First"), dids.mid(0, 2));
    gids << model.addGroup(QStringLiteral("Second"), dids.mid(2, 1));
    gids << model.addGroup(QStringLiteral("<i>grp</i>"), {});
    for (int id : dids + gids)
        QVERIFY(id > 0);

    // alice: a User whose stored lists are not in row order.
    PTZAccount alice;
    alice.userName = QStringLiteral("alice");
    alice.password = QStringLiteral("alice-pw");
    alice.email = QStringLiteral("alice@example.com");
    // The type is the index in the type box: 0 is Admin, 1 is User.
    alice.type = 1;
    // Both lists are stored backwards on purpose: groups 1,0 and devices 4,2. A list rebuilt from
    // the rows would come out as 0,1 and 2,4, so a test can tell a kept string from a rebuilt one.
    alice.ownGroup = QStringLiteral("%1,%2").arg(gids.at(1)).arg(gids.at(0));
    alice.ownCamera = QStringLiteral("%1,%2").arg(dids.at(4)).arg(dids.at(2));
    // This and the snapshot folder have no field in the form. They are filled so that passwords()
    // can check that an edit carries them along unchanged.
    alice.lastLogin = QStringLiteral("2026-12-01 08:00:00");
    alice.snapshotFolder = QStringLiteral("/tmp/alice-shots");
    QVERIFY(data->addAccount(alice));
    // legacy: a password in the older reversible form.
    PTZAccount legacy;
    legacy.userName = QStringLiteral("legacy");
    legacy.password = QStringLiteral("old-pw");
    legacy.email = QStringLiteral("legacy@example.com");
    legacy.type = 1;
    QVERIFY(data->addAccount(legacy));
    // The model stores a new password as a hash, so the old form can only be made by writing the
    // row directly. The update relies on addAccount having put the new id into legacy.aid; without
    // it no row would match and the isLegacy check below would fail.
    QSqlQuery update(data->getDBManager()->database());
    update.prepare(QStringLiteral("UPDATE Account SET password = ? WHERE aid = ?"));
    update.addBindValue(QString::fromLatin1(QByteArray("old-pw").toBase64()));
    update.addBindValue(legacy.aid);
    QVERIFY(update.exec());
    // The update went past the model, whose account list still holds the hash. account() reads
    // that list, so it must be loaded again first.
    data->loadAccountList();
    QVERIFY(AccountPassword::isLegacy(account(QStringLiteral("legacy")).password));
    QVERIFY(AccountPassword::isHash(account(QStringLiteral("alice")).password));
    // This account is not added here; it has to come with the opened model. It is the one logged
    // in by default.
    QVERIFY(account(QStringLiteral("qelvo")).aid > 0);
    // Comes after the reload, so that the current account is a copy of the fresh record.
    // newDialog() passes it on to the dialog.
    logInAs(QStringLiteral("qelvo"));

    frame = new StackedWidgetSetup(nullptr);
    responder = new SetupRequestResponder(frame);
    *refusal = QString();
    // Writes account requests through the data model, which also refuses what
    // the logged-in account may not change.
    auto refused = refusal;
    // Runs on each request before the script below makes the answer. A refusal set beforehand
    // skips the write, so a refused account is not stored; a write that fails leaves its own text
    // for the script. Other message kinds pass through untouched. The captured model pointer is
    // good only until model.close(), which cleanup() calls after deleting the responder.
    responder->setApply([data, refused](SetupRequestResponder::Request &, MsgStruct &msg) {
        if (msg.msgType != MsgKind::AccountEdit || !refused->isEmpty())
            return;
        auto *record = static_cast<PTZAccount *>(msg.data);
        const bool ok = msg.subMsgType == EditAdd ? data->addAccount(*record) : data->modifyAccount(*record);
        if (!ok)
            *refused = QStringLiteral("Fetch database error.");
    });
    // An empty refusal means success. The text is cleared once used, so a refusal counts for one
    // request: after a refused Save, a second Save is handled normally.
    responder->setScript([refused](const SetupRequestResponder::Request &) {
        SetupRequestResponder::Answer answer;
        answer.result = refused->isEmpty();
        answer.text = *refused;
        refused->clear();
        return answer;
    });
    // Comes last, so that log lines and events from the set-up above do not count in a test's
    // checks.
    logs->clear();
}

void TestUserDialog::cleanup()
{
    // The responder goes first: it was built on the frame, and its callbacks hold a pointer into
    // the model closed below.
    delete responder;
    responder = nullptr;
    delete frame;
    frame = nullptr;
    model.close();
    // Undoes the 720 row of form(), also when that row stopped at a failed check.
    appResolution = 1080;
}

// Returns a copy from the model's loaded list, not from the database. Names are compared with
// case, so "ALICE" does not find alice. An unknown name gives a default account, which callers
// detect by its aid not being above 0.
PTZAccount TestUserDialog::account(const QString &name)
{
    for (const PTZAccount &stored : model.model()->getPTZAccountList())
        if (stored.userName == name)
            return stored;
    return PTZAccount();
}

// Sets the account directly, with no password check. Call it before newDialog(), which reads the
// current account when the dialog is built.
void TestUserDialog::logInAs(const QString &name)
{
    model.model()->setCurrentAccount(account(name));
}

// The dialog has no parent. Tests that pass it to run() do not delete it afterwards; the others
// keep it in a unique_ptr.
DialogModifyUser *TestUserDialog::newDialog(bool narrowed)
{
    DataHandler *data = model.model();
    // The frame hands a User only what it may see.
    if (narrowed)
        return new DialogModifyUser(data->getCurrentAccount(), data->getViewAccountList(),
                                    data->getViewGroupList(), data->getViewDeviceList(), nullptr);
    return new DialogModifyUser(data->getCurrentAccount(), data->getPTZAccountList(), data->getPTZGroupList(),
                                data->getPTZDeviceList(), nullptr);
}

// Blocks until the dialog is finished. The action therefore has to be queued beforehand and runs
// inside the dialog's own event loop. Whatever a test wants to know about the widgets must be
// copied out in the action, not read from the dialog after run() returns.
Run TestUserDialog::run(DialogModifyUser *dialog, const std::function<void(DialogModifyUser *)> &action)
{
    Run outcome;
    // Must exist before the dialog starts: a message box raised by Save is modal and would
    // otherwise wait for a user for ever.
    BoxAnswerer boxes;
    QPointer<QDialog> holder;
    // A zero timer fires once the event loop runs. With the dialog as its context it is dropped if
    // the dialog is destroyed first. Taking outcome by reference works because run() is still on
    // the stack while the dialog executes.
    QTimer::singleShot(0, dialog, [&outcome, action, dialog] {
        action(dialog);
        // A dialog that accepted its input has hidden itself by now. One that refused is still up
        // and is rejected here, otherwise runDialog would not return; its result is then 0.
        if (dialog->isVisible()) {
            outcome.stillOpen = true;
            dialog->reject();
        }
    });
    // The two member pointers are both ends of the cycle: the signal carries the account out, the
    // slot takes the answer. The 4 arrives as the msgType of the request, which saveChecks()
    // verifies.
    outcome.result = SetupRequestCycle::runDialog(frame, dialog, holder, &DialogModifyUser::requestAccountChange, 4,
                                             &DialogModifyUser::receiveAccountChangeResult);
    outcome.boxes = boxes.seen();
    return outcome;
}

// setText respects each field's length limit but does not emit editingFinished, so filling the
// form this way causes no usage events for the fields.
void TestUserDialog::fill(QWidget *dialog, const QString &name, const QString &password,
                          const QString &confirm, const QString &email)
{
    edit(dialog, "lineEditUserName")->setText(name);
    edit(dialog, "lineEditPassword")->setText(password);
    edit(dialog, "lineEditConfirmPassword")->setText(confirm);
    edit(dialog, "lineEditEmail")->setText(email);
}

// The id check comes first, so an account that is not in the list counts as a failed login and the
// database is not asked.
bool TestUserDialog::logsIn(const QString &name, const QString &password)
{
    PTZAccount candidate = account(name);
    return candidate.aid > 0 && model.model()->getDBManager()->verifyAccountPassword(candidate, password);
}

// The sizes are lower bounds for the dialog's minimum size in each layout, not exact sizes.
void TestUserDialog::form_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QSize>("size");
    QTest::newRow("1080") << 1080 << QSize(770, 770);
    QTest::newRow("720") << 720 << QSize(510, 530);
}

void TestUserDialog::form()
{
    QFETCH(int, resolution);
    QFETCH(QSize, size);
    // Has to come before newDialog(), because the layout is chosen while the dialog is built.
    appResolution = resolution;
    std::unique_ptr<DialogModifyUser> dialog(newDialog());
    for (const QString &name : FormWidgets) {
        QWidget *widget = dialog->findChild<QWidget *>(name);
        QVERIFY2(widget, qPrintable(name));
        // The dialog is never shown at this point, so isVisible() would be false for each widget.
        // isHidden() is true only for a widget that was hidden explicitly.
        QVERIFY2(!widget->isHidden(), qPrintable(name + " came from no form"));
    }
    // Building the dialog must log nothing at level 2. Refused input and refused answers are
    // looked for at level 3 later on, a stored answer at level 4.
    QVERIFY(linesAt(*logs, 2).isEmpty());
    QVERIFY(dialog->minimumWidth() >= size.width() && dialog->minimumHeight() >= size.height());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Add User"));
    for (Qt::WindowType flag :
         {Qt::Dialog, Qt::WindowTitleHint, Qt::CustomizeWindowHint, Qt::WindowCloseButtonHint})
        QVERIFY(dialog->windowFlags().testFlag(flag));
    QVERIFY(!dialog->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    QCOMPARE(edit(dialog.get(), "lineEditPassword")->echoMode(), QLineEdit::Password);
    QCOMPARE(edit(dialog.get(), "lineEditConfirmPassword")->echoMode(), QLineEdit::Password);
    // Too long input is cut at the limit.
    const QList<QPair<const char *, int>> limits = {{"lineEditUserName", 32},
                                                    {"lineEditPassword", 32},
                                                    {"lineEditConfirmPassword", 32},
                                                    {"lineEditEmail", 128}};
    for (const auto &limit : limits) {
        QLineEdit *field = edit(dialog.get(), limit.first);
        // One character more than allowed: 33 typed into a name field leaves 32, and 129 typed
        // into the e-mail field leaves 128.
        field->setText(QString(limit.second + 1, QLatin1Char('x')));
        QCOMPARE(field->text().size(), limit.second);
    }
    auto *type = child<QComboBox>(dialog.get(), "comboBoxType");
    // The order of the entries matters, since the index is sent as the account type.
    QCOMPARE(type->count(), 2);
    QCOMPARE(type->itemText(0), QStringLiteral("Admin"));
    QCOMPARE(type->itemText(1), QStringLiteral("User"));
    QVERIFY(type->isEnabled());
    // A style sheet that names a missing image fails without an error a test would notice, so the
    // resource itself is checked as well.
    QVERIFY(type->styleSheet().contains(QStringLiteral(":/picture/Picture/arrow1_disabled.png")));
    QVERIFY(QFile::exists(QStringLiteral(":/picture/Picture/arrow1_disabled.png")));

    const QList<QPair<const char *, QString>> tables = {{"tableWidgetDevice", QStringLiteral("Device")},
                                                        {"tableWidgetGroup", QStringLiteral("Group")}};
    for (const auto &entry : tables) {
        auto *table = child<QTableWidget>(dialog.get(), entry.first);
        const bool devices = entry.second == QLatin1String("Device");
        QCOMPARE(table->columnCount(), 2);
        // Six devices and three groups, as added in init().
        QCOMPARE(table->rowCount(), devices ? 6 : 3);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QString());
        QCOMPARE(table->horizontalHeaderItem(1)->text(), entry.second);
        // Makes sure the header with the check box is the one installed in the table, not merely a
        // member of the dialog. The cast gives both sides the same pointer type, which QCOMPARE
        // needs.
        QCOMPARE(table->horizontalHeader(),
                 static_cast<QHeaderView *>(devices ? dialog->getDeviceHeader() : dialog->getGroupHeader()));
        QCOMPARE(table->columnWidth(0), 71);
        // The row height follows the layout, while the width of the check box column above is the
        // same in both.
        QCOMPARE(table->rowHeight(0), resolution == 1080 ? 60 : 37);
        QVERIFY(qobject_cast<QCheckBox *>(table->cellWidget(0, 0)));
    }
    // Names with markup are plain text.
    QCOMPARE(child<QTableWidget>(dialog.get(), "tableWidgetDevice")->item(5, 1)->text(),
             QStringLiteral("<b>cam</b>"));
    QCOMPARE(child<QTableWidget>(dialog.get(), "tableWidgetGroup")->item(2, 1)->text(),
             QStringLiteral("<i>grp</i>"));
    // Optional pictures for a person to look at. Set the variable to an existing directory to get
    // userdialog_1080.png and userdialog_720.png; without it this part is skipped and nothing is
    // shown on screen.
    if (qEnvironmentVariableIsSet("USER_DIALOG_SHOTS")) {
        dialog->setTitle(QStringLiteral("Add User"));
        child<QComboBox>(dialog.get(), "comboBoxType")->setCurrentIndex(1);
        dialog->getDeviceCheckBoxes().at(1)->setChecked(true);
        dialog->show();
        // Gives the window time to be laid out and painted before it is grabbed.
        QTest::qWait(300);
        dialog->grab().save(QStringLiteral("%1/userdialog_%2.png")
                                .arg(qEnvironmentVariable("USER_DIALOG_SHOTS"))
                                .arg(resolution));
    }
}

// An empty "edited" adds an account, otherwise the account of that name is edited. An empty "box"
// means that Save must succeed; an empty "logLine" leaves the log unchecked. Except for "all
// empty", each refused row breaks one rule, so its box points to that rule.
void TestUserDialog::saveChecks_data()
{
    QTest::addColumn<QString>("edited"); // empty: add
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("box"); // empty: sent and stored
    QTest::addColumn<QString>("logLine");

    const QString where = QStringLiteral("[DialogModifyUser::saveUser] ");
    // Name, password and e-mail are all missing, yet only the name is reported: the name check
    // comes first and the first failure ends Save.
    QTest::newRow("all empty") << ""
                               << ""
                               << ""
                               << ""
                               << ""
                               << "Warning|Please enter user name." << where + "user name is null";
    // Two empty password fields are refused for a new account only. When editing they mean that
    // the password stays as it is, as the row "own e-mail when editing" shows.
    QTest::newRow("no password") << ""
                                 << "carol"
                                 << ""
                                 << ""
                                 << "carol@example.com"
                                 << "Warning|Please enter password." << where + "password is null";
    QTest::newRow("no e-mail") << ""
                               << "carol"
                               << "pw"
                               << "pw"
                               << ""
                               << "Warning|E-Mail format Error." << where + "E-Mail format Error={}";
    // Text on both sides of the @ is not enough. The log line repeats the refused address in
    // braces.
    QTest::newRow("a@b") << ""
                         << "carol"
                         << "pw"
                         << "pw"
                         << "a@b"
                         << "Warning|E-Mail format Error." << where + "E-Mail format Error={a@b}";
    QTest::newRow("another account's e-mail")
        << ""
        << "carol"
        << "pw"
        << "pw"
        << "alice@example.com"
        << "Warning|E-Mail has already existed." << where + "E-Mail has already existed={alice@example.com}";
    // The duplicate check respects case, so this address does not clash with the one alice has.
    QTest::newRow("e-mail in other case") << ""
                                          << "carol"
                                          << "pw"
                                          << "pw"
                                          << "ALICE@EXAMPLE.COM"
                                          << ""
                                          << "";
    // The edited account has to be left out of the duplicate check, or no account could be saved
    // with its e-mail unchanged.
    QTest::newRow("own e-mail when editing") << "alice"
                                             << "alice"
                                             << ""
                                             << ""
                                             << "alice@example.com"
                                             << ""
                                             << "";
    // The two passwords differ only in case, which must count as different.
    QTest::newRow("password not matched")
        << ""
        << "carol"
        << "pw"
        << "Pw"
        << "carol@example.com"
        << "Warning|Password is not matched." << where + "Password is not match";
    // Filling one of the two fields already counts as a password change, so the empty second field
    // is a mismatch, not "unchanged".
    QTest::newRow("edit, one password field")
        << "alice"
        << "alice"
        << "new-pw"
        << ""
        << "alice@example.com"
        << "Warning|Password is not matched." << where + "Password is not match";
    QTest::newRow("add with an existing name") << ""
                                               << "alice"
                                               << "pw"
                                               << "pw"
                                               << "carol@example.com"
                                               << "Warning|UserName has already existed."
                                               << "";
    QTest::newRow("edit to another account's name") << "alice"
                                                    << "qelvo"
                                                    << ""
                                                    << ""
                                                    << "alice@example.com"
                                                    << "Warning|UserName has already existed."
                                                    << "";
    // Names respect case too: ALICE is stored next to alice as a separate account.
    QTest::newRow("name in other case") << ""
                                        << "ALICE"
                                        << "pw"
                                        << "pw"
                                        << "carol@example.com"
                                        << ""
                                        << "";
    // The field drops the 33rd character, so the account is saved under 32 without a warning.
    // saveChecks() compares with name.left(32) for this reason.
    QTest::newRow("33-character name cut") << "" << QString(33, QLatin1Char('n')) << "pw"
                                           << "pw"
                                           << "carol@example.com"
                                           << ""
                                           << "";
}

void TestUserDialog::saveChecks()
{
    QFETCH(QString, edited);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(QString, email);
    QFETCH(QString, box);
    QFETCH(QString, logLine);
    const int before = model.model()->getPTZAccountList().size();
    // For a new account the target stays a default record, so the later aid check expects the
    // default id in the request.
    const PTZAccount target = edited.isEmpty() ? PTZAccount() : account(edited);
    DialogModifyUser *dialog = newDialog();
    if (!edited.isEmpty())
        dialog->setEditAccount(target.aid);
    QString nameAfter;
    const Run outcome = run(dialog, [&](DialogModifyUser *d) {
        // Overwrites what setEditAccount() filled in, so an edit row must repeat the values it
        // wants to keep.
        fill(d, name, password, confirm, email);
        save(d);
        nameAfter = edit(d, "lineEditUserName")->text();
    });
    if (box.isEmpty()) {
        QCOMPARE(outcome.boxes, QStringList());
        // ResultStored has the value 30, which other tests here compare with directly.
        QCOMPARE(outcome.result, int(DialogModifyUser::ResultStored));
        QCOMPARE(responder->requestCount(), 1);
        const SetupRequestResponder::Request request = responder->requests().first();
        QCOMPARE(request.msg.wndUid, 15);
        QCOMPARE(request.msg.msgType, 4);
        // 0 asks for a new account, 1 for a change of an existing one.
        QCOMPARE(request.msg.subMsgType, edited.isEmpty() ? 0 : 1);
        QVERIFY(request.msg.msgTime.isNull());
        QCOMPARE(request.account.userName, name.left(32));
        QCOMPARE(request.account.aid, target.aid);
        // An edit must replace its record, not add a second one.
        QCOMPARE(model.model()->getPTZAccountList().size(), before + (edited.isEmpty() ? 1 : 0));
        QVERIFY(account(name.left(32)).aid > 0);
    } else {
        // Exactly one box: Save stops at the first failed check and does not go on to report
        // others.
        QCOMPARE(outcome.boxes, QStringList{box});
        QVERIFY(outcome.stillOpen);
        // The 0 comes from the reject() in run(), since the dialog itself stayed open.
        QCOMPARE(outcome.result, 0);
        // The refused input stays in the form, so that it can be corrected.
        QCOMPARE(nameAfter, name);
        QCOMPARE(responder->requestCount(), 0);
        QCOMPARE(model.model()->getPTZAccountList().size(), before);
        if (!logLine.isEmpty())
            QVERIFY2(linesAt(*logs, 3).contains(logLine), qPrintable(linesAt(*logs, 3).join('\n')));
    }
}

// Rows are table rows, not ids. Rows 4 and 1 are clicked in that order to show that the sent list
// follows the table and not the clicks.
void TestUserDialog::newAccountRights_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("deviceRows");
    QTest::addColumn<QList<int>>("groupRows");
    QTest::newRow("Admin: every id") << 0 << QList<int>{} << QList<int>{};
    QTest::newRow("User, no row") << 1 << QList<int>{} << QList<int>{};
    QTest::newRow("User, some rows") << 1 << QList<int>{4, 1} << QList<int>{2};
}

void TestUserDialog::newAccountRights()
{
    QFETCH(int, type);
    QFETCH(QList<int>, deviceRows);
    QFETCH(QList<int>, groupRows);
    DialogModifyUser *dialog = newDialog();
    const Run outcome = run(dialog, [&](DialogModifyUser *d) {
        fill(d, QStringLiteral("carol"), QStringLiteral("pw"), QStringLiteral("pw"),
             QStringLiteral("carol@example.com"));
        child<QComboBox>(d, "comboBoxType")->setCurrentIndex(type);
        if (type != 0) {
            // A User keeps the Admin's checks until they are cleared.
            toggleHeader(d->getDeviceHeader(), false);
            toggleHeader(d->getGroupHeader(), false);
        }
        for (int row : deviceRows)
            d->getDeviceCheckBoxes().at(row)->click();
        for (int row : groupRows)
            d->getGroupCheckBoxes().at(row)->click();
        save(d);
    });
    QCOMPARE(outcome.result, 30);
    // value(0) gives a default request when none was sent, so a failure shows up as a wrong value
    // and not as a crash.
    const PTZAccount sent = responder->requests().value(0).account;
    // Builds the expected list: rows 4 and 1 are sorted to 1,4 and become the ids dids.at(1) and
    // dids.at(4), joined by a comma. No rows give an empty string.
    auto ids = [](const QList<int> &all, QList<int> rows) {
        std::sort(rows.begin(), rows.end());
        QStringList out;
        for (int row : rows)
            out << QString::number(all.at(row));
        return out.join(QLatin1Char(','));
    };
    // For an Admin the expected list names each device and group that exists, instead of being
    // left empty.
    QList<int> everyDevice, everyGroup;
    for (int i = 0; i < dids.size(); ++i)
        everyDevice << i;
    for (int i = 0; i < gids.size(); ++i)
        everyGroup << i;
    QCOMPARE(sent.type, type);
    QCOMPARE(sent.ownCamera, ids(dids, type == 0 ? everyDevice : deviceRows));
    QCOMPARE(sent.ownGroup, ids(gids, type == 0 ? everyGroup : groupRows));
    // A new account has never logged in, and its snapshot folder is the default of a fresh record.
    QCOMPARE(sent.lastLogin, QString());
    QCOMPARE(sent.snapshotFolder, PTZAccount().snapshotFolder);
    const PTZAccount stored = account(QStringLiteral("carol"));
    QCOMPARE(stored.ownCamera, sent.ownCamera);
    QCOMPARE(stored.ownGroup, sent.ownGroup);
    QVERIFY(logsIn(QStringLiteral("carol"), QStringLiteral("pw")));
}

void TestUserDialog::typeAndHeaders()
{
    std::unique_ptr<DialogModifyUser> dialog(newDialog());
    auto *type = child<QComboBox>(dialog.get(), "comboBoxType");
    CheckboxHeader *devices = dialog->getDeviceHeader();
    CheckboxHeader *groups = dialog->getGroupHeader();
    // A new account starts as Admin: everything checked and fixed.
    QCOMPARE(type->currentIndex(), 0);
    for (CheckboxHeader *header : {devices, groups}) {
        QVERIFY(header->isChecked());
        QVERIFY(!header->isCheckable());
    }
    for (QCheckBox *box : dialog->getDeviceCheckBoxes() + dialog->getGroupCheckBoxes())
        QVERIFY(box->isChecked() && !box->isEnabled());
    // User: the boxes open up and keep their states.
    type->setCurrentIndex(1);
    for (CheckboxHeader *header : {devices, groups})
        QVERIFY(header->isCheckable());
    for (QCheckBox *box : dialog->getDeviceCheckBoxes() + dialog->getGroupCheckBoxes())
        QVERIFY(box->isChecked() && box->isEnabled());
    // The header clears its table; a box checks the header once all are checked.
    toggleHeader(devices, false);
    for (QCheckBox *box : dialog->getDeviceCheckBoxes())
        QVERIFY(!box->isChecked());
    QCOMPARE(dialog->checkedDeviceIds(), QString());
    QVERIFY(groups->isChecked());
    // One unchecked box out of three is enough to clear the header, and checking it again restores
    // it.
    dialog->getGroupCheckBoxes().at(0)->click();
    QVERIFY(!groups->isChecked());
    dialog->getGroupCheckBoxes().at(0)->click();
    QVERIFY(groups->isChecked());
    const QList<QCheckBox *> boxes = dialog->getDeviceCheckBoxes();
    // The header is tested before each click, so it has to stay unchecked after five of the six
    // boxes and change only with the last one.
    for (int i = 0; i < boxes.size(); ++i) {
        QVERIFY(!devices->isChecked());
        boxes.at(i)->click();
    }
    QVERIFY(devices->isChecked());

    // Empty lists: headers unchecked and not checkable in either type.
    std::unique_ptr<DialogModifyUser> empty(
        new DialogModifyUser(account(QStringLiteral("qelvo")), model.model()->getPTZAccountList(), {}, {}));
    QVERIFY(!empty->getDeviceHeader()->isChecked() && !empty->getDeviceHeader()->isCheckable());
    child<QComboBox>(empty.get(), "comboBoxType")->setCurrentIndex(1);
    QVERIFY(!empty->getGroupHeader()->isChecked() && !empty->getGroupHeader()->isCheckable());
    QCOMPARE(empty->checkedDeviceIds(), QString());
}

void TestUserDialog::editFillsWithoutPassword()
{
    const PTZAccount alice = account(QStringLiteral("alice"));
    std::unique_ptr<DialogModifyUser> dialog(newDialog());
    dialog->setEditAccount(alice.aid);
    QVERIFY(dialog->isEditing());
    QCOMPARE(edit(dialog.get(), "lineEditUserName")->text(), QStringLiteral("alice"));
    QCOMPARE(edit(dialog.get(), "lineEditEmail")->text(), QStringLiteral("alice@example.com"));
    // The stored credential never reaches a field.
    QCOMPARE(edit(dialog.get(), "lineEditPassword")->text(), QString());
    QCOMPARE(edit(dialog.get(), "lineEditConfirmPassword")->text(), QString());
    auto *type = child<QComboBox>(dialog.get(), "comboBoxType");
    QCOMPARE(type->currentIndex(), 1);
    QVERIFY(type->isEnabled());
    // Rows checked by id: devices 2 and 4, groups 0 and 1, in row order.
    QCOMPARE(dialog->checkedDeviceIds(), QStringLiteral("%1,%2").arg(dids.at(2)).arg(dids.at(4)));
    QCOMPARE(dialog->checkedGroupIds(), QStringLiteral("%1,%2").arg(gids.at(0)).arg(gids.at(1)));
    // Two of six devices are checked, which is not enough for the header.
    QVERIFY(!dialog->getDeviceHeader()->isChecked());
    QVERIFY(dialog->getDeviceHeader()->isCheckable());
}

// No account here has the id 4242. The case is tried on a visible dialog and on one that was never
// shown.
void TestUserDialog::editMissingAccount()
{
    DialogModifyUser *dialog = newDialog();
    Run outcome = run(dialog, [](DialogModifyUser *d) { d->setEditAccount(4242); });
    QCOMPARE(outcome.boxes, QStringList{"Warning|Find account error"});
    QVERIFY(outcome.stillOpen);
    std::unique_ptr<DialogModifyUser> second(newDialog());
    {
        // This call is made outside run(), so it needs its own answerer for the warning box; the
        // scope ends it right after.
        BoxAnswerer boxes;
        second->setEditAccount(4242);
    }
    // The dialog stays in edit mode with empty fields; it must not turn into one that adds an
    // account.
    QVERIFY(second->isEditing());
    QCOMPARE(edit(second.get(), "lineEditUserName")->text(), QString());
}

void TestUserDialog::passwords_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword"); // empty: both fields left empty
    QTest::newRow("hashed, unchanged") << "alice"
                                       << "alice-pw" << QString();
    QTest::newRow("hashed, new") << "alice"
                                 << "alice-pw"
                                 << "N3w pass!";
    QTest::newRow("legacy, unchanged") << "legacy"
                                       << "old-pw" << QString();
    QTest::newRow("legacy, new") << "legacy"
                                 << "old-pw"
                                 << "fresh-pw";
}

// Changes only the password fields and leaves the rest as setEditAccount() filled it.
void TestUserDialog::passwords()
{
    QFETCH(QString, name);
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    const PTZAccount before = account(name);
    DialogModifyUser *dialog = newDialog();
    dialog->setEditAccount(before.aid);
    const Run outcome = run(dialog, [&](DialogModifyUser *d) {
        edit(d, "lineEditPassword")->setText(newPassword);
        edit(d, "lineEditConfirmPassword")->setText(newPassword);
        save(d);
    });
    QCOMPARE(outcome.boxes, QStringList());
    QCOMPARE(outcome.result, 30);
    const PTZAccount sent = responder->requests().value(0).account;
    // The request carries the password as typed, and an empty one means "keep". Turning it into a
    // hash is left to the model.
    QCOMPARE(sent.password, newPassword);
    QCOMPARE(sent.lastLogin, before.lastLogin);
    QCOMPARE(sent.snapshotFolder, before.snapshotFolder);
    const PTZAccount after = account(name);
    if (newPassword.isEmpty()) {
        // Both empty fields must leave the stored value exactly as it was, so a legacy password
        // also keeps its old form. The copy in "after" was taken before logsIn() runs.
        QCOMPARE(after.password, before.password);
        QVERIFY(logsIn(name, oldPassword));
    } else {
        QVERIFY(!logsIn(name, oldPassword));
        QVERIFY(logsIn(name, newPassword));
        // A new password is stored as a hash even when the account had the legacy form before.
        QVERIFY(AccountPassword::isHash(account(name).password));
        QVERIFY(!account(name).password.contains(newPassword));
    }
}

// A User may change the own e-mail and password but not the type or the rights, so those controls
// must be locked.
void TestUserDialog::userEditsOwnAccount()
{
    logInAs(QStringLiteral("alice"));
    const PTZAccount alice = account(QStringLiteral("alice"));
    DialogModifyUser *dialog = newDialog(true);
    dialog->setEditAccount(alice.aid);
    // Starts with the value that would fail the check, so the test also fails if the action never
    // ran.
    bool typeEnabled = true;
    bool anyBoxEnabled = false;
    bool anyHeaderCheckable = false;
    const Run outcome = run(dialog, [&](DialogModifyUser *d) {
        typeEnabled = child<QComboBox>(d, "comboBoxType")->isEnabled();
        for (QCheckBox *box : d->getDeviceCheckBoxes() + d->getGroupCheckBoxes())
            anyBoxEnabled = anyBoxEnabled || box->isEnabled();
        anyHeaderCheckable = d->getDeviceHeader()->isCheckable() || d->getGroupHeader()->isCheckable();
        edit(d, "lineEditEmail")->setText(QStringLiteral("alice@new.example.com"));
        edit(d, "lineEditPassword")->setText(QStringLiteral("alice-2"));
        edit(d, "lineEditConfirmPassword")->setText(QStringLiteral("alice-2"));
        save(d);
    });
    QVERIFY(!typeEnabled);
    QVERIFY(!anyBoxEnabled);
    QVERIFY(!anyHeaderCheckable);
    QCOMPARE(outcome.boxes, QStringList());
    QCOMPARE(outcome.result, 30);
    const PTZAccount sent = responder->requests().value(0).account;
    // Exactly as stored, not rebuilt from the (narrowed) rows.
    QCOMPARE(sent.type, alice.type);
    // The stored order 1,0 is the proof: a list rebuilt from the rows would read 0,1, and the
    // narrowed lists could also lack entries.
    QCOMPARE(sent.ownGroup, alice.ownGroup);
    QCOMPARE(sent.ownCamera, alice.ownCamera);
    QCOMPARE(account(QStringLiteral("alice")).email, QStringLiteral("alice@new.example.com"));
    QVERIFY(logsIn(QStringLiteral("alice"), QStringLiteral("alice-2")));
}

// The type is locked only for the account that is logged in; the same Admin can still change the
// type of alice.
void TestUserDialog::adminEditsOwnAccount()
{
    std::unique_ptr<DialogModifyUser> dialog(newDialog());
    dialog->setEditAccount(account(QStringLiteral("qelvo")).aid);
    QVERIFY(!child<QComboBox>(dialog.get(), "comboBoxType")->isEnabled());
    std::unique_ptr<DialogModifyUser> other(newDialog());
    other->setEditAccount(account(QStringLiteral("alice")).aid);
    QVERIFY(child<QComboBox>(other.get(), "comboBoxType")->isEnabled());
}

void TestUserDialog::refusedAnswerKeepsDialog()
{
    DialogModifyUser *dialog = newDialog();
    *refusal = QStringLiteral("Fetch database error.");
    QString nameAfter;
    int resultAfterCancel = -1;
    const Run outcome = run(dialog, [&](DialogModifyUser *d) {
        fill(d, QStringLiteral("dave"), QStringLiteral("pw"), QStringLiteral("pw"),
             QStringLiteral("dave@example.com"));
        save(d);
        nameAfter = edit(d, "lineEditUserName")->text();
        // Inside a lambda a failed QVERIFY leaves just the lambda. The second Save would then be
        // missing, and the checks after run() would fail as well.
        QVERIFY(d->isVisible());
        // A second try is answered (and stored) normally.
        save(d);
        // Read after the second Save, when the dialog has already closed with 30.
        resultAfterCancel = d->result();
    });
    QCOMPARE(outcome.boxes, QStringList{"Error|Fetch database error."});
    QCOMPARE(nameAfter, QStringLiteral("dave"));
    // The refused request counts too.
    QCOMPARE(responder->requestCount(), 2);
    QCOMPARE(outcome.result, 30);
    QCOMPARE(resultAfterCancel, 30);
    // editUser=[0] marks an added account. The refusal is logged with its text at level 3, the
    // later success at level 4 without one.
    QVERIFY(linesAt(*logs, 3).contains(QStringLiteral(
        "[DialogModifyUser::receiveAccountChangeResult]result=[0] editUser=[0] userName=[dave] "
        "errorMsg=[Fetch database error.]")));
    QVERIFY(linesAt(*logs, 4).contains(QStringLiteral(
        "[DialogModifyUser::receiveAccountChangeResult]result=[1] editUser=[0] userName=[dave]")));
}

void TestUserDialog::cancelAndClose()
{
    DialogModifyUser *dialog = newDialog();
    Run outcome =
        run(dialog, [](DialogModifyUser *d) { child<QToolButton>(d, "toolButtonCancelUser")->click(); });
    // Cancel has its own result, 32, so the caller can tell it from closing the window, which
    // gives 0.
    QCOMPARE(outcome.result, 32);
    QVERIFY(!outcome.stillOpen);
    dialog = newDialog();
    dialog->setEditAccount(account(QStringLiteral("alice")).aid);
    outcome = run(dialog, [](DialogModifyUser *d) { d->close(); });
    QCOMPARE(outcome.result, 0);
    // Needed next to the 0 above: run() would also produce a 0 by rejecting a dialog that had
    // ignored close().
    QVERIFY(!outcome.stillOpen);
    QCOMPARE(responder->requestCount(), 0);
}

// An operator who types the form, Tabs on to Save and presses Return: the
// account is stored as by a click.
void TestUserDialog::saveByTabAndReturn()
{
    const int before = model.model()->getPTZAccountList().size();
    DialogModifyUser *dialog = newDialog();
    QString reached;
    const Run outcome = run(dialog, [this, &reached](DialogModifyUser *d) {
        fill(d, QStringLiteral("carol"), QStringLiteral("pw"), QStringLiteral("pw"),
             QStringLiteral("carol@example.com"));
        // Keys straight to the focus: waiting here for the window to be
        // active would run the events that answer modal windows.
        edit(d, "lineEditEmail")->setFocus(Qt::MouseFocusReason);
        // The focus is read again at each step, as Tab moves it. The limit of 40 ends the loop
        // when the Tab order never reaches Save; the check of "reached" then names the widget
        // where it stopped.
        for (int i = 0; i < 40 && d->focusWidget() && d->focusWidget()->objectName() != "toolButtonSaveUser"; ++i)
            QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
        reached = d->focusWidget() ? d->focusWidget()->objectName() : QString();
        if (d->focusWidget())
            QTest::keyClick(d->focusWidget(), Qt::Key_Return);
    });
    QCOMPARE(reached, QStringLiteral("toolButtonSaveUser"));
    QVERIFY2(outcome.boxes.isEmpty(), qPrintable(outcome.boxes.join('\n')));
    QVERIFY(!outcome.stillOpen);
    QCOMPARE(outcome.result, int(DialogModifyUser::ResultStored));
    QCOMPARE(model.model()->getPTZAccountList().size(), before + 1);
    QVERIFY(account(QStringLiteral("carol")).aid > 0);
}

void TestUserDialog::usageEventsCarryNoPassword()
{
    const QString secret = QStringLiteral("Sup3r-S3cret");
    DialogModifyUser *dialog = newDialog();
    const Run outcome = run(dialog, [&](DialogModifyUser *d) {
        fill(d, QStringLiteral("erin"), secret, secret, QStringLiteral("erin@example.com"));
        // setText emits no editingFinished, so the signal that leaving a field would send is sent
        // by hand.
        for (const char *name :
             {"lineEditUserName", "lineEditPassword", "lineEditConfirmPassword", "lineEditEmail"})
            emit edit(d, name)->editingFinished();
        auto *type = child<QComboBox>(d, "comboBoxType");
        type->setCurrentIndex(1);
        // activated is emitted for a choice by the user, not by setCurrentIndex, so the test sends
        // it itself. The third change below goes without it and must therefore add no type event.
        emit type->activated(1);
        type->setCurrentIndex(0);
        emit type->activated(0);
        // Back to User, because for an Admin the headers are locked and all rights are sent
        // anyway.
        type->setCurrentIndex(1);
        toggleHeader(d->getDeviceHeader(), true);
        toggleHeader(d->getGroupHeader(), false);
        save(d);
    });
    QCOMPARE(outcome.result, 30);
    // Four fields, two type choices, two headers and one Save make nine events. They may arrive
    // after the dialog has closed, so the check waits up to ten seconds.
    QTRY_COMPARE_WITH_TIMEOUT(buttonEvents(*logs).size(), 9, 10000);
    QCOMPARE(buttonEvents(*logs),
             QStringList({"DialogUserEditName", "DialogUserEditPassword", "DialogUserPortConfirmPassword",
                          "DialogUserEditEmail", "DialogUserType", "DialogUserType",
                          "DialogUserDeviceCheckBoxAll", "DialogUserGroupCheckBoxAll", "DialogUserSave"}));
    // Takes in all captured log text, not just the button events, so the search for the password
    // below covers ordinary log lines too.
    const QString all = logs->texts().join(QLatin1Char('\n'));
    for (const char *part : {"\"Status\":\"User\"", "\"Status\":\"Admin\"", "\"Status\":\"SetAll_1\"",
                             "\"Status\":\"SetAll_0\""})
        QVERIFY2(all.contains(QLatin1String(part)), part);
    QVERIFY(!all.contains(secret));
    // Every device checked by the header, no group: what was sent.
    const PTZAccount sent = responder->requests().value(0).account;
    // Six ids are expected. An empty list would split into one empty part and so fail the
    // comparison.
    QCOMPARE(sent.ownCamera.split(QLatin1Char(',')).size(), dids.size());
    QCOMPARE(sent.ownGroup, QString());
}

// Written out instead of using QTEST_MAIN, which would create the QApplication itself and leave no
// place for initApplication() to run before it. The exit code is that of qExec, so it is not zero
// when tests fail.
int main(int argc, char **argv)
{
    initApplication();
    QApplication app(argc, argv);
    TestUserDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_userdialog.moc"
