// The receiver on its own: matching reply records to requests, the result of
// each kind, the order of its signals, requests the sender could not send, and
// what a network reset and a renewal's withdrawal do to requests still held.
#include "CameraHttpServer.h"
#include "CgiReciverHandler.h"
#include "CgiTestHarness.h"
#include "CoreUtil.h"
#include "FileLogLines.h"
#include "HttpFault.h"
#include "SimCamera.h"
#include "TestLogCapture.h"

#include <QNetworkAccessManager>
#include <QtTest>

namespace {

// Replies are matched by identity only; the receiver never reads through the
// pointer, so a distinct made-up address stands for a reply here.
QNetworkReply *replyId(int n)
{
    // The addresses lie 0x100 apart, so different numbers give different keys: replyId(1) is
    // 0x10100, replyId(2) is 0x10200.
    return reinterpret_cast<QNetworkReply *>(quintptr(0x10000 + 0x100 * n));
}

// Fills the fields a reply may overwrite with values that the bodies below do not yield, such as
// frame rate 12 and NDI group "kept". A field changed by mistake therefore shows up in the
// comparison.
PTZDevice cameraDevice(const QString &model)
{
    PTZDevice device;
    device.did = 7;
    device.cameraIP = QStringLiteral("127.0.0.77");
    device.cameraMAC = QStringLiteral("02:00:00:00:00:77");
    device.cameraModel = model;
    device.firmwareVer = QStringLiteral("0.9");
    device.loginAccount = QStringLiteral("admin");
    device.password = QStringLiteral("admin");
    device.streamStatus = DEVICE_USB_ONLY;
    device.ndiGroupName = QStringLiteral("kept");
    device.frameRate = 12;
    return device;
}

// Builds the record of a finished reply without any network. With error 0 the text is still
// "Unknown error", as Qt's own errorString() returns when nothing was set, so success has to be
// judged by networkError and not by an empty text.
CgiReplyData replyData(QNetworkReply *reply, const QByteArray &body, int status = 200, int error = 0)
{
    CgiReplyData data;
    data.reply = reply;
    data.httpStatusCode = status;
    data.httpReason = status == 200 ? QStringLiteral("OK") : QStringLiteral("Other");
    data.networkError = error;
    data.errorString = error ? QStringLiteral("failed") : QStringLiteral("Unknown error");
    data.host = QStringLiteral("127.0.0.77");
    data.path = QStringLiteral("/webui");
    data.body = body;
    return data;
}

// Holds the three watched signals in one list, because separate lists could not show the order
// between them.
struct Emission
{
    QString signal;
    qint64 linkId;
};

} // namespace

// The tests call the receiver's slots directly and look at the recorded signals once the call
// returns; the two that use a real network manager wait on the event loop instead. Qt Test runs
// init() and cleanup() around each data row, so no request carries over into the next one.
class TestCgiReceiver : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void resultPerKind_data();
    void resultPerKind();
    void networkErrorRunsNoParser_data();
    void networkErrorRunsNoParser();
    void authErrorLogsHostAndPathOnly();
    void signalsBeforeResult();
    void unknownReplyOnlyLogged();
    void unreadableAnswersLogOneLine_data();
    void unreadableAnswersLogOneLine();
    void linkedRecordGoneOnlyLogged();
    void senderErrorIsOneResult();
    void resetKeepsNewRequestsAndDropsLeftovers();
    void withdrawnReplyIsForgottenUntilSentAgain();
    void directReplyFromManager();
    void reasonPhraseForgesNoLine();

private:
    // Stores a request and links a reply to it, as the sender's signals do.
    qint64 link(int kind, const PTZDevice &device, QNetworkReply *reply, bool fromTimer = false);
    // Asks the camera for its stream mode through `manager`, whose replies
    // go straight to the receiver.
    QNetworkReply *askStreamMode(QNetworkAccessManager &manager, const PTZDevice &device);

    std::unique_ptr<CgiReciverHandler> receiver;
    QList<Emission> emissions;
    QList<CgiTestHarness::Result> results;
    std::unique_ptr<TestLogCapture> logs;
};

