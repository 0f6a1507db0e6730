#include "DiscoveryDatagram.h"

#include <cstring>

namespace {
QString dottedQuad(const uchar *bytes)
{
    return QString::asprintf("%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
}

// The text of the field of `width` bytes at `offset`: up to its first NUL,
// and never past the field. A camera that fills a field to the last byte
// does not lend the next field's text to it.
QString textAt(const char *data, int offset, int width)
{
    const char *start = data + offset;
    const void *nul = std::memchr(start, 0, size_t(width));
    const int length = nul ? int(static_cast<const char *>(nul) - start) : width;
    return QString::fromUtf8(start, length);
}

bool sameIgnoringCase(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

QByteArray DiscoveryDatagram::probeBlock()
{
    QByteArray block(ProbeBlockSize, '\0');
    std::memcpy(block.data(), "PCEdit", 6);
    for (int offset : {6, 25, 32, 41})
        block[offset] = '\x02';
    return block;
}

QByteArray DiscoveryDatagram::probeText()
{
    return probeBlock().toBase64();
}

bool DiscoveryDatagram::parseAnswer(const char *data, qint64 size, UtilitySearchCamInfo &out)
{
    if (!data || size != AnswerSize)
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(data);
    const uchar *mac = bytes + MacOffset;
    UtilitySearchCamInfo info;
    info.ipAdr = dottedQuad(bytes + AddressOffset);
    info.mac =
        QString::asprintf("%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    info.mask = dottedQuad(bytes + MaskOffset);
    info.gateway = dottedQuad(bytes + GatewayOffset);
    info.model = textAt(data, ModelOffset, NameOffset - ModelOffset);
    info.name = textAt(data, NameOffset, FirmwareOffset - NameOffset);
    info.softVersion = textAt(data, FirmwareOffset, AnswerSize - FirmwareOffset);
    info.aliveCount = 1;
    out = info;
    return true;
}

void DiscoveryDatagram::removeLineFeeds(SearchCamInfo &info)
{
    for (QString *text : {&info.mac, &info.model, &info.softVersion, &info.ipAdr, &info.mask, &info.gateway,
                          &info.name, &info.write})
        text->remove(QLatin1Char('\n'));
}

DiscoveryDatagram::MergeResult DiscoveryDatagram::merge(QList<UtilitySearchCamInfo> &list,
                                                        const UtilitySearchCamInfo &answer, int *index)
{
    // Line feeds go before the lookup: stored entries hold none, so a model
    // sent with one would otherwise never find its entry and be appended again
    // at every answer.
    UtilitySearchCamInfo fresh = answer;
    removeLineFeeds(fresh);
    for (int i = 0; i < list.size(); ++i) {
        UtilitySearchCamInfo &entry = list[i];
        if (!sameIgnoringCase(entry.mac, fresh.mac) || !sameIgnoringCase(entry.model, fresh.model))
            continue;
        const QString oldAddress = entry.ipAdr;
        const QString oldFirmware = entry.softVersion;
        const QString oldName = entry.name;
        entry.softVersion = fresh.softVersion;
        entry.ipAdr = fresh.ipAdr;
        entry.mask = fresh.mask;
        entry.gateway = fresh.gateway;
        entry.name = fresh.name;
        entry.aliveCount = 1;
        removeLineFeeds(entry);
        if (index)
            *index = i;
        const bool changed =
            entry.ipAdr != oldAddress || entry.softVersion != oldFirmware || entry.name != oldName;
        return changed ? Updated : Refreshed;
    }
    if (index)
        *index = -1;
    if (fresh.ipAdr.isEmpty() || fresh.ipAdr == QLatin1String("0.0.0.0") || fresh.softVersion.isEmpty() ||
        fresh.mac.isEmpty() || fresh.model.isEmpty())
        return Dropped;
    fresh.aliveCount = 1;
    list.append(fresh);
    if (index)
        *index = list.size() - 1;
    return Appended;
}
