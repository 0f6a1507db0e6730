/*
 * Runs a single camera request on a worker thread and turns whatever happens to it into one result
 * signal. startCgiLinkItem() leads to run(), which plans and sends the request and then spins the
 * event loop until the reply, the timer, a local failure or cancel() ends it. These outcomes
 * compete for resultClaimed, and the winner goes through emitResult(), which stores the outcome,
 * emits it and quits the loop. The signal is relayed through the item's own thread affinity to the
 * owner's slots. Network objects are created, used and deleted inside run(), so other threads
 * touch only the atomics, the mutex-guarded outcome and quit().
 */
#include "CgiLinkItem.h"

#include "AppLog.h"
#include "CgiReplyParser.h"
#include "CgiRequestBuilder.h"
#include "CoreUtil.h"
#include "HeldFolder.h"
#include "ModelFamilies.h"
#include "NDIInfoReplyLog.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTimer>

#include <chrono>
#include <cmath>

namespace {

// Reads the steady clock, so setting the system time neither ages an item nor makes it young
// again. The value means something only as a difference from another reading.
qint64 monotonicNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Results cross from the item's thread to the owner's through queued connections, which copy the
// arguments and need their types registered. The static local runs the registration once, even
// when several threads build items together.
void registerTypesOnce()
{
    static const bool done = [] {
        qRegisterMetaType<CGI_FUNCTION_TYPE>("CGI_FUNCTION_TYPE");
        qRegisterMetaType<CgiErrorMsg>("CgiErrorMsg");
        qRegisterMetaType<PTZDevice>("PTZDevice");
        return true;
    }();
    Q_UNUSED(done);
}

// A method of owner by name and argument count, or an invalid one.
QMetaMethod findOwnerSlot(const QObject *owner, const char *name, int argumentCount)
{
    // The meta-object lists inherited methods before those of the class itself, so when a base and
    // a derived class both have a match, the base's is returned. Argument types are not compared
    // here, only name and count.
    const QMetaObject *meta = owner->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() == name && method.parameterCount() == argumentCount)
            return method;
    }
    return QMetaMethod();
}

} // namespace

CgiErrorMsg makeCgiErrorMsg()
{
    return CgiErrorMsg();
}

// Building an item neither starts the thread nor sends anything. The device is copied, so later
// changes to the caller's record do not reach this request, and deviceId is kept apart because
// device may be rewritten on the item's thread while describe() is called elsewhere.
CgiLinkItem::CgiLinkItem(CGI_FUNCTION_TYPE cgiType, const PTZDevice &device, const QString &cgiArg,
                         QObject *owner, int idleSleepMs, bool setFromTimer)
    : QThread(nullptr), linkId(CoreUtil::nextLinkId()), cgiType(cgiType), device(device),
      deviceId(device.did), cgiArg(cgiArg), setFromTimer(setFromTimer), owner(owner), idleSleepMs(idleSleepMs)
{
    registerTypesOnce();
    // Without this first stamp lastActivityNs would be 0 and the item could count as expired
    // before it ever ran.
    touch();
    // The item object belongs to the thread that created it, so a cgiFinishedItem emitted in run()
    // is queued there and replyCgiResult goes out from that thread's event loop. Owners therefore
    // hear nothing while that loop is blocked.
    connect(this, &CgiLinkItem::cgiFinishedItem, this, &CgiLinkItem::replyCgiResult);
    connectOwner();
}

CgiLinkItem::~CgiLinkItem()
{
    // The owner is cut off first, so stopping the thread below cannot deliver a result to it.
    detachOwner();
    // The loop ends at once on quit(); the reply is aborted on the way out.
    quit();
    // A QThread must not be destroyed while it runs. This wait has no limit, unlike stopAndWait(),
    // so deleting an item blocks until run() has cleaned up.
    wait();
    disconnect();
}

