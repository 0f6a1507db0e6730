// The user page of the setup area: the account table, which of Edit and Delete
// each account kind gets on which row, the user limit, the add and edit
// dialogs run through the frame's cycle, and the delete request (the row and
// Delete clicked, the question answered by a click on its button or a key).
#include "SetupFrameKit.h"
#include "SetupRequestResponder.h"

#include <AppGlobals.h>
#include <DialogModifyUser.h>
#include <DialogShowMessage.h>
#include <DialogShowYesNoMessage.h>
#include <ModalAnswerer.h>
#include <SetupUserPage.h>
#include <StackedWidgetSetup.h>
#include <TestLogCapture.h>
#include <TestRecords.h>
#include <ToolTipLook.h>

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <functional>

using namespace SetupFrameKit;

namespace {

PTZAccount accountOf(int type, int aid, const QString &name)
{
    PTZAccount account = TestRecords::accountOf(aid, name, type);
    account.email = name + QStringLiteral("@example.com");
    account.lastLogin = QStringLiteral("2026-12-01 08:00:00");
    return account;
}

// Answers the boxes (yes/no from a list, OK once empty, with a click on the
// button; message boxes OK) and runs an action on the user dialog as it shows.
class Answers : public QObject
{
public:
    Answers()
    {
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, &Answers::tick);
        timer.start();
    }
    QStringList seen;
    QList<bool> yesNo;
    // The next yes/no box gets a Return where its focus is, in place of an
    // answer; a box that stays open is noted "open" and cancelled.
    bool returnOnNextQuestion = false;
    std::function<void(DialogModifyUser *)> onUserDialog;
    int userDialogs = 0;

private:
    void note(QWidget *box)
    {
        auto *title = box->findChild<QLabel *>(QStringLiteral("labelTitleText"));
        auto *text = box->findChild<QLabel *>(QStringLiteral("labelMessageText"));
        seen << (title ? title->text() : QString()) + QLatin1Char('|') + (text ? text->text() : QString());
    }
    void tick()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (auto *box = qobject_cast<DialogShowYesNoMessage *>(modal)) {
            note(box);
            if (returnOnNextQuestion) {
                returnOnNextQuestion = false;
                QWidget *focus = box->focusWidget();
                QTest::keyClick(focus ? focus : box, Qt::Key_Return);
                if (box->isVisible()) {
                    seen << QStringLiteral("open");
                    ModalAnswerer::clickAnswer(box, false);
                }
                return;
            }
            const bool yes = yesNo.isEmpty() || yesNo.takeFirst();
            ModalAnswerer::clickAnswer(box, yes);
        } else if (auto *box = qobject_cast<DialogShowMessage *>(modal)) {
            note(box);
            box->done(DialogShowMessage::ResultOk);
        } else if (auto *dialog = qobject_cast<DialogModifyUser *>(modal)) {
            ++userDialogs;
            if (onUserDialog)
                onUserDialog(dialog);
            else
                dialog->done(DialogModifyUser::ResultCancelled);
        }
    }
    QTimer timer;
};

} // namespace

class TestUserPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void columns_data();
    void columns();
    void buttons_data();
    void buttons();
    void userLimit();
    void addAndEdit();
    void deleteAccount();
    void pageOnItsOwn();
    void lastLoginToTheSecond_data();
    void lastLoginToTheSecond();
    void toolTipsShowCharacters_data();
    void toolTipsShowCharacters();

private:
    StackedWidgetSetup *makeFrame(int type, const QList<PTZAccount> &accounts);
    void select(int row);
    // The operator's way: a click on the row's user name, a click on Delete.
    void clickRow(int row);
    void clickDelete();

    ModelRig model;
    StackedWidgetSetup *frame = nullptr;
    QTableWidget *table = nullptr;
    QToolButton *edit = nullptr;
    QToolButton *remove = nullptr;
    int previousResolution = 1080;
};

void TestUserPage::initTestCase()
{
    QVERIFY(model.open());
}

void TestUserPage::cleanupTestCase()
{
    model.close();
}

void TestUserPage::init()
{
    previousResolution = appResolution;
}

void TestUserPage::cleanup()
{
    delete frame;
    frame = nullptr;
    appResolution = previousResolution;
}

