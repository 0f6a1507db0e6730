/*
 * Resolves finished camera replies to the requests behind them and reports each resolved one
 * through a single result signal. A request is first stored under its link id, then its reply
 * pointer is mapped to that id, so a finished reply can be followed from pointer to id to record.
 * Both entries are dropped before the body is interpreted and the result emitted. Sender errors,
 * withdrawals and network resets also end requests, but of these only a sender error yields a
 * result. Each map has its own mutex, and code that needs both at once takes linkMutex first.
 */
#include "CgiReciverHandler.h"

#include "AppLog.h"
#include "CgiReplyParser.h"
#include "HeldFolder.h"
#include "NDIInfoReplyLog.h"

#include <QThread>

namespace {

quintptr threadNumber()
{
    return quintptr(QThread::currentThreadId());
}

// The log lines of handleReplyData carry this name too, whichever of the two entry points
// delivered the reply.
const QString handleName = QStringLiteral("CgiReciverHandler::handleNetworkReply");

} // namespace

CgiReciverHandler::CgiReciverHandler(const QString &callerName, QObject *parent)
    : QObject(parent), callerName(callerName)
{
    // A queued connection copies its arguments through the meta-type system, so these types must
    // be registered before the first signal carrying them is delivered.
    qRegisterMetaType<CgiLinkData>("CgiLinkData");
    qRegisterMetaType<CgiErrorMsg>("CgiErrorMsg");
    qRegisterMetaType<CgiReplyData>("CgiReplyData");
    qRegisterMetaType<PTZDevice>("PTZDevice");
    qRegisterMetaType<CGI_FUNCTION_TYPE>("CGI_FUNCTION_TYPE");
    qRegisterMetaType<QNetworkReply *>("QNetworkReply*");
    appLog(7, QStringLiteral("%1 ; call from %2")
                  .arg(QStringLiteral("CgiReciverHandler::CgiReciverHandler"), callerName));
}

CgiReciverHandler::~CgiReciverHandler()
{
    // Both locks are held together here, in the order linkMutex then replyMutex. The reset handler
    // nests them the same way, and the reverse order in one place could deadlock with the other.
    QMutexLocker linkLock(&linkMutex);
    QMutexLocker replyLock(&replyMutex);
    cgiDataMap.clear();
    cgiReplyIDMap.clear();
}

int CgiReciverHandler::pendingCount() const
{
    QMutexLocker lock(&linkMutex);
    return cgiDataMap.size();
}

int CgiReciverHandler::replyLinkCount() const
{
    QMutexLocker lock(&replyMutex);
    return cgiReplyIDMap.size();
}

void CgiReciverHandler::handleLinkIdDataMap(CgiLinkData cgiLinkData)
{
    QMutexLocker lock(&linkMutex);
    // Inserting an id that is already held replaces the whole record, including its replyCgiLink,
    // so a request sent again under the same id needs makeReplyLink to run again.
    cgiDataMap.insert(cgiLinkData.linkId, cgiLinkData);
}

// Expects handleLinkIdDataMap to have stored linkId first. Without a record the pointer entry is
// still made, and a later finish of that reply ends in the "No cgiLinkData" line instead of a
// result.
void CgiReciverHandler::makeReplyLink(QNetworkReply *replyCgiLink, qlonglong linkId)
{
    {
        QMutexLocker lock(&replyMutex);
        cgiReplyIDMap.insert(replyCgiLink, linkId);
    }
    // replyMutex was released by the scope above, because waiting for linkMutex while holding it
    // would reverse the lock order. This lock then stays until the end, since the log line still
    // reads through the iterator.
    QMutexLocker lock(&linkMutex);
    auto it = cgiDataMap.find(linkId);
    if (it == cgiDataMap.end())
        return;
    // The back pointer lets the error, withdrawal and reset paths, which start from a link id,
    // find the entry in the map keyed by reply.
    it->replyCgiLink = replyCgiLink;
    // The reply lives on the sender thread and may die with its manager, so
    // nothing here connects to it; its error is logged from its data.
    appLog(7, QStringLiteral("%1 ; thread id=%2,device.MAC=[%3] linkId=[%4] reply=[%5]")
                  .arg(QStringLiteral("CgiReciverHandler::makeReplyLink"))
                  .arg(threadNumber())
                  .arg(HeldFolder::printableName(it->device.cameraMAC))
                  .arg(linkId)
                  .arg(quintptr(replyCgiLink)));
}

