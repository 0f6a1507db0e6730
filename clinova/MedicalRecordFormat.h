#pragma once

#include "MedicalRecord.h"

#include <QString>
#include <QStringList>

// The rules of the ventilator-record reader that need no database: the select
// list, which row is the latest, the two display texts and the red-warning rule,
// and the check of the configured table name. Pure functions, callable from any
// thread; labels are translated in the context "QObject".
class MedicalRecordFormat
{
public:
    // The 84 column names in select-list order.
    static const QStringList &columnNames();
    // The names joined by commas without blanks.
    static QString recordColumns();
    // The translated label of a column in the record text.
    static QString label(int column);

    // Whether the data_time text candidate is later than chosen: a longer text
    // is later; of equal length the first position whose decimal digit values
    // differ decides (a character that is not a decimal digit counts -1); equal
    // texts are not later. So an empty text is never later than anything.
    static bool isLaterDataTime(const QString &candidate, const QString &chosen);
    // Offers a row in the order the server returned it: it replaces chosen when
    // its data_time is later. A chosen record with an empty data_time means no
    // row has been chosen yet. Returns whether it replaced.
    static bool offerLatest(const MedicalRecord &candidate, MedicalRecord &chosen);

    // Per column "label:[value] \n", values unchanged.
    static QString medicalRecordText(const MedicalRecord &record);
    // "FiO2 analyzer:[..] Peep pressure:[..] Tidal Volume monitor:[..] Minute Volume total:[..] ".
    static QString cameraViewText(const MedicalRecord &record);
    // True when any of the four camera-view values reads as zero: 0, 0.0, empty,
    // or not a number.
    static bool needRedWarning(const MedicalRecord &record);
    // Whether one camera-view value asks for the red warning.
    static bool isZeroReading(const QString &value);

    // A plain or schema-qualified SQL name ("records", "dbo.vent_records"); the
    // only table names the reader puts into its statement.
    static bool isUsableTableName(const QString &name);
};
