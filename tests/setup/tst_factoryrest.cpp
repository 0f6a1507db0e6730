// The factory-reset dialog against simulated cameras through the real CGI
// front end: the reset reaches the camera only with the stored account and
// password (exact, case-sensitive), the refusals of the front end are applied
// (and answered with 71) before anything is sent, Cancel and the title bar give
// 71 and 0, both layouts of the form, usage events, and logs that never hold a
// typed account or password.
#include <AppGlobals.h>
#include <CameraHttpServer.h>
#include <CgiUtil.h>
#include <DialogFactoryRest.h>
#include <GoogleAnalyticsManager.h>
#include <ModalBoxWatcher.h>
#include <SimCamera.h>
#include <TemplateUtil.h>
#include <TestLogCapture.h>
#include <Util.h>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {
// The form loader loads Qt's Designer plug-ins, among them the web view's,
// which wants shared OpenGL contexts set before the application object.
const bool sharedContexts = [] {
    // The initialiser of a namespace-scope constant runs before main, so the attribute is set
    // before QTEST_MAIN creates the application object. The constant exists only to get the lambda
    // run.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// Upper bound for each wait on a camera. The waits end as soon as their condition holds, so a long
// limit costs time only when a check fails.
constexpr int WaitMs = 10000;
// The typed texts are unusual strings because logsHoldNoTypedText searches the whole capture for
// them; an everyday word could turn up in a harmless log line.
const QString Account = QStringLiteral("Op3rator-Acct");
const QString Password = QStringLiteral("S3cret-Pw#42");
// Differs from Account only in the case of the O and the A, so a comparison that ignores case
// would wrongly let it through.
const QString AccountOtherCase = QStringLiteral("op3rator-acct");
const QString WrongPassword = QStringLiteral("Wr0ng-Pw#17");
// Expected boxes are written as title, bar, text, the form pressOk builds from what the watcher
// saw. A change of wording in the dialog has to be repeated here.
const QString Warning = QStringLiteral("Warning|Account or password is not correct");
const QString ConflictWarning = QStringLiteral("Warning|Prohibit to reset the camera with IP conflict.");

CgiUtil::Timing fastTiming()
{
    CgiUtil::Timing t;
    t.cleanupIntervalMs = 50;
    t.timeoutTickMs = 100;
    t.renewalIntervalMs = 60000;
    t.senderStaleAgeMs = 60000;
    t.itemRequestTimeoutMs = 30000;
    return t;
}

// Returns nullptr when the camera cannot start, with the reason in the test output. The QVERIFY in
// initTestCase then fails, and Qt Test runs none of the test functions.
std::unique_ptr<SimCamera> startCamera(int index, const QString &account, const QString &password)
{
    CameraConfig config = CameraConfig::forModel(QStringLiteral("BX-H400"), index); // cgi-bin
    config.account = account;
    config.password = password;
    config.fallbackPort = false;
    auto camera = std::make_unique<SimCamera>(config);
    QString error;
    if (!camera->start(&error)) {
        qWarning("camera did not start: %s", qPrintable(error));
        return nullptr;
    }
    return camera;
}

// Needs a started camera: address and port come from the running HTTP server, while account,
// password and model come from its configuration. The result matches the stored login, so a test
// spoils only the part it wants refused.
PTZDevice deviceFor(const SimCamera &camera)
{
    const CameraConfig c = camera.config();
    PTZDevice device;
    // Takes everything from the fourth dotted part on, so a.b.c.7 gives 7. pressOk looks for this
    // number in the log lines.
    device.did = c.address.section(QLatin1Char('.'), 3).toInt();
    device.cameraName = QStringLiteral("Lobby cam");
    device.cameraIP = camera.http()->address().toString();
    device.port = QString::number(camera.http()->port());
    device.loginAccount = c.account;
    device.password = c.password;
    device.cameraModel = c.model;
    device.status = 1;
    return device;
}

int resetRequests(const SimCamera &camera)
{
    int count = 0;
    for (const HttpRequest &request : camera.http()->requests()) {
        // Only a query that begins with this text counts as a reset. The authorization query sent
        // by flushFrontEnd must not match, or the rows that expect zero resets would fail.
        if (request.query.startsWith(QLatin1String("OnePush=d")))
            ++count;
    }
    return count;
}

template<class T> T *child(QWidget *parent, const char *name)
{
    // Searches all descendants, not just direct children, and gives nullptr unless both the object
    // name and the type T fit.
    return parent->findChild<T *>(QLatin1String(name));
}
} // namespace

// Qt Test runs the slots in the order they are declared and fills each test's rows from the slot
// of the same name ending in _data. The tests share two cameras, one log capture and one front end
// reference; init and cleanup reset the globals and request lists between rows. runDialog drives
// most dialogs that need typing, and flushFrontEnd lets a test prove that nothing was sent.
class TstFactoryRest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void layouts_data();
    void layouts();
    void cameraLine_data();
    void cameraLine();
    void pressOk_data();
    void pressOk();
    void frontEndTakenOnceAndReleased();
    void resolutionChangeClearsFields();
    void languageChangeKeepsTypedText();
    void usageEvents();
    void logsHoldNoTypedText();

