/*
 * Runs the program's log-in window and the services that live as long as it does: database, data
 * handler, statistics thread and NDI handler. The constructor brings these up in dependency order
 * and builds the log-in page; the destructor takes them down with bounded waits. A log-in goes
 * from startLogin() through checkAccountPassword() to openMainPage(), which hides this window and
 * shows the main page. Log-out and a layout change come back as queued signals that delete the
 * main page, rebuild the log-in page with initLoginPage() and show this window again. The account
 * logged in is held twice: currentAccount points into the data handler, loggedInAccount is a copy.
 */
#include "Vantiro.h"

#include "EmailSetting.h"
#include "ForgotPassword.h"
#include "LoginFormChildren.h"
#include "LoginResources.h"
#include "StartLayout.h"
#include "SystemInfoReport.h"

#include <AccountPassword.h>
#include <AccountTable.h>
#include <AppGlobals.h>
#include <AppLog.h>
#include <AppUiLoader.h>
#include <ClickableLabel.h>
#include <DBManager.h>
#include <DBUtil.h>
#include <DarkTheme.h>
#include <DataHandler.h>
#include <DialogMainPage.h>
#include <DialogShowYesNoMessage.h>
#include <FreeRtspResourceThread.h>
#include <GoogleAnalyticsManager.h>
#include <HeldFolder.h>
#include <MsgHandler.h>
#include <NDIHandler.h>
#include <OwnFolders.h>
#include <SettingUtil.h>
#include <TemplateUtil.h>
#include <WidgetUtil.h>

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSqlDatabase>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtDebug>

namespace {
// A function-local static is built on the first call, so the waits can be set before a window
// exists and without depending on the order in which globals are initialised.
Vantiro::Timeouts &timeoutStore()
{
    static Vantiro::Timeouts store;
    return store;
}

// CustomizeWindowHint switches off the default title bar hints, so what remains is the title and
// the close button, without minimise or maximise.
const Qt::WindowFlags LoginWindowFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;
} // namespace

// Call this before the window is constructed: the constructor hands the statistics waits to
// gaManager and uses the query timeout, while the destructor reads the store again for its own
// waits.
void Vantiro::setTimeouts(const Timeouts &timeouts)
{
    timeoutStore() = timeouts;
}

// Returns a copy, so a caller that holds the result, as the destructor does, keeps the same values
// through its whole sequence.
Vantiro::Timeouts Vantiro::timeouts()
{
    return timeoutStore();
}

// The order matters: the database comes first because the data handler and the NDI handler are
// given it, the layout is chosen before the form is loaded, and the system report needs both the
// layout and gaManager.
Vantiro::Vantiro(QWidget *parent) : QMainWindow(parent)
{
    LoginResources::ensure();
    dbManager = new DBManager();
    loggedInAccount = PTZAccount();
    dbUtil = TemplateUtil<DBUtil>::acquireInstantiate();
    settingUtil = TemplateUtil<SettingUtil>::acquireInstantiate();
    Util::initAllSupportListSequence();
    appLog(7, QStringLiteral("Vantiro currentThreadId %1").arg(quintptr(QThread::currentThreadId())));

    const Timeouts waits = timeouts();
    gaManager = new GoogleAnalyticsManager();
    // Set before start(), so the thread does not begin to run without its waits.
    gaManager->setCloseWaits(waits.gaCloseStepMs, waits.gaCloseSteps);
    appLog(4, QStringLiteral("%1 ; User data collect agree : %2!!")
                  .arg(QStringLiteral("Vantiro::Vantiro"))
                  .arg(GoogleAnalyticsManager::isUserDataCollectAgree() ? 1 : 0));
    gaManager->start(QThread::currentThread()->priority());
    gaManager->sendSystemInfo(QStringLiteral("Vantiro"), QStringLiteral("Start"));

    mainPageActive = false;
    // The stored layout; with none stored, the one that fits the screen.
    appResolution = StartLayout::choose();

    dataHandler = TemplateUtil<DataHandler>::acquireInstantiate();
    // Must come before narrowOlderFolders() and initLoginPage(), which both read the account list
    // from this handler.
    dataHandler->initData(dbManager);
    dataHandler->clearAllUpdateExeTime();
    narrowOlderFolders();

    initLoginPage();
    loggedInAccount.userName.clear();
    loggedInAccount.password.clear();
    tellDatabaseSetAside();

    msgHandler = TemplateUtil<MsgHandler>::acquireInstantiate();
    collectSystemInfo();
    startNdiHandler();
}

