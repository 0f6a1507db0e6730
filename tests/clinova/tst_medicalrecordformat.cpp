// The ventilator-record rules that need no database: the select list, the
// labels, which row is the latest, the two texts, the red warning and the
// table-name check.
#include "ClinovaTestKit.h"
#include "RecordTestLabels.h"

#include <MedicalRecord.h>
#include <MedicalRecordFormat.h>

#include <QCoreApplication>
#include <QDir>
#include <QTranslator>
#include <QtTest>

namespace {
using RecordTestLabels::Labels;

// Fills only the data time and column 1 (op_id). The marker in column 1 tells rows with the same
// data time apart, which latestRow needs to see which of two tied rows was kept.
MedicalRecord recordWith(const QString &dataTime, const QString &marker)
{
    MedicalRecord record;
    record.values[MedicalRecord::DataTime] = dataTime;
    record.values[1] = marker;
    return record;
}

// Takes the four readings in the order FiO2 analyzer, PEEP, tidal volume, minute volume. The names
// array in redWarning_data follows the same order. The list must hold at least four entries,
// because at() does not accept an index past the end.
MedicalRecord cameraRecord(const QStringList &four)
{
    MedicalRecord record;
    record.values[MedicalRecord::Fio2Analyzer] = four.at(0);
    record.values[MedicalRecord::PressurePeep] = four.at(1);
    record.values[MedicalRecord::Vt] = four.at(2);
    record.values[MedicalRecord::Mv] = four.at(3);
    return record;
}
} // namespace

// Qt Test runs the private slots in the order they are declared and calls each test once for every
// row of its _data slot. The class has no fields, so a test builds its own records and leaves
// nothing for the next; only translatedTexts touches the application, by installing a translator
// and taking it out again.
class TstMedicalRecordFormat : public QObject
{
    Q_OBJECT

private slots:
    void selectList();
    void labels();
    void laterDataTime_data();
    void laterDataTime();
    void latestRow_data();
    void latestRow();
    void recordText();
    void recordTextOfDefaultRecord();
    void cameraViewText();
    void redWarning_data();
    void redWarning();
    void tableName_data();
    void tableName();
    void translatedTexts();
};

// Compares the whole list as one string, because a value is found by its position: a column added,
// dropped or moved shifts the index of those behind it. Neighbouring literals are joined by the
// compiler, so "update_" followed by "time," is the single column update_time. The list runs from
// index 0 (data_time) to 83 (central_message), 84 columns.
void TstMedicalRecordFormat::selectList()
{
    QCOMPARE(
        MedicalRecordFormat::recordColumns(),
        QStringLiteral(
            "data_time,op_id,patient_id,id_source,location,device,save_type,vip_ip,serialnum,o2_device,mode,"
            "vt_set,"
            "vt,vr_set,vr,insp_time,ie_ratio,flow,mv_set,mv,pressure_peak,pressure_plateau,pressure_mean,"
            "pressure_peep,pressure_ps,pressure_pc,e_sense,rise_time,temp,fio2_set,low_mv_alarm,paw_alarm,"
            "pressure_sensitivity,sensitivity_flow,phigh,plow,thigh,tlow,ph,paco2,pao2,sao2,hco3,be,paado2,"
            "shunt,"
            "spo2,etco2,rr,et_size,et_mark,cuff,breath_sound,pr,bps,bpd,humi_set,humi_temp,fio2_ana,pulse,"
            "vt2,ve,"
            "pi_max,pe_max,rsi,cvp,emv,paao2,realtime_data,alarm_message,alarm_settings,monitor_data,text_"
            "message,"
            "settings,mv_settings,extends,measure_data,extendItems,status,import_datetime,upload_time,update_"
            "time,"
            "log,central_message"));
    QCOMPARE(MedicalRecordFormat::columnNames().size(), MedicalRecord::ColumnCount);
    // The positions the reader looks at by name.
    const QStringList &names = MedicalRecordFormat::columnNames();
    // Pins the enum to the list: DataTime is 0, Vt 12, Mv 19, PressurePeep 23, Fio2Analyzer 58 and
    // Log 82. An enum value off by one would read a neighbouring column without any error.
    QCOMPARE(names.at(MedicalRecord::DataTime), QStringLiteral("data_time"));
    QCOMPARE(names.at(MedicalRecord::PatientId), QStringLiteral("patient_id"));
    QCOMPARE(names.at(MedicalRecord::Vt), QStringLiteral("vt"));
    QCOMPARE(names.at(MedicalRecord::Mv), QStringLiteral("mv"));
    QCOMPARE(names.at(MedicalRecord::PressurePeep), QStringLiteral("pressure_peep"));
    QCOMPARE(names.at(MedicalRecord::Fio2Analyzer), QStringLiteral("fio2_ana"));
    QCOMPARE(names.at(MedicalRecord::Log), QStringLiteral("log"));
}