void CgiReciverHandler::handleNetworkReply(QNetworkReply *reply)
{
    if (!reply)
        return;
    const CgiReplyData data = CgiReplyData::fromReply(reply);
    bool known = false;
    {
        QMutexLocker lock(&replyMutex);
        // This must be asked before handleReplyData runs, because that call removes the entry on
        // success. A reply that was never linked is not deleted here and stays with its owner.
        known = cgiReplyIDMap.contains(reply);
    }
    handleReplyData(data);
    if (known)
        reply->deleteLater();
}

// Resolves the reply, copies its record, clears the bookkeeping, then interprets the body and
// emits the result. The reply pointer serves only as a map key and a number in the log, so it need
// not point to a living object. An unknown reply or a missing record ends with a log line and no
// result.
void CgiReciverHandler::handleReplyData(CgiReplyData replyData)
{
    QNetworkReply *reply = replyData.reply;
    qint64 linkId = -1;
    {
        QMutexLocker lock(&replyMutex);
        // The value -1 means "not linked" throughout this class, so it cannot serve as a real link
        // id.
        linkId = cgiReplyIDMap.value(reply, -1);
    }
    bool haveRecord = false;
    CgiLinkData record;
    if (linkId != -1) {
        QMutexLocker lock(&linkMutex);
        auto it = cgiDataMap.constFind(linkId);
        if (it != cgiDataMap.constEnd()) {
            // A copy is taken because the map entry is erased below, while the readers still need
            // the request's kind and device, and no lock should be held while they run.
            record = it.value();
            haveRecord = true;
        }
    }
    appLog(7, QStringLiteral("%1 ; QNetworkReply=[%2],linkid=[%3]")
                  .arg(handleName)
                  .arg(quintptr(reply))
                  .arg(linkId));
    if (!haveRecord) {
        if (linkId == -1)
            appLog(3, QStringLiteral("No ReplyIDMap reply : [%1]").arg(quintptr(reply)));
        else
            appLog(3, QStringLiteral("No cgiLinkData linkId : [%1]").arg(linkId));
        return;
    }

    // The reply's error comes before its end, while the request is still held.
    if (replyData.networkError != 0)
        logNetError(linkId, replyData.networkError);
    emit replyCgiFinished(linkId, QDateTime::currentDateTime());
    // Runs after logNetError, which looks up setFromTimer in the held record to choose its level.
    // Both removals lock for themselves, so no mutex may be held at this point.
    removeCgiData(linkId);
    removeReplyData(reply);

    CgiErrorMsg error;
    error.httpStatusCode = replyData.httpStatusCode;
    error.httpReason = replyData.httpReason;
    error.networkError = replyData.networkError;
    error.errorString = replyData.errorString;
    error.hasResult = true;

    const PTZDevice &device = record.device;
    auto kindLine = [&](const char *text) {
        appLog(7, QString::fromLatin1(text)
                      .arg(handleName)
                      .arg(threadNumber())
                      .arg(HeldFolder::printableName(device.cameraMAC))
                      .arg(linkId));
    };
    if (error.networkError != 0) {
        appLog(4, QStringLiteral("%1 ; replyError=[%2] replyErrorMessage=[%3],linkid=[%4] IP=[%5]")
                      .arg(handleName)
                      .arg(error.networkError)
                      .arg(error.errorString)
                      .arg(linkId)
                      .arg(device.cameraIP));
        if (record.cgiType == CGI_AUTHENTICATION_QUERY) {
            kindLine("%1 ;(auth) thread id=%2,device.MAC=[%3] linkid=[%4]");
            // The return value is ignored because the network error is already in place. The call
            // is made for its log line with host and path.
            replyAuthorization(replyData, record);
        }
    } else {
        const QString text = CgiReplyParser::bodyText(replyData.body);
        switch (record.cgiType) {
        case CGI_DEVICE_INFO:
            kindLine("%1 ;(device info) thread id=%2,device.MAC=[%3] linkid=[%4]");
            // A reply can succeed on the network and still fail here: with HTTP status 200 and an
            // unreadable body, httpStatusCode stays 200 while networkError changes from 0 to 403.
            if (!replyGetDeviceInfo(text, record))
                error.networkError = QNetworkReply::ServiceUnavailableError;
            break;
        case CGI_FACTORY_RESET:
            kindLine("%1 ;(FACTORY_RESET thread id=%2,device.MAC=[%3] linkid=[%4]");
            break;
        case CGI_AUTHENTICATION_QUERY:
            kindLine("%1 ;(auth) thread id=%2,device.MAC=[%3] linkid=[%4]");
            if (!replyAuthorization(replyData, record))
                error.networkError = QNetworkReply::AuthenticationRequiredError;
            break;
        case CGI_REBOOT:
            kindLine("%1 ;(CGI_REBOOT thread id=%2,device.MAC=[%3] linkid=[%4]");
            break;
        case CGI_GET_STREAM_MODE:
            kindLine("%1 ;(stream mode) thread id=%2,device.MAC=[%3] linkid=[%4]");
            if (!parseStreamReply(text, record)) {
                appLog(2, QStringLiteral("parseStreamReply Error :IP[%1] reply [%2]")
                              .arg(device.cameraIP, CgiReplyParser::logText(text)));
                error.networkError = QNetworkReply::UnknownContentError;
            }
            break;
        case CGI_GET_NDI_INFO: {
            kindLine("%1 ;(NDI info thread id=%2,device.MAC=[%3] linkid=[%4]");
            // Separates a group name that was read but refused from an answer that could not be
            // used. A camera answering with its stream settings also returns false with refused
            // unset, so it too ends as UnknownContentError.
            bool refused = false;
            if (!replyNDIInfo(text, record, &refused)) {
                if (!refused) // a refused group name was logged by the record's door
                    NDIInfoReplyLog::unreadable(device.cameraIP, text);
                error.networkError = QNetworkReply::UnknownContentError;
            }
            break;
        }
        case CGI_GET_FRAME_RATE:
            kindLine("%1 ;(CGI_GET_FRAME_RATE thread id=%2,device.MAC=[%3] linkid=[%4]");
            if (!replyGetFrameRate(text, record)) {
                // The multi-argument form of arg fills the places by number in one pass, so the
                // function name passed third is printed first, and a "%1" inside the reply text is
                // not expanded.
                appLog(2, QStringLiteral("%3 Error :IP[%1] reply [%2]")
                              .arg(device.cameraIP, CgiReplyParser::logText(text),
                                   QStringLiteral("CgiReciverHandler::replyGetFrameRate")));
                error.networkError = QNetworkReply::UnknownContentError;
            }
            break;
        // Kinds without a case get no body check: an answer free of network errors is reported as
        // a success with the device as it was stored.
        default:
            break;
        }
    }

    // Carries the copy the readers have filled, not the stored record. A listener that asks for
    // pendingCount now no longer finds this request counted.
    emit replyCgiResult(CGI_FUNCTION_TYPE(record.cgiType), record.device, error, linkId);
    appLog(7, QStringLiteral("replyCgiResult linkId : [%1]").arg(linkId));
}

