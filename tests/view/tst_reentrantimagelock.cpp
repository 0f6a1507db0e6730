// The view's image lock on its own: the holding thread takes it again without
// waiting and keeps it until its outermost level is let go; another thread
// waits for exactly that.
#include <ReentrantImageLock.h>

#include <QAtomicInt>
#include <QThread>
#include <QtTest>

class TstReentrantImageLock : public QObject
{
    Q_OBJECT

private slots:
    void nestsOnOneThread()
    {
        ReentrantImageLock lock;
        QCOMPARE(lock.depthHere(), 0);
        {
            ReentrantImageLock::Holder outer(lock);
            QCOMPARE(lock.depthHere(), 1);
            {
                ReentrantImageLock::Holder middle(lock);
                ReentrantImageLock::Holder inner(lock);
                QCOMPARE(lock.depthHere(), 3);
            }
            QCOMPARE(lock.depthHere(), 1);
        }
        QCOMPARE(lock.depthHere(), 0);

        // Let go entirely: another thread takes it at once.
        QAtomicInt taken;
        QScopedPointer<QThread> other(QThread::create([&] {
            ReentrantImageLock::Holder held(lock);
            taken.storeRelease(lock.depthHere());
        }));
        other->start();
        QVERIFY(other->wait(30000));
        QCOMPARE(taken.loadAcquire(), 1);
    }

    // The other thread gets the lock only after the outermost holder let go,
    // not when an inner level ends.
    void otherThreadWaitsForTheOutermostHolder()
    {
        ReentrantImageLock lock;
        QAtomicInt trying;
        QAtomicInt ownerLetGo;
        QAtomicInt sawOwnerLetGo = -1;
        QAtomicInt depthThere = -1;
        QScopedPointer<QThread> other(QThread::create([&] {
            trying.storeRelease(1);
            ReentrantImageLock::Holder held(lock);
            sawOwnerLetGo.storeRelease(ownerLetGo.loadAcquire());
            depthThere.storeRelease(lock.depthHere());
        }));

        lock.lock();
        lock.lock();
        other->start();
        QTRY_VERIFY_WITH_TIMEOUT(trying.loadAcquire() == 1, 30000);
        lock.unlock();
        QCOMPARE(lock.depthHere(), 1);
        // Room for the other thread to get in, were the inner level to open the lock.
        QTest::qWait(50);
        QCOMPARE(sawOwnerLetGo.loadAcquire(), -1);
        ownerLetGo.storeRelease(1);
        lock.unlock();

        QVERIFY(other->wait(30000));
        QCOMPARE(sawOwnerLetGo.loadAcquire(), 1);
        QCOMPARE(depthThere.loadAcquire(), 1);
        QCOMPARE(lock.depthHere(), 0);
    }
};

QTEST_GUILESS_MAIN(TstReentrantImageLock)
#include "tst_reentrantimagelock.moc"
