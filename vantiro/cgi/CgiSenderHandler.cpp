#include "CgiSenderHandler.h"

#include "AppLog.h"
#include "CgiFunctionType.h"
#include "CgiRequestBuilder.h"
#include "CgiRoads.h"
#include "HeldFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QRandomGenerator64>
#include <QTimer>

#include <limits>

namespace {

quintptr threadNumber()
{
    return quintptr(QThread::currentThreadId());
}

QString networkErrorKey(int code)
{
    return QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code));
}

int logLevelFor(const CgiLinkData &data, int level)
{
    return data.setFromTimer ? 7 : level;
}

// The log line naming each kind as it is dispatched.
QString dispatchLine(int cgiType)
{
    switch (cgiType) {
    case CGI_DEVICE_INFO:
        return QStringLiteral("%1 ;(device info) thread id=%2,device.MAC=[%3]  linkId=[%4]");
    case CGI_FACTORY_RESET:
        return QStringLiteral("%1 ;(FACTORY_RESET) thread id=%2,device.MAC=[%3] linkId=[%4]");
    case CGI_AUTHENTICATION_QUERY:
        return QStringLiteral("%1 ;(auth) thread id=%2,device.MAC=[%3] linkId=[%4]");
    case CGI_REBOOT:
        return QStringLiteral("%1 ;(CGI_REBOOT) thread id=%2,device.MAC=[%3] linkId=[%4]");
    case CGI_GET_STREAM_MODE:
        return QStringLiteral("%1 ;(stream mode) thread id=%2,device.MAC=[%3] linkId=[%4]");
    case CGI_GET_NDI_INFO:
        return QStringLiteral("%1 ;(NDI info) thread id=%2,device.MAC=[%3] linkId=[%4]");
    case CGI_GET_FRAME_RATE:
        return QStringLiteral("%1 ;(CGI_GET_FRAME_RATE) thread id=%2,device.MAC=[%3] linkId=[%4]");
    default:
        return QString();
    }
}

} // namespace

CgiSenderHandler::CgiSenderHandler(const QString &callerName, QObject *parent)
    : QThread(parent), callerName(callerName)
{
    qRegisterMetaType<CgiLinkData>("CgiLinkData");
    qRegisterMetaType<CgiErrorMsg>("CgiErrorMsg");
    qRegisterMetaType<CgiReplyData>("CgiReplyData");
    qRegisterMetaType<QNetworkReply *>("QNetworkReply*");
    appLog(7, QStringLiteral("%1 ; call from %2")
                  .arg(QStringLiteral("CgiSenderHandler::CgiSenderHandler"), callerName));
}

CgiSenderHandler::~CgiSenderHandler()
{
    stop();
    {
        QMutexLocker lock(&queueMutex);
        cgiQueue.clear();
    }
    appLog(7, QStringLiteral("%1 ; end from %2")
                  .arg(QStringLiteral("CgiSenderHandler::~CgiSenderHandler"), callerName));
}

void CgiSenderHandler::enqueue(const CgiLinkData &cgiLinkData)
{
    QMutexLocker lock(&queueMutex);
    cgiQueue.append(cgiLinkData);
    scheduleDrainLocked();
}

void CgiSenderHandler::setSendEnabled(bool enabled)
{
    sendEnabled.store(enabled);
    if (enabled) {
        QMutexLocker lock(&queueMutex);
        scheduleDrainLocked();
    }
}

void CgiSenderHandler::setRunFlag(bool run)
{
    runFlag.store(run);
    if (!run)
        quit(); // ends the run's event loop (also when it has not begun yet)
}

void CgiSenderHandler::stop()
{
    stopping.store(true);
    setRunFlag(false);
    // The loop ends on its flag within one event; a request stuck in the
    // network layer can hold it longer. Say so once, then keep waiting:
    // a QThread must never be destroyed while it runs. The calling thread's
    // events are not handled meanwhile: the sender thread reaches other
    // threads only through queued signals, so it needs none of them to end,
    // and the front end is often destroyed from inside a window's destructor,
    // where posted events would reach widgets that are half torn down.
    QElapsedTimer waited;
    waited.start();
    bool reported = false;
    while (!wait(10)) {
        if (!reported && waited.elapsed() > stopReportMs) {
            reported = true;
            appLog(2, QStringLiteral("CgiSenderHandler::stop ; still running after %1 ms, from %2")
                          .arg(stopReportMs)
                          .arg(callerName));
        }
    }
    QMutexLocker lock(&sentMutex);
    sentCgiMap.clear();
}