bool CgiReciverHandler::replyGetDeviceInfo(const QString &text, CgiLinkData &record)
{
    // The reader works on a copy that is stored only on success. The log line comes before that
    // assignment, so it shows the MAC the request was made with, not the one just read.
    PTZDevice copy = record.device;
    if (!CgiReplyParser::parseDeviceInfo(text, copy))
        return false;
    appLog(7, QStringLiteral("%1 ; thread id=%2,device.MAC=[%3]")
                  .arg(QStringLiteral("CgiReciverHandler::replyGetDeviceInfo"))
                  .arg(threadNumber())
                  .arg(HeldFolder::printableName(record.device.cameraMAC)));
    record.device = copy;
    return true;
}

// False means only that the body reports a refused log-in. With a network error the body is not
// consulted and true is returned, and the caller keeps the error it already has.
bool CgiReciverHandler::replyAuthorization(const CgiReplyData &data, const CgiLinkData &record)
{
    if (data.networkError != 0) {
        // Host and path only: the query may hold the password.
        appLog(7, QStringLiteral("%1 ; Error: [%2] ; host: [%3] ; path=[%4] ")
                      .arg(QStringLiteral("CgiReciverHandler::replyAuthorization"), data.errorString,
                           data.host, data.path));
        return true;
    }
    return !CgiReplyParser::isLoginRefused(CgiReplyParser::bodyText(data.body), record.device.cameraModel);
}

