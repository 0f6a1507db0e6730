// The view's NDI tile source without any widget, against the NDI handler on
// the service double's link: one start request per source with its bandwidth,
// a second start answered by the receiver's state, frames, failures and audio
// passed on by camera, the stream information, the handler's notices passed
// on, the view's playback lent and taken back, and no handler at all.

#include "NdiHandlerRig.h"

#include <AudioDeviceManager.h>
#include <NDIObj.h>
#include <NdiMessageBody.h>
#include <NdiMessageType.h>
#include <NdiTileSource.h>
#include <TestLogCapture.h>

#include <QSignalSpy>
#include <QtTest>

namespace {

// Upper limit for the polling waits, in milliseconds: they return as soon as their condition
// holds, so only a failing test spends the full 15 seconds.
constexpr int waitMs = 15000;

// Sets the three fields these tests rely on; the rest of the device keeps its defaults.
PTZDevice sourceDevice(int did, const QString &name, const QString &ip)
{
    PTZDevice device;
    device.did = did;
    device.cameraName = name;
    device.cameraIP = ip;
    return device;
}

QString startPayload(int bandwidth, const QString &name, const QString &ip)
{
    return QStringLiteral("{\"Bandwidth\":\"%1\",\"DeviceName\":\"%2\",\"IPAddress\":\"%3\"}")
        .arg(bandwidth)
        .arg(name, ip);
}

} // namespace

// Drives a tile source from both ends: the tests call its methods and spy on its signals, while
// the rig's service double records the commands that arrive and sends back frames and notices.
// Except for the test without a handler, each test starts the rig before it builds its source. The
// source is local to the test, so it is destroyed before cleanup() stops the shared rig.
class TstNdiTileSource : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    NdiHandlerRig rig;

    // Keeps only the payloads sent for one camera, so the size of the list is the number of start
    // requests made for it.
    QStringList startRequests(int did) const
    {
        QStringList payloads;
        for (const NdiSocketMessage &frame : rig.commands(Control_StartReceive_Request))
            if (frame.did == did)
                payloads << frame.payload;
        return payloads;
    }

private slots:
    void initTestCase() { capture.attach(); }
    void cleanupTestCase() { capture.detach(); }
    void init() { capture.clear(); }
    // Runs after a failed test too, where a QVERIFY has returned early, so the rig is stopped here
    // and not at the end of each test. The log has to be printed now because init() clears it
    // before the next test.
    void cleanup()
    {
        if (QTest::currentTestFailed()) {
            for (const QString &line : capture.texts())
                qInfo("log: %s", qPrintable(line));
        }
        rig.stop();
    }

    void withoutHandler();
    void startsOncePerSource_data();
    void startsOncePerSource();
    void failurePassedOn_data();
    void failurePassedOn();
    void audio();
    void handlerNoticesAndPlayback();
};

void TstNdiTileSource::withoutHandler()
{
    // The precondition of this test: a handler left over from another test would make the checks
    // below meaningless.
    QVERIFY(!ndiHandler);
    NdiTileSource source(nullptr, nullptr);
    QVERIFY(!source.isAvailable());
    QCOMPARE(source.start(sourceDevice(3, QStringLiteral("S"), QStringLiteral("127.0.0.70")), 0, false),
             NdiTileSource::NotStarted);
    QVERIFY(!source.hasReceiver(3));
    QImage image;
    QVERIFY(!source.takeFrame(3, image));
    QVERIFY(source.streamInfoSuffix(3).isEmpty());
    QVERIFY(!source.playAudio(3, true));
    // These calls return nothing to compare; the test only asks that they come back without a
    // handler to work on.
    source.stop(3);
    source.stopAll();
    source.registerDeviceIP(QStringLiteral("127.0.0.70"));
}

void TstNdiTileSource::startsOncePerSource_data()
{
    QTest::addColumn<int>("bandwidth");
    QTest::newRow("one camera") << 100;
    QTest::newRow("grid") << 0;
}

