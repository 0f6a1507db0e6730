// The camera web page dialog's log-in offscreen with Qt WebEngine, in the
// test's own network: the password script, which challenges get the stored or
// the typed pair (three, then the log-in error; for NDI sources the credentials
// dialog at every challenge), the scripted log-in and its "Login Failed" check,
// that nothing goes to another host, the simulator's log-in page, and the
// credentials dialog itself.
#include "WebDialogKit.h"

#include "AppGlobals.h"
#include "CameraHttpServer.h"
#include "SimCamera.h"

#include <QAuthenticator>

using namespace DialogTestKit;
using namespace WebDialogKit;

// Most tests run the same course: start a camera double, open the dialog on it, wait for a visible
// outcome, then compare the requests that reached the double. What the camera received is the
// evidence, since the dialog cannot show which credentials it sent. The log is captured throughout
// and searched for passwords after each test.
class TestWebEngineLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void passwordScript_data();
    void passwordScript();
    void sameOrigin_data();
    void sameOrigin();
    void storedCredentialsAnsweredThreeTimes();
    void ndiSourceAsksAtEveryChallenge();
    void cancelStopsAsking();
    void credentialsStayWithTheCamera_data();
    void credentialsStayWithTheCamera();
    void loginCheck_data();
    void loginCheck();
    void simulatedCamera_data();
    void simulatedCamera();
    void loginDialogForm_data();
    void loginDialogForm();
    void loginDialogResults();

private:
    // Made anew in init() and read in cleanup(), so each test and each row is judged by its own
    // log lines.
    std::unique_ptr<TestLogCapture> capture;
};

void TestWebEngineLogin::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    QCoreApplication::setOrganizationName(QString());
}

void TestWebEngineLogin::init()
{
    appResolution = 1080;
    // The default timing is shared by all dialogs made later, so it is set back both before and
    // after each test.
    DialogWebEngine::setDefaultTiming(DialogWebEngine::Timing());
    capture = std::make_unique<TestLogCapture>();
}

void TestWebEngineLogin::cleanup()
{
    // Whatever the test typed as a password never reaches a log line.
    const QString leak = loggedSecret(*capture);
    // The leak was copied into a string above, so the capture can go now. The check itself comes
    // last because a failing QVERIFY2 returns at once and would skip the resets.
    capture.reset();
    DialogWebEngine::setDefaultTiming(DialogWebEngine::Timing());
    appResolution = 1080;
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
}

void TestWebEngineLogin::passwordScript_data()
{
    QTest::addColumn<QString>("password");
    // The JavaScript literal expected for the password, with its enclosing double quotes.
    QTest::addColumn<QString>("literal");

    QTest::newRow("ordinary") << QStringLiteral("admin") << QStringLiteral("\"admin\"");
    // An empty password still needs the two quotes: without them the assignment in the script
    // would have no right-hand side.
    QTest::newRow("empty") << QString() << QStringLiteral("\"\"");
    // Quote and backslash are escaped, since either could end the literal or change its meaning.
    // The closing script tag stays as it is, because the text is run as a script and not written
    // into a page.
    QTest::newRow("quote, backslash, script end")
        << QStringLiteral("a\"b\\c</script>") << QStringLiteral("\"a\\\"b\\\\c</script>\"");
    // The single quote is escaped although the literal stands in double quotes. JavaScript reads
    // \' as a plain quote, so the value is the same.
    QTest::newRow("single quote") << QStringLiteral("it's") << QStringLiteral("\"it\\'s\"");
    QTest::newRow("line breaks and tab")
        << QStringLiteral("a\nb\r\nc\td") << QStringLiteral("\"a\\nb\\r\\nc\\td\"");
    QTest::newRow("control characters")
        << QStringLiteral("x\x01y\x7f") << QStringLiteral("\"x\\u0001y\\u007f\"");
    // U+2028 and U+2029 count as line ends in JavaScript source, and older engines do not accept
    // them inside a string literal, so they are escaped too.
    QTest::newRow("JavaScript line separators")
        << QString(QChar(0x2028)) + QChar(0x2029) << QStringLiteral("\"\\u2028\\u2029\"");
    QTest::newRow("not ASCII") << QStringLiteral("pässwörd€") << QStringLiteral("\"pässwörd€\"");
    // The quote at the start would close the literal and let the rest run as code. Escaped, the
    // whole text remains one string.
    QTest::newRow("code attempt") << QStringLiteral("\";alert(1);//")
                                  << QStringLiteral("\"\\\";alert(1);//\"");
}

