// Lumavex's connection checks against the stand-in runtime: a check takes
// metadata only; a source that connects after a delay is online, one that
// never connects is offline, a
// check that is stopped or has no receiver reports nothing, and the engine's
// control takes queued checks off the pool and waits for running ones. Every
// runtime receiver a check makes is destroyed (call log).
#include "NdiStandInKit.h"
#include "TestLogCapture.h"

#include <NDIConnectionChecker.h>
#include <NdiRuntime.h>

#include <QElapsedTimer>
#include <QThreadPool>
#include <QtTest>

using namespace NdiStandInKit;

namespace {
// Name and Url stand before Source because Source is built from them, and objects at file scope
// are initialised from top to bottom.
const QString Name = QStringLiteral("MAKER (UNIT)");
const QString Url = QStringLiteral("127.0.0.2:5961");
const NdiSource Source{Name.toUtf8(), Url.toUtf8()};

// What checkers reported, in the order the results came.
class Results : public QObject
{
public:
    // Call this before the check goes to the pool, or its one result could be missed. The direct
    // connection runs the lambda in the emitting thread, so no event loop has to deliver the
    // result and the time is taken at the moment of the report.
    void watch(NDIConnectionChecker *checker)
    {
        connect(
            checker, &NDIConnectionChecker::emitResult, this,
            [this](int res, int ndiIndex, const QString &name) {
                // The check reports from a pool thread while the test's thread polls all(), so
                // both sides take the mutex.
                QMutexLocker lock(&mutex);
                results << Result{res, ndiIndex, name, clock.elapsed()};
            },
            Qt::DirectConnection);
    }
    struct Result
    {
        int res;
        int ndiIndex;
        QString name;
        qint64 atMs;
    };
    // Hands out a copy made under the lock, so the test can look through it while a check may
    // still add a result.
    QList<Result> all() const
    {
        QMutexLocker lock(&mutex);
        return results;
    }
    // Read by pool threads when a result comes, so restart it only while no check is running.
    QElapsedTimer clock;

private:
    mutable QMutex mutex;
    QList<Result> results;
};
} // namespace

class TstNdiConnectionChecker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void result_data();
    void result();
    void withoutReceiverNothing();
    void stoppedCheckReportsNothing_data();
    void stoppedCheckReportsNothing();
    void controlCancelsQueuedAndWaitsForRunning();

private:
    NDIConnectionChecker *checker(int ndiIndex, const NDIConnectionChecker::Timing &timing);

    std::unique_ptr<TestLogCapture> logs;
    std::unique_ptr<NdiRuntime> runtime;
    std::unique_ptr<Scenario> scenario;
    // Every check made by checker() shares it. Each test row gets a new one, because cleanup()
    // leaves the old one stopped.
    std::shared_ptr<NDIConnectionChecker::Control> control;
    std::unique_ptr<Results> results;
    // Declared last and so destroyed first: a pool's destructor waits for its running tasks, which
    // still need the members above.
    QThreadPool pool;
};

void TstNdiConnectionChecker::initTestCase()
{
    logs = std::make_unique<TestLogCapture>();
    runtime = std::make_unique<NdiRuntime>(libraryPath(5));
    QVERIFY2(runtime->isLoaded(), qPrintable(runtime->loadError()));
}

void TstNdiConnectionChecker::init()
{
    scenario = std::make_unique<Scenario>();
    control = std::make_shared<NDIConnectionChecker::Control>();
    results = std::make_unique<Results>();
    results->clock.start();
    // Set again for each row because the queue test lowers it to one thread.
    pool.setMaxThreadCount(4);
    logs->clear();
}

void TstNdiConnectionChecker::cleanup()
{
    // This also runs after a failed test, when a check with a limit of 600000 ms may still be
    // under way; without the stop and the cancel, the waits below would run out.
    control->stopAll();
    control->cancelQueued(&pool);
    QVERIFY(control->waitAllGone(10000));
    QVERIFY(pool.waitForDone(10000));
    // Every receiver a check made was destroyed.
    int made = 0;
    // A refused create is in the call log too but has no matching destroy. Only creates whose
    // fifth value is true are counted, which gives 0 made and 0 destroyed for
    // withoutReceiverNothing().
    for (const QJsonObject &line : scenario->calls(QStringLiteral("recv_create_v3")))
        made += line.value(QStringLiteral("values")).toArray().at(4).toBool() ? 1 : 0;
    QCOMPARE(scenario->calls(QStringLiteral("recv_destroy")).size(), made);
}

