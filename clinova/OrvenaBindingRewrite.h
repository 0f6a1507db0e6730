#pragma once

#include "BedInfo.h"
#include "OrvenaInfo.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>

// The rule that keeps the bed-binding rows current with the ward data of the
// web service: a bound row follows the name of its area and the patient now in
// its bed; a row whose area or bed is gone is reported, never unbound. Area
// code and bed number of a row are never changed. A bed is looked up among the
// beds of the row's own area, so a bed number used in two areas never brings
// another ward's patient. Pure; the adapter writes the result.
class OrvenaBindingRewrite
{
public:
    // One changed field: its name ("areaName", "chartNo", "ipdNo",
    // "patientName") and the new value.
    using Change = QPair<QString, QString>;

    struct RowUpdate
    {
        OrvenaInfo row; // the row as it is to be written
        QList<Change> changes;

        // " areaName=[..] chartNo=[..] ipdNo=[..] patientName=[..]" of the
        // fields that changed, in that order; with maskPersonal as they may
        // be logged: the chart number, in-patient number and patient name
        // masked, the area name escaped.
        QString changesText(bool maskPersonal) const;
    };

    struct Plan
    {
        QList<RowUpdate> updates;  // rows to write, in table order
        OrvenaInfoList areaErrors; // bound rows whose area is not in the list
        OrvenaInfoList bedErrors;  // rows whose bed is not in their area
        QSet<int> failedDids;      // dids of both error lists
    };

    // rows in table order; areas: areaCode -> areaName; bedsByArea: areaCode
    // -> the beds of that area (a bed number listed twice: the later entry).
    // Rows with neither area code nor bed number are not bound and are left
    // alone.
    static Plan plan(const OrvenaInfoList &rows, const AreaCodeAreaNameMap &areas,
                     const QMap<QString, BedInfoList> &bedsByArea);
};
