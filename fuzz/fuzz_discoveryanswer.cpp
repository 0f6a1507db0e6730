// Fuzz target: camera answers to the discovery probe. The input is taken as
// one datagram, and, when longer, also as a run of 253-byte answers merged one
// after another into a list of cameras, as the search does.
#include "DiscoveryDatagram.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// What a parse may produce from 253 bytes: no text runs past the datagram.
void checkParsed(const UtilitySearchCamInfo &info)
{
    check(info.model.size() <= DiscoveryDatagram::NameOffset - DiscoveryDatagram::ModelOffset);
    check(info.name.size() <= DiscoveryDatagram::FirmwareOffset - DiscoveryDatagram::NameOffset);
    check(info.softVersion.size() <= 253 - DiscoveryDatagram::FirmwareOffset);
    check(info.mac.size() == 17 && info.ipAdr.size() >= 7 && info.ipAdr.size() <= 15);
    check(info.write.isEmpty() && info.aliveCount == 1);
}

UtilitySearchCamInfo parseOrFail(const uint8_t *data, size_t size)
{
    // A buffer of exactly the answer's size, so a read past it is caught.
    const std::vector<char> datagram(data, data + size);
    UtilitySearchCamInfo info;
    info.name = QStringLiteral("untouched");
    const bool parsed = DiscoveryDatagram::parseAnswer(datagram.data(), qint64(datagram.size()), info);
    check(parsed == (size == size_t(DiscoveryDatagram::AnswerSize)));
    if (parsed)
        checkParsed(info);
    else
        check(info.name == QLatin1String("untouched"));
    return info;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    parseOrFail(data, size);
    if (size <= size_t(DiscoveryDatagram::AnswerSize))
        return 0;
    QList<UtilitySearchCamInfo> list;
    const size_t step = DiscoveryDatagram::AnswerSize;
    for (size_t offset = 0; offset + step <= size; offset += step) {
        const UtilitySearchCamInfo answer = parseOrFail(data + offset, step);
        const int before = list.size();
        int index = -2;
        const DiscoveryDatagram::MergeResult result = DiscoveryDatagram::merge(list, answer, &index);
        check(list.size() == before + (result == DiscoveryDatagram::Appended ? 1 : 0));
        check(result == DiscoveryDatagram::Dropped ? index == -1 : index >= 0 && index < list.size());
        for (const UtilitySearchCamInfo &entry : qAsConst(list)) {
            for (const QString *text : {&entry.mac, &entry.model, &entry.softVersion, &entry.ipAdr,
                                        &entry.mask, &entry.gateway, &entry.name})
                check(!text->contains(QLatin1Char('\n')));
        }
        if (result == DiscoveryDatagram::Appended) {
            const UtilitySearchCamInfo &added = list.at(index);
            check(!added.model.isEmpty() && !added.softVersion.isEmpty() &&
                  added.ipAdr != QLatin1String("0.0.0.0"));
        }
    }
    return 0;
}
