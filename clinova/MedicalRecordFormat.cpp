/*
 * Holds the fixed list of record columns and the rules for reading a record: which of two is
 * later, how it is written as text, and whether its readings call for a warning. The column table
 * drives both the select list and the labels, so a column number means the same in the query, in
 * MedicalRecord and in the texts. The camera view text and the red warning share one list of four
 * columns, so the warning judges exactly the values that are displayed. Nothing here keeps state
 * between calls except constants built on first use.
 */
#include "MedicalRecordFormat.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cmath>

namespace {
// An entry's position in the table is its column number, and it must agree with
// MedicalRecord::Column: "vt" is entry 12 and Vt is 12. Inserting or moving an entry shifts the
// values behind it, so the enum and ColumnCount have to change with it. Too many entries fail to
// compile; too few leave null names at the end.
struct ColumnEntry
{
    // Goes into the select list exactly as written.
    const char *name;
    // The source text for translation, looked up when a label is asked for.
    const char *label;
};

// Labels are translated in the context "QObject"; "Tidal Volume monitor" labels
// two columns (vt and vt2).
const ColumnEntry Columns[MedicalRecord::ColumnCount] = {
    {"data_time", QT_TRANSLATE_NOOP("QObject", "data time")},
    {"op_id", QT_TRANSLATE_NOOP("QObject", "op id")},
    {"patient_id", QT_TRANSLATE_NOOP("QObject", "patient id")},
    {"id_source", QT_TRANSLATE_NOOP("QObject", "id source")},
    {"location", QT_TRANSLATE_NOOP("QObject", "location")},
    {"device", QT_TRANSLATE_NOOP("QObject", "device")},
    {"save_type", QT_TRANSLATE_NOOP("QObject", "save type")},
    {"vip_ip", QT_TRANSLATE_NOOP("QObject", "vip ip")},
    {"serialnum", QT_TRANSLATE_NOOP("QObject", "serialnum")},
    {"o2_device", QT_TRANSLATE_NOOP("QObject", "O2 equipment")},
    {"mode", QT_TRANSLATE_NOOP("QObject", "Ventilation type")},
    {"vt_set", QT_TRANSLATE_NOOP("QObject", "Tidal Volume Set")},
    {"vt", QT_TRANSLATE_NOOP("QObject", "Tidal Volume monitor")},
    {"vr_set", QT_TRANSLATE_NOOP("QObject", "Ventilation Rate Set")},
    {"vr", QT_TRANSLATE_NOOP("QObject", "Ventilation Rate monitor")},
    {"insp_time", QT_TRANSLATE_NOOP("QObject", "Inspiratory Time")},
    {"ie_ratio", QT_TRANSLATE_NOOP("QObject", "I:E ratio")},
    {"flow", QT_TRANSLATE_NOOP("QObject", "Flow")},
    {"mv_set", QT_TRANSLATE_NOOP("QObject", "Minute Volume set")},
    {"mv", QT_TRANSLATE_NOOP("QObject", "Minute Volume total")},
    {"pressure_peak", QT_TRANSLATE_NOOP("QObject", "Peak Pressure")},
    {"pressure_plateau", QT_TRANSLATE_NOOP("QObject", "Plateau Pressure")},
    {"pressure_mean", QT_TRANSLATE_NOOP("QObject", "Mean Pressure")},
    {"pressure_peep", QT_TRANSLATE_NOOP("QObject", "Peep pressure")},
    {"pressure_ps", QT_TRANSLATE_NOOP("QObject", "Pressure PS")},
    {"pressure_pc", QT_TRANSLATE_NOOP("QObject", "Pressure PC")},
    {"e_sense", QT_TRANSLATE_NOOP("QObject", "E sense")},
    {"rise_time", QT_TRANSLATE_NOOP("QObject", "rise time")},
    {"temp", QT_TRANSLATE_NOOP("QObject", "Temperature")},
    {"fio2_set", QT_TRANSLATE_NOOP("QObject", "FiO2%")},
    {"low_mv_alarm", QT_TRANSLATE_NOOP("QObject", "Low M.V alarm")},
    {"paw_alarm", QT_TRANSLATE_NOOP("QObject", "Paw alarm")},
    {"pressure_sensitivity", QT_TRANSLATE_NOOP("QObject", "sensitivity pressure")},
    {"sensitivity_flow", QT_TRANSLATE_NOOP("QObject", "sensitivity flow")},
    {"phigh", QT_TRANSLATE_NOOP("QObject", "Pressure High")},
    {"plow", QT_TRANSLATE_NOOP("QObject", "Pressure Low")},
    {"thigh", QT_TRANSLATE_NOOP("QObject", "Time High")},
    {"tlow", QT_TRANSLATE_NOOP("QObject", "Time Low")},
    {"ph", QT_TRANSLATE_NOOP("QObject", "PH")},
    {"paco2", QT_TRANSLATE_NOOP("QObject", "PaCO2")},
    {"pao2", QT_TRANSLATE_NOOP("QObject", "PaO2")},
    {"sao2", QT_TRANSLATE_NOOP("QObject", "SaO2")},
    {"hco3", QT_TRANSLATE_NOOP("QObject", "HCO3")},
    {"be", QT_TRANSLATE_NOOP("QObject", "BE")},
    {"paado2", QT_TRANSLATE_NOOP("QObject", "PAaDO2")},
    {"shunt", QT_TRANSLATE_NOOP("QObject", "Shunt")},
    {"spo2", QT_TRANSLATE_NOOP("QObject", "Spo2")},
    {"etco2", QT_TRANSLATE_NOOP("QObject", "EndTidalCO2")},
    {"rr", QT_TRANSLATE_NOOP("QObject", "Respiratory rate")},
    {"et_size", QT_TRANSLATE_NOOP("QObject", "ET Size")},
    {"et_mark", QT_TRANSLATE_NOOP("QObject", "ET Mark")},
    {"cuff", QT_TRANSLATE_NOOP("QObject", "Cuff Pressure cmH2O ml")},
    {"breath_sound", QT_TRANSLATE_NOOP("QObject", "Breath Sound")},
    {"pr", QT_TRANSLATE_NOOP("QObject", "PR")},
    {"bps", QT_TRANSLATE_NOOP("QObject", "BP SYS mmhg")},
    {"bpd", QT_TRANSLATE_NOOP("QObject", "BP DIA mmhg")},
    {"humi_set", QT_TRANSLATE_NOOP("QObject", "Humidifier set")},
    {"humi_temp", QT_TRANSLATE_NOOP("QObject", "Humidifier temp.")},
    {"fio2_ana", QT_TRANSLATE_NOOP("QObject", "FiO2 analyzer")},
    {"pulse", QT_TRANSLATE_NOOP("QObject", "Pulse Oximeter")},
    {"vt2", QT_TRANSLATE_NOOP("QObject", "Tidal Volume monitor")},
    {"ve", QT_TRANSLATE_NOOP("QObject", "Minute ventilation")},
    {"pi_max", QT_TRANSLATE_NOOP("QObject", "Max Pi")},
    {"pe_max", QT_TRANSLATE_NOOP("QObject", "Max Pe")},
    {"rsi", QT_TRANSLATE_NOOP("QObject", "Index of rapid, shallow breathing")},
    {"cvp", QT_TRANSLATE_NOOP("QObject", "CVP")},
    {"emv", QT_TRANSLATE_NOOP("QObject", "Con's level E.M.V")},
    {"paao2", QT_TRANSLATE_NOOP("QObject", "pAaO2")},
    {"realtime_data", QT_TRANSLATE_NOOP("QObject", "realtime data")},
    {"alarm_message", QT_TRANSLATE_NOOP("QObject", "alarm message")},
    {"alarm_settings", QT_TRANSLATE_NOOP("QObject", "alarm settings")},
    {"monitor_data", QT_TRANSLATE_NOOP("QObject", "monitor data")},
    {"text_message", QT_TRANSLATE_NOOP("QObject", "text message")},
    {"settings", QT_TRANSLATE_NOOP("QObject", "settings")},
    {"mv_settings", QT_TRANSLATE_NOOP("QObject", "mv settings")},
    {"extends", QT_TRANSLATE_NOOP("QObject", "extends")},
    {"measure_data", QT_TRANSLATE_NOOP("QObject", "measure data")},
    {"extendItems", QT_TRANSLATE_NOOP("QObject", "extendItems")},
    {"status", QT_TRANSLATE_NOOP("QObject", "status")},
    {"import_datetime", QT_TRANSLATE_NOOP("QObject", "import datetime")},
    {"upload_time", QT_TRANSLATE_NOOP("QObject", "upload time")},
    {"update_time", QT_TRANSLATE_NOOP("QObject", "update time")},
    {"log", QT_TRANSLATE_NOOP("QObject", "log")},
    {"central_message", QT_TRANSLATE_NOOP("QObject", "central message")},
};

// The four values of the camera view, in display order.
const int CameraViewColumns[] = {MedicalRecord::Fio2Analyzer, MedicalRecord::PressurePeep, MedicalRecord::Vt,
                                 MedicalRecord::Mv};

// Gives -1 for anything that is not a decimal digit, so separators compare equal to each other and
// rank below 0.
int decimalDigitValue(QChar ch)
{
    return ch.isDigit() ? ch.digitValue() : -1;
}
} // namespace

