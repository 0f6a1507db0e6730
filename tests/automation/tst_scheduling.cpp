// The power scheduler against a real SQLite database and the real message bus,
// with its clock set by the test: which of today's tasks it arms and for how
// long, the midnight timer (early expiry, the next day, a day that starts at
// 01:00), a clock change, deletion notices, and edits that the database stores
// or refuses. Tasks are looked at, not run, except where a task is due at once.
#include "ScheduleTestKit.h"

#include <CgiUtil.h>
#include <DBManager.h>
#include <EditType.h>
#include <MsgHandler.h>
#include <MsgStruct.h>
#include <MsgUtil.h>
#include <PTZGroup.h>
#include <ScheduleTask.h>
#include <Scheduling.h>
#include <TemplateUtil.h>
#include <ViscaOipControl.h>

#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace CruiseTestKit;
using namespace ScheduleTestKit;

namespace {
constexpr int WaitMs = 10000;

// The engine's schedules as "<sid> on=<onTime> off=<offTime> en=<0|1> [ids]".
QStringList scheduleSummary(const Scheduling &engine)
{
    QStringList result;
    for (const ScheduleEntry &e : engine.getSchedules()) {
        QStringList ids;
        for (const int id : e.ids)
            ids << QString::number(id);
        // An empty time leaves nothing after the equals sign, as in "2 on= off=18:00 en=1 [1,2]".
        // The ids keep the engine's order and are not sorted, so the tests check that order too.
        result << QStringLiteral("%1 on=%2 off=%3 en=%4 [%5]")
                      .arg(e.schedule.sid)
                      .arg(e.schedule.onTime, e.schedule.offTime)
                      .arg(e.schedule.isEnable ? 1 : 0)
                      .arg(ids.join(QLatin1Char(',')));
    }
    return result;
}

// Derives both flags from the texts: "08:00" and an empty text give a schedule that switches on
// and does not switch off. Wednesday is set because init() puts the clock on 2024-03-06, a
// Wednesday.
BraxelSchedule deviceSchedule(const QString &onTime, const QString &offTime)
{
    BraxelSchedule s;
    s.onTime = onTime;
    s.offTime = offTime;
    s.isPowerOn = !onTime.isEmpty();
    s.isPowerOff = !offTime.isEmpty();
    s.isWed = true;
    s.scheduleObject = BraxelSchedule::ObjectDevices;
    return s;
}
} // namespace

// The tests share one pattern: store devices and schedules, set the clock, build the engine and
// look at the tasks it made. The order matters because the engine reads the database and the clock
// in its constructor, so what is stored or set afterwards is not part of its first list of tasks.
class TstScheduling : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    ModelRig rig;
    ManualClock clock;
    CgiUtil *cgi = nullptr;

    // Asked of the model at each call because the rig is opened anew for every test; the pointer
    // must not be kept beyond rig.close().
    DBManager *db() const { return rig.model()->getDBManager(); }
    // The tests hold the engine in a local variable, so it is destroyed before cleanup() closes
    // the database it works on.
    std::unique_ptr<Scheduling> makeEngine() { return std::make_unique<Scheduling>(db(), clock.source()); }
    // Rows of the tables as "<sid> <onTime> <offTime> <isEnable>" and "<sid>:<id>".
    QStringList storedSchedules();
    QStringList storedMap(const QString &table, const QString &column);

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void todaysTasks_data();
    void todaysTasks();
    void tasksInTypeOrder();
    void unknownTargetKindCreatesNoTask_data();
    void unknownTargetKindCreatesNoTask();
    void targetsAreResolved();
    void midnightIsArmedAtConstruction();
    void earlyMidnightIsRearmedWithoutRebuild();
    void midnightBuildsTheNextDay();
    void midnightOfADayThatStartsAtOne();
    void timeTheClockSkipsRunsAfterTheGap();
    void clockChangeRebuilds();
    void deletionNotices();
    void noticeTheBusNoLongerHolds();
    void modify_data();
    void modify();
    void enableChange();
    void enableChangeRefused();
    void destructorGivesBackWhatItHeld();
};

// Reads the table itself instead of asking the engine, so that what is stored can be compared with
// what the engine holds. An empty time leaves two blanks in a row, as between 08:00 and the flag
// of a schedule without offTime.
QStringList TstScheduling::storedSchedules()
{
    QStringList rows;
    QSqlQuery query(db()->database());
    query.exec(QStringLiteral("SELECT sid, onTime, offTime, isEnable FROM Schedule ORDER BY sid"));
    while (query.next())
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(query.value(0).toInt())
                    .arg(query.value(1).toString(), query.value(2).toString())
                    .arg(query.value(3).toInt());
    return rows;
}

// Table and column are put into the text because SQL placeholders stand for values, not names.
// Ordering by both columns makes the list independent of insertion order.
QStringList TstScheduling::storedMap(const QString &table, const QString &column)
{
    QStringList rows;
    QSqlQuery query(db()->database());
    query.exec(QStringLiteral("SELECT sid, %1 FROM %2 ORDER BY sid, %1").arg(column, table));
    while (query.next())
        rows << QStringLiteral("%1:%2").arg(query.value(0).toInt()).arg(query.value(1).toInt());
    return rows;
}

