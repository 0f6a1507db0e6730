/*
 * Downloads one URL to one path and reports the outcome once. A start command bearing the item's
 * link id issues the GET; each arriving chunk of a success reply is appended to a temporary file
 * beside the target. At the end that file is renamed into place. Failed writes, time-outs and the
 * reply's end all meet in finishWith, which drops the reply, removes an unfinished temporary file
 * and emits the result. The timer, restarted by incoming data and progress, bounds silence rather
 * than total duration.
 */
#include "DownloadLinkItem.h"

#include "AppLog.h"
#include "CgiLinkItem.h"
#include "CoreUtil.h"
#include "DownloadUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryFile>

#include <cmath>
#include <cstdio>

namespace {
const QString saveName = QStringLiteral("DownloadLinkItem::saveToDisk");
} // namespace

DownloadLinkItem::DownloadLinkItem(const QString &url, const QString &downloadFileFullPath,
                                   DownloadUtil *owner, int inactivityTimeoutMs)
    : QObject(nullptr), linkId(CoreUtil::nextLinkId()), url(url), downloadFileFullPath(downloadFileFullPath),
      owner(owner), inactivityTimeoutMs(inactivityTimeoutMs)
{
    if (owner) {
        // Queued, so the start runs from the event loop of the thread the item lives in, not
        // inside the owner's emit.
        startConnection = connect(owner, &DownloadUtil::downloadCmd, this,
                                  &DownloadLinkItem::handleDownlaodCmd, Qt::QueuedConnection);
        connect(this, &DownloadLinkItem::replyDownloadResult, owner, &DownloadUtil::handleDownloadResult);
        connect(this, &DownloadLinkItem::popProgressValue, owner, &DownloadUtil::getProgressValue);
    }
    // As a child of the item, the manager follows it to another thread and is deleted with it.
    manager = new QNetworkAccessManager(this);
    connect(manager, &QNetworkAccessManager::finished, this, &DownloadLinkItem::replyFinished);
    timer.setSingleShot(true);
    timer.setInterval(inactivityTimeoutMs);
    connect(&timer, &QTimer::timeout, this, &DownloadLinkItem::downloadLinkTimeOut);
}

DownloadLinkItem::~DownloadLinkItem()
{
    QMutexLocker locker(&itemMutex);
    timer.stop();
    if (owner)
        disconnect(owner, nullptr, this, nullptr);
    disconnect(this, nullptr, nullptr, nullptr);
    // abort() emits finished before it returns. With the manager and the reply disconnected first,
    // replyFinished cannot be entered on a half-destroyed item while itemMutex is held.
    manager->disconnect(this);
    if (reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        reply = nullptr;
    }
    partFile.reset(); // an unfinished temporary file goes with the item
}

QString DownloadLinkItem::loggableUrl() const
{
    return CgiLinkItem::loggableUrl(QUrl(url, QUrl::TolerantMode));
}

void DownloadLinkItem::handleDownlaodCmd(qint64 startId)
{
    // The command reaches every waiting item of the owner, so each picks out its own id: with
    // linkId 7, a command for 6 is ignored. startedOnce also stops a repeat that was already
    // queued before the disconnect below.
    if (startId != linkId || startedOnce)
        return;
    startedOnce = true;
    disconnect(startConnection);

    // Started before the request goes out, so a connection that never answers is timed out as
    // well.
    timer.start(inactivityTimeoutMs);
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    // No credentials and no redirects: the body of the address asked for, or nothing.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    reply = manager->get(request);
    connect(reply, &QNetworkReply::downloadProgress, this, &DownloadLinkItem::downloadFileProgress);
    connect(reply, &QNetworkReply::readyRead, this, &DownloadLinkItem::handleReadyRead);
}

bool DownloadLinkItem::isSuccessStatus(QNetworkReply *r) const
{
    // A reply with no HTTP status yields 0 here and so counts as no success. 206 passes; 302 and
    // 404 do not.
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status < 300;
}

void DownloadLinkItem::handleReadyRead()
{
    if (!reply || result.hasResult)
        return;
    // Restarted before the status is looked at: the body of an error page counts as activity too,
    // though it is dropped.
    timer.start(inactivityTimeoutMs);
    const QByteArray chunk = reply->readAll();
    if (chunk.isEmpty() || !isSuccessStatus(reply))
        return; // a redirect's or an error page's body is never written
    if (!writeChunk(chunk)) {
        // The network reported no error of its own here, so the result is given the cancelled code
        // before the transfer is dropped.
        result.networkError = CgiLinkItem::CancelledErrorCode;
        finishWith(false);
    }
}