// Follows one receiver through the three answers of start(): Started, RunningWithoutVideo until a
// frame is taken, then RunningWithVideo. The request count must stay at one throughout.
void TstNdiTileSource::startsOncePerSource()
{
    QFETCH(int, bandwidth);
    QVERIFY(rig.start());
    NdiTileSource source(nullptr, nullptr);
    QVERIFY(source.isAvailable());
    const int did = 21;
    const PTZDevice device = sourceDevice(did, QStringLiteral("Src"), QStringLiteral("127.0.0.71"));
    QSignalSpy frames(&source, &NdiTileSource::frameNotice);

    QCOMPARE(source.start(device, bandwidth, false), NdiTileSource::Started);
    QVERIFY(source.hasReceiver(did));
    // The request travels over the link, so it has to arrive before its payload can be compared.
    QVERIFY(rig.waitCommands(Control_StartReceive_Request, 1));
    QCOMPARE(startRequests(did),
             QStringList{startPayload(bandwidth, QStringLiteral("Src"), QStringLiteral("127.0.0.71"))});

    // Again before video: the receiver is there, nothing is asked again.
    QCOMPARE(source.start(device, bandwidth, false), NdiTileSource::RunningWithoutVideo);
    // The log line shows that the second start left by the path for an existing receiver.
    QVERIFY(capture.contains(
        QStringLiteral("StackedWidgetView::startNDI ; getNDIObj %1 not null, NDIObj already exist, return;")
            .arg(did)));

    // A frame from the segment, passed on by camera.
    QVERIFY(rig.service->writeVideoFrame(did, 320, 180, 30, 0xFF2060A0u));
    QTRY_VERIFY_WITH_TIMEOUT(!frames.isEmpty(), waitMs);
    QCOMPARE(frames.at(0).at(0).toInt(), did);
    // The receiver reads the segment on its own period and may pass a frame
    // by: the frame is written again until one is taken.
    // (takeFrame takes the frame, so QTRY cannot be used.)
    QImage image;
    // One deadline covers all the attempts together, not each of them.
    QDeadlineTimer deadline(waitMs);
    // takeFrame() is tried before the clock is read, so a frame that arrives late still counts.
    // qWait() keeps the event loop running between attempts.
    while (!source.takeFrame(did, image) && !deadline.hasExpired()) {
        QTest::qWait(50);
        QVERIFY(rig.service->writeVideoFrame(did, 320, 180, 30, 0xFF2060A0u));
    }
    QCOMPARE(image.size(), QSize(320, 180));
    // The mask drops the alpha byte: 0xFF2060A0 becomes 0x2060A0. The pixel is the centre of the
    // 320 x 180 picture.
    QCOMPARE(image.pixel(160, 90) & 0xFFFFFFu, 0x2060A0u);
    QCOMPARE(source.start(device, bandwidth, false), NdiTileSource::RunningWithVideo);
    // Only the beginning is compared, since the frame rate that follows is measured and varies.
    QTRY_VERIFY_WITH_TIMEOUT(source.streamInfoSuffix(did).startsWith(QStringLiteral("   [320 x 180] [fps-")),
                             waitMs);
    // Leaves time for a surplus request to reach the service; counting at once could miss it.
    QTest::qWait(200);
    QCOMPARE(startRequests(did).size(), 1);

    source.stop(did);
    QTRY_VERIFY_WITH_TIMEOUT(!source.hasReceiver(did), waitMs);
    QVERIFY(source.streamInfoSuffix(did).isEmpty());
}

void TstNdiTileSource::failurePassedOn_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("error frame") << int(Frame_Type_Error);
    QTest::newRow("refused") << int(Video_Refused);
    QTest::newRow("no shared memory") << int(Segment_Unavailable);
}

// Lumavex's error notice fails the receiver with its code, and stops it.
void TstNdiTileSource::failurePassedOn()
{
    QFETCH(int, code);
    QVERIFY(rig.start());
    NdiTileSource source(nullptr, nullptr);
    // The spy exists before the start, so no failure can slip by unseen.
    QSignalSpy failures(&source, &NdiTileSource::receiverFailed);
    const int did = 22;
    QCOMPARE(source.start(sourceDevice(did, QStringLiteral("Flaky"), QStringLiteral("127.0.0.72")), 0, false),
             NdiTileSource::Started);
    QVERIFY(rig.service->send(
        NdiCommandConnection,
        {NdiSocketMessage(did, Control_NDIError_Notify, NdiMessageBody::encodeNdiError(code))}));
    QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, waitMs);
    // Compares the complete argument list: the camera first, then the code exactly as the service
    // sent it.
    QCOMPARE(failures.at(0), (QVariantList{did, code}));
    // The failed receiver is stopped: the next start asks again.
    QTRY_VERIFY_WITH_TIMEOUT(!source.hasReceiver(did), waitMs);
    QCOMPARE(source.start(sourceDevice(did, QStringLiteral("Flaky"), QStringLiteral("127.0.0.72")), 0, false),
             NdiTileSource::Started);
    // The first start accounts for one request, so a second one proves that the restart asked
    // again.
    QVERIFY(rig.waitCommands(Control_StartReceive_Request, 2));
}

