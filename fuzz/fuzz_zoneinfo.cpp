// The tracking-zone answers of the per-camera session: the zone list reader
// (first byte even) and the zone-count reader (odd). Checks: at most MaxZones
// zones, numbered in reply order, at most one focus zone, the picture size
// fixed; a count always within 0..MaxZones.
#include "ZoneInfo.h"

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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));
    if (data[0] % 2) {
        const int count = ZoneInfo::parseZoneCount(text);
        check(count >= 0 && count <= ZoneInfo::MaxZones);
        return 0;
    }
    const QList<ZoneInfo> zones = ZoneInfo::parseZoneReply(text);
    check(zones.size() <= ZoneInfo::MaxZones);
    int focus = 0;
    int lastIndex = -1;
    for (const ZoneInfo &zone : zones) {
        check(zone.zoneIndex > lastIndex);
        lastIndex = zone.zoneIndex;
        check(zone.srcWidth == ZoneInfo::SourceWidth && zone.srcHeight == ZoneInfo::SourceHeight);
        if (zone.isFocus)
            ++focus;
    }
    check(focus <= 1);
    return 0;
}
