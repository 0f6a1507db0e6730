// The preset cruise engine with its real peers: the data model over a SQLite
// file, notices through the message bus, workers on the cruise thread and the
// usage statistics manager's queue. Dwell seconds are shortened to a few
// milliseconds where steps must follow each other, and kept at a full second
// where a test must stop between two steps.
#include "CruiseTestKit.h"

#include <DeviceChangeList.h>
#include <EditType.h>
#include <GoogleAnalyticsManager.h>
#include <MsgStruct.h>
#include <PTZDevice.h>
#include <PresetCruiseObj.h>
#include <TemplateUtil.h>

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace CruiseTestKit;

namespace {
// Upper bound for the polling waits. They return as soon as their condition holds, so only a
// failing test spends the whole time.
constexpr int WaitMs = 10000;

// The preset is widened from the signal's ushort so that lists compare directly with QList<int>.
struct Recall
{
    int preset;
    int did;
    // Taken when the recall reaches the test's thread, so it includes queueing delay. It supports
    // "not earlier than" checks, not "not later than" checks.
    qint64 atMs;
};
} // namespace

// Qt Test calls init and cleanup around each test function and each data row, so the rig, the two
// cameras and the recall list start anew every time. Tests drive the engine through its own calls
// or posted notices, then look at recalls, worker state, the stored row and the captured log.
class TstPresetCruiseHandler : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    ModelRig rig;
    int camA = -1;
    int camB = -1;

    // Recalls the engine asked for, with when they arrived.
    QList<Recall> recalls;
    QElapsedTimer clock;
    // Declared last, so it is also destroyed first, while the rig and the recall list that its
    // callbacks use still exist.
    std::unique_ptr<EngineRef> engine;

    // A step's dwell in seconds is multiplied by dwellUnitMs, so 5 seconds at unit 20 last 100 ms.
    // Reset a running engine before calling this again: the assignment constructs the new
    // EngineRef before it releases the old one.
    void startEngine(int dwellUnitMs)
    {
        engine = std::make_unique<EngineRef>(dwellUnitMs);
        // With this object as context the lambda runs in the test's thread, so recalls needs no
        // lock. Recalls that come queued arrive only while an event loop runs, as inside qWaitFor
        // or qWait.
        connect(engine->get(), &PresetCruiseHandler::emitRecallPreset, this, [this](ushort preset, int did) {
            recalls.append({int(preset), did, clock.elapsed()});
        });
    }
    QList<int> presetsOf(int did) const
    {
        QList<int> result;
        for (const Recall &r : recalls) {
            if (r.did == did)
                result << r.preset;
        }
        return result;
    }
    // Waits for at least this many recalls. With short dwells more may have arrived by the time it
    // returns, so such tests compare only the beginning of the list.
    bool waitRecalls(int did, int count) const
    {
        return QTest::qWaitFor([&] { return presetsOf(did).size() >= count; }, WaitMs);
    }
    // Also false when getWorkerState reports failure, so "not stepping" does not tell a halted
    // worker from an absent one.
    bool stepping(int did) const
    {
        bool on = false;
        return engine->get()->getWorkerState(did, nullptr, &on) && on;
    }
    // The index names the step to run next: after the first recall of a two-step list it is 1. It
    // stays -1 if no state can be had.
    int stepIndex(int did) const
    {
        int index = -1;
        engine->get()->getWorkerState(did, &index, nullptr);
        return index;
    }
    // Waits until the engine has handled this many more notices.
    bool waitNotices(int handledBefore, int more) const
    {
        // Progress is read from the engine's log. Take handledBefore before posting, or a notice
        // handled quickly is already in the baseline and the wait runs into its timeout.
        const QString line =
            QStringLiteral("PresetCruiseHandler::handleMsgStructNotify msgHandler->releaseData");
        return QTest::qWaitFor([&] { return capture.count(line) >= handledBefore + more; }, WaitMs);
    }
    // Searches for the same text as waitNotices, so both must change together. Clearing the
    // capture invalidates a count taken earlier.
    int noticesHandled() const
    {
        return capture.count(
            QStringLiteral("PresetCruiseHandler::handleMsgStructNotify msgHandler->releaseData"));
    }
    // Counts the per-step events and the closing Amount event alike, since they share one name.
    // Saving two well-formed steps with the cruise enabled therefore gives 3.
    int cruiseEvents() const
    {
        int n = 0;
        for (const UsageEvent &e : usageEvents(capture))
            n += e.name == QLatin1String("Cruise_Setting_Change") ? 1 : 0;
        return n;
    }
    // A copy of the model's data at the time of the call. Change the model first if a notice is to
    // carry the new state.
    PTZDevice device(int did) const
    {
        PTZDevice d;
        rig.model()->getPTZDeviceData(did, d);
        return d;
    }

