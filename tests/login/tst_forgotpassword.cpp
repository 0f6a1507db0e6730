// The forgotten-password dialog against the mail-relay double over TLS on
// loopback, with the data model's live account list and a real database file.
#include "LoginTestKit.h"
#include "TestCertificate.h"
#include <HeldKey.h>
#include <TestLogCapture.h>

#include <AppGlobals.h>
#include <DataHandler.h>
#include <ForgotPassword.h>
#include <MailRelayDouble.h>
#include <NotifyTls.h>
#include <SendEmail.h>
#include <TemplateUtil.h>

#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

// Drives a ForgotPassword dialog the way a user would and compares four places afterwards: the
// dialog's state, the message boxes noted by the watcher, the mails the relay received, and the
// password in database and model. Each test gets a fresh relay, database file, model and watcher
// from init(), and cleanup() takes them down in dependency order. The dialog works on the model's
// own account list, so what it changes there can be read back through account(). Relay answers and
// boxes arrive through the event loop, which is why many checks retry instead of comparing once.
class TstForgotPassword : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    TestCertificate cert;
    QScopedPointer<MailRelayDouble> relay;
    QScopedPointer<ModalWatcher> watcher;
    // Owned by the fixture: created in init() and deleted in cleanup() after the dialog and the
    // model that were given it.
    DBManager *db = nullptr;
    DataHandler *model = nullptr;
    QScopedPointer<ForgotPassword> dialog;

    QList<PTZAccount> *accounts() { return model->getPTZAccountListPtr(); }
    // Returns a copy, so a password saved before a step stays as it was while the live list
    // changes. An unknown user gives a default-constructed account rather than a failure.
    PTZAccount account(const QString &user)
    {
        for (const PTZAccount &a : *accounts())
            if (a.userName == user)
                return a;
        return PTZAccount();
    }
    // Uses show() rather than exec(), so control returns to the test. The list and the database
    // manager are set before any input can need them.
    void openDialog()
    {
        dialog.reset(new ForgotPassword);
        dialog->setAccountList(accounts());
        dialog->setDBManager(db);
        dialog->show();
    }
    // click() runs the connected slots before it returns, and does nothing on a disabled button.
    // Call it only while the input is enabled, or no attempt starts.
    void enter(const QString &mail)
    {
        auto *field = dialog->findChild<QLineEdit *>("lineEditForgetMail");
        field->setText(mail);
        dialog->findChild<QToolButton *>("toolButtonOK")->click();
    }
    bool inputEnabled() const
    {
        return dialog->findChild<QLineEdit *>("lineEditForgetMail")->isEnabled() &&
               dialog->findChild<QToolButton *>("toolButtonOK")->isEnabled();
    }

