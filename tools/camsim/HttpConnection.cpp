#include "HttpConnection.h"

#include "HttpDouble.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>

HttpConnection::HttpConnection(QTcpSocket *s, HttpDouble *o, bool isTls, QObject *parent)
    : QObject(parent), socket(s), owner(o), tls(isTls)
{
    socket->setParent(this);
    parser.setMaxBodySize(owner->maxBodySize());
    pieceTimer = new QTimer(this);
    connect(pieceTimer, &QTimer::timeout, this, &HttpConnection::sendNextPiece);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    connect(socket, &QAbstractSocket::errorOccurred, this, [this] {
        if (socket->state() == QAbstractSocket::UnconnectedState)
            deleteLater();
    });
}

HttpConnection::~HttpConnection()
{
    pieceTimer->stop();
}

void HttpConnection::onReadyRead()
{
    if (paused)
        return;
    parser.feed(socket->readAll());
    process();
}

void HttpConnection::process()
{
    while (!busy && !paused) {
        const HttpRequestParser::Status status = parser.advance();
        switch (status) {
        case HttpRequestParser::NeedMore:
            if (haveFault && fault.action == HttpFault::StopMidUpload &&
                parser.bodyReceived() >= fault.stopAfterBytes)
                stopReading();
            return;
        case HttpRequestParser::HeadersReady:
            onHeadersReady();
            break;
        case HttpRequestParser::Complete: {
            keepAlive = parser.keepAlive();
            dispatch(parser.takeRequest());
            break;
        }
        case HttpRequestParser::Failed: {
            HttpRequest partial = parser.current();
            partial.bodyComplete = false;
            busy = true;
            keepAlive = false;
            isHead = false;
            haveFault = false;
            stamp(partial);
            currentId = owner->record(partial);
            HttpResponse response = HttpResponse::text(parser.errorText(), parser.errorStatus());
            response.closeAfter = true;
            currentOutcome.clear();
            send(response);
            return;
        }
        }
    }
}

void HttpConnection::stamp(HttpRequest &request) const
{
    request.peerAddress = socket->peerAddress();
    request.peerPort = socket->peerPort();
    request.localAddress = socket->localAddress();
    request.localPort = socket->localPort();
    request.tls = tls;
    request.time = QDateTime::currentDateTime();
    request.elapsedMs = owner->elapsedMs();
}

void HttpConnection::onHeadersReady()
{
    haveFault = owner->takeFault(parser.current(), &fault);
    if (haveFault && fault.action == HttpFault::StopMidUpload) {
        // A fixed kernel buffer: grown by the reads before the stop, it would
        // take in many megabytes, and how many would depend on the machine's
        // load; fixed, a body a few megabytes over the sender's own buffer
        // always stalls mid-upload.
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, StopMidUploadReceiveBuffer);
    }
    if (parser.expectsContinue())
        socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    if (haveFault && fault.action == HttpFault::StopMidUpload && fault.stopAfterBytes == 0)
        stopReading();
}

void HttpConnection::stopReading()
{
    // Leave the rest of the body in the kernel: the client's send window fills
    // and its upload stalls, as with a camera that hangs mid-transfer.
    paused = true;
    busy = true;
    socket->setReadBufferSize(4096);
    HttpRequest partial = parser.current();
    partial.bodyComplete = false;
    stamp(partial);
    const int id = owner->record(partial);
    owner->finish(id, -1, QStringLiteral("stopped reading mid-upload [%1]").arg(fault.describe()));
}