private slots:
    void initTestCase()
    {
        initApplication();
        // Started once and never restarted, so tests work with differences between readings.
        clock.start();
    }
    void init()
    {
        QVERIFY(rig.open());
        camA = rig.addCamera(QStringLiteral("Lobby"), QStringLiteral("10.1.0.11"));
        camB = rig.addCamera(QStringLiteral("Stage"), QStringLiteral("10.1.0.12"));
        QVERIFY(camA > 0 && camB > 0);
        recalls.clear();
        // Comes last so that log lines from opening the rig and adding cameras do not count in a
        // test.
        capture.clear();
    }
    void cleanup()
    {
        // The engine goes before the rig because it works on the rig's model. This also ends an
        // engine left behind by a test that returned early on a failed check.
        engine.reset();
        QVERIFY(!TemplateUtil<PresetCruiseHandler>::exists());
        // Every worker must be gone together with its engine, otherwise it would be counted in the
        // next test.
        QCOMPARE(PresetCruiseObj::liveCount(), 0);
        rig.close();
    }

    void everyDeviceGetsADisabledRecord();
    void stepsFollowTheirDwell();
    void storedStepsAreReadAndClamped_data();
    void storedStepsAreReadAndClamped();
    void storedEmptyTextRunsNothing();
    void haltedCruiseResumesWithTheNextStep();
    void changedStepsWrapTheIndex();
    void emptiedStepsStopTheTimer();
    void deviceChangeNotices_data();
    void deviceChangeNotices();
    void addedAndDeletedDevices();
    void setCruiseStepsReportsUsage_data();
    void setCruiseStepsReportsUsage();
    void failedStoreChangesNothing();
    void updateCruiseDataAppliesTheRecord();
    void ndiSourceFollowsItsRecord();
    void closeAllCruisesClosesEveryWorker();
    void destroyedWhileStepping();
    void destroyedWhileTheCruiseThreadIsBusy();
};

void TstPresetCruiseHandler::everyDeviceGetsADisabledRecord()
{
    // A row stored before start is kept; devices without one get a disabled one.
    QVERIFY(rig.exec(QStringLiteral("INSERT INTO PresetCruise (did, enable, cruise) VALUES (?, 1, '4@9')"),
                     {camB}));
    // Must follow the insert, because the missing records are filled in at start. The stored form
    // is the enable flag, a bar, then the steps joined by '#': "1|4@9" is enabled with preset 4
    // for 9 seconds.
    startEngine(1000);
    QCOMPARE(rig.storedCruise(camA), QStringLiteral("0|"));
    QCOMPARE(rig.storedCruise(camB), QStringLiteral("1|4@9"));
    QCOMPARE(rig.storedRowCount(camB), 1);
    PresetCruiseInfo record;
    QVERIFY(engine->get()->getCruiseData(camA, record));
    QCOMPARE(record.did, camA);
    QVERIFY(!record.enable);
    QVERIFY(record.uid > 0);
    QVERIFY(!engine->get()->getCruiseData(999, record));
    // Nothing runs at start.
    QCOMPARE(engine->get()->getWorkerCount(), 0);
}

void TstPresetCruiseHandler::stepsFollowTheirDwell()
{
    const int unit = 20;
    startEngine(unit);
    // Read before the save, so the first step cannot begin earlier and the lower bounds below hold
    // whatever the delays.
    const qint64 start = clock.elapsed();
    QVERIFY(engine->get()->setCruiseSteps(camA, {"1@5", "2@10", "3@0"}, true));
    QVERIFY(waitRecalls(camA, 5));
    QCOMPARE(presetsOf(camA).mid(0, 5), (QList<int>{1, 2, 3, 1, 2}));
    // Never early: 5, then 10 more, then 1 more dwell second.
    QVERIFY(recalls.at(1).atMs - start >= 5 * unit);
    // At 20 ms per dwell second the third recall is due after 15 * 20 = 300 ms and the fourth
    // after 320 ms, as the zero dwell of step 3 counts as one second. Indexing the shared list
    // works because only camA cruises here.
    QVERIFY(recalls.at(2).atMs - start >= 15 * unit);
    QVERIFY(recalls.at(3).atMs - start >= 16 * unit);
    // The dwell each step was given, from the worker's trace.
    const QStringList steps =
        capture.matching(QStringLiteral("PresetCruiseObj::nextStep ; did = %1 ;").arg(camA));
    QVERIFY(steps.size() >= 4);
    QVERIFY(steps.at(0).endsWith(QStringLiteral("step = 0 ; preset = 1 ; dwell = 100 ms")));
    QVERIFY(steps.at(1).endsWith(QStringLiteral("step = 1 ; preset = 2 ; dwell = 200 ms")));
    QVERIFY(steps.at(2).endsWith(QStringLiteral("step = 2 ; preset = 3 ; dwell = 20 ms")));
    QVERIFY(steps.at(3).endsWith(QStringLiteral("step = 0 ; preset = 1 ; dwell = 100 ms")));
    QCOMPARE(rig.storedCruise(camA), QStringLiteral("1|1@5#2@10#3@0"));
    QVERIFY(presetsOf(camB).isEmpty());
}

