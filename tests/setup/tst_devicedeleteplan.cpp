// The device page's delete on its own, without widgets: from the shown group,
// its rows' devices and the checked rows to the question and the request for
// the main page; rows beyond the list and a vanished group as fetch errors
// with their log lines; user text taken as it is in the question.
#include <DeviceDeletePlan.h>
#include <EditType.h>
#include <TestLogCapture.h>
#include <TestRecords.h>

#include <QtTest>

namespace {

using TestRecords::deviceOf;
using TestRecords::groupOf;

using Outcome = DeviceDeletePlan::Outcome;

} // namespace

// The outcome column travels through QVariant in QTest::addColumn and QFETCH, so the enum has to
// be declared as a metatype, and the macro has to stand at global scope, outside the namespace
// above.
Q_DECLARE_METATYPE(DeviceDeletePlan::Outcome)

class TestDeviceDeletePlan : public QObject
{
    Q_OBJECT

private slots:
    void plans_data();
    void plans();
    void declinedListIsLogged();
    void vanishedGroupIsLogged_data();
    void vanishedGroupIsLogged();
};

void TestDeviceDeletePlan::plans_data()
{
    QTest::addColumn<uint>("gid");
    QTest::addColumn<QList<int>>("checked");
    QTest::addColumn<bool>("groupKnown");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("msgType");
    QTest::addColumn<QList<int>>("dids"); // the devices the request names, in order

    // Typed parameters give the literals their column types: 4 becomes uint and {} an empty
    // QList<int>. Streamed directly, a plain 4 would be an int and fail the type check of the uint
    // column.
    const auto row = [](const char *name, uint gid, QList<int> checked, bool groupKnown, Outcome outcome,
                        const QString &question, int msgType, QList<int> dids) {
        QTest::newRow(name) << gid << checked << groupKnown << outcome << question << msgType << dids;
    };
    // The expected texts go on with a line break of their own, so an empty line follows this one.
    // The comparison is exact, trailing spaces included.
    const QString ask = QStringLiteral("Do you want to delete \n");
    // The rows hold dids 11, 12, 13 ("Hall", "Desk %1", "Lobby"); the first
    // checked row's cells show "3" and "Lobby cell".
    row("all devices, nothing checked", 0, {}, true, Outcome::Nothing, QString(), 0, {});
    // For a single row the texts come from the shown cells ("3", "Lobby cell"), not from the
    // device's name "Lobby". The request still names did 13, the device at row 2.
    row("all devices, one row", 0, {2}, true, Outcome::Ask, ask + "\nItem=[3] \nCamera name=[Lobby cell]",
        MsgKind::DeviceEdit, {13});
    row("all devices, a row beyond the list", 0, {5}, true, Outcome::FetchError, QString(), 0, {});
    // With more rows the number is row + 1 and the name is the device's own. "Desk %1" must come
    // out unchanged, which it would not if it were used as a pattern for arg().
    row("all devices, two rows", 0, {0, 1}, true, Outcome::Ask,
        ask + "\nItem:[1] Camera name:[Hall] \nItem:[2] Camera name:[Desk %1] ", MsgKind::DeviceListRequest,
        {11, 12});
    // Row 7 is left out and row 1 stays. The number of checked rows picks the list form, so one
    // remaining device still goes as a list.
    row("all devices, two rows, one beyond the list", 0, {1, 7}, true, Outcome::Ask,
        ask + "\nItem:[2] Camera name:[Desk %1] ", MsgKind::DeviceListRequest, {12});
    // Nothing checked comes before the group lookup, so the missing group is no error here.
    row("group, nothing checked, group gone", 4, {}, false, Outcome::Nothing, QString(), 0, {});
    row("group, one row", 4, {2}, true, Outcome::Ask,
        ask + "\nItem=[3] \nCamera name=[Lobby cell] \nfrom Group[Hall %2] \n", MsgKind::GroupDevices, {13});
    row("group, one row beyond the list", 4, {3}, true, Outcome::FetchError, QString(), 0, {});
    row("group, one row, group gone", 4, {0}, false, Outcome::FetchError, QString(), 0, {});
    // The group's line ends the question, and its "%2" has to survive just as the device's "%1"
    // does.
    row("group, three rows", 4, {0, 1, 2}, true, Outcome::Ask,
        ask + "\nItem:[1] Camera name:[Hall] \nItem:[2] Camera name:[Desk %1] "
              "\nItem:[3] Camera name:[Lobby] \nfrom Group:[Hall %2] \n",
        MsgKind::GroupDevices, {11, 12, 13});
    row("group, two rows, group gone", 4, {0, 1}, false, Outcome::FetchError, QString(), 0, {});
}

