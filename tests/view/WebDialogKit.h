#pragma once

// Shared by the tests of the camera web page dialogs: the camera as an HTTP
// double on 127.0.0.2 (Basic challenges answered or refused, a log-in page
// whose Login() posts the password back, a page without "MessageBody", a
// redirect and embedded pages to another host), that other host as a second
// double on 127.0.0.3 recording every Authorization header and any password
// posted to it, answers for the credentials dialog, and the dialog opened as
// the setup page opens it.
#include <DialogTestKit.h>

#include "CameraWebPage.h"
#include "DialogWebEngine.h"
#include "DialogWebLogin.h"
#include "HttpDouble.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>

#include <functional>
#include <memory>

namespace WebDialogKit {

constexpr int WaitMs = 15000;

inline const QString LoginError = QStringLiteral(
    "Incorrect login account or password for the camera. Please go to \"Setup\"->\"Device\"->\"Edit\" and "
    "type the correct one, then try again. ");

enum class Auth
{
    Open,   // no authentication
    Basic,  // the account and password below
    Refuse, // a challenge for every request
};

struct CameraSpec
{
    Auth auth = Auth::Open;
    QString account = QStringLiteral("admin");
    QString password = QStringLiteral("admin");
    // What the log-in page's form takes.
    QString pagePassword = QStringLiteral("admin");
};

inline QString authorizationOf(const HttpRequest &request)
{
    QString user;
    QString password;
    if (!request.basicCredentials(&user, &password))
        return request.hasHeader("Authorization") ? QStringLiteral("<other>") : QString();
    return user + QLatin1Char(':') + password;
}

// The Authorization of each request for path, in order ("" for none).
inline QStringList authorizationsFor(const HttpDouble &server, const QString &path)
{
    QStringList seen;
    for (const HttpRequest &request : server.requests()) {
        if (request.path == path)
            seen << authorizationOf(request);
    }
    return seen;
}

inline QList<QByteArray> postedPasswords(const HttpDouble &server)
{
    QList<QByteArray> bodies;
    for (const HttpRequest &request : server.requests()) {
        if (request.method == "POST" && request.path == CameraWebPage::loginPath())
            bodies << request.body;
    }
    return bodies;
}

inline std::unique_ptr<HttpDouble> startCameraDouble(const CameraSpec &spec)
{
    auto camera = std::make_unique<HttpDouble>(QStringLiteral("camera"));
    auto guarded = [spec](std::function<HttpResponse(const HttpRequest &)> answer) {
        return [spec, answer](const HttpRequest &request) {
            QString user;
            QString password;
            const bool sent = request.basicCredentials(&user, &password);
            if (spec.auth == Auth::Refuse ||
                (spec.auth == Auth::Basic && !(sent && user == spec.account && password == spec.password)))
                return HttpResponse::unauthorized("camera");
            return answer(request);
        };
    };
    camera->addRoute("GET", QStringLiteral("/"), guarded([](const HttpRequest &) {
                         return HttpResponse::html(CameraWebPage::loginPage(QStringLiteral("camera")));
                     }));
    camera->addRoute("GET", QStringLiteral("/nomessage"), guarded([](const HttpRequest &) {
                         return HttpResponse::html(CameraWebPage::loginPage(QStringLiteral("camera"), false));
                     }));
    camera->addRoute("GET", QStringLiteral("/redirect-protected"), guarded([](const HttpRequest &) {
                         return HttpResponse::redirect(302, "http://127.0.0.3/private");
                     }));
    camera->addRoute("GET", QStringLiteral("/redirect-login"), guarded([](const HttpRequest &) {
                         return HttpResponse::redirect(302, "http://127.0.0.3/landing");
                     }));
    camera->addRoute("GET", QStringLiteral("/framed"), guarded([](const HttpRequest &) {
                         return HttpResponse::html(CameraWebPage::loginPage(
                             QStringLiteral("camera"), true,
                             "<iframe src=\"http://127.0.0.3/private\"></iframe>\n"
                             "<iframe src=\"http://127.0.0.3/landing\"></iframe>\n"));
                     }));
    const QString pagePassword = spec.pagePassword;
    camera->addRoute("POST", CameraWebPage::loginPath(), guarded([pagePassword](const HttpRequest &request) {
                         return CameraWebPage::loginAnswer(request, pagePassword);
                     }));
    QString error;
    if (!camera->listen(QHostAddress(QStringLiteral("127.0.0.2")), 80, &error)) {
        qWarning("camera double: %s", qPrintable(error));
        return nullptr;
    }
    return camera;
}

// Another host: a protected page and a log-in page of its own.
inline std::unique_ptr<HttpDouble> startOtherHost()
{
    auto other = std::make_unique<HttpDouble>(QStringLiteral("elsewhere"));
    other->addRoute("GET", QStringLiteral("/private"),
                    [](const HttpRequest &) { return HttpResponse::unauthorized("elsewhere"); });
    other->addRoute("GET", QStringLiteral("/landing"), [](const HttpRequest &) {
        return HttpResponse::html(
            CameraWebPage::loginPage(QStringLiteral("elsewhere"), true, "<img src=\"/private\">\n"));
    });
    other->addRoute("POST", CameraWebPage::loginPath(), [](const HttpRequest &request) {
        return CameraWebPage::loginAnswer(request, QString());
    });
    QString error;
    if (!other->listen(QHostAddress(QStringLiteral("127.0.0.3")), 80, &error)) {
        qWarning("other double: %s", qPrintable(error));
        return nullptr;
    }
    return other;
}

// Answers the credentials dialog each time it shows, with the next scripted
// answer (OK with an account and password typed in, or Cancel); once the
// answers run out, Cancel.
class LoginAnswers : public QObject
{
public:
    struct Answer
    {
        bool ok = false;
        QString account;
        QString password;
    };

