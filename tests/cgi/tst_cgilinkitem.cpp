// The per-request CGI thread against simulated cameras: the request of each
// kind and model, uploads with progress and identical bytes at the camera,
// the three time-outs, cancellation, and exactly one result per item.

#include "CameraHttpServer.h"
#include "CgiLinkItem.h"
#include "CgiTestKit.h"
#include "FileLogLines.h"
#include "ModelFamilies.h"
#include "NDIInfoReplyLog.h"
#include "SimCamera.h"
#include "TestLogCapture.h"

#include <SanitizedSlowdown.h>
#include <WavTestFile.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/socket.h>

namespace {

struct Result
{
    CGI_FUNCTION_TYPE type;
    PTZDevice device;
    CgiErrorMsg error;
    qint64 linkId;
};

QString familyModel(int family)
{
    return family == ModelFamilies::NoFamily ? QString::fromLatin1(ModelFamilies::unknownModelExample)
                                             : QString::fromLatin1(ModelFamilies::families[family].models[0]);
}

} // namespace

// Stands in for the front end: the item finds these slots by name.
class ResultSink : public QObject
{
    Q_OBJECT

public:
    QList<Result> results;
    QList<QPair<qint64, int>> progress;

public slots:
    void handleCgiResult(CGI_FUNCTION_TYPE type, PTZDevice device, CgiErrorMsg error, qint64 linkId)
    {
        QVERIFY2(QThread::currentThread() == thread(), "results arrive on the owner's thread");
        results.append({type, device, error, linkId});
    }
    void getUploadProgressValue(qint64 linkId, int percent) { progress.append({linkId, percent}); }
};

class TstCgiLinkItem : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void defaultsAndKey();
    void progressPercent_data();
    void progressPercent();
    void requestPlan_data();
    void requestPlan();
    void loggedUrlsCarryNoSecret();

    void firmwareUploadReachesCamera_data();
    void firmwareUploadReachesCamera();
    void audioClipReachesCamera();
    void commandsReachCamera_data();
    void commandsReachCamera();
    void unsupportedCombinationSendsNothing_data();
    void unsupportedCombinationSendsNothing();
    void uploadFileProblems_data();
    void uploadFileProblems();
    void httpErrorIsReported();
    void replyBodies_data();
    void replyBodies();
    void logsCarryNoPassword();
    void reasonPhraseForgesNoLine();
    void ndiAnswerLogLines_data();
    void ndiAnswerLogLines();
    void pollFailuresLogQuietly_data();
    void pollFailuresLogQuietly();

    void progressKeepsLongUploadAlive();
    void cameraStopsMidUpload();
    void cameraSilentAfterUpload();
    void requestTimeoutAndLateReply();
    void kindWithoutRequestTimesOut();
    void replyAndTimeoutRaceGiveOneResultEach();

    void cancelGivesCancelledResultOnce();
    void cancelBeforeStartSendsNothing();
    void detachedOwnerHearsNothing();
    void expiryAndFinishedMarks();
    void runningItemStopsCooperatively();

private:
    SimCamera *startCamera(int family, int index);
    // A storks camera that stops reading firmware after stopAfterBytes, and a
    // firmware file larger than the loopback socket buffers can swallow.
    SimCamera *startHangingCamera(int index, qint64 stopAfterBytes, QString *firmwarePath);
    PTZDevice deviceFor(const SimCamera *cam, int did = 12) const;
    std::unique_ptr<CgiLinkItem> makeItem(CGI_FUNCTION_TYPE type, const PTZDevice &device,
                                          const QString &arg = QString(), int requestMs = 5000,
                                          int silenceMs = 5000, int responseMs = 5000);
    // Starts the item and waits for its first result and the end of its thread.
    bool runToResult(CgiLinkItem *item, int timeoutMs = 15000);
    QString writeFile(const QString &name, const QByteArray &content);

    std::vector<std::unique_ptr<SimCamera>> cameras;
    std::unique_ptr<QTemporaryDir> dir;
    ResultSink sink;
};

SimCamera *TstCgiLinkItem::startCamera(int family, int index)
{
    auto cam = CgiTestKit::startCamera(familyModel(family), index,
                                       [](CameraConfig &c) { c.password = QStringLiteral("pa ss&word"); });
    if (!cam)
        return nullptr;
    cameras.push_back(std::move(cam));
    return cameras.back().get();
}

SimCamera *TstCgiLinkItem::startHangingCamera(int index, qint64 stopAfterBytes, QString *firmwarePath)
{
    SimCamera *cam = startCamera(0, index);
    if (cam)
        cam->http()->addFault(HttpFault::stopMidUpload(QStringLiteral("/system/"), stopAfterBytes));
    *firmwarePath = writeFile(QStringLiteral("fw.bin"), QByteArray(48 * 1024 * 1024, 'f'));
    return firmwarePath->isEmpty() ? nullptr : cam;
}

PTZDevice TstCgiLinkItem::deviceFor(const SimCamera *cam, int did) const
{
    return CgiTestKit::deviceFor(*cam, did);
}

std::unique_ptr<CgiLinkItem> TstCgiLinkItem::makeItem(CGI_FUNCTION_TYPE type, const PTZDevice &device,
                                                      const QString &arg, int requestMs, int silenceMs,
                                                      int responseMs)
{
    auto item = std::make_unique<CgiLinkItem>(type, device, arg, &sink, 100, false);
    item->setTimeouts(requestMs, silenceMs, responseMs);
    return item;
}

