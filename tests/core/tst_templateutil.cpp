/*
 * Checks the reference counting of TemplateUtil by acquiring and releasing small probe types that
 * count their own constructions and destructions. The tests read the returned pointers, the holder
 * counts and the captured log lines, so a changed wording or level in a log line fails them as
 * well. A test has to give back what it acquired, because the check after each test expects the
 * holder count, the live counts and the shared instObjCnt to be zero again.
 */
#include "TestLogCapture.h"

#include <TemplateUtil.h>

#include <QThread>
#include <QtConcurrent>
#include <QtTest>

#include <atomic>

namespace {
// Atomic because the probe is also built and deleted on worker threads.
std::atomic<int> plainLive{0};
// Goes up only, so a test must compare it with a value taken at its own start.
std::atomic<int> plainBuilt{0};
QThread *plainDeletedOn = nullptr;
} // namespace

// A plain record, like the settings record.
struct PlainRecord
{
    PlainRecord()
    {
        ++plainLive;
        ++plainBuilt;
        // Slow enough that racing first acquires overlap.
        QThread::msleep(20);
    }
    ~PlainRecord()
    {
        --plainLive;
        plainDeletedOn = QThread::currentThread();
    }
    // Marks a fresh object: a test overwrites it with 99 and expects 7 after the next build.
    int value = 7;
};

// A Qt object whose only constructor wants a parent.
class ParentedObject : public QObject
{
    Q_OBJECT
public:
    explicit ParentedObject(QObject *parent) : QObject(parent) { ++live; }
    ~ParentedObject() override { --live; }
    static inline int live = 0;
};

// Holds another singleton for its whole life, as the database utility holds the data model.
class HoldingObject : public QObject
{
    Q_OBJECT
public:
    // Runs while the outer acquire is still building this object, so acquiring one type must not
    // block acquiring another.
    HoldingObject() { inner = TemplateUtil<ParentedObject>::acquireInstantiate(); }
    ~HoldingObject() override { TemplateUtil<ParentedObject>::release(inner); }
    ParentedObject *inner = nullptr;
};

class TstTemplateUtil : public QObject
{
    Q_OBJECT

    TestLogCapture capture;

private slots:
    void initTestCase() { capture.attach(); }
    void cleanupTestCase() { capture.detach(); }
    // Log counts such as "exactly one new inst" hold only if lines from earlier tests are gone.
    void init() { capture.clear(); }
    // Qt Test calls this after each test, failed ones too. A failed check returns from its test at
    // once, so references still held then show up here as further failures.
    void cleanup()
    {
        QCOMPARE(TemplateUtil<PlainRecord>::holderCount(), 0);
        QCOMPARE(plainLive.load(), 0);
        QCOMPARE(ParentedObject::live, 0);
        QCOMPARE(instObjCnt.load(), 0);
    }

    void countedAndDeletedWithLastRelease()
    {
        PlainRecord *a = TemplateUtil<PlainRecord>::acquireInstantiate();
        PlainRecord *b = TemplateUtil<PlainRecord>::acquireInstantiate();
        PlainRecord *c = TemplateUtil<PlainRecord>::acquireInstantiate();
        QVERIFY(a);
        QCOMPARE(b, a);
        QCOMPARE(c, a);
        QCOMPARE(TemplateUtil<PlainRecord>::holderCount(), 3);
        // Counts objects, not references: three acquires of one type still give 1.
        QCOMPARE(instObjCnt.load(), 1);
        QCOMPARE(
            capture.matching("TemplateUtil<class PlainRecord>::acquireInstantiate new inst ; instObjCnt = 1")
                .size(),
            1);

        TemplateUtil<PlainRecord>::release(a);
        TemplateUtil<PlainRecord>::release(b);
        // release takes the caller's pointer by reference and nulls it, so a holder can't go on
        // using it.
        QCOMPARE(a, nullptr);
        QCOMPARE(b, nullptr);
        QCOMPARE(plainLive.load(), 1);
        // Releases that leave a holder behind log nothing; only the last one does.
        QVERIFY(capture.matching("::release").isEmpty());

        TemplateUtil<PlainRecord>::release(c);
        QCOMPARE(c, nullptr);
        QCOMPARE(plainLive.load(), 0);
        QVERIFY(!TemplateUtil<PlainRecord>::exists());
        QCOMPARE(capture.matching("TemplateUtil<class PlainRecord>::release ; instObjCnt = 0").size(), 1);
        QCOMPARE(capture.levelOf("::release ; instObjCnt"), 4);
    }

    void acquireAfterLastReleaseBuildsAFreshObject()
    {
        const int builtBefore = plainBuilt;
        PlainRecord *a = TemplateUtil<PlainRecord>::acquireInstantiate();
        a->value = 99;
        TemplateUtil<PlainRecord>::release(a);
        PlainRecord *b = TemplateUtil<PlainRecord>::acquireInstantiate();
        // Compares the content and not the address, since the allocator may hand the same address
        // out again.
        QCOMPARE(b->value, 7);
        QCOMPARE(plainBuilt - builtBefore, 2);
        QCOMPARE(capture.matching("new inst").size(), 2);
        TemplateUtil<PlainRecord>::release(b);
    }

