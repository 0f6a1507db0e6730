// The binding rewrite's rule: which rows follow the ward data, what changes
// and in which order, which rows are reported for their area or their bed, and
// that a bed is found only in the row's own area.
#include <OrvenaBindingRewrite.h>

#include <QtTest>

namespace {
using Plan = OrvenaBindingRewrite::Plan;
using BedsByArea = QMap<QString, BedInfoList>;

// Builds one bound row. The key is ten times the device number, so did 3 gets uid 30 and a plan
// that mixed up the two would show. bindingEnable is on and warningEnable keeps its default;
// patient texts left out stay empty.
OrvenaInfo row(int did, const QString &area, const QString &areaName, const QString &bedNo,
               const QString &chart = QString(), const QString &ipd = QString(),
               const QString &name = QString())
{
    OrvenaInfo info;
    info.uid = did * 10;
    info.did = did;
    info.bindingEnable = true;
    info.areaCode = area;
    info.areaName = areaName;
    info.bedNo = bedNo;
    info.chartNo = chart;
    info.ipdNo = ipd;
    info.patientName = name;
    return info;
}

// Reduces rows to their device numbers in list order, so the error lists can be compared by
// content and order without spelling out whole rows.
QList<int> didsOf(const OrvenaInfoList &rows)
{
    QList<int> dids;
    for (const OrvenaInfo &info : rows)
        dids << info.did;
    return dids;
}

// The ward data the tests share. Codes are the keys and names the values, so a row whose code is
// known can have an outdated name put right.
const AreaCodeAreaNameMap Areas{{"A", "Ward A"}, {"B", "Ward B"}};
// Beds by area code, each entry being chart number, inpatient number, bed and patient name. Three
// entries carry cases of their own: "03" in A is a bed with no patient, "01" exists in both areas,
// and "07" is listed twice in B with different patients. Changing them changes the expectations
// below.
const BedsByArea Beds{
    {"A", {{"CA1", "IA1", "01", "Alice"}, {"CA2", "IA2", "02", "Bob"}, {"", "", "03", ""}}},
    {"B", {{"CB1", "IB1", "01", "Carol"}, {"OLD", "OLD", "07", "Old"}, {"CB7", "IB7", "07", "Dan"}}},
};
} // namespace

// Each test hands rows and ward data to the static plan() and inspects the returned Plan. No state
// is kept between the tests, so they can run in any order.
class TstOrvenaBindingRewrite : public QObject
{
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
    void changesInOrder();
    void bedNumberOfTwoAreas();
    void errorRowsCarryTheNewAreaName();
    void noRows();
};