// Binds the owner by slot name at run time, so an owner needs no common base class and may offer
// either slot, both or neither. Renaming one of these slots breaks the link without a compile
// error.
void CgiLinkItem::connectOwner()
{
    if (!owner)
        return;
    const QMetaMethod resultSlot = findOwnerSlot(owner, "handleCgiResult", 4);
    if (resultSlot.isValid())
        ownerResultConnection =
            connect(this, QMetaMethod::fromSignal(&CgiLinkItem::replyCgiResult), owner, resultSlot);
    const QMetaMethod progressSlot = findOwnerSlot(owner, "getUploadProgressValue", 2);
    if (progressSlot.isValid())
        ownerProgressConnection =
            connect(this, QMetaMethod::fromSignal(&CgiLinkItem::popUploadProgressValue), owner, progressSlot);
}

// Only the two stored connections are dropped, so other listeners to this item's signals stay
// connected. Resetting the handles and the owner makes a second call harmless.
void CgiLinkItem::disconnectOwner()
{
    disconnect(ownerResultConnection);
    disconnect(ownerProgressConnection);
    ownerResultConnection = QMetaObject::Connection();
    ownerProgressConnection = QMetaObject::Connection();
    owner = nullptr;
}

void CgiLinkItem::startCgiLinkItem()
{
    // The exchange lets one caller through even when two race, and it is never reset, so a
    // finished item cannot be started again.
    if (started.exchange(true))
        return;
    start(QThread::InheritPriority);
}

void CgiLinkItem::setRecordingData(const char *data, int length)
{
    // The bytes are copied, so the caller may free its buffer on return. A null pointer or a
    // length of zero or less clears the clip.
    recordingData = (data && length > 0) ? QByteArray(data, length) : QByteArray();
}

void CgiLinkItem::setRecordingData(const QByteArray &data)
{
    recordingData = data;
}

void CgiLinkItem::setTimeouts(int requestMs, int uploadSilenceMs, int responseAfterUploadMs)
{
    // These are plain integers read on the item's thread without a lock, which is why they must be
    // set before start. expiryMs is atomic and may be changed while the item runs.
    requestTimeoutMs = requestMs;
    uploadSilenceTimeoutMs = uploadSilenceMs;
    responseAfterUploadTimeoutMs = responseAfterUploadMs;
}

void CgiLinkItem::setExpiryMs(qint64 ms)
{
    expiryMs = ms;
}

QString CgiLinkItem::describe() const
{
    return QStringLiteral("%1[%2]").arg(deviceId).arg(int(cgiType));
}

bool CgiLinkItem::isFinished() const
{
    return resultEmitted.load();
}

void CgiLinkItem::markFinished()
{
    // A mark set before the result is out is ignored, so isExpired() cannot offer an item for
    // removal on this ground while its answer is still pending.
    if (resultEmitted.load())
        markedFinished = true;
}

bool CgiLinkItem::isExpired() const
{
    // Nanoseconds are divided down to whole milliseconds. With the default of 3600000 an item
    // expires after one hour without upload progress, and 3599999 ms of silence still keeps it.
    const qint64 idleMs = (monotonicNowNs() - lastActivityNs.load()) / 1000000;
    return idleMs >= expiryMs.load() || markedFinished.load();
}

void CgiLinkItem::touch()
{
    lastActivityNs = monotonicNowNs();
}

void CgiLinkItem::detachOwner()
{
    quit();
    disconnectOwner();
}

// Races against the reply and the timer through claimResult(). If it wins, the caller's thread
// emits the cancelled result itself, and the reply that may still arrive is dropped in
// handleReplyFinished(). If it loses, the earlier result stands and reason is discarded.
bool CgiLinkItem::cancel(const QString &reason)
{
    const bool produced = claimResult();
    if (produced) {
        CgiErrorMsg outcome = makeCgiErrorMsg();
        outcome.networkError = CancelledErrorCode;
        outcome.errorString = reason;
        outcome.hasResult = true;
        appLog(4, QStringLiteral("[CgiLinkItem::cancel] linkId=[%1] %2 did=[%3] ip=[%4] reason=[%5]")
                      .arg(linkId)
                      .arg(describe(), QString::number(deviceId), device.cameraIP, reason));
        // The device record is not touched by a reply once the result is claimed.
        emitResult(outcome, device);
    }
    // Needed when the claim was lost too, so that the loop is asked to stop whichever path
    // produced the result.
    quit();
    return produced;
}

