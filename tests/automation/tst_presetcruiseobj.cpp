// The cruise worker on its own: how a stored step is read and clamped, and how
// the worker steps, stops, closes and copes with a record replaced under it.
// The worker lives on the test thread here, so each step is driven by hand
// and nothing depends on timing, apart from one run driven by the real timer.
#include <PresetCruiseObj.h>
#include <TestLogCapture.h>

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
// Any value but the 0 of a default record would do. The tests compare it with the device id in
// emitted signals, and one log check spells it out as "did = 7".
constexpr int Did = 7;

// Steps go in exactly as given, so an empty list and a list holding one empty string stay two
// different inputs.
PresetCruiseInfo record(const QStringList &steps)
{
    PresetCruiseInfo info;
    info.uid = 3;
    info.did = Did;
    info.enable = true;
    info.cruise = steps;
    return info;
}

// Reads the first signal argument as ushort and widens it to int, so a whole run of recalls can be
// compared with a plain list in order of emission.
QList<int> presets(const QSignalSpy &spy)
{
    QList<int> result;
    for (const QList<QVariant> &args : spy)
        result << int(args.at(0).value<ushort>());
    return result;
}
} // namespace

class TstPresetCruiseObj : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    // Owns the worker; the raw pointer a test gets from makeWorker stays valid until the next
    // makeWorker or reset.
    std::unique_ptr<PresetCruiseObj> worker;

    // unitMs is the length of one dwell second in milliseconds. At 1000 a dwell of 5 waits 5000
    // ms; the run on the real timer passes 5, so a dwell of 2 waits 10 ms.
    PresetCruiseObj *makeWorker(const QStringList &steps, int unitMs = 1000)
    {
        worker = std::make_unique<PresetCruiseObj>(record(steps), unitMs);
        return worker.get();
    }
    // Finds the timer by type among the worker's children and gives null if there is none, so a
    // test that has not started stepping must check the pointer first.
    QTimer *stepTimer() const { return worker->findChild<QTimer *>(); }

private slots:
    void init() { capture.clear(); }
    void cleanup() { worker.reset(); }

    void parseStep_data();
    void parseStep();
    void usableSteps_data();
    void usableSteps();
    void stepsInTurnWithTheirDwell();
    void noCruiseDataStartsNothing_data();
    void noCruiseDataStartsNothing();
    void emptiedWhileDueLeavesTimerStopped();
    void stopKeepsThePlace();
    void replacedStepsWrapTheIndex();
    void closeReportsTheStop();
    void timerDrivesTheSteps();
    void destructionCountsDown();
};

void TstPresetCruiseObj::parseStep_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("preset");
    QTest::addColumn<qint64>("dwell");
    // The typed parameters make the streamed values match the columns. Qt Test insists on the
    // exact type, so a plain int literal would not do for the qint64 dwell.
    auto row = [](const char *name, const QString &step, int preset, qint64 dwell) {
        QTest::newRow(name) << step << preset << dwell;
    };
    row("preset and dwell", "1@5", 1, 5);
    // Without a separator the same text is read twice, as preset and as dwell.
    row("no separator: both parts", "12", 12, 12);
    row("letters", "a@b", 0, 1);
    row("separator alone", "@", 0, 1);
    row("empty", "", 0, 1);
    // Cutting at the last separator leaves "1@2" as the preset part. That is not a number, so the
    // preset becomes 0 while the dwell is 3.
    row("cut at the last separator", "1@2@3", 0, 3);
    row("dwell 0 becomes 1 s", "3@0", 3, 1);
    row("preset above 255", "300@5", 255, 5);
    row("negative preset", "-4@5", 0, 5);
    row("negative dwell", "5@-4", 5, 1);
    row("largest dwell", "5@999999", 5, 999999);
    row("dwell above the limit", "5@1000000", 5, 999999);
    // Read as 32 or 16 bits these would wrap to presets 12 and 1.
    row("preset wrapping 16 bits", "65548@5", 255, 5);
    row("preset wrapping 32 bits", "4294967297@5", 255, 5);
    // Numbers too long for 64 bits land on the limit their sign points to, not on the 0 and 1 that
    // unreadable text gives.
    row("digits beyond 64 bits", "99999999999999999999@99999999999999999999", 255, 999999);
    row("negative beyond 64 bits", "-99999999999999999999@-99999999999999999999", 0, 1);
    row("blanks around numbers", " 7 @ 3 ", 7, 3);
    row("hexadecimal is not a number", "0x10@5", 0, 5);
    row("fraction is not a number", "7@2.5", 7, 1);
    row("sign alone", "+@-", 0, 1);
}

