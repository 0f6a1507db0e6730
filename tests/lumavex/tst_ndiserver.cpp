// Lumavex's link server in-process, against the stand-in runtime and real
// local sockets: notices for a channel that is down, notices and failures of
// receivers that are no longer the did's, connections given back when they
// drop, and the bounded send queues of a connection.
#include "LinkTestClient.h"
#include "NdiEngineKit.h"
#include "NdiStandInKit.h"
#include "TestLogCapture.h"

#include <NDILocalSocket.h>
#include <NDIServer.h>
#include <NdiMessageBody.h>
#include <Util.h>

#include <QPointer>
#include <QtTest>

#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const QString SourceName = QStringLiteral("BRAXEL (PTZ-ONE)");
constexpr int Samples = 480;
constexpr int Channels = 2;

// Height and frame rate are the same in every notice, so tests tell two notices apart by did and
// width only.
NdiSocketMessage notice(int did, int width)
{
    NdiMessageBody::VideoNotify body;
    body.width = width;
    body.height = 48;
    body.fps = 25;
    return NdiSocketMessage(did, Video_Data_Notify, NdiMessageBody::encodeVideoNotify(body));
}

// By default a block is 480 samples × 2 channels × 2 bytes = 1920 bytes. The announced length and
// the sample bytes come from the same argument, so they agree. The filler byte is the did cut to
// 0..127 (did 249 gives 121).
NdiSocketMessage audioFrame(int did, int bytes = Samples * Channels * 2)
{
    return NdiSocketMessage(did, Audio_Data_Notify, NdiMessageBody::encodeAudioData(bytes),
                            QByteArray(bytes, char(did & 0x7F)));
}
} // namespace

class TstNdiServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void videoNoticeDueBeforeRegistrationIsDropped();
    void noticesOfAReceiverThatIsNotTheDidsSendNothing();
    void failureQueuedByAStoppedReceiverKeepsTheNewOne();
    void droppedConnectionsAreGivenBack();
    void audioQueueKeepsTheNewestBlocks();
    void videoQueueKeepsTheNewestNoticePerDid();
    void closingSocketTakesNothing();
    void peerThatStopsReadingCostsBoundedMemory();

private:
    bool startServer();
    // Starts did 7 on the source and waits for its first frames.
    NDIObj *startReceiver();

    // The scenario and runtime live for the whole run, the server and log capture for one test.
    // Members are destroyed in reverse order, so a server that is left over still goes before the
    // runtime it points to.
    std::unique_ptr<NdiStandInKit::Scenario> scenario;
    std::unique_ptr<NdiRuntime> runtime;
    std::unique_ptr<NDIServer> server;
    std::unique_ptr<TestLogCapture> logs;
};

void TstNdiServer::initTestCase()
{
    scenario = std::make_unique<NdiStandInKit::Scenario>();
    // The scenario is written before the runtime below is made, so the one source is in place when
    // the library loads.
    QVERIFY(scenario->writeSources({NdiStandInKit::source(
        SourceName, QStringLiteral("127.0.0.2:5961"),
        QJsonObject{{QStringLiteral("samples"), Samples}, {QStringLiteral("channels"), Channels}})}));
    runtime = std::make_unique<NdiRuntime>(NdiStandInKit::libraryPath(5));
    QVERIFY(runtime->isLoaded());
}

void TstNdiServer::init()
{
    Util::resetForTests();
    // A new capture for each test starts the log counts at zero; droppedConnectionsAreGivenBack
    // compares them with exact numbers.
    logs = std::make_unique<TestLogCapture>();
}

void TstNdiServer::cleanup()
{
    if (server) {
        server->stopServer();
        // The server has to end before it is deleted. If it has not within 20 s, QVERIFY returns
        // from here and the resets below are not reached.
        QVERIFY(server->wait(20000));
        server.reset();
    }
    logs.reset();
}

bool TstNdiServer::startServer()
{
    server = std::make_unique<NDIServer>(NdiEngineKit::quickTiming(), runtime.get());
    server->start();
    // qWaitFor runs the event loop while it polls. On a timeout it gives false, and the server
    // object stays for cleanup() to stop.
    return QTest::qWaitFor([&] { return server->isListening(); }, 10000);
}