bool CgiLinkItem::stopAndWait(int ms)
{
    quit();
    if (wait(QDeadlineTimer(ms)))
        return true;
    // A false return leaves the thread alive with the quit request still pending. The object has
    // to stay in existence until run() returns.
    appLog(2, QStringLiteral("[CgiLinkItem::stopAndWait] thread still runs after %1 ms, linkId=[%2]")
                  .arg(ms)
                  .arg(linkId));
    return false;
}

void CgiLinkItem::handleCgiCmd(qint64 startId)
{
    Q_UNUSED(startId);
}

bool CgiLinkItem::claimResult()
{
    // Only the call that turns false into true gets true back. The flag is never cleared, so each
    // later claimant must leave without emitting.
    bool expected = false;
    return resultClaimed.compare_exchange_strong(expected, true);
}

// Call this only after a successful claimResult(), since it does not check the claim itself. It
// may run on the item's thread or, through cancel(), on the caller's.
void CgiLinkItem::emitResult(const CgiErrorMsg &outcome, const PTZDevice &target)
{
    CgiErrorMsg reported = outcome;
    reported.hasResult = true;
    reported.finishOnResult = true;
    {
        QMutexLocker locker(&resultMutex);
        errorMessage = reported;
    }
    // The flag is raised after the emit, so isFinished() means the signal has been sent. With
    // queued delivery the owner's slot may still be waiting to run at that moment.
    emit cgiFinishedItem(cgiType, target, reported, linkId);
    resultEmitted = true;
    quit();
}

// ---- The item's thread ----

void CgiLinkItem::run()
{
    // A cancel() made before the thread got here has already emitted a result, so nothing is sent.
    // When sendByType() fails on the spot, emitResult() has already called quit(), and exec()
    // returns at once instead of waiting.
    if (!resultClaimed.load()) {
        sendByType();
        exec();
    }
    // The timer was created on this thread and has to be stopped and deleted here too, before the
    // thread ends.
    if (timeoutTimer) {
        timeoutTimer->stop();
        delete timeoutTimer;
        timeoutTimer = nullptr;
    }
    // A loop stopped without a result (owner detached, item deleted) stays
    // silent: the abort below must not be read as the camera's answer.
    if (networkManager)
        networkManager->disconnect();
    // A reply is still held only when the loop ended before it finished. It is deleted ahead of
    // the manager that is its parent, and it takes the multipart form and the open file down with
    // it.
    if (currentReply) {
        QNetworkReply *reply = currentReply;
        currentReply = nullptr;
        reply->disconnect();
        reply->abort();
        delete reply;
    }
    delete networkManager;
    networkManager = nullptr;
}