void TstScheduling::initTestCase()
{
    initApplication();
    // Held for the whole run, as the main page holds them: tasks come and go
    // without starting and stopping the CGI front end or the VISCA sockets.
    cgi = TemplateUtil<CgiUtil>::acquireInstantiate();
    ViscaOipControl::acquire();
}

void TstScheduling::cleanupTestCase()
{
    ViscaOipControl::release();
    TemplateUtil<CgiUtil>::release(cgi);
}

void TstScheduling::init()
{
    QVERIFY(rig.open());
    // With the clock at 07:00 a task at 08:00 is expected at 3600000 ms; the intervals in the
    // tests below are counted from here unless they set another time.
    clock.set(at(QStringLiteral("2024-03-06T07:00:00")));
    capture.clear();
}

void TstScheduling::cleanup()
{
    // Done here and not at the end of the two tests that change the zone, because a failing check
    // returns from a test at once while cleanup() still runs.
    useTimeZone(QByteArray());
    rig.close();
}

// Each row varies a single power-on schedule, by the clock, the time text or one of the flags. The
// tasks column is what taskSummary() gives right after construction, before a timer can fire.
void TstScheduling::todaysTasks_data()
{
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("onTime");
    QTest::addColumn<bool>("isPowerOn");
    QTest::addColumn<bool>("wednesday");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QStringList>("tasks");
    // A line with its level, or empty: then no line of createTaskItem at all.
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("runsAtOnce");

    const QString created =
        QStringLiteral("4 Scheduling::createTaskItem ; TaskType: PowerOn ; 2024-03-06 08:00 ; ");
    QTest::newRow("30 s before") << "2024-03-06T07:59:30"
                                 << "08:00" << true << true << true
                                 << QStringList{"PowerOn sid=1 30000 ms [1]"} << created + "countDownSec: 30"
                                 << false;
    QTest::newRow("a minute late, never caught up")
        << "2024-03-06T08:01:00"
        << "08:00" << true << true << true << QStringList()
        << "4 Scheduling::createTaskItem ; expired; TaskType: PowerOn ; 2024-03-06 08:00 ; countDownSec: -60"
        << false;
    // The 600 ms are cut to whole seconds, so the count is 0 and not negative: the task is still
    // made, with a timer of 0 ms.
    QTest::newRow("0.6 s late runs at once")
        << "2024-03-06T08:00:00.600"
        << "08:00" << true << true << true << QStringList{"PowerOn sid=1 0 ms [1]"}
        << created + "countDownSec: 0" << true;
    // This row and the three after it expect no line at all: a schedule that is not meant to run
    // today is passed over silently, unlike one with a malformed time.
    QTest::newRow("power-on flag off")
        << "2024-03-06T07:00:00"
        << "08:00" << false << true << true << QStringList() << QString() << false;
    QTest::newRow("Wednesday not chosen")
        << "2024-03-06T07:00:00"
        << "08:00" << true << false << true << QStringList() << QString() << false;
    QTest::newRow("disabled") << "2024-03-06T07:00:00"
                              << "08:00" << true << true << false << QStringList() << QString() << false;
    QTest::newRow("no time") << "2024-03-06T07:00:00"
                             << "" << true << true << true << QStringList() << QString() << false;
    // None of these is an hour and a minute of the day with two digits each: zeros are missing,
    // the hour is 25, the minute is 60, seconds are added or a blank leads. Each gives a level 2
    // line that quotes the text as stored.
    for (const char *bad : {"8:0", "25:00", "ab", "08:60", "08:00:00", " 08:00"}) {
        QTest::newRow(qPrintable(QStringLiteral("time \"%1\"").arg(QLatin1String(bad))))
            << "2024-03-06T07:00:00" << bad << true << true << true << QStringList()
            << QStringLiteral("2 Scheduling::createTaskItem ; invalid time ; sid = 1 ; TaskType: PowerOn ; "
                              "text = \"%1\" ; no task")
                   .arg(QLatin1String(bad))
            << false;
    }
}

void TstScheduling::todaysTasks()
{
    QFETCH(QString, now);
    QFETCH(QString, onTime);
    QFETCH(bool, isPowerOn);
    QFETCH(bool, wednesday);
    QFETCH(bool, enabled);
    QFETCH(QStringList, tasks);
    QFETCH(QString, line);
    QFETCH(bool, runsAtOnce);

    // The new database hands out 1 as its first id, which is why the expected summaries can name
    // [1] literally.
    QCOMPARE(addDevice(rig.model(), cameraRecord(QStringLiteral("Door"), QStringLiteral("127.0.0.31"))), 1);
    BraxelSchedule s = wednesdayPowerOn();
    s.onTime = onTime;
    s.isPowerOn = isPowerOn;
    s.isWed = wednesday;
    s.isEnable = enabled;
    QCOMPARE(storeSchedule(db(), s), 1);

    // Has to be set before the engine is built, since the constructor measures the intervals.
    clock.set(at(now));
    auto engine = makeEngine();
    // Read before the event loop runs again, so even a task with 0 ms is seen here as armed and
    // without the word fired.
    QCOMPARE(taskSummary(*engine), tasks);
    if (line.isEmpty())
        QCOMPARE(capture.matching(QStringLiteral("Scheduling::createTaskItem")), QStringList());
    else
        QCOMPARE(capture.count(line), 1);

    if (runsAtOnce) {
        // The camera is on: the power-on only logs.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return capture.contains(QStringLiteral("4 ScheduleTask::doPowerOn ; error ; name = Door"));
            },
            WaitMs));
        // A task that has run stays in the list, marked as fired, and keeps the interval it was
        // armed with.
        QCOMPARE(taskSummary(*engine), QStringList{"PowerOn sid=1 0 ms [1] fired"});
    }
}

