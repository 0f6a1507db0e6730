// The lumavex program serving the NDI link to clients that speak it as Vantiro
// does: registration, groups, the device list, receiving a source into its
// segment with video notices, audio blocks, a stalled source, and dropped
// connections, a source that comes later pushed without a query, and start
// requests that name one of two sources of a host. Runs the real program
// against the stand-in runtime.
#include "LinkTestClient.h"
#include "LumavexProcessKit.h"
#include "NdiStandInKit.h"

#include <NdiMessageBody.h>
#include <NdiSegmentReader.h>

#include <QtTest>

#include <memory>
#include <vector>

using LumavexProcessKit::Lumavex;
using NdiStandInKit::source;

namespace {
const QString PtzName = QStringLiteral("BRAXEL (PTZ-ONE)");
const QString StudioName = QStringLiteral("BRAXEL (STUDIO-CAM)");
const QString StallName = QStringLiteral("BRAXEL (STALL)");
const QString SecondName = QStringLiteral("BRAXEL (SECOND)");
// The bandwidth of every start request here: the call log tells the program's
// receivers (created with it) from its connection tests' (the defaults).
constexpr int TestBandwidth = 7;

// Builds the JSON object in which a source's settings are handed to source(). QJsonObject::insert
// replaces, so a key given twice keeps its last value.
QJsonObject keys(std::initializer_list<QPair<QString, QJsonValue>> list)
{
    QJsonObject object;
    for (const auto &entry : list)
        object.insert(entry.first, entry.second);
    return object;
}

// The runtime receivers the program made for start requests, by id.
QList<int> receiverIds(const NdiStandInKit::Scenario &scenario)
{
    // The ids stand in the order of the logged calls, which the last test uses to match them to
    // its start requests. A receiver that was destroyed meanwhile stays in the list, so its size
    // counts creations and not living receivers.
    QList<int> ids;
    for (const QJsonObject &line : scenario.calls(QStringLiteral("recv_create_v3"))) {
        // The second logged value is the bandwidth. A line without one gives 0 here and is not
        // counted.
        if (line.value(QStringLiteral("values")).toArray().at(1).toInt() == TestBandwidth)
            ids << line.value(QStringLiteral("recv")).toInt();
    }
    return ids;
}

// Reads the call log anew on each call, so it can be polled until the destroy line appears.
bool receiverDestroyed(const NdiStandInKit::Scenario &scenario, int recvId)
{
    for (const QJsonObject &line : scenario.calls(QStringLiteral("recv_destroy"))) {
        if (line.value(QStringLiteral("recv")).toInt() == recvId)
            return true;
    }
    return false;
}
} // namespace

class TstLumavexLink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void registrationAnswersOnceWithTheDeviceList();
    void groupsSentBeforeRegistrationRestrictTheSearch();
    void deviceQueryIsAnsweredWithTheRequestsDid();
    void receivingFillsTheSegmentAndNotifiesAboutOnceASecond();
    void audioIsForwardedInBlocksOfTheirOwnSize();
    void stalledSourceIsReportedAndStopped();
    void droppedConnectionsAffectOnlyTheirOwnChannel();
    void newSourcesArePushedAndNamedRequestsServed();

private:
    // Declared before the program so that it is destroyed after it: the running program works with
    // the scenario's sources.
    std::unique_ptr<NdiStandInKit::Scenario> scenario;
    std::unique_ptr<Lumavex> lumavex;
};

// Writes the sources before the program starts, so that its first search can already see them.
void TstLumavexLink::init()
{
    scenario = std::make_unique<NdiStandInKit::Scenario>();
    // The tests spell these values out again: the video notice must say 1920, 1080 and 30, and an
    // audio block must hold 480 samples of 2 channels. Change them together.
    const QJsonObject ptz = keys({{QStringLiteral("width"), 1920},
                                  {QStringLiteral("height"), 1080},
                                  {QStringLiteral("fpsN"), 30},
                                  {QStringLiteral("fpsD"), 1},
                                  {QStringLiteral("samples"), 480},
                                  {QStringLiteral("channels"), 2},
                                  {QStringLiteral("rate"), 48000},
                                  {QStringLiteral("ptz"), true}});
    // Only the studio source names a group, which lets the group test tell a restricted search
    // from an open one.
    QVERIFY(scenario->writeSources(
        {source(PtzName, QStringLiteral("127.0.0.2:5961"), ptz),
         source(StudioName, QStringLiteral("127.0.0.3:5961"),
                keys({{QStringLiteral("groups"), QJsonArray{QStringLiteral("studio")}}})),
         source(StallName, QStringLiteral("127.0.0.4:5961"), keys({{QStringLiteral("stallAfterMs"), 800}})),
         source(SecondName, QStringLiteral("127.0.0.5:5961"))}));
    lumavex = std::make_unique<Lumavex>();
    QVERIFY(lumavex->startAndServe());
}

