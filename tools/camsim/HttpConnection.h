#pragma once

#include "HttpFault.h"
#include "HttpRequestParser.h"
#include "HttpResponse.h"

#include <QObject>
#include <QPointer>

class HttpDouble;
class QTcpSocket;
class QTimer;

// One client connection of an HttpDouble, on the server thread: reads requests
// one after another, applies the scripted fault, and writes the replies.
class HttpConnection : public QObject
{
    Q_OBJECT

public:
    HttpConnection(QTcpSocket *socket, HttpDouble *owner, bool tls, QObject *parent);
    ~HttpConnection() override;

private:
    static constexpr int StopMidUploadReceiveBuffer = 64 * 1024;

    void onReadyRead();
    void process();
    void onHeadersReady();
    void stopReading();
    // Fills in where and when a request arrived.
    void stamp(HttpRequest &request) const;
    void dispatch(HttpRequest request);
    void answer(const HttpRequest &request);
    void send(const HttpResponse &response);
    void sendNextPiece();
    void replyDone();
    void closeGracefully();

    QTcpSocket *socket;
    HttpDouble *owner;
    bool tls;
    HttpRequestParser parser;

    bool haveFault = false; // a fault applies to the request being read
    HttpFault fault;
    bool busy = false;   // a request is being answered (or never will be)
    bool paused = false; // reading stopped on purpose (fault)
    bool keepAlive = true;
    bool isHead = false;
    int currentId = 0;
    int currentStatus = 0;
    QString currentOutcome;

    // Paced body delivery
    QByteArray pendingBody;
    int pieceSize = 0;
    QTimer *pieceTimer = nullptr;
};