// Within a schedule the order is reboot, power-on, power-off, whatever the times say, and the
// schedules follow one another by sid.
void TstScheduling::tasksInTypeOrder()
{
    QCOMPARE(addDevice(rig.model(), cameraRecord(QStringLiteral("Door"), QStringLiteral("127.0.0.31"))), 1);
    BraxelSchedule first = wednesdayPowerOn();
    first.offTime = QStringLiteral("18:00");
    first.isPowerOff = true;
    first.rebootTime = QStringLiteral("09:00");
    first.isReboot = true;
    QCOMPARE(storeSchedule(db(), first), 1);
    BraxelSchedule second = wednesdayPowerOn();
    second.onTime = QStringLiteral("07:30");
    QCOMPARE(storeSchedule(db(), second), 2);

    auto engine = makeEngine();
    // From 07:00 it is 2 h to 09:00, 1 h to 08:00, 11 h to 18:00 and half an hour to 07:30; the
    // earliest task of all therefore stands last.
    QCOMPARE(taskSummary(*engine),
             (QStringList{"Reboot sid=1 7200000 ms [1]", "PowerOn sid=1 3600000 ms [1]",
                          "PowerOff sid=1 39600000 ms [1]", "PowerOn sid=2 1800000 ms [1]"}));
}

void TstScheduling::unknownTargetKindCreatesNoTask_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("0") << 0;
    QTest::newRow("4") << 4;
    QTest::newRow("-1") << -1;
}

// The store accepts these numbers as target kind, so the engine has to check the kind while making
// tasks. Time, day and flag are valid here, so the kind alone is the reason that no task comes
// out.
void TstScheduling::unknownTargetKindCreatesNoTask()
{
    QFETCH(int, kind);
    QCOMPARE(addDevice(rig.model(), cameraRecord(QStringLiteral("Door"), QStringLiteral("127.0.0.31"))), 1);
    BraxelSchedule s = wednesdayPowerOn();
    s.scheduleObject = kind;
    QCOMPARE(storeSchedule(db(), s), 1);
    auto engine = makeEngine();
    QCOMPARE(taskSummary(*engine), QStringList());
    QCOMPARE(
        capture.count(
            QStringLiteral("2 Scheduling::createTaskItems ; sid = 1 ; unknown scheduleObject %1 ; no task")
                .arg(kind)),
        1);
}

// Three schedules, three ways to name targets: groups, devices and, with the kind that
// wednesdayPowerOn() sets and no ids, every camera.
void TstScheduling::targetsAreResolved()
{
    DataHandler *model = rig.model();
    const int a = addDevice(model, cameraRecord(QStringLiteral("A"), QStringLiteral("127.0.0.31")));
    const int b = addDevice(model, cameraRecord(QStringLiteral("B"), QStringLiteral("127.0.0.32")));
    const int c = addDevice(model, cameraRecord(QStringLiteral("C"), QStringLiteral("127.0.0.33")));
    const int g1 = addGroup(model, QStringLiteral("Hall"), {a});
    const int g2 = addGroup(model, QStringLiteral("Stage"), {a, b});
    QVERIFY(a > 0 && b > 0 && c > 0 && g1 > 0 && g2 > 0);

    BraxelSchedule groups = wednesdayPowerOn();
    groups.scheduleObject = BraxelSchedule::ObjectGroups;
    QCOMPARE(storeSchedule(db(), groups, {g1, g2}), 1);
    BraxelSchedule devices = wednesdayPowerOn();
    devices.scheduleObject = BraxelSchedule::ObjectDevices;
    QCOMPARE(storeSchedule(db(), devices, {c, 99}), 2);
    QCOMPARE(storeSchedule(db(), wednesdayPowerOn()), 3);

    auto engine = makeEngine();
    // Schedules keep the ids as stored, group ids in the first and none in the third; the cameras
    // they stand for are worked out for the tasks.
    QCOMPARE(scheduleSummary(*engine),
             (QStringList{QStringLiteral("1 on=08:00 off= en=1 [%1,%2]").arg(g1).arg(g2),
                          QStringLiteral("2 on=08:00 off= en=1 [%1,99]").arg(c), "3 on=08:00 off= en=1 []"}));
    // A camera in both groups is one target; an id without a device stays
    // until the task runs, where it is skipped.
    QCOMPARE(taskSummary(*engine),
             (QStringList{QStringLiteral("PowerOn sid=1 3600000 ms [%1,%2]").arg(a).arg(b),
                          QStringLiteral("PowerOn sid=2 3600000 ms [%1,99]").arg(c),
                          QStringLiteral("PowerOn sid=3 3600000 ms [%1,%2,%3]").arg(a).arg(b).arg(c)}));
}

