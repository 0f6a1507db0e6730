/*
 * Builds the log-in page as one string and judges the password that the page posts back. The two
 * halves depend on each other: the script looks for the text "Login Failed" in the answer, which
 * is the text loginAnswer() sends, so a change to one needs the same change in the other.
 */
#include "CameraWebPage.h"

namespace CameraWebPage {

QByteArray loginPage(const QString &title, bool withMessageBody, const QByteArray &extraBody)
{
    // A synchronous post, so the message is in place when Login() returns.
    const QByteArray script = "function Login() {\n"
                              "  var request = new XMLHttpRequest();\n"
                              "  request.open(\"POST\", \"" +
                              loginPath().toUtf8() +
                              "\", false);\n"
                              "  request.setRequestHeader(\"Content-Type\", \"text/plain;charset=UTF-8\");\n"
                              "  request.send(document.getElementById(\"password\").value);\n"
                              "  var box = document.getElementById(\"MessageBody\");\n"
                              "  if (box)\n"
                              "    box.innerHTML = request.responseText.indexOf(\"Login Failed\") >= 0 ? "
                              "\"Login Failed\" : \"\";\n"
                              "}\n";
    // The title is escaped in both places, so "A<B" is shown as text and opens no tag.
    QByteArray page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" +
                      title.toHtmlEscaped().toUtf8() + "</title>\n<script>\n" + script +
                      "</script></head>\n<body>\n<h3>" + title.toHtmlEscaped().toUtf8() +
                      "</h3>\n"
                      "<form onsubmit=\"Login(); return false;\">\n"
                      "<label for=\"password\">Password</label>\n"
                      "<input id=\"password\" type=\"password\" name=\"password\">\n"
                      "<button type=\"submit\">Login</button>\n"
                      "</form>\n";
    // The script tests for the element before writing to it, so Login() also works on a page
    // without it.
    if (withMessageBody)
        page += "<div id=\"MessageBody\"></div>\n";
    page += extraBody;
    page += "</body></html>\n";
    return page;
}

HttpResponse loginAnswer(const HttpRequest &request, const QString &password)
{
    // Compared byte for byte: with the password "admin", the body "admin\n" or "Admin" is refused.
    return HttpResponse::text(request.body == password.toUtf8() ? QByteArray("OK")
                                                                : QByteArray("Login Failed"));
}

} // namespace CameraWebPage