void TstPresetCruiseObj::parseStep()
{
    QFETCH(QString, step);
    QFETCH(int, preset);
    QFETCH(qint64, dwell);
    const PresetCruiseObj::Step parsed = PresetCruiseObj::parseStep(step);
    QCOMPARE(int(parsed.preset), preset);
    QCOMPARE(parsed.dwellSeconds, dwell);
}

void TstPresetCruiseObj::usableSteps_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("usable");
    QTest::newRow("none") << QStringList() << false;
    QTest::newRow("one empty step") << QStringList{QString()} << false;
    // Two empty steps count as cruise data, each reading as preset 0 for 1 s. A single empty step
    // is refused because splitting an empty stored text gives just that.
    QTest::newRow("two empty steps") << QStringList{QString(), QString()} << true;
    QTest::newRow("one step") << QStringList{QStringLiteral("1@2")} << true;
}

void TstPresetCruiseObj::usableSteps()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, usable);
    QCOMPARE(PresetCruiseObj::hasUsableSteps(steps), usable);
}

void TstPresetCruiseObj::stepsInTurnWithTheirDwell()
{
    // The dwells differ so that each interval shows which step it came from; the 0 in the last
    // step must come out as 1000 ms.
    PresetCruiseObj *w = makeWorker({"1@5", "2@10", "3@0"});
    QSignalSpy recalls(w, &PresetCruiseObj::emitDoRecallPreset);
    w->startCruise();
    // The first step at once, then each after the previous step's dwell.
    QCOMPARE(presets(recalls), (QList<int>{1}));
    QCOMPARE(recalls.at(0).at(1).toInt(), Did);
    QVERIFY(w->isStepping());
    QCOMPARE(w->getDueIntervalMs(), 5000);
    QCOMPARE(stepTimer()->interval(), 5000);
    QVERIFY(stepTimer()->isSingleShot());
    // The index names the step to recall next, not the one just sent.
    QCOMPARE(w->getStepIndex(), 1);

    // Called directly in place of the timeout. The event loop does not run here, so the pending 5
    // s timer cannot add a step of its own.
    w->nextStep();
    QCOMPARE(w->getDueIntervalMs(), 10000);
    w->nextStep();
    QCOMPARE(w->getDueIntervalMs(), 1000);
    // After the third of three steps the index is back at 0, so the next call recalls preset 1
    // again.
    QCOMPARE(w->getStepIndex(), 0);
    w->nextStep();
    QCOMPARE(presets(recalls), (QList<int>{1, 2, 3, 1}));
    QCOMPARE(w->getDueIntervalMs(), 5000);
}

void TstPresetCruiseObj::noCruiseDataStartsNothing_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("no steps") << QStringList();
    QTest::newRow("stored empty text") << QStringList{QString()};
}

void TstPresetCruiseObj::noCruiseDataStartsNothing()
{
    QFETCH(QStringList, steps);
    PresetCruiseObj *w = makeWorker(steps);
    QSignalSpy recalls(w, &PresetCruiseObj::emitDoRecallPreset);
    w->startCruise();
    QCOMPARE(recalls.count(), 0);
    QVERIFY(!w->isStepping());
    // A worker that has not stepped may have no timer yet, which counts as not running.
    QVERIFY(!stepTimer() || !stepTimer()->isActive());
    QCOMPARE(
        capture.count(QStringLiteral("3 PresetCruiseObj::startCruise ; did = 7 ; no cruise data ; return")),
        1);
}