// The timer is armed even with no schedule stored, since it is what brings the following days'
// tasks. One resetSchedule line shows that the constructor builds the day through the same method
// as a midnight or a clock change.
void TstScheduling::midnightIsArmedAtConstruction()
{
    auto engine = makeEngine();
    QVERIFY(engine->isMidnightArmed());
    QCOMPARE(engine->getNextMidnight(), at(QStringLiteral("2024-03-07T00:00:00")));
    QCOMPARE(engine->midnightIntervalMs(), 17 * 3600 * 1000);
    QCOMPARE(capture.count(QStringLiteral("7 Scheduling::resetSchedule")), 1);
}

// A timer may expire before the wall clock reaches midnight. Rebuilding then would plan Wednesday
// a second time, so the engine has to arm the remaining time instead.
void TstScheduling::earlyMidnightIsRearmedWithoutRebuild()
{
    QCOMPARE(addDevice(rig.model(), cameraRecord(QStringLiteral("Door"), QStringLiteral("127.0.0.31"))), 1);
    QCOMPARE(storeSchedule(db(), wednesdayPowerOn()), 1);
    auto engine = makeEngine();
    const QList<ScheduleTask *> before = engine->getTaskItems();
    QCOMPARE(before.size(), 1);

    // The timer's clock ran ahead of the wall clock.
    clock.set(at(QStringLiteral("2024-03-06T23:59:59.400")));
    capture.clear();
    engine->fireMidnightNow();
    // From 23:59:59.400 to midnight 600 ms are left. The interval is what changes, so it shows
    // that the expiry was handled.
    QVERIFY(QTest::qWaitFor([&] { return engine->midnightIntervalMs() == 600; }, WaitMs));
    QVERIFY(engine->isMidnightArmed());
    QCOMPARE(engine->getNextMidnight(), at(QStringLiteral("2024-03-07T00:00:00")));
    QCOMPARE(engine->getTaskItems(), before);
    QCOMPARE(capture.count(QStringLiteral("Scheduling::resetSchedule")), 0);
    QCOMPARE(capture.count(QStringLiteral("midnight not reached ; re-armed 600 ms")), 1);
}

// Sid 1 runs on Wednesday and sid 2 on Thursday, so a rebuilt list has to lose the one and gain
// the other.
void TstScheduling::midnightBuildsTheNextDay()
{
    QCOMPARE(addDevice(rig.model(), cameraRecord(QStringLiteral("Door"), QStringLiteral("127.0.0.31"))), 1);
    QCOMPARE(storeSchedule(db(), wednesdayPowerOn()), 1);
    BraxelSchedule thursday;
    thursday.offTime = QStringLiteral("08:00");
    thursday.isPowerOff = true;
    thursday.isThu = true;
    QCOMPARE(storeSchedule(db(), thursday), 2);

    auto engine = makeEngine();
    QCOMPARE(taskSummary(*engine), QStringList{"PowerOn sid=1 3600000 ms [1]"});

    clock.set(at(QStringLiteral("2024-03-07T00:00:00.050")));
    engine->fireMidnightNow();
    // getNextMidnight() moves on to Friday as part of the rebuild, which makes it the sign to wait
    // for.
    QVERIFY(QTest::qWaitFor(
        [&] { return engine->getNextMidnight() == at(QStringLiteral("2024-03-08T00:00")); }, WaitMs));
    // 07:59:59.950 to go, counted in whole seconds.
    QCOMPARE(taskSummary(*engine), QStringList{"PowerOff sid=2 28799000 ms [1]"});
    QVERIFY(engine->isMidnightArmed());
    // The midnight timer is set to the millisecond, 86400000 - 50 = 86399950, while the task above
    // lost its fraction of a second.
    QCOMPARE(engine->midnightIntervalMs(), 24 * 3600 * 1000 - 50);
}

void TstScheduling::midnightOfADayThatStartsAtOne()
{
    // On 2018-11-04 São Paulo's clocks went from 00:00 straight to 01:00.
    useTimeZone("America/Sao_Paulo");
    clock.set(QDateTime(QDate(2018, 11, 3), QTime(23, 59, 30)));
    auto engine = makeEngine();
    // The day has no 00:00, so its first moment, 01:00, takes the place of midnight. From 23:59:30
    // that is 30 real seconds away, although the clock face moves by an hour and 30 seconds.
    QCOMPARE(engine->getNextMidnight(), QDateTime(QDate(2018, 11, 4), QTime(1, 0)));
    QCOMPARE(engine->midnightIntervalMs(), 30000);

    clock.set(QDateTime(QDate(2018, 11, 4), QTime(1, 0)));
    capture.clear();
    engine->fireMidnightNow();
    QVERIFY(QTest::qWaitFor([&] { return capture.contains(QStringLiteral("Scheduling::resetSchedule")); },
                            WaitMs));
    // The following midnight is an ordinary 00:00 again, 23 hours after 01:00.
    QCOMPARE(engine->getNextMidnight(), QDateTime(QDate(2018, 11, 5), QTime(0, 0)));
    QCOMPARE(engine->midnightIntervalMs(), 23 * 3600 * 1000);
}