private slots:
    void initTestCase()
    {
        // Comes first because it lowers the hash iterations to 1000, which the accounts added in
        // init() then use.
        prepareLoginTests();
        // The same address the relay listens on in init(). The certificate has to match the host
        // of the relay URL for the TLS handshake to pass.
        QVERIFY(cert.create(QStringLiteral("127.0.0.2")));
        NotifyTls::setExtraCaCertificates({cert.certificate()});
        capture.attach();
    }
    void cleanupTestCase() { capture.detach(); }
    // Qt Test runs this before each data row too, so no row sees the accounts, mails or boxes of
    // the one before.
    void init()
    {
        // Set again each time because some tests change this default to 2000 or 3000 ms.
        SendEmail::setDefaultTransferTimeoutMs(5000);
        relay.reset(new MailRelayDouble);
        QString error;
        QVERIFY2(relay->setTls(cert.certificateFile(), cert.keyFile(), &error), qPrintable(error));
        // Port 0 lets the system pick a free port, so the URL written to the settings below can be
        // read only after listen() has succeeded.
        QVERIFY2(relay->listen(QHostAddress(QStringLiteral("127.0.0.2")), 0, &error), qPrintable(error));
        Util::writeSettingString("SystemNotification", "MailRelayUrl", relay->baseUrl());

        LoginDb::reset();
        // The accounts must be in the file before initData() below loads the model. The order of
        // ben and cid matters as well: they share an address, and one test expects ben to be the
        // one found.
        QVERIFY(LoginDb::addAccount("ann", "Ann-pass1", "ann@example.test", 1));
        QVERIFY(LoginDb::addAccount("ben", "Ben-pass1", "shared@example.test", 1));
        QVERIFY(LoginDb::addAccount("cid", "Cid-pass1", "shared@example.test", 1));
        // Opened after reset(), which deletes the database file and makes a new one.
        db = new DBManager;
        model = TemplateUtil<DataHandler>::acquireInstantiate();
        model->initData(db);
        watcher.reset(new ModalWatcher);
        // Drops what the setup logged, so the tests that count matching lines see their own lines
        // alone.
        capture.clear();
    }
    void cleanup()
    {
        // Goes first, since it holds pointers to the model's account list and to the database
        // manager, both released below.
        dialog.reset();
        watcher.reset();
        QTest::qWait(20); // deferred deletes of senders
        TemplateUtil<DataHandler>::release(model);
        // Read before the delete because the name is needed afterwards: Qt wants a connection
        // removed only once nothing uses it any more.
        const QString connection = db->connectionName();
        delete db;
        db = nullptr;
        QSqlDatabase::removeDatabase(connection);
        LoginDb::close();
        relay.reset();
        // A global that the 720 rows change. Without this, later tests would open their dialogs in
        // the wrong layout.
        appResolution = 1080;
    }

    void relayAcceptsNewPasswordStored()
    {
        const QString oldStored = LoginDb::storedPassword("ann");
        openDialog();
        QCOMPARE(dialog->state(), int(ForgotPassword::StateIdle));
        enter("ann@example.test");
        // Checked straight after the click, before the event loop can deliver the relay's answer,
        // so this sees the dialog while it is still sending.
        QVERIFY(!inputEnabled());
        QVERIFY(dialog->statusText().contains("Sending E-Mail ..."));
        QTRY_COMPARE(dialog->state(), int(ForgotPassword::StateSent));
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(watcher->boxTexts(), QStringList{"Your password has been sent."});
        QCOMPARE(watcher->boxes.first().title, QString("Notification"));

        QCOMPARE(relay->mails().size(), 1);
        const QJsonObject mail = relay->mails().first();
        QCOMPARE(mail.value("recipient").toString(), QString("ann@example.test"));
        const QString mailed = mail.value("randomPass").toString();
        QVERIFY2(QRegularExpression("^[A-Za-z0-9]{8}$").match(mailed).hasMatch(), qPrintable(mailed));

        // Stored hashed; the mailed password works, the old one no longer.
        const QString stored = LoginDb::storedPassword("ann");
        QVERIFY(stored != oldStored);
        QVERIFY(AccountPassword::isHash(stored));
        QVERIFY(AccountPassword::verify(stored, mailed));
        QVERIFY(!AccountPassword::verify(stored, "Ann-pass1"));
        // The model's record holds the stored form, never the clear password.
        QCOMPARE(account("ann").password, stored);
        // The new password reached no log line.
        for (const auto &line : capture.lines())
            QVERIFY2(!line.text.contains(mailed), qPrintable(line.text));
        QCOMPARE(capture.matching("forgot password and updateAccount successful").size(), 1);
    }

    void relayRefusesOrIsSilent_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("refused") << int(MailRelayDouble::Fail);
        QTest::newRow("no answer") << int(MailRelayDouble::Silent);
    }
    void relayRefusesOrIsSilent()
    {
        QFETCH(int, mode);
        // The data column holds a plain int, which QFETCH can carry without registering the enum
        // as a metatype.
        relay->setMode(MailRelayDouble::Mode(mode));
        // A refusing relay answers at once; only the silent one needs the
        // time-out, long enough that the mail reaches it on a loaded machine.
        if (mode == MailRelayDouble::Silent)
            SendEmail::setDefaultTransferTimeoutMs(2000);
        const QString oldStored = LoginDb::storedPassword("ann");
        const QString oldMemory = account("ann").password;
        openDialog();
        enter("ann@example.test");
        // The silent row fails only after its 2000 ms time-out. The 10000 ms limit leaves room for
        // a slow machine beyond the 5 seconds QTRY_COMPARE allows by default.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->state(), int(ForgotPassword::StateSendFail), 10000);
        QTRY_COMPARE(watcher->boxTexts(), QStringList{"Send E-Mail Fail."});
        QCOMPARE(watcher->boxes.first().title, QString("Error"));
        // Proves that the mail did reach the relay, so the failure comes from its refusal or
        // silence and not from a connection that never worked.
        QVERIFY(relay->waitForMails(1, 1000));
        // Nothing stored, nothing changed in memory; a new attempt is possible.
        QCOMPARE(LoginDb::storedPassword("ann"), oldStored);
        QCOMPARE(account("ann").password, oldMemory);
        QTRY_VERIFY(inputEnabled());
        QCOMPARE(dialog->statusText(), QString("Enter your e-mail to get a your password"));
        QVERIFY(dialog->isVisible());
        QCOMPARE(capture.matching("getSendFail").size(), 1);

        // Second attempt in the same dialog. The relay has kept the mail of the first one, so the
        // new password is read from last(), not first().
        relay->setMode(MailRelayDouble::Accept);
        enter("ann@example.test");
        QTRY_COMPARE(dialog->state(), int(ForgotPassword::StateSent));
        const QString mailed = relay->mails().last().value("randomPass").toString();
        QVERIFY(AccountPassword::verify(LoginDb::storedPassword("ann"), mailed));
    }

    // A relay setting that cannot be used: nothing is sent, the box says
    // which setting of which file to fix, whole in either layout.
    void unusableRelaySettingIsNamed_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("why");
        // %1 stands for the path of the settings file; the test fills it in with arg(), as the
        // path is known only at run time.
        const QString unset = QStringLiteral("No mail relay is set. While Vantiro is not running, enter its "
                                             "https address as MailRelayUrl in the [SystemNotification] "
                                             "section of %1.");
        const QString invalid =
            QStringLiteral("MailRelayUrl in the [SystemNotification] section of %1 is not a "
                           "valid https address. Correct it while Vantiro is not running.");
        QTest::newRow("not set") << 1080 << QString() << unset;
        QTest::newRow("not set, 720") << 720 << QString() << unset;
        QTest::newRow("blanks") << 1080 << "   " << unset;
        QTest::newRow("plain http, 720") << 720 << "http://127.0.0.2:8080" << invalid;
        QTest::newRow("no host") << 1080 << "https://" << invalid;
    }
    void unusableRelaySettingIsNamed()
    {
        QFETCH(int, resolution);
        QFETCH(QString, setting);
        QFETCH(QString, why);
        // Set before openDialog(), so that the dialog and its later box are built for this layout.
        appResolution = resolution;
        // Replaces the working URL that init() wrote. The relay keeps listening, so the request
        // count of 0 at the end shows that nothing was sent to it.
        Util::writeSettingString("SystemNotification", "MailRelayUrl", setting);
        openDialog();
        enter("ann@example.test");
        QTRY_COMPARE(dialog->state(), int(ForgotPassword::StateSendFail));
        QTRY_COMPARE(watcher->boxTexts(),
                     QStringList{QStringLiteral("Send E-Mail Fail.\n") + why.arg(Util::getSystemSettingPath())});
        QCOMPARE(watcher->boxes.first().title, QString("Error"));
        // The watcher measured the message label against its scroll area: true means that the
        // wrapped text is no higher than the visible part.
        QVERIFY(watcher->boxes.first().whole);
        QTRY_VERIFY(inputEnabled());
        QCOMPARE(relay->requestCount(), 0);
    }

    void addressChecks_data()
    {
        QTest::addColumn<QString>("mail");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("message");
        QTest::newRow("not an address")
            << "ann-at-example" << int(ForgotPassword::StateBadAddress) << "Error E-Mail format.";
        QTest::newRow("empty") << "" << int(ForgotPassword::StateBadAddress) << "Error E-Mail format.";
        QTest::newRow("unknown") << "nobody@example.test" << int(ForgotPassword::StateNoAccount)
                                 << "No such E-Mail.";
        QTest::newRow("case differs")
            << "Ann@example.test" << int(ForgotPassword::StateNoAccount) << "No such E-Mail.";
    }
    void addressChecks()
    {
        QFETCH(QString, mail);
        QFETCH(int, state);
        QFETCH(QString, message);
        openDialog();
        enter(mail);
        // No retry here: the address is judged inside the click, so state and box must be settled
        // once enter() returns.
        QCOMPARE(dialog->state(), state);
        QCOMPARE(watcher->boxTexts(), QStringList{message});
        QCOMPARE(watcher->boxes.first().title, QString("Error"));
        QVERIFY(inputEnabled());
        QVERIFY(!dialog->currentSender());
        // Gives a request sent by mistake time to reach the relay; a count taken at once could be
        // 0 merely because it was too early.
        QTest::qWait(50);
        QCOMPARE(relay->requestCount(), 0);
    }

    void sharedAddressChangesFirstAccountOnly()
    {
        const QString cidStored = LoginDb::storedPassword("cid");
        openDialog();
        enter("shared@example.test");
        QTRY_COMPARE(dialog->state(), int(ForgotPassword::StateSent));
        const QString mailed = relay->mails().first().value("randomPass").toString();
        QVERIFY(AccountPassword::verify(LoginDb::storedPassword("ben"), mailed));
        QCOMPARE(LoginDb::storedPassword("cid"), cidStored);
    }

    void storeFailureKeepsOldPassword()
    {
        const QString oldMemory = account("ann").password;
        // The account is still in memory, but its table is gone: the mail goes
        // out and the store fails.
        QVERIFY(LoginDb::exec("DROP TABLE Account"));
        // Closes the test's own connection, which exec() left open, so that the dialog's store
        // meets the missing table and not a file held by the test.
        LoginDb::close();
        openDialog();
        enter("ann@example.test");
        // This state lies behind a mail the relay accepted: the dialog sends first and stores
        // afterwards.
        QTRY_COMPARE(dialog->state(), int(ForgotPassword::StateStoreFail));
        QVERIFY(relay->waitForMails(1, 1000));
        QTRY_COMPARE(watcher->boxTexts(), QStringList{"Update password to database Fail!"});
        // Memory must not run ahead of the database: the record in the model changes only when the
        // store succeeded.
        QCOMPARE(account("ann").password, oldMemory);
        QVERIFY(dialog->isVisible());
        QTRY_VERIFY(inputEnabled());
        QCOMPARE(capture.matching("forgot password but updateAccount Fail").size(), 1);
    }

    void closingWhileSendingWaitsForAnswer()
    {
        relay->setMode(MailRelayDouble::Silent);
        SendEmail::setDefaultTransferTimeoutMs(3000);
        openDialog();
        enter("ann@example.test");
        // Waits until the relay holds the mail, so the request is certainly in flight when the
        // closing attempts below are made.
        QVERIFY(relay->waitForMails(1, 5000));
        QVERIFY(dialog->currentSender() && dialog->currentSender()->isSending());
        dialog->close();
        QVERIFY(dialog->isVisible());
        // Escape reaches a QDialog through reject(), not through close(), so both ways out have to
        // be refused while sending.
        QTest::keyClick(dialog.data(), Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        // The relay's time-out ends the wait in the failure state; then it closes.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->state(), int(ForgotPassword::StateSendFail), 10000);
        QTRY_VERIFY(inputEnabled());
        dialog->close();
        QVERIFY(!dialog->isVisible());
    }

    // Keys typed as soon as the dialog is up land in its address field, and
    // Return is its OK button. After a refused address the field has the
    // focus again and typing replaces the address.
    void keyboardOnly()
    {
        // The box is closed by Return as well, so the whole run needs no mouse.
        watcher->boxClose = ModalWatcher::Close::ReturnKey;
        openDialog();
        // Keys go to whatever has the window's focus and the test sets none, so the text can
        // arrive in the field only if the dialog focused it itself.
        QVERIFY(typeAsKeyboard(dialog.data(), "nobody@example.test"));
        QCOMPARE(dialog->findChild<QLineEdit *>("lineEditForgetMail")->text(), QString("nobody@example.test"));
        pressReturn(dialog.data());
        QCOMPARE(dialog->state(), int(ForgotPassword::StateNoAccount));
        QCOMPARE(watcher->boxTexts(), QStringList{"No such E-Mail."});
        QCOMPARE(watcher->boxes.first().parent, QString("ForgotPassword"));
        QVERIFY(typeAsKeyboard(dialog.data(), "ann@example.test"));
        QCOMPARE(dialog->findChild<QLineEdit *>("lineEditForgetMail")->text(), QString("ann@example.test"));
        pressReturn(dialog.data());
        QTRY_COMPARE(dialog->state(), int(ForgotPassword::StateSent));
        QCOMPARE(relay->mails().size(), 1);
        QCOMPARE(relay->mails().first().value("recipient").toString(), QString("ann@example.test"));
    }

    // Return held on OK, reached by Tab: one mail request however long the
    // key stays down. The repeats reach the failure box once it opens, and
    // the dialog again if it closed; none of them acts.
    void heldReturnOnOkSendsOnce_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::newRow("1080") << 1080;
        QTest::newRow("720") << 720;
    }
    void heldReturnOnOkSendsOnce()
    {
        QFETCH(int, resolution);
        appResolution = resolution;
        relay->setMode(MailRelayDouble::Fail);
        // Keeps the failure box open, so that the key repeats have a box to arrive at.
        watcher->holdBoxes = true;
        openDialog();
        QVERIFY(typeAsKeyboard(dialog.data(), "ann@example.test"));
        // At most six Tabs, stopping on the OK button. The bound keeps the loop finite if Tab
        // never gets there, and the comparison below then names the widget that has the focus.
        for (int i = 0; i < 6 && dialog->focusWidget() &&
                        dialog->focusWidget()->objectName() != QLatin1String("toolButtonOK");
             ++i)
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Tab);
        QCOMPARE(dialog->focusWidget() ? dialog->focusWidget()->objectName() : QString(),
                 QString("toolButtonOK"));
        // -1 means the box has not been seen yet; afterwards it keeps the repeat count at which
        // the box appeared.
        int repeatsAtBox = -1;
        // Decides when the key goes up: ten repeats after the box was first seen, for example at
        // 17 if it appeared at 7. The lambda refers to held itself, so it may use it only once the
        // constructor has finished.
        HeldKey held(dialog.data(), Qt::Key_Return, [&] {
            if (repeatsAtBox < 0 && ModalWatcher::visible<DialogShowMessage>())
                repeatsAtBox = held.repeats();
            const bool done = repeatsAtBox >= 0 && held.repeats() >= repeatsAtBox + 10;
            // The key is up: the operator closes the box.
            if (done)
                watcher->holdBoxes = false;
            return done;
        });
        QTRY_VERIFY_WITH_TIMEOUT(held.isReleased(), 20000);
        // With holdBoxes cleared, the watcher closes the box on its next tick, which comes from a
        // 10 ms timer.
        QTRY_VERIFY(!ModalWatcher::visible<DialogShowMessage>());
        QTRY_VERIFY(inputEnabled());
        QCOMPARE(dialog->state(), int(ForgotPassword::StateSendFail));
        QCOMPARE(relay->requestCount(), 1);
        // The watcher notes a held box once, so a second entry would mean a second box.
        QCOMPARE(watcher->boxTexts(), QStringList{"Send E-Mail Fail."});
        QCOMPARE(capture.matching("Sending E-Mail ... email").size(), 1);
    }

    void closingIdleDialogIsCancel()
    {
        openDialog();
        dialog->close();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->state(), int(ForgotPassword::StateCancelled));
        QVERIFY(watcher->boxes.isEmpty());
    }

    void sendingAnimation()
    {
        // A silent relay keeps the dialog in its sending state for the whole test; cleanup() then
        // destroys it with the request still open.
        relay->setMode(MailRelayDouble::Silent);
        SendEmail::setDefaultTransferTimeoutMs(5000);
        openDialog();
        enter("ann@example.test");
        QVERIFY(relay->waitForMails(1, 5000));
        QStringList seen;
        for (int i = 0; i < 7; ++i) {
            // Called by hand in a loop that processes no events, so no timer can add a step in
            // between. The texts go from no dots to four and start over: call 6 shows the same as
            // call 1.
            dialog->updateUI();
            seen << dialog->statusText();
        }
        QCOMPARE(seen,
                 (QStringList{"Sending E-Mail", "Sending E-Mail.", "Sending E-Mail..", "Sending E-Mail...",
                              "Sending E-Mail....", "Sending E-Mail", "Sending E-Mail."}));
    }

    void randomPasswords()
    {
        openDialog();
        QSet<QString> distinct;
        const QRegularExpression shape("^[A-Za-z0-9]{8}$");
        for (int i = 0; i < 200; ++i) {
            const QString password = dialog->getRandomString();
            QVERIFY2(shape.match(password).hasMatch(), qPrintable(password));
            distinct.insert(password);
        }
        // Drawn from the system's generator: no repeats within the same millisecond.
        QCOMPARE(distinct.size(), 200);
    }
};

QTEST_MAIN(TstForgotPassword)
#include "tst_forgotpassword.moc"