void TestDeviceDeletePlan::plans()
{
    QFETCH(uint, gid);
    QFETCH(QList<int>, checked);
    QFETCH(bool, groupKnown);
    QFETCH(Outcome, outcome);
    QFETCH(QString, question);
    QFETCH(int, msgType);
    QFETCH(QList<int>, dids);

    DeviceDeletePlan::Shown shown;
    shown.gid = gid;
    shown.devices = {deviceOf(11, "Hall"), deviceOf(12, "Desk %1"), deviceOf(13, "Lobby")};
    shown.checkedRows = checked;
    shown.firstItemText = QStringLiteral("3");
    shown.firstNameText = QStringLiteral("Lobby cell");
    // A second group is present in all rows, so a vanished group is one missing from a filled
    // list, not an empty list.
    shown.groups = {groupOf(2, "Other")};
    if (groupKnown)
        shown.groups << groupOf(4, "Hall %2");

    DeviceDeletePlan plan(shown);
    QCOMPARE(plan.outcome(), outcome);
    QCOMPARE(DeviceDeletePlan::title(), QString("Delete Camera"));
    // The other outcomes have neither question nor request to compare; their last three columns
    // are fillers.
    if (outcome != Outcome::Ask)
        return;
    QCOMPARE(plan.question(), question);
    const MsgStruct request = plan.request();
    QCOMPARE(request.wndUid, 21);
    QCOMPARE(request.msgType, msgType);
    QCOMPARE(request.subMsgType, int(EditDelete));
    // The casts below dereference this pointer, so a null one has to end the test here.
    QVERIFY(request.data);
    QList<int> named;
    // The pointer is untyped and msgType alone tells what it points to. A new kind in the table
    // needs its own branch, because the last one reads whatever is left as a group list.
    if (msgType == MsgKind::DeviceEdit) {
        named << static_cast<const PTZDevice *>(request.data)->did;
    } else if (msgType == MsgKind::DeviceListRequest) {
        for (const PTZDevice &device : *static_cast<const DeviceList *>(request.data))
            named << device.did;
    } else {
        for (const GroupDeviceInfo &member : *static_cast<const QList<GroupDeviceInfo> *>(request.data)) {
            QCOMPARE(member.gid, int(gid));
            named << member.did;
        }
    }
    QCOMPARE(named, dids);
}

void TestDeviceDeletePlan::declinedListIsLogged()
{
    TestLogCapture capture;
    DeviceDeletePlan::Shown shown;
    shown.devices = {deviceOf(1, "A"), deviceOf(2, "B")};
    // One device declined: no line; a list declined: one.
    shown.checkedRows = {1};
    DeviceDeletePlan(shown).declined();
    shown.checkedRows = {0, 1};
    DeviceDeletePlan list(shown);
    QCOMPARE(list.outcome(), Outcome::Ask);
    list.declined();
    const QString line = QStringLiteral("[StackedWidgetSetup::deleteDevices]abort delete Camera");
    // Equality with a single line proves both halves: declining one device added nothing and
    // declining the list added one line.
    QTRY_COMPARE(capture.matching(QStringLiteral("abort delete Camera")), QStringList{line});
    QCOMPARE(capture.levelOf(line), 3);
}

void TestDeviceDeletePlan::vanishedGroupIsLogged_data()
{
    QTest::addColumn<QList<int>>("checked");
    QTest::addColumn<bool>("groupKnown");
    QTest::addColumn<QString>("line");
    // Group 9 is looked up in a list that holds group 3 alone, so the line shows the gid 9 and a
    // size of 1. The spelling has to match the log letter by letter.
    QTest::newRow("one row")
        << QList<int>{0} << false
        << "[StackedWidgetSetup::deleteGroupDevice]get showGroupIndex error! showGroupIndex=[9] grupSize=[1]";
    QTest::newRow("two rows") << QList<int>{0, 1} << false
                              << "[StackedWidgetSetup::deleteGroupDevices]get showGroupIndex error! "
                                 "showGroupIndex=[9] grupSize=[1]";
    // The group is found this time; row 4 fails against the two devices.
    QTest::newRow("row beyond the list")
        << QList<int>{4} << true
        << "[StackedWidgetSetup::deleteGroupDevice]get tableSetupDevice error! currentRow=[4] tableSize=[2]";
}

void TestDeviceDeletePlan::vanishedGroupIsLogged()
{
    QFETCH(QList<int>, checked);
    QFETCH(bool, groupKnown);
    QFETCH(QString, line);
    TestLogCapture capture;
    DeviceDeletePlan::Shown shown;
    shown.gid = 9;
    shown.devices = {deviceOf(1, "A"), deviceOf(2, "B")};
    shown.checkedRows = checked;
    shown.groups = {groupKnown ? groupOf(9, "Hall") : groupOf(3, "Other")};
    // Building the plan and reading its outcome is enough to write the line; nobody has to
    // decline.
    QCOMPARE(DeviceDeletePlan(shown).outcome(), Outcome::FetchError);
    QTRY_VERIFY(capture.matching(QStringLiteral("error!")).contains(line));
    QCOMPARE(capture.levelOf(line), 3);
}

// Runs with a QCoreApplication and no GUI, so the plan must work without any widget.
QTEST_GUILESS_MAIN(TestDeviceDeletePlan)
#include "tst_devicedeleteplan.moc"
