/*
 * Turns a connection's byte stream into requests with a state machine that keeps its place between
 * calls. feed() adds bytes, and advance() consumes them until it needs more, has something to
 * report or fails. Each good request yields HeadersReady and later Complete, after which
 * takeRequest() must be called before the next one can start. Bytes beyond the current request
 * stay in the buffer for the next. An error is lasting: advance() keeps returning Failed.
 */
#include "HttpRequestParser.h"

#include <QUrl>

namespace {

constexpr int maxHeadSize = 64 * 1024;

// Shared by request heads and multipart parts. The first colon splits a line, so a value may
// contain more of them. A line with no colon or no name stops the parse with *ok false; the
// headers read so far are returned.
HttpHeaderList parseHeaderLines(const QList<QByteArray> &lines, bool *ok)
{
    HttpHeaderList headers;
    *ok = true;
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        const int colon = line.indexOf(':');
        if (colon <= 0) {
            *ok = false;
            return headers;
        }
        headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return headers;
}

// Splits at LF and drops a CR before it, so lines inside a block may end in either CRLF or a bare
// LF.
QList<QByteArray> splitLines(const QByteArray &block)
{
    QList<QByteArray> lines = block.split('\n');
    for (QByteArray &l : lines) {
        if (l.endsWith('\r'))
            l.chop(1);
    }
    return lines;
}

QByteArray boundaryOf(const QByteArray &contentType)
{
    for (QByteArray piece : contentType.split(';')) {
        piece = piece.trimmed();
        // Just the parameter name is compared in lower case; the value keeps its case because
        // boundaries are case-sensitive.
        if (piece.toLower().startsWith("boundary=")) {
            QByteArray b = piece.mid(9).trimmed();
            if (b.size() >= 2 && b.startsWith('"') && b.endsWith('"'))
                b = b.mid(1, b.size() - 2);
            return b;
        }
    }
    return QByteArray();
}

} // namespace

HttpRequestParser::Status HttpRequestParser::fail(int status, const QByteArray &text)
{
    state = Error;
    failStatus = status;
    failText = text;
    return Failed;
}

// Takes what is there, up to what is owed: with 10 remaining and 4 buffered it moves 4, leaves 6
// and returns false. With nothing owed it returns true at once, which is how a request without a
// body finishes.
bool HttpRequestParser::takeBodyBytes()
{
    const int take = int(qMin<qint64>(remaining, buffer.size()));
    request.body.append(buffer.constData(), take);
    buffer.remove(0, take);
    remaining -= take;
    return remaining == 0;
}

// A continue goes on to the next state with the bytes already buffered; a return hands control to
// the caller. NeedMore leaves state and buffer ready to resume after the next feed().
HttpRequestParser::Status HttpRequestParser::advance()
{
    for (;;) {
        switch (state) {
        case Head: {
            // Tolerate stray empty lines between pipelined requests.
            while (buffer.startsWith("\r\n"))
                buffer.remove(0, 2);
            const int end = buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                // The limit applies while the end of the head has not been seen, to stop a buffer
                // that would grow without end.
                if (buffer.size() > maxHeadSize)
                    return fail(431, "request head too large");
                return NeedMore;
            }
            return parseHead(end);
        }
        case Body:
            if (!takeBodyBytes())
                return NeedMore;
            return finishBody();
        case ChunkSize: {
            const int eol = buffer.indexOf("\r\n");
            if (eol < 0) {
                if (buffer.size() > 1024)
                    return fail(400, "bad chunk size line");
                return NeedMore;
            }
            QByteArray sizeText = buffer.left(eol);
            const int semicolon = sizeText.indexOf(';');
            if (semicolon >= 0)
                sizeText.truncate(semicolon);
            bool ok = false;
            // The size is hexadecimal and anything after ';' is dropped: "1A;x=y" means 26 bytes.
            const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0)
                return fail(400, "bad chunk size");
            buffer.remove(0, eol + 2);
            if (size == 0) {
                state = Trailer;
                continue;
            }
            // Checked before the chunk's data is read, against the whole decoded body: with a
            // limit of 100 and 90 bytes held, a chunk of 11 fails and one of 10 passes.
            if (request.body.size() + size > maxBody)
                return fail(413, "body too large");
            remaining = size;
            state = ChunkData;
            continue;
        }
        case ChunkData:
            if (!takeBodyBytes())
                return NeedMore;
            state = ChunkDataEnd;
            continue;
        // The CRLF after the data is framing and not part of the body. It may arrive split, so
        // both bytes are awaited.
        case ChunkDataEnd:
            if (buffer.size() < 2)
                return NeedMore;
            if (!buffer.startsWith("\r\n"))
                return fail(400, "chunk not followed by CRLF");
            buffer.remove(0, 2);
            state = ChunkSize;
            continue;
        case Trailer: {
            const int eol = buffer.indexOf("\r\n");
            if (eol < 0)
                return NeedMore;
            buffer.remove(0, eol + 2);
            // An empty line ends the trailer, and with it the request.
            if (eol == 0)
                return finishBody();
            continue; // trailer fields are ignored
        }
        case Done:
            return Complete;
        case Error:
            return Failed;
        }
    }
}