// Expected readings of stored text. The engine runs at 1000 ms per dwell second, so dwellMs is the
// accepted number of seconds times 1000.
void TstPresetCruiseHandler::storedStepsAreReadAndClamped_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("preset");
    QTest::addColumn<int>("dwellMs");
    auto row = [](const char *name, const char *stored, int preset, int dwellMs) {
        QTest::newRow(name) << QString::fromLatin1(stored) << preset << dwellMs;
    };
    // Without a separator the same number serves as preset and as dwell.
    row("no separator", "12", 12, 12000);
    // Text that is no number gives preset 0 and the shortest dwell, one second.
    row("letters", "a@b", 0, 1000);
    row("preset above 255", "300@5", 255, 5000);
    row("negative preset", "-4@5", 0, 5000);
    row("separator alone", "@", 0, 1000);
    // The expected values fit a split at the last separator: "1@2" is no number and gives preset
    // 0, "3" gives the dwell.
    row("three parts", "1@2@3", 0, 3000);
    // The number is 2^32 + 12. Cut to 32 bits it would pass as preset 12, so the expected 255
    // shows that the limit applies to the full value.
    row("preset wrapping 32 bits", "4294967308@5", 255, 5000);
    // Too large even for 64 bits. It ends at 999999 seconds, whose 999999000 ms still fit in an
    // int.
    row("huge dwell", "7@99999999999999999999", 7, 999999000);
    row("negative dwell", "5@-3", 5, 1000);
}

void TstPresetCruiseHandler::storedStepsAreReadAndClamped()
{
    QFETCH(QString, stored);
    QFETCH(int, preset);
    QFETCH(int, dwellMs);
    // Written straight to the table, so the text reaches the engine through loading and not
    // through setCruiseSteps.
    QVERIFY(rig.exec(QStringLiteral("INSERT INTO PresetCruise (did, enable, cruise) VALUES (?, 1, ?)"),
                     {camA, stored}));
    startEngine(1000);
    // Loading an enabled record does not start it, so the setting has to be applied explicitly.
    engine->get()->applyCruiseSetting(camA);
    QVERIFY(waitRecalls(camA, 1));
    // A one-step cruise recalls the same preset again after each dwell. The exact comparison
    // relies on the shortest dwell here being a full second.
    QCOMPARE(presetsOf(camA), (QList<int>{preset}));
    int due = 0;
    // The recall and the timer state are seen separately, so the dwell is read only once the
    // worker reports that it is stepping.
    QVERIFY(QTest::qWaitFor(
        [&] {
            bool on = false;
            return engine->get()->getWorkerState(camA, nullptr, &on, &due) && on;
        },
        WaitMs));
    QCOMPARE(due, dwellMs);
}

void TstPresetCruiseHandler::storedEmptyTextRunsNothing()
{
    QVERIFY(
        rig.exec(QStringLiteral("INSERT INTO PresetCruise (did, enable, cruise) VALUES (?, 1, '')"), {camA}));
    startEngine(10);
    PresetCruiseInfo record;
    QVERIFY(engine->get()->getCruiseData(camA, record));
    // Loaded as no steps or as one empty step: either way nothing to run.
    QVERIFY(record.cruise.isEmpty() || record.cruise == QStringList{QString()});
    engine->get()->applyCruiseSetting(camA);
    const QString line =
        QStringLiteral("3 PresetCruiseObj::startCruise ; did = %1 ; no cruise data ; return").arg(camA);
    QVERIFY(QTest::qWaitFor([&] { return capture.contains(line); }, WaitMs));
    // The worker is created even though it finds no steps to run.
    QCOMPARE(engine->get()->getWorkerCount(), 1);
    QVERIFY(!stepping(camA));
    // Ten dwell seconds at this unit, long enough for a wrongly started step to show up.
    QTest::qWait(100);
    QVERIFY(recalls.isEmpty());
}

void TstPresetCruiseHandler::haltedCruiseResumesWithTheNextStep()
{
    startEngine(20);
    // The second step dwells for ages, so the cruise is halted before the third.
    QVERIFY(engine->get()->setCruiseSteps(camA, {"1@1", "2@100000", "3@1"}, true));
    // The second dwell is 100000 * 20 ms, over half an hour, so the third step cannot start by
    // itself before the halt.
    QVERIFY(waitRecalls(camA, 2));
    engine->get()->haltCruise(camA);
    QVERIFY(QTest::qWaitFor([&] { return !stepping(camA); }, WaitMs));
    // Halting keeps the index, which already points past the step whose dwell was cut short.
    QCOMPARE(stepIndex(camA), 2);
    engine->get()->applyCruiseSetting(camA);
    QVERIFY(waitRecalls(camA, 3));
    // Preset 3 follows at once: neither the rest of the second dwell nor the second step is
    // repeated.
    QCOMPARE(presetsOf(camA), (QList<int>{1, 2, 3}));
    QCOMPARE(engine->get()->getWorkerCount(), 1);
}