// Collects the recording folder and the snapshot folder of each account as exceptions, then lets
// OwnFolders narrow the rest. A recording path that is not set goes into the list as an empty
// string. It relies on the data handler being initialised.
void Vantiro::narrowOlderFolders()
{
    // What an older version left open to others in Documents/Braxel; the
    // folders the operator chose keep their way open.
    QStringList chosen{
        Util::readSettingString(QStringLiteral("RecordingFile"), QStringLiteral("path"), QString())};
    const QList<PTZAccount> accounts = dataHandler->getPTZAccountList();
    for (const PTZAccount &account : accounts)
        chosen << account.snapshotFolder;
    OwnFolders::narrowOlderLayout(chosen);
}

// Takes things down in reverse dependency: windows first, then the statistics thread and the NDI
// handler, then the shared singletons, and the database last, after the wait for the stream
// threads.
Vantiro::~Vantiro()
{
    // A main page still up (the program was ended from outside) goes first: it
    // uses the singletons released below.
    closeMainPage();
    if (forgotPasswordDialog) {
        forgotPasswordDialog->close();
        delete forgotPasswordDialog;
        forgotPasswordDialog = nullptr;
    }
    if (msgHandler)
        TemplateUtil<MsgHandler>::release(msgHandler);

    const Timeouts waits = timeouts();
    if (gaManager) {
        gaManager->readyToClose();
        // One wait covers all steps together: 100 ms and 50 steps would give 5000 ms. The cast to
        // qint64 comes before the multiplication, so a large product does not overflow int. wait()
        // returns false when the time runs out first.
        bool ended = gaManager->wait(QDeadlineTimer(qint64(waits.gaCloseStepMs) * waits.gaCloseSteps));
        if (ended) {
            delete gaManager;
        } else {
            // Never deleted while it runs: left to end on its own.
            appLog(2, QStringLiteral("%1 gaManager->isRunning, left running!!")
                          .arg(QStringLiteral("Vantiro::~Vantiro")));
        }
        // Cleared in both cases, so the later tests of gaManager find nothing to send to, even if
        // the thread is still ending.
        gaManager = nullptr;
    }
    // The handler was constructed with dbManager, so it has to go before dbManager is deleted.
    stopNdiHandler();
    Util::removeAppFont();

    if (dbUtil)
        TemplateUtil<DBUtil>::release(dbUtil);
    if (settingUtil)
        TemplateUtil<SettingUtil>::release(settingUtil);
    if (dataHandler)
        TemplateUtil<DataHandler>::release(dataHandler);

    // Polls the stream thread count with a limit. With 3 steps it waits up to three times and
    // gives up after the third; with 0 steps it still waits once if threads are left, because the
    // limit is tested after the wait. Giving up lets the shutdown go on with threads still
    // counted.
    int waited = 0;
    while (freeRtspThreadCnt > 0) {
        Util::waitMs(waits.streamFreeStepMs);
        ++waited;
        appLog(3, QStringLiteral("%1 ; wait to free FreeRtspThread cnt = %2")
                      .arg(QStringLiteral("Vantiro::~Vantiro"))
                      .arg(waited));
        if (waited >= waits.streamFreeSteps) {
            appLog(2, QStringLiteral("%1 ; wait to free FreeRtspThread cnt = %2, force to break while")
                          .arg(QStringLiteral("Vantiro::~Vantiro"))
                          .arg(waits.streamFreeSteps));
            break;
        }
    }
    appLog(4, QStringLiteral("%1 ; FreeRtspThread cnt = %2")
                  .arg(QStringLiteral("Vantiro::~Vantiro"))
                  .arg(freeRtspThreadCnt.load()));

    // The name is read while dbManager still exists, but the connection is removed only after the
    // delete: Qt requires that no QSqlDatabase object uses a connection when removeDatabase() is
    // called.
    const QString connection = dbManager->connectionName();
    delete dbManager;
    dbManager = nullptr;
    if (!connection.isEmpty())
        QSqlDatabase::removeDatabase(connection);
    // Set at the very end, after the last log lines of this shutdown.
    appLogClosed = true;
}

// Decides whether the log-in page offers a log-in at all, and whether an empty account list may be
// taken for an empty table.
bool Vantiro::databaseUsable() const
{
    return dbManager && dbManager->isOpen();
}