void TestCgiReceiver::init()
{
    logs.reset(new TestLogCapture);
    receiver.reset(new CgiReciverHandler(QStringLiteral("CgiUtil")));
    emissions.clear();
    results.clear();
    // Receiver and test live in the same thread, so the automatic connection calls the lambda
    // directly. The lists are filled before the emitting call returns, which the tests rely on
    // when they compare sizes right after handleReplyData().
    connect(
        receiver.get(), &CgiReciverHandler::replyCgiResult, this,
        [this](CGI_FUNCTION_TYPE kind, const PTZDevice &device, const CgiErrorMsg &error, qlonglong linkId) {
            results.append({kind, device, error, linkId});
            emissions.append({QStringLiteral("result"), linkId});
        });
    connect(receiver.get(), &CgiReciverHandler::replyCgiFinished, this,
            [this](qlonglong linkId, const QDateTime &) {
                emissions.append({QStringLiteral("finished"), linkId});
            });
    connect(receiver.get(), &CgiReciverHandler::emitRemoveLinkId, this, [this](qlonglong linkId) {
        emissions.append({QStringLiteral("remove"), linkId});
    });
}

// The receiver goes first, so the log capture outlives it, and its connections from init() end
// with it. A test may already have released the capture; resetting an empty pointer does nothing.
void TestCgiReceiver::cleanup()
{
    receiver.reset();
    logs.reset();
}

// Leaves the receiver with the two things it needs to answer a reply: a link from the reply to a
// link id, and the record stored under that id. The id is returned so that the signals can be
// checked against it. The kind is an int because the data tables carry it as one.
qint64 TestCgiReceiver::link(int kind, const PTZDevice &device, QNetworkReply *reply, bool fromTimer)
{
    CgiLinkData data(CoreUtil::nextLinkId(), CGI_FUNCTION_TYPE(kind), device, QString(), fromTimer);
    data.replyCgiLink = reply;
    receiver->handleLinkIdDataMap(data);
    receiver->makeReplyLink(reply, data.linkId);
    return data.linkId;
}

// The request starts at once, but finished() comes from the event loop, so the caller can still
// link the returned reply before it waits. Linking cannot come earlier, as there is no reply
// pointer before this call.
QNetworkReply *TestCgiReceiver::askStreamMode(QNetworkAccessManager &manager, const PTZDevice &device)
{
    connect(&manager, &QNetworkAccessManager::finished, receiver.get(),
            &CgiReciverHandler::handleNetworkReply);
    QNetworkRequest request(
        QUrl(QStringLiteral("http://%1:%2/cgi-bin?Get=sys_vdo_mode&_=1").arg(device.cameraIP, device.port)));
    // Sent with the first request, so the manager need not be challenged with a 401 and ask again.
    request.setRawHeader("Authorization", "Basic " + QByteArray("admin:admin").toBase64());
    return manager.get(request);
}

