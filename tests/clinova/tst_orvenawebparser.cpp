// The readers of the ward web service's bodies: the JSON object cut out of the
// XML wrapper, "returnList" required, values as texts, malformed entries left
// out and counted, and bodies that are refused as a whole.
#include "WardServiceDouble.h"

#include <OrvenaWebParser.h>

#include <QtTest>

namespace {
using Areas = QList<QPair<QString, QString>>;

// BedInfo is filled by position, so the arguments have to stay in the order chart, IPD, bed
// number, name; two swapped texts would still compile and show up only as failed comparisons.
BedInfo bed(const QString &chart, const QString &ipd, const QString &bedNo, const QString &name)
{
    return BedInfo{chart, ipd, bedNo, name};
}
} // namespace

// The list tests run both parsers from tables of bodies, and the last two tests add the size bound
// and the rule that a refusal empties the caller's container. No service is started: the bodies
// are literals or are built by WardServiceDouble's helpers.
class TstOrvenaWebParser : public QObject
{
    Q_OBJECT

private slots:
    void areaList_data();
    void areaList();
    void patientList_data();
    void patientList();
    void sizeBound();
    void refusedBodyLeavesNothing();
};

void TstOrvenaWebParser::areaList_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<AreaCodeAreaNameMap>("areas");
    QTest::addColumn<int>("skipped");
    // Values are streamed in the order of the addColumn() calls and must have exactly those types,
    // otherwise QTest stops the run. Rows that leave nothing out rely on the default of 0.
    auto row = [](const char *name, const QByteArray &body, bool ok, const AreaCodeAreaNameMap &areas,
                  int skipped = 0) { QTest::newRow(name) << body << ok << areas << skipped; };

    row("wrapped in XML", WardServiceDouble::areaBody({{"B", "Ward B"}, {"A", "Ward A"}}), true,
        {{"A", "Ward A"}, {"B", "Ward B"}});
    row("bare object", R"({"returnList":[{"AREA_CODE":"ICU","AREA_NAME":"Intensive"}]})", true,
        {{"ICU", "Intensive"}});
    // The XML escapes of the service are text here, as is markup.
    row("entities stay text",
        WardServiceDouble::wrapped(
            R"({"returnList":[{"AREA_CODE":"R&amp;D","AREA_NAME":"<b>R&amp;D</b>"}]})"),
        true, {{"R&amp;D", "<b>R&amp;D</b>"}});
    row("duplicate code: the later wins", WardServiceDouble::areaBody({{"A", "first"}, {"A", "second"}}),
        true, {{"A", "second"}});
    // A number is not turned into text: 12 reads as "" and not as "12". The entry still counts as
    // well formed, so the skipped count stays 0.
    row("name missing or a number reads empty",
        R"({"returnList":[{"AREA_CODE":"A"},{"AREA_CODE":"B","AREA_NAME":12}]})", true,
        {{"A", ""}, {"B", ""}});
    // The code is the key, so an entry without a usable one is dropped. Here that is the missing
    // code, the empty one and the number 7, which gives 3, while C is kept and the body as a whole
    // is still accepted.
    row("code missing, empty or a number: left out",
        R"({"returnList":[{"AREA_NAME":"x"},{"AREA_CODE":"","AREA_NAME":"y"},{"AREA_CODE":7,"AREA_NAME":"z"},)"
        R"({"AREA_CODE":"C","AREA_NAME":"kept"}]})",
        true, {{"C", "kept"}}, 3);
    row("entries that are not objects", R"({"returnList":["A",7,null,[],{"AREA_CODE":"A","AREA_NAME":"a"}]})",
        true, {{"A", "a"}}, 4);
    // An empty array is a valid answer, unlike the missing "returnList" further down, which is
    // refused.
    row("empty list", WardServiceDouble::areaBody({}), true, {});
    row("UTF-8 names", WardServiceDouble::areaBody({{"W7", QString::fromUtf8("\xe5\x8a\xa0\xe8\xad\xb7")}}),
        true, {{"W7", QString::fromUtf8("\xe5\x8a\xa0\xe8\xad\xb7")}});
    // Cutting the JSON out of its wrapper must not stop at a brace that belongs to a value.
    row("braces inside values", WardServiceDouble::areaBody({{"{", "}"}}), true, {{"{", "}"}});

    row("invalid JSON", WardServiceDouble::wrapped(R"({"returnList":[{"AREA_CODE":"A",}]})"), false, {});
    row("no object at all", "<string>service unavailable</string>", false, {});
    row("closing before opening", "} {", false, {});
    row("empty body", "", false, {});
    // The length is given because the literal starts with a zero byte; without it the QByteArray
    // would end there and the row would repeat the empty body.
    row("garbage bytes", QByteArray("\x00\xff\x7b\x01\x7d\x80", 6), false, {});
    row("no returnList", WardServiceDouble::wrapped(R"({"list":[]})"), false, {});
    row("returnList not an array", R"({"returnList":{"AREA_CODE":"A"}})", false, {});
    // Each half would be accepted alone. Together they are not one JSON document, and the parser
    // does not settle for the first.
    row("two objects side by side", R"({"returnList":[]} {"returnList":[]})", false, {});
}