void TstMedicalRecordFormat::labels()
{
    for (int column = 0; column < MedicalRecord::ColumnCount; ++column)
        QCOMPARE(MedicalRecordFormat::label(column), QString::fromLatin1(Labels[column]));
    // One below and one above the valid range 0 to ColumnCount - 1: both give an empty label
    // instead of reading outside the table.
    QCOMPARE(MedicalRecordFormat::label(-1), QString());
    QCOMPARE(MedicalRecordFormat::label(MedicalRecord::ColumnCount), QString());
}

// The rows spell out the comparison. The longer text is later whatever it says; texts of equal
// length are compared position by position, and the first position that differs in digit value
// decides. A character that is no decimal digit ranks below 0, and two such characters are equal.
void TstMedicalRecordFormat::laterDataTime_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("later");
    auto row = [](const char *name, const QString &candidate, const QString &chosen, bool later) {
        QTest::newRow(name) << candidate << chosen << later;
    };
    row("later second", "2024-03-05 10:00:01", "2024-03-05 10:00:00", true);
    row("earlier second", "2024-03-05 09:59:59", "2024-03-05 10:00:00", false);
    row("equal is not later", "2024-03-05 10:00", "2024-03-05 10:00", false);
    // 16 characters against 14: the length decides before any digit is looked at, although 09:00
    // is the earlier hour.
    row("longer is later", "2024-03-05 09:00", "2024-3-5 10:00", true);
    row("shorter is not later", "2024-3-5 10:00", "2024-03-05 09:00", false);
    row("anything beats empty", "0", "", true);
    row("empty never later", "", "", false);
    row("empty not later than text", "", "x", false);
    // The tens of the hour differ first, 1 against 2, so the 9 against 0 behind them no longer
    // counts.
    row("first difference decides", "2024-03-05 19:00", "2024-03-05 20:00", false);
    row("T and blank are alike", "2024-03-05T10", "2024-03-05 10", false);
    // The colon has a higher character code than 0, so a plain text comparison would call the
    // candidate later.
    row("non-digit loses to 0", "2024-03-05 1:", "2024-03-05 10", false);
    row("two non-digits are equal", "2024-03-05 10x", "2024-03-05 10:", false);
    // U+0669 is the Arabic-Indic nine: its digit value 9 is compared with 8, not its character
    // code.
    row("Arabic-Indic digits count", QString::fromUtf8("\u0669"), QStringLiteral("8"), true);
    // Unicode gives the superscript two a digit value but does not class it as a decimal digit, so
    // it ranks below 0 like any other sign.
    row("superscript is no decimal digit", QString::fromUtf8("\u00b2"), QStringLiteral("0"), false);
}

void TstMedicalRecordFormat::laterDataTime()
{
    QFETCH(QString, candidate);
    QFETCH(QString, chosen);
    QFETCH(bool, later);
    QCOMPARE(MedicalRecordFormat::isLaterDataTime(candidate, chosen), later);
    // Two texts can't each be later than the other. The reverse is checked only when later is
    // true, since equal texts are false both ways.
    if (later)
        QVERIFY(!MedicalRecordFormat::isLaterDataTime(chosen, candidate));
}