// Turns the result of claiming the log folder into one message. A move aside is tested first, then
// a refusal, then a folder out of reach; if all three are empty, nothing is shown. The box is tied
// to this window, so it is dropped if the window is destroyed before the timer fires.
void Vantiro::tellLogFolderClaim(const QString &folder, const PrivateFiles::NameClaim &claim)
{
    // The paths are put in with the multi-argument arg(), which replaces all markers in one pass,
    // so a folder name that itself contains %2 is left as it is.
    const QString place = QDir::toNativeSeparators(QDir::cleanPath(folder));
    QString text;
    if (!claim.movedTo.isEmpty())
        text = tr("Another user's entry stood at the place of the log folder\n%1\nand kept the logs from being "
                  "written. It was moved aside to\n%2\nThe logs are written to %1 again.")
                   .arg(place, QDir::toNativeSeparators(claim.movedTo));
    else if (!claim.refused.isEmpty())
        text = tr("Another user's entry stands at the place of the log folder\n%1\nNo log is written: %2")
                   .arg(place, claim.refused);
    else if (!claim.unreached.isEmpty())
        text = tr("The log folder\n%1\ncannot be reached. No log is written: %2").arg(place, claim.unreached);
    if (text.isEmpty())
        return;
    // Without a log (the entry stays, the way is blocked) stderr is where
    // it is said besides the screen.
    const bool noLog = claim.movedTo.isEmpty();
    // Once the window is up: the box waits for the operator, the start does not.
    QTimer::singleShot(0, this, [this, text, noLog] {
        // Line breaks become blanks, so the whole message stays on one log line.
        const QString said = QStringLiteral("Vantiro::tellLogFolderClaim ; told on screen: %1")
                                 .arg(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        appLog(2, said);
        if (noLog)
            qWarning().noquote() << said;
        WidgetUtil::showMessage(tr("Log files"), text, this, true, true);
    });
}

// An empty setAsideText() means that no database file was moved, and nothing is said. Otherwise
// the operator is told where the old file lies, since the program goes on with a new one.
void Vantiro::tellDatabaseSetAside()
{
    const QString movedTo = dbManager ? dbManager->setAsideText() : QString();
    if (movedTo.isEmpty())
        return;
    const QString text =
        tr("The database file had a second name that was not the program's (a hard link), so it "
           "could not be kept private. It was moved aside, as it was, to\n%1\nIts data stays "
           "there. A new database is used from now on.")
            .arg(QDir::toNativeSeparators(movedTo));
    // Once the window is up, as the log folder's box.
    QTimer::singleShot(0, this, [this, text] {
        appLog(2, QStringLiteral("Vantiro::tellDatabaseSetAside ; told on screen: %1")
                      .arg(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        WidgetUtil::showMessage(tr("Database"), text, this, true, true);
    });
}

void Vantiro::startNdiHandler()
{
    // One handler per process: a later window of the same process keeps the
    // handler that runs.
    if (!ndiHandler)
        ndiHandler = new NDIHandler(dbManager, nullptr);
    // UniqueConnection keeps a repeated call for the same window from connecting twice, which
    // would run handleClose() twice for one quit signal.
    connect(ndiHandler, &NDIHandler::emitLumavexQuit, this, &Vantiro::handleClose, Qt::UniqueConnection);
}

// The handler is created without a parent, so this is where it gets deleted. It is told to close
// first, and the cleared pointer lets a later startNdiHandler() create a new one.
void Vantiro::stopNdiHandler()
{
    if (!ndiHandler)
        return;
    ndiHandler->readyToClose();
    delete ndiHandler;
    ndiHandler = nullptr;
}

// ---- the log-in page ----

void Vantiro::loadLoginForm()
{
    // takeCentralWidget() hands the old form over to the caller, so it has to be deleted here.
    // deleteLater() puts that off until control is back in the event loop.
    if (QWidget *old = takeCentralWidget()) {
        // The old form may be the sender of the signal being handled now.
        old->hide();
        old->deleteLater();
    }
    // Cleared first, so that a file that does not open and a form that does not load both end up
    // in the same fallback below.
    form = nullptr;
    const QString path = AppUiLoader::formPath(QStringLiteral("Vantiro"));
    QFile file(path);
    AppUiLoader loader;
    if (file.open(QIODevice::ReadOnly))
        form = loader.loadTranslated(&file, this);
    if (!form) {
        appLog(2, QStringLiteral("Vantiro::initLoginPage ; cannot load form [%1] : %2")
                      .arg(path, loader.errorString()));
        // An empty widget keeps form non-null for setCentralWidget() and the child look-ups.
        form = new QWidget(this);
    }
    setCentralWidget(form);

    const char *owner = "Vantiro::initLoginPage";
    // Taking the member pointer by reference as auto lets one lambda serve widgets and layouts of
    // different types. The look-ups are repeated at each load because the earlier pointers belong
    // to the old form.
    auto child = [this, owner](auto *&member, const char *name) {
        LoginFormChildren::find(form, member, name, owner);
    };
    child(scrollArea, "scrollArea");
    child(scrollAreaWidgetContents, "scrollAreaWidgetContents");
    child(widget_2, "widget_2");
    child(widget_bg, "widget_bg");
    child(labelLoginPic, "labelLoginPic");
    child(labelLogin, "labelLogin");
    child(lineEditUserName, "lineEditUserName");
    child(lineEditPassword, "lineEditPassword");
    child(labelUserName, "labelUserName");
    child(labelPassword, "labelPassword");
    child(labelMessageLogin, "labelMessageLogin");
    child(toolButtonLogin, "toolButtonLogin");
    child(labelFotgot, "labelFotgot");
    child(verticalLayout, "verticalLayout");
    child(verticalLayout_2, "verticalLayout_2");
    child(verticalLayout_3, "verticalLayout_3");
    child(verticalLayout_4, "verticalLayout_4");
    child(gridLayout, "gridLayout");
    child(horizontalLayout, "horizontalLayout");

    // Qt calls slots in the order they were connected. Connecting the statistics here, before
    // initLoginPage() connects the actions, reports a click before the action opens a dialog or
    // hides the window.
    connect(toolButtonLogin, &QToolButton::clicked, this, &Vantiro::sendButtonStatistics);
    connect(labelFotgot, &ClickableLabel::clicked, this, &Vantiro::sendButtonStatistics);
    QMetaObject::connectSlotsByName(this);
    setMinimumSize(sizeHint());
    resize(sizeHint());
}

// Builds the page from scratch at start, after log-out, after the forgotten password dialog and on
// a layout, resolution or DPI change. Since the form is new each time, the connections made here
// do not pile up. It ends either with the failure text or with the focus in a field.
void Vantiro::initLoginPage()
{
    loadLoginForm();
    connect(toolButtonLogin, &QToolButton::clicked, this, &Vantiro::startLogin);
    connect(lineEditPassword, &QLineEdit::returnPressed, this, &Vantiro::startLogin);
    connect(labelFotgot, &ClickableLabel::clicked, this, &Vantiro::forgotPassword);
    // textEdited is sent for typing but not for clear() or setText(), so the clearing further down
    // does not call the slot.
    connect(lineEditUserName, &QLineEdit::textEdited, this, &Vantiro::enableLoginButn);
    connect(lineEditPassword, &QLineEdit::textEdited, this, &Vantiro::enableLoginButn);

    Util::loadAppFont();
    Util::parseSupportModelList(nullptr);
    util.loadLanguage();
    // Every window of the program takes its control styles and font from here,
    // in the size of the layout the form was just loaded for.
    DarkTheme::install();

    setWindowTitle(QStringLiteral("Vantiro"));
    // Changing the flags of a shown window hides it; the log-in page is also
    // rebuilt while it is on screen.
    if ((windowFlags() & LoginWindowFlags) != LoginWindowFlags)
        setWindowFlags(LoginWindowFlags);

    lineEditUserName->clear();
    lineEditPassword->clear();
    labelMessageLogin->hide();
    lineEditPassword->clearFocus();
    labelFotgot->setCursor(Qt::PointingHandCursor);

    // Nobody is logged in while this page is being built; checkAccountPassword() sets the pointer
    // again.
    currentAccount = nullptr;
    refreshAccountList();

    if (!dbUtil)
        dbUtil = TemplateUtil<DBUtil>::acquireInstantiate();
    dbUtil->takeListsFromModel();
    dbUtil->dbManager = dbManager;

    // The base sizes are multiplied by the layout's scale: with a scale of 2, labelLogin is given
    // 27 and the input fields 24.
    const double s = Util::getAppScale();
    util.setLanguageFont(labelLogin, 13.5 * s);
    util.setLanguageFont(labelFotgot, 10.5 * s);
    util.setLanguageFont(labelMessageLogin, 10.5 * s);
    util.setLanguageFont(toolButtonLogin, 13.5 * s);
    util.setLanguageFont(lineEditUserName, 12 * s);
    util.setLanguageFont(lineEditPassword, 12 * s);

    lineEditUserName->setPlaceholderText(tr("Username"));
    lineEditPassword->setPlaceholderText(tr("Password"));

    if (settingUtil)
        settingUtil->loadTestOverrides();
    // Both fields have just been cleared; enableLoginButn() switches the button on once both hold
    // text.
    toolButtonLogin->setEnabled(false);

    if (!databaseUsable())
        showDatabaseFailure();
    else
        focusFirstEmptyField();
}

// Picks the user name if it is empty, otherwise the password. After a refused log-in the name is
// still there, so the password gets the focus.
void Vantiro::focusFirstEmptyField()
{
    // The first characters typed must not be lost to a window without focus;
    // a password typed again replaces the refused one.
    QLineEdit *field = lineEditUserName->text().isEmpty() ? lineEditUserName : lineEditPassword;
    field->setFocus(Qt::OtherFocusReason);
    if (field == lineEditPassword)
        lineEditPassword->selectAll();
}

void Vantiro::showDatabaseFailure()
{
    // No log-in can succeed without the account table: say so instead of
    // offering a log-in that always fails.
    const QString reason = dbManager ? dbManager->openErrorText() : QString();
    appLog(2, QStringLiteral("Vantiro::showDatabaseFailure ; database not open [%1]").arg(reason));
    setDatabaseFailureText();
    labelMessageLogin->show();
    // Nothing has to switch these back on: the next initLoginPage() loads a new form with new
    // widgets.
    lineEditUserName->setEnabled(false);
    lineEditPassword->setEnabled(false);
    toolButtonLogin->setEnabled(false);
    labelFotgot->setEnabled(false);
}

// Kept apart from showDatabaseFailure() so that changeEvent() can renew the text alone. The reason
// is asked for anew at each call.
void Vantiro::setDatabaseFailureText()
{
    const QString reason = dbManager ? dbManager->openErrorText() : QString();
    labelMessageLogin->setText(tr("The database cannot be opened, log-in is not possible.\n%1\nFolder: %2")
                                   .arg(reason, DBManager::databaseFolder()));
}

void Vantiro::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // On a language change the form puts back the texts it was loaded with,
    // the refused log-in's in place of the database failure; the children get
    // the event after this window, so the failure is said again afterwards.
    if (event->type() == QEvent::LanguageChange && form && !databaseUsable()) {
        // The queued call runs after the present event has been passed on. Its conditions are
        // tested again because the form may have been replaced by then.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (form && labelMessageLogin && !databaseUsable())
                    setDatabaseFailureText();
            },
            Qt::QueuedConnection);
    }
}

