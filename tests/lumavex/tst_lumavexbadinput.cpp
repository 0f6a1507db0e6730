// The lumavex program given awkward and bad input on its link: frames in
// pieces and in bursts, frames that cannot be frames, unusual registrations,
// unknown types and values that must change nothing. Each frame is dispatched
// once, in order, and a bad connection never harms the others.
#include "LinkTestClient.h"
#include "LumavexProcessKit.h"
#include "NdiStandInKit.h"

#include <NdiMessageBody.h>

#include <QtEndian>
#include <QtTest>

#include <memory>

using LumavexProcessKit::Lumavex;

namespace {
const QString PtzName = QStringLiteral("BRAXEL (PTZ-ONE)");
constexpr int TestBandwidth = 7;

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The 12 bytes of Vantiro's magic, did and type: the head of a frame.
QByteArray frameHead(int did, int type)
{
    return be32(8) + QByteArray("Vantiro", 8) + be32(quint32(did)) + be32(quint32(type));
}

QByteArray queryFrame(int did)
{
    return LinkTestClient::encode(NdiSocketMessage(did, Control_QueryAllDevice_Request, QStringLiteral("0")));
}

// The dids of the replies to queries; a list the program sends by itself when
// its sources change carries 9999 and is not a reply.
QList<int> replyDids(const LinkTestClient &client)
{
    QList<int> dids;
    for (const LinkTestClient::Frame &frame : client.framesOf(Control_QueryAllDevice_Reply)) {
        if (frame.message.did != NdiNoDeviceDid)
            dids << frame.message.did;
    }
    return dids;
}

// The values of the call log's lines of one call, as text.
QStringList callValues(const NdiStandInKit::Scenario &scenario, const QString &call)
{
    QStringList lines;
    for (const QJsonObject &line : scenario.calls(call)) {
        QStringList values;
        for (const QJsonValue &value : line.value(QStringLiteral("values")).toArray())
            values << (value.isString() ? value.toString() : QString::number(value.toDouble(), 'g', 9));
        lines << values.join(QLatin1Char(' '));
    }
    return lines;
}
} // namespace

class TstLumavexBadInput : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void framesInPiecesAndBurstsAreEachDispatchedOnceInOrder_data();
    void framesInPiecesAndBurstsAreEachDispatchedOnceInOrder();
    void malformedFrameClosesOnlyItsConnection_data();
    void malformedFrameClosesOnlyItsConnection();
    void typeZeroWithAnyOtherDidRegistersTheCommandConnection_data();
    void typeZeroWithAnyOtherDidRegistersTheCommandConnection();
    void unknownTypesAndPresetActionTwoChangeNothing();
    void groupCountDisagreeingWithTheListTakesTheList_data();
    void groupCountDisagreeingWithTheListTakesTheList();
    void panDirectionAsJsonNumberReadsZero();

private:
    // Registers the command connection and starts receiving the PTZ source as did 7.
    bool startReceiving(LinkTestClient &command);

    std::unique_ptr<NdiStandInKit::Scenario> scenario;
    std::unique_ptr<Lumavex> lumavex;
};

void TstLumavexBadInput::init()
{
    scenario = std::make_unique<NdiStandInKit::Scenario>();
    QVERIFY(scenario->writeSources({NdiStandInKit::source(PtzName, QStringLiteral("127.0.0.2:5961"),
                                                          QJsonObject{{QStringLiteral("ptz"), true}})}));
    lumavex = std::make_unique<Lumavex>();
    QVERIFY(lumavex->startAndServe());
}

void TstLumavexBadInput::cleanup()
{
    if (QTest::currentTestFailed() && lumavex)
        qInfo().noquote() << "the end of lumavex's log:\n" + lumavex->logTail(80);
    if (lumavex && lumavex->isRunning())
        QCOMPARE(lumavex->stop(), 0);
    lumavex.reset();
    scenario.reset();
}

bool TstLumavexBadInput::startReceiving(LinkTestClient &command)
{
    if (!command.connectAndRegister(lumavex->serverPath()))
        return false;
    // The source is listed: the start request creates the receiver at once.
    const bool listed = command.waitFor([&] {
        const int did = 6000 + command.frames.size();
        return command.roundTrip(did) &&
               command.framesOf(Control_QueryAllDevice_Reply, did).last().message.payload.contains(PtzName);
    });
    if (!listed)
        return false;
    NdiMessageBody::StartReceive body;
    body.ipAddress = QStringLiteral("127.0.0.2");
    body.bandwidth = TestBandwidth;
    command.send(7, Control_StartReceive_Request, NdiMessageBody::encodeStartReceive(body));
    return QTest::qWaitFor([&] { return !scenario->calls(QStringLiteral("recv_connect")).isEmpty(); }, 10000);
}