private:
    // What is left of a dialog after runDialog has deleted it. Everything here is copied out while
    // the dialog still exists.
    struct Run
    {
        // Starts at a value no button gives, so a run that never got a result cannot pass for one
        // of 70, 71 or 0.
        int result = -1;
        QList<ModalBoxWatcher::Box> boxes;
        QString typedAccount;
        QString typedPassword;
        // Counted before the dialog is deleted: 1 is the test's own reference alone, 2 means the
        // dialog has taken one as well.
        int frontEndHolders = 0;
    };
    // Runs a dialog for device as the maintenance page does, typing the two
    // texts and then taking the steps ("ok", "cancel", "close", "esc").
    Run runDialog(const PTZDevice &device, const QString &account, const QString &password,
                  const QStringList &steps);
    // Sends a harmless request behind whatever the dialog may have queued and
    // waits for its answer, so that a queued reset would have arrived too.
    bool flushFrontEnd(const PTZDevice &device);

    // Shared by all tests. pressOk counts lines in it, so it clears the capture at the end of each
    // row that passes.
    std::unique_ptr<TestLogCapture> logs;
    std::unique_ptr<SimCamera> camera;
    std::unique_ptr<SimCamera> openCamera; // empty account and password
    CgiUtil *frontEnd = nullptr;           // held as the main page holds it
    // Filled by the slot connected to the front end and cleared by init, so a test can expect a
    // size of exactly 1 for its own reset.
    QList<int> resetResults;               // networkError of each reset answer
    // Runs on through the whole test and is never cleared; flushFrontEnd compares it with the
    // value it had before its own query.
    int authAnswers = 0;
    // Parent of the dialogs and never shown itself. As a member of the test object it is built
    // after the application object, which a QWidget requires.
    QWidget host; // the maintenance page
};

void TstFactoryRest::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    logs = std::make_unique<TestLogCapture>();
    camera = startCamera(1, Account, Password);
    QVERIFY(camera);
    openCamera = startCamera(2, QString(), QString());
    QVERIFY(openCamera);
    // The short timing is the default only while the front end is created, and the normal default
    // is put back straight after, so front ends created later do not inherit it.
    CgiUtil::setDefaultTiming(fastTiming());
    // This reference is held through nearly the whole run. It is the 1 in the holder counts that
    // pressOk checks.
    frontEnd = TemplateUtil<CgiUtil>::acquireInstantiate();
    CgiUtil::setDefaultTiming(CgiUtil::Timing());
    // The connections belong to this one front end object. Whoever replaces it, as
    // frontEndTakenOnceAndReleased does, has to make both again, or resetResults and authAnswers
    // stop growing.
    connect(frontEnd, &CgiUtil::getFactoryResetResult, this,
            [this](PTZDevice &, CgiErrorMsg &error) { resetResults << error.networkError; });
    connect(frontEnd, &CgiUtil::getAuthorizationStatus, this, [this](const PTZDevice &) { ++authAnswers; });
}

void TstFactoryRest::cleanupTestCase()
{
    mainPageActive = false;
    // Qt Test calls this function even when initTestCase failed, and then the front end may never
    // have been acquired.
    if (frontEnd)
        TemplateUtil<CgiUtil>::release(frontEnd);
    // The cameras go after the front end has been released, so the test's client is gone before
    // its servers.
    camera.reset();
    openCamera.reset();
}

void TstFactoryRest::init()
{
    // Globals that the code under test depends on. Tests change them freely, since init sets them
    // again before every test and every data row.
    appResolution = 1080;
    mainPageActive = true;
    resetResults.clear();
    // The tests compare request counts with fixed numbers such as 0 and 1, so requests of the
    // previous row must be gone.
    camera->http()->clearRequests();
    openCamera->http()->clearRequests();
}

void TstFactoryRest::cleanup()
{
    // Done here and not at the end of the tests, because a failed check returns from a test at
    // once while cleanup still runs.
    mainPageActive = false;
    appResolution = 1080;
}

