// Drives the real log-in window offscreen on a real database file: log-in
// results, the first-administrator e-mail step, legacy passwords, the default
// account, log-out, layout changes, the consent question, the database check,
// the NDI handler's quit announcement and the ordered close.
#include "LoginTestKit.h"
#include <TestLogCapture.h>

#include <AppGlobals.h>
#include <CameraHttpServer.h>
#include <CgiUtil.h>
#include <ClickableLabel.h>
#include <DataHandler.h>
#include <DialogMainPage.h>
#include <MainPageData.h>
#include <EmailSetting.h>
#include <ForgotPassword.h>
#include <FreeRtspResourceThread.h>
#include <GoogleAnalyticsManager.h>
#include <NDIHandler.h>
#include <NdiLinkEndpoint.h>
#include <NdiServiceDouble.h>
#include <SimCamera.h>
#include <StackedWidgetSetup.h>
#include <TemplateUtil.h>

#include <QLineEdit>
#include <QScopeGuard>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

// Drives one real log-in window per test with synthetic keys and clicks, against settings and
// accounts that init() puts back to a known start. Dialogs that come up during a log-in are
// answered by steps queued on the watcher, so a test queues its steps first and then types. What
// follows is read from three sides: the window and its main page, the database through LoginDb,
// and the log through the capture. Process-wide values such as appResolution, freeRtspThreadCnt
// and the stored settings outlive a window, so a test that changes one has to put it back or rely
// on init().
class TstLoginWindow : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    // Made anew by init(), so recorded boxes, questions and leftover steps do not pass from one
    // test to the next. A step that returns false is tried again later; one that returns true is
    // done and makes way for the step behind it.
    QScopedPointer<ModalWatcher> watcher;
    // Null until a test calls openWindow(). init() leaves it so on purpose: accounts, settings and
    // timeouts that the window reads at its start have to be in place before it is constructed.
    QScopedPointer<Vantiro> window;

    // Looks the widget up afresh at each call and returns null when there is none of that name and
    // type. Do not keep the result over a log-out, a layout change or the forgotten-password
    // dialog: the page may have been set up again, and the old pointer would belong to the former
    // one.
    template<typename T> T *child(const char *name) const
    {
        return window->centralWidget()->findChild<T *>(QLatin1String(name));
    }
    QLineEdit *userField() const { return child<QLineEdit>("lineEditUserName"); }
    QLineEdit *passwordField() const { return child<QLineEdit>("lineEditPassword"); }
    QToolButton *loginButton() const { return child<QToolButton>("toolButtonLogin"); }
    QLabel *errorLine() const { return child<QLabel>("labelMessageLogin"); }

    // Replaces a window that is still there. A QVERIFY that fails in this helper returns from the
    // helper, not from the test that called it; the test is marked failed but runs on.
    void openWindow()
    {
        window.reset(new Vantiro);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    }
    // The flag is cleared after the destructor has run, so the next window of this process starts
    // with it false whatever the close left in it. A second call does no harm, as resetting a null
    // pointer does nothing; cleanup() relies on that after tests that close the window themselves.
    void closeWindow()
    {
        window.reset();
        appLogClosed = false;
    }
    // Types both fields as an operator would and presses the button (or Return).
    void typeAndLogin(const QString &user, const QString &password, bool useReturn = false)
    {
        userField()->clear();
        passwordField()->clear();
        // The keys go straight to the field, whichever widget has the focus. Unlike setText() they
        // pass through the field's key handling, as an operator's input does.
        QTest::keyClicks(userField(), user);
        QTest::keyClicks(passwordField(), password);
        // The two ways differ: the button takes a click only while it is enabled, which needs text
        // in both fields, whereas Return in the password field starts the check whatever the
        // button's state.
        if (useReturn)
            QTest::keyClick(passwordField(), Qt::Key_Return);
        else
            QTest::mouseClick(loginButton(), Qt::LeftButton);
    }
    // Queues the steps that fill and save the e-mail dialog.
    void answerEmailStep(const QString &mail, const QString &confirm)
    {
        // Both texts are captured by value, because the step runs after this function has
        // returned; references would point to strings that are gone.
        watcher->steps.push_back([mail, confirm] {
            auto *dialog = ModalWatcher::visible<EmailSetting>();
            if (!dialog)
                return false;
            dialog->findChild<QLineEdit *>("lineEditMail")->setText(mail);
            dialog->findChild<QLineEdit *>("lineEditMailConfirm")->setText(confirm);
            dialog->findChild<QToolButton *>("toolButtonSave")->click();
            return true;
        });
    }
    void cancelEmailStep()
    {
        // Needed wherever a test leaves the e-mail dialog unanswered. The dialog is modal, so
        // without a step that closes it the log-in would stay waiting behind it.
        watcher->steps.push_back([] {
            auto *dialog = ModalWatcher::visible<EmailSetting>();
            if (!dialog)
                return false;
            dialog->close();
            return true;
        });
    }
    // Through QSettings, whose cache would outlive a removed file.
    static void clearSettings()
    {
        QSettings settings(Util::getSystemSettingPath(), QSettings::IniFormat);
        // Also wipes the NeedShowHintDlg value that init() writes, which is how the consent tests
        // make the question due again. The sync() after it writes the empty state out at once
        // instead of at some later moment.
        settings.clear();
        settings.sync();
    }
    // Clicks the main page's logout label as an operator would.
    void logoutFromMainPage()
    {
        // Returns with the log-in window visible and the main page deleted, so pointers into the
        // page, label included, must not be used after it. The wait runs the event loop, as the
        // hand-over need not be finished when the click returns.
        QVERIFY(window->mainPageWindow());
        auto *label = window->mainPageWindow()->findChild<ClickableLabel *>("labelLogout");
        QVERIFY(label);
        QTest::mouseClick(label, Qt::LeftButton);
        QTRY_VERIFY(window->isVisible());
        QVERIFY(!window->mainPageWindow());
    }
    // Centred on the available area of its screen (showing may add a few pixels).
    void verifyCentred()
    {
        // Half of the space left over on both axes. On an area 1920 wide starting at 0, a window
        // 478 wide belongs at (1920 - 478) / 2 = 721. The limit of 8 is for both axes together: 4
        // off in x and 4 in y passes, 5 and 4 does not.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint expected(area.left() + (area.width() - window->width()) / 2,
                              area.top() + (area.height() - window->height()) / 2);
        QVERIFY2((window->pos() - expected).manhattanLength() <= 8,
                 qPrintable(QString("at %1,%2, centre %3,%4")
                                .arg(window->x())
                                .arg(window->y())
                                .arg(expected.x())
                                .arg(expected.y())));
    }
    // Dereferences the main page unchecked, so call it after a wait for mainPageWindow() has
    // succeeded.
    QString shownAccountName() const { return window->mainPageWindow()->getLoginAccount().userName; }
    // The system setup page's layout change: it stores the layout, then tells
    // the main page, which logs out and announces the change.
    void changeLayout(int resolution)
    {
        QVERIFY(window->mainPageWindow());
        auto *setup = window->mainPageWindow()->findChild<StackedWidgetSetup *>("stackedWidgetSetup");
        QVERIFY(setup);
        // The variable and the stored setting both hold the new layout before the signal goes out,
        // since the log-in window is rebuilt from it as a result.
        appResolution = resolution;
        Util::writeSettingInt("Setting", "Resolution", resolution);
        // The change ends with the main page deleted, and setup is a child of that page, so
        // nothing may use it after this line. Callers wait for the log-in window to be visible
        // again.
        emit setup->emitChangeAppResolution();
    }