bool CgiReciverHandler::parseStreamReply(const QString &text, CgiLinkData &record)
{
    return CgiReplyParser::parseStreamMode(text, record.device);
}

bool CgiReciverHandler::replyNDIInfo(const QString &text, CgiLinkData &record, bool *refused)
{
    return CgiReplyParser::parseNDIInfo(text, record.device,
                                        QStringLiteral("CgiReciverHandler::replyNDIInfo"), refused);
}

bool CgiReciverHandler::replyGetFrameRate(const QString &text, CgiLinkData &record)
{
    // Parsing into a separate device means only the frame rate can reach the record.
    PTZDevice fresh;
    if (!CgiReplyParser::parseFrameRate(text, fresh))
        return false;
    record.device.frameRate = fresh.frameRate;
    return true;
}

void CgiReciverHandler::handleWithdrawnReply(QNetworkReply *replyCgiLink, qlonglong linkId)
{
    {
        QMutexLocker lock(&linkMutex);
        const auto it = cgiDataMap.find(linkId);
        // The record of a request already sent again belongs to its new reply.
        if (it != cgiDataMap.end() && (it->replyCgiLink == replyCgiLink || !it->replyCgiLink))
            cgiDataMap.erase(it);
    }
    {
        QMutexLocker lock(&replyMutex);
        // The pair is compared, not just the pointer, so an entry that now maps this address to a
        // different link id is left alone.
        if (cgiReplyIDMap.value(replyCgiLink, -1) == linkId)
            cgiReplyIDMap.remove(replyCgiLink);
    }
    appLog(7, QStringLiteral("%1 ; linkId=[%2] reply=[%3] withdrawn by a network renewal, sent again")
                  .arg(QStringLiteral("CgiReciverHandler::handleWithdrawnReply"))
                  .arg(linkId)
                  .arg(quintptr(replyCgiLink)));
}

// Ends a request that failed on the sender's side, using the device and error handed over, so the
// result goes out even if no record is held.
void CgiReciverHandler::handleSenderError(CgiLinkData cgiLinkData, CgiErrorMsg errorMessage)
{
    emit replyCgiResult(CGI_FUNCTION_TYPE(cgiLinkData.cgiType), cgiLinkData.device, errorMessage,
                        cgiLinkData.linkId);
    // A request cancelled after it was linked also leaves its reply entry.
    QNetworkReply *linkedReply = nullptr;
    {
        QMutexLocker lock(&linkMutex);
        // Must be read before removeCgiData erases the record, which is the only link from the id
        // back to the reply entry.
        linkedReply = cgiDataMap.value(cgiLinkData.linkId).replyCgiLink;
    }
    removeCgiData(cgiLinkData.linkId);
    if (linkedReply) {
        QMutexLocker lock(&replyMutex);
        cgiReplyIDMap.remove(linkedReply);
    }
}

// Works only as a slot invoked by a signal: sender() is null on a direct call, and the function
// then does nothing.
void CgiReciverHandler::getNetDataError(QNetworkReply::NetworkError error)
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    qint64 linkId = -1;
    {
        QMutexLocker lock(&replyMutex);
        linkId = cgiReplyIDMap.value(reply, -1);
    }
    logNetError(linkId, int(error));
}

// Logs at level 4, or at 7, the level of the routine lines, when the held record has setFromTimer.
// It locks linkMutex itself, so callers must not hold it.
void CgiReciverHandler::logNetError(qint64 linkId, int error)
{
    QString text = QStringLiteral("[%1] error = [%2]")
                       .arg(QStringLiteral("CgiReciverHandler::getNetDataError"))
                       .arg(error);
    int level = 4;
    if (linkId != -1) {
        text += QStringLiteral(" error linkId= [%1]").arg(linkId);
        QMutexLocker lock(&linkMutex);
        auto it = cgiDataMap.constFind(linkId);
        if (it != cgiDataMap.constEnd() && it->setFromTimer)
            level = 7;
    }
    appLog(level, text);
}