void TestCgiReceiver::resultPerKind_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("body");
    // An expected value, not an input: the test delivers every body with error 0 and status 200.
    // The codes are those of QNetworkReply, so 204 stands for a refused log-in and 299 for content
    // that could not be read.
    QTest::addColumn<int>("networkError");
    // Either "unchanged" or one field with its new value, as in "fps=50". The model form also
    // implies MAC "AA" and firmware "2.0".
    QTest::addColumn<QString>("expect");

    QTest::newRow("reboot 200") << "BX-H400" << int(CGI_REBOOT) << QByteArray("OK\r\n") << 0 << "unchanged";
    QTest::newRow("factory reset 200")
        << "BX-H400" << int(CGI_FACTORY_RESET) << QByteArray() << 0 << "unchanged";
    QTest::newRow("device info") << "BX-K100" << int(CGI_DEVICE_INFO)
                                 << QByteArray("osd_disp=1;model_name=BX-K110;fw_ver=2.0;mac=AA;") << 0
                                 << "model=BX-K110";
    // An answer with status 200 can still be a failure: "hello" carries no dialect marker, so the
    // result reports 403 and the device stays as it was.
    QTest::newRow("device info without markers")
        << "BX-K100" << int(CGI_DEVICE_INFO) << QByteArray("hello") << 403 << "unchanged";
    QTest::newRow("auth pass") << "BX-O300" << int(CGI_AUTHENTICATION_QUERY)
                               << QByteArray(">>> Pass Authentication <<<") << 0 << "unchanged";
    QTest::newRow("auth refused") << "BX-O300" << int(CGI_AUTHENTICATION_QUERY)
                                  << QByteArray(">>> Fail to Pass Authentication <<<") << 204 << "unchanged";
    // A model outside the known families is refused whatever the body says, even with a plain
    // "OK".
    QTest::newRow("auth of a model of no family")
        << "BX-Z990" << int(CGI_AUTHENTICATION_QUERY) << QByteArray("OK") << 204 << "unchanged";
    // The camera's number is not the stored one: mode 3 in this dialect becomes 4 in streamStatus.
    QTest::newRow("stream") << "BX-H400" << int(CGI_GET_STREAM_MODE) << QByteArray("sys_vdo_mode=3\r\n") << 0
                            << "stream=4";
    QTest::newRow("stream empty value")
        << "BX-H400" << int(CGI_GET_STREAM_MODE) << QByteArray("sys_vdo_mode=\r\n") << 299 << "unchanged";
    QTest::newRow("ndi") << "BX-H400" << int(CGI_GET_NDI_INFO) << QByteArray("ndi_group=\"studio\"\r\n") << 0
                         << "ndi=studio";
    // enc_stream_switch marks an answer about stream settings, which gives no NDI group, so the
    // old group must survive.
    QTest::newRow("ndi from storks") << "BX-K100" << int(CGI_GET_NDI_INFO)
                                     << QByteArray("enc_stream_switch:1;") << 299 << "unchanged";
    QTest::newRow("frame rate") << "BX-H400" << int(CGI_GET_FRAME_RATE)
                                << QByteArray("vdo_net_stm_fr,3=50\r\n") << 0 << "fps=50";
    QTest::newRow("frame rate zero") << "BX-H400" << int(CGI_GET_FRAME_RATE)
                                     << QByteArray("vdo_net_stm_fr,3=0\r\n") << 299 << "unchanged";
    QTest::newRow("frame rate not a number")
        << "BX-K100" << int(CGI_GET_FRAME_RATE) << QByteArray("fps:x;") << 299 << "unchanged";
}

void TestCgiReceiver::resultPerKind()
{
    QFETCH(QString, model);
    QFETCH(int, kind);
    QFETCH(QByteArray, body);
    QFETCH(int, networkError);
    QFETCH(QString, expect);

    const PTZDevice device = cameraDevice(model);
    const qint64 linkId = link(kind, device, replyId(1));
    receiver->handleReplyData(replyData(replyId(1), body));

    QCOMPARE(results.size(), 1);
    const CgiTestHarness::Result &r = results.first();
    QCOMPARE(int(r.kind), kind);
    QCOMPARE(r.linkId, linkId);
    QCOMPARE(r.error.networkError, networkError);
    // The HTTP fields come through unchanged even where the parser failed, so networkError is what
    // tells the two cases apart.
    QCOMPARE(r.error.httpStatusCode, 200);
    QCOMPARE(r.error.httpReason, QStringLiteral("OK"));
    QVERIFY(r.error.hasResult);
    QVERIFY(!r.error.finishOnResult);

    // Starts as a full copy, so each compared field that the row does not name must be unchanged.
    // The mid() offsets skip the prefix: "stream=4" from position 7 is "4".
    PTZDevice want = device;
    if (expect.startsWith(QLatin1String("model="))) {
        want.cameraModel = expect.mid(6);
        want.cameraMAC = QStringLiteral("AA");
        want.firmwareVer = QStringLiteral("2.0");
    } else if (expect.startsWith(QLatin1String("stream="))) {
        want.streamStatus = expect.mid(7).toInt();
    } else if (expect.startsWith(QLatin1String("ndi="))) {
        want.ndiGroupName = expect.mid(4);
    } else if (expect.startsWith(QLatin1String("fps="))) {
        want.frameRate = expect.mid(4).toInt();
    }
    QCOMPARE(r.device.cameraModel, want.cameraModel);
    QCOMPARE(r.device.cameraMAC, want.cameraMAC);
    QCOMPARE(r.device.firmwareVer, want.firmwareVer);
    QCOMPARE(r.device.streamStatus, want.streamStatus);
    QCOMPARE(r.device.ndiGroupName, want.ndiGroupName);
    QCOMPARE(r.device.frameRate, want.frameRate);
    QCOMPARE(receiver->pendingCount(), 0);
    QCOMPARE(receiver->replyLinkCount(), 0);
    // Applies to the row with the empty value: an unreadable body leaves one line of level 2 that
    // names the camera's IP and quotes the body.
    if (kind == CGI_GET_STREAM_MODE && networkError == 299) {
        const QStringList lines =
            logs->matching(QStringLiteral("parseStreamReply Error :IP[127.0.0.77] reply [sys_vdo_mode="));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(logs->levelOf(QStringLiteral("parseStreamReply Error")), 2);
    }
}