void TstScheduling::timeTheClockSkipsRunsAfterTheGap()
{
    // On 2024-03-31 (a Sunday) Berlin's clocks went from 02:00 to 03:00.
    useTimeZone("Europe/Berlin");
    QCOMPARE(addDevice(rig.model(), cameraRecord(QStringLiteral("Door"), QStringLiteral("127.0.0.31"))), 1);
    BraxelSchedule s;
    s.onTime = QStringLiteral("02:30");
    s.isPowerOn = true;
    s.isSun = true;
    QCOMPARE(storeSchedule(db(), s), 1);
    clock.set(QDateTime(QDate(2024, 3, 31), QTime(1, 59)));
    auto engine = makeEngine();
    // 02:30 does not exist on this day, so the task runs at 03:00, the first moment after the gap.
    // From 01:59 that is one real minute, 60000 ms, and not 31 or 61 minutes.
    QCOMPARE(taskSummary(*engine), QStringList{"PowerOn sid=1 60000 ms [1]"});
    QCOMPARE(
        capture.count(QStringLiteral("4 Scheduling::createTaskItem ; TaskType: PowerOn ; 2024-03-31 02:30 ; "
                                     "the clock skips this time ; runs at 03:00")),
        1);
}

void TstScheduling::clockChangeRebuilds()
{
    QCOMPARE(addDevice(rig.model(), cameraRecord(QStringLiteral("Door"), QStringLiteral("127.0.0.31"))), 1);
    QCOMPARE(storeSchedule(db(), wednesdayPowerOn()), 1);
    BraxelSchedule thursday;
    thursday.offTime = QStringLiteral("08:00");
    thursday.isPowerOff = true;
    thursday.isThu = true;
    QCOMPARE(storeSchedule(db(), thursday), 2);
    auto engine = makeEngine();

    // The clock was set forward to Thursday morning: the page calls the slot.
    clock.set(at(QStringLiteral("2024-03-07T06:00:00")));
    // Called by name, which needs resetSchedule to be a slot or invokable; invokeMethod returns
    // false otherwise. In the same thread it runs at once, so the tasks can be read on the next
    // line.
    QVERIFY(QMetaObject::invokeMethod(engine.get(), "resetSchedule"));
    QCOMPARE(taskSummary(*engine), QStringList{"PowerOff sid=2 7200000 ms [1]"});
    QCOMPARE(engine->getNextMidnight(), at(QStringLiteral("2024-03-08T00:00")));
    QCOMPARE(engine->midnightIntervalMs(), 18 * 3600 * 1000);

    // And back to Wednesday, half a minute before the power-on.
    clock.set(at(QStringLiteral("2024-03-06T07:59:30")));
    // Going back makes the Wednesday power-on pending again, with 30 seconds left, even though its
    // day had been left already.
    engine->resetSchedule();
    QCOMPARE(taskSummary(*engine), QStringList{"PowerOn sid=1 30000 ms [1]"});
    QCOMPARE(engine->getNextMidnight(), at(QStringLiteral("2024-03-07T00:00")));
    // 07:59:30 to midnight is 16 h 30 s, or 57630000 ms.
    QCOMPARE(engine->midnightIntervalMs(), (16 * 3600 + 30) * 1000);
}

// The notices come over the bus, so the engine learns of them in the event loop and has to drop
// the id from its schedules, the map table and the tasks alike.
void TstScheduling::deletionNotices()
{
    DataHandler *model = rig.model();
    const int a = addDevice(model, cameraRecord(QStringLiteral("A"), QStringLiteral("127.0.0.31")));
    const int b = addDevice(model, cameraRecord(QStringLiteral("B"), QStringLiteral("127.0.0.32")));
    const int g1 = addGroup(model, QStringLiteral("Hall"), {a});
    const int g2 = addGroup(model, QStringLiteral("Stage"), {b});
    QCOMPARE(storeSchedule(db(), deviceSchedule(QStringLiteral("08:00"), QString()), {a, b}), 1);
    QCOMPARE(storeSchedule(db(), deviceSchedule(QStringLiteral("09:00"), QString()), {a}), 2);
    BraxelSchedule groups = wednesdayPowerOn();
    groups.scheduleObject = BraxelSchedule::ObjectGroups;
    QCOMPARE(storeSchedule(db(), groups, {g1, g2}), 3);
    auto engine = makeEngine();
    capture.clear();

    PTZDevice deviceA;
    QVERIFY(model->getPTZDeviceData(a, deviceA));
    QVERIFY(postDevice(MsgKind::DeviceEdit, EditDelete, deviceA));
    QVERIFY(QTest::qWaitFor([&] { return engine->getSchedules().at(0).ids == QList<int>{b}; }, WaitMs));
    // A schedule left without devices stays, with a task that has no targets.
    QCOMPARE(scheduleSummary(*engine),
             (QStringList{QStringLiteral("1 on=08:00 off= en=1 [%1]").arg(b), "2 on=09:00 off= en=1 []",
                          QStringLiteral("3 on=08:00 off= en=1 [%1,%2]").arg(g1).arg(g2)}));
    QCOMPARE(storedMap(QStringLiteral("ScheduleDeviceMap"), QStringLiteral("did")),
             QStringList{QStringLiteral("1:%1").arg(b)});
    // One rebuild serves the notice, although two schedules changed.
    QCOMPARE(capture.count(QStringLiteral("7 Scheduling::resetSchedule")), 1);
    QCOMPARE(taskSummary(*engine).at(1), QStringLiteral("PowerOn sid=2 7200000 ms []"));

    PTZGroup hall;
    QVERIFY(model->getPTZGroupData(g1, hall));
    {
        MsgUtil poster;
        QVERIFY(poster.postGroup(MsgPoster::DataModel, MsgKind::GroupEdit, EditDelete, hall));
    }
    QVERIFY(QTest::qWaitFor([&] { return engine->getSchedules().at(2).ids == QList<int>{g2}; }, WaitMs));
    QCOMPARE(storedMap(QStringLiteral("ScheduleGroupMap"), QStringLiteral("gid")),
             QStringList{QStringLiteral("3:%1").arg(g2)});
    QCOMPARE(taskSummary(*engine).at(2), QStringLiteral("PowerOn sid=3 3600000 ms [%1]").arg(b));

    // Other kinds of notice change nothing.
    const QStringList schedulesNow = scheduleSummary(*engine);
    const QList<ScheduleTask *> tasksNow = engine->getTaskItems();
    capture.clear();
    PTZDevice deviceB;
    QVERIFY(model->getPTZDeviceData(b, deviceB));
    QVERIFY(postDevice(MsgKind::DeviceEdit, EditModify, deviceB));
    // A notice without effect cannot be seen in the schedules, so the test waits for the line that
    // says its data was released, after which nothing may have changed.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return capture.contains(
                QStringLiteral("7 Scheduling::handleMsgStructNotify msgHandler->releaseData"));
        },
        WaitMs));
    QCOMPARE(scheduleSummary(*engine), schedulesNow);
    QCOMPARE(engine->getTaskItems(), tasksNow);
    QCOMPARE(capture.count(QStringLiteral("Scheduling::resetSchedule")), 0);
}