// Called by writeChunk for the first bytes of a success reply, so a refused or empty download
// creates neither folder nor file. Staying in the target's folder keeps the later rename within
// one file system.
bool DownloadLinkItem::openTemporaryFile()
{
    const QFileInfo target(downloadFileFullPath);
    const QString folder = target.absolutePath();
    appLog(4, QStringLiteral("[%1]Start saveToDisk ,linkId=[%2],url=[%3],downloadFileFullPath=[%4]")
                  .arg(saveName)
                  .arg(linkId)
                  .arg(loggableUrl(), downloadFileFullPath));
    if (!QDir(folder).exists()) {
        appLog(3, QStringLiteral("[%1]Dir Not exist ,try to make path ,dir=[%2]").arg(saveName, folder));
        if (!QDir().mkpath(folder)) {
            appLog(2, QStringLiteral("[%1]make Dir failed  ,dir=[%2]").arg(saveName, folder));
            return false;
        }
        appLog(4, QStringLiteral("[%1]make Dir successed  ,dir=[%2]").arg(saveName, folder));
    }
    // The body goes to a temporary file beside the target; the target itself
    // only ever holds a complete download.
    partFile.reset(
        new QTemporaryFile(folder + QLatin1Char('/') + target.fileName() + QStringLiteral(".XXXXXX.part")));
    if (!partFile->open()) {
        appLog(2, QStringLiteral("[%1]open file failed ,error code=[%2] ,downloadFileFullPath=[%3]")
                      .arg(saveName, partFile->errorString(), downloadFileFullPath));
        partFile.reset();
        return false;
    }
    return true;
}

bool DownloadLinkItem::writeChunk(const QByteArray &data)
{
    // A failure is final. Otherwise a later chunk could open a fresh temporary file and produce a
    // download without its beginning.
    if (saveFailed)
        return false;
    if (!partFile && !openTemporaryFile()) {
        saveFailed = true;
        return false;
    }
    if (partFile->write(data) != data.size()) {
        appLog(2, QStringLiteral("[%1]write file fsiled! Error Code=[%2] File Name=[%3] ")
                      .arg(saveName, partFile->errorString(), downloadFileFullPath));
        saveFailed = true;
        return false;
    }
    bytesWritten += data.size();
    return true;
}

bool DownloadLinkItem::saveToDisk()
{
    if (!partFile)
        return false;
    appLog(4, QStringLiteral("[%1]replyData size=[%2] File Name=[%3]")
                  .arg(saveName)
                  .arg(bytesWritten)
                  .arg(downloadFileFullPath));
    // Writes are buffered, so a full disk may show up only here; it must be noticed before the
    // rename publishes the file.
    if (!partFile->flush()) {
        appLog(2, QStringLiteral("[%1]write file fsiled! Error Code=[%2] File Name=[%3] ")
                      .arg(saveName, partFile->errorString(), downloadFileFullPath));
        return false;
    }
    partFile->close();
    const QByteArray source = QFile::encodeName(partFile->fileName());

    // rename(2) replaces an existing file in one step.
    QString finalPath = downloadFileFullPath;
    if (std::rename(source.constData(), QFile::encodeName(finalPath).constData()) != 0) {
        // With something still at the target path, such as a directory, the download is kept under
        // a numbered name. For a.bin, if a.bin.0 is taken too, n goes to 1 and the file becomes
        // a.bin.1.
        if (!QFileInfo::exists(finalPath)) {
            appLog(2, QStringLiteral("[%1]open file failed ,error code=[%2] ,downloadFileFullPath=[%3]")
                          .arg(saveName, QStringLiteral("rename failed"), downloadFileFullPath));
            return false;
        }
        appLog(3, QStringLiteral("[%1]remove File failed ,try to rename ").arg(saveName));
        const QFileInfo target(downloadFileFullPath);
        for (int n = 0;; ++n) {
            finalPath = target.absolutePath() + QLatin1Char('/') + target.fileName() + QLatin1Char('.') +
                        QString::number(n);
            if (!QFileInfo::exists(finalPath))
                break;
        }
        if (std::rename(source.constData(), QFile::encodeName(finalPath).constData()) != 0) {
            appLog(2, QStringLiteral("[%1]open file failed ,error code=[%2] ,downloadFileFullPath=[%3]")
                          .arg(saveName, QStringLiteral("rename failed"), finalPath));
            return false;
        }
        appLog(3, QStringLiteral("[%1]rename File = [%2] ").arg(saveName, finalPath));
        // The result signal carries this member, so the receiver learns the name actually used.
        downloadFileFullPath = finalPath;
    }
    // Auto-removal stays on until a rename has succeeded; each earlier failure return therefore
    // leaves a file that finishWith still removes.
    partFile->setAutoRemove(false);
    partFile.reset();
    appLog(4, QStringLiteral("[%1]Save File successed! write size =[%2] File Name=[%3] ")
                  .arg(saveName)
                  .arg(bytesWritten)
                  .arg(downloadFileFullPath));
    return true;
}