void TstLumavexBadInput::framesInPiecesAndBurstsAreEachDispatchedOnceInOrder_data()
{
    QTest::addColumn<int>("chunk");
    QTest::newRow("byte by byte") << 1;
    QTest::newRow("pieces across frame ends") << 7;
    QTest::newRow("all in one write") << 0;
}

void TstLumavexBadInput::framesInPiecesAndBurstsAreEachDispatchedOnceInOrder()
{
    QFETCH(int, chunk);
    LinkTestClient command(NdiCommandConnection);
    QVERIFY(command.connectAndRegister(lumavex->serverPath()));
    QVERIFY(command.waitForCount(Control_QueryAllGroupInfo_Request, 1));

    QByteArray bytes;
    for (int did = 101; did <= 104; ++did)
        bytes += queryFrame(did);
    if (chunk == 1) {
        command.sendByteByByte(bytes);
    } else if (chunk > 1) {
        for (int at = 0; at < bytes.size(); at += chunk) {
            command.sendRaw(bytes.mid(at, chunk));
            QTest::qWait(5);
        }
    } else {
        command.sendRaw(bytes);
    }
    QVERIFY(command.roundTrip(105));
    QCOMPARE(replyDids(command), (QList<int>{101, 102, 103, 104, 105}));
    QVERIFY(command.isConnected());
}

void TstLumavexBadInput::malformedFrameClosesOnlyItsConnection_data()
{
    QTest::addColumn<QByteArray>("bad");
    QTest::newRow("payload count over the limit")
        << frameHead(300, Control_QueryAllDevice_Request) + be32(0x7FFFFFF0);
    QTest::newRow("odd payload count")
        << frameHead(300, Control_QueryAllDevice_Request) + be32(3) + QByteArray(3, '0');
    QTest::newRow("magic count over the limit") << be32(0x01000000) + QByteArray(64, 'V');
}

void TstLumavexBadInput::malformedFrameClosesOnlyItsConnection()
{
    QFETCH(QByteArray, bad);
    LinkTestClient command(NdiCommandConnection);
    LinkTestClient video(NdiVideoConnection);
    QVERIFY(startReceiving(command));
    QVERIFY(video.connectAndRegister(lumavex->serverPath()));
    QVERIFY(video.waitForCount(Video_Data_Notify, 1));

    // A third connection sends a good frame, the bad bytes and another good frame.
    LinkTestClient other(NdiCommandConnection);
    QVERIFY(other.connectTo(lumavex->serverPath()));
    other.sendRaw(queryFrame(201) + bad + queryFrame(202));
    QVERIFY(other.waitForEnd());
    QVERIFY(lumavex->waitForLog(QStringLiteral("malformed frame, connection closed")));
    QCOMPARE(lumavex->logLines(QStringLiteral("malformed frame, connection closed")).size(), 1);
    QVERIFY(lumavex->logLines(QStringLiteral("malformed frame")).first().startsWith(QLatin1String("ERROR")));

    // The good frame before the bad bytes was answered (on the command
    // connection), the one after them never.
    QVERIFY(command.roundTrip(203));
    QCOMPARE(replyDids(command).mid(replyDids(command).indexOf(201)), (QList<int>{201, 203}));
    QVERIFY(!replyDids(command).contains(202));
    QVERIFY(!replyDids(command).contains(300));
    // The others are unharmed: the receiver runs and its notices go on.
    QVERIFY(command.isConnected());
    const int notices = video.countOf(Video_Data_Notify);
    QVERIFY(video.waitForCount(Video_Data_Notify, notices + 1));
    QVERIFY(video.isConnected());
}

void TstLumavexBadInput::typeZeroWithAnyOtherDidRegistersTheCommandConnection_data()
{
    QTest::addColumn<int>("did");
    QTest::newRow("5") << 5;
    QTest::newRow("0") << 0;
    QTest::newRow("-1") << -1;
    QTest::newRow("9999") << 9999;
}

void TstLumavexBadInput::typeZeroWithAnyOtherDidRegistersTheCommandConnection()
{
    QFETCH(int, did);
    LinkTestClient client(NdiCommandConnection);
    QVERIFY(client.connectTo(lumavex->serverPath()));
    client.send(did, Control_Register, QStringLiteral("This is some socket!"));
    QVERIFY(client.waitForCount(Control_QueryAllGroupInfo_Request, 1));
    QVERIFY(client.roundTrip());
    QCOMPARE(client.countOf(Control_QueryAllGroupInfo_Request), 1);
    QVERIFY(lumavex->waitForLog(QStringLiteral("registered as the command connection")));
}