// One row per case. When "written" is false, "result" is a placeholder that rows() does not
// compare. "changes" has a leading space before each pair, as changesText() produces it.
void TstOrvenaBindingRewrite::rows_data()
{
    QTest::addColumn<OrvenaInfo>("input");
    QTest::addColumn<bool>("written");
    QTest::addColumn<OrvenaInfo>("result");
    QTest::addColumn<QString>("changes");
    QTest::addColumn<int>("error"); // 0 none, 1 area, 2 bed

    // Streams the values in the order of the addColumn calls above; that order has to stay the
    // same, since QtTest checks each value's type against its column.
    auto add = [](const char *name, const OrvenaInfo &input, bool written, const OrvenaInfo &result,
                  const QString &changes,
                  int error) { QTest::newRow(name) << input << written << result << changes << error; };
    const OrvenaInfo current = row(1, "A", "Ward A", "01", "CA1", "IA1", "Alice");
    add("matches: nothing to write", current, false, current, QString(), 0);
    // With both area code and bed number empty the row counts as not bound: it gives no update and
    // no error, even though it still holds patient texts. One of the two is enough to make it
    // bound, as the "bed number only" and "area but no bed number" cases show.
    add("not bound: left alone", row(2, "", "Gone", "", "X", "Y", "Z"), false, OrvenaInfo(), QString(), 0);
    add("new patient in the bed", row(3, "A", "Ward A", "02", "C9", "I9", "Eve"), true,
        row(3, "A", "Ward A", "02", "CA2", "IA2", "Bob"), " chartNo=[CA2] ipdNo=[IA2] patientName=[Bob]", 0);
    add("area renamed", row(4, "B", "Old ward", "01", "CB1", "IB1", "Carol"), true,
        row(4, "B", "Ward B", "01", "CB1", "IB1", "Carol"), " areaName=[Ward B]", 0);
    // The comparison is case sensitive, and the change text lists just the field that differs:
    // "alice" becomes "Alice" while chart and inpatient number are not mentioned.
    add("only the name differs in case", row(5, "A", "Ward A", "01", "CA1", "IA1", "alice"), true,
        row(5, "A", "Ward A", "01", "CA1", "IA1", "Alice"), " patientName=[Alice]", 0);
    add("bed listed twice in its area: the later entry", row(6, "B", "Ward B", "07", "OLD", "OLD", "Old"),
        true, row(6, "B", "Ward B", "07", "CB7", "IB7", "Dan"),
        " chartNo=[CB7] ipdNo=[IB7] patientName=[Dan]", 0);
    add("patient into a row without one", row(7, "A", "Ward A", "01", "", "", ""), true,
        row(7, "A", "Ward A", "01", "CA1", "IA1", "Alice"), " chartNo=[CA1] ipdNo=[IA1] patientName=[Alice]",
        0);
    // An empty bed is still a bed that was found, so this is an update that clears three fields
    // and not a bed error.
    add("bed vacated: patient fields emptied", row(14, "A", "Ward A", "03", "C", "I", "N"), true,
        row(14, "A", "Ward A", "03"), " chartNo=[] ipdNo=[] patientName=[]", 0);
    // The area is looked up before the bed. Bed "01" exists elsewhere, but with area "Z" unknown
    // the row gets the area error alone.
    add("area gone", row(8, "Z", "Ward Z", "01", "C", "I", "N"), false, OrvenaInfo(), QString(), 1);
    add("bed number only, no area", row(9, "", "", "01"), false, OrvenaInfo(), QString(), 1);
    add("area but no bed number", row(10, "A", "Ward A", ""), false, OrvenaInfo(), QString(), 2);
    add("bed gone from the area", row(11, "A", "Ward A", "09", "C", "I", "N"), false, OrvenaInfo(), QString(),
        2);
    add("bed number differs in case", row(12, "A", "Ward A", "O1"), false, OrvenaInfo(), QString(), 2);
    // bindingEnable does not decide whether a row is followed. Both switches are set opposite to
    // what row() gives or leaves by default, so an update that rebuilt the row and lost them would
    // fail the comparison.
    OrvenaInfo off = row(13, "A", "Ward A", "02", "C9", "I9", "Eve");
    off.bindingEnable = false;
    off.warningEnable = true;
    OrvenaInfo offResult = row(13, "A", "Ward A", "02", "CA2", "IA2", "Bob");
    offResult.bindingEnable = false;
    offResult.warningEnable = true;
    add("binding off: followed too, switches kept", off, true, offResult,
        " chartNo=[CA2] ipdNo=[IA2] patientName=[Bob]", 0);
}

// Plans a single row and checks all four parts of the result, so a row that lands in two lists at
// once, such as an update and an error, is caught as well.
void TstOrvenaBindingRewrite::rows()
{
    QFETCH(OrvenaInfo, input);
    QFETCH(bool, written);
    QFETCH(OrvenaInfo, result);
    QFETCH(QString, changes);
    QFETCH(int, error);
    const Plan plan = OrvenaBindingRewrite::plan({input}, Areas, Beds);
    QCOMPARE(plan.updates.size(), written ? 1 : 0);
    if (written) {
        // Compares the whole row, keys and switches included, not just the fields named in the
        // change text.
        QCOMPARE(plan.updates.at(0).row, result);
        QCOMPARE(plan.updates.at(0).changesText(false), changes);
    }
    QCOMPARE(didsOf(plan.areaErrors), error == 1 ? QList<int>{input.did} : QList<int>());
    QCOMPARE(didsOf(plan.bedErrors), error == 2 ? QList<int>{input.did} : QList<int>());
    // failedDids has to agree with the two error lists: it holds the device number for either kind
    // of error and is empty otherwise.
    QCOMPARE(plan.failedDids, error ? QSet<int>{input.did} : QSet<int>());
}

