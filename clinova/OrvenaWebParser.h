#pragma once

#include "BedInfo.h"

#include <QByteArray>
#include <QString>

class QJsonArray;

// Reads the bodies of the Orvena web service: the area list and the patients
// of one area. The service wraps its JSON object in other text (an XML
// string element); the object runs from the first "{" to the last "}" and
// holds the array "returnList". Values are read as texts (a missing or
// non-text value reads as empty; markup and entities stay as they are).
//
// A body is outside input: one above MaxBodyBytes, without a JSON object or
// without "returnList" is refused as a whole; entries that are not objects,
// and areas without a code, are skipped and counted. Pure functions, any
// thread.
class OrvenaWebParser
{
public:
    static constexpr qint64 MaxBodyBytes = 8 * 1024 * 1024;

    struct Result
    {
        bool ok = false;
        QString error;   // why the body was refused
        int skipped = 0; // entries left out as malformed
    };

    // AREA_CODE -> AREA_NAME; a later entry with the same code wins. map is
    // emptied first and filled only on success.
    static Result parseAreaList(const QByteArray &body, AreaCodeAreaNameMap &map);
    // The beds in the service's order: CHART_NO, IPD_NO, BED_NO, PATIENT_NAME.
    // list is emptied first and filled only on success.
    static Result parsePatientList(const QByteArray &body, BedInfoList &list);

private:
    // The "returnList" array of the object inside body.
    static Result returnList(const QByteArray &body, QJsonArray &array);
};