// The literal as built, and what JavaScript makes of it: the password itself.
void TestWebEngineLogin::passwordScript()
{
    QFETCH(QString, password);
    QFETCH(QString, literal);

    QCOMPARE(DialogWebEngine::javaScriptString(password), literal);
    QCOMPARE(DialogWebEngine::passwordScriptFor(password),
             QStringLiteral("document.getElementById(\"password\").value=") + literal);
    // The dialog has to build the same script from the account it was given as the static function
    // does from the bare password.
    DialogWebEngine dialog;
    dialog.setLoginAccount(QStringLiteral("admin"), password);
    QCOMPARE(dialog.passwordScript(), DialogWebEngine::passwordScriptFor(password));

    // The page uses this profile, so the profile is declared first and is destroyed last. As it
    // has no storage name, it keeps nothing on disk.
    QWebEngineProfile profile;
    QWebEnginePage page(&profile);
    // The spy is connected before setHtml(), because loading is asynchronous and its end must not
    // be missed.
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    page.setHtml(QStringLiteral("<html><body><input id=\"password\"></body></html>"));
    QVERIFY(loaded.wait(WaitMs));
    // Evaluates the bare literal and expects the password back, which proves the escaping with the
    // real JavaScript engine and not just by comparing text.
    QCOMPARE(evaluate(page, literal).toString(), password);
    // The script sets the field to exactly the password (an ordinary text field
    // keeps line breaks out, as browsers do; the rest must survive).
    evaluate(page, DialogWebEngine::passwordScriptFor(password));
    // A text field drops line breaks but keeps tabs: "a", LF, "b", CR LF, "c", tab, "d" comes back
    // as "abc", tab, "d".
    QString expected = password;
    expected.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    QCOMPARE(evaluate(page, QStringLiteral("document.getElementById(\"password\").value")).toString(),
             expected);
}

void TestWebEngineLogin::sameOrigin_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("origin");
    // True when scheme, host and port agree; path and query do not count.
    QTest::addColumn<bool>("same");

    QTest::newRow("same address") << "http://127.0.0.2/"
                                  << "http://127.0.0.2:80" << true;
    // A port that is left out stands for the default of the scheme, so an address with :80 and one
    // without it match, in either order.
    QTest::newRow("default port both ways") << "http://127.0.0.2:80/x?y=1"
                                            << "http://127.0.0.2" << true;
    QTest::newRow("other path") << "http://127.0.0.2:8080/a"
                                << "http://127.0.0.2:8080/b" << true;
    // Host names do not distinguish case, so this has to match or a camera reached by name could
    // be refused its own password.
    QTest::newRow("host case") << "http://Camera.LAN/"
                               << "http://camera.lan" << true;
    QTest::newRow("other host") << "http://127.0.0.3/"
                                << "http://127.0.0.2:80" << false;
    QTest::newRow("other port") << "http://127.0.0.2:8080/"
                                << "http://127.0.0.2:80" << false;
    QTest::newRow("other scheme") << "https://127.0.0.2/"
                                  << "http://127.0.0.2" << false;
    QTest::newRow("https default port") << "https://127.0.0.2:443/"
                                        << "https://127.0.0.2" << true;
    // The text before the @ is a user name and the host is 127.0.0.3. Comparing the start of the
    // address as text would take this for the camera.
    QTest::newRow("host as user name") << "http://127.0.0.2@127.0.0.3/"
                                       << "http://127.0.0.2" << false;
    // An empty address has neither scheme nor host and must match nothing, so a dialog without a
    // camera address has no origin to give credentials to.
    QTest::newRow("empty camera address") << "http://127.0.0.2/"
                                          << "" << false;
    QTest::newRow("no host") << "about:blank"
                             << "http://127.0.0.2" << false;
}

