/*
 * Fetches the list over the network and swaps it in for the local file only after a check. start()
 * sets a timer and a request going together, and pendingReply marks the one request that still
 * counts. The timeout, the answer and a newer start() each clear that mark first, so whatever
 * comes later for the same reply is merely deleted. A timeout ends in timedOut(), an answer in
 * finished(), and a request displaced by a newer one ends without a signal.
 */
#include "SupportListDownload.h"

#include "UserManualFiles.h"

#include <AppLog.h>
#include <DataFolder.h>
#include <HeldSaveFile.h>
#include <Util.h>

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

SupportListDownload::SupportListDownload(QObject *parent) : QObject(parent) {}

QString SupportListDownload::url()
{
    const QString base = UserManualFiles::serverSetting("DownloadUrl");
    // serverSetting() has cut trailing slashes, so the join gives exactly one; an empty result is
    // what start() takes as not configured.
    return base.isEmpty() ? QString() : base + QStringLiteral("/VizUD/SW/SupportModelList.cfg");
}

QString SupportListDownload::path()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/SupportModelList.cfg");
}

void SupportListDownload::stopTimer(bool later)
{
    if (!timer)
        return;
    timer->stop();
    // Once disconnected, the timer cannot reach handleTimeout() while it waits for its deferred
    // deletion.
    timer->disconnect(this);
    if (later)
        timer->deleteLater();
    else
        delete timer;
    timer = nullptr;
}

bool SupportListDownload::start()
{
    // An earlier request is forgotten: only the latest answer is used.
    stopTimer(false);
    if (QNetworkReply *earlier = pendingReply) {
        // Cleared before abort(), which can emit finished() at once: handleFinished() then finds a
        // reply that is not the pending one and reports nothing for it.
        pendingReply = nullptr;
        earlier->abort();
    }
    const QString address = url();
    if (address.isEmpty()) {
        appLog(3, QStringLiteral("[StackedWidgetSetup::updataSupportList] no download server set ([Server] "
                                 "DownloadUrl)"));
        // The earlier request is already dropped here, so after false nothing is pending and
        // neither signal follows.
        return false;
    }
    // 1.
    auto *manager = new QNetworkAccessManager(this);
    connect(manager, &QNetworkAccessManager::finished, this, &SupportListDownload::handleFinished);
    // 3.
    timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &SupportListDownload::handleTimeout);
    // The limit covers the whole transfer, since arriving data does not restart the timer.
    timer->start(timeoutMs);
    // 4.
    QNetworkRequest request{QUrl(address)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = manager->get(request);
    pendingReply = reply;
    // A body beyond the limit is cut off at once rather than held in memory.
    connect(reply, &QNetworkReply::readyRead, this, [reply]() {
        // Nothing reads the body before handleFinished(), so bytesAvailable() is all that has
        // arrived: 1048576 bytes pass, 1048577 do not. The property is set before abort() because
        // the finished() it causes must already find it.
        if (reply->bytesAvailable() > MaxBytes && !reply->property("oversized").toBool()) {
            reply->setProperty("oversized", true);
            reply->abort();
        }
    });
    // The manager goes with its last reply.
    connect(reply, &QObject::destroyed, manager, &QObject::deleteLater);
    return true;
}

void SupportListDownload::handleTimeout()
{
    if (timer) {
        // This runs from the timer's own signal, so the timer must outlive the call and is not
        // deleted directly.
        timer->deleteLater();
        timer = nullptr;
    }
    if (QNetworkReply *late = pendingReply) {
        pendingReply = nullptr;
        late->abort();
    }
    appLog(3,
           QStringLiteral("[StackedWidgetSetup::updataSupportList] no answer within %1 ms").arg(timeoutMs));
    emit timedOut();
}

void SupportListDownload::handleFinished(QNetworkReply *reply)
{
    static const QString method = QStringLiteral("StackedWidgetSetup::downloadSupportListFinished");
    // 1.
    if (!reply)
        return;
    if (reply != pendingReply) {
        reply->deleteLater();
        return;
    }
    pendingReply = nullptr;
    // 2.
    stopTimer(true);
    Outcome outcome = NetworkFailed;
    QString detail;
    QStringList missing;
    // Tested ahead of error(), because the abort for size leaves an error too and would otherwise
    // count as NetworkFailed.
    const bool oversized = reply->property("oversized").toBool() || reply->bytesAvailable() > MaxBytes;
    if (oversized) {
        appLog(3, QStringLiteral("[%1] list larger than %2 bytes refused").arg(method).arg(MaxBytes));
        outcome = Oversized;
    } else if (reply->error() != QNetworkReply::NoError) {
        // 3.
        appLog(3, QStringLiteral("[%1] download failed: %2").arg(method, reply->errorString()));
        outcome = NetworkFailed;
    } else {
        // 4. The body goes beside the list first, made new in the data
        // folder held (whose way nobody else can change); only a complete
        // list replaces it.
        const QString target = path();
        const CheckedFolder folder = DataFolder::reachLocal();
        HeldSaveFile file(folder.folder(), QFileInfo(target).fileName(), 0600);
        if (!folder.isValid() || !file.open()) {
            outcome = NotWritten;
            detail = QStringLiteral("Could not open %1 for writing: %2")
                         .arg(target, folder.isValid() ? file.errorString() : folder.problem());
        } else {
            const QByteArray body = reply->readAll();
            // The check below gets a path, not the bytes, so anything still in the device's buffer
            // would be missing from what it reads.
            const bool written = file.write(body) && file.device().flush();
            // 5.
            if (written && Util::checkSupportModelList(folder.filePath(file.temporaryName()), &missing)) {
                if (file.commit()) {
                    outcome = Replaced;
                    Util::parseSupportModelList(nullptr);
                } else {
                    outcome = NotWritten;
                    detail =
                        QStringLiteral("Could not open %1 for writing: %2").arg(target, file.errorString());
                }
            } else {
                outcome = Incomplete;
                appLog(3, QStringLiteral("[%1] incomplete list kept out, missing [%2]")
                              .arg(method, missing.join(QLatin1Char(','))));
            }
            file.cancel();
        }
    }
    // 6.
    reply->deleteLater();
    // Comes last, with the timer and pendingReply already cleared, so a connected slot may call
    // start() again.
    emit finished(outcome, detail, missing);
}