// Decides address, method and authorization from the kind and the model family without touching
// the network or any item. Kinds handled in the switch return there, and the rest are taken from
// CgiRequestBuilder. Callers must test unsupported before using path, since path may then be
// empty.
CgiLinkItem::PlannedRequest CgiLinkItem::planRequest(CGI_FUNCTION_TYPE cgiType, const PTZDevice &device)
{
    const int family = CoreUtil::getModelFamily(device.cameraModel);
    PlannedRequest plan;
    plan.method = PlannedRequest::Get;
    plan.withAuth = true;

    switch (int(cgiType)) {
    case CGI_UPLOAD_FIRMWARE:
        plan.callerName = QStringLiteral("CgiLinkItem::sendUploadFirmwareFile");
        plan.method = PlannedRequest::Post;
        // Family 1 gets a POST to /pigeon/ without authorization, while the other known families
        // get /system/ with it.
        plan.withAuth = family != 1;
        // A model of no family has no upload address: posting to the bare
        // address would report success for firmware the camera never took.
        if (family < 0 || family >= ModelFamilies::FamilyCount)
            plan.unsupported = true;
        else
            plan.path = family == 1 ? QStringLiteral("/pigeon/") : QStringLiteral("/system/");
        return plan;
    case CGI_PTZ_UPDATE_PRE_OFF:
        // The family plays no part for this kind or the next: every model gets the same fixed
        // address by GET with authorization.
        plan.callerName = QStringLiteral("CgiLinkItem::sendPTZUpdatePreOff");
        plan.path = QStringLiteral("/storks/?cmd=set_update_led");
        return plan;
    case CGI_ENABLE_ISP:
        plan.callerName = QStringLiteral("CgiLinkItem::sendEnableISP");
        plan.path = QStringLiteral("/cgi-bin?Set=web_fw_update,3,1");
        return plan;
    case CGI_START_RECORDING_DATA:
    case CGI_STOP_RECORDING_DATA:
        plan.callerName = QStringLiteral("CgiLinkItem::sendRecordingDataCGI");
        // Only these families take audio; a GET to the bare address of any
        // other would report a start or stop that never happened.
        if (family == 2 || family == 6)
            plan.path = cgiType == CGI_START_RECORDING_DATA ? QStringLiteral("/cgi-bin?OnePush=_")
                                                            : QStringLiteral("/cgi-bin?OnePush=?");
        else
            plan.unsupported = true;
        return plan;
    case CGI_SEND_RECORDING_DATA:
        plan.callerName = QStringLiteral("CgiLinkItem::sendUploadRecordingData");
        plan.method = PlannedRequest::Post;
        plan.withAuth = family == 0 || family == 2 || family == 6;
        if (family == 2 || family == 6)
            plan.path = QStringLiteral("/uploadwav/");
        else
            plan.unsupported = true;
        return plan;
    default:
        break;
    }

    // The kinds of the sender road are asked exactly as the sender asks them.
    const CgiRequestBuilder::Plan shared =
        CgiRequestBuilder::planFor(int(cgiType), device, QRandomGenerator::global()->generate());
    if (!shared.supportedKind) {
        // Kind 8 and unknown values send nothing and end with the time-out.
        plan.method = PlannedRequest::None;
        plan.withAuth = false;
        return plan;
    }
    plan.method = shared.method == CgiRequestBuilder::Post ? PlannedRequest::Post : PlannedRequest::Get;
    plan.withAuth = shared.withAuthorization;
    // A refusal by the builder becomes unsupported, so it ends in sendByType() with result 403
    // instead of a request.
    plan.unsupported = shared.refused;
    plan.path = shared.pathAndQuery;
    plan.callerName = shared.builderName;
    // Swaps the class prefix so that log lines name this class as the caller.
    plan.callerName.replace(QStringLiteral("CgiSenderHandler::"), QStringLiteral("CgiLinkItem::"));
    return plan;
}

void CgiLinkItem::sendByType()
{
    if (networkManager)
        return; // an item sends at most once
    networkManager = new QNetworkAccessManager();
    // The manager is the context object because it lives on this thread, so the handler runs here.
    // With the item as context the call would be queued to the creator's thread, where the reply
    // and timer must not be touched.
    connect(networkManager, &QNetworkAccessManager::finished, networkManager,
            [this](QNetworkReply *reply) { handleReplyFinished(reply); });

    const PlannedRequest plan = planRequest(cgiType, device);
    if (cgiType == CGI_GET_FRAME_RATE && CoreUtil::getCgiDialect(device.cameraModel) == 3)
        appLog(3, QStringLiteral("CGI_UNKNOW_MODEL , did=[%1] IP=[%3] hostName=[%4] model=[%5]")
                      .arg(device.did)
                      .arg(device.cameraIP, HeldFolder::printableName(device.hostName),
                           HeldFolder::printableName(device.cameraModel)));

    // Armed before the plan is examined, because a plan with method None returns below without
    // sending and this timer is then what ends the item, after 30000 ms by default.
    startTimer(Timer::Request);
    if (plan.unsupported) {
        replyUnsupportedModel(plan.callerName);
        return;
    }
    if (plan.method == PlannedRequest::None)
        return;
    if (cgiType == CGI_DEVICE_INFO) {
        networkManager->clearAccessCache();
        networkManager->clearConnectionCache();
    }
    sendCgiCommand(plan);
}