void TestWebEngineLogin::sameOrigin()
{
    QFETCH(QString, url);
    QFETCH(QString, origin);
    QFETCH(bool, same);
    QCOMPARE(DialogWebEngine::isSameOrigin(QUrl(url), QUrl(origin)), same);
}

// With Auth::Refuse the camera turns down whatever it is sent, so the dialog uses up its answers
// and has to end in the log-in error.
void TestWebEngineLogin::storedCredentialsAnsweredThreeTimes()
{
    CameraSpec spec;
    spec.auth = Auth::Refuse;
    auto camera = startCameraDouble(spec);
    QVERIFY(camera);
    MessageBoxes boxes;
    auto dialog = openWebDialog(QStringLiteral("/"), QStringLiteral("wrong-pass"));
    QVERIFY(boxes.waitForCount(1, WaitMs));
    QCOMPARE(boxes.shown.at(0).title, QStringLiteral("Error"));
    QCOMPARE(boxes.shown.at(0).text, LoginError);
    // The dialog closes after the message box has been dealt with, so this waits instead of
    // checking at once.
    QVERIFY(QTest::qWaitFor([&dialog] { return !dialog->isVisible(); }, WaitMs));
    QVERIFY(!dialog->webView());
    // There were four challenges, one for each request, but the count stops at the three that were
    // answered.
    QCOMPARE(dialog->challengeCount(), 3);
    // The first request asks without credentials, the next three carry the
    // stored pair, and the fourth challenge goes unanswered.
    QCOMPARE(authorizationsFor(*camera, QStringLiteral("/")),
             (QStringList{QString(), QStringLiteral("admin:wrong-pass"), QStringLiteral("admin:wrong-pass"),
                          QStringLiteral("admin:wrong-pass")}));
    // Gives a second message box or a late request the time to turn up before the count is checked
    // again.
    QTest::qWait(300);
    QCOMPARE(boxes.shown.size(), 1);
}

void TestWebEngineLogin::ndiSourceAsksAtEveryChallenge()
{
    CameraSpec spec;
    spec.auth = Auth::Refuse;
    auto camera = startCameraDouble(spec);
    QVERIFY(camera);
    MessageBoxes boxes;
    // One entry per credentials dialog, in order: whether it is accepted, the user name and the
    // password. Each pair is different, so the requests show which dialog they came from.
    LoginAnswers answers({{true, QStringLiteral("op1"), QStringLiteral("typed-1")},
                          {true, QStringLiteral("op2"), QStringLiteral("typed-2")},
                          {true, QStringLiteral("op3"), QStringLiteral("typed-3")},
                          {true, QStringLiteral("op4"), QStringLiteral("typed-4")},
                          {true, QStringLiteral("op5"), QStringLiteral("typed-5")}});
    // The last argument makes the dialog one for an NDI source, which asks the user instead of
    // sending the stored pair.
    auto dialog = openWebDialog(QStringLiteral("/"), QStringLiteral("admin"), true);
    // Five answered, the sixth cancelled.
    QVERIFY(QTest::qWaitFor([&answers] { return answers.shown >= 6; }, WaitMs));
    // Six requests belong to six dialogs: the first without credentials and five with a typed
    // pair. Each was refused, and so each brought up the next dialog.
    QVERIFY(QTest::qWaitFor([&camera] { return camera->requestCount() >= 6; }, WaitMs));
    QTest::qWait(300);
    QCOMPARE(authorizationsFor(*camera, QStringLiteral("/")),
             (QStringList{QString(), QStringLiteral("op1:typed-1"), QStringLiteral("op2:typed-2"),
                          QStringLiteral("op3:typed-3"), QStringLiteral("op4:typed-4"),
                          QStringLiteral("op5:typed-5")}));
    QCOMPARE(answers.shown, 6);
    // No log-in error for an NDI source; the dialog stays.
    QCOMPARE(boxes.shown.size(), 0);
    QVERIFY(dialog->isVisible());
    // The cancelled sixth dialog has switched the asking off, so later challenges do not open
    // another.
    QVERIFY(!dialog->asksForCredentials());
    // In the log 70 is the result for OK and 71 the one for Cancel, the same values that
    // loginDialogResults() checks on the dialog itself.
    QCOMPARE(capture->matching(QStringLiteral("result=[70](DialogWebLogin)")).size(), 5);
    QCOMPARE(capture->matching(QStringLiteral("result=[71](DialogWebLogin)")).size(), 1);
    // The log names the user who was typed in; cleanup() makes sure that the password is not there
    // as well.
    QCOMPARE(capture->matching(QStringLiteral("DialogWebLogin,user=[op3]")).size(), 1);
}