void DownloadLinkItem::downloadFileProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    if (result.hasResult)
        return;
    timer.start(inactivityTimeoutMs); // the time-out counts inactivity
    int percent = 0;
    // The total is -1 when the server gives no length, and progress then stays at 0. Rounding is
    // to nearest: 2 of 3 bytes gives 67, and 995 of 1000 already gives 100, so 100 does not mean
    // finished.
    if (bytesTotal > 0)
        percent = int(std::lround(double(bytesReceived) * 100.0 / double(bytesTotal)));
    if (percent < 0)
        percent = 0;
    emit popProgressValue(linkId, percent);
}

void DownloadLinkItem::replyFinished(QNetworkReply *finishedReply)
{
    if (timedOut || result.hasResult) {
        appLog(2, QStringLiteral("[%1]linkTimeOut ,linkId=[%2],url=[%3],downloadFileFullPath=[%4]")
                      .arg(QStringLiteral("DownloadLinkItem::replyFinished"))
                      .arg(linkId)
                      .arg(loggableUrl(), downloadFileFullPath));
        finishedReply->deleteLater();
        return;
    }
    bool success = false;
    {
        QMutexLocker locker(&itemMutex);
        timer.stop();
        result.httpStatusCode = finishedReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.httpReason = finishedReply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        result.networkError = int(finishedReply->error());
        // Qt's error text can quote the requested address, hence the pass through redactUrlIn
        // before it is stored and logged.
        result.errorString = CgiLinkItem::redactUrlIn(finishedReply->errorString(), finishedReply->url());
        appLog(4, QStringLiteral("reply msg ,Url=[%1]").arg(CgiLinkItem::loggableUrl(finishedReply->url())));
        appLog(4, QStringLiteral("httpStatusCode=[%1]").arg(result.httpStatusCode));
        appLog(4, QStringLiteral("httpReasonPhrase=[%1]").arg(result.httpReason));
        appLog(4, QStringLiteral("replyError=[%1]").arg(result.networkError));
        appLog(4, QStringLiteral("replyErrorMessage=[%1]").arg(result.errorString));

        // Both checks are needed: an unfollowed 302 ends with network error 0 and is caught only
        // by its status.
        if (result.networkError != 0) {
            appLog(4, "reply error ");
        } else if (!isSuccessStatus(finishedReply)) {
            // A redirect is not followed, and its body is not the file.
            appLog(4, QStringLiteral("reply status not a success: [%1]").arg(result.httpStatusCode));
        } else {
            // Picks up bytes that no readyRead has delivered. Nothing left is normal; nothing
            // written at all, as with a 204, is a failure and leaves an existing target alone.
            const QByteArray rest = finishedReply->readAll();
            if (!rest.isEmpty() && !writeChunk(rest)) {
                appLog(4, "saveToDisk error ");
            } else if (bytesWritten == 0) {
                appLog(4, QStringLiteral("[%1]replyData size=[0] File Name=[%2]")
                              .arg(saveName, downloadFileFullPath));
            } else if (!saveToDisk()) {
                appLog(4, "saveToDisk error ");
            } else {
                success = true;
            }
        }
    }
    // Called after itemMutex is released, because the emit inside may run the owner's slot
    // directly.
    finishWith(success);
}

void DownloadLinkItem::downloadLinkTimeOut()
{
    appLog(4, QStringLiteral("[%1]linkTimeOut ,linkId=[%2],url=[%3],downloadFileFullPath=[%4]")
                  .arg(QStringLiteral("DownloadLinkItem::downloadLinkTimeOut"))
                  .arg(linkId)
                  .arg(loggableUrl(), downloadFileFullPath));
    if (result.hasResult)
        return;
    {
        // The error is filled in before finishWith, so it is already in place when the result
        // signal goes out.
        QMutexLocker locker(&itemMutex);
        timedOut = true;
        result.networkError = CgiLinkItem::TimeoutErrorCode;
        result.errorString = QStringLiteral("Timeout Error");
    }
    finishWith(false);
    done = true;
}

void DownloadLinkItem::discardReply()
{
    if (!reply)
        return;
    QNetworkReply *r = reply;
    // Cleared before abort(), so a nested call finds no reply and returns. Deletion is deferred
    // because this can run inside one of the reply's own signals.
    reply = nullptr;
    r->disconnect(this);
    manager->disconnect(this); // an abort's finished notice has nothing left to report
    r->abort();
    r->deleteLater();
}

void DownloadLinkItem::finishWith(bool success)
{
    if (result.finishOnResult || result.hasResult)
        return;
    // Set before the reply is dropped and the signal emitted, so the data, progress and time-out
    // handlers return early and a second result cannot follow.
    result.hasResult = true;
    timer.stop();
    discardReply();
    if (!success)
        partFile.reset(); // the temporary file is removed; the target is untouched
    appLog(4, "replyDownloadResult! ");
    emit replyDownloadResult(linkId, success, downloadFileFullPath);
    // Turns true only after the signal has been emitted. The item is still used here, so a
    // directly connected slot must not delete it.
    result.finishOnResult = true;
}