// The list is built on the first call and then shared; the reference stays valid for the rest of
// the run.
const QStringList &MedicalRecordFormat::columnNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const ColumnEntry &column : Columns)
            list << QLatin1String(column.name);
        return list;
    }();
    return names;
}

// Joined without spaces, as "data_time,op_id,patient_id,...". Results read in this order fit
// MedicalRecord::values position by position.
QString MedicalRecordFormat::recordColumns()
{
    return columnNames().join(QLatin1Char(','));
}

// Translates on every call, so a language change shows at once. Without a translation the English
// label is returned, and a column outside 0..83 gives an empty text.
QString MedicalRecordFormat::label(int column)
{
    if (column < 0 || column >= MedicalRecord::ColumnCount)
        return QString();
    return QCoreApplication::translate("QObject", Columns[column].label);
}

// Compares the times as text, without parsing a date. This follows time order as long as both
// texts use one format with the largest unit first. Equal texts are not later.
bool MedicalRecordFormat::isLaterDataTime(const QString &candidate, const QString &chosen)
{
    // The longer text wins before any digit is looked at: "10:05" is later than "9:05" because it
    // has 5 characters against 4. It also makes any time later than an empty one.
    if (candidate.size() != chosen.size())
        return candidate.size() > chosen.size();
    for (int i = 0; i < candidate.size(); ++i) {
        const int mine = decimalDigitValue(candidate.at(i));
        const int theirs = decimalDigitValue(chosen.at(i));
        // The first difference decides: for "2024-01-10" against "2024-01-09" the ninth
        // characters, 1 and 0, settle it and the last digit no longer counts.
        if (mine != theirs)
            return mine > theirs;
    }
    return false;
}