// Calls the handler directly with a message id the bus does not know. The data points to device 1,
// which sid 1 uses, so an engine that read it without asking the bus would drop the camera.
void TstScheduling::noticeTheBusNoLongerHolds()
{
    QCOMPARE(addDevice(rig.model(), cameraRecord(QStringLiteral("Door"), QStringLiteral("127.0.0.31"))), 1);
    QCOMPARE(storeSchedule(db(), deviceSchedule(QStringLiteral("08:00"), QString()), {1}), 1);
    auto engine = makeEngine();
    const QList<ScheduleTask *> before = engine->getTaskItems();
    capture.clear();

    PTZDevice gone;
    gone.did = 1;
    MsgStruct stale;
    stale.msgType = MsgKind::DeviceEdit;
    stale.subMsgType = EditDelete;
    stale.msgId = 4321;
    stale.data = &gone;
    engine->handleMsgStructNotify(stale);
    // The bus's own warning, then the engine's one line.
    QCOMPARE(capture.texts(),
             (QStringList{"MsgHandler::accquireData robjRefMap.contains 4321 false",
                          "Scheduling::handleMsgStructNotify ; msgHandler->accquireData(4321) false !!"}));
    QCOMPARE(capture.levelOf(QStringLiteral("accquireData(4321)")), 2);
    QCOMPARE(engine->getSchedules().at(0).ids, QList<int>{1});
    QCOMPARE(engine->getTaskItems(), before);
    QCOMPARE(storedMap(QStringLiteral("ScheduleDeviceMap"), QStringLiteral("did")), QStringList{"1:1"});
}