// The signal brings the text of just the field that was edited, so it is ignored and both fields
// are read. A name with an empty password leaves the button off, and so does a database that is
// not open.
void Vantiro::enableLoginButn(QString input)
{
    Q_UNUSED(input)
    toolButtonLogin->setEnabled(!lineEditUserName->text().isEmpty() && !lineEditPassword->text().isEmpty() &&
                                databaseUsable());
}

// Reloads accountList from the database and creates the default administrator if the table is
// empty. With the database closed an empty list proves nothing about the table, so it returns
// without writing.
void Vantiro::refreshAccountList()
{
    dataHandler->loadAccountList();
    accountList = dataHandler->getPTZAccountList();
    if (!accountList.isEmpty() || !databaseUsable())
        return;
    // The table is never left without an account at the log-in window. Nobody
    // is logged in here, so no earlier account's rights apply to this write.
    dataHandler->setCurrentAccount(PTZAccount());
    PTZAccount admin = AccountTable::defaultAdminAccount();
    if (dataHandler->addAccount(admin))
        appLog(4, QStringLiteral(
                      "Vantiro::refreshAccountList ; account table empty, default account [%1] created")
                      .arg(HeldFolder::printableName(admin.userName)));
    else
        appLog(2, QStringLiteral(
                      "Vantiro::refreshAccountList ; account table empty, default account not created"));
    // Fetched again so that accountList includes the account just added; startLogin() checks
    // against this list.
    accountList = dataHandler->getPTZAccountList();
}