void TstLumavexLink::cleanup()
{
    // The log has to be read before the program object is reset below.
    if (QTest::currentTestFailed() && lumavex)
        qInfo().noquote() << "the end of lumavex's log:\n" + lumavex->logTail(80);
    // An exit code other than 0 fails the test even when its body passed. The check for a running
    // program covers a start that failed in init() and a test that ended while it had the program
    // stopped.
    if (lumavex && lumavex->isRunning())
        QCOMPARE(lumavex->stop(), 0);
    // The program goes first, then the scenario it was using.
    lumavex.reset();
    scenario.reset();
}

void TstLumavexLink::registrationAnswersOnceWithTheDeviceList()
{
    LinkTestClient command(NdiCommandConnection);
    QVERIFY(command.connectAndRegister(lumavex->serverPath()));
    // The answer to a registration carries a type whose name ends in Request, although it comes
    // from the server.
    QVERIFY(command.waitForCount(Control_QueryAllGroupInfo_Request, 1));
    // Whatever else was queued for this connection has arrived with the answer.
    QVERIFY(command.roundTrip());
    const QList<LinkTestClient::Frame> lists = command.framesOf(Control_QueryAllGroupInfo_Request);
    // Counted only after the round trip, so a second answer would be seen here.
    QCOMPARE(lists.size(), 1);
    QCOMPARE(lists.first().message.did, NdiNoDeviceDid);
    QVERIFY(NdiMessageBody::decodeDeviceList(lists.first().message.payload).hasList);
    // Nothing may come before this answer, not even a pushed device list.
    QCOMPARE(command.frames.first().message.type, int(Control_QueryAllGroupInfo_Request));
    for (const LinkTestClient::Frame &frame : qAsConst(command.frames))
        QVERIFY2(command.isExact(frame), qPrintable(frame.raw.toHex()));
    QVERIFY(command.readError.isEmpty());
}

void TstLumavexLink::groupsSentBeforeRegistrationRestrictTheSearch()
{
    LinkTestClient command(NdiCommandConnection);
    // Connects without registering. connectAndRegister() would send the registration first, and
    // the order under test would be lost.
    QVERIFY(command.connectTo(lumavex->serverPath()));
    // Vantiro's order: the group list first, then the registration.
    command.send(NdiNoDeviceDid, Control_GroupInfoList_Request,
                 NdiMessageBody::encodeGroupList({NDIGroupInfo{1, QStringLiteral("studio"), QString()}}));
    command.registerKind();
    QVERIFY(command.waitForCount(Control_QueryAllGroupInfo_Request, 1));
    QVERIFY(command.waitForListed({StudioName}));
    // Only the studio group is searched now.
    const QStringList listed =
        LinkTestClient::namesOf(command.framesOf(Control_QueryAllDevice_Reply).last().message.payload);
    // Looks at the latest list only; an earlier one could come from a search made before the group
    // list was handled.
    QVERIFY(!listed.contains(PtzName));
    // One finder whose second logged value is "studio" is enough. Finders made with other groups
    // may be in the log as well.
    bool studioFinder = false;
    for (const QJsonObject &line : scenario->calls(QStringLiteral("find_create_v2")))
        studioFinder |=
            line.value(QStringLiteral("values")).toArray().at(1).toString() == QLatin1String("studio");
    QVERIFY(studioFinder);
}

