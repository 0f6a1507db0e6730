// Fuzz target: the NDI link's frame reader on bytes that arrive in pieces.
// Input: one control byte (bit 0: the connection carries samples, as Vantiro's
// audio connection does; bits 1-7: the size of the pieces the bytes arrive in,
// 1..128), then the bytes of the connection.
#include <NdiFrameReader.h>

#include <QIODevice>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
// A connection-like device: sequential, its bytes handed over piece by piece.
class FeedDevice : public QIODevice
{
public:
    void feed(const char *bytes, qint64 n) { pending.append(bytes, int(n)); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return pending.size() + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin<qint64>(maxSize, pending.size());
        std::memcpy(data, pending.constData(), size_t(n));
        pending.remove(0, int(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray pending;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool withSamples = data[0] & 1;
    const size_t piece = 1 + (data[0] >> 1);
    FeedDevice device;
    device.open(QIODevice::ReadOnly);
    NdiFrameReader reader(withSamples);
    qint64 fed = 0;
    qint64 taken = 0;
    for (size_t offset = 1; offset < size; offset += piece) {
        const size_t n = qMin(piece, size - offset);
        device.feed(reinterpret_cast<const char *>(data + offset), qint64(n));
        fed += qint64(n);
        for (;;) {
            const qint64 before = device.bytesAvailable();
            NdiSocketMessage message;
            QString reason;
            const NdiFrameReader::Status status = reader.read(&device, &message, &reason);
            if (status == NdiFrameReader::Malformed) {
                if (reason.isEmpty() || device.bytesAvailable() != before)
                    std::abort(); // a refusal says why and consumes nothing
                return 0;
            }
            if (status == NdiFrameReader::NeedMore) {
                if (device.bytesAvailable() != before)
                    std::abort(); // waiting consumes nothing
                break;
            }
            // A frame: at least its fixed fields were consumed, and nothing it
            // holds exceeds its limit.
            const qint64 used = before - device.bytesAvailable();
            if (used < 16 || qint64(message.payload.size()) * 2 > NdiFrameReader::MaxPayloadBytes ||
                message.samples.size() > int(NdiFrameReader::MaxSampleBytes) ||
                (!withSamples && !message.samples.isEmpty()))
                std::abort();
            taken += used;
        }
    }
    if (taken + device.bytesAvailable() != fed)
        std::abort();
    return 0;
}