void TstPresetCruiseObj::emptiedWhileDueLeavesTimerStopped()
{
    PresetCruiseObj *w = makeWorker({"1@5", "2@5"});
    QSignalSpy recalls(w, &PresetCruiseObj::emitDoRecallPreset);
    w->startCruise();
    QVERIFY(stepTimer()->isActive());
    // The engine replaces the record at once and queues the stop; the timer
    // may come due before the stop is handled.
    w->setCruiseInfo(record({}));
    w->nextStep();
    QCOMPARE(presets(recalls), (QList<int>{1}));
    QVERIFY(!stepTimer()->isActive());
    QVERIFY(!w->isStepping());

    // The other form of no cruise data takes the same path: no recall, and the timer stays
    // stopped.
    w->setCruiseInfo(record({QString()}));
    w->nextStep();
    QCOMPARE(recalls.count(), 1);
    QVERIFY(!stepTimer()->isActive());
}

void TstPresetCruiseObj::stopKeepsThePlace()
{
    PresetCruiseObj *w = makeWorker({"1@5", "2@5", "3@5"});
    QSignalSpy recalls(w, &PresetCruiseObj::emitDoRecallPreset);
    w->startCruise();
    w->nextStep();
    w->stopCruise();
    QVERIFY(!stepTimer()->isActive());
    QVERIFY(!w->isStepping());
    // Two steps were sent, so the place is 2. The start below recalls preset 3 from there instead
    // of going back to preset 1.
    QCOMPARE(w->getStepIndex(), 2);
    w->startCruise();
    QCOMPARE(presets(recalls), (QList<int>{1, 2, 3}));
    QVERIFY(stepTimer()->isActive());
}

void TstPresetCruiseObj::replacedStepsWrapTheIndex()
{
    PresetCruiseObj *w = makeWorker({"1@5", "2@5", "3@5"});
    QSignalSpy recalls(w, &PresetCruiseObj::emitDoRecallPreset);
    w->startCruise();
    w->nextStep();
    QCOMPARE(w->getStepIndex(), 2);
    w->stopCruise();
    w->setCruiseInfo(record({"7@5", "8@5"}));
    // Replacing the record leaves the index alone, though 2 now lies past the end of a two-step
    // list. The next start has to wrap it to 0 before reading a step, which recalls preset 7 and
    // leaves the index at 1.
    QCOMPARE(w->getStepIndex(), 2);
    w->startCruise();
    QCOMPARE(presets(recalls), (QList<int>{1, 2, 7}));
    QCOMPARE(w->getStepIndex(), 1);
}

void TstPresetCruiseObj::closeReportsTheStop()
{
    PresetCruiseObj *w = makeWorker({"1@5"});
    QSignalSpy stopped(w, &PresetCruiseObj::emitTimerStop);
    w->startCruise();
    w->closeCruise();
    // Closing stops the timer as stopCruise does, and also reports the device id once.
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(stopped.at(0).at(0).toInt(), Did);
    QVERIFY(!stepTimer()->isActive());
    QVERIFY(!w->isStepping());
}

void TstPresetCruiseObj::timerDrivesTheSteps()
{
    PresetCruiseObj *w = makeWorker({"4@1", "5@2"}, 5);
    QSignalSpy recalls(w, &PresetCruiseObj::emitDoRecallPreset);
    w->startCruise();
    // More than five recalls may arrive before the check is made, so the comparison below looks at
    // the first five.
    QTRY_VERIFY_WITH_TIMEOUT(recalls.count() >= 5, 10000);
    QCOMPARE(presets(recalls).mid(0, 5), (QList<int>{4, 5, 4, 5, 4}));
}

void TstPresetCruiseObj::destructionCountsDown()
{
    // The count is shared by all workers in the process, so it is compared with its value before
    // this one was made.
    const int before = PresetCruiseObj::liveCount();
    makeWorker({"1@5"})->startCruise();
    QCOMPARE(PresetCruiseObj::liveCount(), before + 1);
    worker.reset();
    QCOMPARE(PresetCruiseObj::liveCount(), before);
}

QTEST_MAIN(TstPresetCruiseObj)
#include "tst_presetcruiseobj.moc"