void TestWebEngineLogin::cancelStopsAsking()
{
    CameraSpec spec;
    spec.auth = Auth::Refuse;
    auto camera = startCameraDouble(spec);
    QVERIFY(camera);
    MessageBoxes boxes;
    LoginAnswers answers({{false, QString(), QString()}});
    auto dialog = openWebDialog(QStringLiteral("/"), QStringLiteral("admin"), true);
    // After a cancel the page still finishes loading, with the body of the refusal, so the dialog
    // stays usable.
    QVERIFY(waitLoaded(dialog.get()));
    QCOMPARE(answers.shown, 1);
    QCOMPARE(dialog->challengeCount(), 1);
    // Later challenges: the stored pair up to the third, then nothing.
    dialog->webView()->reload();
    QVERIFY(waitLoaded(dialog.get()));
    QTest::qWait(300);
    // The first load sends one bare request, whose challenge is cancelled. The reload sends
    // another bare one, then the stored pair for the second and the third challenge, and leaves
    // the next one unanswered.
    QCOMPARE(
        authorizationsFor(*camera, QStringLiteral("/")),
        (QStringList{QString(), QString(), QStringLiteral("admin:admin"), QStringLiteral("admin:admin")}));
    QCOMPARE(answers.shown, 1);
    QCOMPARE(dialog->challengeCount(), 3);
    // Running out of answers shows no log-in error here, as the dialog was opened for an NDI
    // source.
    QCOMPARE(boxes.shown.size(), 0);
    QVERIFY(dialog->isVisible());
}

void TestWebEngineLogin::credentialsStayWithTheCamera_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("otherPath"); // the other host's request to wait for
    // Whether the camera's own log-in form gets the password. After a redirect the page shown
    // belongs to the other host, so nothing may be filled in; with embedded pages the camera's
    // page is still the outer one.
    QTest::addColumn<bool>("cameraLogsIn");

    QTest::newRow("redirect to a protected page") << "/redirect-protected"
                                                  << "/private" << false;
    QTest::newRow("redirect to a log-in page") << "/redirect-login"
                                               << "/private" << false;
    QTest::newRow("embedded pages of another host") << "/framed"
                                                    << "/landing" << true;
}