int CgiSenderHandler::queuedCount() const
{
    QMutexLocker lock(&queueMutex);
    return cgiQueue.size();
}

int CgiSenderHandler::inFlightCount() const
{
    QMutexLocker lock(&sentMutex);
    return sentCgiMap.size();
}

void CgiSenderHandler::scheduleDrainLocked()
{
    // One queued call per waiting request, so the manager's own events run
    // between two requests.
    if (!pump || drainScheduled || cgiQueue.isEmpty() || !sendEnabled.load())
        return;
    drainScheduled = true;
    QMetaObject::invokeMethod(
        pump, [this] { drainOne(); }, Qt::QueuedConnection);
}

void CgiSenderHandler::run()
{
    if (stopping.load())
        return;
    auto *manager = new QNetworkAccessManager;
    connect(manager, &QObject::destroyed, this, &CgiSenderHandler::doResetNetworkObj);
    // Camera credentials never go through a proxy.
    manager->setProxy(QNetworkProxy::NoProxy);
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    connect(
        manager, &QNetworkAccessManager::finished, manager,
        [this](QNetworkReply *reply) { onReplyFinished(reply); }, Qt::DirectConnection);
    networkManager.store(manager);

    QObject runPump;
    {
        QMutexLocker lock(&queueMutex);
        pump = &runPump;
        drainScheduled = false;
        scheduleDrainLocked();
    }

    emit emitNetworkObjReady();
    if (!stopping.load())
        runFlag.store(true);
    if (runFlag.load())
        exec();

    // Replies that finished meanwhile are reported the ordinary way first.
    QCoreApplication::sendPostedEvents(nullptr, 0);
    if (!stopping.load()) {
        // A renewal: nothing still on its way is the camera's answer.
        requeueRunningQueries();
        finishRunningCommands();
    }
    {
        QMutexLocker lock(&queueMutex);
        pump = nullptr;
        drainScheduled = false;
    }
    // Only a stop leaves anything running here: it is cancelled and reported.
    QCoreApplication::sendPostedEvents(nullptr, 0);
    cancelRunningReplies();
    networkManager.store(nullptr);
    manager->clearAccessCache();
    manager->clearConnectionCache();
    delete manager;
}

void CgiSenderHandler::drainOne()
{
    CgiLinkData next;
    {
        QMutexLocker lock(&queueMutex);
        drainScheduled = false;
        if (!sendEnabled.load() || !runFlag.load() || cgiQueue.isEmpty())
            return;
        next = cgiQueue.takeFirst();
        scheduleDrainLocked();
    }
    handleSendCGI(next);
}