void TstOrvenaWebParser::areaList()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(AreaCodeAreaNameMap, areas);
    QFETCH(int, skipped);
    // The map starts with a foreign entry, so a parser that merely adds to it fails the good rows,
    // and one that leaves it untouched on refusal fails the bad ones.
    AreaCodeAreaNameMap map{{"old", "kept?"}};
    const OrvenaWebParser::Result result = OrvenaWebParser::parseAreaList(body, map);
    QCOMPARE(result.ok, ok);
    QCOMPARE(map, areas);
    QCOMPARE(result.skipped, skipped);
    // The error text is tied to the result both ways: empty on success, also when entries were
    // skipped, and filled on refusal.
    QCOMPARE(result.error.isEmpty(), ok);
}

void TstOrvenaWebParser::patientList_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<BedInfoList>("beds");
    QTest::addColumn<int>("skipped");
    auto row = [](const char *name, const QByteArray &body, bool ok, const BedInfoList &beds,
                  int skipped = 0) { QTest::newRow(name) << body << ok << beds << skipped; };

    const BedInfoList two{bed("C1", "I1", "01", "Chen"), bed("C2", "I2", "02", "Lin")};
    row("in the service's order", WardServiceDouble::bedBody(two), true, two);
    // Beds form a list without a key, so a repeated bed number replaces nothing, unlike a repeated
    // area code.
    row("same bed twice: both listed",
        WardServiceDouble::bedBody({bed("C1", "I1", "01", "a"), bed("C2", "I2", "01", "b")}), true,
        {bed("C1", "I1", "01", "a"), bed("C2", "I2", "01", "b")});
    // No key is required of a bed entry. Missing or wrongly typed values read as empty texts and
    // the entry stays listed, so nothing counts as skipped.
    row("missing keys and numbers read empty",
        R"({"returnList":[{"BED_NO":"03"},{"CHART_NO":123,"IPD_NO":true,"BED_NO":"04","PATIENT_NAME":null}]})",
        true, {bed("", "", "03", ""), bed("", "", "04", "")});
    row("entries that are not objects", R"({"returnList":[1,"x",{"BED_NO":"05"}]})", true,
        {bed("", "", "05", "")}, 2);
    row("entities stay text", WardServiceDouble::wrapped(R"({"returnList":[{"PATIENT_NAME":"A&amp;B"}]})"),
        true, {bed("", "", "", "A&amp;B")});
    row("empty list", WardServiceDouble::bedBody({}), true, {});
    row("invalid JSON", R"({"returnList":[{"BED_NO":"01"})", false, {});
    row("no returnList", R"({"beds":[]})", false, {});
}

void TstOrvenaWebParser::patientList()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(BedInfoList, beds);
    QFETCH(int, skipped);
    // The list starts filled for the same reason as the map in areaList().
    BedInfoList list{bed("old", "", "", "")};
    const OrvenaWebParser::Result result = OrvenaWebParser::parsePatientList(body, list);
    QCOMPARE(result.ok, ok);
    QCOMPARE(list, beds);
    QCOMPARE(result.skipped, skipped);
}

void TstOrvenaWebParser::sizeBound()
{
    // A valid body just at the bound is read; one byte more is refused.
    QByteArray body = WardServiceDouble::areaBody({{"A", "a"}});
    // Blanks after the wrapper do not disturb the parse, so the body can be padded to exactly
    // MaxBodyBytes.
    body.append(QByteArray(int(OrvenaWebParser::MaxBodyBytes) - body.size(), ' '));
    AreaCodeAreaNameMap map;
    QVERIFY(OrvenaWebParser::parseAreaList(body, map).ok);
    QCOMPARE(map.size(), 1);
    body.append(' ');
    // The map still holds the entry of the accepted parse, so finding it empty afterwards shows
    // that the refusal cleared it.
    const OrvenaWebParser::Result result = OrvenaWebParser::parseAreaList(body, map);
    QVERIFY(!result.ok);
    QVERIFY(map.isEmpty());
    QVERIFY(result.error.contains(QLatin1String("8388608")));
    BedInfoList beds;
    // Read as a patient list this body would be one entry of empty texts, so its refusal here
    // comes from the size alone.
    QVERIFY(!OrvenaWebParser::parsePatientList(body, beds).ok);
}

void TstOrvenaWebParser::refusedBodyLeavesNothing()
{
    AreaCodeAreaNameMap map{{"A", "a"}};
    QVERIFY(!OrvenaWebParser::parseAreaList("not json", map).ok);
    QVERIFY(map.isEmpty());
    BedInfoList beds{bed("C", "I", "B", "N")};
    QVERIFY(!OrvenaWebParser::parsePatientList("not json", beds).ok);
    QVERIFY(beds.isEmpty());
}

// The parser needs no widgets, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TstOrvenaWebParser)
#include "tst_orvenawebparser.moc"
