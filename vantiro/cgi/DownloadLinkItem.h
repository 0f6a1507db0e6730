#pragma once

#include "CgiErrorMsg.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

class DownloadUtil;
class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;

// One HTTP download: a single GET without authorization or redirects, with an
// inactivity time-out, the body streamed into a temporary file next to the
// target and renamed into place only when it is complete. Reports exactly one
// result through its DownloadUtil.
class DownloadLinkItem : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultInactivityTimeoutMs = 50000;

    DownloadLinkItem(const QString &url, const QString &downloadFileFullPath, DownloadUtil *owner,
                     int inactivityTimeoutMs = DefaultInactivityTimeoutMs);
    ~DownloadLinkItem() override;

    qint64 getLinkId() const { return linkId; }
    QString getUrl() const { return url; }
    QString getDownloadFileFullPath() const { return downloadFileFullPath; }
    CgiErrorMsg getResult() const { return result; }
    bool isDone() const { return done; }
    void setDone() { done = true; }
    bool hasReported() const { return result.finishOnResult; }

signals:
    void replyDownloadResult(qint64 linkId, bool success, const QString &filePath);
    void popProgressValue(qint64 linkId, int percent);

public slots:
    // Starts the download when startId is this item's id (at most once).
    void handleDownlaodCmd(qint64 startId);
    void replyFinished(QNetworkReply *reply);
    void downloadFileProgress(qint64 bytesReceived, qint64 bytesTotal);

private slots:
    void downloadLinkTimeOut();

private:
    void handleReadyRead();
    // A 2xx status: the body is the file. Anything else is never written.
    bool isSuccessStatus(QNetworkReply *reply) const;
    // Creates the folder and the temporary file; false (logged) on failure.
    bool openTemporaryFile();
    bool writeChunk(const QByteArray &data);
    // Renames the complete temporary file to the target; false on failure.
    bool saveToDisk();
    void finishWith(bool success);
    void discardReply();
    QString loggableUrl() const;

    const qint64 linkId;
    const QString url;
    QString downloadFileFullPath;
    CgiErrorMsg result;
    QPointer<DownloadUtil> owner;
    QNetworkAccessManager *manager = nullptr;
    bool done = false;
    QMutex itemMutex;
    QNetworkReply *reply = nullptr;
    QTimer timer;
    bool timedOut = false;
    bool startedOnce = false;
    int inactivityTimeoutMs = DefaultInactivityTimeoutMs;
    std::unique_ptr<QTemporaryFile> partFile;
    qint64 bytesWritten = 0;
    bool saveFailed = false;
    QMetaObject::Connection startConnection;
};