bool TstCgiLinkItem::runToResult(CgiLinkItem *item, int timeoutMs)
{
    const int before = sink.results.size();
    item->startCgiLinkItem();
    QDeadlineTimer deadline(timeoutMs);
    while (sink.results.size() == before && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!item->wait(QDeadlineTimer(timeoutMs)))
        return false;
    QCoreApplication::processEvents();
    return sink.results.size() > before;
}

QString TstCgiLinkItem::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

void TstCgiLinkItem::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    sink.results.clear();
    sink.progress.clear();
}

void TstCgiLinkItem::cleanup()
{
    cameras.clear();
    dir.reset();
}

void TstCgiLinkItem::defaultsAndKey()
{
    const CgiErrorMsg fresh = makeCgiErrorMsg();
    QCOMPARE(fresh.httpStatusCode, -1);
    QVERIFY(fresh.httpReason.isEmpty());
    QCOMPARE(fresh.networkError, 0);
    QVERIFY(fresh.errorString.isEmpty());
    QVERIFY(!fresh.hasResult);
    QVERIFY(!fresh.finishOnResult);

    PTZDevice device;
    device.did = 12;
    CgiLinkItem a(CGI_UPLOAD_FIRMWARE, device, QString(), nullptr, 10, false);
    CgiLinkItem b(CGI_UPLOAD_FIRMWARE, device, QString(), nullptr, 10, false);
    QCOMPARE(a.describe(), QStringLiteral("12[1]"));
    QVERIFY(a.getLinkId() > 0);
    QVERIFY(b.getLinkId() != a.getLinkId());
    QVERIFY(!a.isFinished());
    QVERIFY(!a.isExpired());
}

void TstCgiLinkItem::progressPercent_data()
{
    QTest::addColumn<qint64>("sent");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("percent");
    QTest::newRow("unknown total") << qint64(500) << qint64(0) << 0;
    QTest::newRow("negative total") << qint64(500) << qint64(-1) << 0;
    QTest::newRow("negative sent") << qint64(-50) << qint64(100) << 0;
    QTest::newRow("half rounds away from zero") << qint64(1) << qint64(200) << 1;
    QTest::newRow("just below half") << qint64(4) << qint64(1000) << 0;
    QTest::newRow("99.5 is 100") << qint64(199) << qint64(200) << 100;
    QTest::newRow("all") << qint64(3000000) << qint64(3000000) << 100;
}

void TstCgiLinkItem::progressPercent()
{
    QFETCH(qint64, sent);
    QFETCH(qint64, total);
    QFETCH(int, percent);
    QCOMPARE(CgiLinkItem::progressPercent(sent, total), percent);
}

void TstCgiLinkItem::requestPlan_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("method"); // PlannedRequest::Method
    QTest::addColumn<bool>("auth");
    QTest::addColumn<bool>("unsupported");
    QTest::addColumn<QString>("pathStart");

    using P = CgiLinkItem::PlannedRequest;
    const int nf = ModelFamilies::NoFamily;
    QTest::newRow("firmware family 0") << 1 << 0 << int(P::Post) << true << false << "/system/";
    QTest::newRow("firmware family 1") << 1 << 1 << int(P::Post) << false << false << "/pigeon/";
    QTest::newRow("firmware family 5") << 1 << 5 << int(P::Post) << true << false << "/system/";
    QTest::newRow("firmware no family") << 1 << nf << int(P::Post) << true << true << "";
    QTest::newRow("update led any") << 3 << 1 << int(P::Get) << true << false
                                    << "/storks/?cmd=set_update_led";
    QTest::newRow("update mode any") << 6 << 0 << int(P::Get) << true << false
                                     << "/cgi-bin?Set=web_fw_update,3,1";
    QTest::newRow("audio start family 2") << 9 << 2 << int(P::Get) << true << false << "/cgi-bin?OnePush=_";
    QTest::newRow("audio start family 0") << 9 << 0 << int(P::Get) << true << true << "";
    QTest::newRow("audio start no family") << 9 << nf << int(P::Get) << true << true << "";
    QTest::newRow("audio clip family 6") << 10 << 6 << int(P::Post) << true << false << "/uploadwav/";
    QTest::newRow("audio clip family 4") << 10 << 4 << int(P::Post) << false << true << "";
    QTest::newRow("audio clip family 0") << 10 << 0 << int(P::Post) << true << true << "";
    QTest::newRow("audio stop family 6") << 11 << 6 << int(P::Get) << true << false << "/cgi-bin?OnePush=?";
    QTest::newRow("audio stop family 3") << 11 << 3 << int(P::Get) << true << true << "";
    QTest::newRow("log-in probe family 0") << 4 << 0 << int(P::Get) << true << false << "";
    QTest::newRow("log-in probe family 1")
        << 4 << 1 << int(P::Get) << true << false << "/webui?Authenticate=";
    QTest::newRow("log-in probe no family") << 4 << nf << int(P::Get) << true << true << "";
    QTest::newRow("reset no family") << 2 << nf << int(P::Get) << true << true << "";
    QTest::newRow("reset storks") << 2 << 0 << int(P::Post) << true << false
                                  << "/storks/?cmd=set_factory_default";
    QTest::newRow("reboot webui") << 5 << 1 << int(P::Get) << true << false << "/webui?Set=reboot,3,1&1";
    QTest::newRow("device info webui")
        << 0 << 1 << int(P::Get) << false << false << "/webui?GetString=sys_cam_name";
    QTest::newRow("frame rate family 1")
        << 13 << 1 << int(P::Get) << false << false << "/webui?Get=vdo_enc_stm,3&_=";
    QTest::newRow("kind 8") << 8 << 0 << int(P::None) << false << false << "";
}