void TstNdiTileSource::audio()
{
    QVERIFY(rig.start());
    NdiTileSource source(nullptr, nullptr);
    QSignalSpy ready(&source, &NdiTileSource::audioReady);
    const int did = 23;
    QCOMPARE(source.start(sourceDevice(did, QStringLiteral("Loud"), QStringLiteral("127.0.0.73")), 0, true),
             NdiTileSource::Started);
    // Counts this camera's play requests holding the flag. The flag is passed with its JSON
    // quotes, so "1" cannot match inside a longer number.
    const auto playRequests = [this](const QString &flag) {
        int n = 0;
        for (const NdiSocketMessage &frame : rig.commands(Control_AudioPlay_Request))
            n += frame.did == did && frame.payload.contains(flag) ? 1 : 0;
        return n;
    };
    // No playAudio() call has been made yet: this request comes from the true given to start().
    QTRY_COMPARE_WITH_TIMEOUT(playRequests(QStringLiteral("\"1\"")), 1, waitMs);

    NdiTileSource::AudioFormat format;
    // Succeeds because the receiver exists, even though its format is still unknown.
    QVERIFY(source.playAudio(did, false, &format));
    // Not known yet.
    QVERIFY(format.sampleRate <= 0);
    QTRY_COMPARE_WITH_TIMEOUT(playRequests(QStringLiteral("\"0\"")), 1, waitMs);

    // The figures travel as quoted strings and must come out of playAudio() as the integers 48000,
    // 2 and 1024.
    QVERIFY(rig.service->send(NdiCommandConnection,
                              {NdiSocketMessage(did, Control_AudioInfo_Reply,
                                                "{\"AudioNoChannel\":\"2\",\"AudioNoSample\":\"1024\","
                                                "\"AudioSampleRate\":\"48000\"}")}));
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, waitMs);
    QCOMPARE(ready.at(0).at(0).toInt(), did);
    QVERIFY(source.playAudio(did, true, &format));
    QCOMPARE(format.sampleRate, 48000);
    QCOMPARE(format.channels, 2);
    QCOMPARE(format.samples, 1024);
    // Camera 24 was never started, so there is no receiver to play.
    QVERIFY(!source.playAudio(did + 1, true, &format));
}

void TstNdiTileSource::handlerNoticesAndPlayback()
{
    QVERIFY(rig.start());
    // Declared outside the block so that it outlives the source that lends it to the handler.
    AudioDeviceManager playback;
    {
        NdiTileSource source(&playback, nullptr);
        QCOMPARE(rig.handler->audioDeviceManager(), &playback);
        QSignalSpy lists(&source, &NdiTileSource::sourceListChanged);
        QSignalSpy changes(&source, &NdiTileSource::sourceChanged);
        QSignalSpy links(&source, &NdiTileSource::linkRestored);
        // The signals are emitted on the handler directly and counted without any wait, so the
        // source has to pass them on synchronously.
        emit rig.handler->emitUpdateDeviceList();
        emit rig.handler->emitUpdateOneDevice(31, 1);
        emit rig.handler->emitNDIReconnect();
        QCOMPARE(lists.size(), 1);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0).at(0).toInt(), 31);
        QCOMPARE(changes.at(0).at(1).toInt(), 1);
        QCOMPARE(links.size(), 1);
    }
    // Taken back with the source.
    QCOMPARE(rig.handler->audioDeviceManager(), nullptr);

    // A playback another owner gave the handler meanwhile stays.
    AudioDeviceManager other;
    {
        NdiTileSource source(&playback, nullptr);
        // The source is now destroyed while the handler holds a different playback; it may take
        // back only the one it lent.
        rig.handler->setAudioDeviceManager(&other);
    }
    QCOMPARE(rig.handler->audioDeviceManager(), &other);
    // The handler lives on until cleanup(), but `other` ends with this function, so the pointer
    // must be cleared first.
    rig.handler->setAudioDeviceManager(nullptr);
}

QTEST_GUILESS_MAIN(TstNdiTileSource)
#include "tst_nditilesource.moc"
