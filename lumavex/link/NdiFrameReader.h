#pragma once

#include "NdiSocketMessage.h"

#include <QString>

class QIODevice;

// Reads the frames of one connection of the Vantiro–Lumavex link. Each call
// takes one whole frame inside a read transaction of the device, or rolls the
// transaction back and says that more bytes are needed, or that the bytes can
// be no frame of the link. The caller loops while frames come, and drops the
// connection (logging the reason) on Malformed. Logs nothing itself.
//
// The magic is read as a counted byte block (either form, content not
// compared); counted lengths are checked before anything is allocated. On a
// QLocalSocket whose peer has gone, the bytes of an unfinished frame are
// Malformed rather than waiting for bytes that cannot come.
class NdiFrameReader
{
public:
    enum Status
    {
        NeedMore, // no whole frame yet; nothing consumed
        Frame,    // one frame read and consumed
        Malformed // the bytes are no frame; the connection is to be dropped
    };

    static constexpr quint32 MaxMagicBytes = 64;
    static constexpr quint32 MaxPayloadBytes = 1024 * 1024;
    static constexpr quint32 MaxSampleBytes = 4 * 1024 * 1024;
    // A null string or block: no bytes follow the count.
    static constexpr quint32 NullCount = 0xFFFFFFFFu;

    // withSamples: every frame of this connection ends in a samples block
    // (Vantiro's audio connection).
    explicit NdiFrameReader(bool withSamples = false) : samplesFollow(withSamples) {}

    bool withSamples() const { return samplesFollow; }

    // Reads one frame from an open, readable device that is not in a
    // transaction. On Frame *message holds it; on Malformed *reason says why.
    Status read(QIODevice *device, NdiSocketMessage *message, QString *reason = nullptr);

private:
    bool samplesFollow = false;
};