void HttpConnection::dispatch(HttpRequest request)
{
    busy = true;
    isHead = request.method == "HEAD";
    stamp(request);
    if (haveFault && fault.action == HttpFault::Hold) {
        // Waiting for the release before the request is recorded: a release
        // made once the request is seen always reaches it.
        auto released = std::make_shared<QMetaObject::Connection>();
        *released = connect(
            owner, &HttpDouble::heldReleased, this,
            [this, request, released] {
                disconnect(*released);
                answer(request);
            },
            Qt::QueuedConnection);
    }
    currentId = owner->record(request);
    currentOutcome = haveFault ? fault.describe() : QString();

    if (haveFault) {
        switch (fault.action) {
        case HttpFault::Hold:
            return; // answered on release
        case HttpFault::NoAnswer:
        case HttpFault::SilentAfterBody:
        case HttpFault::StopMidUpload: // the whole body came at once: nothing left to withhold
            owner->finish(currentId, -1, QStringLiteral("no answer [%1]").arg(currentOutcome));
            return; // stays busy: this connection answers nothing more
        case HttpFault::Drop:
            QTimer::singleShot(fault.delayMs, this, [this] {
                owner->finish(currentId, -1, QStringLiteral("dropped [%1]").arg(currentOutcome));
                socket->disconnectFromHost();
            });
            return;
        case HttpFault::Reply:
            break;
        }
        if (fault.delayMs > 0) {
            QTimer::singleShot(fault.delayMs, this, [this, request] { answer(request); });
            return;
        }
    }
    answer(request);
}

void HttpConnection::answer(const HttpRequest &request)
{
    const bool useFault = haveFault;
    HttpResponse response;
    if (!useFault || fault.runsHandler())
        response = owner->dispatch(request);
    if (useFault)
        fault.shape(response);
    haveFault = false;
    send(response);
}

void HttpConnection::send(const HttpResponse &response)
{
    if (response.withhold) {
        owner->finish(currentId, -1, QStringLiteral("no answer (withheld by the handler)"));
        return; // stays busy: this connection answers nothing more
    }
    currentStatus = response.status;
    if (response.closeAfter || response.omitContentLength)
        keepAlive = false;
    socket->write(response.head(keepAlive));
    QByteArray body = isHead ? QByteArray() : response.body;
    const bool stall = response.stallAfterBytes >= 0 && response.stallAfterBytes < body.size();
    if (stall) {
        body.truncate(int(response.stallAfterBytes));
        currentOutcome =
            QStringLiteral("stalled after %1 body bytes%2")
                .arg(response.stallAfterBytes)
                .arg(currentOutcome.isEmpty() ? QString() : QStringLiteral(" [%1]").arg(currentOutcome));
    }
    if (response.trickleBytes > 0 && response.trickleIntervalMs > 0 && !body.isEmpty()) {
        pendingBody = body;
        pieceSize = response.trickleBytes;
        // A stalled trickle ends without replyDone(): remember it in the outcome.
        pieceTimer->setProperty("stall", stall);
        pieceTimer->start(response.trickleIntervalMs);
        sendNextPiece();
        return;
    }
    socket->write(body);
    owner->noteBodySent(currentId, body.size());
    if (stall) {
        owner->finish(currentId, currentStatus, currentOutcome);
        return; // stays busy: the rest never comes
    }
    replyDone();
}

void HttpConnection::sendNextPiece()
{
    const QByteArray piece = pendingBody.left(pieceSize);
    socket->write(piece);
    owner->noteBodySent(currentId, piece.size());
    pendingBody.remove(0, qMin(pieceSize, pendingBody.size()));
    if (!pendingBody.isEmpty())
        return;
    pieceTimer->stop();
    if (pieceTimer->property("stall").toBool()) {
        owner->finish(currentId, currentStatus, currentOutcome);
        return;
    }
    replyDone();
}

void HttpConnection::replyDone()
{
    owner->finish(currentId, currentStatus,
                  currentOutcome.isEmpty()
                      ? QString::number(currentStatus)
                      : QStringLiteral("%1 [%2]").arg(currentStatus).arg(currentOutcome));
    if (!keepAlive) {
        closeGracefully();
        return;
    }
    busy = false;
    // Requests that were pipelined behind this one are read from the event loop.
    QMetaObject::invokeMethod(this, &HttpConnection::process, Qt::QueuedConnection);
}

void HttpConnection::closeGracefully()
{
    // Pending bytes are written before the connection closes.
    socket->disconnectFromHost();
}