void TstPresetCruiseHandler::changedStepsWrapTheIndex()
{
    startEngine(20);
    QVERIFY(engine->get()->setCruiseSteps(camA, {"1@1", "2@100000", "3@1"}, true));
    QVERIFY(waitRecalls(camA, 2));
    engine->get()->haltCruise(camA);
    QVERIFY(QTest::qWaitFor([&] { return !stepping(camA); }, WaitMs));
    QCOMPARE(stepIndex(camA), 2);
    // Index 2 of a two-step list wraps to the first step.
    QVERIFY(engine->get()->setCruiseSteps(camA, {"7@100000", "8@100000"}, true));
    QVERIFY(waitRecalls(camA, 3));
    QCOMPARE(presetsOf(camA), (QList<int>{1, 2, 7}));
    // The wrapped run performed step 0, so index 1 is next. The long dwell of preset 7 holds the
    // cruise there while the state is polled.
    QVERIFY(QTest::qWaitFor([&] { return stepIndex(camA) == 1 && stepping(camA); }, WaitMs));
}

void TstPresetCruiseHandler::emptiedStepsStopTheTimer()
{
    startEngine(5);
    QVERIFY(engine->get()->setCruiseSteps(camA, {"1@1", "2@1"}, true));
    QVERIFY(waitRecalls(camA, 4));
    // Enable stays true, so it is the missing steps that end the cruise and not a disabled record.
    QVERIFY(engine->get()->setCruiseSteps(camA, {}, true));
    const QString noData =
        QStringLiteral("PresetCruiseObj::startCruise ; did = %1 ; no cruise data").arg(camA);
    QVERIFY(QTest::qWaitFor([&] { return capture.contains(noData); }, WaitMs));
    // Twenty dwells of one second at this unit. It also lets recalls already queued for this
    // thread arrive before they are counted.
    QTest::qWait(100);
    QVERIFY(!stepping(camA));
    // No step after the cruise found no data, and every step before it was
    // delivered (recalls cross to this thread queued, so they may trail).
    const QString step = QStringLiteral("PresetCruiseObj::nextStep ; did = %1 ;").arg(camA);
    // One snapshot of the log, so that line positions stay comparable throughout the loop.
    const QStringList texts = capture.texts();
    int stopLine = -1;
    int steps = 0;
    for (int i = 0; i < texts.size(); ++i) {
        if (texts.at(i).contains(noData) && stopLine < 0)
            stopLine = i;
        if (texts.at(i).contains(step)) {
            QVERIFY2(stopLine < 0, qPrintable(texts.at(i)));
            ++steps;
        }
    }
    // Each logged step must match exactly one delivered recall, with none lost and none doubled.
    QCOMPARE(presetsOf(camA).size(), steps);
}

// Each row starts with one recall made. A recallsAfter of 1 therefore means that the notice caused
// no new step, and 2 means that it restarted the cruise.
void TstPresetCruiseHandler::deviceChangeNotices_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("haltFirst");
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("authorised");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("recallsAfter");
    const int power = DeviceChangeList::ChangeStatus;
    const int auth = DeviceChangeList::ChangeAuth;
    QTest::newRow("status stays On") << true << false << power << 1 << true << true << 1;
    QTest::newRow("status to Standby") << true << false << power << 2 << true << false << 1;
    QTest::newRow("status to Off") << true << false << power << 0 << true << false << 1;
    // The status is 0 here as well, yet the cruise goes on: a changed status counts only when the
    // mask carries its bit.
    QTest::newRow("other change bits")
        << true << false << int(DeviceChangeList::ChangeCameraIP) << 0 << true << true << 1;
    QTest::newRow("authorisation fails") << true << false << auth << 1 << false << false << 1;
    QTest::newRow("authorisation fails while halted") << true << true << auth << 1 << false << false << 1;
    QTest::newRow("authorisation succeeds: restart") << true << true << auth << 1 << true << true << 2;
    // Authorisation alone does not restart a cruise. The record must be enabled too.
    QTest::newRow("authorisation succeeds, disabled") << false << true << auth << 1 << true << false << 1;
}