void TestCgiReceiver::networkErrorRunsNoParser_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("stream") << int(CGI_GET_STREAM_MODE);
    QTest::newRow("ndi") << int(CGI_GET_NDI_INFO);
    QTest::newRow("frame rate") << int(CGI_GET_FRAME_RATE);
    QTest::newRow("device info") << int(CGI_DEVICE_INFO);
}

// One body holds readable values for all four kinds. Parsed, it would give stream value 4, group
// "x", rate 60 or model BX-H410, so any parser that ran would leave a trace in the device.
void TestCgiReceiver::networkErrorRunsNoParser()
{
    QFETCH(int, kind);
    const PTZDevice device = cameraDevice(QStringLiteral("BX-H400"));
    link(kind, device, replyId(2));
    // A body that would parse, delivered with an error: it must not be read.
    receiver->handleReplyData(replyData(
        replyId(2),
        "sys_vdo_mode=3\r\nndi_group=\"x\"\r\nvdo_net_stm_fr,3=60\r\nsys_name=\"BX-H410\"&net_mac=\"M\"\r\n",
        503, int(QNetworkReply::ServiceUnavailableError)));
    QCOMPARE(results.size(), 1);
    QCOMPARE(results.first().error.networkError, int(QNetworkReply::ServiceUnavailableError));
    QCOMPARE(results.first().error.errorString, QStringLiteral("failed"));
    QCOMPARE(results.first().error.httpStatusCode, 503);
    QCOMPARE(results.first().device.streamStatus, int(DEVICE_USB_ONLY));
    QCOMPARE(results.first().device.ndiGroupName, QStringLiteral("kept"));
    QCOMPARE(results.first().device.frameRate, 12);
    QCOMPARE(results.first().device.cameraModel, QStringLiteral("BX-H400"));
    // Level 4 for a request of the operator, level 7 for a poll.
    QCOMPARE(logs->levelOf(QStringLiteral("CgiReciverHandler::getNetDataError] error = [403] error linkId=")),
             4);
}

// Linked as a poll (the last argument is true), so the error is logged at level 7 instead of 4,
// while the result still carries it.
void TestCgiReceiver::authErrorLogsHostAndPathOnly()
{
    link(CGI_AUTHENTICATION_QUERY, cameraDevice(QStringLiteral("BX-O300")), replyId(3), true);
    receiver->handleReplyData(
        replyData(replyId(3), QByteArray(), 401, int(QNetworkReply::AuthenticationRequiredError)));
    QCOMPARE(results.size(), 1);
    QCOMPARE(results.first().error.networkError, int(QNetworkReply::AuthenticationRequiredError));
    const QStringList lines =
        logs->matching(QStringLiteral("CgiReciverHandler::replyAuthorization ; Error: [failed]"));
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().contains(QStringLiteral("host: [127.0.0.77] ; path=[/webui]")));
    QCOMPARE(logs->levelOf(QStringLiteral("CgiReciverHandler::getNetDataError]")), 7);
}

