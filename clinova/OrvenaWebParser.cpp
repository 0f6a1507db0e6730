/*
 * Turns a web service reply into an area map or a bed list. Both parsers empty their output, let
 * returnList cut out and check the JSON array, then convert its entries one by one. A refused body
 * ends the call with an error text and the output still empty, while a bad entry only raises the
 * skipped count of the same Result.
 */
#include "OrvenaWebParser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QString ReturnListKey = QStringLiteral("returnList");
} // namespace

OrvenaWebParser::Result OrvenaWebParser::returnList(const QByteArray &body, QJsonArray &array)
{
    Result result;
    // Checked before decoding, so an oversized body is never converted; exactly MaxBodyBytes still
    // passes.
    if (body.size() > MaxBodyBytes) {
        result.error = QStringLiteral("body of %1 bytes, more than %2").arg(body.size()).arg(MaxBodyBytes);
        return result;
    }
    // Read as UTF-8 (bytes that are not become U+FFFD), then cut the object out
    // of whatever surrounds it.
    const QString text = QString::fromUtf8(body);
    const int first = text.indexOf(QLatin1Char('{'));
    const int last = text.lastIndexOf(QLatin1Char('}'));
    // Also catches a missing "}" (last is -1) and one that only precedes the "{".
    if (first < 0 || last < first) {
        result.error = QStringLiteral("no JSON object");
        return result;
    }
    QJsonParseError parseError;
    // For <s>{"a":1}</s> first is 3 and last 9, so 7 characters are parsed. The reported error
    // offset therefore counts from the "{", not from the start of body.
    const QJsonDocument document =
        QJsonDocument::fromJson(text.mid(first, last - first + 1).toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        result.error = QStringLiteral("not a JSON object: %1 at offset %2")
                           .arg(parseError.errorString())
                           .arg(parseError.offset);
        return result;
    }
    const QJsonValue list = document.object().value(ReturnListKey);
    // A missing key reads as undefined, so this refuses it as well as a value of another type.
    if (!list.isArray()) {
        result.error = QStringLiteral("no array \"returnList\"");
        return result;
    }
    array = list.toArray();
    result.ok = true;
    return result;
}

OrvenaWebParser::Result OrvenaWebParser::parseAreaList(const QByteArray &body, AreaCodeAreaNameMap &map)
{
    map.clear();
    QJsonArray array;
    Result result = returnList(body, array);
    if (!result.ok)
        return result;
    for (const QJsonValue &value : qAsConst(array)) {
        const QJsonObject entry = value.toObject();
        // A non-object entry converts to an empty object, so this read is harmless before the
        // check below.
        const QString code = entry.value(QStringLiteral("AREA_CODE")).toString();
        // An area without a code can neither be asked for its beds nor bound.
        if (!value.isObject() || code.isEmpty()) {
            ++result.skipped;
            continue;
        }
        map.insert(code, entry.value(QStringLiteral("AREA_NAME")).toString());
    }
    return result;
}

OrvenaWebParser::Result OrvenaWebParser::parsePatientList(const QByteArray &body, BedInfoList &list)
{
    list.clear();
    QJsonArray array;
    Result result = returnList(body, array);
    if (!result.ok)
        return result;
    list.reserve(array.size());
    for (const QJsonValue &value : qAsConst(array)) {
        // Only the type is checked: an empty object still becomes a bed with four empty texts.
        if (!value.isObject()) {
            ++result.skipped;
            continue;
        }
        const QJsonObject entry = value.toObject();
        BedInfo bed;
        bed.chartNo = entry.value(QStringLiteral("CHART_NO")).toString();
        bed.ipdNo = entry.value(QStringLiteral("IPD_NO")).toString();
        bed.bedNo = entry.value(QStringLiteral("BED_NO")).toString();
        bed.patientName = entry.value(QStringLiteral("PATIENT_NAME")).toString();
        list.append(bed);
    }
    return result;
}
