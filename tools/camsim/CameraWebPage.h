#pragma once

#include "HttpRequest.h"
#include "HttpResponse.h"

#include <QByteArray>
#include <QString>

// A camera's own web page as the simulator serves it on "/": a log-in form
// with the field `<input id="password">` and a page function `Login()` that
// posts the field's text (UTF-8, as it stands) to loginPath() and writes
// "Login Failed" into the element "MessageBody" when the camera refuses it,
// nothing when it takes it. Doubles in tests build their pages from it too.
namespace CameraWebPage {

inline QString loginPath()
{
    return QStringLiteral("/weblogin");
}

// The page; title goes into <title> (HTML-escaped). Without withMessageBody
// the page has no "MessageBody" element; extraBody is added to the body as
// it stands (an iframe, an image).
QByteArray loginPage(const QString &title, bool withMessageBody = true,
                     const QByteArray &extraBody = QByteArray());

// The answer to a post to loginPath(): "OK" when the body is password, else
// "Login Failed" (status 200 either way, as cameras answer).
HttpResponse loginAnswer(const HttpRequest &request, const QString &password);

} // namespace CameraWebPage
