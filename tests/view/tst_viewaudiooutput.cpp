// The view's audio output on its own: the manager lives and answers on a
// running thread of its own from construction on; destruction ends that
// thread once and deletes the manager.
#include <AudioDeviceManager.h>
#include <ViewAudioOutput.h>

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

class TstViewAudioOutput : public QObject
{
    Q_OBJECT

private slots:
    void managerLivesOnItsOwnThread()
    {
        ViewAudioOutput output;
        AudioDeviceManager *manager = output.manager();
        QVERIFY(manager);
        QThread *audioThread = manager->thread();
        QVERIFY(audioThread != QThread::currentThread());
        QCOMPARE(audioThread->objectName(), QStringLiteral("ViewAudio"));
        QVERIFY(audioThread->isRunning());

        // Work queued to the manager runs there.
        QAtomicPointer<QThread> ranOn;
        QMetaObject::invokeMethod(manager, [&] { ranOn.storeRelease(QThread::currentThread()); },
                                  Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(ranOn.loadAcquire() != nullptr, 30000);
        QCOMPARE(ranOn.loadAcquire(), audioThread);
    }

    void destructionEndsTheThreadAndDeletesTheManager()
    {
        auto *output = new ViewAudioOutput;
        QPointer<AudioDeviceManager> manager = output->manager();
        QSignalSpy finished(manager->thread(), &QThread::finished);
        delete output;
        QVERIFY(manager.isNull());
        QCOMPARE(finished.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TstViewAudioOutput)
#include "tst_viewaudiooutput.moc"
