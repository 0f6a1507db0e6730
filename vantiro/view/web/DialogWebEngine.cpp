/*
 * Shows a camera's page and logs in along two paths. An HTTP challenge goes to
 * handleAuthenticationRequired(), which fills in credentials or refuses; a successful load goes to
 * runLoginScripts(), then queryLoginMessage(), then checkLoginMessage(), which reads the page's
 * verdict. A failed load is watched by checkLoadError() before the operator is asked to close.
 * Failed log-ins meet in showLoginError(), and closing after an error goes through
 * releaseWebEngine(), which nulls view and page at once but leaves the profile to the destructor.
 * Message boxes and the log-in prompt can outlive the dialog, so code after them checks a QPointer
 * before touching members.
 */
#include "DialogWebEngine.h"

#include "AppGlobals.h"
#include "AppLog.h"
#include "CgiRequestBuilder.h"
#include "DialogWebLogin.h"
#include "LoggedWebPage.h"
#include "WidgetUtil.h"
#include "WindowTitle.h"

#include <QAuthenticator>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMutex>
#include <QMutexLocker>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEngineClientCertificateStore>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {
QMutex defaultsMutex;
DialogWebEngine::Timing defaultTimings;

// A profile deleted while its HTTP cache is being cleared corrupts the heap
// (Qt WebEngine 5.15 clears on its own threads and says nothing when done). A
// profile without a cache has nothing to clear, so only others are cleared.
void clearHttpCache(QWebEngineProfile *profile)
{
    if (profile->httpCacheType() != QWebEngineProfile::NoCache)
        profile->clearHttpCache();
}

// The -1 for other schemes is also what QUrl::port() gives for "no port", so two such URLs without
// a port still compare as equal.
int defaultPort(const QString &scheme)
{
    if (scheme == QLatin1String("http"))
        return 80;
    if (scheme == QLatin1String("https"))
        return 443;
    return -1;
}
} // namespace

void DialogWebEngine::setDefaultTiming(const Timing &timing)
{
    QMutexLocker lock(&defaultsMutex);
    defaultTimings = timing;
}

DialogWebEngine::Timing DialogWebEngine::defaultTiming()
{
    QMutexLocker lock(&defaultsMutex);
    return defaultTimings;
}

DialogWebEngine::DialogWebEngine(QWidget *parent) : QDialog(parent), timings(defaultTiming())
{
    // Started before any signal is connected: elapsed() means nothing on a timer that was never
    // started, and the handlers read it.
    clock.start();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("DialogWebEngine"));
    resize(400, 300);
    setStyleSheet(QStringLiteral("color:#FFFFFF;"));

    QWebEngineSettings *settings = QWebEngineSettings::globalSettings();
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, true);
    QWebEngineProfile::defaultProfile()->setUseForGlobalCertificateVerification();

    if (QScreen *screen = currentScreen())
        screenConnection =
            connect(screen, &QScreen::geometryChanged, this, &DialogWebEngine::systemResolutionChange);
    util.resetScale();

    loginCheckTimer.setSingleShot(true);
    connect(&loginCheckTimer, &QTimer::timeout, this, &DialogWebEngine::queryLoginMessage);
    // At least 1 ms, since an interval of 0 would fire on each pass of the event loop. By default
    // ten checks 100 ms apart give the page about one second to answer.
    messagePollTimer.setInterval(qMax(1, timings.messagePollMs));
    connect(&messagePollTimer, &QTimer::timeout, this, &DialogWebEngine::checkLoginMessage);
    loadErrorTimer.setSingleShot(true);
    connect(&loadErrorTimer, &QTimer::timeout, this, &DialogWebEngine::checkLoadError);

    initWebEngine();
}