// A row in which all four fields that can follow the ward data are outdated, so the text shows
// their full order: area name, chart number, inpatient number, patient name.
void TstOrvenaBindingRewrite::changesInOrder()
{
    const Plan plan = OrvenaBindingRewrite::plan({row(1, "A", "Old", "02", "C9", "I9", "Eve")}, Areas, Beds);
    QCOMPARE(plan.updates.size(), 1);
    const OrvenaBindingRewrite::RowUpdate &update = plan.updates.at(0);
    QCOMPARE(update.changesText(false),
             QStringLiteral(" areaName=[Ward A] chartNo=[CA2] ipdNo=[IA2] patientName=[Bob]"));
    // As logged: personal values masked, the area name not.
    QCOMPARE(update.changesText(true),
             QStringLiteral(" areaName=[Ward A] chartNo=[C***] ipdNo=[I***] patientName=[B***]"));
}

void TstOrvenaBindingRewrite::bedNumberOfTwoAreas()
{
    // Bed "01" exists in A and in B, and B's list comes last: each row still
    // takes the patient of its own area.
    const OrvenaInfoList rows{row(1, "A", "Ward A", "01"), row(2, "B", "Ward B", "01")};
    // The rows start without a patient, so each must be filled in. A lookup by bed number alone
    // would give both rows the same patient, for instance Carol, whose list is the later one.
    const Plan plan = OrvenaBindingRewrite::plan(rows, Areas, Beds);
    QCOMPARE(plan.updates.size(), 2);
    QCOMPARE(plan.updates.at(0).row, row(1, "A", "Ward A", "01", "CA1", "IA1", "Alice"));
    QCOMPARE(plan.updates.at(1).row, row(2, "B", "Ward B", "01", "CB1", "IB1", "Carol"));
    QVERIFY(plan.failedDids.isEmpty());
    // A bed only another area has is not this area's.
    const Plan other = OrvenaBindingRewrite::plan({row(3, "A", "Ward A", "07")}, Areas, Beds);
    // Bed "07" exists in B only, so the row from A is a bed error and takes over nothing.
    QVERIFY(other.updates.isEmpty());
    QCOMPARE(didsOf(other.bedErrors), QList<int>{3});
}

// Mixes both error kinds with a matching row. Error rows keep the order of the input, and the
// matching row 3 appears in no list.
void TstOrvenaBindingRewrite::errorRowsCarryTheNewAreaName()
{
    const OrvenaInfoList rows{row(1, "A", "Old name", "99"), row(2, "Q", "Gone", "01"),
                              row(3, "A", "Ward A", "01", "CA1", "IA1", "Alice"), row(4, "B", "Ward B", "")};
    const Plan plan = OrvenaBindingRewrite::plan(rows, Areas, Beds);
    QVERIFY(plan.updates.isEmpty());
    QCOMPARE(didsOf(plan.bedErrors), (QList<int>{1, 4}));
    // Area "A" was found before bed "99" was missed, so the reported row already carries "Ward A"
    // in place of "Old name".
    QCOMPARE(plan.bedErrors.at(0).areaName, QStringLiteral("Ward A"));
    QCOMPARE(didsOf(plan.areaErrors), QList<int>{2});
    // With the code unknown there is no newer name to take, so the row keeps the one it came with.
    QCOMPARE(plan.areaErrors.at(0).areaName, QStringLiteral("Gone"));
    QCOMPARE(plan.failedDids, (QSet<int>{1, 2, 4}));
}

void TstOrvenaBindingRewrite::noRows()
{
    // No input rows means an empty plan, however much ward data there is.
    const Plan plan = OrvenaBindingRewrite::plan({}, Areas, Beds);
    QVERIFY(plan.updates.isEmpty() && plan.areaErrors.isEmpty() && plan.bedErrors.isEmpty());
    // Without ward data every bound row is reported by its area.
    const Plan empty = OrvenaBindingRewrite::plan({row(1, "A", "Ward A", "01")}, {}, {});
    QCOMPARE(didsOf(empty.areaErrors), QList<int>{1});
}

// Runs on a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TstOrvenaBindingRewrite)
#include "tst_orvenabindingrewrite.moc"