// Types 0, 1 and 2 are add, modify and delete. The starting point is the same for the rows: sid 1
// with power-on at 08:00 for device 1, sid 2 with power-off at 18:00 for devices 1 and 2. A
// refusal has to leave schedules, tasks and map at that starting point.
void TstScheduling::modify_data()
{
    QTest::addColumn<int>("modifyType");
    QTest::addColumn<int>("sid");
    QTest::addColumn<QString>("onTime");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QString>("refusedTable"); // a table whose writes fail, or empty
    QTest::addColumn<QString>("refusedOperation");
    QTest::addColumn<bool>("ok");
    // The sid in the finish signal: the new one for a stored add, otherwise the one handed in, so
    // 0 for a refused add.
    QTest::addColumn<int>("answeredSid");
    QTest::addColumn<QStringList>("schedules");
    QTest::addColumn<QStringList>("tasks");
    QTest::addColumn<QStringList>("deviceMap");

    const QStringList schedules0{"1 on=08:00 off= en=1 [1]", "2 on= off=18:00 en=1 [1,2]"};
    const QStringList tasks0{"PowerOn sid=1 3600000 ms [1]", "PowerOff sid=2 39600000 ms [1,2]"};
    const QStringList map0{"1:1", "2:1", "2:2"};

    QTest::newRow("add") << 0 << 0 << "09:00" << QList<int>{2} << ""
                         << "" << true << 3 << (schedules0 + QStringList{"3 on=09:00 off= en=1 [2]"})
                         << (tasks0 + QStringList{"PowerOn sid=3 7200000 ms [2]"})
                         << (map0 + QStringList{"3:2"});
    QTest::newRow("add refused") << 0 << 0 << "09:00" << QList<int>{2} << "Schedule"
                                 << "INSERT" << false << 0 << schedules0 << tasks0 << map0;
    // Here the map alone refuses the write, so the add must not leave a schedule row without its
    // map rows.
    QTest::newRow("add refused by the map") << 0 << 0 << "09:00" << QList<int>{2} << "ScheduleDeviceMap"
                                            << "INSERT" << false << 0 << schedules0 << tasks0 << map0;
    // The schedule keeps its place in the list, but its task is made anew and goes to the end.
    // 07:00 to 09:30 is 9000000 ms.
    QTest::newRow("modify") << 1 << 1 << "09:30" << QList<int>{1, 2} << ""
                            << "" << true << 1
                            << QStringList{"1 on=09:30 off= en=1 [1,2]", "2 on= off=18:00 en=1 [1,2]"}
                            << QStringList{"PowerOff sid=2 39600000 ms [1,2]",
                                           "PowerOn sid=1 9000000 ms [1,2]"}
                            << QStringList{"1:1", "1:2", "2:1", "2:2"};
    QTest::newRow("modify refused") << 1 << 1 << "09:30" << QList<int>{1, 2} << "Schedule"
                                    << "UPDATE" << false << 1 << schedules0 << tasks0 << map0;
    QTest::newRow("modify refused by the map") << 1 << 1 << "09:30" << QList<int>{1, 2} << "ScheduleDeviceMap"
                                               << "INSERT" << false << 1 << schedules0 << tasks0 << map0;
    // No write is blocked here: the unknown sid itself makes the modify fail.
    QTest::newRow("modify of a sid not stored") << 1 << 77 << "09:30" << QList<int>{1} << ""
                                                << "" << false << 77 << schedules0 << tasks0 << map0;
    QTest::newRow("delete") << 2 << 1 << "08:00" << QList<int>{1} << ""
                            << "" << true << 1 << QStringList{"2 on= off=18:00 en=1 [1,2]"}
                            << QStringList{"PowerOff sid=2 39600000 ms [1,2]"} << QStringList{"2:1", "2:2"};
    QTest::newRow("delete refused") << 2 << 1 << "08:00" << QList<int>{1} << "Schedule"
                                    << "DELETE" << false << 1 << schedules0 << tasks0 << map0;
    QTest::newRow("delete refused by the map") << 2 << 1 << "08:00" << QList<int>{1} << "ScheduleDeviceMap"
                                               << "DELETE" << false << 1 << schedules0 << tasks0 << map0;
    // Unlike a modify, deleting an unknown sid counts as done: ok is true and nothing changes.
    QTest::newRow("delete of an unknown sid") << 2 << 77 << "08:00" << QList<int>{} << ""
                                              << "" << true << 77 << schedules0 << tasks0 << map0;
}

void TstScheduling::modify()
{
    QFETCH(int, modifyType);
    QFETCH(int, sid);
    QFETCH(QString, onTime);
    QFETCH(QList<int>, ids);
    QFETCH(QString, refusedTable);
    QFETCH(QString, refusedOperation);
    QFETCH(bool, ok);
    QFETCH(int, answeredSid);
    QFETCH(QStringList, schedules);
    QFETCH(QStringList, tasks);
    QFETCH(QStringList, deviceMap);

    DataHandler *model = rig.model();
    QCOMPARE(addDevice(model, cameraRecord(QStringLiteral("A"), QStringLiteral("127.0.0.31"))), 1);
    QCOMPARE(addDevice(model, cameraRecord(QStringLiteral("B"), QStringLiteral("127.0.0.32"))), 2);
    QCOMPARE(storeSchedule(db(), deviceSchedule(QStringLiteral("08:00"), QString()), {1}), 1);
    QCOMPARE(storeSchedule(db(), deviceSchedule(QString(), QStringLiteral("18:00")), {1, 2}), 2);
    auto engine = makeEngine();
    const QStringList rowsBefore = storedSchedules();
    // Switched on after the setup, because the setup writes to the same tables.
    if (!refusedTable.isEmpty())
        QVERIFY(failWrites(rig, refusedTable, refusedOperation, true));
    capture.clear();

    // The spy must exist before the call, since the signal is sent during it; that is why no wait
    // is needed before the size check.
    QSignalSpy finished(engine.get(), &Scheduling::signalModifyFinish);
    BraxelSchedule input = deviceSchedule(onTime, QString());
    input.sid = sid;
    engine->handleScheduleModify(modifyType, input, ids);

    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), modifyType);
    QCOMPARE(finished.at(0).at(1).value<BraxelSchedule>().sid, answeredSid);
    QCOMPARE(finished.at(0).at(2).value<QList<int>>(), ids);
    QCOMPARE(finished.at(0).at(3).toBool(), ok);
    QCOMPARE(scheduleSummary(*engine), schedules);
    QCOMPARE(taskSummary(*engine), tasks);
    if (!refusedTable.isEmpty())
        QVERIFY(failWrites(rig, refusedTable, refusedOperation, false));
    QCOMPARE(storedMap(QStringLiteral("ScheduleDeviceMap"), QStringLiteral("did")), deviceMap);
    if (!ok) {
        // Compares the whole Schedule table with its state before the call, so a partly stored
        // edit shows even if the engine's own list looks right.
        QCOMPARE(storedSchedules(), rowsBefore);
        QCOMPARE(capture.count(QStringLiteral("2 Scheduling::handleScheduleModify ; ")), 1);
    } else {
        QCOMPARE(capture.count(QStringLiteral("2 Scheduling::handleScheduleModify")), 0);
    }
}

