#pragma once

#include <QString>
#include <QVector>

// One row of the hospital's ventilator-record table: 84 values as text, in the
// order of the select list (MedicalRecordFormat::columnNames). A default record
// holds 84 empty texts. A plain value, copied freely.
struct MedicalRecord
{
    static constexpr int ColumnCount = 84;

    // Positions of the columns the reader looks at by name.
    enum Column
    {
        DataTime = 0,
        PatientId = 2,
        Vt = 12,
        Mv = 19,
        PressurePeep = 23,
        Fio2Analyzer = 58,
        Log = 82,
    };

    QVector<QString> values = QVector<QString>(ColumnCount);

    const QString &value(int column) const { return values.at(column); }
    const QString &dataTime() const { return values.at(DataTime); }

    bool operator==(const MedicalRecord &other) const { return values == other.values; }
    bool operator!=(const MedicalRecord &other) const { return !(*this == other); }
};
