#pragma once

// One connection of Vantiro's side of the NDI link, for tests: it writes
// Vantiro's frames with the link's writer and collects Lumavex's frames, read
// with the link's reader while the test's event loop runs (never blocking the
// thread, so a server on the same thread goes on). Every frame is kept with its
// raw bytes, so a test can check that it is exactly what the link encodes.
#include <NdiFrameReader.h>
#include <NdiFrameWriter.h>
#include <NdiMessageBody.h>
#include <NdiMessageType.h>

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QtTest>

#include <functional>
#include <memory>

class LinkTestClient
{
public:
    struct Frame
    {
        NdiSocketMessage message;
        QByteArray raw;
        // Milliseconds since the client was made.
        qint64 atMs = 0;
    };

    explicit LinkTestClient(NdiConnectionKind kind) : kind(kind), reader(kind == NdiAudioConnection)
    {
        clock.start();
        socket = std::make_unique<QLocalSocket>();
        QObject::connect(socket.get(), &QLocalSocket::readyRead, [this] { readFrames(); });
        QObject::connect(socket.get(), &QLocalSocket::disconnected, [this] { ended = true; });
    }
    ~LinkTestClient()
    {
        if (socket)
            socket->disconnect();
    }

    bool connectTo(const QString &path, int ms = 10000)
    {
        socket->connectToServer(path);
        return socket->waitForConnected(ms);
    }
    // The type-0 frame of this client's kind.
    void registerKind()
    {
        send(NdiSocketMessage(kind, Control_Register, NdiMessageBody::registerText(kind)));
    }
    bool connectAndRegister(const QString &path)
    {
        if (!connectTo(path))
            return false;
        registerKind();
        return true;
    }

    static QByteArray encode(const NdiSocketMessage &message)
    {
        return NdiFrameWriter::encode(message, NdiFrameWriter::ByteStringMagic);
    }
    void send(const NdiSocketMessage &message) { sendRaw(encode(message)); }
    void send(int did, int type, const QString &payload = QString())
    {
        send(NdiSocketMessage(did, type, payload));
    }
    void sendRaw(const QByteArray &bytes)
    {
        socket->write(bytes);
        socket->flush();
    }
    // One byte per write, with a short pause after each, so the peer sees the
    // frames arrive in pieces.
    void sendByteByByte(const QByteArray &bytes)
    {
        for (char byte : bytes) {
            socket->write(&byte, 1);
            socket->flush();
            QTest::qWait(2);
        }
    }
    void close() { socket->abort(); }

    bool waitFor(const std::function<bool()> &done, int ms = 10000) { return QTest::qWaitFor(done, ms); }
    bool waitForCount(int type, int count, int ms = 10000)
    {
        return waitFor([&] { return countOf(type) >= count; }, ms);
    }
    bool waitForEnd(int ms = 10000)
    {
        return waitFor([&] { return ended || socket->state() == QLocalSocket::UnconnectedState; }, ms);
    }
    // Sends a type-4 request with a did of its own and waits for its answer: every
    // frame Lumavex queued on this command connection before has arrived then.
    bool roundTrip(int did = 31337)
    {
        send(did, Control_QueryAllDevice_Request, QStringLiteral("0"));
        return waitFor([&] {
            for (const Frame &frame : frames) {
                if (frame.message.type == Control_QueryAllDevice_Reply && frame.message.did == did)
                    return true;
            }
            return false;
        });
    }

    // The body of a start request (type 7) for the device at ip.
    static QString startBody(const QString &ip, int bandwidth)
    {
        NdiMessageBody::StartReceive body;
        body.ipAddress = ip;
        body.deviceName = QStringLiteral("camera");
        body.bandwidth = bandwidth;
        return NdiMessageBody::encodeStartReceive(body);
    }

    // The NDI names of a device list (type 5 payload).
    static QStringList namesOf(const QString &deviceListPayload)
    {
        QStringList names;
        for (const NdiDeviceRecord &record : NdiMessageBody::decodeDeviceList(deviceListPayload).list)
            names << record.ndiFullName;
        return names;
    }
    // Asks for the device list (type 4, a did of its own each time) until it
    // names every one of names; the list of the last answer is then in
    // framesOf(Control_QueryAllDevice_Reply).last().
    bool waitForListed(const QStringList &names, int ms = 10000)
    {
        return waitFor(
            [&] {
                const int did = 5000 + frames.size();
                if (!roundTrip(did))
                    return false;
                const QStringList listed =
                    namesOf(framesOf(Control_QueryAllDevice_Reply, did).last().message.payload);
                for (const QString &name : names) {
                    if (!listed.contains(name))
                        return false;
                }
                return true;
            },
            ms);
    }

    QList<Frame> framesOf(int type, int did = INT_MIN) const
    {
        QList<Frame> result;
        for (const Frame &frame : frames) {
            if (frame.message.type == type && (did == INT_MIN || frame.message.did == did))
                result << frame;
        }
        return result;
    }
    int countOf(int type, int did = INT_MIN) const { return framesOf(type, did).size(); }

    // Whether the frame's bytes are exactly the link's encoding of it in the
    // form Lumavex writes on this kind of connection.
    bool isExact(const Frame &frame) const
    {
        return frame.raw == NdiFrameWriter::encode(frame.message, NdiFrameWriter::lumavexMagicForm(kind));
    }

    bool isConnected() const { return socket->state() == QLocalSocket::ConnectedState && !ended; }

    const NdiConnectionKind kind;
    QList<Frame> frames;
    // Why the reader refused Lumavex's bytes; empty while all were frames.
    QString readError;
    std::unique_ptr<QLocalSocket> socket;

private:
    void readFrames()
    {
        while (readError.isEmpty()) {
            const qint64 before = socket->bytesAvailable();
            const QByteArray pending = socket->peek(before);
            Frame frame;
            QString reason;
            const NdiFrameReader::Status status = reader.read(socket.get(), &frame.message, &reason);
            if (status == NdiFrameReader::NeedMore)
                return;
            if (status == NdiFrameReader::Malformed) {
                readError = reason;
                return;
            }
            frame.raw = pending.left(int(before - socket->bytesAvailable()));
            frame.atMs = clock.elapsed();
            frames << frame;
        }
    }

    NdiFrameReader reader;
    QElapsedTimer clock;
    bool ended = false;
};