void TstLumavexLink::deviceQueryIsAnsweredWithTheRequestsDid()
{
    LinkTestClient command(NdiCommandConnection);
    QVERIFY(command.connectAndRegister(lumavex->serverPath()));
    // Waits for the sources first, so that the replies below have something to list.
    QVERIFY(command.waitForListed({PtzName, StallName}));
    // The lists that have come so far have the same type as the replies and would be counted with
    // them.
    command.frames.clear();

    command.send(NdiNoDeviceDid, Control_QueryAllDevice_Request, QStringLiteral("0"));
    // A second did shows that the reply takes its did from the request and not from a fixed value.
    command.send(42, Control_QueryAllDevice_Request, QStringLiteral("0"));
    QVERIFY(command.waitForCount(Control_QueryAllDevice_Reply, 2));
    const QList<LinkTestClient::Frame> replies = command.framesOf(Control_QueryAllDevice_Reply);
    QCOMPARE(replies.at(0).message.did, NdiNoDeviceDid);
    QCOMPARE(replies.at(1).message.did, 42);
    const NdiMessageBody::DeviceList list = NdiMessageBody::decodeDeviceList(replies.at(1).message.payload);
    QCOMPARE(list.cnt, list.list.size());
    QVERIFY(LinkTestClient::namesOf(replies.at(1).message.payload).contains(PtzName));
    for (const NdiDeviceRecord &record : list.list) {
        // The request's did belongs to the message alone: even in the reply to did 42 the records
        // keep -1.
        QCOMPARE(record.deviceDid, -1);
        if (record.ndiFullName == PtzName)
            QCOMPARE(record.ipAddress, QStringLiteral("127.0.0.2"));
    }
    QVERIFY(command.isExact(replies.at(1)));
}

void TstLumavexLink::receivingFillsTheSegmentAndNotifiesAboutOnceASecond()
{
    LinkTestClient command(NdiCommandConnection);
    LinkTestClient video(NdiVideoConnection);
    QVERIFY(command.connectAndRegister(lumavex->serverPath()));
    QVERIFY(video.connectAndRegister(lumavex->serverPath()));
    QVERIFY(command.waitForListed({PtzName}));

    command.send(7, Control_StartReceive_Request,
                 LinkTestClient::startBody(QStringLiteral("127.0.0.2"), TestBandwidth));
    QVERIFY(video.waitForCount(Video_Data_Notify, 1));
    // Times are taken from the arrival of the first notice, so the time the start itself takes
    // does not count.
    const qint64 firstAt = video.frames.first().atMs;
    QVERIFY(video.waitForCount(Video_Data_Notify, 3, 20000));
    // The division drops the rest: three notices in 2100 ms are checked against 2100 / 1000 + 2 =
    // 4. A notice for each frame at 30 frames per second would make about 63 and fail.
    const qint64 span = video.frames.last().atMs - firstAt;
    // About once a second: never more than one a second plus slack.
    QVERIFY2(
        video.countOf(Video_Data_Notify) <= span / 1000 + 2,
        qPrintable(QStringLiteral("%1 notices in %2 ms").arg(video.countOf(Video_Data_Notify)).arg(span)));

    for (const LinkTestClient::Frame &frame : qAsConst(video.frames)) {
        QCOMPARE(frame.message.type, int(Video_Data_Notify));
        QCOMPARE(frame.message.did, 7);
        QCOMPARE(frame.message.payload,
                 QStringLiteral("{\"FPS\":\"30\",\"Height\":\"1080\",\"Width\":\"1920\"}"));
        // The payload compared above is the same 43 characters in every notice, so the whole frame
        // has one fixed size.
        QCOMPARE(frame.raw.size(), 110);
        QVERIFY(video.isExact(frame));
    }

    // The pixels are in the segment of did 7, keyed in Lumavex's runtime folder.
    const NdiStandInKit::ScopedRuntimeDir runtime(lumavex->runtimeDir());
    // Made while the folder set above is in force, since the segment's key is looked up there;
    // with the test's own runtime folder the reader would look for another segment.
    NdiSegmentReader reader(7);
    std::vector<uchar> pixels(size_t(NdiSharedFrameHeader::frameBytes(1920, 1080)));
    const NdiSegmentReader::Result read = reader.read(-1, pixels.data(), qint64(pixels.size()));
    QCOMPARE(int(read.status), int(NdiSegmentReader::Copied));
    QCOMPARE(read.header.width, 1920);
    QCOMPARE(read.header.height, 1080);
    QCOMPARE(read.header.fps, 30);
    // The stamp is read out of the copied pixels, so this checks the picture itself and not only
    // the header.
    QVERIFY(NdiStandInKit::stampOf(pixels.data()).captureNs > 0);
    // Nothing of the video went to the command connection.
    QCOMPARE(command.countOf(Video_Data_Notify), 0);
}

