// The entry lists of records with targets (schedules, notification rules):
// built from the stored records and the two id maps, found by sid, and purged
// of a deleted device or group, for both record kinds.

#include "BraxelNotification.h"
#include "BraxelSchedule.h"
#include "TargetEntries.h"

#include <QtTest>

namespace {
struct Schedule
{
    BraxelSchedule schedule;
    QList<int> ids;
};
struct ScheduleTraits
{
    using Entry = Schedule;
    static BraxelSchedule &record(Entry &e) { return e.schedule; }
    static const BraxelSchedule &record(const Entry &e) { return e.schedule; }
    static int kind(const BraxelSchedule &r) { return r.scheduleObject; }
};
struct Rule
{
    BraxelNotification noti;
    QList<int> ids;
};
struct RuleTraits
{
    using Entry = Rule;
    static BraxelNotification &record(Entry &e) { return e.noti; }
    static const BraxelNotification &record(const Entry &e) { return e.noti; }
    static int kind(const BraxelNotification &r) { return r.notifyEnum; }
};

// sid and kind of each record; every sid has ids in both maps, so only the
// map of the record's own kind may reach its entry.
template<class Record> QList<Record> records(const QList<QPair<int, int>> &sidKinds, int Record::*kind)
{
    QList<Record> list;
    for (const auto &sk : sidKinds) {
        Record r;
        r.sid = sk.first;
        r.*kind = sk.second;
        list << r;
    }
    return list;
}

const ScheduleMap groupMap = {{1, {10, 11}}, {2, {12}}, {3, {13, 10}}};
const ScheduleMap deviceMap = {{1, {20}}, {2, {21, 22}}, {3, {23}}};
} // namespace

using Ids = QList<QList<int>>;
Q_DECLARE_METATYPE(Ids)

class TestTargetEntries : public QObject
{
    Q_OBJECT

private slots:
    void fromRecords_data();
    void fromRecords();
    void indexOfSid();
    void removeTarget_data();
    void removeTarget();
};

void TestTargetEntries::fromRecords_data()
{
    QTest::addColumn<QList<int>>("kinds"); // kind of sid 1, 2, 3
    QTest::addColumn<Ids>("ids");
    QTest::newRow("all kinds") << QList<int>{1, 2, 3} << Ids{{}, {21, 22}, {13, 10}};
    QTest::newRow("groups only") << QList<int>{3, 3, 3} << Ids{{10, 11}, {12}, {13, 10}};
    QTest::newRow("devices only") << QList<int>{2, 2, 2} << Ids{{20}, {21, 22}, {23}};
    QTest::newRow("unknown kind has none") << QList<int>{0, 7, 1} << Ids{{}, {}, {}};
}

void TestTargetEntries::fromRecords()
{
    QFETCH(QList<int>, kinds);
    QFETCH(Ids, ids);
    const QList<QPair<int, int>> sidKinds = {{1, kinds.at(0)}, {2, kinds.at(1)}, {3, kinds.at(2)}};

    const QList<Schedule> schedules = TargetEntries::fromRecords<ScheduleTraits>(
        records<BraxelSchedule>(sidKinds, &BraxelSchedule::scheduleObject), groupMap, deviceMap);
    const QList<Rule> rules = TargetEntries::fromRecords<RuleTraits>(
        records<BraxelNotification>(sidKinds, &BraxelNotification::notifyEnum), groupMap, deviceMap);
    QCOMPARE(schedules.size(), 3);
    QCOMPARE(rules.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(schedules.at(i).schedule.sid, i + 1);
        QCOMPARE(schedules.at(i).schedule.scheduleObject, kinds.at(i));
        QCOMPARE(schedules.at(i).ids, ids.at(i));
        QCOMPARE(rules.at(i).noti.sid, i + 1);
        QCOMPARE(rules.at(i).ids, ids.at(i));
    }
}

void TestTargetEntries::indexOfSid()
{
    const QList<Schedule> list = TargetEntries::fromRecords<ScheduleTraits>(
        records<BraxelSchedule>({{5, 1}, {9, 2}, {5, 3}}, &BraxelSchedule::scheduleObject), groupMap,
        deviceMap);
    QCOMPARE(TargetEntries::indexOfSid<ScheduleTraits>(list, 9), 1);
    // The first of two with the same sid.
    QCOMPARE(TargetEntries::indexOfSid<ScheduleTraits>(list, 5), 0);
    QCOMPARE(TargetEntries::indexOfSid<ScheduleTraits>(list, 4), -1);
    QCOMPARE(TargetEntries::indexOfSid<ScheduleTraits>(QList<Schedule>(), 5), -1);
}

void TestTargetEntries::removeTarget_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<int>>("removed");
    QTest::addColumn<Ids>("ids"); // of sid 1 (groups), 2 (devices), 3 (all cameras)
    QTest::newRow("a group leaves the group entries only") << 3 << QList<int>{11} << Ids{{10}, {11, 21}, {}};
    QTest::newRow("a device leaves the device entries only")
        << 2 << QList<int>{11} << Ids{{10, 11}, {21}, {}};
    QTest::newRow("an id nobody names") << 2 << QList<int>{99} << Ids{{10, 11}, {11, 21}, {}};
    QTest::newRow("the last id leaves an empty entry") << 3 << QList<int>{10, 11} << Ids{{}, {11, 21}, {}};
}

void TestTargetEntries::removeTarget()
{
    QFETCH(int, kind);
    QFETCH(QList<int>, removed);
    QFETCH(Ids, ids);
    // Group 11 and device 11 share a number: only the entry of the kind loses it.
    const ScheduleMap groups = {{1, {10, 11}}};
    const ScheduleMap devices = {{2, {11, 21}}};
    QList<Rule> rules = TargetEntries::fromRecords<RuleTraits>(
        records<BraxelNotification>({{1, 3}, {2, 2}, {3, 1}}, &BraxelNotification::notifyEnum), groups,
        devices);
    for (const int id : removed)
        TargetEntries::removeTarget<RuleTraits>(rules, kind, id);
    QCOMPARE(rules.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(rules.at(i).ids, ids.at(i));
}

QTEST_GUILESS_MAIN(TestTargetEntries)
#include "tst_targetentries.moc"