void TstCgiLinkItem::requestPlan()
{
    QFETCH(int, kind);
    QFETCH(int, family);
    QFETCH(int, method);
    QFETCH(bool, auth);
    QFETCH(bool, unsupported);
    QFETCH(QString, pathStart);

    PTZDevice device;
    device.cameraModel = familyModel(family);
    device.password = QStringLiteral("s&cret");
    const auto plan = CgiLinkItem::planRequest(CGI_FUNCTION_TYPE(kind), device);
    QCOMPARE(plan.unsupported, unsupported);
    if (unsupported)
        return;
    QCOMPARE(int(plan.method), method);
    QCOMPARE(plan.withAuth, auth);
    if (pathStart.isEmpty())
        QVERIFY2(plan.path.isEmpty(), qPrintable(plan.path));
    else
        QVERIFY2(plan.path.startsWith(pathStart), qPrintable(plan.path));
}

void TstCgiLinkItem::loggedUrlsCarryNoSecret()
{
    PTZDevice device;
    device.cameraModel = familyModel(1);
    device.password = QStringLiteral("top&secret");
    const auto plan = CgiLinkItem::planRequest(CGI_AUTHENTICATION_QUERY, device);
    // The password is percent-encoded in the query so that it cannot add keys.
    QVERIFY2(plan.path.contains(QStringLiteral("Authenticate=top%26secret&_=")), qPrintable(plan.path));

    const QUrl url(QStringLiteral("http://admin:hunter2@127.0.0.3:80") + plan.path);
    const QString logged = CgiLinkItem::loggableUrl(url);
    QVERIFY2(!logged.contains(QStringLiteral("secret")), qPrintable(logged));
    QVERIFY2(!logged.contains(QStringLiteral("hunter2")), qPrintable(logged));
    QVERIFY2(logged.contains(QStringLiteral("Authenticate=***")), qPrintable(logged));
    QVERIFY2(logged.contains(QStringLiteral("127.0.0.3")), qPrintable(logged));

    const QString error =
        QStringLiteral("Error transferring %1 - server replied: Forbidden").arg(url.toString());
    const QString safe = CgiLinkItem::redactUrlIn(error, url);
    QVERIFY2(!safe.contains(QStringLiteral("secret")) && !safe.contains(QStringLiteral("hunter2")),
             qPrintable(safe));
    QVERIFY(safe.endsWith(QStringLiteral("server replied: Forbidden")));
}

void TstCgiLinkItem::firmwareUploadReachesCamera_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("auth");
    QTest::newRow("storks family 0") << 0 << "/system/" << true;
    QTest::newRow("webui family 1") << 1 << "/pigeon/" << false;
    QTest::newRow("cgi-bin family 3") << 3 << "/system/" << true;
}

void TstCgiLinkItem::firmwareUploadReachesCamera()
{
    QFETCH(int, family);
    QFETCH(QString, target);
    QFETCH(bool, auth);

    SimCamera *cam = startCamera(family, 1);
    QVERIFY(cam);
    QByteArray firmware(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    QRandomGenerator generator(family + 7);
    for (char &c : firmware)
        c = char(generator.generate());
    const QString path = writeFile(QStringLiteral("fw.bin"), firmware);
    QVERIFY(!path.isEmpty());

    auto item = makeItem(CGI_UPLOAD_FIRMWARE, deviceFor(cam), path);
    QVERIFY(runToResult(item.get(), 30000));
    QCOMPARE(sink.results.size(), 1);
    const Result &r = sink.results.first();
    QCOMPARE(r.linkId, item->getLinkId());
    QCOMPARE(r.type, CGI_UPLOAD_FIRMWARE);
    QCOMPARE(r.error.networkError, 0);
    QCOMPARE(r.error.httpStatusCode, 200);
    QVERIFY(r.error.finishOnResult);
    QVERIFY(item->isFinished());

    QVERIFY(!sink.progress.isEmpty());
    QCOMPARE(sink.progress.last().second, 100);
    int previous = 0;
    for (const auto &p : sink.progress) {
        QCOMPARE(p.first, item->getLinkId());
        QVERIFY(p.second >= previous);
        previous = p.second;
    }

    const CameraEvents events = cam->events();
    QCOMPARE(events.uploads.size(), 1);
    QCOMPARE(events.uploads.first().target, target);
    QCOMPARE(events.uploads.first().size, qint64(firmware.size()));
    QCOMPARE(events.uploads.first().sha256,
             QCryptographicHash::hash(firmware, QCryptographicHash::Sha256).toHex());
    const HttpRequest request = cam->http()->lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.parts.size(), 1);
    QVERIFY(request.parts.first().headers.isEmpty());
    QCOMPARE(request.hasHeader("Authorization"), auth);
}

