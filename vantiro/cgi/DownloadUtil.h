#pragma once

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

class DownloadLinkItem;

// Downloads files over HTTP: a caller registers a URL and a target path, starts
// the download by its link id, hears its progress in percent and exactly one
// result (success and the path written). Finished items are swept every second.
class DownloadUtil : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultSweepIntervalMs = 1000;

    DownloadUtil();
    ~DownloadUtil() override;

    // Registers a download; nothing is sent before startDownload().
    qint64 addDownload(const QString &url, const QString &filePath);
    // Starts the registered download of that id (queued; ids of no item are ignored).
    void startDownload(qint64 linkId);

    // Inactivity time-out of downloads added from now on (tests shorten it).
    void setInactivityTimeoutMs(int ms) { inactivityTimeoutMs = ms; }
    void setSweepIntervalMs(int ms);
    int pendingCount() const;
    bool hasItem(qint64 linkId) const;

signals:
    void downloadCmd(qint64 linkId);
    void replyDownloadResult(qint64 linkId, bool success, const QString &filePath);
    void popProgressValue(qint64 linkId, int percent);

private slots:
    void handleDownloadResult(qint64 linkId, bool success, const QString &filePath);
    void getProgressValue(qint64 linkId, int percent);
    void clearDownloadLinkMap();

private:
    friend class DownloadLinkItem;

    mutable QMutex downloadMapMutex;
    QMap<qint64, DownloadLinkItem *> linkMap;
    QTimer clearTimer;
    int inactivityTimeoutMs;
};