// Gives nullptr when the source is not found, when did 7 gets no receiver, or when no picture size
// arrives, each wait being limited to 10 s. The callers do not delete the receiver; stopReceive()
// or the server's shutdown ends it.
NDIObj *TstNdiServer::startReceiver()
{
    NDIServiceHandler *engine = server->engine();
    // The index is -1 until a search pass has listed the source. Asking earlier would leave did 7
    // with a waiting receiver instead of one that starts at once.
    if (!QTest::qWaitFor([&] { return engine->getNDIIndexByIp(QStringLiteral("127.0.0.2")) >= 0; }, 10000))
        return nullptr;
    engine->handleStartReceive(7, QStringLiteral("127.0.0.2"), NdiEngineKit::TestBandwidth);
    NDIObj *receiver = engine->getNDIObjLocked(7);
    if (!receiver || !QTest::qWaitFor([&] { return receiver->getWidth() > 0; }, 10000))
        return nullptr;
    return receiver;
}

void TstNdiServer::videoNoticeDueBeforeRegistrationIsDropped()
{
    QVERIFY(startServer());
    LinkTestClient video(NdiVideoConnection);
    QVERIFY(video.connectTo(server->listenPath()));
    // Being connected is not enough: the channel counts as down until the client has registered
    // its kind.
    QVERIFY(server->isVideoDown());
    server->sendVideoMessage(notice(1, 64));

    video.registerKind();
    QTRY_VERIFY_WITH_TIMEOUT(!server->isVideoDown(), 10000);
    server->sendVideoMessage(notice(2, 64));
    QVERIFY(video.waitForCount(Video_Data_Notify, 1));
    // A held back notice for did 1 would come in this time. One frame in all, for did 2, shows
    // that the early notice was dropped and not queued until registration.
    QTest::qWait(200);
    QCOMPARE(video.frames.size(), 1);
    QCOMPARE(video.frames.first().message.did, 2);
    QVERIFY(video.isExact(video.frames.first()));
}

// The handlers take a did and a receiver's serial number, and send only if that did's present
// receiver has that number. The test varies one of the two at a time, then passes the matching
// pair.
void TstNdiServer::noticesOfAReceiverThatIsNotTheDidsSendNothing()
{
    QVERIFY(startServer());
    LinkTestClient video(NdiVideoConnection);
    LinkTestClient audio(NdiAudioConnection);
    QVERIFY(video.connectAndRegister(server->listenPath()));
    QVERIFY(audio.connectAndRegister(server->listenPath()));
    QTRY_VERIFY_WITH_TIMEOUT(!server->isVideoDown() && !server->isAudioDown(), 10000);
    // Only the calls below send anything.
    NDIServiceHandler *engine = server->engine();
    // With a null slot, disconnect() cuts this signal from the server whatever slot it was bound
    // to. Otherwise the receiver's own frames would send notices and the exact counts below would
    // mean nothing.
    QObject::disconnect(engine, &NDIServiceHandler::emitGetVideoData, server.get(), nullptr);
    QObject::disconnect(engine, &NDIServiceHandler::emitGetAudioData, server.get(), nullptr);
    NDIObj *receiver = startReceiver();
    QVERIFY(receiver);
    engine->handleAudioPlayControl(7, true);
    int sampleCount = 0, channelCount = 0, rate = 0;
    // A sample count above 0 shows that a block has come in, so the audio call for the right
    // receiver further down has something to send.
    QTRY_VERIFY_WITH_TIMEOUT(receiver->getAudioFormat(&sampleCount, &channelCount, &rate) && sampleCount > 0,
                             10000);

    // Another serial number (a receiver the did had before), or a did without receiver.
    server->handleGetVideoData(7, receiver->getUid() + 1);
    server->handleGetVideoData(8, receiver->getUid());
    server->handleGetAudioData(7, receiver->getUid() + 1);
    server->handleGetAudioData(8, receiver->getUid());
    QTest::qWait(200);
    QCOMPARE(video.frames.size(), 0);
    QCOMPARE(audio.frames.size(), 0);
    // The did's own receiver.
    server->handleGetVideoData(7, receiver->getUid());
    QVERIFY(video.waitForCount(Video_Data_Notify, 1));
    server->handleGetAudioData(7, receiver->getUid());
    QVERIFY(audio.waitForCount(Audio_Data_Notify, 1));
    QCOMPARE(video.frames.size(), 1);
    // The exact text is fixed here: numbers go out as JSON strings, with the keys in alphabetical
    // order.
    QCOMPARE(video.frames.first().message.payload,
             QStringLiteral("{\"FPS\":\"100\",\"Height\":\"48\",\"Width\":\"64\"}"));
    // Each block with its own size.
    for (const LinkTestClient::Frame &frame : qAsConst(audio.frames)) {
        QCOMPARE(frame.message.did, 7);
        QCOMPARE(NdiMessageBody::decodeAudioData(frame.message.payload), frame.message.samples.size());
        QCOMPARE(frame.message.samples.size(), Samples * Channels * 2);
        QVERIFY(audio.isExact(frame));
    }

    // A stopped receiver announces nothing any more.
    const int uid = receiver->getUid();
    engine->stopReceive(7);
    server->handleGetVideoData(7, uid);
    QTest::qWait(200);
    QCOMPARE(video.frames.size(), 1);
}