TstFactoryRest::Run TstFactoryRest::runDialog(const PTZDevice &device, const QString &account,
                                              const QString &password, const QStringList &steps)
{
    // Has to exist before the dialog runs: a warning box blocks the click that opened it until the
    // watcher answers, and without it the steps would hang.
    ModalBoxWatcher watcher;
    Run run;
    // Created on the heap and deleted by hand at the end, so that the getters and the holder count
    // can be read between closing and destruction.
    auto *dialog = new DialogFactoryRest(&host);
    dialog->setDeviceData(device);
    // exec blocks, so the typing is queued first. The zero timer fires once exec runs its event
    // loop, which means the keys reach an open dialog. With the dialog as context, the call is
    // dropped if the dialog is destroyed earlier.
    QTimer::singleShot(0, dialog, [dialog, account, password, steps] {
        auto *accountField = child<QLineEdit>(dialog, "lineEditDeviceLoginAccount");
        auto *passwordField = child<QLineEdit>(dialog, "lineEditDevicePassword");
        // Sends real key events, as an administrator's typing would. An empty text sends none, so
        // the rows with empty input leave the fields untouched.
        QTest::keyClicks(accountField, account);
        QTest::keyClicks(passwordField, password);
        // The loop does not look whether the dialog is still open: a step after the closing one
        // still runs and may change the result. Rows that check the result therefore put the
        // closing step last.
        for (const QString &step : steps) {
            // A click that opens a box returns once the watcher has answered it.
            if (step == QLatin1String("ok"))
                child<QToolButton>(dialog, "toolButtonOK")->click();
            else if (step == QLatin1String("cancel"))
                child<QToolButton>(dialog, "toolButtonCancel")->click();
            else if (step == QLatin1String("close"))
                dialog->close();
            else if (step == QLatin1String("esc"))
                QTest::keyClick(passwordField, Qt::Key_Escape);
            else if (step == QLatin1String("return"))
                QTest::keyClick(passwordField, Qt::Key_Return);
            else if (step == QLatin1String("return on ok")) {
                // OK reached by Tab, then Return.
                auto *ok = child<QToolButton>(dialog, "toolButtonOK");
                // Here the key goes to the button itself, while the step "return" sends it to the
                // password field, where it must not reset anything.
                ok->setFocus(Qt::TabFocusReason);
                QTest::keyClick(ok, Qt::Key_Return);
                // A key the dialog did not take leaves it open: ended here with
                // a result no button gives, so the check fails instead of waiting.
                if (dialog->isVisible())
                    dialog->done(-1);
            } else if (step == QLatin1String("correct")) {
                // The fields are emptied first because keyClicks adds to what is there; otherwise
                // the account would read op3rator-acctOp3rator-Acct.
                accountField->clear();
                passwordField->clear();
                QTest::keyClicks(accountField, Account);
                QTest::keyClicks(passwordField, Password);
            }
        }
    });
    run.result = dialog->exec();
    run.boxes = watcher.boxes();
    run.typedAccount = dialog->getLoginAccount();
    run.typedPassword = dialog->getPassword();
    // Must come before the delete, since the dialog's destructor gives its reference back and the
    // count would then be 1 in every case.
    run.frontEndHolders = TemplateUtil<CgiUtil>::holderCount();
    delete dialog;
    return run;
}

// Returns false when no answer came within WaitMs. Without this wait, a check for zero resets
// could pass merely because a reset was still on its way.
bool TstFactoryRest::flushFrontEnd(const PTZDevice &device)
{
    const bool wasActive = mainPageActive;
    // The row under test may have switched the main page off. It is on for this query and put back
    // afterwards.
    mainPageActive = true;
    const int before = authAnswers;
    frontEnd->sendCgiRequest(CGI_AUTHENTICATION_QUERY, device, false);
    QDeadlineTimer deadline(WaitMs);
    while (authAnswers == before && !deadline.hasExpired())
        QTest::qWait(10);
    // qWait in the loop above keeps events running, which the answer needs to arrive; a plain
    // sleep would hold it back until the deadline.
    mainPageActive = wasActive;
    return authAnswers > before;
}

void TstFactoryRest::layouts_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("titleHeight");
    QTest::addColumn<QSize>("field");
    QTest::addColumn<int>("picture");
    QTest::addColumn<QSize>("button");
    QTest::newRow("1080") << 1080 << QSize(522, 369) << 45 << QSize(422, 65) << 45 << QSize(135, 34);
    // The small layout is not the large one times two thirds: 522 x 369 would give 348 x 246, not
    // 340 x 240. Both rows have to be kept by hand.
    QTest::newRow("720") << 720 << QSize(340, 240) << 30 << QSize(251, 40) << 30 << QSize(87, 22);
}