// Keeps the latest record while the caller offers them one by one. A default record is a fitting
// start, as its empty time loses to any other. On equal times the record offered first stays, and
// a candidate without a time is never taken. The result tells whether chosen was replaced.
bool MedicalRecordFormat::offerLatest(const MedicalRecord &candidate, MedicalRecord &chosen)
{
    if (!isLaterDataTime(candidate.dataTime(), chosen.dataTime()))
        return false;
    chosen = candidate;
    return true;
}

// Writes one line per column, empty values included as "[]". The record must hold all 84 values,
// since value() reads by position without a fallback.
QString MedicalRecordFormat::medicalRecordText(const MedicalRecord &record)
{
    QString text;
    for (int column = 0; column < MedicalRecord::ColumnCount; ++column)
        text += label(column) + QLatin1String(":[") + record.value(column) + QLatin1String("] \n");
    return text;
}

// Puts the four values on one line, for instance "FiO2 analyzer:[40] Peep pressure:[5] " and so
// on, with a space after the last one too.
QString MedicalRecordFormat::cameraViewText(const MedicalRecord &record)
{
    QString text;
    for (int column : CameraViewColumns)
        text += label(column) + QLatin1String(":[") + record.value(column) + QLatin1String("] ");
    return text;
}

bool MedicalRecordFormat::isZeroReading(const QString &value)
{
    bool ok = false;
    const double reading = value.toDouble(&ok);
    // toDouble accepts "nan": not a number is as good as no reading.
    return !ok || std::isnan(reading) || reading == 0.0;
}

// One missing or zero value among the four is enough, so a default record, with all its texts
// empty, gives true.
bool MedicalRecordFormat::needRedWarning(const MedicalRecord &record)
{
    for (int column : CameraViewColumns) {
        if (isZeroReading(record.value(column)))
            return true;
    }
    return false;
}

// Accepts one name or two joined by a dot, in ASCII letters, digits and underscores, not starting
// with a digit: "dbo.records" passes, while "", "1abc", "my-table" and "a.b.c" do not. The
// anchoring matters, because match() alone would be content with a fitting piece inside a longer
// text.
bool MedicalRecordFormat::isUsableTableName(const QString &name)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?")));
    return pattern.match(name).hasMatch();
}