void TstNdiServer::failureQueuedByAStoppedReceiverKeepsTheNewOne()
{
    QVERIFY(startServer());
    LinkTestClient command(NdiCommandConnection);
    QVERIFY(command.connectAndRegister(server->listenPath()));
    // Registering a command connection makes the server ask for the groups. Waiting for that
    // request gets it out of the way before failures are counted.
    QVERIFY(command.waitForCount(Control_QueryAllGroupInfo_Request, 1));
    NDIServiceHandler *engine = server->engine();
    const QPointer<NDIObj> old = startReceiver();
    QVERIFY(old);
    engine->stopReceive(7);
    engine->handleStartReceive(7, QStringLiteral("127.0.0.2"), NdiEngineKit::TestBandwidth);
    const QPointer<NDIObj> fresh = engine->getNDIObjLocked(7);
    // No event loop runs between the stop and this line, and the stopped receiver still exists
    // next to the new one. That is the state in which a late failure can arrive under a did that
    // is in use again.
    QVERIFY(old && fresh && old != fresh);

    // The old receiver's failure, reported after it was stopped.
    emit old->emitRunFailEvent(7, 1);
    // The round trip gives the server time to handle the failure and the client time to receive a
    // notice, so the count of 0 below says that none was sent.
    QVERIFY(command.roundTrip());
    QCOMPARE(engine->getNDIObjLocked(7), fresh.data());
    QCOMPARE(command.countOf(Control_NDIError_Notify), 0);
    QVERIFY(logs->contains(QStringLiteral("code 1 of a stopped receiver dropped")));

    // The new receiver's own failure stops it and is reported.
    emit fresh->emitRunFailEvent(7, 3);
    QVERIFY(command.waitForCount(Control_NDIError_Notify, 1));
    const LinkTestClient::Frame failure = command.framesOf(Control_NDIError_Notify).first();
    QCOMPARE(failure.message.did, 7);
    QCOMPARE(failure.message.payload, QStringLiteral("{\"NDIErrorCode\":\"3\"}"));
    QVERIFY(!engine->containsDid(7));
}

void TstNdiServer::droppedConnectionsAreGivenBack()
{
    QVERIFY(startServer());
    for (int i = 0; i < 5; ++i) {
        // Clients alternate between command (i = 0, 2, 4) and video (i = 1, 3), one at a time.
        // After i = 2 the log must show three registrations and three releases.
        LinkTestClient client(i % 2 ? NdiVideoConnection : NdiCommandConnection);
        QVERIFY(client.connectAndRegister(server->listenPath()));
        // Closing earlier could end the connection before the server has read its kind.
        QTRY_VERIFY_WITH_TIMEOUT(logs->count(QStringLiteral("registered as the")) == i + 1, 10000);
        client.close();
        // The connection's thread is stopped and its socket deleted.
        QTRY_COMPARE_WITH_TIMEOUT(
            logs->count(QStringLiteral("NDILocalServer::releaseConnection ; connection")), i + 1, 10000);
    }
    QVERIFY(server->isCommandDown());
    QVERIFY(server->isVideoDown());
    // Served as before.
    LinkTestClient command(NdiCommandConnection);
    QVERIFY(command.connectAndRegister(server->listenPath()));
    QVERIFY(command.roundTrip());
}

void TstNdiServer::audioQueueKeepsTheNewestBlocks()
{
    // The socket has no descriptor, so nothing leaves the queue. Of 250 blocks the oldest 50 go
    // (dids 0 to 49) and 200 stay; enqueueAudio() still gives true when it drops an old block for
    // the new one.
    NDILocalSocket socket(0);
    for (int did = 0; did < 250; ++did)
        QVERIFY(socket.enqueueAudio(audioFrame(did)));
    QCOMPARE(socket.audioQueueSize(), NDILocalSocket::MaxAudioBlocks);
    QCOMPARE(socket.droppedAudioBlocks(), 50);
    const QList<NdiSocketMessage> queued = socket.audioQueueCopy();
    QCOMPARE(queued.first().did, 50);
    QCOMPARE(queued.last().did, 249);
}

