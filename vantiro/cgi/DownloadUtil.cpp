/*
 * Keeps the registered downloads in a map by link id, hands start commands down to them and passes
 * their results and progress on as signals. startDownload() needs the id that addDownload()
 * returned. A repeating timer frees the items some time after they have reported. Signals are
 * emitted while the map mutex is free.
 */
#include "DownloadUtil.h"

#include "DownloadLinkItem.h"

DownloadUtil::DownloadUtil()
    : QObject(nullptr), inactivityTimeoutMs(DownloadLinkItem::DefaultInactivityTimeoutMs)
{
    clearTimer.setInterval(DefaultSweepIntervalMs);
    clearTimer.setSingleShot(false);
    connect(&clearTimer, &QTimer::timeout, this, &DownloadUtil::clearDownloadLinkMap);
    clearTimer.start();
}

DownloadUtil::~DownloadUtil()
{
    clearTimer.stop();
    QMutexLocker locker(&downloadMapMutex);
    // QMutex is not recursive by default: nothing run by these deletes may call a method that
    // locks the map.
    qDeleteAll(linkMap);
    linkMap.clear();
}

qint64 DownloadUtil::addDownload(const QString &url, const QString &filePath)
{
    QMutexLocker locker(&downloadMapMutex);
    auto *item = new DownloadLinkItem(url, filePath, this, inactivityTimeoutMs);
    linkMap.insert(item->getLinkId(), item);
    return item->getLinkId();
}

void DownloadUtil::startDownload(qint64 linkId)
{
    emit downloadCmd(linkId);
}

void DownloadUtil::setSweepIntervalMs(int ms)
{
    clearTimer.setInterval(ms);
}

int DownloadUtil::pendingCount() const
{
    QMutexLocker locker(&downloadMapMutex);
    return linkMap.size();
}

bool DownloadUtil::hasItem(qint64 linkId) const
{
    QMutexLocker locker(&downloadMapMutex);
    return linkMap.contains(linkId);
}

void DownloadUtil::handleDownloadResult(qint64 linkId, bool success, const QString &filePath)
{
    emit replyDownloadResult(linkId, success, filePath);
}

void DownloadUtil::getProgressValue(qint64 linkId, int percent)
{
    emit popProgressValue(linkId, percent);
}

void DownloadUtil::clearDownloadLinkMap()
{
    QMutexLocker locker(&downloadMapMutex);
    for (auto it = linkMap.begin(); it != linkMap.end();) {
        DownloadLinkItem *item = it.value();
        if (item->isDone()) {
            // Later: a result signal of this item may still be on its way up.
            item->deleteLater();
            it = linkMap.erase(it);
            continue;
        }
        // Removal takes two sweeps: with sweeps on whole seconds, an item reporting at 1.2 s is
        // marked at 2 s and erased at 3 s, so hasItem() still finds it shortly after its result.
        if (item->hasReported())
            item->setDone();
        ++it;
    }
}