void CgiLinkItem::startTimer(Timer which)
{
    if (!timeoutTimer) {
        // One timer serves all three phases, and starting it again replaces the interval still
        // running. It is created here rather than in the constructor so that it belongs to the
        // item's thread.
        timeoutTimer = new QTimer();
        timeoutTimer->setSingleShot(true);
        connect(timeoutTimer, &QTimer::timeout, timeoutTimer, [this] { handleTimeout(); });
    }
    // By default a firmware upload may be silent for 120000 ms from the start and between progress
    // reports. An audio upload keeps the 30000 ms request limit for both. Once the upload counts
    // as done, either one gets 120000 ms for the answer.
    int interval = requestTimeoutMs;
    if (which == Timer::UploadSilence && cgiType == CGI_UPLOAD_FIRMWARE)
        interval = uploadSilenceTimeoutMs;
    else if (which == Timer::Request && cgiType == CGI_UPLOAD_FIRMWARE)
        interval = uploadSilenceTimeoutMs;
    else if (which == Timer::Response)
        interval = responseAfterUploadTimeoutMs;
    timeoutTimer->start(interval);
}

// Returns a form the caller must attach to a reply, or null with failed set. On failure the result
// has already been emitted, so the caller must just return. A file that cannot be opened gives
// 299, an empty one gives 5.
QHttpMultiPart *CgiLinkItem::buildFileMultiPart(const QString &callerName, bool *failed)
{
    *failed = true;
    auto *file = new QFile(cgiArg);
    if (!file->open(QIODevice::ReadOnly)) {
        appLog(2, QStringLiteral("[%1]open file FailedFileFullPath=[%2] did=[%3] ip=[%4] ")
                      .arg(QStringLiteral("CgiLinkItem::sendCgiCommand"), cgiArg, QString::number(device.did),
                           device.cameraIP));
        delete file;
        replyCgiError(callerName, ContentErrorCode, true);
        return nullptr;
    }
    if (file->size() <= 0) {
        appLog(2, QStringLiteral("[%1]fileData isEmpty appendFileFullPath=[%2] did=[%3] ip=[%4] ")
                      .arg(callerName, cgiArg, QString::number(device.did), device.cameraIP));
        delete file;
        replyCgiError(callerName, CancelledErrorCode, true);
        return nullptr;
    }
    // The file is streamed from disk as the request goes out, never read whole.
    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part; // no part headers: the cameras take the raw bytes
    part.setBodyDevice(file);
    // The form owns the file and sendCgiCommand() hands the form to the reply, so the file stays
    // open while it is being read and closes when the reply is deleted.
    file->setParent(multiPart);
    multiPart->append(part);
    *failed = false;
    return multiPart;
}

QHttpMultiPart *CgiLinkItem::buildDataMultiPart()
{
    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setBody(recordingData);
    multiPart->append(part);
    appLog(7, QStringLiteral("%1 CGI_SEND_RECORDING_DATA appendDataSize=[%2]")
                  .arg(QStringLiteral("CgiLinkItem::sendCgiCommand"))
                  .arg(recordingData.size()));
    return multiPart;
}

void CgiLinkItem::sendCgiCommand(const PlannedRequest &plan)
{
    // Repacks the plan in the builder's own form, so that host, port and authorization are put
    // together by the same code as on the sender road. Method None never gets here, because
    // sendByType() returns before it.
    CgiRequestBuilder::Plan shared;
    shared.method = plan.method == PlannedRequest::Post ? CgiRequestBuilder::Post : CgiRequestBuilder::Get;
    shared.pathAndQuery = plan.path;
    shared.withAuthorization = plan.withAuth;
    // Only the camera's own host and port, redirects not followed.
    QNetworkRequest request = CgiRequestBuilder::networkRequest(device, shared);
    const QUrl url = request.url();

    if (cgiType == CGI_START_RECORDING_DATA || cgiType == CGI_STOP_RECORDING_DATA)
        appLog(7, QStringLiteral("%1 sendRecordingDataCGI updateUrl=[%2]")
                      .arg(QStringLiteral("CgiLinkItem::sendRecordingDataCGI"), loggableUrl(url)));

    QHttpMultiPart *multiPart = nullptr;
    // For a POST a non-empty cgiArg is taken as a file path, and it wins over recordingData even
    // for the audio kind. A POST with neither goes out with an empty body.
    if (plan.method == PlannedRequest::Post && !cgiArg.isEmpty()) {
        bool failed = false;
        multiPart = buildFileMultiPart(plan.callerName, &failed);
        if (failed)
            return;
    } else if (plan.method == PlannedRequest::Post && cgiType == CGI_SEND_RECORDING_DATA) {
        multiPart = buildDataMultiPart();
    }

    QNetworkReply *reply = nullptr;
    if (plan.method == PlannedRequest::Get) {
        reply = networkManager->get(request);
    } else if (multiPart) {
        // The form-data writer names its own type and boundary.
        request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
        reply = networkManager->post(request, multiPart);
        multiPart->setParent(reply);
    } else {
        reply = networkManager->post(request, QByteArray());
    }
    // Kept so that handleTimeout() and run() can abort the transfer. Progress uses the manager as
    // its context for the same reason as the finished signal.
    currentReply = reply;
    connect(reply, &QNetworkReply::uploadProgress, networkManager,
            [this](qint64 sent, qint64 total) { handleUploadProgress(sent, total); });
}