// An answered reply gives finished, then remove, then result. Whoever handles the result can count
// on the link id having been withdrawn already.
void TestCgiReceiver::signalsBeforeResult()
{
    const qint64 linkId = link(CGI_REBOOT, cameraDevice(QStringLiteral("BX-K100")), replyId(4));
    receiver->handleReplyData(replyData(replyId(4), "OK"));
    QCOMPARE(emissions.size(), 3);
    QCOMPARE(emissions[0].signal, QStringLiteral("finished"));
    QCOMPARE(emissions[1].signal, QStringLiteral("remove"));
    QCOMPARE(emissions[2].signal, QStringLiteral("result"));
    for (const Emission &e : qAsConst(emissions))
        QCOMPARE(e.linkId, linkId);
}

// Without a link there is no link id to report under, so a line of level 3 is all that happens.
// The address is printed in decimal: 0x10500 reads 66816.
void TestCgiReceiver::unknownReplyOnlyLogged()
{
    receiver->handleReplyData(replyData(replyId(5), "OK"));
    QVERIFY(emissions.isEmpty());
    QCOMPARE(logs->matching(QStringLiteral("No ReplyIDMap reply : [%1]").arg(quintptr(replyId(5)))).size(),
             1);
    QCOMPARE(logs->levelOf(QStringLiteral("No ReplyIDMap reply")), 3);
}

// A reply that cannot be read is an error, logged as one line: its trailing
// line end dropped, the line ends inside written out.
void TestCgiReceiver::unreadableAnswersLogOneLine_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("line");
    // The read fails because the ndi_group key is absent. The doubled backslashes are single ones
    // in the log: the inner CR appears as \x0d and the LF as \n.
    QTest::newRow("ndi")
        << int(CGI_GET_NDI_INFO) << QByteArray("ndi_camera_id=\"C1\"\r\nsys_state=2\r\n")
        << "replyNDIInfo Error :IP[127.0.0.77] reply [ndi_camera_id=\"C1\"\\x0d\\nsys_state=2]";
    QTest::newRow("stream mode") << int(CGI_GET_STREAM_MODE) << QByteArray("sys_vdo_mode=\r\nx\r\n")
                                 << "parseStreamReply Error :IP[127.0.0.77] reply [sys_vdo_mode=\\x0d\\nx]";
}

void TestCgiReceiver::unreadableAnswersLogOneLine()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, body);
    QFETCH(QString, line);
    link(kind, cameraDevice(QStringLiteral("BX-H400")), replyId(8));
    receiver->handleReplyData(replyData(replyId(8), body));
    QCOMPARE(results.size(), 1);
    QCOMPARE(results.first().error.networkError, int(QNetworkReply::UnknownContentError));
    // Comparing with a list of one entry checks the whole text of the line and also that it was
    // logged once.
    QCOMPARE(logs->matching(line), QStringList{line});
    QCOMPARE(logs->levelOf(line), 2);
}

// Here the second lookup fails: the reply leads to link id 4242, but no record has that id. The
// message differs from that for an unlinked reply, so the log tells the two apart.
void TestCgiReceiver::linkedRecordGoneOnlyLogged()
{
    // Linked, but the record was never stored.
    receiver->makeReplyLink(replyId(6), 4242);
    receiver->handleReplyData(replyData(replyId(6), "OK"));
    QVERIFY(emissions.isEmpty());
    QCOMPARE(logs->matching(QStringLiteral("No cgiLinkData linkId : [4242]")).size(), 1);
}

