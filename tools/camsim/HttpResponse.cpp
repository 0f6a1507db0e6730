/*
 * Builds ready-made replies and turns a reply's status and headers into the bytes that go before
 * the body. The constructors fill in a plain struct that callers may still change, as
 * HttpFault::shape() does. head() reads the fields at the moment of the call, so changes must be
 * done by then, and the body has to be sent separately.
 */
#include "HttpResponse.h"

HttpResponse HttpResponse::text(const QByteArray &body, int status)
{
    HttpResponse r;
    r.status = status;
    r.contentType = "text/plain";
    r.body = body;
    return r;
}

HttpResponse HttpResponse::html(const QByteArray &body, int status)
{
    HttpResponse r = text(body, status);
    r.contentType = "text/html";
    return r;
}

HttpResponse HttpResponse::json(const QByteArray &body, int status)
{
    HttpResponse r = text(body, status);
    r.contentType = "application/json";
    return r;
}

// Sets no status, so the struct's default stands.
HttpResponse HttpResponse::jpeg(const QByteArray &body)
{
    HttpResponse r;
    r.contentType = "image/jpeg";
    r.body = body;
    return r;
}

HttpResponse HttpResponse::notFound()
{
    return html("<html><body><h1>404 Not Found</h1></body></html>\r\n", 404);
}

HttpResponse HttpResponse::badRequest(const QByteArray &why)
{
    return text(why + "\r\n", 400);
}

// The WWW-Authenticate header asks the client for Basic credentials, the form that
// HttpRequest::basicCredentials() reads.
HttpResponse HttpResponse::unauthorized(const QByteArray &realm)
{
    HttpResponse r = html("<html><body><h1>401 Unauthorized</h1></body></html>\r\n", 401);
    r.headers.append({"WWW-Authenticate", "Basic realm=\"" + realm + "\""});
    return r;
}

// The status is used as given; callers choose a redirect code.
HttpResponse HttpResponse::redirect(int status, const QByteArray &location)
{
    HttpResponse r = html(
        "<html><body>Moved to <a href=\"" + location + "\">" + location + "</a></body></html>\r\n", status);
    r.headers.append({"Location", location});
    return r;
}

HttpResponse HttpResponse::none()
{
    HttpResponse r;
    r.withhold = true;
    return r;
}

QByteArray HttpResponse::reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        // Keeps the status line complete for unlisted codes: 418 gives "418 Status".
        return "Status";
    }
}

// keepAlive is the caller's decision. closeAfter is not looked at here, so a caller must take it
// into account when passing the argument.
QByteArray HttpResponse::head(bool keepAlive) const
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' +
                     (reason.isEmpty() ? reasonPhrase(status) : reason) + "\r\n";
    out += "Server: camsim\r\n";
    if (!contentType.isEmpty())
        out += "Content-Type: " + contentType + "\r\n";
    // The length is that of the full body even when stallAfterBytes is set: a 1000-byte body
    // stalled after 200 still announces 1000, so the client goes on waiting.
    if (!omitContentLength)
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const auto &h : headers)
        out += h.first + ": " + h.second + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    // The blank line ends the head; without it the body would be read as more headers.
    out += "\r\n";
    return out;
}