void TstCgiLinkItem::audioClipReachesCamera()
{
    SimCamera *cam = startCamera(2, 2);
    QVERIFY(cam);
    // A WAV file the camera can play: 44-byte header, 40000 bytes of 48000 Hz mono 16-bit samples.
    const QByteArray clip = WavTestFile::file(QByteArray(40000, '\x11'));
    auto item = makeItem(CGI_SEND_RECORDING_DATA, deviceFor(cam));
    item->setRecordingData(clip.constData(), clip.size());
    QVERIFY(runToResult(item.get()));
    QCOMPARE(sink.results.size(), 1);
    QCOMPARE(sink.results.first().error.networkError, 0);
    const CameraEvents events = cam->events();
    QCOMPARE(events.uploads.size(), 1);
    QCOMPARE(events.uploads.first().target, QStringLiteral("/uploadwav/"));
    QCOMPARE(events.uploads.first().sha256,
             QCryptographicHash::hash(clip, QCryptographicHash::Sha256).toHex());
    QVERIFY(cam->http()->lastRequest().hasHeader("Authorization"));
}

void TstCgiLinkItem::commandsReachCamera_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("counter");
    QTest::newRow("update led storks") << 3 << 0 << "led";
    QTest::newRow("update led cgi-bin") << 3 << 2 << "led";
    QTest::newRow("update mode cgi-bin") << 6 << 4 << "isp";
    QTest::newRow("update mode storks") << 6 << 0 << "isp";
    QTest::newRow("audio start") << 9 << 2 << "start";
    QTest::newRow("audio stop") << 11 << 6 << "stop";
    QTest::newRow("reboot webui") << 5 << 1 << "reboot";
}

void TstCgiLinkItem::commandsReachCamera()
{
    QFETCH(int, kind);
    QFETCH(int, family);
    QFETCH(QString, counter);

    SimCamera *cam = startCamera(family, 3);
    QVERIFY(cam);
    auto item = makeItem(CGI_FUNCTION_TYPE(kind), deviceFor(cam));
    QVERIFY(runToResult(item.get()));
    QCOMPARE(sink.results.size(), 1);
    QCOMPARE(sink.results.first().error.networkError, 0);
    QCOMPARE(sink.results.first().error.httpStatusCode, 200);
    const CameraEvents e = cam->events();
    const QMap<QString, int> counts = {{QStringLiteral("led"), e.ledUpdates},
                                       {QStringLiteral("isp"), e.ispEnables},
                                       {QStringLiteral("start"), e.recordingStarts},
                                       {QStringLiteral("stop"), e.recordingStops},
                                       {QStringLiteral("reboot"), e.reboots}};
    QCOMPARE(counts.value(counter), 1);
    QCOMPARE(cam->http()->requestCount(), 1);
}

void TstCgiLinkItem::unsupportedCombinationSendsNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("family");
    const int nf = ModelFamilies::NoFamily;
    QTest::newRow("firmware to no family") << 1 << nf;
    QTest::newRow("audio start to no family") << 9 << nf;
    QTest::newRow("audio start to family 0") << 9 << 0;
    QTest::newRow("audio clip to family 4") << 10 << 4;
    QTest::newRow("audio clip to family 0") << 10 << 0;
    QTest::newRow("audio stop to family 1") << 11 << 1;
    QTest::newRow("factory reset to no family") << 2 << nf;
    QTest::newRow("reboot to no family") << 5 << nf;
}

void TstCgiLinkItem::unsupportedCombinationSendsNothing()
{
    QFETCH(int, kind);
    QFETCH(int, family);

    SimCamera *cam = startCamera(family, 4);
    QVERIFY(cam);
    const QString path = writeFile(QStringLiteral("fw.bin"), QByteArray(1000, 'x'));
    auto item = makeItem(CGI_FUNCTION_TYPE(kind), deviceFor(cam), kind == 1 ? path : QString());
    if (kind == CGI_SEND_RECORDING_DATA)
        item->setRecordingData(QByteArray(100, 'a'));
    QVERIFY(runToResult(item.get()));
    QCOMPARE(sink.results.size(), 1);
    QCOMPARE(sink.results.first().error.networkError, 403);
    QCOMPARE(sink.results.first().error.errorString, QStringLiteral("ServiceUnavailableError"));
    QCOMPARE(sink.results.first().error.httpStatusCode, -1);
    QCOMPARE(cam->http()->requestCount(), 0);
    QVERIFY(cam->events().uploads.isEmpty());
}

void TstCgiLinkItem::uploadFileProblems_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty file") << true << 5 << "OperationCanceledError";
    QTest::newRow("missing file") << false << 299 << "UnknownContentError";
}

void TstCgiLinkItem::uploadFileProblems()
{
    QFETCH(bool, exists);
    QFETCH(int, code);
    QFETCH(QString, text);

    SimCamera *cam = startCamera(0, 5);
    QVERIFY(cam);
    const QString path = exists ? writeFile(QStringLiteral("empty.bin"), QByteArray())
                                : dir->filePath(QStringLiteral("missing.bin"));
    auto item = makeItem(CGI_UPLOAD_FIRMWARE, deviceFor(cam), path);
    QVERIFY(runToResult(item.get()));
    QCOMPARE(sink.results.size(), 1);
    QCOMPARE(sink.results.first().error.networkError, code);
    QCOMPARE(sink.results.first().error.errorString, text);
    QCOMPARE(cam->http()->requestCount(), 0);
}