int CgiLinkItem::progressPercent(qint64 bytesSent, qint64 bytesTotal)
{
    // Qt reports a total of -1 when the size is unknown, and dividing by 0 has no useful result
    // either.
    if (bytesTotal <= 0)
        return 0;
    // 1 of 8 bytes is 12.5 and gives 13, 1 of 3 gives 33. Working in double keeps the product by
    // 100 from overflowing for large files.
    const double percent = std::round(double(bytesSent) * 100.0 / double(bytesTotal));
    return percent < 0 ? 0 : int(percent);
}

void CgiLinkItem::handleUploadProgress(qint64 bytesSent, qint64 bytesTotal)
{
    // After 100 % the network layer still reports (0, 0); the caller has
    // heard 100 and must not see the figure fall back.
    if (resultClaimed.load() || isUploadDone)
        return;
    const int percent = progressPercent(bytesSent, bytesTotal);
    // Each accepted report also renews the expiry age, so a slow upload that keeps moving is not
    // retired by isExpired().
    touch();
    if (percent >= 100) {
        if (!isUploadDone) {
            // Every byte is out: the camera now has a bounded time to answer.
            isUploadDone = true;
            startTimer(Timer::Response);
        }
    } else if (!isUploadDone) {
        startTimer(Timer::UploadSilence); // the time-out measures silence
    }
    emit popUploadProgressValue(linkId, percent);
}

void CgiLinkItem::handleTimeout()
{
    // A reply or cancel() may have claimed the result just before the timer fired, and then there
    // is nothing left to report.
    if (!claimResult())
        return;
    isTimeout = true;
    CgiErrorMsg outcome = makeCgiErrorMsg();
    outcome.networkError = TimeoutErrorCode;
    outcome.errorString = QStringLiteral("Timeout Error");
    outcome.hasResult = true;
    // Logged while currentReply is still set, because with no reply passed in the URL for the log
    // line is taken from there.
    logReplyError(outcome, nullptr);
    emitResult(outcome, device);
    if (currentReply) {
        QNetworkReply *reply = currentReply;
        currentReply = nullptr;
        // The connections are cut before abort() so that the signals it raises do not come back
        // into these handlers. currentReply is already null, which keeps run() from deleting the
        // same reply again.
        reply->disconnect(networkManager);
        reply->abort();
        reply->deleteLater();
    }
}

void CgiLinkItem::handleReplyFinished(QNetworkReply *reply)
{
    if (reply == currentReply)
        currentReply = nullptr;
    // Deletion waits for the event loop, so the reply can still be read in the rest of this
    // method. Placing it before the claim check frees the reply on the early return as well.
    reply->deleteLater();
    if (!claimResult())
        return; // the time-out or a cancel produced the result
    if (timeoutTimer)
        timeoutTimer->stop();

    CgiErrorMsg outcome = makeCgiErrorMsg();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A reply without an HTTP status, such as one for a refused connection, is reported as 0.
    outcome.httpStatusCode = status.isValid() ? status.toInt() : 0;
    outcome.httpReason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    outcome.networkError = int(reply->error());
    outcome.errorString = redactUrlIn(reply->errorString(), reply->url());
    outcome.hasResult = true;

    // Parsing works on a copy, and device takes it over only after readReplyBody() is done. Until
    // then logReplyError() compares against the authentication state stored before this request.
    PTZDevice target = device;
    if (outcome.networkError != 0)
        logReplyError(outcome, reply);
    // This may still turn a clean transfer into 204, 299 or 403 when the body is not acceptable.
    // Such codes come after the log step above and so do not pass through it.
    readReplyBody(reply, outcome, target);
    device = target;
    emitResult(outcome, target);
}

