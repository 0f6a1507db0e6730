// The camera web page dialog's page handling offscreen with Qt WebEngine, in
// the test's own network: the private profile and the maximised window, the
// load-error question, and dialogs deleted while they wait or right after a
// visit.
#include "WebDialogKit.h"

#include "AppGlobals.h"
#include "LoggedWebPage.h"

#include <QScreen>
#include <QWebEngineSettings>

using namespace DialogTestKit;
using namespace WebDialogKit;

class TestWebEnginePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void privateProfileAndWindow();
    void loadErrorPrompt_data();
    void loadErrorPrompt();
    void closedWhileChecking_data();
    void closedWhileChecking();
    void dialogsComeAndGo();
    void consoleMessagesGoToTheLog();

private:
    std::unique_ptr<TestLogCapture> capture;
};

void TestWebEnginePage::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    QCoreApplication::setOrganizationName(QString());
}

void TestWebEnginePage::init()
{
    appResolution = 1080;
    DialogWebEngine::setDefaultTiming(DialogWebEngine::Timing());
    capture = std::make_unique<TestLogCapture>();
}

void TestWebEnginePage::cleanup()
{
    // Whatever the test typed as a password never reaches a log line.
    const QString leak = loggedSecret(*capture);
    capture.reset();
    DialogWebEngine::setDefaultTiming(DialogWebEngine::Timing());
    appResolution = 1080;
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
}

