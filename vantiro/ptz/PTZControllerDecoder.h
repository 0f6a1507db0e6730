#pragma once

#include <QByteArray>
#include <QStringList>
#include <QVector>

#include <atomic>

// The serial VISCA controller's byte stream, without any I/O: cutting the
// received bytes into frames, decoding a frame into controller commands while
// following which camera address the controller works with, and building the
// completion replies that answer its inquiries. Not thread-safe except for the
// power-inquiry flag; the handler uses one decoder on its port thread.
class PTZControllerDecoder
{
public:
    // A buffer holding no FF is cut back once it grows past this many bytes: no
    // controller frame is that long, so only a frame just begun can be worth keeping.
    static constexpr int MaxBufferedBytes = 64;
    // The address of this many frames in a row after the first becomes selected.
    static constexpr quint8 RepeatThreshold = 3;

    // One decoded command: emitted as a plain command, or as a command with a
    // list of decimal texts (possibly empty).
    struct Output
    {
        int cmd = 0;
        bool isList = false;
        QStringList params;

        bool operator==(const Output &other) const
        {
            return cmd == other.cmd && isList == other.isList && params == other.params;
        }
        bool operator!=(const Output &other) const { return !(*this == other); }
    };
    using Outputs = QVector<Output>;

    // Takes the next frame off the front of the buffer: at the first FF, the
    // bytes from the latest start byte (80 to 8F) before it through the FF; every
    // byte up to that FF leaves the buffer. An FF with no start byte before it
    // yields an empty frame but still removes those bytes. A buffer without FF
    // is left as it is and yields nothing.
    static QByteArray takeFrame(QByteArray &buffer);
    // Bounds a buffer that holds no FF: past MaxBufferedBytes only the bytes
    // from the latest start byte are kept, and none when those too are past it.
    static void boundBuffer(QByteArray &buffer);
    // Whether takeFrame would find an FF.
    static bool hasFrameEnd(const QByteArray &buffer) { return buffer.contains(char(0xFF)); }

    // Decodes one frame as cut by takeFrame (a start byte first, FF last) and
    // updates the address state; a frame of another shape only counts for the
    // address tracking.
    Outputs parseViscaCommand(const QByteArray &frame);

    // The value byte a queued reply id writes, or -1 for ids that write nothing.
    static int replyValue(int id);
    // The four reply bytes for the selected address, or empty when the id writes
    // nothing. Building the power replies (57, 58) clears the pending power inquiry.
    QByteArray buildReply(int id);

    quint8 currentAddress() const { return current; }
    quint8 lastAddress() const { return last; }
    quint8 selectedAddress() const { return selected; }
    quint8 repeatCount() const { return repeat; }
    // Set by a power inquiry sent to the selected address; any thread may read it.
    bool isPowerInquiryPending() const { return powerInquiryPending.load(); }
    void clearPowerInquiry() { powerInquiryPending.store(false); }
    // Back to the state of a new decoder.
    void reset();

private:
    void trackAddress(quint8 address);
    void decodeFiveBytes(const QByteArray &frame, Outputs &out);
    void decodeSixBytes(const QByteArray &frame, Outputs &out);
    static void decodeSevenBytes(const QByteArray &frame, Outputs &out);
    static void decodeNineBytes(const QByteArray &frame, Outputs &out);

    quint8 current = 0;
    quint8 last = 0;
    quint8 selected = 0;
    quint8 repeat = 0;
    std::atomic<bool> powerInquiryPending{false};
};