void CgiLinkItem::replyCgiError(const QString &callerName, int code, bool log)
{
    // If cancel() came first, its result stands and this failure is neither emitted nor logged.
    if (!claimResult())
        return;
    CgiErrorMsg outcome = makeCgiErrorMsg();
    outcome.networkError = code;
    // The text is Qt's enumerator name: 299 becomes UnknownContentError, 403 becomes
    // ServiceUnavailableError and 5 becomes OperationCanceledError.
    outcome.errorString = networkErrorName(code);
    outcome.hasResult = true;
    emitResult(outcome, device);
    if (log)
        appLog(failureLogLevel(), QStringLiteral("[%1]replyCgiError model=[%2] did=[%3] ip=[%4] ")
                                      .arg(callerName, HeldFolder::printableName(device.cameraModel),
                                           QString::number(device.did), device.cameraIP));
}

void CgiLinkItem::replyUnsupportedModel(const QString &callerName)
{
    // Logging is turned off in this call because the next statement writes a more exact line, and
    // the failure would otherwise appear twice.
    replyCgiError(callerName, UnsupportedModelCode, false);
    appLog(failureLogLevel(), QStringLiteral("[%1]unsupported model=[%2] did=[%3] ip=[%4] ")
                                  .arg(callerName, HeldFolder::printableName(device.cameraModel),
                                       QString::number(device.did), device.cameraIP));
}

QString CgiLinkItem::networkErrorName(int code)
{
    const QMetaEnum meta = QMetaEnum::fromType<QNetworkReply::NetworkError>();
    const char *key = meta.valueToKey(code);
    return key ? QString::fromLatin1(key) : QString();
}

QString CgiLinkItem::loggableUrl(const QUrl &url)
{
    return CgiRequestBuilder::redactedUrl(url);
}

// Writes one line per failure and picks its level. Failures of timer-driven requests go to level 7
// and others to level 2, except that a timer-driven authentication query is raised to 2 when it
// shows a change from the stored state.
void CgiLinkItem::logReplyError(const CgiErrorMsg &outcome, QNetworkReply *reply)
{
    QString head;
    if (reply)
        head = QStringLiteral("reply msg,Url=[%1]").arg(loggableUrl(reply->url()));
    else if (currentReply)
        head = QStringLiteral("replyCgiLink msg,Url=[%1]").arg(loggableUrl(currentReply->url()));
    else
        head = QStringLiteral("reply msg,IP=[%1]").arg(device.cameraIP);
    const QString text =
        QStringLiteral("Cgi replyError did=[%1] ip=[%2]").arg(device.did).arg(device.cameraIP) + head +
        QStringLiteral("httpStatusCode=[%1]").arg(outcome.httpStatusCode) +
        QStringLiteral("httpReasonPhrase=[%1]").arg(outcome.httpReason) +
        QStringLiteral("replyError=[%1]").arg(outcome.networkError) +
        QStringLiteral("replyErrorMessage=[%1]").arg(outcome.errorString);

    int level = failureLogLevel();
    if (cgiType == CGI_AUTHENTICATION_QUERY && setFromTimer) {
        // Stored status 2 with a new 204 implies 2 and matches code 204, so the repeat stays at
        // level 7. Stored status 2 with a time-out, code 4, implies 0 and is logged at 2. Stored
        // status 0 with code 4 followed by 299 adds the note at level 4, then logs at 2.
        const int implied = outcome.networkError == 0 ? 1 : (outcome.networkError == AuthFailedCode ? 2 : 0);
        if (implied != device.getAuthStatus()) {
            level = 2;
        } else {
            const int storedCode = device.getAuthStatus() == 2 ? AuthFailedCode : device.getAuthErrorCode();
            if (storedCode == outcome.networkError) {
                level = 7;
            } else {
                appLog(4, QStringLiteral("orgErrorCode:[%1] != errorMessage.replyError[%2]")
                              .arg(storedCode)
                              .arg(outcome.networkError));
                level = 2;
            }
        }
    }
    appLog(level, text);
}