StackedWidgetSetup *TestUserPage::makeFrame(int type, const QList<PTZAccount> &accounts)
{
    delete frame;
    frame = new StackedWidgetSetup(nullptr);
    // The logged-in account is the first of its kind in the list.
    PTZAccount me;
    for (const PTZAccount &account : accounts) {
        if (account.type == type) {
            me = account;
            break;
        }
    }
    frame->setSetupData(accounts, me, {}, {});
    frame->initSystemPage();
    frame->setCurrentIndex(1);
    frame->updateUserTable(true);
    table = frame->findChild<QTableWidget *>(QStringLiteral("tableWidgetUser"));
    edit = frame->findChild<QToolButton *>(QStringLiteral("toolButtonEditUser"));
    remove = frame->findChild<QToolButton *>(QStringLiteral("toolButtonDeleteUser"));
    return frame;
}

void TestUserPage::select(int row)
{
    if (row < 0) {
        table->clearSelection();
        table->setCurrentCell(-1, -1);
    } else {
        table->setCurrentCell(row, 0);
        table->selectRow(row);
    }
}

void TestUserPage::clickRow(int row)
{
    if (!frame->isVisible()) {
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
    }
    const QRect cell = table->visualItemRect(table->item(row, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QCOMPARE(table->currentRow(), row);
}

void TestUserPage::clickDelete()
{
    QVERIFY(remove->isVisible());
    QTest::mouseClick(remove, Qt::LeftButton, Qt::NoModifier, remove->rect().center());
}

void TestUserPage::columns_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QList<int>>("widths");
    QTest::newRow("1080") << 1080 << QList<int>{70, 260, 260, 350};
    QTest::newRow("720") << 720 << QList<int>{54, 170, 160, 250};
}

void TestUserPage::columns()
{
    QFETCH(int, resolution);
    QFETCH(QList<int>, widths);
    appResolution = resolution;
    makeFrame(0, {accountOf(0, 1, "admin"), accountOf(1, 2, "guest"), accountOf(7, 3, "odd")});
    QCOMPARE(table->columnCount(), 5);
    QCOMPARE(table->rowCount(), 3);
    QStringList headers;
    for (int c = 0; c < 5; ++c)
        headers << table->horizontalHeaderItem(c)->text();
    QCOMPARE(headers, (QStringList{"Item", "User Name", "Type", "E-Mail", "Last Login"}));
    for (int c = 0; c < widths.size(); ++c)
        QCOMPARE(table->columnWidth(c), widths.at(c));
    QVERIFY(table->horizontalHeader()->stretchLastSection());
    QVERIFY(!table->verticalHeader()->isVisible());
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(table->rowHeight(0), Util::getRowHeight());
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("2"));
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("guest"));
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("admin"));
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("user"));
    QCOMPARE(table->item(2, 2)->text(), QStringLiteral("user"));
    QCOMPARE(table->item(1, 3)->text(), QStringLiteral("guest@example.com"));
    QCOMPARE(table->item(1, 4)->text(), QStringLiteral("2026-12-01 08:00:00"));
    QVERIFY(!edit->isEnabled());
    QVERIFY(!remove->isEnabled());
}

void TestUserPage::buttons_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("editOn");
    QTest::addColumn<bool>("deleteOn");
    QTest::newRow("admin, own row") << 0 << 0 << true << false;
    QTest::newRow("admin, other row") << 0 << 1 << true << true;
    QTest::newRow("user, own row") << 1 << 1 << true << false;
    QTest::newRow("user, other row") << 1 << 0 << false << false;
    QTest::newRow("admin, no row") << 0 << -1 << false << false;
}

void TestUserPage::buttons()
{
    QFETCH(int, type);
    QFETCH(int, row);
    QFETCH(bool, editOn);
    QFETCH(bool, deleteOn);
    makeFrame(type, {accountOf(0, 1, "admin"), accountOf(1, 2, "guest")});
    // First another row, so the case's selection is a change.
    select(row == 1 ? 0 : 1);
    select(row);
    QCOMPARE(edit->isEnabled(), editOn);
    QCOMPARE(remove->isEnabled(), deleteOn);
    QCOMPARE(frame->findChild<QToolButton *>(QStringLiteral("toolButtonAddUser"))->isEnabled(), type == 0);
}

void TestUserPage::userLimit()
{
    QList<PTZAccount> accounts;
    for (int i = 1; i <= 100; ++i)
        accounts << accountOf(i == 1 ? 0 : 1, i, QStringLiteral("user%1").arg(i));
    makeFrame(0, accounts);
    Answers answers;
    QMetaObject::invokeMethod(frame, "addUser");
    QTest::qWait(50);
    QCOMPARE(answers.seen,
             QStringList{QStringLiteral(
                 "Error|The number of users exceeds the maximum number supported (max. 100).")});
    QCOMPARE(answers.userDialogs, 0);
    // One fewer: the dialog opens.
    accounts.removeLast();
    makeFrame(0, accounts);
    QMetaObject::invokeMethod(frame, "addUser");
    QCOMPARE(answers.userDialogs, 1);
}

