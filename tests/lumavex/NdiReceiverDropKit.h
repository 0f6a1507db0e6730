#pragma once

// One Lumavex receiver (NDIObj) of one stand-in source whose sender drops
// connections as the test's scenario keys say: the receiver, the lines it
// logged and the failure codes it raised, for the reconnection tests.
#include "NdiStandInKit.h"
#include "TestLogCapture.h"

#include <NDIObj.h>
#include <NDIVideoObj.h>
#include <NdiRuntime.h>

#include <QMutex>
#include <QPointer>
#include <QtTest>

#include <memory>

class NdiReceiverDropKit
{
public:
    static constexpr int CaptureTimeoutMs = 2000;

    explicit NdiReceiverDropKit(int firstDid) : did(firstDid) {}

    static QString name() { return QStringLiteral("MAKER (UNIT)"); }
    static QString url() { return QStringLiteral("127.0.0.2:5961"); }
    static NdiSourceList sources() { return {NdiSource{name().toUtf8(), url().toUtf8()}}; }
    static NDIObj::Timing shortTiming()
    {
        NDIObj::Timing timing;
        timing.captureTimeoutMs = CaptureTimeoutMs;
        timing.audioWaitTries = 100;
        return timing;
    }

    // initTestCase.
    void loadRuntime()
    {
        logs = std::make_unique<TestLogCapture>();
        runtime = std::make_unique<NdiRuntime>(NdiStandInKit::libraryPath(5));
        QVERIFY2(runtime->isLoaded(), qPrintable(runtime->loadError()));
    }
    // init: a did of its own, a fresh scenario and log.
    void next()
    {
        ++did;
        scenario = std::make_unique<NdiStandInKit::Scenario>();
        logs->clear();
        QMutexLocker lock(&failMutex);
        failCodes.clear();
    }
    // cleanup.
    void stop()
    {
        if (receiver)
            receiver->readyToClose();
        QTRY_VERIFY_WITH_TIMEOUT(receiver.isNull(), 20000);
    }

    // A receiver of the one source with these scenario keys and timing, started.
    void start(const QJsonObject &keys, const NDIObj::Timing &timing)
    {
        QVERIFY(scenario->writeSources({NdiStandInKit::source(name(), url(), keys)}));
        QVERIFY(runtime->initialize());
        receiver = new NDIObj(sources(), 0, QStringLiteral("127.0.0.2"), did, 100, runtime.get());
        receiver->setTiming(timing);
        QObject::connect(
            receiver.data(), &NDIObj::emitRunFailEvent, receiver.data(),
            [this](int, int code) {
                QMutexLocker lock(&failMutex);
                failCodes << code;
            },
            Qt::DirectConnection);
        receiver->initResource(sources(), 0);
    }

    // The start of the receiver's own lines about its connection.
    QString prefix() const { return QStringLiteral("NDIObj::run ; did %1 ; ").arg(did); }
    // Frames are written after the last reconnection (the segment's counter).
    void expectFramesGoOn()
    {
        const int counter = receiver->videoWriter()->counter();
        QTRY_VERIFY_WITH_TIMEOUT(receiver->videoWriter()->counter() >= counter + 20, 20000);
    }
    QList<int> codes()
    {
        QMutexLocker lock(&failMutex);
        return failCodes;
    }

    std::unique_ptr<TestLogCapture> logs;
    std::unique_ptr<NdiRuntime> runtime;
    std::unique_ptr<NdiStandInKit::Scenario> scenario;
    QPointer<NDIObj> receiver;
    int did = 0;

private:
    QList<int> failCodes;
    QMutex failMutex;
};