QString CgiLinkItem::redactUrlIn(const QString &text, const QUrl &url)
{
    // Error texts of the network layer quote the URL, secrets and all.
    QString safe = text;
    const QString shown = loggableUrl(url);
    // The same URL can be quoted in decoded, fully encoded or display form, so each is replaced.
    // An empty form is skipped because replacing an empty string would insert the shown URL
    // between all characters.
    for (const QString &form : {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString()}) {
        if (!form.isEmpty())
            safe.replace(form, shown);
    }
    return safe;
}

// Turns the body into changes of target and, where the content is not acceptable, into an error
// code in outcome. On a network error the body is not parsed and target keeps its old values.
void CgiLinkItem::readReplyBody(QNetworkReply *reply, CgiErrorMsg &outcome, PTZDevice &target)
{
    if (cgiType == CGI_AUTHENTICATION_QUERY) {
        if (outcome.networkError != 0) {
            appLog(7, QStringLiteral("%1 ; Error: [%2] ; host: [%3] ; path=[%4] ")
                          .arg(QStringLiteral("CgiLinkItem::replyAuthorization"), outcome.errorString,
                               reply->url().host(), reply->url().path()));
            return;
        }
        // A camera can answer without a network error and still refuse the login in the text of
        // the page, so the body decides here. The refusal is reported as 204, the same code Qt
        // gives for a failed authentication.
        if (CgiReplyParser::isLoginRefused(CgiReplyParser::bodyText(reply->readAll()), target.cameraModel))
            outcome.networkError = AuthFailedCode;
        return;
    }
    if (outcome.networkError != 0)
        return;
    if (cgiType != CGI_DEVICE_INFO && cgiType != CGI_GET_STREAM_MODE && cgiType != CGI_GET_NDI_INFO &&
        cgiType != CGI_GET_FRAME_RATE)
        return; // the other kinds succeed on any reply without an error

    const QByteArray body = reply->readAll();
    const QString text = CgiReplyParser::bodyText(body);
    // The parsers write into this copy, so a parse that fails halfway leaves no partial values in
    // target.
    PTZDevice parsed = target;
    switch (int(cgiType)) {
    // This kind takes over the whole parsed record, while the others copy just the one field they
    // asked for. Its parse failure is reported as an unsupported model, 403, where the others
    // report 299.
    case CGI_DEVICE_INFO:
        if (CgiReplyParser::parseDeviceInfo(text, parsed, QStringLiteral("CgiLinkItem::replyGetDeviceInfo")))
            target = parsed;
        else
            outcome.networkError = UnsupportedModelCode;
        break;
    case CGI_GET_STREAM_MODE:
        if (CgiReplyParser::parseStreamMode(text, parsed,
                                            QStringLiteral("CgiLinkItem::replyGetStreamMode"))) {
            target.streamStatus = parsed.streamStatus;
        } else {
            appLog(2, QStringLiteral("parseStreamReply Error :IP[%1] reply [%2]")
                          .arg(target.cameraIP, CgiReplyParser::logText(QString::fromLocal8Bit(body))));
            outcome.networkError = ContentErrorCode;
        }
        break;
    case CGI_GET_NDI_INFO: {
        bool refused = false;
        if (CgiReplyParser::parseNDIInfo(text, parsed, QStringLiteral("CgiLinkItem::replyNDIInfo"),
                                         &refused)) {
            target.ndiGroupName = parsed.ndiGroupName;
        } else {
            if (!refused) // a refused group name was logged by the record's door
                NDIInfoReplyLog::unreadable(target.cameraIP, QString::fromLocal8Bit(body));
            outcome.networkError = ContentErrorCode;
        }
        break;
    }
    case CGI_GET_FRAME_RATE:
        if (CgiReplyParser::parseFrameRate(text, parsed, QStringLiteral("CgiLinkItem::replyGetFrameRate"))) {
            target.frameRate = parsed.frameRate;
        } else {
            appLog(2, QStringLiteral("%3 Error :IP[%1] reply [%2]")
                          .arg(target.cameraIP, CgiReplyParser::logText(QString::fromLocal8Bit(body)),
                               QStringLiteral("CgiLinkItem::replyGetFrameRate")));
            outcome.networkError = ContentErrorCode;
        }
        break;
    default:
        break;
    }
}