void TstCgiLinkItem::httpErrorIsReported()
{
    SimCamera *cam = startCamera(0, 6);
    QVERIFY(cam);
    PTZDevice device = deviceFor(cam);
    device.password = QStringLiteral("wrong");
    auto item = makeItem(CGI_PTZ_UPDATE_PRE_OFF, device);
    QVERIFY(runToResult(item.get()));
    QCOMPARE(sink.results.size(), 1);
    QCOMPARE(sink.results.first().error.httpStatusCode, 401);
    QCOMPARE(sink.results.first().error.networkError, int(QNetworkReply::AuthenticationRequiredError));
    QVERIFY(!sink.results.first().error.errorString.contains(QStringLiteral("wrong")));
    QCOMPARE(cam->events().ledUpdates, 0);
}

void TstCgiLinkItem::replyBodies_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("family");
    QTest::addColumn<bool>("rightPassword");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("field"); // what the reply put into the device record
    QTest::newRow("device info storks") << 0 << 0 << true << 0 << "model=BX-K100 fw=2.5.1";
    QTest::newRow("device info cgi-bin") << 0 << 2 << true << 0 << "model=BX-H400 fw=2.5.1";
    QTest::newRow("stream mode cgi-bin") << 7 << 2 << true << 0 << "stream=2";
    QTest::newRow("frame rate storks") << 13 << 0 << true << 0 << "fps=50";
    QTest::newRow("ndi group cgi-bin") << 12 << 6 << true << 0 << "ndi=studio";
    QTest::newRow("log-in probe webui right") << 4 << 1 << true << 0 << "";
    QTest::newRow("log-in probe webui wrong") << 4 << 1 << false << 204 << "";
    QTest::newRow("log-in probe bare address") << 4 << 0 << true << 0 << "";
    QTest::newRow("log-in probe bare address wrong") << 4 << 0 << false << 204 << "";
}

void TstCgiLinkItem::replyBodies()
{
    QFETCH(int, kind);
    QFETCH(int, family);
    QFETCH(bool, rightPassword);
    QFETCH(int, code);
    QFETCH(QString, field);

    SimCamera *cam = startCamera(family, 16);
    QVERIFY(cam);
    cam->update([](CameraConfig &c) {
        c.firmware = QStringLiteral("2.5.1");
        c.frameRate = 50;
        c.streamValue = 1;
        c.ndiGroup = QStringLiteral("studio");
    });
    PTZDevice device = deviceFor(cam);
    if (!rightPassword)
        device.password = QStringLiteral("not it");
    device.frameRate = -1;
    auto item = makeItem(CGI_FUNCTION_TYPE(kind), device);
    QVERIFY(runToResult(item.get()));
    QCOMPARE(sink.results.size(), 1);
    const Result &r = sink.results.first();
    QCOMPARE(r.error.networkError, code);
    QCOMPARE(cam->http()->requestCount(), 1);
    const QString shown = QStringLiteral("model=%1 fw=%2").arg(r.device.cameraModel, r.device.firmwareVer);
    if (field.startsWith(QLatin1String("model=")))
        QCOMPARE(shown, field);
    else if (field.startsWith(QLatin1String("stream=")))
        QCOMPARE(QStringLiteral("stream=%1").arg(r.device.streamStatus), field);
    else if (field.startsWith(QLatin1String("fps=")))
        QCOMPARE(QStringLiteral("fps=%1").arg(r.device.frameRate), field);
    else if (field.startsWith(QLatin1String("ndi=")))
        QCOMPARE(QStringLiteral("ndi=%1").arg(r.device.ndiGroupName), field);
}

// The item's own reading of the NDI answer logs as the front end does: the
// stream settings of storks and webui cameras once per camera and not as an
// error, an unreadable answer as an error each time; one line each.
void TstCgiLinkItem::ndiAnswerLogLines_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<bool>("garbled");
    QTest::addColumn<int>("level"); // of the lines
    QTest::addColumn<int>("lines"); // after two answers
    QTest::newRow("storks") << 0 << false << 4 << 1;
    QTest::newRow("webui") << 1 << false << 4 << 1;
    QTest::newRow("cgi-bin, unreadable") << 2 << true << 2 << 2;
}