// Checks the input against a freshly loaded list, asks for an e-mail address at the first
// administrator log-in, then stores the time and opens the main page. A refused check or a
// cancelled e-mail step returns with this window still up.
void Vantiro::startLogin()
{
    PTZAccount input;
    input.userName = lineEditUserName->text();
    input.password = lineEditPassword->text();
    appLog(4, QStringLiteral("%1 ; Try login account=[%2]")
                  .arg(QStringLiteral("Vantiro::startLogin"), HeldFolder::printableName(input.userName)));
    refreshAccountList();

    if (!checkAccountPassword(input)) {
        appLog(4, QStringLiteral("Check account or password Fail,userName==[%1]")
                      .arg(HeldFolder::printableName(input.userName)));
        labelMessageLogin->show();
        focusFirstEmptyField();
        return;
    }
    appLog(4, QStringLiteral("Check account and password successful,userName==[%1]")
                  .arg(HeldFolder::printableName(input.userName)));
    labelMessageLogin->hide();

    const QString defaultName = AccountTable::defaultAdminAccount().userName;
    // True only while the default administrator is the sole account and has no e-mail address.
    // With a second account in the table, or an address stored, the log-in goes straight on.
    if (accountList.size() == 1 && loggedInAccount.userName == defaultName &&
        loggedInAccount.email.isEmpty()) {
        appLog(4, QStringLiteral("Admin login First==[%1]")
                      .arg(HeldFolder::printableName(loggedInAccount.userName)));
        int result = QDialog::Rejected;
        {
            // The inner block destroys the dialog before the result is acted on, so it is gone
            // when the main page opens.
            EmailSetting dialog(dbManager, &util, currentAccount, nullptr);
            result = dialog.exec();
        }
        if (result != QDialog::Accepted) {
            focusFirstEmptyField();
            return;
        }
        // The dialog was given currentAccount, so the copy is taken again to include what was
        // changed through that pointer.
        loggedInAccount = *currentAccount;
        refreshAccountList();
    }
    // The result is not used: failing to store the time does not stop the log-in.
    updateLastLogin(currentAccount);
    openMainPage();
}