void TstLumavexLink::audioIsForwardedInBlocksOfTheirOwnSize()
{
    LinkTestClient command(NdiCommandConnection);
    LinkTestClient audio(NdiAudioConnection);
    QVERIFY(command.connectAndRegister(lumavex->serverPath()));
    // Registered before the start, so that the first blocks find their connection.
    QVERIFY(audio.connectAndRegister(lumavex->serverPath()));
    QVERIFY(command.waitForListed({PtzName}));
    command.send(7, Control_StartReceive_Request,
                 LinkTestClient::startBody(QStringLiteral("127.0.0.2"), TestBandwidth));
    command.send(7, Control_AudioPlay_Request, NdiMessageBody::encodeAudioPlay(1));

    // The format first, then the blocks.
    QVERIFY(command.waitFor([&] {
        // Replies with an empty payload are passed over: that is how a did without a receiver is
        // answered, and it says nothing about the format.
        for (const LinkTestClient::Frame &frame : command.framesOf(Control_AudioInfo_Reply, 7)) {
            if (!frame.message.payload.isEmpty())
                return true;
        }
        return false;
    }));
    QVERIFY(audio.waitForCount(Audio_Data_Notify, 5));
    for (const LinkTestClient::Frame &frame : qAsConst(audio.frames)) {
        QCOMPARE(frame.message.type, int(Audio_Data_Notify));
        QCOMPARE(frame.message.did, 7);
        // The payload's text announces the number of sample bytes that follow, and it must match
        // what came.
        QCOMPARE(NdiMessageBody::decodeAudioData(frame.message.payload), frame.message.samples.size());
        // 480 samples times 2 channels times 2 bytes make 1920 bytes.
        QCOMPARE(frame.message.samples.size(), 480 * 2 * 2);
        // 1920 bytes of samples leave 88 for everything else in the frame.
        QCOMPARE(frame.raw.size(), 2008);
        // The audio connection's magic is the counted UTF-16 text.
        QCOMPARE(frame.raw.left(4), QByteArray::fromHex("0000000e"));
        QVERIFY(audio.isExact(frame));
    }
    QVERIFY(audio.readError.isEmpty());

    // Type 22: the receiver's format; a did without receiver gets the empty payload.
    command.frames.clear();
    // The frames were cleared first, so the reply read for did 7 below answers this request and is
    // not the one that announced the format.
    command.send(7, Control_AudioInfo_Request, QStringLiteral("0"));
    command.send(99, Control_AudioInfo_Request, QStringLiteral("0"));
    // Did 99 was asked last, so once its reply is here the one for did 7 should be too, as answers
    // come in the order of the requests.
    QVERIFY(command.waitFor([&] { return command.countOf(Control_AudioInfo_Reply, 99) >= 1; }));
    QVERIFY(command.roundTrip());
    const NdiMessageBody::AudioInfo info =
        NdiMessageBody::decodeAudioInfo(command.framesOf(Control_AudioInfo_Reply, 7).first().message.payload);
    QCOMPARE(info.audioNoSample, 480);
    QCOMPARE(info.audioNoChannel, 2);
    QCOMPARE(info.audioSampleRate, 48000);
    QCOMPARE(command.framesOf(Control_AudioInfo_Reply, 99).size(), 1);
    // QString compares a null and an empty string as equal, so either would pass.
    QCOMPARE(command.framesOf(Control_AudioInfo_Reply, 99).first().message.payload, QString());

    // Switched off: the blocks stop.
    command.send(7, Control_AudioPlay_Request, NdiMessageBody::encodeAudioPlay(0));
    QVERIFY(command.roundTrip(31338));
    // The round trip covers the command connection only. Blocks already under way on the audio
    // connection get this time to arrive before the count is taken.
    QTest::qWait(300);
    const int after = audio.countOf(Audio_Data_Notify);
    // A block lasts 480 / 48000 s, or 10 ms, so a stream still switched on would add about 50
    // blocks in this time.
    QTest::qWait(500);
    QCOMPARE(audio.countOf(Audio_Data_Notify), after);
}

