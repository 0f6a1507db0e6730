/*
 * Builds a whole frame in memory and hands it to the local socket. encode needs no socket, so
 * writeFrame checks the socket first and encodes only when it can write.
 */
#include "NdiFrameWriter.h"

#include <QDataStream>
#include <QLocalSocket>

namespace {
const char MagicText[] = "Vantiro";
}

QByteArray NdiFrameWriter::encode(const NdiSocketMessage &message, MagicForm magic)
{
    QByteArray frame;
    // Only a size estimate to avoid regrowth: two bytes per payload code unit, plus 64 for the
    // magic and the fixed fields.
    frame.reserve(64 + message.payload.size() * 2 + message.samples.size());
    QDataStream out(&frame, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_6);
    out.setByteOrder(QDataStream::BigEndian);
    if (magic == Utf16Magic)
        out << QString::fromLatin1(MagicText);
    else
        out << MagicText; // counted, with the terminating zero byte
    out << message.did << message.type;
    // A null QString would go out as 0xFFFFFFFF; payloads are never null.
    out << (message.payload.isNull() ? QString(QLatin1String("")) : message.payload);
    // writeBytes puts the length first, so empty samples still send a count of 0.
    if (message.type == Audio_Data_Notify)
        out.writeBytes(message.samples.constData(), uint(message.samples.size()));
    return frame;
}

bool NdiFrameWriter::writeFrame(QLocalSocket *socket, const NdiSocketMessage &message, MagicForm magic,
                                QString *error)
{
    if (!socket || !socket->isOpen() || !socket->isWritable()) {
        if (error)
            *error = QStringLiteral("socket is not open for writing");
        return false;
    }
    const QByteArray frame = encode(message, magic);
    const qint64 written = socket->write(frame);
    // A failed write returns -1 and is caught here too.
    if (written != frame.size()) {
        if (error)
            *error = QStringLiteral("wrote %1 of %2 bytes: %3")
                         .arg(written)
                         .arg(frame.size())
                         .arg(socket->errorString());
        return false;
    }
    // True means the socket accepted the bytes, not that the peer has read them.
    socket->flush();
    return true;
}