void TstNdiServer::videoQueueKeepsTheNewestNoticePerDid()
{
    NDILocalSocket socket(0);
    socket.enqueueVideo(notice(1, 10));
    socket.enqueueVideo(notice(2, 20));
    socket.enqueueVideo(NdiSocketMessage(1, Control_VideoInfo_Reply, QStringLiteral("a")));
    socket.enqueueVideo(notice(1, 30));
    socket.enqueueVideo(NdiSocketMessage(1, Control_VideoInfo_Reply, QStringLiteral("b")));
    // Five messages leave four: the notice of width 30 takes the place of did 1's older one at the
    // front instead of joining the end. Replies are not merged, even for the same did.
    const QList<NdiSocketMessage> queued = socket.videoQueueCopy();
    QCOMPARE(queued.size(), 4);
    QCOMPARE(queued.at(0), notice(1, 30));
    QCOMPARE(queued.at(1), notice(2, 20));
    QCOMPARE(queued.at(2).payload, QStringLiteral("a"));
    QCOMPARE(queued.at(3).payload, QStringLiteral("b"));
}

void TstNdiServer::closingSocketTakesNothing()
{
    NDILocalSocket socket(0);
    // Once closing is set, each of the three queues refuses with false and stays empty.
    socket.setClosing();
    QVERIFY(!socket.enqueueCmd(NdiSocketMessage(1, Control_App_Quit)));
    QVERIFY(!socket.enqueueVideo(notice(1, 10)));
    QVERIFY(!socket.enqueueAudio(audioFrame(1)));
    QCOMPARE(socket.cmdQueueSize() + socket.videoQueueSize() + socket.audioQueueSize(), 0);
}

void TstNdiServer::peerThatStopsReadingCostsBoundedMemory()
{
    int fds[2];
    // A socket pair stands in for server and client. Each end belongs to the QLocalSocket that
    // later adopts it, which also closes it.
    QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    NDILocalSocket socket(0);
    QVERIFY(socket.setSocketDescriptor(fds[0]));
    // The peer's end stays a bare descriptor for now: nothing reads it.

    // Far more than the socket and the kernel hold while the peer reads nothing.
    constexpr int Blocks = 2000;
    // 2000 blocks of 1920 bytes are 3,840,000 bytes of samples. Events run after every hundredth
    // block so that the socket can write in between.
    for (int i = 0; i < Blocks; ++i) {
        QVERIFY(socket.enqueueAudio(audioFrame(i)));
        if (i % 100 == 0)
            QCoreApplication::processEvents();
    }
    QTest::qWait(300);
    // The margin of 4096 leaves room for one frame of 1920 sample bytes plus its text that was
    // begun just under the mark.
    QVERIFY2(socket.bytesToWrite() < NDILocalSocket::WriteHighWater + 4096,
             qPrintable(QString::number(socket.bytesToWrite())));
    QVERIFY(socket.audioQueueSize() <= NDILocalSocket::MaxAudioBlocks);
    QVERIFY(socket.droppedAudioBlocks() > 0);

    // The peer reads again: whole frames, oldest first, up to the newest block.
    QLocalSocket peer;
    // The peer is adopted only now, since a QLocalSocket reads into its own buffer as soon as
    // events run and would have emptied the kernel's.
    QVERIFY(peer.setSocketDescriptor(fds[1]));
    NdiFrameReader reader(true);
    QList<int> dids;
    QString error;
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Each poll takes all whole frames that are there. A malformed one ends the wait at
            // once instead of after 20 s; otherwise it ends at did 1999, and an incomplete frame
            // means polling again.
            for (;;) {
                NdiSocketMessage message;
                const NdiFrameReader::Status status = reader.read(&peer, &message, &error);
                if (status != NdiFrameReader::Frame)
                    return status == NdiFrameReader::Malformed ||
                           (!dids.isEmpty() && dids.last() == Blocks - 1);
                dids << message.did;
            }
        },
        20000));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(dids.last(), Blocks - 1);
    // Each block was either received or counted as dropped, so the two add up to 2000 and none is
    // lost unnoticed.
    QCOMPARE(dids.size() + socket.droppedAudioBlocks(), Blocks);
    QVERIFY(std::is_sorted(dids.begin(), dids.end()));
}

QTEST_GUILESS_MAIN(TstNdiServer)
#include "tst_ndiserver.moc"
