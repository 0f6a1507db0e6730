// The victim of the segment race, run as an ordinary user: the link's segment
// writer (Lumavex's side) writes frames of a known pattern while a reader
// (Vantiro's side) is started and stopped again and again, as receivers come
// and go, and checks every frame it copies. Ends with one line:
//   result frames=<copied> foreign=<frames of someone else> mismatched=<wrong
//   bytes> refused=<writes or reads refused> keyfile=<the first key file>
//   reason=<why the first refusal was made>
//   lumavex_segment_victim <first did> <devices> <receiver starts>
#include <NdiSegmentReader.h>
#include <NdiSegmentWriter.h>

#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {
constexpr int Width = 64;
constexpr int Height = 48;
constexpr int FramesPerStart = 3;
// What the other user's segments hold.
constexpr char ForeignByte = char(0xA5);

struct Device
{
    explicit Device(int did) : writer(did) {}
    NdiSegmentWriter writer;
    int frames = 0;
};
} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <first did> <devices> <receiver starts>\n", argv[0]);
        return 2;
    }
    const int firstDid = std::atoi(argv[1]);
    const int devices = std::atoi(argv[2]);
    const int starts = std::atoi(argv[3]);
    std::vector<std::unique_ptr<Device>> all;
    for (int i = 0; i < devices; ++i)
        all.push_back(std::make_unique<Device>(firstDid + i));

    int copied = 0, foreign = 0, mismatched = 0, refused = 0;
    QString firstReason;
    QByteArray buffer(Width * Height * 4, '\0');
    for (int start = 0; start < starts; ++start) {
        for (int i = 0; i < devices; ++i) {
            Device &device = *all[size_t(i)];
            // A receiver stopped and started again by Lumavex: its writer lets
            // go and sets the segment up again, which is when a swapped key
            // file would bite.
            if (start % 4 == 3)
                device.writer.release();
            NdiSegmentReader reader(firstDid + i);
            int last = -1;
            for (int frame = 0; frame < FramesPerStart; ++frame) {
                // Never the foreign byte: 1..100.
                const char mark = char(1 + (device.frames++ % 100));
                const QByteArray pixels(Width * Height * 4, mark);
                const NdiSegmentWriter::Result written = device.writer.write(
                    Width, Height, 30, reinterpret_cast<const uchar *>(pixels.constData()), Width * 4);
                if (!written.written) {
                    if (refused++ == 0)
                        firstReason = written.error;
                    if (refused <= 3)
                        std::fprintf(stderr, "write refused: %s\n", qPrintable(written.error));
                    continue;
                }
                buffer.fill('\0');
                const NdiSegmentReader::Result read =
                    reader.read(last, reinterpret_cast<uchar *>(buffer.data()), buffer.size());
                if (read.status != NdiSegmentReader::Copied) {
                    if (refused++ == 0)
                        firstReason = read.reason;
                    if (refused <= 3)
                        std::fprintf(stderr, "read refused: %d %s\n", int(read.status), qPrintable(read.reason));
                    continue;
                }
                last = read.header.counter;
                ++copied;
                if (buffer.count(ForeignByte) > 0)
                    ++foreign;
                else if (buffer != pixels)
                    ++mismatched;
            }
        }
    }
    std::printf("result frames=%d foreign=%d mismatched=%d refused=%d keyfile=%s reason=%s\n", copied, foreign,
                mismatched, refused, qPrintable(all.empty() ? QString() : all.front()->writer.keyFile()),
                qPrintable(firstReason));
    std::fflush(stdout);
    return 0;
}
