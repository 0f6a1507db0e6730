// The log-in window's detours inside the program's own event loop, where
// closing the last visible window ends the program: the forgotten-password
// dialog and its boxes, the first log-in's e-mail step, log-out and a layout
// change. None of them may close the program's last window; each ends with the
// log-in window (or the main page) on screen and the event loop still running.
// Also the e-mail step by keyboard alone, and Return on the buttons reached by Tab.
#include "LoginTestKit.h"
#include <TestLogCapture.h>

#include <AppGlobals.h>
#include <ClickableLabel.h>
#include <DialogMainPage.h>
#include <EmailSetting.h>
#include <ForgotPassword.h>
#include <StackedWidgetSetup.h>

#include <QLineEdit>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {
// exec() result of a run that ended as the test asked.
constexpr int Finished = 77;
// Bound of one run; a run that reaches it has hung (it does not measure).
constexpr int RunBoundMs = 60000;
} // namespace

class TstLoginDetours : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    QScopedPointer<ModalWatcher> watcher;
    QScopedPointer<Vantiro> window;

    template<typename T> T *child(const char *name) const
    {
        return window->centralWidget()->findChild<T *>(QLatin1String(name));
    }
    void typeAndLogin(const QString &user, const QString &password)
    {
        child<QLineEdit>("lineEditUserName")->setText(user);
        child<QLineEdit>("lineEditPassword")->setText(password);
        child<QToolButton>("toolButtonLogin")->setEnabled(true);
        QTest::mouseClick(child<QToolButton>("toolButtonLogin"), Qt::LeftButton);
    }
    // Presses Tab until the named widget has the focus (a few stops at most);
    // the name of the one that has it then.
    static QString tabTo(QWidget *window, const char *name)
    {
        for (int i = 0; i < 6 && !(window->focusWidget() && window->focusWidget()->objectName() == name); ++i)
            QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        return window->focusWidget() ? window->focusWidget()->objectName() : QString();
    }
    // Whether the button shows the focus mark: its edge is white (else the
    // button's blue, which fills its transparent edge).
    static bool showsFocusMark(QWidget *window, const char *name)
    {
        auto *button = window->findChild<QToolButton *>(QLatin1String(name));
        if (!button)
            return false;
        const QImage picture = button->grab().toImage();
        return picture.pixelColor(picture.width() / 2, 0) == QColor(Qt::white) &&
               picture.pixelColor(0, picture.height() / 2) == QColor(Qt::white);
    }
    // Whether the link shows the focus: a white edge around its text.
    static bool showsFocusEdge(QWidget *link)
    {
        const QImage picture = link->grab().toImage();
        return picture.pixelColor(picture.width() / 2, 0) == QColor(Qt::white) &&
               picture.pixelColor(0, picture.height() / 2) == QColor(Qt::white);
    }
    void openForgotPassword() { QTest::mouseClick(child<ClickableLabel>("labelFotgot"), Qt::LeftButton); }
    static void clearSettings()
    {
        QSettings settings(Util::getSystemSettingPath(), QSettings::IniFormat);
        settings.clear();
        settings.sync();
    }

    // Runs the program's event loop from the start of the scenario (a step
    // queued before) until a last step ends it with Finished. Returns what
    // exec() returned; lastWindowClosed counts the emissions meanwhile.
    int runProgramLoop(int &lastWindowClosed)
    {
        QSignalSpy closed(qApp, &QGuiApplication::lastWindowClosed);
        watcher->steps.push_back([this] {
            // The scenario is over when the log-in window or the main page
            // is up again and no dialog of the detour is left.
            if (ModalWatcher::visible<ForgotPassword>() || ModalWatcher::visible<EmailSetting>())
                return false;
            if (!window->isVisible() && !(window->mainPageWindow() && window->mainPageWindow()->isVisible()))
                return false;
            QCoreApplication::exit(Finished);
            return true;
        });
        QTimer bound;
        bound.setSingleShot(true);
        connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
        bound.start(RunBoundMs);
        const int result = QCoreApplication::exec();
        lastWindowClosed = closed.count();
        return result;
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
        clearSettings();
        LoginDb::reset();
        Util::writeSettingInt("GoogleAnalytics", "NeedShowHintDlg", 0);
        watcher.reset(new ModalWatcher);
        capture.clear();
        window.reset(new Vantiro);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    }
    void cleanup()
    {
        window.reset();
        appLogClosed = false;
        watcher.reset();
        LoginDb::close();
        appResolution = 1080;
    }

    // Each error box of the forgotten-password dialog, closed as an operator
    // closes it, then the dialog itself: the log-in window comes back and the
    // program goes on.
    void forgotPasswordBoxesKeepTheProgram_data()
    {
        QTest::addColumn<QString>("mail");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("boxClose");
        QTest::addColumn<bool>("escapeDialog");
        const int ok = int(ModalWatcher::Close::OkButton);
        const int escape = int(ModalWatcher::Close::EscapeKey);
        const int enter = int(ModalWatcher::Close::ReturnKey);
        QTest::newRow("bad format, OK") << "" << "Error E-Mail format." << ok << false;
        QTest::newRow("bad format, Escape") << "not-an-address" << "Error E-Mail format." << escape << true;
        QTest::newRow("bad format, Return") << "" << "Error E-Mail format." << enter << false;
        // Without a relay the box names the setting that is missing.
        const QString noRelay =
            QStringLiteral("Send E-Mail Fail.\nNo mail relay is set. While Vantiro is not "
                           "running, enter its https address as MailRelayUrl in the "
                           "[SystemNotification] section of %1.")
                .arg(Util::getSystemSettingPath());
        QTest::newRow("no relay, OK") << "admin@example.test" << noRelay << ok << false;
        QTest::newRow("no relay, Escape") << "admin@example.test" << noRelay << escape << true;
        QTest::newRow("unknown address, OK") << "nobody@example.test" << "No such E-Mail." << ok << true;
    }
    void forgotPasswordBoxesKeepTheProgram()
    {
        QFETCH(QString, mail);
        QFETCH(QString, message);
        QFETCH(int, boxClose);
        QFETCH(bool, escapeDialog);
        // No mail relay is configured in the test's settings.
        QVERIFY(LoginDb::exec("UPDATE Account SET email = 'admin@example.test'"));
        window->refreshAccountList();
        watcher->boxClose = ModalWatcher::Close(boxClose);
        bool hiddenMeanwhile = false;
        watcher->steps.push_back([&, mail] {
            auto *dialog = ModalWatcher::visible<ForgotPassword>();
            if (!dialog)
                return false;
            hiddenMeanwhile = !window->isVisible();
            dialog->findChild<QLineEdit *>("lineEditForgetMail")->setText(mail);
            dialog->findChild<QToolButton *>("toolButtonOK")->click();
            return true;
        });
        watcher->steps.push_back([&, escapeDialog] {
            auto *dialog = ModalWatcher::visible<ForgotPassword>();
            // After the answer the input is enabled again.
            if (!dialog || watcher->boxes.isEmpty() ||
                !dialog->findChild<QToolButton *>("toolButtonOK")->isEnabled())
                return false;
            if (escapeDialog)
                QTest::keyClick(dialog->findChild<QLineEdit *>("lineEditForgetMail"), Qt::Key_Escape);
            else
                dialog->close();
            return true;
        });
        QTimer::singleShot(0, this, [this] { openForgotPassword(); });
        int lastWindowClosed = -1;
        QCOMPARE(runProgramLoop(lastWindowClosed), Finished);
        QCOMPARE(watcher->boxTexts(), QStringList{message});
        QCOMPARE(watcher->boxes.first().parent, QString("ForgotPassword"));
        QVERIFY(hiddenMeanwhile);
        QCOMPARE(lastWindowClosed, 0);
        QVERIFY(window->isVisible());
        QVERIFY(!window->forgotPasswordWindow());
    }

    // The first log-in's e-mail step: a refused address, then the step is
    // closed; the operator stays at the log-in window.
    void emailStepBoxKeepsTheProgram()
    {
        watcher->boxClose = ModalWatcher::Close::EscapeKey;
        watcher->steps.push_back([] {
            auto *dialog = ModalWatcher::visible<EmailSetting>();
            if (!dialog)
                return false;
            dialog->findChild<QLineEdit *>("lineEditMail")->setText("not-an-address");
            dialog->findChild<QToolButton *>("toolButtonSave")->click();
            return true;
        });
        watcher->steps.push_back([this] {
            auto *dialog = ModalWatcher::visible<EmailSetting>();
            if (!dialog || watcher->boxes.isEmpty())
                return false;
            dialog->close();
            return true;
        });
        QTimer::singleShot(0, this, [this] { typeAndLogin("qelvo", "qelvo"); });
        int lastWindowClosed = -1;
        QCOMPARE(runProgramLoop(lastWindowClosed), Finished);
        QCOMPARE(watcher->boxTexts(), QStringList{"Error E-Mail format."});
        QCOMPARE(watcher->boxes.first().parent, QString("EmailSetting"));
        QCOMPARE(lastWindowClosed, 0);
        QVERIFY(window->isVisible());
        QVERIFY(!window->mainPageWindow());
    }

    // The e-mail step by keyboard alone: typing starts in the address field,
    // Return goes on to the confirmation and there saves; a confirmation that
    // differs is refused, and typed again it replaces the refused one.
    void emailStepByKeyboard()
    {
        watcher->boxClose = ModalWatcher::Close::ReturnKey;
        QStringList typed;
        watcher->steps.push_back([&typed] {
            auto *dialog = ModalWatcher::visible<EmailSetting>();
            if (!dialog)
                return false;
            auto *mail = dialog->findChild<QLineEdit *>("lineEditMail");
            auto *confirm = dialog->findChild<QLineEdit *>("lineEditMailConfirm");
            if (typeAsKeyboard(dialog, "admin@example.test")) {
                typed << mail->text();
                pressReturn(dialog);
            }
            if (typeAsKeyboard(dialog, "admin@example.tset")) {
                typed << confirm->text();
                pressReturn(dialog);
            }
            if (typeAsKeyboard(dialog, "admin@example.test")) {
                typed << confirm->text();
                pressReturn(dialog);
            }
            // Still open when the keys went astray: closed, so the check fails.
            if (dialog->isVisible())
                dialog->reject();
            return true;
        });
        typeAndLogin("qelvo", "qelvo");
        QTRY_VERIFY(window->mainPageWindow());
        QCOMPARE(typed, (QStringList{"admin@example.test", "admin@example.tset", "admin@example.test"}));
        QCOMPARE(watcher->boxTexts(), QStringList{"E-Mail is not matched."});
        QCOMPARE(watcher->boxes.first().parent, QString("EmailSetting"));
        QCOMPARE(LoginDb::value("SELECT email FROM Account WHERE userName = 'qelvo'").toString(),
                 QString("admin@example.test"));
    }

    // The log-in and the e-mail step by keyboard, with Tab onto each
    // window's button and Return there: the tool buttons show the focus and
    // take Return as a push button does.
    void buttonsTakeReturnAfterTab()
    {
        QStringList reached;
        QList<bool> marked; // before and after Tab onto the button
        watcher->steps.push_back([&reached, &marked] {
            auto *dialog = ModalWatcher::visible<EmailSetting>();
            if (!dialog || !typeAsKeyboard(dialog, "admin@example.test"))
                return false;
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Tab);
            typeAsKeyboard(dialog, "admin@example.test");
            marked << showsFocusMark(dialog, "toolButtonSave");
            reached << tabTo(dialog, "toolButtonSave");
            marked << showsFocusMark(dialog, "toolButtonSave");
            pressReturn(dialog);
            // Still open when Return did nothing: closed, so the check fails.
            if (dialog->isVisible())
                dialog->reject();
            return true;
        });
        QVERIFY(typeAsKeyboard(window.data(), "qelvo"));
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        QVERIFY(typeAsKeyboard(window.data(), "qelvo"));
        marked << showsFocusMark(window.data(), "toolButtonLogin");
        reached << tabTo(window.data(), "toolButtonLogin");
        marked << showsFocusMark(window.data(), "toolButtonLogin");
        pressReturn(window.data());
        QTRY_VERIFY(window->mainPageWindow());
        QCOMPARE(reached, (QStringList{"toolButtonLogin", "toolButtonSave"}));
        QCOMPARE(marked, (QList<bool>{false, true, false, true}));
        QCOMPARE(LoginDb::value("SELECT email FROM Account WHERE userName = 'qelvo'").toString(),
                 QString("admin@example.test"));
    }

    // The forgotten-password dialog's OK by Tab and Return: the address is
    // looked up (and refused, as nobody has it).
    void forgotPasswordOkTakesReturnAfterTab()
    {
        QVERIFY(LoginDb::exec("UPDATE Account SET email = 'admin@example.test'"));
        window->refreshAccountList();
        QString reached;
        bool marked = false;
        watcher->steps.push_back([&reached, &marked] {
            auto *dialog = ModalWatcher::visible<ForgotPassword>();
            if (!dialog || !typeAsKeyboard(dialog, "nobody@example.test"))
                return false;
            reached = tabTo(dialog, "toolButtonOK");
            marked = showsFocusMark(dialog, "toolButtonOK");
            pressReturn(dialog);
            return true;
        });
        // An unknown address is refused at once, its box shown and closed
        // within the key press; when Return did nothing there is none.
        watcher->steps.push_back([] {
            auto *dialog = ModalWatcher::visible<ForgotPassword>();
            if (!dialog)
                return false;
            dialog->close();
            return true;
        });
        QTimer::singleShot(0, this, [this] { openForgotPassword(); });
        int lastWindowClosed = -1;
        QCOMPARE(runProgramLoop(lastWindowClosed), Finished);
        QCOMPARE(reached, QString("toolButtonOK"));
        QVERIFY(marked);
        QCOMPARE(watcher->boxTexts(), QStringList{"No such E-Mail."});
    }

    // The "Forgot Password" link is reached by Tab in either layout, shows
    // that it has the focus, and Return or Space on it opens the dialog as a
    // click does.
    void forgotPasswordLinkTakesKeys_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("key");
        QTest::newRow("1080, Return") << 1080 << int(Qt::Key_Return);
        QTest::newRow("1080, Space") << 1080 << int(Qt::Key_Space);
        QTest::newRow("720, Return") << 720 << int(Qt::Key_Return);
        QTest::newRow("720, Space") << 720 << int(Qt::Key_Space);
    }
    void forgotPasswordLinkTakesKeys()
    {
        QFETCH(int, resolution);
        QFETCH(int, key);
        Util::writeSettingInt("Setting", "Resolution", resolution);
        window.reset();
        window.reset(new Vantiro);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
        QCOMPARE(appResolution, resolution);
        QString reached;
        bool markedBefore = true;
        bool markedAfter = false;
        bool pressed = false;
        bool opened = false;
        watcher->steps.push_back([&] {
            if (auto *dialog = ModalWatcher::visible<ForgotPassword>()) {
                opened = true;
                dialog->close();
                return true;
            }
            return pressed;
        });
        QTimer::singleShot(0, this, [&, key] {
            window->activateWindow();
            if (QTest::qWaitForWindowActive(window.data())) {
                auto *link = child<ClickableLabel>("labelFotgot");
                markedBefore = showsFocusEdge(link);
                reached = tabTo(window.data(), "labelFotgot");
                markedAfter = showsFocusEdge(link);
                QTest::keyClick(window->windowHandle(), Qt::Key(key));
            }
            pressed = true;
        });
        int lastWindowClosed = -1;
        QCOMPARE(runProgramLoop(lastWindowClosed), Finished);
        QCOMPARE(reached, QString("labelFotgot"));
        QVERIFY(!markedBefore);
        QVERIFY(markedAfter);
        QVERIFY(opened);
        QCOMPARE(lastWindowClosed, 0);
        QVERIFY(window->isVisible());
    }

    // Log-out and a layout change delete the main page while the log-in
    // window is hidden; the log-in window takes over without the program's
    // last window closing on the way.
    void mainPageEndsHandOver_data()
    {
        QTest::addColumn<bool>("layoutChange");
        QTest::newRow("log-out") << false;
        QTest::newRow("layout change") << true;
    }
    void mainPageEndsHandOver()
    {
        QFETCH(bool, layoutChange);
        QVERIFY(LoginDb::exec("UPDATE Account SET email = 'admin@example.test'"));
        bool mainPageSeen = false;
        watcher->steps.push_back([&, layoutChange] {
            DialogMainPage *page = window->mainPageWindow();
            if (!page || !page->isVisible())
                return false;
            mainPageSeen = true;
            if (layoutChange) {
                auto *setup = page->findChild<StackedWidgetSetup *>("stackedWidgetSetup");
                appResolution = 720;
                Util::writeSettingInt("Setting", "Resolution", 720);
                emit setup->emitChangeAppResolution();
            } else {
                QTest::mouseClick(page->findChild<ClickableLabel *>("labelLogout"), Qt::LeftButton);
            }
            return true;
        });
        watcher->steps.push_back([this] { return !window->mainPageWindow() && window->isVisible(); });
        QTimer::singleShot(0, this, [this] { typeAndLogin("qelvo", "qelvo"); });
        int lastWindowClosed = -1;
        QCOMPARE(runProgramLoop(lastWindowClosed), Finished);
        QVERIFY(mainPageSeen);
        QCOMPARE(lastWindowClosed, 0);
        QVERIFY(window->isVisible());
        QVERIFY(!window->mainPageWindow());
    }

    // Closing the log-in window still ends the program, through the same
    // signal the detours must not raise.
    void closingTheWindowStillEndsTheProgram()
    {
        QTimer::singleShot(0, this, [this] { window->close(); });
        QSignalSpy closed(qApp, &QGuiApplication::lastWindowClosed);
        QTimer bound;
        bound.setSingleShot(true);
        connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
        bound.start(RunBoundMs);
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(closed.count(), 1);
    }
};

QTEST_MAIN(TstLoginDetours)
#include "tst_logindetours.moc"