void TstLumavexLink::stalledSourceIsReportedAndStopped()
{
    LinkTestClient command(NdiCommandConnection);
    QVERIFY(command.connectAndRegister(lumavex->serverPath()));
    QVERIFY(command.waitForListed({StallName}));
    command.send(9, Control_StartReceive_Request,
                 LinkTestClient::startBody(QStringLiteral("127.0.0.4"), TestBandwidth));
    // The notice comes on the command connection; no video connection is needed for it.
    QVERIFY(command.waitForCount(Control_NDIError_Notify, 1));
    const LinkTestClient::Frame failure = command.framesOf(Control_NDIError_Notify).first();
    QCOMPARE(failure.message.did, 9);
    QCOMPARE(failure.message.payload, QStringLiteral("{\"NDIErrorCode\":\"1\"}"));
    QVERIFY(command.isExact(failure));

    // Stopped: its runtime receiver goes once its loop has ended, and no
    // further notice follows for the same stall.
    QCOMPARE(receiverIds(*scenario).size(), 1);
    const int recv = receiverIds(*scenario).first();
    // Polled, because the notice may come before the receiver's loop has ended.
    QTRY_VERIFY_WITH_TIMEOUT(receiverDestroyed(*scenario, recv), 10000);
    QVERIFY(command.roundTrip());
    QCOMPARE(command.countOf(Control_NDIError_Notify), 1);

    // Vantiro may start it again.
    command.send(9, Control_StartReceive_Request,
                 LinkTestClient::startBody(QStringLiteral("127.0.0.4"), TestBandwidth));
    // The first receiver still counts although it is destroyed, so 2 means one new receiver.
    QTRY_COMPARE_WITH_TIMEOUT(receiverIds(*scenario).size(), 2, 10000);
}

void TstLumavexLink::droppedConnectionsAffectOnlyTheirOwnChannel()
{
    // Held by pointers because both clients are dropped and replaced during the test.
    auto command = std::make_unique<LinkTestClient>(NdiCommandConnection);
    auto video = std::make_unique<LinkTestClient>(NdiVideoConnection);
    QVERIFY(command->connectAndRegister(lumavex->serverPath()));
    QVERIFY(video->connectAndRegister(lumavex->serverPath()));
    QVERIFY(command->waitForListed({PtzName, SecondName}));
    command->send(7, Control_StartReceive_Request,
                  LinkTestClient::startBody(QStringLiteral("127.0.0.2"), TestBandwidth));
    command->send(8, Control_StartReceive_Request,
                  LinkTestClient::startBody(QStringLiteral("127.0.0.5"), TestBandwidth));
    QVERIFY(video->waitForCount(Video_Data_Notify, 1));
    // The first notice may belong to either did. Without this wait the list taken next could lack
    // a receiver, and the checks below would pass over it.
    QTRY_COMPARE_WITH_TIMEOUT(receiverIds(*scenario).size(), 2, 10000);
    const QList<int> receivers = receiverIds(*scenario);

    // The command connection drops: receivers and video notices go on.
    command->close();
    command.reset();
    // Only once the program has noticed the drop do further notices prove anything.
    QVERIFY(lumavex->waitForLog(QStringLiteral("(command) dropped")));
    const int notices = video->countOf(Video_Data_Notify);
    // Two more and not one, as one could have been on its way when the connection dropped.
    QVERIFY(video->waitForCount(Video_Data_Notify, notices + 2, 20000));
    for (int recv : receivers)
        QVERIFY(!receiverDestroyed(*scenario, recv));

    // A new command connection is served again.
    command = std::make_unique<LinkTestClient>(NdiCommandConnection);
    QVERIFY(command->connectAndRegister(lumavex->serverPath()));
    QVERIFY(command->waitForCount(Control_QueryAllGroupInfo_Request, 1));
    QVERIFY(command->roundTrip());

    // The video connection drops: every receiver is stopped and destroyed;
    // the command connection stays served.
    video->close();
    // Both receivers must go, though nobody sent a stop request for them.
    for (int recv : receivers)
        QTRY_VERIFY_WITH_TIMEOUT(receiverDestroyed(*scenario, recv), 10000);
    QVERIFY(command->roundTrip(31339));
    QVERIFY(command->isConnected());

    // A video connection that comes back gets the notices of new receivers.
    video = std::make_unique<LinkTestClient>(NdiVideoConnection);
    // The new client starts with no frames and the old receivers are gone, so the notice awaited
    // below can only come from the receiver started next.
    QVERIFY(video->connectAndRegister(lumavex->serverPath()));
    command->send(7, Control_StartReceive_Request,
                  LinkTestClient::startBody(QStringLiteral("127.0.0.2"), TestBandwidth));
    QVERIFY(video->waitForCount(Video_Data_Notify, 1));
}