void TestUserPage::addAndEdit()
{
    makeFrame(0, {accountOf(0, 1, "admin"), accountOf(1, 2, "guest")});
    select(1);
    Answers answers;
    QString title;
    bool editing = true;
    answers.onUserDialog = [&](DialogModifyUser *dialog) {
        title = dialog->windowTitle();
        if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("labelTitle")))
            title = label->text();
        editing = dialog->isEditing();
        // The account was stored: the main page added it to the frame's copy.
        frame->modifyAccountData(EditAdd, accountOf(1, 3, "third"));
        dialog->done(DialogModifyUser::ResultStored);
    };
    QMetaObject::invokeMethod(frame, "addUser");
    QCOMPARE(answers.userDialogs, 1);
    QVERIFY(!editing);
    // The table was built again from the copy.
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->item(2, 1)->text(), QStringLiteral("third"));
    // The earlier selection is kept, and the buttons follow it.
    QCOMPARE(table->currentRow(), 1);
    QVERIFY(remove->isEnabled());

    // Edit opens the selected account; Cancel redraws nothing.
    int editAid = -1;
    answers.onUserDialog = [&](DialogModifyUser *dialog) {
        editing = dialog->isEditing();
        editAid = dialog->getEditAid();
        dialog->done(DialogModifyUser::ResultCancelled);
    };
    select(2);
    // A mark in a cell survives only when the table is not built again.
    table->item(2, 3)->setText(QStringLiteral("mark"));
    QMetaObject::invokeMethod(frame, "editUser");
    QCOMPARE(answers.userDialogs, 2);
    QVERIFY(editing);
    QCOMPARE(editAid, 3);
    QCOMPARE(table->item(2, 3)->text(), QStringLiteral("mark"));
    QVERIFY(answers.seen.isEmpty());
}

void TestUserPage::deleteAccount()
{
    makeFrame(0, {accountOf(0, 1, "admin"), accountOf(1, 2, "guest")});
    SetupRequestResponder responder(frame);
    responder.setApply([this](SetupRequestResponder::Request &request, MsgStruct &) {
        frame->modifyAccountData(EditDelete, request.account);
    });
    Answers answers;
    // Cancelled, and a stray Return on the question cancels too: nothing sent.
    clickRow(1);
    answers.yesNo = {false};
    clickDelete();
    QCOMPARE(answers.seen, QStringList{QStringLiteral(
                               "Delete User|Are you sure to delete \nItem=[2] \nUser name=[guest] ")});
    QCOMPARE(responder.requestCount(), 0);
    answers.seen.clear();
    answers.returnOnNextQuestion = true;
    clickDelete();
    QCOMPARE(answers.seen, QStringList{QStringLiteral(
                               "Delete User|Are you sure to delete \nItem=[2] \nUser name=[guest] ")});
    QCOMPARE(responder.requestCount(), 0);
    // Accepted: one request, the row gone and nothing selected.
    clickDelete();
    QCOMPARE(responder.requestCount(), 1);
    const SetupRequestResponder::Request request = responder.requests().first();
    QCOMPARE(request.msg.wndUid, 21);
    QCOMPARE(request.msg.msgType, 4);
    QCOMPARE(request.msg.subMsgType, 2);
    QCOMPARE(request.account.aid, 2);
    QCOMPARE(request.account.userName, QStringLiteral("guest"));
    QCOMPARE(table->rowCount(), 1);
    QVERIFY(table->selectedItems().isEmpty());
    QVERIFY(!edit->isEnabled());
    QVERIFY(!remove->isEnabled());

    // Refused by the main page: its text in an "Error" box, the table as it was.
    makeFrame(0, {accountOf(0, 1, "admin"), accountOf(1, 2, "guest")});
    SetupRequestResponder refusing(frame);
    refusing.setDefaultAnswer(false, QStringLiteral("Need administrator permission"));
    answers.seen.clear();
    clickRow(1);
    clickDelete();
    QCOMPARE(answers.seen.last(), QStringLiteral("Error|Need administrator permission"));
    QCOMPARE(table->rowCount(), 2);
}