// The expected number is the index of the row that remains after all have been offered in order. A
// tie keeps the row offered first, and a row with an empty data time is not taken, even as the
// only candidate.
void TstMedicalRecordFormat::latestRow_data()
{
    QTest::addColumn<QStringList>("dataTimes");
    QTest::addColumn<int>("chosen"); // -1: none
    auto row = [](const char *name, const QStringList &times, int chosen) {
        QTest::newRow(name) << times << chosen;
    };
    row("later first", {"2024-03-05 10:00:00", "2024-03-05 09:59:59"}, 0);
    row("later second", {"2024-03-05 09:59:59", "2024-03-05 10:00:00"}, 1);
    row("longer text wins", {"2024-3-5 10:00", "2024-03-05 09:00"}, 1);
    row("tie keeps first", {"2024-03-05 10:00", "2024-03-05 10:00"}, 0);
    row("both empty", {"", ""}, -1);
    row("no row", {}, -1);
    row("empty before text", {"", "2024-01-01 00:00"}, 1);
    row("empty after text", {"2024-01-01 00:00", ""}, 0);
    row("maximum in the middle", {"2024-01-02", "2024-01-09", "2024-01-05"}, 1);
}

void TstMedicalRecordFormat::latestRow()
{
    QFETCH(QStringList, dataTimes);
    QFETCH(int, chosen);
    // Starts as a default record with an empty data time, which any non-empty time beats. That is
    // why no separate flag is needed for "nothing chosen yet".
    MedicalRecord latest;
    for (int i = 0; i < dataTimes.size(); ++i)
        MedicalRecordFormat::offerLatest(recordWith(dataTimes.at(i), QStringLiteral("row%1").arg(i)), latest);
    if (chosen < 0) {
        // The whole record is compared, so a refused row may not leave even its marker behind.
        QCOMPARE(latest, MedicalRecord());
    } else {
        QCOMPARE(latest.dataTime(), dataTimes.at(chosen));
        // The data time alone could not show which row won a tie; the marker does.
        QCOMPARE(latest.value(1), QStringLiteral("row%1").arg(chosen));
    }
}

// Gives each column a value that carries its own index, so a label paired with the wrong value
// shows up. Every line has the form label, colon, value in brackets, blank, line feed.
void TstMedicalRecordFormat::recordText()
{
    MedicalRecord record;
    QString expected;
    for (int column = 0; column < MedicalRecord::ColumnCount; ++column) {
        record.values[column] = QStringLiteral("v%1").arg(column);
        expected += QString::fromLatin1(Labels[column]) + QStringLiteral(":[v%1] \n").arg(column);
    }
    QCOMPARE(MedicalRecordFormat::medicalRecordText(record), expected);
    QVERIFY(expected.startsWith(QStringLiteral("data time:[v0] \nop id:[v1] \n")));
    // Indexes 82 and 83 close the text, which ties the loop above to a ColumnCount of 84.
    QVERIFY(expected.endsWith(QStringLiteral("log:[v82] \ncentral message:[v83] \n")));

    // Values go in unchanged, brackets and line breaks too.
    record.values[MedicalRecord::Log] = QStringLiteral("a] \nb:[c");
    QVERIFY(MedicalRecordFormat::medicalRecordText(record).contains(QStringLiteral("\nlog:[a] \nb:[c] \n")));
}

void TstMedicalRecordFormat::recordTextOfDefaultRecord()
{
    const QString text = MedicalRecordFormat::medicalRecordText(MedicalRecord());
    QVERIFY(text.startsWith(QStringLiteral("data time:[] \nop id:[] \n")));
    // Empty values are printed, not skipped. As many empty brackets as line feeds, both equal to
    // ColumnCount, means that no line holds anything else.
    QCOMPARE(text.count(QStringLiteral(":[] \n")), MedicalRecord::ColumnCount);
    QCOMPARE(text.count(QLatin1Char('\n')), MedicalRecord::ColumnCount);
}

// The camera text is one line with the four readings in a fixed order and a blank after each, the
// last one included.
void TstMedicalRecordFormat::cameraViewText()
{
    MedicalRecord record = cameraRecord({"21", "5", "450", "7.2"});
    // Column 60 is vt2, a second volume column; the tidal volume shown must come from Vt, column
    // 12.
    record.values[60] = QStringLiteral("vt2 is not shown");
    QCOMPARE(
        MedicalRecordFormat::cameraViewText(record),
        QStringLiteral(
            "FiO2 analyzer:[21] Peep pressure:[5] Tidal Volume monitor:[450] Minute Volume total:[7.2] "));
    QCOMPARE(
        MedicalRecordFormat::cameraViewText(MedicalRecord()),
        QStringLiteral("FiO2 analyzer:[] Peep pressure:[] Tidal Volume monitor:[] Minute Volume total:[] "));
}