void TstCgiLinkItem::ndiAnswerLogLines()
{
    QFETCH(int, family);
    QFETCH(bool, garbled);
    QFETCH(int, level);
    QFETCH(int, lines);
    NDIInfoReplyLog::forgetNotedCameras();
    SimCamera *cam = startCamera(family, 18);
    QVERIFY(cam);
    if (garbled) {
        HttpFault fault = HttpFault::garbage(QStringLiteral("/cgi-bin?GetString=ndi_camera_id&ndi_group"));
        fault.prefix = true;
        cam->http()->addFault(fault);
    }
    TestLogCapture capture;
    for (int answer = 0; answer < 2; ++answer) {
        auto item = makeItem(CGI_GET_NDI_INFO, deviceFor(cam));
        QVERIFY(runToResult(item.get()));
        QCOMPARE(sink.results.last().error.networkError, int(QNetworkReply::UnknownContentError));
    }
    const QStringList found = capture.matching(QStringLiteral("replyNDIInfo"));
    QCOMPARE(found.size(), lines);
    for (const QString &line : found) {
        QCOMPARE(capture.levelOf(line), level);
        QVERIFY2(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')), qPrintable(line));
    }
}

void TstCgiLinkItem::logsCarryNoPassword()
{
    TestLogCapture capture;
    const QString secret = QStringLiteral("Zq9Secret");
    SimCamera *cam = startCamera(1, 17);
    QVERIFY(cam);
    cam->update([&secret](CameraConfig &c) { c.password = secret; });
    cam->http()->addFault(HttpFault::withStatus(QStringLiteral("/webui"), 500));
    PTZDevice device = deviceFor(cam);
    device.password = secret;

    auto probe = makeItem(CGI_AUTHENTICATION_QUERY, device);
    QVERIFY(runToResult(probe.get()));
    auto timedOut = makeItem(CGI_FUNCTION_TYPE(8), device, QString(), 50);
    QVERIFY(runToResult(timedOut.get()));
    QCOMPARE(sink.results.size(), 2);
    QVERIFY(sink.results.first().error.networkError != 0);
    QVERIFY(cam->http()->lastRequest().query.contains(secret)); // it did go to the camera

    const QStringList texts = capture.texts();
    QVERIFY(!capture.matching(QStringLiteral("Cgi replyError")).isEmpty());
    QVERIFY(!capture.matching(QStringLiteral("Authenticate=***")).isEmpty());
    QVERIFY2(capture.matching(secret).isEmpty(), qPrintable(capture.matching(secret).join('\n')));
    for (const Result &r : sink.results)
        QVERIFY2(!r.error.errorString.contains(secret), qPrintable(r.error.errorString));
}

// A camera's reason phrase with a CR, an escape sequence and a NEL in it
// reaches the log file as one line of the logger's own form.
void TstCgiLinkItem::reasonPhraseForgesNoLine()
{
    FileLogLines::FileLog log(dir->filePath(QStringLiteral("cgi.log")));
    SimCamera *cam = startCamera(1, 17);
    QVERIFY(cam);
    HttpFault fault = HttpFault::withStatus(QStringLiteral("/webui"), 404);
    fault.reason = FileLogLines::forgingText().toLatin1();
    cam->http()->addFault(fault);
    auto probe = makeItem(CGI_AUTHENTICATION_QUERY, deviceFor(cam));
    QVERIFY(runToResult(probe.get()));
    QCOMPARE(sink.results.size(), 1);
    QVERIFY(sink.results.first().error.errorString.contains(QLatin1Char('\r')));
    const QStringList found = log.containing(QStringLiteral("Cgi replyError"));
    QCOMPARE(found.size(), 1);
    QVERIFY2(found.first().contains(QStringLiteral("replyErrorMessage=[")) &&
                 found.first().contains(QStringLiteral("x\\rFATAL")),
             qPrintable(found.first()));
    QCOMPARE(log.controlLines(), QStringList());
    QCOMPARE(log.strayLines(), QStringList());
}

void TstCgiLinkItem::pollFailuresLogQuietly_data()
{
    QTest::addColumn<bool>("fromTimer");
    QTest::addColumn<int>("level");
    QTest::newRow("asked by an operator") << false << 2;
    QTest::newRow("periodic poll") << true << 7;
}

void TstCgiLinkItem::pollFailuresLogQuietly()
{
    QFETCH(bool, fromTimer);
    QFETCH(int, level);

    TestLogCapture capture;
    SimCamera *cam = startCamera(ModelFamilies::NoFamily, 18);
    QVERIFY(cam);
    CgiLinkItem item(CGI_REBOOT, deviceFor(cam), QString(), &sink, 100, fromTimer);
    QVERIFY(runToResult(&item));
    QCOMPARE(sink.results.size(), 1);
    QCOMPARE(capture.levelOf(QStringLiteral("[CgiLinkItem::sendRebootCGI]unsupported model=[BX-Z990]")),
             level);
}

void TstCgiLinkItem::progressKeepsLongUploadAlive()
{
    // A camera stand-in that takes the upload in small reads spread evenly over
    // one and a half silence intervals by its own clock: only progress notices
    // can keep the item alive that long, and only a stall of the whole machine
    // longer than the (generous) silence interval could end it early.
    // The file is far larger than what the kernel buffers between the two ends
    // (a small receive buffer here, a few MiB of send buffer at most there), so
    // the item's progress follows the stand-in's reads for most of the upload.
    const int silenceMs = 4000 * SanitizedSlowdown::factor();
    const qint64 spreadMs = silenceMs * 2;
    constexpr int fileBytes = 32 * 1024 * 1024;
    QTcpServer paced;
    QVERIFY(paced.listen(QHostAddress(QStringLiteral("127.0.0.19")), 0));
    const int receiveBuffer = 64 * 1024; // inherited by the accepted socket
    QCOMPARE(::setsockopt(int(paced.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &receiveBuffer,
                          sizeof(receiveBuffer)),
             0);
    QPointer<QTcpSocket> socket;
    QByteArray head;
    qint64 announced = -1;
    qint64 received = 0;
    QElapsedTimer sinceHead;
    connect(&paced, &QTcpServer::newConnection, this, [&] {
        socket = paced.nextPendingConnection();
        socket->setReadBufferSize(64 * 1024); // the kernel's window closes behind it
    });
    QTimer pace;
    pace.setInterval(10);
    connect(&pace, &QTimer::timeout, this, [&] {
        if (!socket)
            return;
        if (announced < 0) {
            head += socket->read(64 * 1024);
            const int end = head.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QRegularExpression length(QStringLiteral("(?im)^content-length:\\s*(\\d+)"));
            const auto m = length.match(QString::fromLatin1(head.left(end)));
            announced = m.hasMatch() ? m.captured(1).toLongLong() : 0;
            received = head.size() - end - 4;
            sinceHead.start();
            return;
        }
        // What the schedule allows by now, whatever the machine's speed.
        const qint64 due = announced * qMin<qint64>(sinceHead.elapsed(), spreadMs) / spreadMs;
        if (due > received)
            received += socket->read(due - received).size();
        if (received >= announced) {
            pace.stop();
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nOK");
        }
    });
    pace.start();

    const QString path = writeFile(QStringLiteral("fw.bin"), QByteArray(fileBytes, 'k'));
    PTZDevice device;
    device.did = 12;
    device.cameraIP = QStringLiteral("127.0.0.19");
    device.port = QString::number(paced.serverPort());
    device.loginAccount = QStringLiteral("admin");
    device.password = QStringLiteral("admin");
    device.cameraModel = familyModel(0);
    auto item = makeItem(CGI_UPLOAD_FIRMWARE, device, path, 60000, silenceMs, 60000);
    QVERIFY(runToResult(item.get(), int(spreadMs) + 42000));
    QCOMPARE(sink.results.size(), 1);
    QVERIFY2(sink.results.first().error.networkError == 0,
             qPrintable(QStringLiteral("error %1 after %2 progress notices, last %3 %%")
                            .arg(sink.results.first().error.networkError)
                            .arg(sink.progress.size())
                            .arg(sink.progress.isEmpty() ? -1 : sink.progress.last().second)));
    QVERIFY(sink.progress.size() > 2);
    QCOMPARE(sink.progress.last().second, 100);
    QVERIFY(announced > fileBytes);
    QCOMPARE(received, announced);
}

void TstCgiLinkItem::cameraStopsMidUpload()
{
    QString path;
    SimCamera *cam = startHangingCamera(7, 256 * 1024, &path);
    QVERIFY(cam);
    // Upload silence of 400 ms; the other two stay long so only silence can end it.
    auto item = makeItem(CGI_UPLOAD_FIRMWARE, deviceFor(cam), path, 60000, 400, 60000);
    QVERIFY(runToResult(item.get()));
    QCOMPARE(sink.results.size(), 1);
    QCOMPARE(sink.results.first().error.networkError, 4);
    QCOMPARE(sink.results.first().error.errorString, QStringLiteral("Timeout Error"));
    QCOMPARE(sink.results.first().error.httpStatusCode, -1);
    QVERIFY(!sink.progress.isEmpty());
    QVERIFY(sink.progress.last().second < 100);
    QVERIFY(cam->events().uploads.isEmpty());
}

void TstCgiLinkItem::cameraSilentAfterUpload()
{
    SimCamera *cam = startCamera(2, 8);
    QVERIFY(cam);
    cam->http()->addFault(HttpFault::silentAfterBody(QStringLiteral("/system/")));
    const QString path = writeFile(QStringLiteral("fw.bin"), QByteArray(2 * 1024 * 1024, 'g'));
    // Without the response time-out this item would wait for ever.
    auto item = makeItem(CGI_UPLOAD_FIRMWARE, deviceFor(cam), path, 60000, 60000, 400);
    QVERIFY(runToResult(item.get()));
    QCOMPARE(sink.results.size(), 1);
    QCOMPARE(sink.results.first().error.networkError, 4);
    QCOMPARE(sink.results.first().error.errorString, QStringLiteral("Timeout Error"));
    QCOMPARE(sink.progress.last().second, 100);
    QVERIFY(cam->http()->waitForRequestCount(1, 1000));
    QVERIFY(cam->http()->lastRequest().bodyComplete);
}

void TstCgiLinkItem::requestTimeoutAndLateReply()
{
    SimCamera *cam = startCamera(0, 9);
    QVERIFY(cam);
    cam->http()->addFault(HttpFault::delay(QStringLiteral("/storks/?cmd=set_update_led"), 700));
    auto item = makeItem(CGI_PTZ_UPDATE_PRE_OFF, deviceFor(cam), QString(), 150);
    QVERIFY(runToResult(item.get()));
    QCOMPARE(sink.results.size(), 1);
    QCOMPARE(sink.results.first().error.networkError, 4);
    // The late answer (if it ever comes through) adds nothing.
    QTest::qWait(900);
    QCOMPARE(sink.results.size(), 1);
}

void TstCgiLinkItem::kindWithoutRequestTimesOut()
{
    SimCamera *cam = startCamera(0, 10);
    QVERIFY(cam);
    auto item = makeItem(CGI_FUNCTION_TYPE(8), deviceFor(cam), QString(), 150);
    QVERIFY(runToResult(item.get()));
    QCOMPARE(sink.results.size(), 1);
    QCOMPARE(sink.results.first().error.networkError, 4);
    QCOMPARE(sink.results.first().error.errorString, QStringLiteral("Timeout Error"));
    QCOMPARE(cam->http()->requestCount(), 0);
}

void TstCgiLinkItem::replyAndTimeoutRaceGiveOneResultEach()
{
    SimCamera *cam = startCamera(2, 11);
    QVERIFY(cam);
    cam->http()->addFault(HttpFault::delay(QStringLiteral("/cgi-bin?Set=web_fw_update,3,1"), 60));
    std::vector<std::unique_ptr<CgiLinkItem>> items;
    for (int i = 0; i < 24; ++i) {
        // Time-outs around the answer's delay: either may come first.
        items.push_back(makeItem(CGI_ENABLE_ISP, deviceFor(cam, i), QString(), 40 + (i % 6) * 8));
        items.back()->startCgiLinkItem();
    }
    for (auto &item : items)
        QVERIFY(item->wait(QDeadlineTimer(15000)));
    QTest::qWait(200);
    QCOMPARE(sink.results.size(), int(items.size()));
    QSet<qint64> ids;
    for (const Result &r : sink.results) {
        ids.insert(r.linkId);
        QVERIFY(r.error.networkError == 0 || r.error.networkError == 4);
    }
    QCOMPARE(ids.size(), int(items.size()));
}

void TstCgiLinkItem::cancelGivesCancelledResultOnce()
{
    SimCamera *cam = startCamera(0, 12);
    QVERIFY(cam);
    cam->http()->addFault(HttpFault::noAnswer(QStringLiteral("/storks/?cmd=set_update_led")));
    auto item = makeItem(CGI_PTZ_UPDATE_PRE_OFF, deviceFor(cam), QString(), 60000);
    item->startCgiLinkItem();
    QVERIFY(cam->http()->waitForRequestCount(1, 5000));
    QVERIFY(item->cancel(QStringLiteral("per-key limit")));
    QVERIFY(item->stopAndWait(5000));
    QCoreApplication::processEvents();
    QCOMPARE(sink.results.size(), 1);
    QCOMPARE(sink.results.first().error.networkError, 5);
    QCOMPARE(sink.results.first().error.errorString, QStringLiteral("per-key limit"));
    QVERIFY(item->isFinished());
    QVERIFY(!item->cancel());
    QTest::qWait(100);
    QCOMPARE(sink.results.size(), 1);
}

void TstCgiLinkItem::cancelBeforeStartSendsNothing()
{
    SimCamera *cam = startCamera(2, 13);
    QVERIFY(cam);
    auto item = makeItem(CGI_ENABLE_ISP, deviceFor(cam));
    QVERIFY(item->cancel(QStringLiteral("expired")));
    item->startCgiLinkItem();
    QVERIFY(item->wait(QDeadlineTimer(5000)));
    QTest::qWait(100);
    QCOMPARE(sink.results.size(), 1);
    QCOMPARE(sink.results.first().error.networkError, 5);
    QCOMPARE(cam->http()->requestCount(), 0);
}

void TstCgiLinkItem::detachedOwnerHearsNothing()
{
    SimCamera *cam = startCamera(2, 14);
    QVERIFY(cam);
    auto item = makeItem(CGI_ENABLE_ISP, deviceFor(cam));
    QList<int> direct;
    connect(item.get(), &CgiLinkItem::replyCgiResult, this,
            [&direct](CGI_FUNCTION_TYPE, PTZDevice, CgiErrorMsg error, qint64) {
                direct.append(error.networkError);
            });
    item->detachOwner();
    item->cancel();
    QCoreApplication::processEvents();
    QCOMPARE(sink.results.size(), 0);
    QCOMPARE(direct, QList<int>{5});
}

void TstCgiLinkItem::expiryAndFinishedMarks()
{
    SimCamera *cam = startCamera(2, 15);
    QVERIFY(cam);
    auto item = makeItem(CGI_ENABLE_ISP, deviceFor(cam));
    item->setExpiryMs(100);
    QVERIFY(!item->isExpired());
    QTRY_VERIFY_WITH_TIMEOUT(item->isExpired(), 5000);

    auto done = makeItem(CGI_ENABLE_ISP, deviceFor(cam));
    done->markFinished();
    QVERIFY(!done->isExpired()); // no result yet: nothing to mark
    QVERIFY(runToResult(done.get()));
    QVERIFY(done->isFinished());
    QVERIFY(!done->isExpired());
    done->markFinished();
    QVERIFY(done->isExpired());
}

void TstCgiLinkItem::runningItemStopsCooperatively()
{
    QString path;
    SimCamera *cam = startHangingCamera(20, 64 * 1024, &path);
    QVERIFY(cam);

    // Stopped by the front end's retirement: cancel, then end the thread.
    auto item = makeItem(CGI_UPLOAD_FIRMWARE, deviceFor(cam), path, 60000, 60000, 60000);
    item->startCgiLinkItem();
    QVERIFY(cam->http()->waitForRequestCount(1, 10000));
    QVERIFY(item->cancel(QStringLiteral("expired")));
    QVERIFY(item->stopAndWait(5000));
    QVERIFY(!item->isRunning());
    item.reset();

    // Deleted while the upload hangs: the destructor ends the thread itself,
    // and the abort of the request is no result for anyone.
    auto other = makeItem(CGI_UPLOAD_FIRMWARE, deviceFor(cam), path, 60000, 60000, 60000);
    QList<int> direct;
    connect(other.get(), &CgiLinkItem::replyCgiResult, this,
            [&direct](CGI_FUNCTION_TYPE, PTZDevice, CgiErrorMsg error, qint64) {
                direct.append(error.networkError);
            });
    other->startCgiLinkItem();
    QVERIFY(cam->http()->waitForRequestCount(2, 10000));
    other.reset();
    QCoreApplication::processEvents();
    QCOMPARE(sink.results.size(), 1);
    QCOMPARE(sink.results.first().error.networkError, 5);
    QVERIFY(direct.isEmpty());
}

QTEST_GUILESS_MAIN(TstCgiLinkItem)
#include "tst_cgilinkitem.moc"
