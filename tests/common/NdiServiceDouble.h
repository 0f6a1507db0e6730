#pragma once

// A stand-in for Lumavex's link server, for tests of Vantiro's side: listens at
// a path of the test's own, records every frame of each connection (with its
// size in bytes), answers a device-list query (4) with a scripted reply (5),
// asks for the group list (15) after a command hello, sends any frame on
// demand (whole, split in two writes, or several in one write), and can vanish
// and return, and writes frames into a device's segment "Vantiro_<uid>_<did>". Built
// on the link library; header-only, no moc needed.
#include <NdiFrameReader.h>
#include <NdiFrameWriter.h>
#include <NdiMessageType.h>
#include <NdiSegmentWriter.h>
#include <NdiSocketMessage.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QVector>

#include <map>
#include <memory>
#include <vector>

class NdiServiceDouble
{
public:
    enum Delivery
    {
        Whole,   // one write per frame
        Split,   // each frame in two writes, a pause between them
        OneWrite // all frames in a single write
    };

    struct Connection
    {
        QPointer<QLocalSocket> socket;
        int kind = -1; // from its hello; -1 until then
        bool open = true;
        QList<NdiSocketMessage> frames;
        QList<int> frameBytes;
        QList<QByteArray> rawFrames;
    };

    explicit NdiServiceDouble(QString path) : serverPath(std::move(path)) {}
    ~NdiServiceDouble() { vanish(); }

    QString path() const { return serverPath; }

    bool listen()
    {
        server.reset(new QLocalServer);
        QLocalServer::removeServer(serverPath);
        if (!server->listen(serverPath))
            return false;
        QObject::connect(server.get(), &QLocalServer::newConnection, &context, [this] { accept(); });
        return true;
    }

    // Closes the server and drops every connection.
    void vanish()
    {
        for (auto &connection : connections) {
            if (connection->socket && connection->open) {
                connection->open = false;
                connection->socket->abort();
            }
        }
        if (server)
            server->close();
        server.reset();
    }

    // Drops the open connections of one kind (the server stays).
    void dropConnections(int kind)
    {
        for (auto &connection : connections)
            if (connection->kind == kind && connection->socket && connection->open) {
                connection->open = false;
                connection->socket->abort();
            }
    }

    // Every frame received on connections of that kind, in order.
    QList<NdiSocketMessage> frames(int kind) const
    {
        QList<NdiSocketMessage> result;
        for (const auto &connection : connections)
            if (connection->kind == kind)
                result += connection->frames;
        return result;
    }
    QList<QByteArray> rawFrames(int kind) const
    {
        QList<QByteArray> result;
        for (const auto &connection : connections)
            if (connection->kind == kind)
                result += connection->rawFrames;
        return result;
    }
    // Hellos received on connections of that kind (one per connection).
    int hellos(int kind) const
    {
        int count = 0;
        for (const NdiSocketMessage &frame : frames(kind))
            count += frame.type == Control_Register ? 1 : 0;
        return count;
    }
    int openConnections(int kind) const
    {
        int count = 0;
        for (const auto &connection : connections)
            count += connection->kind == kind && connection->open && connection->socket &&
                             connection->socket->state() == QLocalSocket::ConnectedState
                         ? 1
                         : 0;
        return count;
    }

    // Sends frames on the newest open connection of that kind, in Lumavex's
    // magic form for the kind. False when there is none.
    bool send(int kind, const QList<NdiSocketMessage> &messages, Delivery delivery = Whole)
    {
        QByteArray all;
        QList<QByteArray> each;
        for (const NdiSocketMessage &message : messages) {
            const QByteArray bytes =
                NdiFrameWriter::encode(message, NdiFrameWriter::lumavexMagicForm(NdiConnectionKind(kind)));
            all += bytes;
            each << bytes;
        }
        if (delivery == OneWrite)
            return sendRaw(kind, all);
        for (const QByteArray &bytes : qAsConst(each)) {
            if (delivery == Whole) {
                if (!sendRaw(kind, bytes))
                    return false;
                continue;
            }
            const int half = bytes.size() / 2;
            if (!sendRaw(kind, bytes.left(half)))
                return false;
            QTest::qWait(150);
            if (!sendRaw(kind, bytes.mid(half)))
                return false;
        }
        return true;
    }