void TstFactoryRest::layouts()
{
    QFETCH(int, resolution);
    QFETCH(QSize, window);
    QFETCH(int, titleHeight);
    QFETCH(QSize, field);
    QFETCH(int, picture);
    QFETCH(QSize, button);
    // Set before the dialog is constructed, because the sizes are checked right after construction
    // with no further call.
    appResolution = resolution;
    DialogFactoryRest dialog(&host);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Factory Reset"));
    const Qt::WindowFlags flags =
        Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;
    // Only asks that these flags are present; others may be set too. The unwanted buttons are
    // checked separately below.
    QCOMPARE(dialog.windowFlags() & flags, flags);
    // Needed besides the flag test: the bits of Qt::Dialog are also contained in other window
    // types such as Qt::Tool, so the mask alone would accept a tool window.
    QCOMPARE(dialog.windowType(), Qt::Dialog);
    // The min-max hint is made of two bits, and either one being set fails the check.
    QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint)));
    QCOMPARE(dialog.size(), window);
    QCOMPARE(dialog.minimumSize(), window);
    auto *title = child<QLabel>(&dialog, "labelTitleText");
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("Factory Reset"));
    QCOMPARE(title->minimumHeight(), titleHeight);
    QCOMPARE(title->maximumHeight(), titleHeight);
    // The point size is cut, not rounded: a scale of 0.75 would make 14 into 10.5 and so 10. The
    // expected value has to be cut the same way.
    QCOMPARE(title->font().pointSize(), int(14 * Util::getAppScale()));
    auto *account = child<QLineEdit>(&dialog, "lineEditDeviceLoginAccount");
    auto *password = child<QLineEdit>(&dialog, "lineEditDevicePassword");
    QVERIFY(account && password);
    for (QLineEdit *edit : {account, password}) {
        QCOMPARE(edit->minimumSize(), field);
        QVERIFY(edit->text().isEmpty());
        // The same 45px is expected at both resolutions, although the picture is only 30 wide in
        // the 720 row.
        QVERIFY(edit->styleSheet().contains(QLatin1String("padding-right:45px")));
        QCOMPARE(edit->font().pointSize(), int(12 * Util::getAppScale()));
    }
    QCOMPARE(account->placeholderText(), QStringLiteral("Username"));
    QCOMPARE(password->placeholderText(), QStringLiteral("Password"));
    QCOMPARE(account->echoMode(), QLineEdit::Normal);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    for (const char *name : {"labelDeviceAccountPic", "labelDevicePasswordPic"}) {
        auto *label = child<QLabel>(&dialog, name);
        // The name is passed as the message, since a failure in this loop would otherwise not tell
        // which of the two labels it was.
        QVERIFY2(label && !label->pixmap(Qt::ReturnByValue).isNull(), name);
        QCOMPARE(label->pixmap(Qt::ReturnByValue).size(), QSize(picture, picture));
    }
    auto *ok = child<QToolButton>(&dialog, "toolButtonOK");
    auto *cancel = child<QToolButton>(&dialog, "toolButtonCancel");
    QVERIFY(ok && cancel);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QCOMPARE(ok->minimumSize(), button);
    QCOMPARE(cancel->minimumSize(), button);

    // Shown, the pictures sit at the right end inside their fields.
    dialog.show();
    // Positions are read only once the window is exposed; before that the layouts may not have
    // placed the children.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *accountPicture = child<QLabel>(&dialog, "labelDeviceAccountPic");
    // Field and picture are both mapped to the dialog, so the two rectangles can be compared
    // whatever their direct parents are.
    const QRect fieldRect(account->mapTo(&dialog, QPoint()), account->size());
    const QRect pictureRect(accountPicture->mapTo(&dialog, QPoint()), accountPicture->size());
    QVERIFY2(fieldRect.contains(pictureRect), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5,%6 %7x%8")
                                                             .arg(pictureRect.x())
                                                             .arg(pictureRect.y())
                                                             .arg(pictureRect.width())
                                                             .arg(pictureRect.height())
                                                             .arg(fieldRect.x())
                                                             .arg(fieldRect.y())
                                                             .arg(fieldRect.width())
                                                             .arg(fieldRect.height())));
    // Contained and with the same right edge means flush at the end. QRect counts inclusively, so
    // a field at 50 with width 422 has its right edge at 471.
    QCOMPARE(pictureRect.right(), fieldRect.right());
    QVERIFY(!logs->contains(QStringLiteral("no widget")));

    // The account field takes the typing and shows it: its frame is drawn in
    // the focus colour, the password's is not until the focus goes there.
    dialog.activateWindow();
    // A widget reports focus only in an active window, so activation has to be complete before the
    // focus checks mean anything.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTRY_VERIFY(account->hasFocus());
    const auto frameColour = [](QLineEdit *edit) {
        // Samples the middle of the topmost pixel row, at x = 211 for a field 422 wide, away from
        // the corners. name() gives lower-case #rrggbb, so the expected colour must be written in
        // lower case.
        return edit->grab().toImage().pixelColor(edit->width() / 2, 0).name();
    };
    const QString focusColour = QStringLiteral("#0599ff");
    QCOMPARE(frameColour(account), focusColour);
    QVERIFY(frameColour(password) != focusColour);
    QTest::keyClick(account, Qt::Key_Tab);
    QTRY_VERIFY(password->hasFocus());
    QCOMPARE(frameColour(password), focusColour);
    QVERIFY(frameColour(account) != focusColour);
}

// The camera's name and address on a line of their own under the title, in
// the form's size; a long name is shortened, the address stays whole.
void TstFactoryRest::cameraLine_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QString>("name");
    // True when the whole text fits the line; false rows expect the ellipsis and the full text as
    // a tooltip.
    QTest::addColumn<bool>("whole");
    const QString longName =
        QStringLiteral("Main hall, north gallery, camera above the stage left of the organ");
    QTest::newRow("1080") << 1080 << QSize(522, 369) << "Lobby cam" << true;
    QTest::newRow("720") << 720 << QSize(340, 240) << "Lobby cam" << true;
    QTest::newRow("1080, long name") << 1080 << QSize(522, 369) << longName << false;
    QTest::newRow("720, long name") << 720 << QSize(340, 240) << longName << false;
}