void TestWebEngineLogin::credentialsStayWithTheCamera()
{
    QFETCH(QString, path);
    QFETCH(QString, otherPath);
    QFETCH(bool, cameraLogsIn);

    CameraSpec spec;
    spec.auth = Auth::Basic;
    spec.password = QStringLiteral("s3cret");
    spec.pagePassword = QStringLiteral("s3cret");
    auto camera = startCameraDouble(spec);
    auto other = startOtherHost();
    QVERIFY(camera && other);
    MessageBoxes boxes;
    auto dialog = openWebDialog(path, QStringLiteral("s3cret"));
    QSignalSpy loaded(dialog->webView(), &QWebEngineView::loadFinished);
    // Waits until the other host has really been asked. Otherwise the checks below would pass
    // simply because it had no requests yet.
    QVERIFY(other->waitForRequest([otherPath](const HttpRequest &r) { return r.path == otherPath; }, WaitMs));
    // Loaded, or closed by a log-in error (credentials spent on the other host).
    QVERIFY(
        QTest::qWaitFor([&loaded, &dialog] { return !loaded.isEmpty() || !dialog->isVisible(); }, WaitMs));
    QTest::qWait(1200); // past the log-in check
    for (const HttpRequest &request : other->requests())
        QVERIFY2(!request.hasHeader("Authorization"), qPrintable(request.logLine()));
    // Besides the Authorization header, the password could also reach the other host through a
    // form filled in by the script; this rules that out.
    QCOMPARE(postedPasswords(*other), QList<QByteArray>());
    // The camera itself still got what it asked for.
    QCOMPARE(authorizationsFor(*camera, path).value(1), QStringLiteral("admin:s3cret"));
    // The password is posted once, by the camera's own page, and just in the row where that page
    // stays the main one.
    QCOMPARE(postedPasswords(*camera),
             cameraLogsIn ? QList<QByteArray>{QByteArray("s3cret")} : QList<QByteArray>());
    // One challenge came from the camera. One from the other host must not be counted, or it would
    // use up the three answers.
    QCOMPARE(dialog->challengeCount(), 1);
    QCOMPARE(boxes.shown.size(), 0);
}

void TestWebEngineLogin::simulatedCamera_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("failed");

    QTest::newRow("right password") << "s3cret" << false;
    QTest::newRow("wrong password") << "wrong-pass" << true;
}

// The log-in check goes by the message found in the page after the form was sent. The failed
// column therefore follows the message and not whether the password was right.
void TestWebEngineLogin::loginCheck_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("message");

    QTest::newRow("right password") << "/"
                                    << "admin" << false << "";
    QTest::newRow("Login Failed") << "/"
                                  << "wrong-pass" << true << "Login Failed";
    // A password full of special characters has to arrive in the form unchanged; it is refused
    // because the form wants "admin".
    QTest::newRow("password with quotes, backslash, script end")
        << "/"
        << "a\"b\\c</script>" << true << "Login Failed";
    // The password is wrong, but the page has no MessageBody to say so. Nothing is found, no error
    // is shown and the dialog stays open.
    QTest::newRow("no MessageBody") << "/nomessage"
                                    << "wrong-pass" << false << "";
}

void TestWebEngineLogin::loginCheck()
{
    QFETCH(QString, path);
    QFETCH(QString, password);
    QFETCH(bool, failed);
    QFETCH(QString, message);

    CameraSpec spec;
    spec.auth = Auth::Basic;
    // Two separate passwords let a wrong one pass the HTTP challenge and fail in the form, so this
    // test reaches the check that storedCredentialsAnsweredThreeTimes() never gets to.
    spec.password = password;                    // the camera takes the stored pair ...
    spec.pagePassword = QStringLiteral("admin"); // ... its log-in form wants "admin"
    auto camera = startCameraDouble(spec);
    QVERIFY(camera);
    MessageBoxes boxes;
    auto dialog = openWebDialog(path, password);
    // Becomes true once the check has read the page, also when the message is empty, so it serves
    // the rows with and without an error.
    QVERIFY(QTest::qWaitFor([&dialog] { return dialog->isMessageReceived(); }, WaitMs));
    // The form got the password exactly as stored, once.
    QCOMPARE(postedPasswords(*camera), QList<QByteArray>{password.toUtf8()});
    QCOMPARE(dialog->pageMessage(), message);
    if (failed) {
        QVERIFY(boxes.waitForCount(1, WaitMs));
        QCOMPARE(boxes.shown.at(0).text, LoginError);
        QVERIFY(QTest::qWaitFor([&dialog] { return !dialog->isVisible(); }, WaitMs));
        QVERIFY(!dialog->webView());
    }
    // A reload does not log in again.
    if (path == QLatin1String("/nomessage")) {
        // This row leaves the dialog open after a wrong password, so it can show that the script
        // does not send the password again. In the failed rows the web view is already gone.
        dialog->webView()->reload();
        QVERIFY(waitLoaded(dialog.get()));
    }
    // Leaves time for a second post or a second message box, since the two counts below prove
    // nothing if they are read too early.
    QTest::qWait(400);
    QCOMPARE(boxes.shown.size(), failed ? 1 : 0);
    QCOMPARE(postedPasswords(*camera).size(), 1);
    QCOMPARE(dialog->isVisible(), !failed);
}

