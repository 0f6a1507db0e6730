// Rows of the ventilator-record table as a server might return them, through
// the latest-row choice, the record and camera-view texts, the red-warning rule
// and the table-name check. Input: rows separated by 0x1E, values by 0x1F,
// UTF-8; the values of a row fill data_time, the four camera-view columns and
// log first, then the other columns in order. Checks: the choice is the first
// row with the greatest data_time under an independent ordering (none when
// every data_time is empty), the ordering is irreflexive and asymmetric, both
// texts read back label by label with the row's own values, the warning is
// the rule of its four values, and an accepted table name is a plain or
// dotted SQL name.
#include "MedicalRecord.h"
#include "MedicalRecordFormat.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
constexpr int MaxRows = 256;
const int FillOrder[] = {MedicalRecord::DataTime, MedicalRecord::Fio2Analyzer, MedicalRecord::PressurePeep,
                         MedicalRecord::Vt,       MedicalRecord::Mv,           MedicalRecord::Log};
const int CameraColumns[] = {MedicalRecord::Fio2Analyzer, MedicalRecord::PressurePeep, MedicalRecord::Vt,
                             MedicalRecord::Mv};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Length first, then the decimal digit values left to right (-1 for any other
// character), compared as a sequence.
std::vector<int> orderKey(const QString &dataTime)
{
    std::vector<int> key{int(dataTime.size())};
    for (QChar ch : dataTime)
        key.push_back(ch.isDigit() ? ch.digitValue() : -1);
    return key;
}

// The columns in the order a row's values fill them (made once).
const std::vector<int> &fillColumns()
{
    static const std::vector<int> order = [] {
        std::vector<int> columns(std::begin(FillOrder), std::end(FillOrder));
        for (int column = 0; column < MedicalRecord::ColumnCount; ++column) {
            if (std::find(columns.begin(), columns.end(), column) == columns.end())
                columns.push_back(column);
        }
        return columns;
    }();
    return order;
}

MedicalRecord rowFrom(const QByteArray &bytes)
{
    MedicalRecord row;
    const std::vector<int> &order = fillColumns();
    int start = 0;
    for (size_t i = 0; i < order.size() && start <= bytes.size(); ++i) {
        int end = bytes.indexOf('\x1f', start);
        if (end < 0)
            end = bytes.size();
        row.values[order[i]] = QString::fromUtf8(bytes.constData() + start, end - start);
        start = end + 1;
    }
    return row;
}

// Reads "label" + ":[" + value + close at pos, piece by piece (no text is
// built); false when the text differs.
bool readEntry(const QString &text, int &pos, const QString &label, const QString &value, QLatin1String close)
{
    int at = pos;
    auto take = [&](auto piece) {
        if (text.midRef(at, piece.size()) != piece)
            return false;
        at += piece.size();
        return true;
    };
    if (!take(QStringRef(&label)) || !take(QLatin1String(":[")) || !take(QStringRef(&value)) || !take(close))
        return false;
    pos = at;
    return true;
}

bool plainName(const QString &part)
{
    if (part.isEmpty() || (part.at(0) >= QLatin1Char('0') && part.at(0) <= QLatin1Char('9')))
        return false;
    for (QChar ch : part) {
        const ushort c = ch.unicode();
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    QList<MedicalRecord> rows;
    for (const QByteArray &bytes : input.split('\x1e')) {
        if (rows.size() == MaxRows)
            break;
        rows << rowFrom(bytes);
    }

    // The choice, row by row as the reader gets them.
    MedicalRecord chosen;
    for (const MedicalRecord &row : rows)
        MedicalRecordFormat::offerLatest(row, chosen);
    // Each row's ordering key once, not once per comparison.
    std::vector<std::vector<int>> keys;
    keys.reserve(size_t(rows.size()));
    for (const MedicalRecord &row : rows)
        keys.push_back(orderKey(row.dataTime()));
    int expected = -1;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).dataTime().isEmpty())
            continue;
        if (expected < 0 || keys[size_t(i)] > keys[size_t(expected)])
            expected = i;
    }
    check(expected < 0 ? chosen == MedicalRecord() : chosen == rows.at(expected));

    for (int i = 0; i < rows.size() && i < 16; ++i) {
        const QString &a = rows.at(i).dataTime();
        check(!MedicalRecordFormat::isLaterDataTime(a, a));
        for (int j = 0; j < rows.size() && j < 16; ++j) {
            const QString &b = rows.at(j).dataTime();
            const bool later = MedicalRecordFormat::isLaterDataTime(a, b);
            check(!(later && MedicalRecordFormat::isLaterDataTime(b, a)));
            check(later == (keys[size_t(i)] > keys[size_t(j)]));
        }
    }

    // The texts of the first and the chosen row (once when they are the same).
    QList<MedicalRecord> shown{rows.value(0)};
    if (!(chosen == shown.first()))
        shown << chosen;
    for (const MedicalRecord &record : qAsConst(shown)) {
        const QString text = MedicalRecordFormat::medicalRecordText(record);
        int pos = 0;
        for (int column = 0; column < MedicalRecord::ColumnCount; ++column)
            check(readEntry(text, pos, MedicalRecordFormat::label(column), record.value(column),
                            QLatin1String("] \n")));
        check(pos == text.size());

        const QString camera = MedicalRecordFormat::cameraViewText(record);
        pos = 0;
        bool anyZero = false;
        for (int column : CameraColumns) {
            check(readEntry(camera, pos, MedicalRecordFormat::label(column), record.value(column),
                            QLatin1String("] ")));
            bool ok = false;
            const double reading = record.value(column).toDouble(&ok);
            const bool zero = MedicalRecordFormat::isZeroReading(record.value(column));
            check(zero == (!ok || reading != reading || reading == 0.0));
            anyZero = anyZero || zero;
        }
        check(pos == camera.size());
        check(MedicalRecordFormat::needRedWarning(record) == anyZero);
    }

    // The first value as a configured table name.
    const QString name = rows.value(0).dataTime();
    if (MedicalRecordFormat::isUsableTableName(name)) {
        const QStringList parts = name.split(QLatin1Char('.'));
        check(parts.size() <= 2);
        for (const QString &part : parts)
            check(plainName(part));
    }
    return 0;
}