// Covers requests that end without an answer from the camera. The result comes before "remove"
// here, the reverse of the order for an answered reply.
void TestCgiReceiver::senderErrorIsOneResult()
{
    const PTZDevice device = cameraDevice(QStringLiteral("BX-Z990"));
    CgiLinkData data(CoreUtil::nextLinkId(), CGI_REBOOT, device, QString(), false);
    CgiErrorMsg error;
    error.networkError = QNetworkReply::ServiceUnavailableError;
    error.errorString = QStringLiteral("ServiceUnavailableError");
    error.hasResult = true;
    receiver->handleSenderError(data, error);
    QCOMPARE(results.size(), 1);
    QCOMPARE(results.first().linkId, data.linkId);
    QCOMPARE(results.first().error.networkError, 403);
    QCOMPARE(results.first().error.httpStatusCode, -1);
    QCOMPARE(emissions.last().signal, QStringLiteral("remove"));

    // A cancelled request that was linked leaves no entry behind.
    const qint64 linked = link(CGI_GET_FRAME_RATE, device, replyId(7));
    // Carries the link id but is given no reply, so the receiver has to find the reply link by the
    // id to drop it.
    CgiLinkData again(linked, CGI_GET_FRAME_RATE, device, QString(), false);
    receiver->handleSenderError(again, error);
    QCOMPARE(results.size(), 2);
    QCOMPARE(receiver->pendingCount(), 0);
    QCOMPARE(receiver->replyLinkCount(), 0);
    // Its late reply finds nothing.
    receiver->handleReplyData(replyData(replyId(7), "vdo_net_stm_fr,3=30\r\n"));
    QCOMPARE(results.size(), 2);
}

// A request survives the first reset after it was linked and is dropped by the second. One reset
// proves nothing, because the old run's reset may arrive when requests of the new run are already
// linked.
void TestCgiReceiver::resetKeepsNewRequestsAndDropsLeftovers()
{
    const PTZDevice device = cameraDevice(QStringLiteral("BX-H400"));
    // A request of the new run is linked before the old run's reset arrives.
    const qint64 newRun = link(CGI_GET_FRAME_RATE, device, replyId(8));
    receiver->handleSenderResetNetwork();
    QVERIFY(results.isEmpty());
    QCOMPARE(receiver->pendingCount(), 1);
    // ... and is answered as usual.
    receiver->handleReplyData(replyData(replyId(8), "vdo_net_stm_fr,3=25\r\n"));
    QCOMPARE(results.size(), 1);
    QCOMPARE(results.first().linkId, newRun);
    QCOMPARE(results.first().device.frameRate, 25);

    // A request still held across a whole renewal can never be answered: the
    // next reset forgets it without a result (a renewal is no answer of the
    // camera) and without telling the sender, whose sweep drops its record.
    const qint64 stuck = link(CGI_AUTHENTICATION_QUERY, device, replyId(9));
    receiver->handleSenderResetNetwork();
    QCOMPARE(receiver->pendingCount(), 1);
    emissions.clear();
    receiver->handleSenderResetNetwork();
    QCOMPARE(receiver->pendingCount(), 0);
    QCOMPARE(receiver->replyLinkCount(), 0);
    QCOMPARE(results.size(), 1);
    QVERIFY(emissions.isEmpty());
    // The log is where the dropped request stays visible; 4 is the number of
    // CGI_AUTHENTICATION_QUERY.
    QCOMPARE(logs->matching(QStringLiteral("linkId=[%1] cgiType=[4]").arg(stuck)).size(), 1);
    // Its reply, were it to come, finds nothing.
    receiver->handleReplyData(replyData(replyId(9), "OK"));
    QCOMPARE(results.size(), 1);
}

