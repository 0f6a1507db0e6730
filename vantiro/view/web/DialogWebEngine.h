#pragma once

#include "Util.h"

#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

class QAuthenticator;
class QScreen;

// A camera's own web page in an embedded browser: loads the camera's address,
// answers its HTTP authentication with the stored account and password (for
// NDI sources with what the operator types in DialogWebLogin, asked at every
// challenge), logs in to the page's log-in form by script, and reports wrong
// credentials. The browser profile is private and off the record, and is
// emptied when the dialog goes.
//
// Credentials go only to the camera: authentication is answered, and the
// log-in scripts run, only for the scheme, host and port of the loaded URL.
// All on the GUI thread; the log-in check and the load-error prompt wait on
// timers owned by the dialog, so nothing runs after it is gone.
class DialogWebEngine : public QDialog
{
    Q_OBJECT

public:
    // Waits; values apply to dialogs created after setDefaultTiming().
    struct Timing
    {
        // From the log-in call to reading the page's message.
        int loginCheckDelayMs = 500;
        // Checks for the message's answer: this often, at most this many times.
        int messagePollMs = 100;
        int messagePollCount = 10;
        // A failed load this close to a URL change is part of a navigation.
        int urlChangeWindowMs = 5000;
        // Checks for such a change after a failed load, before asking to close.
        int loadErrorPollMs = 100;
        int loadErrorPollCount = 50;
    };
    static void setDefaultTiming(const Timing &timing);
    static Timing defaultTiming();

    // Stored credentials are answered this many times; the next challenge
    // is a refusal.
    static constexpr int MaxAnsweredChallenges = 3;

    explicit DialogWebEngine(QWidget *parent = nullptr);
    ~DialogWebEngine() override;

    // The credentials for the camera; builds the log-in scripts.
    void setLoginAccount(QString account, QString password);
    // Ask the operator at every challenge (NDI sources).
    void setAskForCredentials(bool ask);
    // Show the log-in error and close at the fourth challenge.
    void setCloseOnAuthFailure(bool close);
    // Loads the camera's address and maximises the window; nothing once the
    // browser is released.
    void loadUrl(const QString &url);

    // `document.getElementById("password").value="<password>"` with the
    // password as a JavaScript string literal.
    static QString passwordScriptFor(const QString &password);
    // text as a double-quoted JavaScript string literal: backslash, quotes,
    // control characters and the two JavaScript line separators escaped.
    static QString javaScriptString(const QString &text);
    // Whether url has origin's scheme, host and port (default ports filled in).
    static bool isSameOrigin(const QUrl &url, const QUrl &origin);

    // For checks.
    int challengeCount() const { return challenges; }
    QString pageMessage() const { return message; }
    bool isMessageReceived() const { return messageReceived; }
    bool closesOnAuthFailure() const { return closeOnAuthFailure; }
    bool asksForCredentials() const { return askForCredentials; }
    QString passwordScript() const { return passwordJs; }
    QWebEngineView *webView() const { return view; }
    QWebEnginePage *webPage() const { return page; }
    QWebEngineProfile *webProfile() const { return profile; }
    Timing timing() const { return timings; }

public slots:
    void handleAuthenticationRequired(const QUrl &requestUrl, QAuthenticator *auth);
    void loadFinishAuthenticationRequired(bool ok);
    void systemResolutionChange(const QRect &geometry);

protected:
    void changeEvent(QEvent *event) override;

private:
    void initWebEngine();
    void handleUrlChanged();
    void runLoginScripts();
    void queryLoginMessage();
    void checkLoginMessage();
    void checkLoadError();
    void showLoginError();
    void releaseWebEngine();
    // The screen that holds the main window, else this dialog's.
    QScreen *currentScreen() const;
    QString logUrl(const QUrl &url) const;

    QPointer<QWebEngineView> view;
    QPointer<QWebEnginePage> page;
    QPointer<QWebEngineProfile> profile;
    QPointer<QVBoxLayout> layout;

    QString account;
    QString password;
    QString passwordJs;
    QString loginJs;
    QUrl cameraUrl;

    int challenges = 0;
    QString message;
    bool messageReceived = false;
    bool closeOnAuthFailure = true;
    bool askForCredentials = false;
    bool scriptsStarted = false;
    bool loginErrorShown = false;
    bool destroying = false;

    // Wall-clock times for the log; the comparisons use the monotonic clock.
    QDateTime loadErrorTime;
    QDateTime urlChangeTime;
    const QDateTime nullTime;
    QElapsedTimer clock;
    qint64 loadErrorMs = -1;
    qint64 urlChangeMs = -1;
    qint64 firstDiffMs = 0;
    int loadErrorPolls = 0;
    int messagePolls = 0;

    QRect lastGeometry;
    Util util;
    Timing timings;
    QTimer loginCheckTimer;
    QTimer messagePollTimer;
    QTimer loadErrorTimer;
    QMetaObject::Connection screenConnection;
};