void TstScheduling::enableChange()
{
    QCOMPARE(addDevice(rig.model(), cameraRecord(QStringLiteral("A"), QStringLiteral("127.0.0.31"))), 1);
    QCOMPARE(storeSchedule(db(), deviceSchedule(QStringLiteral("08:00"), QString()), {1}), 1);
    QCOMPARE(storeSchedule(db(), deviceSchedule(QString(), QStringLiteral("18:00")), {1}), 2);
    auto engine = makeEngine();
    QSignalSpy finished(engine.get(), &Scheduling::signalEnableChangeFinish);

    // Switching off removes the task at once and stores isEnable as 0, without touching the other
    // schedule.
    engine->handleSchdeuleEnableChange(1, false);
    QCOMPARE(taskSummary(*engine), QStringList{"PowerOff sid=2 39600000 ms [1]"});
    QCOMPARE(storedSchedules(), (QStringList{"1 08:00  0", "2  18:00 1"}));

    // Enabled again, today's task is there at once.
    clock.set(at(QStringLiteral("2024-03-06T07:30:00")));
    engine->handleSchdeuleEnableChange(1, true);
    // Sid 2 still has 39600000 ms, the interval from 07:00; recomputed at 07:30 it would be
    // 37800000. So just the switched schedule's task is made, and it goes to the end.
    QCOMPARE(taskSummary(*engine),
             (QStringList{"PowerOff sid=2 39600000 ms [1]", "PowerOn sid=1 1800000 ms [1]"}));
    QCOMPARE(storedSchedules(), (QStringList{"1 08:00  1", "2  18:00 1"}));
    QCOMPARE(scheduleSummary(*engine).at(0), QStringLiteral("1 on=08:00 off= en=1 [1]"));

    QCOMPARE(finished.size(), 2);
    QCOMPARE(finished.at(0), (QVariantList{1, false, true}));
    QCOMPARE(finished.at(1), (QVariantList{1, true, true}));

    // An unknown sid answers nothing.
    engine->handleSchdeuleEnableChange(77, false);
    QCOMPARE(capture.count(QStringLiteral("2 Scheduling::handleSchdeuleEnableChange ; idx < 0")), 1);
    QCOMPARE(finished.size(), 2);
}

// The update is refused, so the engine has to keep the enabled state in memory and the task it
// has, in step with the row in the table.
void TstScheduling::enableChangeRefused()
{
    QCOMPARE(addDevice(rig.model(), cameraRecord(QStringLiteral("A"), QStringLiteral("127.0.0.31"))), 1);
    QCOMPARE(storeSchedule(db(), deviceSchedule(QStringLiteral("08:00"), QString()), {1}), 1);
    auto engine = makeEngine();
    const QList<ScheduleTask *> before = engine->getTaskItems();
    QSignalSpy finished(engine.get(), &Scheduling::signalEnableChangeFinish);
    QVERIFY(failWrites(rig, QStringLiteral("Schedule"), QStringLiteral("UPDATE"), true));

    capture.clear();
    engine->handleSchdeuleEnableChange(1, false);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0), (QVariantList{1, false, false}));
    QCOMPARE(engine->getTaskItems(), before);
    QCOMPARE(taskSummary(*engine), QStringList{"PowerOn sid=1 3600000 ms [1]"});
    QCOMPARE(scheduleSummary(*engine), QStringList{"1 on=08:00 off= en=1 [1]"});
    QCOMPARE(storedSchedules(), QStringList{"1 08:00  1"});
    QCOMPARE(
        capture.count(QStringLiteral("2 Scheduling::handleSchdeuleEnableChange ; sid = 1 ; writeScheduleData "
                                     "failed")),
        1);
}

void TstScheduling::destructorGivesBackWhatItHeld()
{
    QCOMPARE(addDevice(rig.model(), cameraRecord(QStringLiteral("A"), QStringLiteral("127.0.0.31"))), 1);
    QCOMPARE(storeSchedule(db(), deviceSchedule(QStringLiteral("08:00"), QStringLiteral("18:00")), {1}), 1);
    // Taken as a base because initTestCase() already holds the CGI front end; the checks compare
    // differences, not totals.
    const int busHolders = TemplateUtil<MsgHandler>::holderCount();
    const int cgiHolders = TemplateUtil<CgiUtil>::holderCount();
    auto engine = makeEngine();
    QCOMPARE(engine->getTaskItems().size(), 2);
    // The engine and its receiver hold the bus, each task the CGI front end.
    QCOMPARE(TemplateUtil<MsgHandler>::holderCount(), busHolders + 2);
    QCOMPARE(TemplateUtil<CgiUtil>::holderCount(), cgiHolders + 2);
    // No event loop runs before the next checks, so the holds have to be given back by the
    // destructors themselves and not by a later deletion.
    engine.reset();
    QCOMPARE(TemplateUtil<MsgHandler>::holderCount(), busHolders);
    QCOMPARE(TemplateUtil<CgiUtil>::holderCount(), cgiHolders);
}

QTEST_MAIN(TstScheduling)
#include "tst_scheduling.moc"