void TstLumavexLink::newSourcesArePushedAndNamedRequestsServed()
{
    // Ends the program that init() started, since this test needs other sources and other timeouts
    // from the start.
    QCOMPARE(lumavex->stop(), 0);
    lumavex.reset();
    // Two sources of one host, and one that comes after 1.5 s; no search tick
    // for an hour, so only the finder's own report lists the late one.
    const QString one = QStringLiteral("HOST (ONE)");
    const QString two = QStringLiteral("HOST (TWO)");
    const QString late = QStringLiteral("LATE (CAM)");
    QVERIFY(
        scenario->writeSources({source(one, QStringLiteral("127.0.0.6:5961")),
                                source(two, QStringLiteral("127.0.0.6:5962"), keys({{"width", 32}})),
                                source(late, QStringLiteral("127.0.0.7:5961"), keys({{"appearMs", 1500}}))}));
    LumavexProcessKit::Options options;
    // The times are in milliseconds: 3600000 is the hour without a search tick.
    options.timeouts = QStringLiteral("search=3600000,findWait=50,capture=500,check=1500,checkPoll=100");
    lumavex = std::make_unique<Lumavex>();
    QVERIFY(lumavex->startAndServe(options));

    LinkTestClient command(NdiCommandConnection);
    QVERIFY(command.connectAndRegister(lumavex->serverPath()));
    // Never asked (type 4): the list comes when the sources change.
    const auto pushedNames = [&] {
        // Only lists with no did count as pushed. The last one is taken, as each push replaces the
        // one before; before the first push the names are empty.
        const QList<LinkTestClient::Frame> pushed =
            command.framesOf(Control_QueryAllDevice_Reply, NdiNoDeviceDid);
        return pushed.isEmpty() ? QStringList() : LinkTestClient::namesOf(pushed.last().message.payload);
    };
    QVERIFY(command.waitFor([&] { return pushedNames().contains(late); }, 20000));
    // The list that brings the late source still has the earlier ones: a push is the full list,
    // not only what changed.
    QVERIFY(pushedNames().contains(one) && pushedNames().contains(two));
    for (const LinkTestClient::Frame &frame : command.framesOf(Control_QueryAllDevice_Reply))
        QVERIFY(command.isExact(frame));

    // Each did its own source of the host; an address alone takes the first.
    const auto start = [&](int did, const QString &name) {
        // An empty name leaves the address as the only thing to go by.
        NdiMessageBody::StartReceive body;
        body.ipAddress = QStringLiteral("127.0.0.6");
        body.bandwidth = TestBandwidth;
        body.ndiFullName = name;
        command.send(did, Control_StartReceive_Request, NdiMessageBody::encodeStartReceive(body));
    };
    // The second source is asked for first. A program that went by the address alone would connect
    // did 11 to HOST (ONE), and the check below would fail.
    start(11, two);
    start(12, one);
    start(13, QString());
    QVERIFY(command.waitFor([&] { return receiverIds(*scenario).size() == 3; }, 20000));
    // Maps each runtime receiver to the source name it was last connected to. Receivers of the
    // connection tests get in too, but the ids looked up below leave them out.
    QMap<int, QString> connected;
    for (const QJsonObject &line : scenario->calls(QStringLiteral("recv_connect")))
        connected.insert(line.value(QStringLiteral("recv")).toInt(),
                         line.value(QStringLiteral("values")).toArray().at(0).toString());
    const QList<int> ids = receiverIds(*scenario);
    // The ids are in the order of creation, so positions 0, 1 and 2 stand for dids 11, 12 and 13,
    // provided the requests are served in the order sent.
    QCOMPARE(connected.value(ids.at(0)), two);
    QCOMPARE(connected.value(ids.at(1)), one);
    // Dids 12 and 13 receive the same source through two receivers of their own.
    QCOMPARE(connected.value(ids.at(2)), one);
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TstLumavexLink)
#include "tst_lumavexlink.moc"