void CgiReciverHandler::handleTimeOutCgi()
{
    const int cgiSize = pendingCount();
    const int replySize = replyLinkCount();
    if (cgiSize != 0 || replySize != 0) {
        appLog(4, QStringLiteral("%1 ;cgiSize111 CgiReciver,cgiSize =[%2] replySize=[%3] ")
                      .arg(QStringLiteral("CgiReciverHandler::handleTimeOutCgi"))
                      .arg(cgiSize)
                      .arg(replySize));
    }
}

void CgiReciverHandler::handleSenderResetNetwork()
{
    const QString name = QStringLiteral("CgiReciverHandler::handleSenderResetNetwork");
    int cgiSize = pendingCount();
    int replySize = replyLinkCount();
    if (cgiSize != 0 || replySize != 0)
        appLog(
            4,
            QStringLiteral("%1 ;(IN),cgiSize =[%2] replySize=[%3] ").arg(name).arg(cgiSize).arg(replySize));

    // The sender settles every request of a run before its manager dies
    // (answered, or withdrawn to be sent again), so normally nothing of the old
    // run is held now. A record already held at the previous reset cannot be
    // answered any more: it is forgotten without a result.
    QList<CgiLinkData> lost;
    // Waits at most one second. On a timeout nothing is dropped and heldAtLastReset keeps its old
    // content, so the next reset still compares against the earlier set.
    if (!linkMutex.tryLock(1000))
        return;
    for (auto it = cgiDataMap.begin(); it != cgiDataMap.end();) {
        // A record needs two resets to be dropped. If ids 5 and 6 are held at one reset, 6 is then
        // answered and 7 arrives, the next reset drops 5 and remembers only 7.
        if (heldAtLastReset.contains(it.key())) {
            lost << it.value();
            // Takes replyMutex while linkMutex is held, which is the permitted order.
            if (it->replyCgiLink)
                removeReplyData(it->replyCgiLink);
            it = cgiDataMap.erase(it);
        } else {
            ++it;
        }
    }
    heldAtLastReset = QSet<qint64>(cgiDataMap.keyBegin(), cgiDataMap.keyEnd());
    // Read directly, because pendingCount would lock linkMutex again and this mutex is not
    // recursive.
    cgiSize = cgiDataMap.size();
    linkMutex.unlock();

    for (const CgiLinkData &record : qAsConst(lost)) {
        appLog(4, QStringLiteral("%1 ; linkId=[%2] cgiType=[%3] IP=[%4] outlived a network renewal, dropped")
                      .arg(name)
                      .arg(record.linkId)
                      .arg(record.cgiType)
                      .arg(record.device.cameraIP));
    }
    replySize = replyLinkCount();
    if (cgiSize != 0 || replySize != 0 || !lost.isEmpty()) {
        appLog(4, QStringLiteral("%1 ;(OUT),cgiSize =[%2] replySize=[%3] ,removeSize=[%4]")
                      .arg(name)
                      .arg(cgiSize)
                      .arg(replySize)
                      .arg(lost.size()));
    }
}

void CgiReciverHandler::removeCgiData(qint64 linkId)
{
    // Emitted before the lock is taken, so a directly connected slot may call back into this
    // object. It goes out even when the id is not held, in which case only the log line below
    // tells.
    emit emitRemoveLinkId(linkId);
    int removed = 0;
    {
        QMutexLocker lock(&linkMutex);
        removed = cgiDataMap.remove(linkId);
    }
    if (removed == 0) {
        appLog(4, QStringLiteral("%1 ;(cgiDataMap.remove) thread id=%2,size=[%3] ")
                      .arg(QStringLiteral("CgiReciverHandler::removeCgiData"))
                      .arg(threadNumber())
                      .arg(0));
    }
}

void CgiReciverHandler::removeReplyData(QNetworkReply *reply)
{
    int removed = 0;
    {
        QMutexLocker lock(&replyMutex);
        removed = cgiReplyIDMap.remove(reply);
    }
    if (removed == 0) {
        appLog(4, QStringLiteral("%1 ;(cgiReplyIDMap.remove) thread id=%2,size=[%3] ")
                      .arg(QStringLiteral("CgiReciverHandler::removeReplyData"))
                      .arg(threadNumber())
                      .arg(0));
    }
}