    explicit LoginAnswers(QList<Answer> script) : answers(std::move(script))
    {
        connect(&timer, &QTimer::timeout, this, &LoginAnswers::poll);
        timer.start(5);
    }
    int shown = 0;

private:
    void poll()
    {
        auto *login = qobject_cast<DialogWebLogin *>(QApplication::activeModalWidget());
        if (!login || !login->isVisible() || login == answered)
            return;
        answered = login;
        ++shown;
        const Answer answer = answers.isEmpty() ? Answer() : answers.takeFirst();
        if (answer.ok) {
            auto *account = login->findChild<QLineEdit *>(QStringLiteral("lineEditDeviceLoginAccount"));
            auto *password = login->findChild<QLineEdit *>(QStringLiteral("lineEditDevicePassword"));
            account->setText(answer.account);
            password->setText(answer.password);
            QTest::mouseClick(login->findChild<QToolButton *>(QStringLiteral("toolButtonOK")),
                              Qt::LeftButton);
        } else {
            QTest::mouseClick(login->findChild<QToolButton *>(QStringLiteral("toolButtonCancel")),
                              Qt::LeftButton);
        }
    }

    QList<Answer> answers;
    QTimer timer;
    QPointer<QWidget> answered;
};

// A test page to evaluate scripts in.
inline QVariant evaluate(QWebEnginePage &page, const QString &script)
{
    QVariant result;
    bool done = false;
    page.runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&done] { return done; }, WaitMs))
        qWarning("no answer to the script");
    return result;
}

// A web dialog as the setup page opens it for a camera at 127.0.0.2:80 (for
// an NDI source: asking at every challenge, no closing on refusals), shown.
inline std::unique_ptr<DialogWebEngine> openWebDialog(const QString &path = QStringLiteral("/"),
                                                      const QString &password = QStringLiteral("admin"),
                                                      bool ndi = false)
{
    auto dialog = std::make_unique<DialogWebEngine>();
    dialog->setLoginAccount(QStringLiteral("admin"), password);
    if (ndi) {
        dialog->setCloseOnAuthFailure(false);
        dialog->setAskForCredentials(true);
    }
    dialog->show();
    dialog->loadUrl(QStringLiteral("http://127.0.0.2:80") + path);
    return dialog;
}

// Waits for count more page loads of the dialog's view.
inline bool waitLoaded(DialogWebEngine *dialog, int count = 1)
{
    if (!dialog->webView())
        return false;
    QSignalSpy spy(dialog->webView(), &QWebEngineView::loadFinished);
    return QTest::qWaitFor([&spy, count] { return spy.size() >= count; }, WaitMs);
}

// The first captured line that holds one of the passwords the tests type; empty
// when none does.
inline QString loggedSecret(const TestLogCapture &capture)
{
    for (const QString &line : capture.texts()) {
        for (const char *secret : {"s3cret", "typed-", "a\"b\\c", "wrong-pass"}) {
            if (line.contains(QLatin1String(secret)))
                return line;
        }
    }
    return QString();
}

} // namespace WebDialogKit