HttpRequestParser::Status HttpRequestParser::parseHead(int headEnd)
{
    const QList<QByteArray> lines = splitLines(buffer.left(headEnd));
    // The head and its blank line (4 bytes) leave the buffer first, so that it starts with the
    // body when the next state runs.
    buffer.remove(0, headEnd + 4);

    const QList<QByteArray> first = lines.value(0).split(' ');
    // Single spaces are required: two in a row give an empty fourth piece and fail.
    if (first.size() != 3 || first[0].isEmpty() || first[1].isEmpty() || !first[2].startsWith("HTTP/1."))
        return fail(400, "bad request line");
    request = HttpRequest();
    request.method = first[0];
    request.rawTarget = first[1];
    request.version = first[2];

    bool ok = false;
    request.headers = parseHeaderLines(lines.mid(1), &ok);
    if (!ok)
        return fail(400, "bad header line");

    // Absolute-form targets ("http://host/path") are reduced to the path.
    QByteArray target = request.rawTarget;
    if (target.startsWith("http://") || target.startsWith("https://")) {
        const int slash = target.indexOf('/', target.indexOf("//") + 2);
        target = slash < 0 ? QByteArray("/") : target.mid(slash);
    }
    const int question = target.indexOf('?');
    // The split comes before decoding, so an escaped question mark stays in the path: "/a%3Fb?c=1"
    // gives path "/a?b" and query "c=1".
    const QByteArray rawPath = question < 0 ? target : target.left(question);
    request.rawQuery = question < 0 ? QByteArray() : target.mid(question + 1);
    request.path = QUrl::fromPercentEncoding(rawPath);
    request.query = QUrl::fromPercentEncoding(request.rawQuery);

    const QByteArray transfer = request.header("Transfer-Encoding").toLower();
    // Chunked is tested first, so a Content-Length sent along with it is ignored.
    if (transfer.contains("chunked")) {
        state = ChunkSize;
        return HeadersReady;
    }
    const QByteArray length = request.header("Content-Length");
    if (!length.isEmpty()) {
        const qint64 n = length.trimmed().toLongLong(&ok);
        if (!ok || n < 0)
            return fail(400, "bad Content-Length");
        if (n > maxBody)
            return fail(413, "body too large");
        remaining = n;
        state = Body;
        return HeadersReady;
    }
    // Neither header means no body; the next advance() then returns Complete without further
    // bytes.
    remaining = 0;
    state = Body;
    return HeadersReady;
}

HttpRequestParser::Status HttpRequestParser::finishBody()
{
    const QByteArray contentType = request.header("Content-Type");
    if (contentType.trimmed().toLower().startsWith("multipart/")) {
        request.isMultipart = true;
        // A broken multipart body does not fail the request. The parts found so far are dropped,
        // and multipartError keeps the reason.
        if (!decodeMultipart(contentType, request.body, &request.parts, &request.multipartError))
            request.parts.clear();
    }
    state = Done;
    return Complete;
}

// Call it after Complete; earlier, the rest of the body would be read as a new head. The buffer is
// kept because it may already hold the next request.
HttpRequest HttpRequestParser::takeRequest()
{
    HttpRequest r = request;
    request = HttpRequest();
    state = Head;
    remaining = 0;
    return r;
}

bool HttpRequestParser::expectsContinue() const
{
    return request.header("Expect").trimmed().toLower() == "100-continue";
}

// Ask before takeRequest(), which empties the request that this reads. HTTP/1.0 closes unless the
// client asks to keep the connection; otherwise it stays open unless "close" is sent.
bool HttpRequestParser::keepAlive() const
{
    const QByteArray connection = request.header("Connection").toLower();
    if (request.version == "HTTP/1.0")
        return connection.contains("keep-alive");
    return !connection.contains("close");
}

bool HttpRequestParser::decodeMultipart(const QByteArray &contentType, const QByteArray &body,
                                        QList<HttpPart> *parts, QString *error)
{
    parts->clear();
    const QByteArray boundary = boundaryOf(contentType);
    if (boundary.isEmpty()) {
        *error = QStringLiteral("no boundary in the content type");
        return false;
    }
    const QByteArray dash = "--" + boundary;
    int pos = body.startsWith(dash) ? 0 : body.indexOf("\r\n" + dash);
    if (pos < 0) {
        *error = QStringLiteral("no opening boundary");
        return false;
    }
    if (pos > 0)
        pos += 2;
    pos += dash.size();
    for (;;) {
        // Anything after the closing delimiter is ignored. If it comes first, the result is true
        // with no parts.
        if (body.mid(pos, 2) == "--")
            return true; // closing delimiter
        while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t'))
            ++pos;
        if (body.mid(pos, 2) != "\r\n") {
            *error = QStringLiteral("boundary line not ended by CRLF");
            return false;
        }
        pos += 2;
        HttpPart part;
        if (body.mid(pos, 2) == "\r\n") {
            pos += 2; // a part without headers
        } else {
            const int headEnd = body.indexOf("\r\n\r\n", pos);
            if (headEnd < 0) {
                *error = QStringLiteral("part headers not ended");
                return false;
            }
            bool ok = false;
            part.headers = parseHeaderLines(splitLines(body.mid(pos, headEnd - pos)), &ok);
            if (!ok) {
                *error = QStringLiteral("bad part header");
                return false;
            }
            pos = headEnd + 4;
        }
        // The CRLF before a delimiter belongs to the delimiter: for "hi\r\n--b" the part's body is
        // "hi". Line breaks within the data are kept.
        const int next = body.indexOf("\r\n" + dash, pos);
        if (next < 0) {
            *error = QStringLiteral("no closing boundary");
            return false;
        }
        part.body = body.mid(pos, next - pos);
        parts->append(part);
        // Lands just past the delimiter, where the loop expects either "--" or the end of the
        // line.
        pos = next + 2 + dash.size();
    }
}