void TstPresetCruiseHandler::deviceChangeNotices()
{
    QFETCH(bool, enabled);
    QFETCH(bool, haltFirst);
    QFETCH(int, mask);
    QFETCH(int, status);
    QFETCH(bool, authorised);
    QFETCH(bool, running);
    QFETCH(int, recallsAfter);

    startEngine(1000);
    // Each dwell lasts 100 seconds, so a second recall during the test can come only from a
    // restart.
    QVERIFY(engine->get()->setCruiseSteps(camA, {"1@100", "2@100"}, true));
    QVERIFY(waitRecalls(camA, 1));
    if (haltFirst)
        engine->get()->haltCruise(camA);
    // Changed in the model behind the engine's back, so the running state is not touched and only
    // the later notice can act on the new flag.
    if (!enabled) {
        PresetCruiseInfo record;
        QVERIFY(engine->get()->getCruiseData(camA, record));
        record.enable = false;
        QVERIFY(rig.model()->modifyPresetCruiseInfo(record));
    }
    // Halting takes effect on the worker later. It must be settled before the notice is posted, or
    // a late halt could be mistaken for the notice's effect.
    QVERIFY(QTest::qWaitFor([&] { return stepping(camA) == !haltFirst; }, WaitMs));

    // The model learns the change first, then the notice goes out.
    rig.model()->updatePTZDeviceStatus(camA, status);
    rig.model()->updatePTZDeviceAuthCode(camA, authorised ? DEVICE_AUTH_SUCCESS : DEVICE_AUTH_FAIL, 0);
    const int before = noticesHandled();
    QVERIFY(postDevice(MsgKind::DeviceState, mask, device(camA)));
    QVERIFY(waitNotices(before, 1));
    // A handled notice does not mean that the worker has reacted yet, so its state is polled.
    QVERIFY(QTest::qWaitFor([&] { return stepping(camA) == running; }, WaitMs));
    if (recallsAfter > 1)
        QVERIFY(waitRecalls(camA, recallsAfter));
    // Leaves time for an unwanted extra recall to arrive before the exact count is checked.
    QTest::qWait(50);
    QCOMPARE(presetsOf(camA).size(), recallsAfter);
    QCOMPARE(stepping(camA), running);
    // A restart goes on with the next step, preset 2, and does not begin again at preset 1.
    if (recallsAfter == 2)
        QCOMPARE(presetsOf(camA), (QList<int>{1, 2}));
}

void TstPresetCruiseHandler::addedAndDeletedDevices()
{
    startEngine(1000);
    QVERIFY(engine->get()->setCruiseSteps(camA, {"1@100"}, true));
    QVERIFY(waitRecalls(camA, 1));

    // Added: a disabled record without steps, once however often it is announced.
    const int camC = rig.addCamera(QStringLiteral("Hall"), QStringLiteral("10.1.0.13"));
    QVERIFY(camC > 0);
    // One baseline for both posts. The checks below must not run before the second announcement
    // has been handled, since that is the one that could add a duplicate row.
    int before = noticesHandled();
    QVERIFY(postDevice(MsgKind::DeviceEdit, EditAdd, device(camC)));
    QVERIFY(postDevice(MsgKind::DeviceEdit, EditAdd, device(camC)));
    QVERIFY(waitNotices(before, 2));
    PresetCruiseInfo record;
    QVERIFY(engine->get()->getCruiseData(camC, record));
    QVERIFY(!record.enable);
    QVERIFY(record.cruise.isEmpty());
    QCOMPARE(rig.storedCruise(camC), QStringLiteral("0|"));
    QCOMPARE(rig.storedRowCount(camC), 1);

    // Modified: nothing.
    before = noticesHandled();
    QVERIFY(postDevice(MsgKind::DeviceEdit, EditModify, device(camA)));
    QVERIFY(waitNotices(before, 1));
    QVERIFY(stepping(camA));

    // Deleted: the record goes from model and file, the cruise halts; the
    // worker stays until it is closed.
    before = noticesHandled();
    QVERIFY(postDevice(MsgKind::DeviceEdit, EditDelete, device(camA)));
    QVERIFY(waitNotices(before, 1));
    QVERIFY(!engine->get()->getCruiseData(camA, record));
    QCOMPARE(rig.storedRowCount(camA), 0);
    QVERIFY(QTest::qWaitFor([&] { return !stepping(camA); }, WaitMs));
    // Only the stepping ended; the engine still lists the worker for the deleted device.
    QCOMPARE(engine->get()->getWorkerDids(), QList<int>{camA});
    QCOMPARE(rig.storedRowCount(camB), 1);
}

// An amount of -1 means that no event at all is expected, as for a save that leaves the cruise
// disabled.
void TstPresetCruiseHandler::setCruiseStepsReportsUsage_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("enable");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<int>("amount");
    QTest::newRow("three steps, enabled")
        << QStringList{"1@5", "22@10", "255@0"} << true
        << QStringList{"Preset1_Time5", "Preset22_Time10", "Preset255_Time0"} << 3;
    QTest::newRow("three steps, disabled")
        << QStringList{"1@5", "22@10", "255@0"} << false << QStringList() << -1;
    // Only "4@8" yields a step event, while Amount gives the length of the whole list, 4. That
    // makes two events.
    QTest::newRow("malformed steps are counted, not reported")
        << QStringList{"4@8", "x", "@", "1@2@3"} << true << QStringList{"Preset4_Time8"} << 4;
}