DialogWebEngine::~DialogWebEngine()
{
    // Set first: deleting a page runs its pending script callbacks, and a QPointer to this dialog
    // is not yet null at that time. The flag is what makes the callback in queryLoginMessage()
    // turn away.
    destroying = true;
    // This only schedules the view and page for deletion and nulls the members, so the views are
    // looked up again below as children and deleted at once.
    releaseWebEngine();
    if (profile) {
        clearHttpCache(profile);
        profile->clearAllVisitedLinks();
        profile->cookieStore()->deleteAllCookies();
        profile->clientCertificateStore()->clear();
        profile->scripts()->clear();
    }
    disconnect(screenConnection);
    disconnect();
    // Views (and their pages) go now, while this object is whole: a page calls
    // its pending script callbacks as it goes, and it must go before its profile.
    const QList<QWebEngineView *> views = findChildren<QWebEngineView *>();
    for (QWebEngineView *v : views)
        delete v;
    delete profile;
}

// Creates only the parts whose pointer is null, then resets the log-in state. The order profile,
// page, view matters, as a page is tied to its profile for life.
void DialogWebEngine::initWebEngine()
{
    // The opener names the window after the camera.
    WindowTitle::set(this, QString());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint | Qt::CustomizeWindowHint |
                   Qt::WindowCloseButtonHint);
    QPixmap icon(32, 32);
    icon.fill(Qt::transparent);
    setWindowIcon(QIcon(icon));

    if (!view)
        view = new QWebEngineView(this);
    if (!page) {
        if (!profile) {
            // No storage name: off the record, nothing reaches the disk.
            profile = new QWebEngineProfile(this);
            // Having no cache also makes clearHttpCache() skip this profile, so it can be deleted
            // straight after the clean-up.
            profile->setHttpCacheType(QWebEngineProfile::NoCache);
            profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
        }
        // The view is the page's parent, so deleting the view takes the page with it; the
        // destructor relies on this to end pages before the profile.
        page = new LoggedWebPage(profile, view);
        connect(page, &QWebEnginePage::authenticationRequired, this,
                &DialogWebEngine::handleAuthenticationRequired);
        connect(page, &QWebEnginePage::urlChanged, this, &DialogWebEngine::handleUrlChanged);
        view->setPage(page);
        connect(view, &QWebEngineView::loadFinished, this,
                &DialogWebEngine::loadFinishAuthenticationRequired);
    }
    if (!layout) {
        layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
    }
    challenges = 0;
    message.clear();
    messageReceived = false;
    closeOnAuthFailure = true;
}

// Call before the page has loaded, because runLoginScripts() uses the scripts as they are then.
// They are built only here: an account typed in later for an HTTP challenge does not change them.
void DialogWebEngine::setLoginAccount(QString loginAccount, QString loginPassword)
{
    account = loginAccount;
    password = loginPassword;
    passwordJs = passwordScriptFor(password);
    loginJs = QStringLiteral("Login()");
}

void DialogWebEngine::setAskForCredentials(bool ask)
{
    askForCredentials = ask;
}

// While false, a failed load also goes unreported, as loadFinishAuthenticationRequired() returns
// before its checks. The flag clears itself at the first refusal.
void DialogWebEngine::setCloseOnAuthFailure(bool close)
{
    closeOnAuthFailure = close;
}

void DialogWebEngine::loadUrl(const QString &url)
{
    if (!view)
        return;
    // Set before loading, since challenges and log-in scripts are both checked against this URL.
    // Until then it is empty, matches nothing, and no credentials are given out.
    cameraUrl = QUrl(url);
    view->load(cameraUrl);
    setWindowState(Qt::WindowMaximized);
}