NDIConnectionChecker *TstNdiConnectionChecker::checker(int ndiIndex,
                                                       const NDIConnectionChecker::Timing &timing)
{
    // The tests give this raw pointer to the pool and do not delete it themselves.
    auto *made = new NDIConnectionChecker(runtime.get(), Source, ndiIndex, timing, control);
    results->watch(made);
    return made;
}

void TstNdiConnectionChecker::result_data()
{
    QTest::addColumn<QJsonObject>("keys");
    QTest::addColumn<int>("checkMs");
    QTest::addColumn<int>("res");
    // Only a lower bound: a busy machine may report later, but an earlier result means the check
    // did not wait for its cause.
    QTest::addColumn<int>("notBeforeMs");
    // The count turns 1 after the delay: a change, online at once.
    QTest::newRow("connects after 300 ms")
        << QJsonObject{{QStringLiteral("connectDelayMs"), 300}} << 10000 << 1 << 300;
    QTest::newRow("never connects: offline at the time-out")
        << QJsonObject{{QStringLiteral("neverConnects"), true}} << 600 << 0 << 600;
    // Already connected when first asked: no change, the first count stands.
    QTest::newRow("connected at once: online at the time-out") << QJsonObject{} << 600 << 1 << 600;
    QTest::newRow("not there yet, connects when it appears")
        << QJsonObject{{QStringLiteral("appearMs"), 400}} << 10000 << 1 << 400;
}

void TstNdiConnectionChecker::result()
{
    QFETCH(QJsonObject, keys);
    QFETCH(int, checkMs);
    QFETCH(int, res);
    QFETCH(int, notBeforeMs);
    QVERIFY(scenario->writeSources({source(Name, Url, keys)}) && runtime->initialize());
    // Restarted before the check exists, so atMs can only be longer than the check's own wait and
    // the lower bound stays valid.
    results->clock.restart();
    // The timing is the overall limit, then the polling interval, both in milliseconds. Index 3
    // rather than 0 makes a lost index show.
    NDIConnectionChecker *check = checker(3, {checkMs, 20});
    // Asked before the start, because a check in the pool may finish and be gone at any moment.
    QVERIFY(check->hasReceiver());
    pool.start(check);
    // 15 s is above the largest checkMs of 10000, so even a check that runs to its limit has
    // reported by then.
    QTRY_COMPARE_WITH_TIMEOUT(results->all().size(), 1, 15000);
    const Results::Result got = results->all().first();
    QCOMPARE(got.res, res);
    QCOMPARE(got.ndiIndex, 3);
    QCOMPARE(got.name, Name);
    QVERIFY2(got.atMs >= notBeforeMs, qPrintable(QString::number(got.atMs)));
    // The result arrives before the check is gone; without this wait the count and the destroy
    // call could be read too early.
    QVERIFY(control->waitAllGone(10000));
    QCOMPARE(control->count(), 0);
    // The check's receiver took metadata only (no stream pulled from the
    // sender), connected to the source and was destroyed.
    const QVector<QJsonObject> creates = scenario->calls(QStringLiteral("recv_create_v3"));
    QCOMPARE(creates.size(), 1);
    QCOMPARE(creates.first().value(QStringLiteral("values")).toArray().at(1).toInt(),
             int(NDIlib_recv_bandwidth_metadata_only));
    const QVector<QJsonObject> connects = scenario->calls(QStringLiteral("recv_connect"));
    QCOMPARE(connects.size(), 1);
    QCOMPARE(connects.first().value(QStringLiteral("values")).toArray().at(0).toString(), Name);
    QCOMPARE(scenario->calls(QStringLiteral("recv_destroy")).size(), 1);
    QVERIFY(
        !logs->matching(QStringLiteral("NDIConnectionChecker::run index:3 name:MAKER (UNIT) res")).isEmpty());
}

