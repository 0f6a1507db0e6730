// The victim of the key sniper, run as an ordinary user: a device's receiver
// started again and again, as Lumavex starts one for every camera Vantiro
// shows. Each start makes the link's segment writer and reader anew, writes
// and reads three frames, says "up <start>", waits for a line, lets both go,
// says "down <start>" and waits for a line again, so the sniper can look
// while the segment is there and take its key once it is gone. Ends with:
//   result served=<starts whose every frame was written and read back>
//   refused=<frames not written or not read> reason=<the first refusal>
//   lumavex_segment_starts <did> <starts>
#include <NdiSegmentReader.h>
#include <NdiSegmentWriter.h>

#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

namespace {
constexpr int Width = 64;
constexpr int Height = 48;
constexpr int FramesPerStart = 3;

bool waitForLine()
{
    std::string line;
    return bool(std::getline(std::cin, line));
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <did> <starts>\n", argv[0]);
        return 2;
    }
    const int did = std::atoi(argv[1]);
    const int starts = std::atoi(argv[2]);
    int served = 0, refused = 0;
    QString firstReason;
    QByteArray buffer(Width * Height * 4, '\0');
    for (int start = 0; start < starts; ++start) {
        int good = 0;
        {
            NdiSegmentWriter writer(did);
            NdiSegmentReader reader(did);
            int last = -1;
            for (int frame = 0; frame < FramesPerStart; ++frame) {
                const QByteArray pixels(Width * Height * 4, char(1 + start * FramesPerStart + frame));
                const NdiSegmentWriter::Result written = writer.write(
                    Width, Height, 30, reinterpret_cast<const uchar *>(pixels.constData()), Width * 4);
                const NdiSegmentReader::Result read =
                    written.written
                        ? reader.read(last, reinterpret_cast<uchar *>(buffer.data()), buffer.size())
                        : NdiSegmentReader::Result();
                if (!written.written || read.status != NdiSegmentReader::Copied || buffer != pixels) {
                    if (refused++ == 0)
                        firstReason = !written.written ? written.error : read.reason;
                    continue;
                }
                last = read.header.counter;
                ++good;
            }
            served += good == FramesPerStart ? 1 : 0;
            std::printf("up %d\n", start);
            std::fflush(stdout);
            if (!waitForLine())
                return 1;
        }
        std::printf("down %d\n", start);
        std::fflush(stdout);
        if (!waitForLine())
            return 1;
    }
    std::printf("result served=%d refused=%d reason=%s\n", served, refused, qPrintable(firstReason));
    std::fflush(stdout);
    return 0;
}