// The page through its own face: the table from the frame's copy, the
// selection rules and the delete request on the page's own signal.
void TestUserPage::pageOnItsOwn()
{
    makeFrame(0, {accountOf(0, 1, "admin"), accountOf(1, 2, "guest")});
    SetupUserPage *page = frame->userPage();
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("page_2"));
    QCOMPARE(frame->widget(1), static_cast<QWidget *>(page));
    QCOMPARE(page->findChild<QTableWidget *>(QStringLiteral("tableWidgetUser")), table);
    frame->modifyAccountData(EditAdd, accountOf(1, 3, "third"));
    page->updateUserTable(true);
    QCOMPARE(table->rowCount(), 3);
    select(2);
    QVERIFY(edit->isEnabled());
    QVERIFY(remove->isEnabled());
    page->applyAccountRights(false);
    QVERIFY(!edit->isEnabled());
    QVERIFY(!frame->findChild<QToolButton *>(QStringLiteral("toolButtonAddUser"))->isEnabled());

    // The delete goes out on the page's signal, the account readable while it is sent.
    QList<int> sent;
    connect(page, &SetupUserPage::requestDataChange, this, [&sent](MsgStruct request) {
        QCOMPARE(request.wndUid, 21);
        QCOMPARE(request.msgType, 4);
        QCOMPARE(request.subMsgType, 2);
        sent << static_cast<const PTZAccount *>(request.data)->aid;
    });
    QSignalSpy frameRequests(frame, &StackedWidgetSetup::requestDataChange);
    Answers answers;
    answers.yesNo = {true};
    // The rights back; a new selection sets the buttons by the row.
    page->applyAccountRights(true);
    clickRow(1);
    clickRow(2);
    clickDelete();
    QCOMPARE(sent, QList<int>{3});
    // The frame passes it on to the main page unchanged.
    QCOMPARE(frameRequests.count(), 1);
}

void TestUserPage::lastLoginToTheSecond_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    // As a log-in stores it.
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd-hh:mm:ss.zzz"));
    QTest::newRow("log-in now") << now << now.left(19);
    QTest::newRow("milliseconds") << "2026.12.01-08:00:05.123"
                                  << "2026.12.01-08:00:05";
    QTest::newRow("seconds already") << "2026.12.01-08:00:05"
                                     << "2026.12.01-08:00:05";
    QTest::newRow("other form") << "2026-12-01 08:00:00.250"
                                << "2026-12-01 08:00:00.250";
    QTest::newRow("never") << ""
                           << "";
}

// The table shows a log-in time to the second; the account keeps what was stored.
void TestUserPage::lastLoginToTheSecond()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    PTZAccount guest = accountOf(1, 2, "guest");
    guest.lastLogin = stored;
    makeFrame(0, {accountOf(0, 1, "admin"), guest});
    QTableWidgetItem *cell = table->item(1, 4);
    QVERIFY(cell);
    QCOMPARE(cell->text(), shown);
    QCOMPARE(cell->toolTip(), shown);
    QCOMPARE(SetupUserPage::shownLastLogin(stored), shown);
    QCOMPARE(frame->getAccountList().value(1).lastLogin, stored);
}

// A user's name and e-mail address, which another administrator chose, in
// their cells' tool tips as the operator reads them when the pointer rests
// on the cell: the characters, never the markup they look like, in letters
// that stand out from the tool tip's ground.
void TestUserPage::toolTipsShowCharacters_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::newRow("user name") << 1 << "<h1>Big</h1> & <b>bold</b>";
    QTest::newRow("e-mail") << 3 << "<img src=x>&amp;@example.com";
}

void TestUserPage::toolTipsShowCharacters()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    PTZAccount guest = accountOf(1, 2, "guest");
    (column == 1 ? guest.userName : guest.email) = text;
    makeFrame(0, {accountOf(0, 1, "admin"), guest});
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QCOMPARE(table->item(1, column)->text(), text);
    const QRect cell = table->visualItemRect(table->item(1, column));
    ToolTipLook::askForAt(table->viewport(), cell.center());
    QTRY_VERIFY_WITH_TIMEOUT(ToolTipLook::shown(), 10000);
    QCOMPARE(ToolTipLook::readText(ToolTipLook::shown()), text);
    // Its letters stand out from its ground as a tool tip's should.
    QLabel *tip = ToolTipLook::shown();
    const double ratio = ToolTipLook::contrast(tip->grab().toImage(), tip->contentsRect());
    QVERIFY2(ratio >= 7, qPrintable(QStringLiteral("contrast %1").arg(ratio)));
    QToolTip::hideText();
}

int main(int argc, char **argv)
{
    initApplication();
    QApplication app(argc, argv);
    TestUserPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_userpage.moc"