// The simulator's "/" (a camera that wants credentials there): the page a user
// can try without a camera.
void TestWebEngineLogin::simulatedCamera()
{
    QFETCH(QString, password);
    QFETCH(bool, failed);

    // Uses the simulator itself in place of the camera double, so the log-in is also tested
    // against the page and the challenges it serves.
    CameraConfig config = CameraConfig::forModel(QStringLiteral("BX-K100"), 1);
    config.password = QStringLiteral("s3cret");
    config.fallbackPort = false;
    SimCamera camera(config);
    QString error;
    QVERIFY2(camera.start(&error), qPrintable(error));
    MessageBoxes boxes;
    auto dialog = openWebDialog(QStringLiteral("/"), password);
    // The simulator refuses the wrong password at the HTTP challenge, so the error comes after
    // three answers and the form is never reached. The rest of the test does not apply then.
    if (failed) {
        QVERIFY(boxes.waitForCount(1, WaitMs));
        QCOMPARE(boxes.shown.at(0).text, LoginError);
        QCOMPARE(dialog->challengeCount(), 3);
        return;
    }
    QVERIFY(QTest::qWaitFor([&dialog] { return dialog->isMessageReceived(); }, WaitMs));
    QCOMPARE(dialog->pageMessage(), QString());
    // The same password was used twice, for the challenge and then for the form, and the form was
    // sent once.
    QCOMPARE(postedPasswords(*camera.http()), QList<QByteArray>{QByteArray("s3cret")});
    QCOMPARE(dialog->webPage()->title(), QStringLiteral("camsim BX-K100"));
    QCOMPARE(boxes.shown.size(), 0);
}

void TestWebEngineLogin::loginDialogForm_data()
{
    QTest::addColumn<int>("resolution");
    // The field sizes are lower limits, while the button sizes and the title height have to match
    // exactly.
    QTest::addColumn<QSize>("field");
    QTest::addColumn<QSize>("button");
    QTest::addColumn<int>("titleHeight");

    QTest::newRow("1080") << 1080 << QSize(422, 65) << QSize(135, 34) << 45;
    QTest::newRow("720") << 720 << QSize(251, 40) << QSize(87, 22) << 30;
}

void TestWebEngineLogin::loginDialogForm()
{
    QFETCH(int, resolution);
    QFETCH(QSize, field);
    QFETCH(QSize, button);
    QFETCH(int, titleHeight);

    // Set before the dialog is made, because the dialog takes its sizes from the resolution it
    // finds; cleanup() sets it back.
    appResolution = resolution;
    DialogWebLogin login;
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    QCOMPARE(login.windowTitle(), QStringLiteral("Login"));
    auto *title = login.findChild<QLabel *>(QStringLiteral("labelTitleText"));
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("Login"));
    QCOMPARE(title->height(), titleHeight);
    // The children are looked up by object name, so renaming one in the dialog breaks this test
    // even if the window looks the same.
    auto *account = login.findChild<QLineEdit *>(QStringLiteral("lineEditDeviceLoginAccount"));
    auto *password = login.findChild<QLineEdit *>(QStringLiteral("lineEditDevicePassword"));
    QVERIFY(account && password);
    QVERIFY(login.findChild<QLabel *>(QStringLiteral("labelDeviceAccountPic")));
    QVERIFY(login.findChild<QLabel *>(QStringLiteral("labelDevicePasswordPic")));
    QCOMPARE(account->placeholderText(), QStringLiteral("Username"));
    QCOMPARE(password->placeholderText(), QStringLiteral("Password"));
    QCOMPARE(account->text(), QString());
    QCOMPARE(password->text(), QString());
    // The password must be masked from the start, before anything is typed.
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QVERIFY(account->width() >= field.width() && account->height() >= field.height());
    QVERIFY(password->width() >= field.width() && password->height() >= field.height());
    for (const char *name : {"toolButtonOK", "toolButtonCancel"}) {
        auto *b = login.findChild<QToolButton *>(QLatin1String(name));
        QVERIFY(b);
        QCOMPARE(b->size(), button);
    }
    QCOMPARE(login.findChild<QToolButton *>(QStringLiteral("toolButtonOK"))->text(), QStringLiteral("OK"));
    QCOMPARE(login.findChild<QToolButton *>(QStringLiteral("toolButtonCancel"))->text(),
             QStringLiteral("Cancel"));
    // The window cannot be made smaller than its layout asks for, so the fields and buttons are
    // not squeezed.
    QVERIFY(login.minimumSize() == login.sizeHint());
}