void CgiSenderHandler::handleSendCGI(CgiLinkData &cgiLinkData)
{
    const qint64 linkId = cgiLinkData.linkId;
    const PTZDevice &device = cgiLinkData.device;
    {
        QMutexLocker lock(&sentMutex);
        sentCgiMap.insert(linkId, cgiLinkData);
    }
    appLog(7, QStringLiteral("%1 ; linkId=%2,device.IP=[%3]")
                  .arg(QStringLiteral("CgiSenderHandler::handleSendCGI"))
                  .arg(linkId)
                  .arg(device.cameraIP));

    const QString line = dispatchLine(cgiLinkData.cgiType);
    const CgiRequestBuilder::Plan plan = CgiRequestBuilder::planFor(
        cgiLinkData.cgiType, device, QRandomGenerator64::global()->generate() & 0xffffffffu);
    if (line.isEmpty() || !plan.supportedKind) {
        // Kinds of the per-request road are not sent from here.
        appLog(3, QStringLiteral("%1 ; cgiType=[%2] is not sent by this thread, linkId=[%3]")
                      .arg(QStringLiteral("CgiSenderHandler::handleSendCGI"))
                      .arg(cgiLinkData.cgiType)
                      .arg(linkId));
        QMutexLocker lock(&sentMutex);
        sentCgiMap.remove(linkId);
        return;
    }
    appLog(7, line.arg(QStringLiteral("CgiSenderHandler::handleSendCGI"))
                  .arg(threadNumber())
                  .arg(HeldFolder::printableName(device.cameraMAC))
                  .arg(linkId));

    QNetworkAccessManager *manager = networkManager.load();
    if (!manager) {
        sendError(cgiLinkData, QNetworkReply::UnknownServerError, plan.builderName,
                  QStringLiteral("[%1]replyNetWorkError model=[%2] did=[%3] ip=[%4] "));
        return;
    }
    if (plan.refused) {
        if (cgiLinkData.cgiType == CGI_AUTHENTICATION_QUERY) {
            appLog(7, QStringLiteral("%1 ;(auth) Error thread id=%2,device.MAC=[%3] linkId=[%4] reply=[%5]")
                          .arg(plan.builderName)
                          .arg(threadNumber())
                          .arg(HeldFolder::printableName(device.cameraMAC))
                          .arg(linkId)
                          .arg(0));
        }
        sendError(cgiLinkData, QNetworkReply::ServiceUnavailableError, plan.builderName,
                  QStringLiteral("[%1]unsupported model=[%2] did=[%3] ip=[%4] "));
        return;
    }
    if (cgiLinkData.cgiType == CGI_GET_FRAME_RATE && plan.pathAndQuery.isEmpty()) {
        appLog(3, QStringLiteral("CGI_UNKNOW_MODEL , did=[%1] IP=[%3] hostName=[%4] model=[%5]")
                      .arg(device.did)
                      .arg(device.cameraIP, HeldFolder::printableName(device.hostName),
                           HeldFolder::printableName(device.cameraModel)));
    }

    const QNetworkRequest request = CgiRequestBuilder::networkRequest(device, plan);
    QNetworkReply *reply =
        plan.method == CgiRequestBuilder::Post ? manager->post(request, QByteArray()) : manager->get(request);
    appLog(7,
           QStringLiteral("[%1] %2 %3 linkId=[%4]")
               .arg(plan.builderName,
                    plan.method == CgiRequestBuilder::Post ? QStringLiteral("POST") : QStringLiteral("GET"),
                    CgiRequestBuilder::redactedUrl(request.url()))
               .arg(linkId));
    runReplies.insert(reply, RunningRequest{linkId, cgiLinkData.cgiType, cgiLinkData.age});
    // The cap is checked where the data arrives: an announced length above it
    // ends the request before the body comes, and every arrival is measured
    // (progress notices are throttled, so a burst followed by silence would
    // slip past them until the stale-request sweep).
    const auto cutOff = [reply, linkId](qint64 size) {
        if (size <= MaxReplyBytes || !reply->isRunning())
            return;
        appLog(3, QStringLiteral("%1 ; reply of linkId=[%2] exceeds %3 bytes, aborted")
                      .arg(QStringLiteral("CgiSenderHandler::handleSendCGI"))
                      .arg(linkId)
                      .arg(MaxReplyBytes));
        reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cutOff] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            cutOff(length.toLongLong());
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, cutOff] { cutOff(reply->bytesAvailable()); });
    cgiLinkData.replyCgiLink = reply;
    {
        QMutexLocker lock(&sentMutex);
        auto it = sentCgiMap.find(linkId);
        if (it != sentCgiMap.end())
            it->replyCgiLink = reply;
    }
    if (cgiLinkData.cgiType == CGI_AUTHENTICATION_QUERY) {
        appLog(7, QStringLiteral("%1 ;(auth) thread id=%2,device.MAC=[%3] linkId=[%4] reply=[%5]")
                      .arg(plan.builderName)
                      .arg(threadNumber())
                      .arg(HeldFolder::printableName(device.cameraMAC))
                      .arg(linkId)
                      .arg(quintptr(reply)));
    }
    emit emitLinkIdDataMap(cgiLinkData);
    emit replyCgiNetworkReply(reply, linkId);
}

void CgiSenderHandler::sendError(const CgiLinkData &cgiLinkData, int code, const QString &builderName,
                                 const QString &logTemplate)
{
    const PTZDevice &device = cgiLinkData.device;
    appLog(logLevelFor(cgiLinkData, 2),
           logTemplate.arg(builderName, HeldFolder::printableName(device.cameraModel))
               .arg(device.did)
               .arg(device.cameraIP));
    CgiErrorMsg error;
    error.networkError = code;
    error.errorString = networkErrorKey(code);
    error.hasResult = true;
    emit emitSenderError(cgiLinkData, error);
}

void CgiSenderHandler::onReplyFinished(QNetworkReply *reply)
{
    const auto it = runReplies.find(reply);
    if (it == runReplies.end())
        return; // reported (or withdrawn) already
    runReplies.erase(it);
    emit replyCgiReplyData(CgiReplyData::fromReply(reply, MaxReplyBytes));
    reply->deleteLater();
    if (waitingForCommands && !hasRunningCommand())
        exit(0); // the run's end was only waiting for this one
}

