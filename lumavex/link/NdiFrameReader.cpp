/*
 * Parses one frame at a time from the device's buffered bytes: magic, did, type, payload and, if
 * the reader was built for it, samples. Every call starts again at the frame's first byte, since a
 * shortage rolls the transaction back and no partial state is kept between calls. Each count is
 * checked against its limit before its bytes are awaited, so an oversized frame is refused at
 * once. The caller's message is filled only after the commit.
 */
#include "NdiFrameReader.h"

#include <QIODevice>
#include <QLocalSocket>
#include <QtEndian>

namespace {
// One read attempt inside the device's transaction.
class FrameCursor
{
public:
    explicit FrameCursor(QIODevice *device) : device(device) {}

    // False when fewer than n bytes are there (nothing is read then).
    bool take(char *dest, qint64 n)
    {
        if (device->bytesAvailable() < n)
            return false;
        return device->read(dest, n) == n;
    }
    bool takeInt32(quint32 *value)
    {
        uchar raw[4];
        if (!take(reinterpret_cast<char *>(raw), 4))
            return false;
        *value = qFromBigEndian<quint32>(raw);
        return true;
    }
    // The bytes of a counted field whose length has been checked.
    bool takeBytes(quint32 count, QByteArray *bytes)
    {
        // NullCount must be caught before the count is used as a size, where it would mean
        // 4294967295 bytes.
        if (count == NdiFrameReader::NullCount || count == 0) {
            bytes->clear();
            return true;
        }
        if (device->bytesAvailable() < qint64(count))
            return false;
        // Allocated only once every byte is there, so the size is bounded by
        // what the peer has actually sent.
        *bytes = device->read(qint64(count));
        // The cast to int holds because read limits every count to at most 4 MiB first.
        return bytes->size() == int(count);
    }

private:
    QIODevice *device;
};

QString tooLong(const char *field, quint32 count, quint32 limit)
{
    return QStringLiteral("%1 length %2 exceeds %3 bytes").arg(QLatin1String(field)).arg(count).arg(limit);
}

QString fromUtf16BigEndian(const QByteArray &bytes)
{
    // Two bytes make one code unit, so 00 56 becomes "V". An odd last byte would be dropped
    // silently, which is why read refuses odd counts beforehand.
    const int units = bytes.size() / 2;
    QString text(units, Qt::Uninitialized);
    const uchar *src = reinterpret_cast<const uchar *>(bytes.constData());
    QChar *dest = text.data();
    for (int i = 0; i < units; ++i)
        dest[i] = QChar(qFromBigEndian<quint16>(src + 2 * i));
    return text;
}
} // namespace

NdiFrameReader::Status NdiFrameReader::read(QIODevice *device, NdiSocketMessage *message, QString *reason)
{
    if (!device || !device->isOpen() || !device->isReadable()) {
        if (reason)
            *reason = QStringLiteral("connection is not readable");
        return Malformed;
    }
    // Transactions do not nest; a rollback here would also undo the reads of whoever opened the
    // first one.
    if (device->isTransactionStarted()) {
        if (reason)
            *reason = QStringLiteral("a read transaction is already open");
        return Malformed;
    }
    device->startTransaction();
    FrameCursor cursor(device);
    auto needMore = [&] {
        device->rollbackTransaction();
        // A connection that has ended cannot bring the rest of its last frame.
        const auto *socket = qobject_cast<const QLocalSocket *>(device);
        // Taken after the rollback, so it includes the bytes this attempt had already read. An
        // ended connection with 0 bytes left gives NeedMore, not an error.
        const qint64 left = device->bytesAvailable();
        if (socket && socket->state() == QLocalSocket::UnconnectedState && left > 0) {
            if (reason)
                *reason = QStringLiteral("connection ended inside a frame (%1 bytes left)").arg(left);
            return Malformed;
        }
        return NeedMore;
    };
    auto malformed = [&](const QString &why) {
        // The bad bytes stay in the device, so another call would meet them again.
        device->rollbackTransaction();
        if (reason)
            *reason = why;
        return Malformed;
    };

    quint32 count = 0;
    QByteArray bytes;
    if (!cursor.takeInt32(&count))
        return needMore();
    if (count != NullCount && count > MaxMagicBytes)
        return malformed(tooLong("magic", count, MaxMagicBytes));
    if (!cursor.takeBytes(count, &bytes))
        return needMore();

    quint32 did = 0;
    quint32 type = 0;
    if (!cursor.takeInt32(&did) || !cursor.takeInt32(&type))
        return needMore();

    if (!cursor.takeInt32(&count))
        return needMore();
    if (count != NullCount) {
        if (count > MaxPayloadBytes)
            return malformed(tooLong("payload", count, MaxPayloadBytes));
        if (count % 2 != 0)
            return malformed(
                QStringLiteral("payload length %1 is odd (UTF-16 needs an even count)").arg(count));
    }
    // On a null count this also clears the magic still held in bytes, which would otherwise be
    // decoded as the payload.
    if (!cursor.takeBytes(count, &bytes))
        return needMore();
    const QString payload = fromUtf16BigEndian(bytes);

    QByteArray samples;
    // If the block were left unread, its count would be taken for the next frame's magic length.
    if (samplesFollow) {
        if (!cursor.takeInt32(&count))
            return needMore();
        if (count != NullCount && count > MaxSampleBytes)
            return malformed(tooLong("samples", count, MaxSampleBytes));
        if (!cursor.takeBytes(count, &samples))
            return needMore();
    }

    device->commitTransaction();
    if (message) {
        message->did = qint32(did);
        message->type = qint32(type);
        message->payload = payload;
        message->samples = samples;
    }
    return Frame;
}