void TestWebEngineLogin::loginDialogResults()
{
    // The button events checked at the end are usage statistics, which need a manager. The rig
    // lives through all three cases.
    StatsRig stats;
    struct Case
    {
        const char *how;
        int result;
    };
    // Three ways to leave the dialog and the result of each. Closing the window gives 0, which is
    // QDialog::Rejected, so a caller can tell it from Cancel with 71.
    for (const Case &c : {Case{"ok", 70}, Case{"cancel", 71}, Case{"close", 0}}) {
        // Empties the log between cases, as the events of the case before would otherwise be
        // counted again.
        capture->clear();
        DialogWebLogin login;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        auto *account = login.findChild<QLineEdit *>(QStringLiteral("lineEditDeviceLoginAccount"));
        auto *password = login.findChild<QLineEdit *>(QStringLiteral("lineEditDevicePassword"));
        account->setFocus();
        QTest::keyClicks(account, QStringLiteral("operator"));
        // Moves on with the Tab key instead of setting the focus, which tests the tab order and
        // also finishes the edit of the account field, so its event comes first.
        QTest::keyClick(account, Qt::Key_Tab);
        QVERIFY(password->hasFocus());
        QTest::keyClicks(password, QStringLiteral("typed-\"pw"));
        const QString how = QLatin1String(c.how);
        if (how == QLatin1String("ok"))
            QTest::mouseClick(login.findChild<QToolButton *>(QStringLiteral("toolButtonOK")), Qt::LeftButton);
        else if (how == QLatin1String("cancel"))
            QTest::mouseClick(login.findChild<QToolButton *>(QStringLiteral("toolButtonCancel")),
                              Qt::LeftButton);
        else
            login.close();
        QCOMPARE(login.result(), c.result);
        // The same text was typed in all three cases, but the getters return it after OK alone.
        // After Cancel or closing they are empty, so an abandoned password cannot be picked up.
        QCOMPARE(login.getAccount(), how == QLatin1String("ok") ? QStringLiteral("operator") : QString());
        QCOMPARE(login.getPassword(), how == QLatin1String("ok") ? QStringLiteral("typed-\"pw") : QString());
        // Leaving the password field (for a button, or as the window closes)
        // finishes its edit.
        QStringList expected{QStringLiteral("DialogWebLoginEditAccount"),
                             QStringLiteral("DialogWebLoginEditPassword")};
        if (how == QLatin1String("ok"))
            expected << QStringLiteral("DialogWebLoginOK");
        else if (how == QLatin1String("cancel"))
            expected << QStringLiteral("DialogWebLoginCancel");
        // The order counts: account edit, password edit, then the button. Closing the window ends
        // the password edit too but adds no button event.
        QCOMPARE(buttonEvents(*capture), expected);
    }
}

DIALOG_TEST_MAIN(TestWebEngineLogin)
#include "tst_webenginelogin.moc"
