// Bodies of the Orvena ward web service (the area list and the patients of an
// area) through both readers of OrvenaWebParser. Checks: both readers accept
// or refuse a body alike (they share the cut and the "returnList" check); an
// accepted body held an object; refused ones leave nothing behind; accepted
// areas have non-empty codes; and what was read, written back as the service
// writes it (with the XML wrapper), reads the same.
#include "OrvenaWebParser.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// A text as it comes back through UTF-8 (a lone surrogate does not survive
// the trip unchanged).
QString trip(const QString &text)
{
    return QString::fromUtf8(text.toUtf8());
}

QByteArray wrapped(const QJsonArray &list)
{
    return "<?xml version=\"1.0\"?><string xmlns=\"http://tempuri.org/\">" +
           QJsonDocument(QJsonObject{{QStringLiteral("returnList"), list}}).toJson(QJsonDocument::Compact) +
           "</string>";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));

    AreaCodeAreaNameMap areas{{QStringLiteral("stale"), QStringLiteral("x")}};
    const OrvenaWebParser::Result areaResult = OrvenaWebParser::parseAreaList(input, areas);
    BedInfoList beds{BedInfo{}};
    const OrvenaWebParser::Result bedResult = OrvenaWebParser::parsePatientList(input, beds);

    check(areaResult.ok == bedResult.ok);
    if (!areaResult.ok) {
        check(areas.isEmpty());
        check(beds.isEmpty());
        check(!areaResult.error.isEmpty() && !bedResult.error.isEmpty());
        return 0;
    }
    check(size <= size_t(OrvenaWebParser::MaxBodyBytes));
    check(input.contains('{') && input.contains('}'));
    check(bedResult.skipped <= areaResult.skipped);

    QJsonArray areaList;
    AreaCodeAreaNameMap expectedAreas;
    for (auto it = areas.cbegin(); it != areas.cend(); ++it) {
        check(!it.key().isEmpty());
        areaList.append(
            QJsonObject{{QStringLiteral("AREA_CODE"), it.key()}, {QStringLiteral("AREA_NAME"), it.value()}});
        expectedAreas.insert(trip(it.key()), trip(it.value()));
    }
    AreaCodeAreaNameMap areasAgain;
    const OrvenaWebParser::Result areaAgain = OrvenaWebParser::parseAreaList(wrapped(areaList), areasAgain);
    check(areaAgain.ok && areaAgain.skipped == 0);
    AreaCodeAreaNameMap areasTripped;
    for (auto it = areasAgain.cbegin(); it != areasAgain.cend(); ++it)
        areasTripped.insert(trip(it.key()), trip(it.value()));
    check(areasTripped == expectedAreas);

    QJsonArray bedList;
    for (const BedInfo &bed : qAsConst(beds))
        bedList.append(QJsonObject{{QStringLiteral("CHART_NO"), bed.chartNo},
                                   {QStringLiteral("IPD_NO"), bed.ipdNo},
                                   {QStringLiteral("BED_NO"), bed.bedNo},
                                   {QStringLiteral("PATIENT_NAME"), bed.patientName}});
    BedInfoList bedsAgain;
    const OrvenaWebParser::Result bedAgain = OrvenaWebParser::parsePatientList(wrapped(bedList), bedsAgain);
    check(bedAgain.ok && bedAgain.skipped == 0 && bedsAgain.size() == beds.size());
    for (int i = 0; i < beds.size(); ++i) {
        check(trip(bedsAgain.at(i).chartNo) == trip(beds.at(i).chartNo));
        check(trip(bedsAgain.at(i).ipdNo) == trip(beds.at(i).ipdNo));
        check(trip(bedsAgain.at(i).bedNo) == trip(beds.at(i).bedNo));
        check(trip(bedsAgain.at(i).patientName) == trip(beds.at(i).patientName));
    }
    return 0;
}