// The warning is red as soon as one of the four readings is missing, is not a number or equals
// zero. Negative and very small numbers are readings, and blanks around a number do no harm.
void TstMedicalRecordFormat::redWarning_data()
{
    QTest::addColumn<QStringList>("four");
    QTest::addColumn<bool>("red");
    QTest::newRow("all readings") << QStringList{"21", "5", "450", "7.2"} << false;
    QTest::newRow("negative and tiny readings") << QStringList{"-1", "1e-9", "0.001", " 7 "} << false;
    const char *const names[] = {"fio2_ana", "pressure_peep", "vt", "mv"};
    // Eight bad texts in each of four positions give 32 rows, so every reading is shown to raise
    // the warning alone. "-0" and "0e5" are zero once converted; "nan" is not equal to zero, so a
    // test for zero alone would let it pass.
    for (const char *bad : {"", "0", "0.0", "abc", "-0", "0e5", "nan", " "}) {
        for (int position = 0; position < 4; ++position) {
            QStringList four{"21", "5", "450", "7.2"};
            four[position] = QLatin1String(bad);
            QTest::addRow("%s = \"%s\"", names[position], bad) << four << true;
        }
    }
    QTest::newRow("all zero") << QStringList{"0", "0", "0", "0"} << true;
}

void TstMedicalRecordFormat::redWarning()
{
    QFETCH(QStringList, four);
    QFETCH(bool, red);
    QCOMPARE(MedicalRecordFormat::needRedWarning(cameraRecord(four)), red);
}

// A usable name has one part, or two joined by a dot. In these rows a part starts with an ASCII
// letter or underscore and goes on with letters, digits or underscores; quotes, brackets, blanks
// and a third part are refused.
void TstMedicalRecordFormat::tableName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("usable");
    QTest::newRow("plain") << "records" << true;
    QTest::newRow("schema") << "dbo.vent_records" << true;
    QTest::newRow("underscore start") << "_Rec2" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("quote") << "rec'ords" << false;
    QTest::newRow("double quote") << "\"records\"" << false;
    QTest::newRow("blank") << "vent records" << false;
    QTest::newRow("semicolon") << "records;DROP TABLE records" << false;
    QTest::newRow("comment") << "records--" << false;
    QTest::newRow("digit start") << "1records" << false;
    QTest::newRow("three parts") << "db.dbo.records" << false;
    QTest::newRow("trailing dot") << "records." << false;
    // In a regular expression a closing $ also matches before a final line feed, so a pattern
    // anchored that way would accept this name.
    QTest::newRow("trailing line feed") << "records\n" << false;
    QTest::newRow("brackets") << "[records]" << false;
    QTest::newRow("non-ASCII letter") << QString::fromUtf8("r\u00e9cords") << false;
}

void TstMedicalRecordFormat::tableName()
{
    QFETCH(QString, name);
    QFETCH(bool, usable);
    QCOMPARE(MedicalRecordFormat::isUsableTableName(name), usable);
}

// The text is built between installing and removing the translator, so labels must be looked up at
// each call and not kept from the earlier tests, which saw them untranslated.
void TstMedicalRecordFormat::translatedTexts()
{
    QTranslator translator;
    QVERIFY(translator.load(
        QDir(ClinovaTestKit::translationDir()).filePath(QStringLiteral("RecordReader_zh_TW.qm"))));
    QCoreApplication::installTranslator(&translator);
    MedicalRecord record = cameraRecord({"21", "5", "450", "7.2"});
    const QString text = MedicalRecordFormat::medicalRecordText(record);
    QCoreApplication::removeTranslator(&translator);
    QVERIFY(text.startsWith(QStringLiteral("data time (zh_TW):[] \n")));
    // Both columns the label names.
    QCOMPARE(text.count(QStringLiteral("Tidal Volume monitor (zh_TW):[")), 2);
    QVERIFY(text.contains(QStringLiteral("\nFiO2 analyzer (zh_TW):[21] \n")));
    // This label has no entry in the translation file and comes out in its source text.
    QVERIFY(text.contains(QStringLiteral("\nop id:[] \n")));
}

// Only a core application is created: nothing here needs a display.
QTEST_GUILESS_MAIN(TstMedicalRecordFormat)
#include "tst_medicalrecordformat.moc"