void TstNdiConnectionChecker::withoutReceiverNothing()
{
    QVERIFY(scenario->writeSources({source(Name, Url)}, {{QStringLiteral("recvCreateFails"), true}}) &&
            runtime->initialize());
    NDIConnectionChecker *check = checker(0, {200, 20});
    QVERIFY(!check->hasReceiver());
    // A check without a receiver is still a valid task: it has to end by itself and leave the
    // control's count, or the next wait fails.
    pool.start(check);
    QVERIFY(control->waitAllGone(10000));
    QVERIFY(pool.waitForDone(10000));
    QTest::qWait(50);
    QVERIFY(results->all().isEmpty());
    QVERIFY(scenario->calls(QStringLiteral("recv_connect")).isEmpty());
    QVERIFY(scenario->calls(QStringLiteral("recv_destroy")).isEmpty());
}

void TstNdiConnectionChecker::stoppedCheckReportsNothing_data()
{
    QTest::addColumn<bool>("allAtOnce");
    QTest::newRow("one check stopped") << false;
    QTest::newRow("the engine's control stopped") << true;
}

void TstNdiConnectionChecker::stoppedCheckReportsNothing()
{
    QFETCH(bool, allAtOnce);
    QVERIFY(scenario->writeSources({source(Name, Url, {{QStringLiteral("neverConnects"), true}})}) &&
            runtime->initialize());
    // Polled every 10 s: only the stop's wake-up ends the wait early.
    NDIConnectionChecker *check = checker(0, {600000, 10000});
    pool.start(check);
    // Waiting for the connect call and then for the log line of run makes sure the stop meets a
    // running check, not one that is still queued.
    QTRY_VERIFY_WITH_TIMEOUT(!scenario->calls(QStringLiteral("recv_connect")).isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(
        !logs->matching(QStringLiteral("NDIConnectionChecker::run index:0 name:")).isEmpty(), 10000);
    if (allAtOnce)
        control->stopAll();
    else
        check->setStop();
    QVERIFY(control->waitAllGone(10000));
    QVERIFY(pool.waitForDone(10000));
    QVERIFY(results->all().isEmpty());
    QCOMPARE(scenario->calls(QStringLiteral("recv_destroy")).size(), 1);
}

void TstNdiConnectionChecker::controlCancelsQueuedAndWaitsForRunning()
{
    QVERIFY(scenario->writeSources({source(Name, Url, {{QStringLiteral("neverConnects"), true}})}) &&
            runtime->initialize());
    // One thread forces the second and third check to stay in the queue behind the first, which
    // keeps running because its source never connects.
    pool.setMaxThreadCount(1);
    for (int i = 0; i < 3; ++i)
        pool.start(checker(i, {600000, 10000}));
    // Queued checks count as well as the running one.
    QCOMPARE(control->count(), 3);
    QVERIFY(control->hasChecker(Name));
    QVERIFY(!control->hasChecker(QStringLiteral("OTHER (CAM)")));
    // One runs, two wait in the queue.
    QTRY_COMPARE_WITH_TIMEOUT(scenario->calls(QStringLiteral("recv_connect")).size(), 1, 10000);
    // Taken off before the stop, which would let the pool run them at once.
    QCOMPARE(control->cancelQueued(&pool), 2);
    QCOMPARE(control->count(), 1);
    control->stopAll();
    QVERIFY(control->isStopped());
    QVERIFY(control->waitAllGone(10000));
    QCOMPARE(control->count(), 0);
    QVERIFY(pool.waitForDone(10000));
    // Still one connect: the two cancelled checks never ran.
    QCOMPARE(scenario->calls(QStringLiteral("recv_connect")).size(), 1);
    // Three destroys against one connect: a check has its receiver before it runs, so cancelling a
    // queued check must release that receiver too.
    QCOMPARE(scenario->calls(QStringLiteral("recv_destroy")).size(), 3);
    QVERIFY(results->all().isEmpty());
    QCOMPARE(logs->matching(QStringLiteral("NDIConnectionChecker::~NDIConnectionChecker index:")).size(), 3);
}

QTEST_GUILESS_MAIN(TstNdiConnectionChecker)
#include "tst_ndiconnectionchecker.moc"
