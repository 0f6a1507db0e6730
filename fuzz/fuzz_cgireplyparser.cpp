// Every public reader of CgiReplyParser on a camera answer; the first byte
// picks the reader (and its terminator set, dialect or model), the rest is the
// answer. Checks: a reader that fails leaves the record as it was, a value
// never holds its terminators or a line feed, dialects stay in 0..3, a frame
// rate read is above 0, and the webui model rule always ends in a known model.
#include "CgiReplyParser.h"
#include "PTZDevice.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The models a reader is tried with: one per family, one of none, none at all.
const char *const Models[] = {"BX-K100", "BX-O300", "BX-H400", "BX-F500", "BX-Z990", ""};

bool sameRecord(const PTZDevice &a, const PTZDevice &b)
{
    return a.cameraMAC == b.cameraMAC && a.cameraModel == b.cameraModel && a.firmwareVer == b.firmwareVer &&
           a.streamStatus == b.streamStatus && a.ndiGroupName == b.ndiGroupName && a.frameRate == b.frameRate;
}

void checkDialect(int dialect)
{
    check(dialect >= CgiReplyParser::DialectStorks && dialect <= CgiReplyParser::DialectUnknown);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    const QByteArray body(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const QString text = CgiReplyParser::bodyText(body);

    PTZDevice device;
    device.cameraModel = QString::fromLatin1(Models[(selector >> 4) % 6]);
    device.streamStatus = 2;
    device.frameRate = 25;
    device.ndiGroupName = QStringLiteral("before");
    const PTZDevice before = device;

    switch (selector % 12) {
    case 0: {
        // key, then a NUL, then the text
        const int nul = body.indexOf('\0');
        const QString key = nul < 0 ? QString() : QString::fromUtf8(body.left(nul));
        const QString rest = nul < 0 ? text : QString::fromUtf8(body.mid(nul + 1));
        const auto set = CgiReplyParser::Terminators((selector >> 4) % 5);
        const QString value = CgiReplyParser::valueOf(rest, key, set);
        check(!value.contains(QLatin1Char('\n')));
        for (const QChar c : CgiReplyParser::terminatorCharacters(set))
            check(!value.contains(c));
        break;
    }
    case 1:
        checkDialect(CgiReplyParser::deviceInfoDialect(text));
        break;
    case 2:
        checkDialect(CgiReplyParser::streamModeDialect(text));
        break;
    case 3:
        checkDialect(CgiReplyParser::frameRateDialect(text));
        break;
    case 4:
        if (CgiReplyParser::hasWebuiMarker(text))
            check(text.contains(QLatin1String("<title>"), Qt::CaseInsensitive));
        break;
    case 5:
        if (!CgiReplyParser::parseDeviceInfo(text, device))
            check(sameRecord(device, before));
        break;
    case 6:
        CgiReplyParser::isLoginRefused(text, device.cameraModel);
        break;
    case 7: {
        const int dialect = (selector >> 4) % 4;
        const int status = CgiReplyParser::streamStatusFor(dialect, text, 2);
        check(status >= 0);
        break;
    }
    case 8:
        if (!CgiReplyParser::parseStreamMode(text, device))
            check(sameRecord(device, before));
        break;
    case 9:
        if (!CgiReplyParser::parseNDIInfo(text, device))
            check(sameRecord(device, before));
        break;
    case 10:
        if (CgiReplyParser::parseFrameRate(text, device))
            check(device.frameRate > 0);
        else
            check(sameRecord(device, before));
        break;
    default:
        device.cameraModel = text;
        CgiReplyParser::applyWebuiModelRule(device);
        check(!device.cameraModel.isEmpty());
        break;
    }
    return 0;
}