// On success input is overwritten with the complete stored account, and the data handler,
// currentAccount, loggedInAccount and dbUtil all refer to that account. On failure it returns
// before touching any of them.
bool Vantiro::checkAccountPassword(PTZAccount &input)
{
    int matched = -1;
    bool legacy = false;
    for (int i = 0; i < accountList.size(); ++i) {
        const PTZAccount &account = accountList.at(i);
        if (account.userName != input.userName)
            continue;
        // The markers are numbered, not positional: the method name is the second argument and
        // fills %2 at the start of the line.
        appLog(4, QStringLiteral("%2 ; userName==[%1] is existing")
                      .arg(HeldFolder::printableName(input.userName),
                           QStringLiteral("Vantiro::checkAccountPassword")));
        // A wrong password does not end the loop, so a further entry with the same name would be
        // tried as well. legacy reports that the stored password is in the older form.
        if (AccountPassword::verify(account.password, input.password, &legacy)) {
            matched = i;
            break;
        }
    }
    if (matched < 0)
        return false;

    // A copy, not a reference, because accountList may be replaced a few lines below.
    PTZAccount account = accountList.at(matched);
    if (legacy && dbManager && dbManager->verifyAccountPassword(account, input.password)) {
        // The stored form was upgraded to a hash; keep memory in step.
        dataHandler->loadAccountList();
        accountList = dataHandler->getPTZAccountList();
    }
    // The matched account always becomes the logged-in one, also when an earlier
    // check (say, of a cancelled e-mail step) left another one set.
    dataHandler->setCurrentAccount(account);
    currentAccount = dataHandler->getCurrentAccountPtr();
    input = *currentAccount;
    loggedInAccount = *currentAccount;
    if (!dbUtil)
        dbUtil = TemplateUtil<DBUtil>::acquireInstantiate();
    dbUtil->currentAccount = currentAccount;
    return true;
}

bool Vantiro::updateLastLogin(PTZAccount *account)
{
    if (!account)
        return false;
    // Year first and zero-padded down to milliseconds, so comparing two of these strings as text
    // also orders them by time.
    account->lastLogin = QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd-hh:mm:ss.zzz"));
    // If storing fails, the account in memory keeps the new time, but the list is not reloaded.
    if (!dataHandler->modifyAccount(*account)) {
        appLog(3, QStringLiteral("Vantiro::updateLastLogin ; lastLogin of [%1] not stored")
                      .arg(HeldFolder::printableName(account->userName)));
        return false;
    }
    refreshAccountList();
    return true;
}

