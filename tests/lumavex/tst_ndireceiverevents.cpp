// What Lumavex's NDI receiver (NDIObj) makes of the runtime's other answers,
// against the stand-in runtime: frame types besides video and audio are named
// in its log (status and source change among them), and whether the source
// takes PTZ is asked again once the connection is up, since the runtime learns
// it from the sender only then.
#include "NdiStandInKit.h"
#include "TestLogCapture.h"

#include <NDIObj.h>
#include <NdiRuntime.h>

#include <QMutex>
#include <QPointer>
#include <QtTest>

using namespace NdiStandInKit;

namespace {
const QString Name = QStringLiteral("MAKER (UNIT)");
const QString Url = QStringLiteral("127.0.0.2:5961");
} // namespace

// The runtime and the log capture are made once in initTestCase and serve every data row, while
// init gives each row a fresh scenario, a new did and an empty failCodes. A row then calls start,
// waits on the captured log, and leaves it to cleanup to close the receiver.
class TstNdiReceiverEvents : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void otherFrameTypesAreNamed_data();
    void otherFrameTypesAreNamed();
    void ptzSupportAskedAgainOnceConnected_data();
    void ptzSupportAskedAgainOnceConnected();

private:
    // A receiver of one source with the given keys, started.
    bool start(const QJsonObject &keys, const NDIObj::Timing &timing = quickTiming());
    static NDIObj::Timing quickTiming()
    {
        NDIObj::Timing timing;
        timing.captureTimeoutMs = 300;
        timing.audioWaitTries = 100;
        return timing;
    }

    // Members are destroyed in reverse order, so the log capture outlives the runtime, and the
    // runtime outlives the scenario.
    std::unique_ptr<TestLogCapture> logs;
    std::unique_ptr<NdiRuntime> runtime;
    std::unique_ptr<Scenario> scenario;
    // Turns null when the receiver is destroyed, which is how cleanup knows that it has gone;
    // nothing here deletes it directly.
    QPointer<NDIObj> receiver;
    QList<int> failCodes;
    QMutex failMutex;
    // Raised by init before each data row, so the first row runs with 401 and no two rows share a
    // did.
    int did = 400;
};

void TstNdiReceiverEvents::initTestCase()
{
    logs = std::make_unique<TestLogCapture>();
    runtime = std::make_unique<NdiRuntime>(libraryPath(5));
    QVERIFY2(runtime->isLoaded(), qPrintable(runtime->loadError()));
}

void TstNdiReceiverEvents::init()
{
    ++did;
    scenario = std::make_unique<Scenario>();
    QMutexLocker lock(&failMutex);
    failCodes.clear();
}

// Runs after a failed row too. The wait keeps the event loop turning until the receiver is
// destroyed, so that the next init doesn't replace the scenario under a live one; if start made no
// receiver, it passes at once.
void TstNdiReceiverEvents::cleanup()
{
    if (receiver)
        receiver->readyToClose();
    QTRY_VERIFY_WITH_TIMEOUT(receiver.isNull(), 20000);
}

// False means that no receiver was made. The timing and the failure handler are set before
// initResource, so they already hold when the receiver starts.
bool TstNdiReceiverEvents::start(const QJsonObject &keys, const NDIObj::Timing &timing)
{
    if (!scenario->writeSources({source(Name, Url, keys)}) || !runtime->initialize())
        return false;
    const NdiSourceList sources{NdiSource{Name.toUtf8(), Url.toUtf8()}};
    receiver = new NDIObj(sources, 0, QStringLiteral("127.0.0.2"), did, 100, runtime.get());
    receiver->setTiming(timing);
    // The direct connection runs the handler in the emitting thread, without waiting for this
    // thread's event loop, so a failure is recorded at once; that is why failCodes needs the
    // mutex.
    connect(
        receiver.data(), &NDIObj::emitRunFailEvent, this,
        [this](int, int code) {
            QMutexLocker lock(&failMutex);
            failCodes << code;
        },
        Qt::DirectConnection);
    receiver->initResource(sources, 0);
    return true;
}