void TstLumavexBadInput::unknownTypesAndPresetActionTwoChangeNothing()
{
    LinkTestClient command(NdiCommandConnection);
    QVERIFY(startReceiving(command));
    QVERIFY(command.roundTrip());
    const int framesBefore = command.frames.size();

    command.send(7, Control_Preset_Request,
                 QStringLiteral("{\"PresetAction\":\"2\",\"PresetNumber\":\"3\"}"));
    command.send(7, Control_Preset_Request,
                 QStringLiteral("{\"PresetAction\":\"-1\",\"PresetNumber\":\"3\"}"));
    // Types nobody handles on Lumavex's side (27 would carry samples and is
    // never sent by Vantiro), with and without bodies.
    for (int type : {2, 5, 6, 7, 15, 18, 19, 20, 21, 23, 24, 25, 26, 28, 99, -5, 1000000}) {
        command.send(7, type, QStringLiteral("{\"PresetAction\":\"0\",\"PresetNumber\":\"3\"}"));
        command.send(9999, type, QString());
    }
    // A store of preset 4 marks where the requests above have all been handled.
    command.send(7, Control_Preset_Request,
                 QStringLiteral("{\"PresetAction\":\"1\",\"PresetNumber\":\"4\"}"));
    QTRY_VERIFY_WITH_TIMEOUT(!scenario->calls(QStringLiteral("recv_ptz_store_preset")).isEmpty(), 10000);
    QCOMPARE(callValues(*scenario, QStringLiteral("recv_ptz_store_preset")),
             QStringList{QStringLiteral("4")});
    QVERIFY(scenario->calls(QStringLiteral("recv_ptz_recall_preset")).isEmpty());

    // Nothing was answered, and the connection is still served.
    QVERIFY(command.roundTrip(31338));
    QCOMPARE(command.frames.size(), framesBefore + 1);
    QVERIFY(command.readError.isEmpty());
}

void TstLumavexBadInput::groupCountDisagreeingWithTheListTakesTheList_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("groups");
    QTest::newRow("more counted than listed")
        << QStringLiteral(
               "{\"GroupInfoCnt\":\"5\",\"List\":[{\"NDIGroupInfoName\":\"studio\",\"NDIGroupInfoUid\":"
               "\"1\"},{\"NDIGroupInfoName\":\"north\",\"NDIGroupInfoUid\":\"2\"}]}")
        << QStringLiteral("studio,north");
    QTest::newRow("none counted, one listed")
        << QStringLiteral(
               "{\"GroupInfoCnt\":\"0\",\"List\":[{\"NDIGroupInfoName\":\"studio\",\"NDIGroupInfoUid\":"
               "\"1\"}]}")
        << QStringLiteral("studio");
    QTest::newRow("count as a JSON number")
        << QStringLiteral("{\"GroupInfoCnt\":1,\"List\":[{\"NDIGroupInfoName\":\"east\",\"NDIGroupInfoUid\":"
                          "\"3\"}]}")
        << QStringLiteral("east");
}

void TstLumavexBadInput::groupCountDisagreeingWithTheListTakesTheList()
{
    QFETCH(QString, payload);
    QFETCH(QString, groups);
    LinkTestClient command(NdiCommandConnection);
    QVERIFY(command.connectAndRegister(lumavex->serverPath()));
    command.send(NdiNoDeviceDid, Control_GroupInfoList_Request, payload);
    // The next search makes a finder with exactly these groups.
    const auto finderGroups = [&] {
        QStringList texts;
        for (const QJsonObject &line : scenario->calls(QStringLiteral("find_create_v2")))
            texts << line.value(QStringLiteral("values")).toArray().at(1).toString();
        return texts;
    };
    QTRY_VERIFY_WITH_TIMEOUT(finderGroups().contains(groups), 10000);
}

void TstLumavexBadInput::panDirectionAsJsonNumberReadsZero()
{
    LinkTestClient command(NdiCommandConnection);
    QVERIFY(startReceiving(command));
    command.send(7, Control_PanTilt_Request, QStringLiteral("{\"PanDirection\":1,\"TiltDirection\":\"1\"}"));
    command.send(7, Control_PanTilt_Request, QStringLiteral("{\"PanDirection\":\"-1\",\"TiltDirection\":1}"));
    QTRY_COMPARE_WITH_TIMEOUT(scenario->calls(QStringLiteral("recv_ptz_pan_tilt_speed")).size(), 2, 10000);
    // The default speed step 9 gives the factor 0.638888836.
    QCOMPARE(callValues(*scenario, QStringLiteral("recv_ptz_pan_tilt_speed")),
             (QStringList{QStringLiteral("0 0.638888836"), QStringLiteral("-0.638888836 0")}));
}

QTEST_GUILESS_MAIN(TstLumavexBadInput)
#include "tst_lumavexbadinput.moc"