// ---- main page ----

void Vantiro::openMainPage()
{
    const bool admin = loggedInAccount.type == PTZAccount::AdminType;
    const QString userType = admin ? QStringLiteral("Admin") : QStringLiteral("User");
    // Asked before the user type is sent, so an Allow given now is already set when that item goes
    // out.
    if (admin)
        askUserDataCollection();
    if (gaManager)
        gaManager->sendSystemInfo(QStringLiteral("UserType"), userType);

    // Remembered before the window is hidden, so that a layout change can bring the log-in page
    // back on this screen.
    appCurrentScreen = screen();
    mainPageActive = true;
    hide();
    closeMainPage();

    mainPage = new DialogMainPage(dbManager, nullptr);
    // Queued because the handlers delete the main page, which is the sender. A direct call would
    // destroy it while its own signal code is still running.
    connect(mainPage, &DialogMainPage::announceLogout, this, &Vantiro::handleLogout, Qt::QueuedConnection);
    connect(mainPage, &DialogMainPage::announceClose, this, &Vantiro::handleClose, Qt::QueuedConnection);
    connect(mainPage, &DialogMainPage::emitAppResolutionChange, this, &Vantiro::handleAppResolutionChange,
            Qt::QueuedConnection);
    // The flag is cleared here, so logging out and in again does not repeat the correction.
    if (firstLogin) {
        mainPage->correctDeviceDataAtLogin();
        firstLogin = false;
    }
    mainPage->show();
}

// Deletes the main page if there is one and otherwise does nothing, so callers need not check.
// handleClose() depends on that: its close() leads to closeEvent(), which calls this a second
// time.
void Vantiro::closeMainPage()
{
    if (!mainPage)
        return;
    // Forgotten before it is deleted: its shutdown handles events (audio and
    // thread ends), and a close or log-out already queued must find no page.
    DialogMainPage *page = mainPage;
    mainPage = nullptr;
    disconnect(page, &DialogMainPage::announceLogout, this, &Vantiro::handleLogout);
    disconnect(page, &DialogMainPage::announceClose, this, &Vantiro::handleClose);
    disconnect(page, &DialogMainPage::emitAppResolutionChange, this, &Vantiro::handleAppResolutionChange);
    delete page;
}

void Vantiro::handleLogout()
{
    closeMainPage();
    // initLoginPage() does not clear loggedInAccount, and here the name is still that of the
    // account logging out.
    appLog(4, QStringLiteral("LOGOUT==[%1]").arg(HeldFolder::printableName(loggedInAccount.userName)));
    initLoginPage();
    show();
}

// The screen is held by a guarded pointer: if it was unplugged in the meantime, the pointer is
// null and the window's present screen is used instead.
void Vantiro::handleAppResolutionChange()
{
    closeMainPage();
    initLoginPage();
    // The window now has the new layout's size: centred again on the screen
    // the main page was on.
    centreOn(appCurrentScreen ? appCurrentScreen.data() : screen());
    show();
}

void Vantiro::handleClose()
{
    closeMainPage();
    appLog(4, QStringLiteral("Vantiro::handleClose"));
    close();
}

// Reached by the close button as well as through handleClose(). The main page goes first, and the
// click is reported while gaManager still exists, since the destructor releases it.
void Vantiro::closeEvent(QCloseEvent *event)
{
    closeMainPage();
    appLog(4, QStringLiteral("Vantiro::handleClose"));
    if (gaManager)
        gaManager->sendButtonClicked(QStringLiteral("VantiroClose"), QString());
    event->accept();
}

// Runs the dialog modally in place of this window. Any dialog left over is deleted first, and the
// pointer is cleared after each delete because the destructor tests it.
void Vantiro::forgotPassword()
{
    hide();
    if (forgotPasswordDialog) {
        forgotPasswordDialog->close();
        delete forgotPasswordDialog;
        forgotPasswordDialog = nullptr;
    }
    forgotPasswordDialog = new ForgotPassword(this);
    forgotPasswordDialog->setAccountList(dataHandler->getPTZAccountListPtr());
    forgotPasswordDialog->setDBManager(dbManager);
    forgotPasswordDialog->exec();

    show();
    forgotPasswordDialog->resetState();
    forgotPasswordDialog->close();
    delete forgotPasswordDialog;
    forgotPasswordDialog = nullptr;
    // The page is rebuilt, so the account list is read again and both fields start empty.
    initLoginPage();
}