void TstNdiReceiverEvents::otherFrameTypesAreNamed_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::newRow("metadata") << 3 << "NDIlib_frame_type_metadata";
    QTest::newRow("status change") << 100 << "NDIlib_frame_type_status_change";
    QTest::newRow("source change") << 101 << "NDIlib_frame_type_source_change";
    // The largest value a 32-bit int holds, so it still fits the int column.
    QTest::newRow("the enumeration's maximum") << 0x7FFFFFFF << "NDIlib_frame_type_max";
    QTest::newRow("a type the runtime may add") << 42 << "NDIlib_frame default";
}

void TstNdiReceiverEvents::otherFrameTypesAreNamed()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    // The capture is shared by all rows: a line left by an earlier one could satisfy the waits
    // below.
    logs->clear();
    const QJsonArray frameEvents{QJsonObject{{QStringLiteral("atMs"), 50}, {QStringLiteral("type"), type}}};
    QVERIFY(start({{QStringLiteral("frameEvents"), frameEvents}}));
    // For the metadata row this gives "NDIObj::run NDIlib_frame_type_metadata 0".
    const QString line = QStringLiteral("NDIObj::run %1 0").arg(text);
    QTRY_VERIFY_WITH_TIMEOUT(!logs->matching(line).isEmpty(), 10000);
    QCOMPARE(logs->levelOf(line), 7);
    // Named, not taken for another type, and the stream goes on.
    if (type != 42)
        QVERIFY(logs->matching(QStringLiteral("NDIObj::run NDIlib_frame default")).isEmpty());
    // Held to the end of the function and released before cleanup closes the receiver, whose
    // handler takes the same mutex.
    QMutexLocker lock(&failMutex);
    QVERIFY(failCodes.isEmpty());
}

void TstNdiReceiverEvents::ptzSupportAskedAgainOnceConnected_data()
{
    QTest::addColumn<QJsonObject>("keys");
    QTest::addColumn<bool>("atConnect");
    QTest::addColumn<bool>("onceConnected");
    QTest::newRow("learnt a while after the connection")
        << QJsonObject{{QStringLiteral("ptz"), true},
                       {QStringLiteral("connectDelayMs"), 200},
                       {QStringLiteral("ptzKnownAfterMs"), 500}}
        << false << true;
    QTest::newRow("known at once") << QJsonObject{{QStringLiteral("ptz"), true}} << true << true;
    QTest::newRow("no PTZ") << QJsonObject{{QStringLiteral("ptz"), false}} << false << false;
}

void TstNdiReceiverEvents::ptzSupportAskedAgainOnceConnected()
{
    QFETCH(QJsonObject, keys);
    QFETCH(bool, atConnect);
    QFETCH(bool, onceConnected);
    logs->clear();
    NDIObj::Timing timing;
    timing.captureTimeoutMs = 2000;
    timing.audioWaitTries = 100;
    timing.ptzAskMs = 50;
    timing.ptzSettleMs = 1000;
    QVERIFY(start(keys, timing));
    // Checked without waiting, so the line has to be logged by the time start returns. A row with
    // atConnect true expects -1, as no such line should exist.
    QCOMPARE(logs->levelOf(QStringLiteral("NDIObj::initResource ; NDIlib_recv_ptz_is_supported false")),
             atConnect ? -1 : 4);
    // In a full run the five frame type rows use 401 to 405, so the first row here waits for "did
    // 406" and "true once connected".
    const QString answer =
        QStringLiteral("NDIObj::run ; did %1 ; NDIlib_recv_ptz_is_supported %2 once connected")
            .arg(did)
            .arg(onceConnected ? QStringLiteral("true") : QStringLiteral("false"));
    QTRY_VERIFY_WITH_TIMEOUT(!logs->matching(answer).isEmpty(), 15000);
    QCOMPARE(logs->levelOf(answer), 4);
    QCOMPARE(receiver->isPtzSupported(), onceConnected);
    // Matches either answer, so a "false" logged before the final "true" would make two and fail.
    QCOMPARE(logs->matching(QStringLiteral("once connected")).size(), 1);
}

QTEST_GUILESS_MAIN(TstNdiReceiverEvents)
#include "tst_ndireceiverevents.moc"