void TstPresetCruiseHandler::setCruiseStepsReportsUsage()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, enable);
    QFETCH(QStringList, statuses);
    QFETCH(int, amount);
    StatsRig stats;
    startEngine(1000);
    // The cruise runs before, so that a disabling save visibly stops it.
    QVERIFY(engine->get()->setCruiseSteps(camA, {"9@100"}, true));
    QVERIFY(waitRecalls(camA, 1));
    QVERIFY(QTest::qWaitFor([&] { return stepping(camA); }, WaitMs));
    // Cleared, and the queue length read, only after the first save, whose own events would
    // otherwise be counted.
    capture.clear();
    const int queuedBefore = stats.queued();

    QVERIFY(engine->get()->setCruiseSteps(camA, steps, enable));
    // Read without waiting: the events must already be logged when setCruiseSteps returns.
    QList<UsageEvent> events = usageEvents(capture);
    const int expected = statuses.size() + (amount >= 0 ? 1 : 0);
    QCOMPARE(events.size(), expected);
    QCOMPARE(stats.queued() - queuedBefore, expected);
    for (int i = 0; i < statuses.size(); ++i) {
        const QString status = statuses.at(i);
        // "Preset22_Time10" loses its first six characters and splits into "22" and "10", the
        // expected Number and Time.
        const QStringList pt = status.mid(6).split(QStringLiteral("_Time"));
        QCOMPARE(events.at(i).name, QStringLiteral("Cruise_Setting_Change"));
        QCOMPARE(events.at(i).params.keys(), (QStringList{"Number", "Status", "Time"}));
        QCOMPARE(events.at(i).params.value("Number").toInt(), pt.at(0).toInt());
        QCOMPARE(events.at(i).params.value("Time").toInt(), pt.at(1).toInt());
        QCOMPARE(events.at(i).params.value("Status").toString(), status);
    }
    if (amount >= 0) {
        QCOMPARE(events.last().name, QStringLiteral("Cruise_Setting_Change"));
        QCOMPARE(events.last().params.keys(), QStringList{"Amount"});
        QCOMPARE(events.last().params.value("Amount").toInt(), amount);
    }
    QVERIFY(QTest::qWaitFor([&] { return stepping(camA) == enable; }, WaitMs));
    // The steps are stored as given, malformed ones included: the last row ends as
    // "1|4@8#x#@#1@2@3".
    QCOMPARE(rig.storedCruise(camA), QStringLiteral("%1|%2").arg(enable ? 1 : 0).arg(steps.join('#')));
}

void TstPresetCruiseHandler::failedStoreChangesNothing()
{
    StatsRig stats;
    startEngine(1000);
    QVERIFY(engine->get()->setCruiseSteps(camA, {"1@100", "2@100"}, true));
    QVERIFY(waitRecalls(camA, 1));
    QVERIFY(QTest::qWaitFor([&] { return stepping(camA); }, WaitMs));
    PresetCruiseInfo before;
    QVERIFY(engine->get()->getCruiseData(camA, before));
    capture.clear();
    const int queued = stats.queued();

    // From here writes to the cruise table fail. One call tries new steps, one tries to disable,
    // and one goes through updateCruiseData, so both ways of saving are covered.
    QVERIFY(rig.failCruiseWrites(true));
    QVERIFY(!engine->get()->setCruiseSteps(camA, {"5@1"}, true));
    QVERIFY(!engine->get()->setCruiseSteps(camA, {"1@100"}, false));
    PresetCruiseInfo disabled = before;
    disabled.enable = false;
    QVERIFY(!engine->get()->updateCruiseData(disabled));
    PresetCruiseInfo unknown = before;
    unknown.uid = 9999;
    // Writing works again before the unknown uid is tried, so that call has to fail because of the
    // uid itself.
    QVERIFY(rig.failCruiseWrites(false));
    QVERIFY(!engine->get()->updateCruiseData(unknown));
    QVERIFY(!engine->get()->setCruiseSteps(12345, {"5@1"}, true));

    // The failed call for did 12345 is left out by the did in the text, which leaves the two for
    // camA.
    QCOMPARE(capture.count(QStringLiteral("2 PresetCruiseHandler::setCruiseSteps ; did = %1 ;").arg(camA)),
             2);
    QCOMPARE(capture.count(QStringLiteral("2 PresetCruiseHandler::updateCruiseData")), 2);
    QCOMPARE(cruiseEvents(), 0);
    QCOMPARE(stats.queued(), queued);
    QTest::qWait(50);
    QVERIFY(stepping(camA));
    // Still at the second step of the old list: the failed saves neither restarted nor advanced
    // the cruise.
    QCOMPARE(stepIndex(camA), 1);
    QCOMPARE(presetsOf(camA), QList<int>{1});
    PresetCruiseInfo after;
    QVERIFY(engine->get()->getCruiseData(camA, after));
    QCOMPARE(after.cruise, before.cruise);
    QVERIFY(after.enable);
    QCOMPARE(rig.storedCruise(camA), QStringLiteral("1|1@100#2@100"));
}

