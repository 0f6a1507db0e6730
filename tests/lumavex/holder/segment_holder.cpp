// Writes one frame into "Vantiro_<uid>_<did>" with the link's segment writer, says
// "ready" and waits to be killed: what a crashed Lumavex leaves behind.
//   lumavex_segment_holder <did> <width> <height>
#include <NdiSegmentWriter.h>

#include <QByteArray>
#include <QThread>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <did> <width> <height>\n", argv[0]);
        return 2;
    }
    const int did = std::atoi(argv[1]);
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    const QByteArray pixels(width * height * 4, char(0x5A));
    NdiSegmentWriter writer(did);
    const NdiSegmentWriter::Result result =
        writer.write(width, height, 25, reinterpret_cast<const uchar *>(pixels.constData()), width * 4);
    if (!result.written) {
        std::fprintf(stderr, "%s\n", qPrintable(result.error));
        return 1;
    }
    std::printf("ready %lld\n", static_cast<long long>(writer.segmentSize()));
    std::fflush(stdout);
    for (;;)
        QThread::sleep(60);
}