void CgiSenderHandler::abortLinks(const QList<qint64> &linkIds)
{
    QList<QNetworkReply *> replies;
    for (auto it = runReplies.cbegin(); it != runReplies.cend(); ++it) {
        if (linkIds.contains(it.value().linkId))
            replies << it.key();
    }
    // abort() finishes the reply at once; its data reaches the receiver as
    // OperationCanceledError.
    for (QNetworkReply *reply : qAsConst(replies)) {
        if (runReplies.contains(reply) && reply->isRunning())
            reply->abort();
    }
}

void CgiSenderHandler::requeueRunningQueries()
{
    const qint64 limitMs = staleAgeMs.load();
    QList<QNetworkReply *> withdraw;
    QList<QNetworkReply *> pastAge;
    QMap<qint64, CgiLinkData> again; // by link id: the order they were asked in
    for (auto it = runReplies.cbegin(); it != runReplies.cend(); ++it) {
        QNetworkReply *reply = it.key();
        if (reply->isFinished() || !CgiRoads::isRepeatableQuery(CGI_FUNCTION_TYPE(it->cgiType)))
            continue;
        QMutexLocker lock(&sentMutex);
        const auto record = sentCgiMap.find(it->linkId);
        // Past the stale age (or already given up by the sweep) it is a
        // time-out, not a renewal's doing: cut off and reported as the sweep does.
        if (record == sentCgiMap.end() || record->replyCgiLink != reply || record->ageMs() > limitMs) {
            pastAge << reply;
            continue;
        }
        CgiLinkData data = record.value();
        sentCgiMap.erase(record); // recorded again when it is sent again
        data.replyCgiLink = nullptr;
        data.itemFinish = QDateTime();
        again.insert(data.linkId, data);
        withdraw << reply;
    }
    if (!withdraw.isEmpty()) {
        appLog(4, QStringLiteral("%1 ; network renewal sends [%2] running queries again")
                      .arg(QStringLiteral("CgiSenderHandler::run"))
                      .arg(withdraw.size()));
    }
    for (QNetworkReply *reply : qAsConst(withdraw)) {
        const qint64 linkId = runReplies.take(reply).linkId;
        reply->abort(); // its finished() now finds no entry: nothing is reported
        emit replyCgiWithdrawn(reply, linkId);
    }
    for (QNetworkReply *reply : qAsConst(pastAge)) {
        if (runReplies.contains(reply) && reply->isRunning())
            reply->abort();
    }
    if (!again.isEmpty()) {
        QMutexLocker lock(&queueMutex);
        cgiQueue = again.values() + cgiQueue;
    }
    // A reply that finished without its signal being seen yet keeps its answer.
    const QList<QNetworkReply *> left = runReplies.keys();
    for (QNetworkReply *reply : left) {
        if (reply->isFinished())
            onReplyFinished(reply);
    }
}

bool CgiSenderHandler::hasRunningCommand() const
{
    for (const RunningRequest &running : runReplies) {
        if (!CgiRoads::isRepeatableQuery(CGI_FUNCTION_TYPE(running.cgiType)))
            return true;
    }
    return false;
}

qint64 CgiSenderHandler::abortCommandsPastAge()
{
    const qint64 limitMs = staleAgeMs.load();
    qint64 next = -1;
    QList<QNetworkReply *> due;
    for (auto it = runReplies.cbegin(); it != runReplies.cend(); ++it) {
        if (CgiRoads::isRepeatableQuery(CGI_FUNCTION_TYPE(it->cgiType)))
            continue;
        const qint64 left = it->age.isValid() ? limitMs - it->age.elapsed() : 0;
        if (left < 0) {
            due << it.key();
            appLog(4,
                   QStringLiteral("%1 ; command linkId=[%2] cgiType=[%3] unanswered after [%4] ms, aborted")
                       .arg(QStringLiteral("CgiSenderHandler::run"))
                       .arg(it->linkId)
                       .arg(it->cgiType)
                       .arg(limitMs));
        } else if (next < 0 || left < next) {
            next = left;
        }
    }
    for (QNetworkReply *reply : qAsConst(due)) {
        if (runReplies.contains(reply) && reply->isRunning())
            reply->abort();
    }
    return next;
}