void TstPresetCruiseHandler::updateCruiseDataAppliesTheRecord()
{
    StatsRig stats;
    startEngine(1000);
    PresetCruiseInfo record;
    // Read first so that the record carries the uid of its stored row, without which the update
    // fails.
    QVERIFY(engine->get()->getCruiseData(camB, record));
    record.cruise = QStringList{"6@100", "7@100"};
    record.enable = true;
    QVERIFY(engine->get()->updateCruiseData(record));
    QVERIFY(waitRecalls(camB, 1));
    QCOMPARE(presetsOf(camB), QList<int>{6});
    QCOMPARE(rig.storedCruise(camB), QStringLiteral("1|6@100#7@100"));
    // Two step events and one Amount event.
    QCOMPARE(cruiseEvents(), 3);

    // An unauthorised camera does not cruise, however its record reads.
    rig.model()->updatePTZDeviceAuthCode(camA, DEVICE_AUTH_FAIL, 0);
    QVERIFY(engine->get()->getCruiseData(camA, record));
    record.cruise = QStringList{"3@100"};
    record.enable = true;
    // Succeeds although nothing will run: the record is saved, and only the cruise is withheld.
    QVERIFY(engine->get()->updateCruiseData(record));
    QTest::qWait(50);
    QVERIFY(presetsOf(camA).isEmpty());
    QVERIFY(!engine->get()->getWorkerDids().contains(camA));

    // Disabled: halted, no statistics.
    capture.clear();
    QVERIFY(engine->get()->getCruiseData(camB, record));
    record.enable = false;
    QVERIFY(engine->get()->updateCruiseData(record));
    QVERIFY(QTest::qWaitFor([&] { return !stepping(camB); }, WaitMs));
    QCOMPARE(cruiseEvents(), 0);
}

void TstPresetCruiseHandler::ndiSourceFollowsItsRecord()
{
    const int ndi = rig.addNdiSource(QStringLiteral("Studio NDI"));
    QVERIFY(ndi > 0);
    startEngine(1000);
    // NDI sources have no authorisation; their record alone decides.
    QVERIFY(engine->get()->setCruiseSteps(ndi, {"4@100"}, true));
    QVERIFY(waitRecalls(ndi, 1));
    QCOMPARE(presetsOf(ndi), QList<int>{4});
    QVERIFY(QTest::qWaitFor([&] { return stepping(ndi); }, WaitMs));

    PresetCruiseInfo record;
    QVERIFY(engine->get()->getCruiseData(ndi, record));
    record.enable = false;
    // Changing the model does not reach the engine by itself; applyCruiseSetting makes it read the
    // record again.
    QVERIFY(rig.model()->modifyPresetCruiseInfo(record));
    engine->get()->applyCruiseSetting(ndi);
    QVERIFY(QTest::qWaitFor([&] { return !stepping(ndi); }, WaitMs));

    // The live view connects a closing source to haltCruise.
    record.enable = true;
    QVERIFY(rig.model()->modifyPresetCruiseInfo(record));
    engine->get()->applyCruiseSetting(ndi);
    QVERIFY(QTest::qWaitFor([&] { return stepping(ndi); }, WaitMs));
    // Called by name, so haltCruise must stay known to Qt's meta-object system with a single int
    // argument. If the call found no match, the wait below would time out.
    QMetaObject::invokeMethod(engine->get(), "haltCruise", Q_ARG(int, ndi));
    QVERIFY(QTest::qWaitFor([&] { return !stepping(ndi); }, WaitMs));

    // Without a record nothing happens.
    engine->get()->applyCruiseSetting(4242);
    QCOMPARE(engine->get()->getWorkerDids(), QList<int>{ndi});
}

void TstPresetCruiseHandler::closeAllCruisesClosesEveryWorker()
{
    startEngine(1000);
    QVERIFY(engine->get()->setCruiseSteps(camA, {"1@100", "2@100"}, true));
    QVERIFY(engine->get()->setCruiseSteps(camB, {"5@100"}, true));
    QVERIFY(waitRecalls(camA, 1) && waitRecalls(camB, 1));
    QCOMPARE(engine->get()->getWorkerCount(), 2);
    engine->get()->closeAllCruises();
    // The engine's own list and the number of living worker objects are checked separately, as a
    // worker may leave the list before it is deleted.
    QVERIFY(QTest::qWaitFor([&] { return engine->get()->getWorkerCount() == 0; }, WaitMs));
    QVERIFY(engine->get()->getWorkerDids().isEmpty());
    QVERIFY(QTest::qWaitFor([] { return PresetCruiseObj::liveCount() == 0; }, WaitMs));

    // At the next log-in a cruise starts afresh with its first step.
    engine->get()->applyCruiseSetting(camA);
    QVERIFY(waitRecalls(camA, 2));
    // Closing loses the position, unlike halting, after which the cruise would have gone on with
    // preset 2.
    QCOMPARE(presetsOf(camA), (QList<int>{1, 1}));
}