    void releaseWithoutReferenceKeepsCountAtZero()
    {
        PlainRecord *nothing = nullptr;
        TemplateUtil<PlainRecord>::release(nothing);
        QCOMPARE(TemplateUtil<PlainRecord>::holderCount(), 0);
        QCOMPARE(capture.levelOf("TemplateUtil<class PlainRecord>::release ;"), 2);

        // Before the mend the count went to -1 and the next holder's release
        // never deleted the object.
        PlainRecord *holder = TemplateUtil<PlainRecord>::acquireInstantiate();
        QCOMPARE(TemplateUtil<PlainRecord>::holderCount(), 1);
        TemplateUtil<PlainRecord>::release(holder);
        QCOMPARE(plainLive.load(), 0);
    }

    void releasingTwiceDoesNotTakeAnotherHoldersReference()
    {
        PlainRecord *mine = TemplateUtil<PlainRecord>::acquireInstantiate();
        PlainRecord *theirs = TemplateUtil<PlainRecord>::acquireInstantiate();
        // Keeps the address after release has nulled the original variable, to try a stale pointer
        // below.
        PlainRecord *copy = mine;
        TemplateUtil<PlainRecord>::release(mine);
        TemplateUtil<PlainRecord>::release(mine); // already null: nothing to give back
        // Two acquires and one counted release leave 1. Had the second release counted, the object
        // would be gone while theirs still points to it.
        QCOMPARE(TemplateUtil<PlainRecord>::holderCount(), 1);
        QCOMPARE(plainLive.load(), 1);
        QCOMPARE(theirs->value, 7);
        QCOMPARE(capture.levelOf("holder holds nothing"), 2);
        TemplateUtil<PlainRecord>::release(theirs);
        QCOMPARE(plainLive.load(), 0);
        // A pointer to an object that is gone is no reference either.
        TemplateUtil<PlainRecord>::release(copy);
        QCOMPARE(copy, nullptr);
        QCOMPARE(capture.levelOf("holder is not the shared object"), 2);
    }

    void racingFirstAcquiresShareOneObject()
    {
        // Sized before the tasks start, so each task writes its own element and nothing is moved
        // meanwhile.
        QVector<PlainRecord *> got(8, nullptr);
        QVector<QFuture<void>> runs;
        // A pool of its own with eight threads lets all acquires run at once, whatever the global
        // pool allows on this machine.
        QThreadPool pool;
        pool.setMaxThreadCount(8);
        for (int i = 0; i < got.size(); ++i)
            runs << QtConcurrent::run(
                &pool, [&got, i] { got[i] = TemplateUtil<PlainRecord>::acquireInstantiate(); });
        for (QFuture<void> &run : runs)
            run.waitForFinished();
        for (PlainRecord *p : got)
            QCOMPARE(p, got.first());
        QCOMPARE(plainLive.load(), 1);
        QCOMPARE(capture.matching("new inst").size(), 1);
        QCOMPARE(TemplateUtil<PlainRecord>::holderCount(), 8);
        // Iterates by reference because release nulls the pointer it is given; the eighth release
        // deletes the object.
        for (PlainRecord *&p : got)
            TemplateUtil<PlainRecord>::release(p);
    }

    void lastReleasersThreadDeletes()
    {
        PlainRecord *p = TemplateUtil<PlainRecord>::acquireInstantiate();
        QThread *worker = QThread::create([&p] { TemplateUtil<PlainRecord>::release(p); });
        worker->start();
        // The wait must come before the comparison: it makes sure that the destructor has run and
        // that its write to plainDeletedOn is visible here.
        QVERIFY(worker->wait(5000));
        QCOMPARE(plainDeletedOn, worker);
        delete worker;
    }

    void objectNeedingParentGetsNull()
    {
        ParentedObject *o = TemplateUtil<ParentedObject>::acquireInstantiate();
        // The constructor has no default argument, so the template has to supply the parent
        // itself, and it supplies null.
        QCOMPARE(o->parent(), nullptr);
        QCOMPARE(capture.matching("TemplateUtil<class ParentedObject>::acquireInstantiate new inst").size(),
                 1);
        TemplateUtil<ParentedObject>::release(o);
    }

    void destructorReleasingAnotherTypeDropsCountByTwo()
    {
        HoldingObject *outer = TemplateUtil<HoldingObject>::acquireInstantiate();
        QCOMPARE(instObjCnt.load(), 2);
        QCOMPARE(TemplateUtil<ParentedObject>::holderCount(), 1);
        TemplateUtil<HoldingObject>::release(outer);
        QCOMPARE(instObjCnt.load(), 0);
        QVERIFY(!TemplateUtil<ParentedObject>::exists());
        // The inner release happens inside the outer destructor, so it is logged first: the count
        // goes from 2 to 1 for ParentedObject, then to 0 for HoldingObject.
        QCOMPARE(capture.matching("TemplateUtil<class ParentedObject>::release ; instObjCnt = 1").size(), 1);
        QCOMPARE(capture.matching("TemplateUtil<class HoldingObject>::release ; instObjCnt = 0").size(), 1);
    }
};

QTEST_GUILESS_MAIN(TstTemplateUtil)
#include "tst_templateutil.moc"