// Withdrawing clears the record and the link without any signal, since the request may be sent
// again under the same link id. The one result must come from the second sending.
void TestCgiReceiver::withdrawnReplyIsForgottenUntilSentAgain()
{
    const PTZDevice device = cameraDevice(QStringLiteral("BX-H400"));
    const qint64 linkId = link(CGI_AUTHENTICATION_QUERY, device, replyId(10));
    receiver->handleWithdrawnReply(replyId(10), linkId);
    QVERIFY(emissions.isEmpty());
    QCOMPARE(receiver->pendingCount(), 0);
    QCOMPARE(receiver->replyLinkCount(), 0);
    // The cut-short reply, were it still to report, finds nothing.
    receiver->handleReplyData(replyData(replyId(10), "", 0, QNetworkReply::OperationCanceledError));
    QVERIFY(results.isEmpty());

    // Sent again under the same link id: answered once, as usual.
    CgiLinkData again(linkId, CGI_AUTHENTICATION_QUERY, device, QString(), false);
    again.replyCgiLink = replyId(11);
    receiver->handleLinkIdDataMap(again);
    receiver->makeReplyLink(replyId(11), linkId);
    // A late notice about the old reply leaves the new one alone.
    receiver->handleWithdrawnReply(replyId(10), linkId);
    QCOMPARE(receiver->pendingCount(), 1);
    receiver->handleReplyData(replyData(replyId(11), "OK"));
    QCOMPARE(results.size(), 1);
    QCOMPARE(results.first().linkId, linkId);
    QCOMPARE(results.first().error.networkError, 0);
    QCOMPARE(receiver->pendingCount(), 0);
    QCOMPARE(receiver->replyLinkCount(), 0);
}

// Uses a real QNetworkReply instead of a made-up address, so the receiver has to take the status,
// error and body from the object itself.
void TestCgiReceiver::directReplyFromManager()
{
    // A manager on the receiver's own thread may hand its replies over directly.
    auto camera = CgiTestHarness::startCamera(QStringLiteral("BX-H400"), 30);
    QVERIFY(camera);
    const PTZDevice device = CgiTestHarness::deviceFor(*camera);
    QNetworkAccessManager manager;
    QNetworkReply *reply = askStreamMode(manager, device);
    // Becomes null when the reply is destroyed. The manager would delete the reply only at the end
    // of the test, so a null pointer before that shows the receiver did it.
    QPointer<QNetworkReply> watch(reply);
    const qint64 linkId = link(CGI_GET_STREAM_MODE, device, reply);
    QTRY_COMPARE(results.size(), 1);
    QCOMPARE(results.first().linkId, linkId);
    QCOMPARE(results.first().error.networkError, 0);
    QCOMPARE(results.first().device.streamStatus, int(DEVICE_STREAM_ONLY));
    // The receiver deletes the reply it handled.
    QTRY_VERIFY(watch.isNull());
}

// A camera's reason phrase with a CR, an escape sequence and a NEL in it
// reaches the log file as one line of the logger's own form.
void TestCgiReceiver::reasonPhraseForgesNoLine()
{
    logs.reset(); // the log goes to a file here, as in the program
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FileLogLines::FileLog log(dir.filePath(QStringLiteral("receiver.log")));
    auto camera = CgiTestHarness::startCamera(QStringLiteral("BX-H400"), 31);
    QVERIFY(camera);
    HttpFault fault = HttpFault::withStatus(QStringLiteral("/cgi-bin"), 404);
    fault.prefix = true;
    // Latin-1 gives one byte per character, so the NEL is the single byte 0x85.
    fault.reason = FileLogLines::forgingText().toLatin1();
    camera->http()->addFault(fault);
    const PTZDevice device = CgiTestHarness::deviceFor(*camera);
    QNetworkAccessManager manager;
    link(CGI_GET_STREAM_MODE, device, askStreamMode(manager, device));
    QTRY_COMPARE(results.size(), 1);
    // Shows that the raw CR got as far as the result. Otherwise the log check could pass merely
    // because the CR was lost on the way.
    QVERIFY(results.first().error.errorString.contains(QLatin1Char('\r')));
    const QStringList found = log.containing(QStringLiteral("replyErrorMessage=["));
    QCOMPARE(found.size(), 1);
    // The file holds a backslash and an "r" here, not a CR, so the text after it stays on the same
    // line.
    QVERIFY2(found.first().contains(QStringLiteral("x\\rFATAL")), qPrintable(found.first()));
    QCOMPARE(log.controlLines(), QStringList());
    QCOMPARE(log.strayLines(), QStringList());
}

QTEST_GUILESS_MAIN(TestCgiReceiver)
#include "tst_cgireceiver.moc"