// ---- window ----

void Vantiro::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // Centres just once, at the first resize, when the form has given the window its size. Later
    // resizes leave it where the operator put it.
    if (!centerOnFirstResize)
        return;
    centreOn(StartLayout::startScreen());
    centerOnFirstResize = false;
}

void Vantiro::centreOn(QScreen *target)
{
    if (!target)
        return;
    // The available area leaves out task bars, and its left and top are added because a second
    // screen need not start at 0. Left 1920, width 1920 and a window 800 wide give x = 1920 + 560
    // = 2480.
    const QRect area = target->availableGeometry();
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    appCurrentScreen = target;
}

void Vantiro::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
}

// The scale is reset before the page is rebuilt, because initLoginPage() takes its font sizes from
// the scale. The new geometry itself is not used.
void Vantiro::systemResolutionChange(QRect geometry)
{
    Q_UNUSED(geometry)
    QMutexLocker lock(&screenMutex);
    util.resetScale();
    initLoginPage();
}

// Does the same for a DPI change and takes the same mutex, so the two rebuilds cannot overlap.
void Vantiro::systemDPIChange(double dpi)
{
    Q_UNUSED(dpi)
    QMutexLocker lock(&screenMutex);
    util.resetScale();
    initLoginPage();
}

// ---- statistics ----

void Vantiro::sendButtonStatistics()
{
    // sender() is set only while a signal is being handled. Called directly, or from another
    // widget, the name stays empty and nothing is sent.
    QObject *source = sender();
    QString name;
    if (auto *button = qobject_cast<QToolButton *>(source);
        button && button->objectName() == QLatin1String("toolButtonLogin"))
        name = pageName + QStringLiteral("Login");
    else if (auto *label = qobject_cast<ClickableLabel *>(source);
             label && label->objectName() == QLatin1String("labelFotgot"))
        name = pageName + QStringLiteral("Forgot");
    if (!name.isEmpty() && gaManager)
        gaManager->sendButtonClicked(name, QString());
}

// Runs at start and again right after the operator allows data collection. The log lines are
// written even without gaManager.
void Vantiro::collectSystemInfo()
{
    const auto items = SystemInfoReport::collect(
        appResolution, Util::readSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), -1),
        timeouts().systemQueryMs);
    for (const auto &item : items) {
        if (!item.logText.isEmpty())
            appLog(4, item.logText);
        if (gaManager)
            gaManager->sendSystemInfo(item.key, item.value);
    }
}

// The box has no parent, so the returned pointer is its sole owner and the box goes when the
// caller's scope ends.
std::unique_ptr<DialogShowYesNoMessage> Vantiro::makeConsentQuestion()
{
    std::unique_ptr<DialogShowYesNoMessage> box(new DialogShowYesNoMessage(nullptr));
    box->setMessage(tr("User Data Collection"), tr("Is user data collection allowed?"));
    box->setOkText(tr("Allow"));
    box->setCancelText(tr("Deny"));
    // The answer is the operator's to give: Return typed on through the
    // first log-in must not opt in. The box opens with Deny chosen and
    // marked, so Return or Space there denies, which stores no consent.
    box->setCancelAsDefault();
    box->setMessageAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (appResolution == 1080)
        box->resize(400, 380);
    else
        box->resize(350, 250);
    return box;
}

void Vantiro::askUserDataCollection()
{
    const QString group = QStringLiteral("GoogleAnalytics");
    const QString key = QStringLiteral("NeedShowHintDlg");
    // With nothing stored the default of 1 counts as not yet asked.
    if (Util::readSettingInt(group, key, 1) == 0)
        return;
    if (!GoogleAnalyticsManager::isUserDataCollectAgree()) {
        const std::unique_ptr<DialogShowYesNoMessage> box = makeConsentQuestion();
        // Any result other than ResultOk leaves the stored agreement as it is. After an Allow the
        // system items are sent again.
        if (box->exec() == DialogShowYesNoMessage::ResultOk && gaManager) {
            gaManager->setUserDataCollectAgree(1);
            collectSystemInfo();
        }
    }
    // Asked at most once per settings file, whatever the answer.
    Util::writeSettingInt(group, key, 0);
}