void TstFactoryRest::cameraLine()
{
    QFETCH(int, resolution);
    QFETCH(QSize, window);
    QFETCH(QString, name);
    QFETCH(bool, whole);
    appResolution = resolution;
    DialogFactoryRest dialog(&host);
    // Only the name is replaced, so the address in the expected text is the real one of the
    // running camera.
    PTZDevice device = deviceFor(*camera);
    device.cameraName = name;
    dialog.setDeviceData(device);
    const QString full = QStringLiteral("Camera name: %1 (%2)").arg(name, device.cameraIP);
    auto *line = child<QLabel>(&dialog, "labelCameraName");
    QVERIFY(line);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.size(), window);
    QVERIFY(line->isVisible());
    if (whole) {
        QCOMPARE(line->text(), full);
        // The tooltip exists only for a shortened line; one that repeats the visible text would
        // fail here.
        QVERIFY(line->toolTip().isEmpty());
    } else {
        QVERIFY2(line->text().startsWith(QStringLiteral("Camera name: Main hall")), qPrintable(line->text()));
        QVERIFY2(line->text().endsWith(QStringLiteral("\u2026 (%1)").arg(device.cameraIP)),
                 qPrintable(line->text()));
        QCOMPARE(line->toolTip(), full);
    }
    // Between the title and the account field, its text within the field's width.
    auto *title = child<QLabel>(&dialog, "labelTitleText");
    auto *account = child<QLineEdit>(&dialog, "lineEditDeviceLoginAccount");
    const QRect lineRect(line->mapTo(&dialog, QPoint()), line->size());
    const QRect fieldRect(account->mapTo(&dialog, QPoint()), account->size());
    QVERIFY(lineRect.top() >= title->mapTo(&dialog, QPoint()).y() + title->height());
    // bottom() is the last pixel row inside the line, so strictly less than the field's top means
    // the two share no row.
    QVERIFY(lineRect.bottom() < fieldRect.top());
    QCOMPARE(lineRect.left(), fieldRect.left());
    // Measured with the label's own font against the field's width, because a label can be given a
    // text wider than it can show.
    QVERIFY(line->fontMetrics().horizontalAdvance(line->text()) <= fieldRect.width());
    QVERIFY(line->fontMetrics().height() <= line->height());
    // What the administrator types first goes into the account field.
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(account));
}

void TstFactoryRest::pressOk_data()
{
    QTest::addColumn<bool>("openDevice"); // the camera with empty account and password
    QTest::addColumn<QString>("account"); // typed
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("conflict");
    QTest::addColumn<bool>("mainPage");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("sent");

    // Takes the values in the order of the addColumn calls above. Qt Test matches them by
    // position, so a new column has to be added in both places and in pressOk.
    auto row = [](const char *name, bool open, const QString &account, const QString &password, bool conflict,
                  bool mainPage, const QStringList &steps, int result, const QStringList &boxes, bool sent) {
        QTest::newRow(name) << open << account << password << conflict << mainPage << steps << result << boxes
                            << sent;
    };
    const QStringList ok{QStringLiteral("ok")};
    // A mismatch shows the warning and leaves the dialog open, so these rows need Cancel to end
    // exec. The refusals for an IP conflict or a missing main page close the dialog themselves,
    // with 71.
    const QStringList okCancel{QStringLiteral("ok"), QStringLiteral("cancel")};
    row("stored account and password", false, Account, Password, false, true, ok, 70, {}, true);
    row("account differing in case", false, AccountOtherCase, Password, false, true, okCancel, 71, {Warning},
        false);
    row("password differing", false, Account, WrongPassword, false, true, okCancel, 71, {Warning}, false);
    // The password is right here and only the account is wrong, so the account must be compared
    // with the stored account and nothing else.
    row("password typed into both", false, Password, Password, false, true, okCancel, 71, {Warning}, false);
    row("empty typed for a stored account", false, QString(), QString(), false, true, okCancel, 71, {Warning},
        false);
    // Empty input is no error in itself. It is refused above only because it differs from the
    // stored account, and here it equals it.
    row("empty stored and empty typed", true, QString(), QString(), false, true, ok, 70, {}, true);
    row("OK twice with wrong input", false, Account, WrongPassword, false, true,
        {QStringLiteral("ok"), QStringLiteral("ok"), QStringLiteral("cancel")}, 71, {Warning, Warning},
        false);
    row("wrong, then corrected", false, AccountOtherCase, Password, false, true,
        {QStringLiteral("ok"), QStringLiteral("correct"), QStringLiteral("ok")}, 70, {Warning}, true);
    row("device flagged IP conflict", false, Account, Password, true, true, ok, 71, {ConflictWarning}, false);
    row("no main page active", false, Account, Password, false, false, ok, 71, {}, false);
    // Fixes the order of the two refusals: with both conditions true the conflict box appears, so
    // the conflict is tested before the main page.
    row("IP conflict and no main page", false, Account, Password, true, false, ok, 71, {ConflictWarning},
        false);
    row("Cancel", false, Account, Password, false, true, {QStringLiteral("cancel")}, 71, {}, false);
    // Closing by the title bar or Esc gives 0, the usual result of a rejected QDialog, while the
    // Cancel button gives 71. The caller can tell them apart.
    row("title-bar close", false, Account, Password, false, true, {QStringLiteral("close")}, 0, {}, false);
    row("Esc", false, Account, Password, false, true, {QStringLiteral("esc")}, 0, {}, false);
    // Return presses only a button the focus was moved to: in a field, even
    // with the right texts typed, it resets nothing and the dialog stays.
    row("Return in a field, then Cancel", false, Account, Password, false, true,
        {QStringLiteral("return"), QStringLiteral("cancel")}, 71, {}, false);
    row("Return on OK", false, Account, Password, false, true, {QStringLiteral("return on ok")}, 70, {},
        true);
}