    bool sendRaw(int kind, const QByteArray &bytes)
    {
        for (int i = int(connections.size()) - 1; i >= 0; --i) {
            Connection &connection = *connections[size_t(i)];
            if (connection.kind == kind && connection.open && connection.socket) {
                if (connection.socket->write(bytes) != bytes.size())
                    return false;
                connection.socket->flush();
                return true;
            }
        }
        return false;
    }

    // Writes one frame of a single colour (BGRX) into the device's segment
    // and, unless notify is false, sends its type 25 on the video connection.
    bool writeVideoFrame(int did, int width, int height, int fps, quint32 bgrx, bool notify = true)
    {
        std::unique_ptr<NdiSegmentWriter> &writer = segments[did];
        if (!writer)
            writer.reset(new NdiSegmentWriter(did));
        const QVector<quint32> pixels(width * height, bgrx);
        if (!writer
                 ->write(width, height, fps, reinterpret_cast<const uchar *>(pixels.constData()),
                         qint64(width) * 4)
                 .written)
            return false;
        if (!notify)
            return true;
        return send(NdiVideoConnection,
                    {NdiSocketMessage(did, Video_Data_Notify,
                                      QStringLiteral("{\"FPS\":\"%1\",\"Height\":\"%2\",\"Width\":\"%3\"}")
                                          .arg(fps)
                                          .arg(height)
                                          .arg(width))});
    }

    // What a query (4) is answered with; empty: no answer.
    QString deviceListReply = QStringLiteral("{\"Cnt\":\"0\",\"List\":[]}");
    // Ask for the group list (15) after the command hello.
    bool requestGroups = true;

    std::vector<std::unique_ptr<Connection>> connections;

private:
    void accept()
    {
        while (QLocalSocket *socket = server->nextPendingConnection()) {
            connections.emplace_back(new Connection);
            Connection *connection = connections.back().get();
            connection->socket = socket;
            auto reader = std::make_shared<NdiFrameReader>(false);
            QObject::connect(socket, &QLocalSocket::readyRead, &context,
                             [this, connection, reader] { readFrames(connection, reader.get()); });
            QObject::connect(socket, &QLocalSocket::disconnected, &context,
                             [connection] { connection->open = false; });
            readFrames(connection, reader.get());
        }
    }

    void readFrames(Connection *connection, NdiFrameReader *reader)
    {
        QLocalSocket *socket = connection->socket;
        if (!socket)
            return;
        for (;;) {
            // The bytes of the frame, seen before the reader consumes them.
            const QByteArray peek = socket->peek(socket->bytesAvailable());
            const qint64 before = socket->bytesAvailable();
            NdiSocketMessage message;
            const NdiFrameReader::Status status = reader->read(socket, &message);
            if (status != NdiFrameReader::Frame)
                return;
            const int used = int(before - socket->bytesAvailable());
            connection->frames << message;
            connection->frameBytes << used;
            connection->rawFrames << peek.left(used);
            if (message.type == Control_Register && connection->kind < 0) {
                connection->kind = message.did;
                if (message.did == NdiCommandConnection && requestGroups)
                    send(NdiCommandConnection,
                         {NdiSocketMessage(NdiNoDeviceDid, Control_QueryAllGroupInfo_Request)});
            } else if (message.type == Control_QueryAllDevice_Request && !deviceListReply.isEmpty()) {
                writeTo(connection,
                        NdiSocketMessage(NdiNoDeviceDid, Control_QueryAllDevice_Reply, deviceListReply));
            }
        }
    }

    void writeTo(Connection *connection, const NdiSocketMessage &message)
    {
        if (connection->socket && connection->open) {
            connection->socket->write(NdiFrameWriter::encode(message, NdiFrameWriter::ByteStringMagic));
            connection->socket->flush();
        }
    }

    QString serverPath;
    std::unique_ptr<QLocalServer> server;
    std::map<int, std::unique_ptr<NdiSegmentWriter>> segments;
    QObject context;
};