QString DialogWebEngine::javaScriptString(const QString &text)
{
    QString literal;
    literal.reserve(text.size() + 2);
    literal.append(QLatin1Char('"'));
    for (const QChar c : text) {
        const ushort u = c.unicode();
        switch (u) {
        case '\\':
            literal.append(QLatin1String("\\\\"));
            break;
        case '"':
            literal.append(QLatin1String("\\\""));
            break;
        case '\'':
            literal.append(QLatin1String("\\'"));
            break;
        case '\n':
            literal.append(QLatin1String("\\n"));
            break;
        case '\r':
            literal.append(QLatin1String("\\r"));
            break;
        case '\t':
            literal.append(QLatin1String("\\t"));
            break;
        default:
            if (u < 0x20 || u == 0x7f || u == 0x2028 || u == 0x2029)
                literal.append(QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0')));
            else
                literal.append(c);
        }
    }
    literal.append(QLatin1Char('"'));
    return literal;
}

QString DialogWebEngine::passwordScriptFor(const QString &password)
{
    return QStringLiteral("document.getElementById(\"password\").value=") + javaScriptString(password);
}

bool DialogWebEngine::isSameOrigin(const QUrl &url, const QUrl &origin)
{
    if (!url.isValid() || !origin.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == origin.scheme().toLower() &&
           url.host().compare(origin.host(), Qt::CaseInsensitive) == 0 &&
           url.port(defaultPort(scheme)) == origin.port(defaultPort(scheme));
}

QString DialogWebEngine::logUrl(const QUrl &url) const
{
    return CgiRequestBuilder::redactedUrl(url);
}

// The authenticator must be filled in before this returns. Assigning a null QAuthenticator cancels
// the request; setting user and password answers it. The pointer is valid only as long as the page
// that asked.
void DialogWebEngine::handleAuthenticationRequired(const QUrl &requestUrl, QAuthenticator *auth)
{
    const QString caller = QStringLiteral("DialogWebEngine::handleAuthenticationRequired");
    if (!isSameOrigin(requestUrl, cameraUrl)) {
        // Another host (a redirect, an embedded page) gets no camera credentials.
        appLog(3,
               QStringLiteral("%1 ; not the camera, no credentials for %2").arg(caller, logUrl(requestUrl)));
        *auth = QAuthenticator();
        return;
    }
    // Challenges 1 to 3 are counted and answered. The fourth finds the count at 3, leaves it there
    // and is taken as a refusal of the credentials.
    if (challenges < MaxAnsweredChallenges) {
        ++challenges;
    } else {
        if (closeOnAuthFailure) {
            // Cleared before the message opens, so another challenge arriving meanwhile does not
            // start a second report.
            closeOnAuthFailure = false;
            QPointer<DialogWebEngine> self(this);
            // Keeps hold of the page that asked, as releaseWebEngine() nulls the member while the
            // page itself still waits for deletion. If this pointer is null the authenticator went
            // with the page and must not be touched; if only the member is null, the request still
            // has to be cancelled.
            QPointer<QWebEnginePage> asking(page);
            showLoginError();
            // Gone, or released by the error: no answer.
            if (!self || !asking)
                return;
            if (!page) {
                *auth = QAuthenticator();
                return;
            }
        }
        if (!askForCredentials) {
            *auth = QAuthenticator();
            return;
        }
    }

    if (askForCredentials) {
        QPointer<DialogWebEngine> self(this);
        QPointer<QWebEnginePage> asking(page);
        // A QPointer because the prompt is this dialog's child: if the dialog is destroyed during
        // exec(), the prompt goes too and the later delete acts on null.
        QPointer<DialogWebLogin> login = new DialogWebLogin(this);
        const int result = login->exec();
        // The page (and the authenticator with it) may have gone meanwhile.
        if (!self || !asking) {
            delete login;
            return;
        }
        appLog(4, QStringLiteral("%1 result=[%2](DialogWebLogin)").arg(caller).arg(result));
        const QString enteredAccount = login ? login->getAccount() : QString();
        const QString enteredPassword = login ? login->getPassword() : QString();
        delete login;
        if (result != DialogWebLogin::ResultOk || !page) {
            // Cancelling also ends the prompting: a later challenge is answered with the stored
            // account, within the limit of three.
            askForCredentials = false;
            *auth = QAuthenticator();
            return;
        }
        // Kept as the stored credentials, so they also serve once prompting is off.
        account = enteredAccount;
        password = enteredPassword;
        appLog(4, QStringLiteral("%1 DialogWebLogin,user=[%2]").arg(caller, account));
    }
    auth->setUser(account);
    auth->setPassword(password);
}

void DialogWebEngine::handleUrlChanged()
{
    urlChangeMs = clock.elapsed();
    urlChangeTime = QDateTime::currentDateTime();
}

void DialogWebEngine::loadFinishAuthenticationRequired(bool ok)
{
    appLog(4, QStringLiteral("%1 load Page finish,ok=[%2],url=[%3]")
                  .arg(QStringLiteral("DialogWebEngine::loadFinishAuthenticationRequired"))
                  .arg(ok ? 1 : 0)
                  .arg(view ? logUrl(view->url()) : QString()));
    if (ok) {
        runLoginScripts();
        return;
    }
    loadErrorMs = clock.elapsed();
    loadErrorTime = QDateTime::currentDateTime();
    if (!closeOnAuthFailure)
        return;
    // For the log only. Negative if the URL changed before the failure: a change at 1200 ms and an
    // error at 5000 ms give -3800. It is 0 if no change is on record.
    firstDiffMs = urlChangeMs < 0 ? 0 : urlChangeMs - loadErrorMs;
    loadErrorPolls = 0;
    // A new failure restarts the wait from zero, with its first check made at once.
    loadErrorTimer.stop();
    checkLoadError();
}

void DialogWebEngine::checkLoadError()
{
    // A failed load close to a URL change (either side) belongs to a navigation
    // still going on.
    if (urlChangeMs >= 0 && qAbs(urlChangeMs - loadErrorMs) < timings.urlChangeWindowMs)
        return;
    // By default 50 waits of 100 ms, about five seconds in which a late URL change can still call
    // off the prompt.
    if (loadErrorPolls < timings.loadErrorPollCount) {
        ++loadErrorPolls;
        loadErrorTimer.start(qMax(0, timings.loadErrorPollMs));
        return;
    }
    appLog(4, QStringLiteral("%1 webengine Error time=[%2]\nwebengine url time=[%3]\nwebengine "
                             "millisecondsDiff=[%4]ms \n")
                  .arg(QStringLiteral("DialogWebEngine::loadFinishAuthenticationRequired"),
                       loadErrorTime.toString(QStringLiteral("hh:mm:ss.zzz")),
                       urlChangeTime.toString(QStringLiteral("hh:mm:ss.zzz")))
                  .arg(firstDiffMs));
    urlChangeTime = nullTime;
    // Forgets the change, so that the next failed load is not measured against it.
    urlChangeMs = -1;
    QPointer<DialogWebEngine> self(this);
    const bool yes = WidgetUtil::askYesNo(tr("Error"),
                                          tr("Loading error.") + QLatin1Char('\n') +
                                              tr("Are you sure to close the window") + QLatin1Char('?') +
                                              QLatin1Char('\n'),
                                          this);
    if (!self || !yes)
        return;
    releaseWebEngine();
    close();
}

// Runs once per dialog: scriptsStarted is never reset, so later loads do not log in again. A page
// from another origin leaves it false, and the log-in still happens if the camera's page loads
// afterwards.
void DialogWebEngine::runLoginScripts()
{
    if (!view || !page || messageReceived || scriptsStarted)
        return;
    if (!isSameOrigin(page->url(), cameraUrl)) {
        appLog(4, QStringLiteral("%1 ; not the camera's page, no log-in: %2")
                      .arg(QStringLiteral("DialogWebEngine::runLoginScripts"), logUrl(page->url())));
        return;
    }
    scriptsStarted = true;
    page->runJavaScript(QStringLiteral("document.title"));
    // Separate scripts, in this order: the password must be in its field before Login() is called.
    page->runJavaScript(passwordJs);
    page->runJavaScript(loginJs);
    loginCheckTimer.start(qMax(0, timings.loginCheckDelayMs));
}

void DialogWebEngine::queryLoginMessage()
{
    if (!page)
        return;
    // The answer comes later, perhaps after the dialog has gone, so the callback holds a QPointer.
    // If the page has no MessageBody element the answer is empty, yet still counts as received.
    QPointer<DialogWebEngine> self(this);
    page->runJavaScript(QStringLiteral("document.getElementById(\"MessageBody\").innerHTML"),
                        [self](const QVariant &answer) {
                            // Also called while a page goes: only a whole dialog takes it.
                            if (!self || self->destroying)
                                return;
                            self->message = answer.toString();
                            self->messageReceived = true;
                        });
    messagePolls = 0;
    messagePollTimer.start();
}

// Ends at the first tick that finds an answer, or at the tenth by default. With no answer the
// message is still empty and no error is shown.
void DialogWebEngine::checkLoginMessage()
{
    ++messagePolls;
    if (!messageReceived && messagePolls < timings.messagePollCount)
        return;
    // Stopped before the error opens, or further ticks could come in while it is up.
    messagePollTimer.stop();
    if (message.contains(QLatin1String("Login Failed")))
        showLoginError();
}

// On return the dialog may be destroyed, or view and page may be null, so a caller that goes on
// must check both.
void DialogWebEngine::showLoginError()
{
    // Once: a second cause found while the message is up shows nothing more.
    if (loginErrorShown)
        return;
    loginErrorShown = true;
    QPointer<DialogWebEngine> self(this);
    WidgetUtil::showMessage(tr("Error"),
                            tr("Incorrect login account or password for the camera. Please go to "
                               "\"Setup\"->\"Device\"->\"Edit\" and type the correct one, then try again. "),
                            this);
    if (!self)
        return;
    releaseWebEngine();
    close();
}

// May be called again: null members are skipped. It can run inside a signal of the page itself, by
// way of a refused challenge, which is why page and view use deleteLater().
void DialogWebEngine::releaseWebEngine()
{
    loginCheckTimer.stop();
    messagePollTimer.stop();
    loadErrorTimer.stop();
    if (profile) {
        clearHttpCache(profile);
        profile->clearAllVisitedLinks();
        profile->cookieStore()->deleteAllCookies();
    }
    if (page) {
        disconnect(page, &QWebEnginePage::authenticationRequired, this,
                   &DialogWebEngine::handleAuthenticationRequired);
        page->disconnect();
        page->deleteLater();
        page = nullptr;
    }
    if (view) {
        disconnect(view, &QWebEngineView::loadFinished, this,
                   &DialogWebEngine::loadFinishAuthenticationRequired);
        view->disconnect();
        view->deleteLater();
        view = nullptr;
    }
    // Removes only the layout, not the widgets in it; the QPointer then reads null by itself.
    delete layout;
}

// Can return null when there is no screen at all, so callers check.
QScreen *DialogWebEngine::currentScreen() const
{
    if (appCurrentScreen)
        return appCurrentScreen;
    if (QScreen *own = screen())
        return own;
    return QGuiApplication::primaryScreen();
}

void DialogWebEngine::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        if (QScreen *screen = currentScreen()) {
            if (windowState() & Qt::WindowMaximized) {
                // Remembered for the restore below. setGeometry() may take the window out of the
                // maximised state, hence the check that follows.
                lastGeometry = screen->availableGeometry();
                setGeometry(lastGeometry);
                if (!isMaximized())
                    showMaximized();
            } else if (windowState() == Qt::WindowNoState &&
                       screen->geometry().height() > lastGeometry.height()) {
                // Restoring keeps the size of the maximised window and sets it against the bottom
                // edge: a screen 1080 high with 1040 available gives y = 40.
                setGeometry(0, screen->geometry().height() - lastGeometry.height(), lastGeometry.width(),
                            lastGeometry.height());
            }
        }
    }
    QDialog::changeEvent(event);
}

// The new geometry is ignored, as changeEvent() asks the screen itself.
void DialogWebEngine::systemResolutionChange(const QRect &)
{
    util.resetScale();
    setWindowState(Qt::WindowMaximized);
}