private slots:
    void initTestCase()
    {
        prepareLoginTests();
        capture.attach();
    }
    void cleanupTestCase() { capture.detach(); }
    void init()
    {
        // The settings go first because the default administrator is taken from them: a name left
        // by defaultAccountFromSettings() would otherwise still apply when the database is set up.
        // The write of NeedShowHintDlg has to come after the clearing, which would remove it.
        clearSettings();
        LoginDb::reset();
        // Most tests are not about the consent question.
        Util::writeSettingInt("GoogleAnalytics", "NeedShowHintDlg", 0);
        watcher.reset(new ModalWatcher);
        capture.clear();
    }
    void cleanup()
    {
        // The window goes first, while the watcher and the database it may still need during its
        // close are there. This runs after a failed test too, so the next one does not inherit a
        // window.
        closeWindow();
        watcher.reset();
        LoginDb::close();
    }

    void freshDatabaseFirstAdminAcceptsEmail()
    {
        openWindow();
        QCOMPARE(window->minimumSize(), QSize(478, 639));
        // Queued ahead of the log-in, because the dialog appears in the course of it and has to be
        // answered there before the main page can open.
        answerEmailStep("admin@example.test", "admin@example.test");
        typeAndLogin("qelvo", "qelvo");
        QTRY_VERIFY(window->mainPageWindow());
        QVERIFY(mainPageActive);
        QVERIFY(!window->isVisible());
        QCOMPARE(shownAccountName(), QString("qelvo"));
        QCOMPARE(LoginDb::value("SELECT email FROM Account WHERE userName = 'qelvo'").toString(),
                 QString("admin@example.test"));
        const QString lastLogin =
            LoginDb::value("SELECT lastLogin FROM Account WHERE userName = 'qelvo'").toString();
        // Checks the form and not the moment: groups of fixed width, with three digits after the
        // last dot. An hour written as 9 instead of 09 would fail. The text itself is printed on
        // failure.
        QVERIFY2(QRegularExpression("^\\d{4}\\.\\d{2}\\.\\d{2}-\\d{2}:\\d{2}:\\d{2}\\.\\d{3}$")
                     .match(lastLogin)
                     .hasMatch(),
                 qPrintable(lastLogin));
        QVERIFY(watcher->boxes.isEmpty());
        // The stored password stays a hash.
        QVERIFY(AccountPassword::isHash(LoginDb::storedPassword("qelvo")));
    }

    void emailStepChecks_data()
    {
        QTest::addColumn<QString>("mail");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        // This entry breaks both rules at once, so the message tells which check comes first. The
        // next row has two well-formed addresses that differ in one capital letter, which shows
        // that the comparison minds case.
        QTest::newRow("bad format wins over mismatch") << "not-an-address"
                                                       << "other"
                                                       << "Error E-Mail format.";
        QTest::newRow("case differs") << "Admin@example.test"
                                      << "admin@example.test"
                                      << "E-Mail is not matched.";
    }
    void emailStepChecks()
    {
        QFETCH(QString, mail);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        openWindow();
        // The first step saves the bad entry and its box is closed by the watcher; the second
        // finds the same dialog still open and saves a good address. One box text in the list then
        // means that the second save raised none.
        answerEmailStep(mail, confirm);
        // After the refused entry the dialog stays; the right one is then saved.
        answerEmailStep("ok@example.test", "ok@example.test");
        typeAndLogin("qelvo", "qelvo");
        QTRY_VERIFY(window->mainPageWindow());
        QCOMPARE(watcher->boxTexts(), QStringList{message});
        QCOMPARE(LoginDb::value("SELECT email FROM Account").toString(), QString("ok@example.test"));
    }

    void emailStepStoreFailureKeepsDialog()
    {
        openWindow();
        // The table is gone when the address is saved.
        watcher->steps.push_back([] {
            // Waits for the dialog because the table is needed until then: the password check
            // reads the account. Dropped before the log-in, it would make the log-in fail and the
            // save would not be reached.
            if (!ModalWatcher::visible<EmailSetting>())
                return false;
            LoginDb::exec("DROP TABLE Account");
            LoginDb::close();
            return true;
        });
        answerEmailStep("admin@example.test", "admin@example.test");
        // The failed save leaves the dialog open, so a third step has to close it for the log-in
        // to return.
        cancelEmailStep();
        typeAndLogin("qelvo", "qelvo");
        QTRY_VERIFY(watcher->steps.empty());
        QCOMPARE(watcher->boxTexts(), QStringList{"Fetch database error."});
        QCOMPARE(watcher->boxes.first().title, QString("Warning"));
        QVERIFY(!window->mainPageWindow());
        // The password was right, so the account remains the current one although no main page
        // opened. Its record keeps an empty address, since the new one could not be stored; memory
        // and database must not differ here.
        QVERIFY(window->currentAccountRecord());
        QVERIFY(window->currentAccountRecord()->email.isEmpty());
        QCOMPARE(capture.matching("comfirmAdminEmail Fail email=[]").size(), 1);
    }

    void emailStepCancelledKeepsLoginWindow()
    {
        openWindow();
        cancelEmailStep();
        typeAndLogin("qelvo", "qelvo");
        QTRY_VERIFY(watcher->steps.empty());
        QTRY_VERIFY(!ModalWatcher::visible<EmailSetting>());
        QVERIFY(!window->mainPageWindow());
        QVERIFY(!mainPageActive);
        QVERIFY(window->isVisible());
        QCOMPARE(LoginDb::value("SELECT email FROM Account").toString(), QString());
        // An empty time shows that lastLogin is not written by the password check but only once
        // the log-in is completed.
        QCOMPARE(LoginDb::value("SELECT lastLogin FROM Account").toString(), QString());

        // The cancelled check left qelvo current; a later check of another
        // account makes that one current.
        QVERIFY(LoginDb::addAccount("bob", "Bob-pass1", "bob@example.test", 1));
        // bob's row was written past the window, so its account list has to be read again before
        // the check can find him.
        window->refreshAccountList();
        PTZAccount input;
        input.userName = "bob";
        input.password = "Bob-pass1";
        QVERIFY(window->checkAccountPassword(input));
        QCOMPARE(window->currentAccountRecord()->userName, QString("bob"));
        QCOMPARE(window->loggedInAccountCopy().userName, QString("bob"));
    }

    void secondAccountSkipsEmailStep()
    {
        // qelvo has no address here either, so it is the second row in the table that makes the
        // e-mail step drop out. No step is queued: if the dialog came up, nothing would answer it
        // and the main page would not appear.
        QVERIFY(LoginDb::addAccount("bob", "Bob-pass1", "", 1));
        openWindow();
        typeAndLogin("qelvo", "qelvo");
        QTRY_VERIFY(window->mainPageWindow());
        QVERIFY(watcher->boxes.isEmpty());
    }

    void refusedLogins_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << "bob"
                                        << "Bob-pass2";
        QTest::newRow("unknown user") << "alice"
                                      << "Bob-pass1";
        QTest::newRow("user name case") << "Bob"
                                        << "Bob-pass1";
        QTest::newRow("password case") << "bob"
                                       << "bob-pass1";
        // An empty password is a marker, not an input. The hash cannot be put in the row, as the
        // rows are built before init() resets the database and before bob is added; the test body
        // reads it then and types it in place of a password.
        QTest::newRow("stored hash typed") << "bob"
                                           << "";
    }
    void refusedLogins()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QVERIFY(LoginDb::addAccount("bob", "Bob-pass1", "bob@example.test", 1));
        openWindow();
        QVERIFY(!errorLine()->isVisible());
        QString typed = password;
        if (typed.isEmpty())
            typed = LoginDb::storedPassword("bob");
        typeAndLogin(user, typed);
        // Checked without a wait: the refusal has to be on screen when the click returns.
        QVERIFY(errorLine()->isVisible());
        QCOMPARE(errorLine()->text(), QString("User name or password is invalid"));
        QVERIFY(!window->mainPageWindow());
        QVERIFY(!mainPageActive);
        // The fields keep their text.
        QCOMPARE(userField()->text(), user);
        // Whatever was typed as the password, the stored hash included, must appear in no log
        // line, while the user name is logged exactly once.
        QVERIFY(capture.matching(typed).isEmpty());
        QCOMPARE(capture.matching(QString("Check account or password Fail,userName==[%1]").arg(user)).size(),
                 1);
    }

    void loginButtonNeedsBothFields()
    {
        QVERIFY(LoginDb::addAccount("bob", "Bob-pass1", "bob@example.test", 1));
        openWindow();
        QVERIFY(!loginButton()->isEnabled());
        QTest::keyClicks(userField(), "bob");
        QVERIFY(!loginButton()->isEnabled());
        QTest::keyClicks(passwordField(), "B");
        QVERIFY(loginButton()->isEnabled());
        // Empties the field by keys, select all and then Backspace, so the button has to react to
        // an edit that removes text as it does to one that adds it.
        QTest::keyClick(userField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(userField(), Qt::Key_Backspace);
        QVERIFY(!loginButton()->isEnabled());
        // Return in the password field checks whatever the button's state.
        QTest::keyClicks(userField(), "bob");
        QTest::keyClicks(passwordField(), "ob-pass1");
        passwordField()->clear();
        QTest::keyClicks(passwordField(), "Bob-pass1");
        // Disabled by hand although both fields are filled, so that the log-in that follows can
        // come from Return alone and not through the button.
        loginButton()->setEnabled(false);
        QTest::keyClick(passwordField(), Qt::Key_Return);
        QTRY_VERIFY(window->mainPageWindow());
        QCOMPARE(shownAccountName(), QString("bob"));
        logoutFromMainPage();
        QVERIFY(!loginButton()->isEnabled());
        QVERIFY(userField()->text().isEmpty());
        QVERIFY(passwordField()->text().isEmpty());
    }

    // Keys typed at once land in a field, sent to the window as a keyboard
    // sends them: in the account field while it is empty, else in the
    // password field, whose refused text they replace.
    void typingStartsInTheFirstEmptyField_data()
    {
        QTest::addColumn<QString>("situation");
        // Follows from what the account field still holds. A refused or cancelled log-in leaves
        // the name there, so typing goes to the password; a fresh window, a log-out and a layout
        // change leave it empty, so typing goes to the account.
        QTest::addColumn<bool>("inPassword");
        QTest::newRow("fresh window") << "fresh" << false;
        QTest::newRow("after a refused log-in") << "refused" << true;
        QTest::newRow("after a cancelled e-mail step") << "cancelled" << true;
        QTest::newRow("after a log-out") << "logout" << false;
        QTest::newRow("after a layout change") << "layout" << false;
    }
    void typingStartsInTheFirstEmptyField()
    {
        QFETCH(QString, situation);
        QFETCH(bool, inPassword);
        // The e-mail step comes only while the first administrator is alone.
        if (situation != "cancelled")
            QVERIFY(LoginDb::addAccount("bob", "Bob-pass1", "bob@example.test", 1));
        openWindow();
        if (situation == "refused") {
            typeAndLogin("bob", "Bob-wrong");
            QVERIFY(errorLine()->isVisible());
        } else if (situation == "cancelled") {
            cancelEmailStep();
            typeAndLogin("qelvo", "qelvo");
            QTRY_VERIFY(watcher->steps.empty());
            QTRY_VERIFY(!ModalWatcher::visible<EmailSetting>());
            QVERIFY(!window->mainPageWindow());
        } else if (situation == "logout") {
            typeAndLogin("bob", "Bob-pass1");
            QTRY_VERIFY(window->mainPageWindow());
            logoutFromMainPage();
        } else if (situation == "layout") {
            QVERIFY(LoginDb::exec("UPDATE Account SET email = 'admin@example.test' WHERE userName = 'qelvo'"));
            typeAndLogin("qelvo", "qelvo");
            QTRY_VERIFY(window->mainPageWindow());
            changeLayout(720);
            QTRY_VERIFY(window->isVisible());
        }
        // As a window manager does when the window comes (back) to the front.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.data()));
        const QString account = userField()->text();
        // Sent to the native window and not to a widget, so Qt passes the keys to whatever has the
        // focus; that is the thing under test. After the refused log-in the field held Bob-wrong,
        // and the expected Typed1 instead of Bob-wrongTyped1 shows that the old text was selected
        // and replaced.
        for (const char c : QByteArray("Typed1"))
            QTest::keyClick(window->windowHandle(), c);
        if (inPassword) {
            QCOMPARE(passwordField()->text(), QString("Typed1"));
            QCOMPARE(userField()->text(), account);
        } else {
            QCOMPARE(userField()->text(), QString("Typed1"));
            QVERIFY(passwordField()->text().isEmpty());
        }
        if (situation == "layout") {
            // cleanup() does not touch appResolution, so the layout is put back here for the tests
            // that follow.
            appResolution = 1080;
            Util::writeSettingInt("Setting", "Resolution", 1080);
        }
    }

    void legacyPasswordLogsInAndIsUpgraded()
    {
        // A database of an older version keeps the password Base64-encoded.
        QVERIFY(LoginDb::addAccount("bob", "unused", "bob@example.test", 1));
        // Overwrites the hash that addAccount() stored, so the password in force is Old-pass7 and
        // not the one given above.
        QVERIFY(LoginDb::exec("UPDATE Account SET password = ? WHERE userName = 'bob'",
                              {QString::fromLatin1(QByteArray("Old-pass7").toBase64())}));
        openWindow();
        typeAndLogin("bob", "Old-pass7");
        QTRY_VERIFY(window->mainPageWindow());
        const QString stored = LoginDb::storedPassword("bob");
        QVERIFY2(AccountPassword::isHash(stored), qPrintable(stored));
        QVERIFY(AccountPassword::verify(stored, "Old-pass7"));
        // The second log-in runs against the hash written by the first, so it shows that the
        // upgraded value lets the same password in.
        logoutFromMainPage();
        typeAndLogin("bob", "Old-pass7");
        QTRY_VERIFY(window->mainPageWindow());
    }

    void emptyAccountTableGetsDefaultAccount()
    {
        QVERIFY(LoginDb::addAccount("bob", "Bob-pass1", "bob@example.test", 1));
        openWindow();
        typeAndLogin("bob", "Bob-pass1");
        QTRY_VERIFY(window->mainPageWindow());
        // All accounts vanish while an ordinary user is logged in.
        QVERIFY(LoginDb::exec("DELETE FROM Account"));
        // The log-out is what meets the empty table, and the default administrator has to be there
        // by the time the log-in window is back: one row, of type 0, where bob had type 1.
        logoutFromMainPage();
        QCOMPARE(LoginDb::value("SELECT COUNT(*) FROM Account").toInt(), 1);
        QCOMPARE(LoginDb::value("SELECT userName FROM Account").toString(), QString("qelvo"));
        QCOMPARE(LoginDb::value("SELECT type FROM Account").toInt(), 0);
        // The new account is alone and has no address, so the e-mail step comes up and must be
        // closed. The account stays current after that, as in
        // emailStepCancelledKeepsLoginWindow().
        cancelEmailStep();
        typeAndLogin("qelvo", "qelvo");
        QTRY_VERIFY(watcher->steps.empty());
        QVERIFY(window->currentAccountRecord());
        QCOMPARE(window->currentAccountRecord()->userName, QString("qelvo"));
    }

    void defaultAccountFromSettings()
    {
        Util::writeSettingString("Setting", "DefaultAdminName", "boss");
        Util::writeSettingString("Setting", "DefaultAdminPassword", "Boss-pass9");
        // init() has already set the database up with the usual default account. It is reset once
        // more now that the two settings are written, so that the account comes from them.
        LoginDb::reset();
        openWindow();
        answerEmailStep("boss@example.test", "boss@example.test");
        typeAndLogin("boss", "Boss-pass9");
        QTRY_VERIFY(window->mainPageWindow());
        QCOMPARE(LoginDb::value("SELECT email FROM Account").toString(), QString("boss@example.test"));
    }

    void logoutAndLoginAsAnother()
    {
        QVERIFY(LoginDb::addAccount("bob", "Bob-pass1", "bob@example.test", 1));
        QVERIFY(LoginDb::exec("UPDATE Account SET email = 'admin@example.test' WHERE userName = 'qelvo'"));
        // The counter runs on through the whole process, so the test compares with its value at
        // the start. It counts passes and not devices: tst_loginnames.cpp cleans two devices and
        // expects a rise of one as well.
        const int corrections = MainPageData::correctionCount();
        openWindow();
        // A stored device whose name holds a line break is corrected at the
        // first log-in of the run.
        DataHandler *model = TemplateUtil<DataHandler>::acquireInstantiate();
        PTZDevice device;
        device.cameraName = "Hall\nEast";
        device.cameraIP = "127.0.0.2";
        device.cameraModel = "BX-K100";
        QVERIFY(model->addDevice(device));
        // Pairs with the acquire above, so that the test does not keep the shared model alive
        // after the window has let go of it.
        TemplateUtil<DataHandler>::release(model);
        typeAndLogin("qelvo", "qelvo");
        QTRY_VERIFY(window->mainPageWindow());
        QCOMPARE(MainPageData::correctionCount(), corrections + 1);
        QCOMPARE(LoginDb::value("SELECT cameraName FROM Device").toString(), QString("HallEast"));
        QCOMPARE(capture.matching("label=[cameraName] Error content=[Hall\\nEast]").size(), 1);
        logoutFromMainPage();
        QVERIFY(!mainPageActive);
        QVERIFY(!window->currentAccountRecord());
        QCOMPARE(capture.matching("LOGOUT==[qelvo]").size(), 1);
        typeAndLogin("bob", "Bob-pass1", true);
        QTRY_VERIFY(window->mainPageWindow());
        QCOMPARE(shownAccountName(), QString("bob"));
        QCOMPARE(window->currentAccountRecord()->userName, QString("bob"));
        // Device records are corrected at the first log-in of a run only.
        QCOMPARE(MainPageData::correctionCount(), corrections + 1);
        QCOMPARE(capture.matching("correctDeviceDataAtLogin ; id=").size(), 1);
        // Closing the main page ends the program's window.
        window->mainPageWindow()->close();
        QTRY_VERIFY(!window->mainPageWindow());
        QTRY_VERIFY(!window->isVisible());
    }

    void closeQueuedWhileThePageShutsDown()
    {
        QVERIFY(LoginDb::exec("UPDATE Account SET email = 'admin@example.test'"));
        openWindow();
        typeAndLogin("qelvo", "qelvo");
        QTRY_VERIFY(window->mainPageWindow());
        DialogMainPage *page = window->mainPageWindow();
        // The page's shutdown handles events (audio inputs and threads end that
        // way); the close it announced is still queued then.
        connect(page, &QObject::destroyed, this, [] { QCoreApplication::processEvents(); });
        page->close();
        // Deleting the window deletes its page, whose destroyed signal runs the lambda above at
        // once, in the middle of that deletion. The queued close is delivered right there, and the
        // window has to bear it. Getting past this line is the real result of the test.
        closeWindow();
        QVERIFY(!window);
    }

    void layoutSwitchRebuildsWindow()
    {
        QVERIFY(LoginDb::exec("UPDATE Account SET email = 'admin@example.test'"));
        openWindow();
        QCOMPARE(window->minimumSize(), QSize(478, 639));
        QCOMPARE(child<QLabel>("labelLoginPic")->height(), 140);
        typeAndLogin("qelvo", "qelvo");
        QTRY_VERIFY(window->mainPageWindow());
        changeLayout(720);
        QTRY_VERIFY(window->isVisible());
        QVERIFY(!window->mainPageWindow());
        QCOMPARE(appResolution, 720);
        QCOMPARE(Util::readSettingInt("Setting", "Resolution", 0), 720);
        QCOMPARE(window->minimumSize(), QSize(289, 384));
        // Centred again with its new size, not left at the old window's corner.
        verifyCentred();
        // Waited for, as the picture gets its height when the new layout is applied, which may be
        // after the window is shown. The same picture is 140 high in the 1080 layout.
        QTRY_COMPARE(child<QLabel>("labelLoginPic")->height(), 85);
        QVERIFY(!loginButton()->isEnabled());
        typeAndLogin("qelvo", "qelvo");
        QTRY_VERIFY(window->mainPageWindow());
        changeLayout(1080);
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(appResolution, 1080);
        QCOMPARE(window->minimumSize(), QSize(478, 639));
        verifyCentred();
        // A new start reads the stored layout.
        closeWindow();
        // Written while no window exists, so the smaller minimum size below can come only from the
        // constructor reading the setting.
        Util::writeSettingInt("Setting", "Resolution", 720);
        openWindow();
        QCOMPARE(window->minimumSize(), QSize(289, 384));
        Util::writeSettingInt("Setting", "Resolution", 1080);
    }

    void consentQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("agreed");
        QTest::newRow("allow") << 90 << true;
        QTest::newRow("deny") << 91 << false;
        QTest::newRow("closed") << 0 << false;
    }
    void consentQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, agreed);
        // Consent is kept in the user's native settings and not in the file that clearSettings()
        // empties, so it is removed separately, before the test and again at its end. A leftover
        // consent would keep the question from being asked.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Braxel", "Vantiro")
            .remove("UserDataCollectAgree");
        clearSettings();
        QVERIFY(LoginDb::addAccount("bob", "Bob-pass1", "bob@example.test", 1));
        QVERIFY(LoginDb::exec("UPDATE Account SET email = 'admin@example.test' WHERE userName = 'qelvo'"));
        watcher->yesNoAnswer = answer;
        openWindow();
        // An ordinary user is never asked.
        typeAndLogin("bob", "Bob-pass1");
        QTRY_VERIFY(window->mainPageWindow());
        QVERIFY(watcher->questions.isEmpty());
        logoutFromMainPage();
        typeAndLogin("qelvo", "qelvo");
        QTRY_VERIFY(window->mainPageWindow());
        QCOMPARE(watcher->questions.size(), 1);
        QCOMPARE(watcher->questions.first().title, QString("User Data Collection"));
        QCOMPARE(watcher->questions.first().text, QString("Is user data collection allowed?"));
        // Closing the box counts as a refusal, like deny. The flag checked next drops to 0 for
        // whichever answer, so it records that the question was put and not what was said.
        QCOMPARE(GoogleAnalyticsManager::isUserDataCollectAgree(), agreed);
        QCOMPARE(Util::readSettingInt("GoogleAnalytics", "NeedShowHintDlg", 1), 0);
        // Asked once per settings file.
        logoutFromMainPage();
        typeAndLogin("qelvo", "qelvo");
        QTRY_VERIFY(window->mainPageWindow());
        QCOMPARE(watcher->questions.size(), 1);
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Braxel", "Vantiro")
            .remove("UserDataCollectAgree");
    }

    // An operator typing through the first log-in with Return: the question
    // opens with Deny chosen and marked (its edge in the boxes' focus colour),
    // so that what Return does shows; Return there denies, which stores no
    // consent, and the question is not asked again.
    void consentQuestionOpensOnDeny()
    {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Braxel", "Vantiro")
            .remove("UserDataCollectAgree");
        clearSettings();
        QVERIFY(LoginDb::exec("UPDATE Account SET email = 'admin@example.test' WHERE userName = 'qelvo'"));
        bool typed = false;
        QString focused;
        QColor edge;
        // The handler can be called several times while the box is open, hence the typed guard,
        // which is set before the key is sent because that key may let events run. It captures
        // locals by reference, so the test waits for the box to be gone before it returns.
        watcher->onQuestion = [&](DialogShowYesNoMessage *box) {
            // Keys go where a keyboard's go: to the active window's focus.
            if (typed || !box->isActiveWindow())
                return;
            QWidget *focus = box->focusWidget();
            focused = focus ? focus->objectName() : QString();
            if (focus) {
                // The middle of the button's top edge as the box draws it.
                const QPoint top = focus->mapTo(box, QPoint(focus->width() / 2, 0));
                edge = box->grab(QRect(top, QSize(1, 1))).toImage().pixelColor(0, 0);
            }
            typed = true;
            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
        };
        openWindow();
        typeAndLogin("qelvo", "qelvo", true);
        QTRY_VERIFY(window->mainPageWindow());
        QVERIFY(typed);
        QCOMPARE(watcher->questions.size(), 1);
        QCOMPARE(focused, QString("toolButtonCancel"));
        QCOMPARE(edge, QColor(0x05, 0x99, 0xff));
        QTRY_VERIFY(!ModalWatcher::visible<DialogShowYesNoMessage>());
        QVERIFY(!GoogleAnalyticsManager::isUserDataCollectAgree());
        // Looks for the key itself, since a consent stored as 0 would also read as not agreed.
        // Denying has to leave no entry at all.
        QVERIFY(!QSettings(QSettings::NativeFormat, QSettings::UserScope, "Braxel", "Vantiro")
                     .contains("UserDataCollectAgree"));
        QCOMPARE(Util::readSettingInt("GoogleAnalytics", "NeedShowHintDlg", 1), 0);
    }

    void consentGivenEarlierIsNotAsked()
    {
        // Makes the question due again, so that the stored consent is the one thing that can hold
        // it back. The flag must still end at 0, although nobody was asked.
        clearSettings();
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Braxel", "Vantiro")
            .setValue("UserDataCollectAgree", 1);
        QVERIFY(LoginDb::exec("UPDATE Account SET email = 'admin@example.test'"));
        openWindow();
        typeAndLogin("qelvo", "qelvo");
        QTRY_VERIFY(window->mainPageWindow());
        QVERIFY(watcher->questions.isEmpty());
        QCOMPARE(Util::readSettingInt("GoogleAnalytics", "NeedShowHintDlg", 1), 0);
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Braxel", "Vantiro")
            .remove("UserDataCollectAgree");
    }

    void forgotPasswordLinkOpensDialogAndReturns()
    {
        openWindow();
        QTest::keyClicks(userField(), "someone");
        bool seen = false;
        watcher->steps.push_back([&seen, this] {
            auto *dialog = ModalWatcher::visible<ForgotPassword>();
            if (!dialog)
                return false;
            // Read while the dialog is open, the one moment when the window is hidden and the
            // accessor returns this dialog. Both are undone by the close that follows.
            seen = !window->isVisible() && window->forgotPasswordWindow() == dialog;
            dialog->close();
            return true;
        });
        QTest::mouseClick(child<ClickableLabel>("labelFotgot"), Qt::LeftButton);
        QTRY_VERIFY(watcher->steps.empty());
        QTRY_VERIFY(!window->forgotPasswordWindow());
        QVERIFY(seen);
        QVERIFY(window->isVisible());
        // The log-in page was set up again.
        QTRY_VERIFY(userField() && userField()->text().isEmpty());
        QVERIFY(watcher->boxes.isEmpty());
    }

    void unopenedDatabaseIsShown()
    {
        // A file where the database folder belongs: the database cannot open.
        LoginDb::close();
        // Strips a trailing slash, on which the next steps depend. For a/db/ QFileInfo::path()
        // would give a/db, the folder itself; for a/db it gives the parent a, which must exist
        // before a file named db can be made in it.
        const QString folder = QDir::cleanPath(DBManager::databaseFolder());
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The later tests need the folder back, whatever happens here.
        const auto unblock = qScopeGuard([folder] { QFile::remove(folder); });
        openWindow();
        QVERIFY(!window->databaseUsable());
        QVERIFY(errorLine()->isVisible());
        QTRY_VERIFY2(errorLine()->text().contains("database cannot be opened"), qPrintable(errorLine()->text()));
        QVERIFY(!userField()->isEnabled());
        QVERIFY(!passwordField()->isEnabled());
        QVERIFY(!loginButton()->isEnabled());
        // A language change puts the form's own texts back: the failure stays said.
        QEvent languageChange(QEvent::LanguageChange);
        // sendEvent() delivers the event before it returns, so the form has already taken the
        // language change when the error line is looked at again.
        QCoreApplication::sendEvent(window.data(), &languageChange);
        QVERIFY(errorLine()->isVisible());
        QTRY_VERIFY2(errorLine()->text().contains("database cannot be opened"), qPrintable(errorLine()->text()));
        closeWindow();
    }

    void windowIsCentredAndClosesInOrder()
    {
        openWindow();
        QScreen *screen = QGuiApplication::primaryScreen();
        const QRect area = screen->availableGeometry();
        // Centred with the size of the first resize; showing may add a few pixels.
        QVERIFY(qAbs(window->x() - (area.left() + (area.width() - window->width()) / 2)) <= 4);
        QVERIFY(qAbs(window->y() - (area.top() + (area.height() - window->height()) / 2)) <= 4);
        QVERIFY(TemplateUtil<DataHandler>::exists());
        window->close();
        QVERIFY(capture.matching("Vantiro::handleClose").size() >= 1);
        closeWindow();
        QVERIFY(!TemplateUtil<DataHandler>::exists());
        QVERIFY(!gaManager);
        QCOMPARE(capture.matching("FreeRtspThread cnt = 0").size(), 1);
    }

    // The window owns the process's one NDI handler; the handler's quit
    // announcement ends the program, and the destructor closes the handler
    // before deleting it.
    void ndiServiceQuitEndsTheProgram()
    {
        QVERIFY(LoginDb::exec("UPDATE Account SET email = 'admin@example.test'"));
        // Lumavex's link server, played by the double: its quit notice (type
        // 19) on the command connection ends the program.
        NdiServiceDouble service(NdiLinkEndpoint::serverPath());
        // The double listens before the window opens, so the server is there when the new handler
        // looks for it.
        QVERIFY(service.listen());
        openWindow();
        QVERIFY(ndiHandler);
        QVERIFY(!ndiHandler->isClosing());
        typeAndLogin("qelvo", "qelvo");
        QTRY_VERIFY(window->mainPageWindow());
        // The hello shows that the command connection is up. A quit notice sent before that would
        // have no connection to travel on.
        QTRY_COMPARE_WITH_TIMEOUT(service.hellos(NdiCommandConnection), 1, 15000);
        QVERIFY(service.send(NdiCommandConnection, {NdiSocketMessage(9999, Control_App_Quit, "quit")}));
        QTRY_VERIFY(!window->mainPageWindow());
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(!capture.matching("Vantiro::handleClose").isEmpty());
        closeWindow();
        QVERIFY(!ndiHandler);
        QStringList order;
        for (const TestLogCapture::Line &line : capture.lines()) {
            const QString name = line.text.section(' ', 0, 0);
            if (name == "NDIHandler::NDIHandler" || name == "NDIHandler::readyToClose" ||
                name == "NDIHandler::~NDIHandler")
                order << name;
        }
        // The destructor logs its steps under its one name.
        order.removeDuplicates();
        QCOMPARE(order, (QStringList{"NDIHandler::NDIHandler", "NDIHandler::readyToClose",
                                     "NDIHandler::~NDIHandler"}));
        // A later window of the same process gets a handler of its own.
        openWindow();
        QVERIFY(ndiHandler);
    }

    // The destructor waits for the live view's stream-freeing threads, and
    // gives up after its last step when they do not end.
    void closeWaitsForStreamFreeing_data()
    {
        QTest::addColumn<int>("endAfterMs");
        QTest::addColumn<bool>("givesUp");
        QTest::newRow("threads end") << 60 << false;
        QTest::newRow("threads never end") << -1 << true;
    }
    void closeWaitsForStreamFreeing()
    {
        QFETCH(int, endAfterMs);
        QFETCH(bool, givesUp);
        const Vantiro::Timeouts saved = Vantiro::timeouts();
        Vantiro::Timeouts quick = saved;
        quick.streamFreeStepMs = 20;
        // Four steps of 20 ms give up after about 80 ms. A thousand steps allow some 20 s, far
        // more than the 60 ms after which the other row sets the count to zero, so that row cannot
        // run into the limit.
        quick.streamFreeSteps = givesUp ? 4 : 1000;
        Vantiro::setTimeouts(quick);
        openWindow();
        freeRtspThreadCnt = 1;
        if (endAfterMs >= 0)
            QTimer::singleShot(endAfterMs, [] { freeRtspThreadCnt = 0; });
        closeWindow();
        // The count is saved for the checks and then cleared, or the next window's close would
        // wait too. The timeouts are put back before the first check as well, since a failing
        // check leaves the function at once.
        const int left = freeRtspThreadCnt;
        freeRtspThreadCnt = 0;
        Vantiro::setTimeouts(saved);
        QVERIFY(!capture.matching("wait to free FreeRtspThread cnt = 1").isEmpty());
        // The number in this message is the step of the wait and not the count of threads: with
        // four steps it reaches 4 and no line with 5 may follow. The messages that begin with a
        // semicolon give the threads left, 1 after giving up and 0 otherwise.
        const QString forced = "wait to free FreeRtspThread cnt = 4, force to break while";
        if (givesUp) {
            QCOMPARE(capture.matching(forced).size(), 1);
            QCOMPARE(capture.levelOf(forced), 2);
            QCOMPARE(capture.matching("wait to free FreeRtspThread cnt = 5").size(), 0);
            QCOMPARE(capture.matching("; FreeRtspThread cnt = 1").size(), 1);
            QCOMPARE(left, 1);
        } else {
            QCOMPARE(capture.matching("force to break while").size(), 0);
            QCOMPARE(capture.matching("; FreeRtspThread cnt = 0").size(), 1);
            QCOMPARE(left, 0);
        }
    }

    // The main page brings up the CGI front end at log-in, requests reach a
    // camera while an operator is logged in, and log-out clears the flag that
    // gates ordinary requests and lets the front end go.
    void mainPageRunsTheCgiFrontEnd()
    {
        QVERIFY(LoginDb::exec("UPDATE Account SET email = 'admin@example.test'"));
        CameraConfig config = CameraConfig::forModel("BX-H400", 2);
        config.fallbackPort = false;
        SimCamera camera(config);
        QString error;
        QVERIFY2(camera.start(&error), qPrintable(error));
        PTZDevice device;
        device.did = 2;
        device.cameraIP = camera.http()->address().toString();
        device.port = QString::number(camera.http()->port());
        device.loginAccount = config.account;
        device.password = config.password;
        device.cameraModel = config.model;
        device.status = 1;

        openWindow();
        QVERIFY(!TemplateUtil<CgiUtil>::exists());
        typeAndLogin("qelvo", "qelvo");
        QTRY_VERIFY(window->mainPageWindow());
        QVERIFY(mainPageActive);
        QVERIFY(TemplateUtil<CgiUtil>::exists());
        // Takes a share in the front end that the main page has already brought up. It has to be
        // given back before the log-out, or the last exists() check would find it kept alive by
        // the test itself.
        CgiUtil *cgi = TemplateUtil<CgiUtil>::acquireInstantiate();
        QSignalSpy answers(cgi, &CgiUtil::replyFrameRateInfo);
        cgi->sendCgiRequest(CGI_GET_FRAME_RATE, device, false);
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 10000);
        QCOMPARE(camera.http()->requestCount(), 1);

        // Nothing holds the front end's busy lock, so log-out does not wait.
        QVERIFY(!window->mainPageWindow()->logoutProcess());
        QVERIFY(!mainPageActive);
        TemplateUtil<CgiUtil>::release(cgi);
        logoutFromMainPage();
        QVERIFY(!TemplateUtil<CgiUtil>::exists());
        // Still the one request from before: neither the log-out nor the end of the front end sent
        // the camera another.
        QCOMPARE(camera.http()->requestCount(), 1);
    }
};

QTEST_MAIN(TstLoginWindow)
#include "tst_loginwindow.moc"