void CgiSenderHandler::finishRunningCommands()
{
    if (!hasRunningCommand())
        return;
    appLog(4, QStringLiteral("%1 ; network renewal waits for [%2] running requests")
                  .arg(QStringLiteral("CgiSenderHandler::run"))
                  .arg(runReplies.size()));
    // Each command is waited for until its stale age at most, so the run ends
    // even without the front end's sweep.
    QTimer pastAge;
    pastAge.setSingleShot(true);
    connect(&pastAge, &QTimer::timeout, &pastAge, [this, &pastAge] {
        const qint64 next = abortCommandsPastAge();
        if (next >= 0)
            pastAge.start(int(qMin<qint64>(next + 1, std::numeric_limits<int>::max())));
    });
    const qint64 first = abortCommandsPastAge();
    if (first >= 0)
        pastAge.start(int(qMin<qint64>(first + 1, std::numeric_limits<int>::max())));
    waitingForCommands = true;
    // A stop meanwhile ends this loop too (stop() quits the thread's loop).
    if (hasRunningCommand() && !stopping.load())
        exec();
    waitingForCommands = false;
}

void CgiSenderHandler::cancelRunningReplies()
{
    const QList<QNetworkReply *> replies = runReplies.keys();
    if (!replies.isEmpty()) {
        appLog(4, QStringLiteral("%1 ; stop cancels [%2] running requests")
                      .arg(QStringLiteral("CgiSenderHandler::run"))
                      .arg(replies.size()));
    }
    for (QNetworkReply *reply : replies) {
        if (runReplies.contains(reply) && !reply->isFinished())
            reply->abort();
    }
    // A reply that finished without its signal being seen yet is reported from
    // what it holds; none may end without a record.
    const QList<QNetworkReply *> left = runReplies.keys();
    for (QNetworkReply *reply : left)
        onReplyFinished(reply);
}

void CgiSenderHandler::handleRemoveLinkId(qlonglong linkId)
{
    QMutexLocker lock(&sentMutex);
    sentCgiMap.remove(linkId);
}

void CgiSenderHandler::handleFinishedLinkId(qlonglong linkId, QDateTime itemFinish)
{
    QMutexLocker lock(&sentMutex);
    auto it = sentCgiMap.find(linkId);
    if (it != sentCgiMap.end())
        it->itemFinish = itemFinish;
}

void CgiSenderHandler::handleTimeOutCgi()
{
    const QString name = QStringLiteral("CgiSenderHandler::handleTimeOutCgi");
    appLog(7, QStringLiteral("[%1] TimeOutCgi START").arg(name));
    const qint64 limitMs = staleAgeMs.load();
    int removed = 0;
    int left = 0;
    QList<qint64> toAbort;
    if (sentMutex.tryLock(1000)) {
        for (auto it = sentCgiMap.begin(); it != sentCgiMap.end();) {
            const CgiLinkData &record = it.value();
            // Measured on the monotonic clock started with itemBegin.
            if (record.ageMs() <= limitMs) {
                ++it;
                continue;
            }
            if (record.replyCgiLink && !record.itemFinish.isValid()) {
                toAbort << record.linkId;
                appLog(4,
                       QStringLiteral("[%1] replyCgiLink abort!did=[%2],IP=[%3],hostname=[%4],cgiType=[%5],"
                                      "itemBegin=[%6]")
                           .arg(name)
                           .arg(record.device.did)
                           .arg(record.device.cameraIP, HeldFolder::printableName(record.device.hostName))
                           .arg(record.cgiType)
                           .arg(record.itemBegin.toString(Qt::TextDate)));
            }
            it = sentCgiMap.erase(it);
            ++removed;
        }
        left = sentCgiMap.size();
        sentMutex.unlock();
    }
    if (!toAbort.isEmpty()) {
        // Replies belong to the sender thread: it aborts them there.
        QMutexLocker lock(&queueMutex);
        if (pump)
            QMetaObject::invokeMethod(
                pump, [this, toAbort] { abortLinks(toAbort); }, Qt::QueuedConnection);
    }
    if (removed > 0) {
        appLog(4, QStringLiteral("%1 ;(IN) thread id=%2,allcgiSize =[%3] removeCnt=[%4] ")
                      .arg(name)
                      .arg(threadNumber())
                      .arg(left)
                      .arg(removed));
    }
    if (!toAbort.isEmpty()) {
        appLog(4, QStringLiteral("%1 ;(IN) thread id=%2,abortCnt =[%3] ")
                      .arg(name)
                      .arg(threadNumber())
                      .arg(toAbort.size()));
    }
    appLog(7, QStringLiteral("[%1] TimeOutCgi END").arg(name));
}

void CgiSenderHandler::doResetNetworkObj()
{
    resetTime = QDateTime::currentDateTime();
    emit emitResetNetworkReady();
}