void TstPresetCruiseHandler::destroyedWhileStepping()
{
    startEngine(2);
    const int camC = rig.addCamera(QStringLiteral("Hall"), QStringLiteral("10.1.0.13"));
    // The new camera was not announced by a notice, so the engine is started again to create its
    // record. The old one must be gone first.
    engine.reset();
    startEngine(2);
    for (int did : {camA, camB, camC})
        QVERIFY(engine->get()->setCruiseSteps(did, {"1@1", "2@1", "3@1"}, true));
    QVERIFY(waitRecalls(camA, 10) && waitRecalls(camB, 10) && waitRecalls(camC, 10));
    QCOMPARE(PresetCruiseObj::liveCount(), 3);
    capture.clear();
    // With 2 ms dwells all three workers are in the middle of stepping when the engine is
    // destroyed.
    engine.reset();
    QVERIFY(!TemplateUtil<PresetCruiseHandler>::exists());
    QCOMPARE(PresetCruiseObj::liveCount(), 0);
    const int waits = capture.count(QStringLiteral(
        "7 PresetCruiseHandler::~PresetCruiseHandler ; wait PresetCruiseObj timer stop ; trnCnt = "));
    // The destructor may log a few waits for the timers to stop, but it must finish without
    // reaching its forced exit.
    QVERIFY2(waits <= 4, qPrintable(QString::number(waits)));
    QVERIFY(!capture.contains(QStringLiteral("force break")));
    // Recalls still queued for the engine are dropped with it.
    const int seen = recalls.size();
    // Ten dwells, with the event loop running, so that a stray recall would be delivered and
    // counted.
    QTest::qWait(20);
    QCOMPARE(recalls.size(), seen);
}

void TstPresetCruiseHandler::destroyedWhileTheCruiseThreadIsBusy()
{
    startEngine(1000);
    // The destructor is expected to go through all its waits here, so each is made short.
    engine->get()->setCloseWaitStepMs(20);
    QVERIFY(engine->get()->setCruiseSteps(camA, {"1@100"}, true));
    QVERIFY(engine->get()->setCruiseSteps(camB, {"2@100"}, true));
    QVERIFY(waitRecalls(camA, 1) && waitRecalls(camB, 1));

    // Something keeps the cruise thread busy: the workers cannot answer, and
    // must still not be deleted while that thread may deliver to them.
    QSemaphore started;
    QSemaphore go;
    QObject blocker;
    blocker.moveToThread(engine->get()->getCruiseThread());
    // Runs on the cruise thread, where blocker lives, and holds that thread until go is released.
    // The 20-second limit frees it even if nobody does.
    QMetaObject::invokeMethod(&blocker, [&] {
        started.release();
        go.tryAcquire(1, 20000);
    });
    // The engine may be destroyed only once the thread is known to be held, or the workers could
    // still answer in time.
    QVERIFY(started.tryAcquire(1, WaitMs));
    capture.clear();
    std::atomic<bool> sawForceBreak{false};
    // engine.reset() blocks the test's own thread, so another thread has to watch the log. It
    // frees the cruise thread only after the destructor has reported giving up its waits.
    std::thread releaser([&] {
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && !capture.contains(QStringLiteral("force break")))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Checked again because the loop also ends at its deadline. go is released in either case,
        // so the test fails instead of hanging.
        sawForceBreak = capture.contains(QStringLiteral("force break"));
        go.release();
    });
    engine.reset();
    // Join before any check: a failing QVERIFY returns at once, and destroying a std::thread that
    // is still joinable terminates the process.
    releaser.join();
    QVERIFY(sawForceBreak);
    QCOMPARE(capture.count(
                 QStringLiteral("7 PresetCruiseHandler::~PresetCruiseHandler ; wait PresetCruiseObj timer "
                                "stop ; trnCnt = ")),
             4);
    QCOMPARE(
        capture.count(QStringLiteral(
            "7 PresetCruiseHandler::~PresetCruiseHandler ; wait PresetCruiseObj timer stop ; force break")),
        1);
    QCOMPARE(PresetCruiseObj::liveCount(), 0);
    QVERIFY(!TemplateUtil<PresetCruiseHandler>::exists());
}

// Supplies main and runs the private slots. The class is declared in a .cpp file, so its moc
// output has to be included below.
QTEST_MAIN(TstPresetCruiseHandler)
#include "tst_presetcruisehandler.moc"