void TestWebEnginePage::privateProfileAndWindow()
{
    auto camera = startCameraDouble(CameraSpec());
    QVERIFY(camera);
    auto dialog = openWebDialog();
    QCOMPARE(dialog->objectName(), QStringLiteral("DialogWebEngine"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Vantiro"));
    QVERIFY(dialog->windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(dialog->windowFlags() & Qt::WindowCloseButtonHint);
    QWebEngineProfile *profile = dialog->webProfile();
    QVERIFY(profile);
    QVERIFY(profile->isOffTheRecord());
    QVERIFY(profile != QWebEngineProfile::defaultProfile());
    QCOMPARE(profile->httpCacheType(), QWebEngineProfile::NoCache);
    // Off the record, cookies live in memory only, whatever the policy asked.
    QCOMPARE(profile->persistentCookiesPolicy(), QWebEngineProfile::NoPersistentCookies);
    QCOMPARE(dialog->webPage()->profile(), profile);
    QVERIFY(QWebEngineSettings::globalSettings()->testAttribute(QWebEngineSettings::PluginsEnabled));
    QVERIFY(dialog->closesOnAuthFailure());
    QVERIFY(!dialog->asksForCredentials());
    QCOMPARE(dialog->challengeCount(), 0);

    // Loaded maximised on the screen of the main window.
    QScreen *screen = QGuiApplication::primaryScreen();
    appCurrentScreen = screen;
    QVERIFY(QTest::qWaitFor([&dialog] { return dialog->isMaximized(); }, WaitMs));
    QCOMPARE(dialog->geometry(), screen->availableGeometry());
    QVERIFY(waitLoaded(dialog.get()));
    QVERIFY(capture->matching(QStringLiteral("load Page finish,ok=[1],url=[http://127.0.0.2/]")).size() == 1);

    // A change of that screen maximises it again.
    dialog->setWindowState(Qt::WindowNoState);
    QVERIFY(QTest::qWaitFor([&dialog] { return !dialog->isMaximized(); }, WaitMs));
    dialog->systemResolutionChange(screen->geometry());
    QVERIFY(QTest::qWaitFor([&dialog] { return dialog->isMaximized(); }, WaitMs));
    appCurrentScreen = nullptr;
}

void TestWebEnginePage::loadErrorPrompt_data()
{
    QTest::addColumn<bool>("urlChanged");
    QTest::addColumn<bool>("answerYes");

    QTest::newRow("failed with a URL change") << true << true;
    QTest::newRow("failed without a URL change, Yes") << false << true;
    QTest::newRow("failed without a URL change, No") << false << false;
}

void TestWebEnginePage::loadErrorPrompt()
{
    QFETCH(bool, urlChanged);
    QFETCH(bool, answerYes);

    DialogWebEngine::Timing timing;
    // A failure that follows a URL change falls inside the window however
    // slow the machine; without one, the test waits the short window out.
    timing.urlChangeWindowMs = urlChanged ? 10000 : 300;
    timing.loadErrorPollMs = 20;
    timing.loadErrorPollCount = 25;
    DialogWebEngine::setDefaultTiming(timing);
    MessageBoxes boxes(answerYes);

    auto camera = startCameraDouble(CameraSpec());
    QVERIFY(camera);
    auto dialog = openWebDialog();
    QVERIFY(waitLoaded(dialog.get()));
    if (urlChanged) {
        // Another address of the camera that answers nothing: the URL changes
        // as the load fails.
        dialog->webView()->load(QUrl(QStringLiteral("http://127.0.0.2:81/")));
    } else {
        // The same page again after the window, with the camera gone.
        QTest::qWait(400);
        camera->close();
        dialog->webView()->reload();
    }
    QVERIFY(waitLoaded(dialog.get()));
    if (urlChanged) {
        QTest::qWait(800);
        QCOMPARE(boxes.shown.size(), 0);
        QVERIFY(dialog->isVisible());
        return;
    }
    QVERIFY(boxes.waitForCount(1, WaitMs));
    QCOMPARE(boxes.shown.at(0).kind, QStringLiteral("question"));
    QCOMPARE(boxes.shown.at(0).title, QStringLiteral("Error"));
    QCOMPARE(boxes.shown.at(0).text, QStringLiteral("Loading error.\nAre you sure to close the window?\n"));
    QCOMPARE(capture->matching(QStringLiteral("webengine millisecondsDiff=[")).size(), 1);
    if (answerYes) {
        QVERIFY(QTest::qWaitFor([&dialog] { return !dialog->isVisible(); }, WaitMs));
        QVERIFY(!dialog->webView());
    } else {
        QTest::qWait(200);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->webView());
    }
}

void TestWebEnginePage::closedWhileChecking_data()
{
    QTest::addColumn<QString>("stage"); // "login check", "message poll", "load error"
    QTest::newRow("waiting to read the message") << "login check";
    QTest::newRow("waiting for the message") << "message poll";
    QTest::newRow("waiting after a load error") << "load error";
}

// A dialog deleted while one of its waits runs is never used afterwards: no
// message shows and nothing crashes.
void TestWebEnginePage::closedWhileChecking()
{
    QFETCH(QString, stage);
    DialogWebEngine::Timing timing;
    timing.loginCheckDelayMs = 300;
    timing.messagePollMs = 100;
    timing.messagePollCount = 10;
    timing.urlChangeWindowMs = 100;
    timing.loadErrorPollMs = 50;
    timing.loadErrorPollCount = 10;
    DialogWebEngine::setDefaultTiming(timing);
    CameraSpec spec;
    // The page refuses the password: a check that ran on would show an error.
    if (stage != QLatin1String("load error"))
        spec.pagePassword = QStringLiteral("other");
    auto camera = startCameraDouble(spec);
    QVERIFY(camera);
    MessageBoxes boxes;
    auto dialog = openWebDialog();
    QVERIFY(waitLoaded(dialog.get()));
    if (stage == QLatin1String("login check")) {
        QVERIFY(QTest::qWaitFor([&camera] { return !postedPasswords(*camera).isEmpty(); }, WaitMs));
    } else if (stage == QLatin1String("message poll")) {
        QTest::qWait(timing.loginCheckDelayMs + 20);
    } else {
        QTest::qWait(300);
        camera->close();
        dialog->webView()->reload();
        QVERIFY(waitLoaded(dialog.get()));
    }
    QPointer<QWebEnginePage> page = dialog->webPage();
    dialog.reset();
    QVERIFY(page.isNull());
    QTest::qWait(1000);
    QCOMPARE(boxes.shown.size(), 0);
}

// One visit after another, each dialog deleted as soon as its page is there:
// its private profile is emptied and goes without harm.
void TestWebEnginePage::dialogsComeAndGo()
{
    auto camera = startCameraDouble(CameraSpec());
    QVERIFY(camera);
    for (int i = 0; i < 5; ++i) {
        auto dialog = openWebDialog();
        QVERIFY(waitLoaded(dialog.get()));
        QPointer<QWebEngineProfile> profile = dialog->webProfile();
        dialog.reset();
        QVERIFY(profile.isNull());
    }
    QTest::qWait(500);
    QVERIFY(camera->requests().size() >= 5);
}

// A camera page's script messages reach the log at debug level, one entry
// each, and nothing of them reaches the terminal.
void TestWebEnginePage::consoleMessagesGoToTheLog()
{
    DialogWebEngine dialog;
    auto *page = qobject_cast<LoggedWebPage *>(dialog.webPage());
    QVERIFY(page);
    QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
    page->setHtml(QStringLiteral(
        "<html><body><script>console.warn('camera page says\\nhello');</script></body></html>"));
    QVERIFY(loaded.wait(20000));
    QTRY_COMPARE_WITH_TIMEOUT(capture->matching(QStringLiteral("camera page says")).size(), 1, 20000);
    const QString line = capture->matching(QStringLiteral("camera page says")).first();
    QCOMPARE(capture->levelOf(line), 7);
    QVERIFY2(line.contains(QLatin1String("console warning")), qPrintable(line));
    QVERIFY2(line.contains(QLatin1String("camera page says hello")), qPrintable(line));
}

DIALOG_TEST_MAIN(TestWebEnginePage)
#include "tst_webenginepage.moc"
