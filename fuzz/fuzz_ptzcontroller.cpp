// The serial controller's byte stream through the frame cutter, the buffer
// bound and the decoder, fed once whole and once byte by byte as a slow serial
// line delivers it. Checks: every frame starts with a start byte and ends at
// its only FF, the buffer stays bounded, ids and parameters stay in range, the
// two feeds decode the same commands, and every reply is empty or four bytes.
#include "PTZControllerCmd.h"
#include "PTZControllerDecoder.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkOutput(const PTZControllerDecoder::Output &out)
{
    check(out.cmd >= PTZControllerCmd::First && out.cmd <= PTZControllerCmd::COLOR_HUE);
    check(out.cmd != PTZControllerCmd::Query_BACK_LIGHT_MODE);
    check(out.params.size() <= 2);
    for (const QString &param : out.params) {
        bool ok = false;
        const int value = param.toInt(&ok);
        check(ok && value >= -128 && value <= 255);
        check(param == QString::number(value)); // no leading zeros or spaces
    }
}

PTZControllerDecoder::Outputs feed(PTZControllerDecoder &decoder, const QByteArray &input, int chunk)
{
    PTZControllerDecoder::Outputs all;
    QByteArray buffer;
    for (int at = 0; at < input.size(); at += chunk) {
        buffer.append(input.mid(at, chunk));
        while (PTZControllerDecoder::hasFrameEnd(buffer)) {
            const QByteArray frame = PTZControllerDecoder::takeFrame(buffer);
            if (frame.isEmpty())
                continue;
            check((uchar(frame.at(0)) & 0xF0) == 0x80);
            check(frame.indexOf(char(0xFF)) == frame.size() - 1);
            const PTZControllerDecoder::Outputs outputs = decoder.parseViscaCommand(frame);
            for (const auto &out : outputs)
                checkOutput(out);
            all += outputs;
        }
        PTZControllerDecoder::boundBuffer(buffer);
        check(buffer.size() <= PTZControllerDecoder::MaxBufferedBytes);
        check(decoder.selectedAddress() <= 0x0F &&
              decoder.repeatCount() <= PTZControllerDecoder::RepeatThreshold);
    }
    return all;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    PTZControllerDecoder whole;
    PTZControllerDecoder byByte;
    check(feed(whole, input, qMax(1, input.size())) == feed(byByte, input, 1));
    for (int id = 0; id <= 60; ++id) {
        const QByteArray reply = whole.buildReply(id);
        check(reply.isEmpty() || (reply.size() == 4 && uchar(reply.at(3)) == 0xFF));
    }
    check(whole.buildReply(PTZControllerCmd::NO_REPLY).isEmpty());
    return 0;
}