void TstFactoryRest::pressOk()
{
    QFETCH(bool, openDevice);
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(bool, conflict);
    QFETCH(bool, mainPage);
    QFETCH(QStringList, steps);
    QFETCH(int, result);
    QFETCH(QStringList, boxes);
    QFETCH(bool, sent);

    SimCamera &target = openDevice ? *openCamera : *camera;
    PTZDevice device = deviceFor(target);
    device.isIPConflict = conflict;
    mainPageActive = mainPage;
    // The camera's count goes on over all rows and init does not clear it, so the row is judged by
    // the difference.
    const int resetsBefore = target.events().factoryResets;

    const Run run = runDialog(device, account, password, steps);
    QCOMPARE(run.result, result);
    QStringList seen;
    for (const ModalBoxWatcher::Box &box : run.boxes) {
        seen << box.title + QLatin1Char('|') + box.text;
        // Warnings belong to the dialog.
        QVERIFY(box.hadParent);
    }
    // Compares texts, number and order at once, so an extra box fails the row just as a missing
    // one does.
    QCOMPARE(seen, boxes);
    // The maintenance page may read what was typed.
    const bool corrected = steps.contains(QStringLiteral("correct"));
    QCOMPARE(run.typedAccount, corrected ? Account : account);
    QCOMPARE(run.typedPassword, corrected ? Password : password);
    // The front end is taken only for a reset that is sent.
    QCOMPARE(run.frontEndHolders, sent ? 2 : 1);
    // By now runDialog has deleted the dialog, so its destructor must have given back what it
    // took.
    QCOMPARE(TemplateUtil<CgiUtil>::holderCount(), 1);

    if (sent) {
        // The reset outlives the dialog: exec has already returned 70, and the camera's answer
        // comes later through the event loop.
        QTRY_COMPARE_WITH_TIMEOUT(resetResults.size(), 1, WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(resetRequests(target), 1, WaitMs);
        if (!openDevice) {
            QCOMPARE(resetResults.at(0), 0);
            QCOMPARE(target.events().factoryResets, resetsBefore + 1);
        }
    } else {
        // Uses a fresh device without the conflict flag, so the query itself is not held up by the
        // condition this row is testing.
        QVERIFY(flushFrontEnd(deviceFor(target)));
        QCOMPARE(resetRequests(target), 0);
        QCOMPARE(target.events().factoryResets, resetsBefore);
        QVERIFY(resetResults.isEmpty());
    }

    const QString did = QStringLiteral("did=[%1]").arg(device.did);
    // One log line is expected for each warning shown, so pressing OK twice with a wrong password
    // needs exactly 2.
    const int mismatches = boxes.count(Warning);
    QCOMPARE(logs->matching(QStringLiteral("FactoryRest Account or password is not correct(") + did).size(),
             mismatches);
    if (mismatches > 0)
        QCOMPARE(logs->levelOf(QStringLiteral("FactoryRest Account or password is not correct(") + did), 4);
    if (conflict)
        QCOMPARE(
            logs->levelOf(QStringLiteral("FactoryRest Prohibit to reset the camera with IP conflict(") + did),
            3);
    if (!conflict && !mainPage && result == 71)
        QCOMPARE(logs->levelOf(QStringLiteral("FactoryRest no main page active")), 3);
    if (sent)
        QVERIFY(logs->contains(
            QStringLiteral("FactoryRest factory reset sent(") + did +
            QStringLiteral(",cameraName[Lobby cam] IP[%1] ) result=[70]").arg(device.cameraIP)));
    // The next row counts mismatch lines by exact number, so it has to start with an empty
    // capture.
    logs->clear();
}

void TstFactoryRest::frontEndTakenOnceAndReleased()
{
    // Alone (the main page's reference given back for a moment), the dialog's
    // own reference keeps the front end and its destructor gives it back.
    const PTZDevice device = deviceFor(*camera);
    // Gives up the only reference, so the object is gone and frontEnd must not be used until it is
    // assigned again below.
    TemplateUtil<CgiUtil>::release(frontEnd);
    QVERIFY(!TemplateUtil<CgiUtil>::exists());
    {
        auto *dialog = new DialogFactoryRest(&host);
        dialog->setDeviceData(device);
        // Neither the constructor nor setDeviceData takes the front end; the reference comes with
        // the OK that sends the reset.
        QVERIFY(!dialog->holdsCgiUtil());
        QTimer::singleShot(0, dialog, [dialog] {
            QTest::keyClicks(child<QLineEdit>(dialog, "lineEditDeviceLoginAccount"), Account);
            QTest::keyClicks(child<QLineEdit>(dialog, "lineEditDevicePassword"), Password);
            child<QToolButton>(dialog, "toolButtonOK")->click();
        });
        QCOMPARE(dialog->exec(), 70);
        QVERIFY(dialog->holdsCgiUtil());
        // One and not two as in pressOk, because the test gave its own reference back.
        QCOMPARE(TemplateUtil<CgiUtil>::holderCount(), 1);
        // The request is awaited before the delete, since the dialog now holds the last reference
        // and its destructor would end the front end, possibly with the reset still queued. It is
        // read from the camera because the connections to resetResults went with the old object.
        QTRY_COMPARE_WITH_TIMEOUT(resetRequests(*camera), 1, WaitMs);
        delete dialog;
    }
    QVERIFY(!TemplateUtil<CgiUtil>::exists());
    // The dialog's front end has been destroyed, so this creates a new one, again with the short
    // timing, and restores the state the later tests expect.
    CgiUtil::setDefaultTiming(fastTiming());
    frontEnd = TemplateUtil<CgiUtil>::acquireInstantiate();
    CgiUtil::setDefaultTiming(CgiUtil::Timing());
    connect(frontEnd, &CgiUtil::getFactoryResetResult, this,
            [this](PTZDevice &, CgiErrorMsg &error) { resetResults << error.networkError; });
    connect(frontEnd, &CgiUtil::getAuthorizationStatus, this, [this](const PTZDevice &) { ++authAnswers; });
}

void TstFactoryRest::resolutionChangeClearsFields()
{
    DialogFactoryRest dialog(&host);
    // These pointers are used again after the change, so the test also relies on the dialog
    // keeping its field widgets.
    auto *account = child<QLineEdit>(&dialog, "lineEditDeviceLoginAccount");
    auto *password = child<QLineEdit>(&dialog, "lineEditDevicePassword");
    account->setText(QStringLiteral("someone"));
    password->setText(QStringLiteral("something"));
    // Called by name through the meta-object, so the check fails if no such invokable method takes
    // a QRect. In the same thread the call is direct, and its effects can be checked at once.
    QVERIFY(
        QMetaObject::invokeMethod(&dialog, "systemResolutionChange", Q_ARG(QRect, QRect(0, 0, 1280, 720))));
    QVERIFY(account->text().isEmpty());
    QVERIFY(password->text().isEmpty());
    QCOMPARE(account->placeholderText(), QStringLiteral("Username"));
    QCOMPARE(password->placeholderText(), QStringLiteral("Password"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Factory Reset"));
}

void TstFactoryRest::languageChangeKeepsTypedText()
{
    class Translator : public QTranslator
    {
    public:
        // A QTranslator with no file loaded calls itself empty, and installTranslator would then
        // report failure.
        bool isEmpty() const override { return false; }
        QString translate(const char *context, const char *source, const char *, int) const override
        {
            // The context is part of the key because the dialog class and its form are translated
            // under different ones: the placeholder belongs to DialogFactoryRest, the title to
            // DialogFactoryRestForm.
            const QString key = QLatin1String(context) + QLatin1Char('/') + QLatin1String(source);
            if (key == QLatin1String("DialogFactoryRest/Username"))
                return QStringLiteral("Benutzer");
            if (key == QLatin1String("DialogFactoryRestForm/Factory Reset"))
                return QStringLiteral("Werkseinstellungen");
            // A null string means no translation, so Qt goes on to the next translator and finally
            // to the source text.
            return QString();
        }
    } translator;
    DialogFactoryRest dialog(&host);
    auto *account = child<QLineEdit>(&dialog, "lineEditDeviceLoginAccount");
    account->setText(QStringLiteral("someone"));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // Waits instead of comparing directly, since the widgets learn of the language through events
    // that need the event loop.
    QTRY_COMPARE(account->placeholderText(), QStringLiteral("Benutzer"));
    QTRY_COMPARE(child<QLabel>(&dialog, "labelTitleText")->text(), QStringLiteral("Werkseinstellungen"));
    QCOMPARE(account->text(), QStringLiteral("someone"));
    // Removing the translator sends the change a second time, which shows that the texts also go
    // back to the source language.
    QVERIFY(QCoreApplication::removeTranslator(&translator));
    QTRY_COMPARE(account->placeholderText(), QStringLiteral("Username"));
}

void TstFactoryRest::usageEvents()
{
    // Written to the user's own settings before the manager is created, and removed again at the
    // end of the test.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Braxel", "Vantiro")
        .setValue("UserDataCollectAgree", 1);
    gaManager = new GoogleAnalyticsManager;
    logs->clear();
    const PTZDevice device = deviceFor(*camera);
    // Cancel goes first and sends nothing, so the single reset awaited below can only come from
    // the OK round.
    for (const QString &last : {QStringLiteral("cancel"), QStringLiteral("ok")}) {
        auto *dialog = new DialogFactoryRest(&host);
        dialog->setDeviceData(device);
        QTimer::singleShot(0, dialog, [dialog, last] {
            auto *account = child<QLineEdit>(dialog, "lineEditDeviceLoginAccount");
            auto *password = child<QLineEdit>(dialog, "lineEditDevicePassword");
            QTest::keyClicks(account, Account);
            // Return in a field must leave the dialog open, or the password and the button after
            // it would never be reached. Each one is expected to produce the event of its field.
            QTest::keyClick(account, Qt::Key_Return);
            QTest::keyClicks(password, Password);
            QTest::keyClick(password, Qt::Key_Return);
            child<QToolButton>(dialog, last == QLatin1String("ok") ? "toolButtonOK" : "toolButtonCancel")
                ->click();
        });
        QCOMPARE(dialog->exec(), last == QLatin1String("ok") ? 70 : 71);
        delete dialog;
    }
    QTRY_COMPARE_WITH_TIMEOUT(resetResults.size(), 1, WaitMs);
    // Each event names its button; in order of first appearance.
    QStringList names;
    for (const QString &body : logs->matching(QStringLiteral("GoogleAnalyticsManager::makeGABody "))) {
        QVERIFY2(!body.contains(Account) && !body.contains(Password), qPrintable(body));
        // The search text is 14 characters long, which is the offset used below. From
        // "ButtonName":"DialogFactoryResetOK" the part up to the next quote is
        // DialogFactoryResetOK.
        const int at = body.indexOf(QLatin1String("\"ButtonName\":\""));
        QVERIFY(at >= 0);
        const QString name = body.mid(at + 14).section(QLatin1Char('"'), 0, 0);
        // Drops only a repeat of the name directly before it: A, A, B, A becomes A, B, A. That is
        // why the field names can appear once for each dialog in the expected list.
        if (names.isEmpty() || names.last() != name)
            names << name;
    }
    const QStringList expected{
        QStringLiteral("DialogFactoryResetEditAccount"),  QStringLiteral("DialogFactoryResetEditPassword"),
        QStringLiteral("DialogFactoryResetCancel"),       QStringLiteral("DialogFactoryResetEditAccount"),
        QStringLiteral("DialogFactoryResetEditPassword"), QStringLiteral("DialogFactoryResetOK")};
    QCOMPARE(names, expected);
    delete gaManager;
    // The pointer is global, so it must not be left pointing at the deleted manager for the
    // dialogs of the next test.
    gaManager = nullptr;
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Braxel", "Vantiro")
        .remove("UserDataCollectAgree");
}

void TstFactoryRest::logsHoldNoTypedText()
{
    // Every line of the whole run (the capture was cleared only after checks
    // of its own rows, so run every row again into a fresh capture).
    logs->clear();
    const PTZDevice device = deviceFor(*camera);
    // The first pair is correct and sends a reset; the other two bring up the warning and are
    // ended by Cancel. For the first pair the Cancel click comes after OK has finished the dialog,
    // which does no harm because the result is not read.
    for (const QStringList &typed :
         {QStringList{Account, Password}, QStringList{AccountOtherCase, WrongPassword},
          QStringList{Account, WrongPassword}}) {
        runDialog(device, typed.at(0), typed.at(1), {QStringLiteral("ok"), QStringLiteral("cancel")});
    }
    // Only one of the three pairs is right, so exactly one reset answer may arrive.
    QTRY_COMPARE_WITH_TIMEOUT(resetResults.size(), 1, WaitMs);
    // Lets the front end finish its work first, so that what it logs about the reset is in the
    // capture before the search.
    QVERIFY(flushFrontEnd(device));
    // An empty capture would pass the search below without proving anything, so there must be a
    // fair number of lines to search.
    QVERIFY(logs->lines().size() > 5);
    // The wrong texts are searched for as well: a mistyped password is often close to the real
    // one, so the logs must not hold it either.
    for (const QString &secret : {Account, Password, AccountOtherCase, WrongPassword}) {
        const QStringList found = logs->matching(secret);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
}

// Creates the QApplication first and then the test object, the order that the QWidget member of
// the class depends on.
QTEST_MAIN(TstFactoryRest)
#include "tst_factoryrest.moc"
