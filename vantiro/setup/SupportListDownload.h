#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QNetworkReply;
class QTimer;

// The download of the supported-model list for the setup area's system page:
// one request at a time (a new one forgets the earlier), a time limit, a size
// limit, and the list replaced only by a complete one. It tells what happened;
// the page words it. No widgets.
class SupportListDownload : public QObject
{
    Q_OBJECT

public:
    // How long a request waits for the list.
    static constexpr int DefaultTimeoutMs = 10000;
    // A longer list is refused (the real one is a few kilobytes).
    static constexpr qint64 MaxBytes = 1024 * 1024;

    enum Outcome
    {
        Replaced,
        Oversized,
        NetworkFailed,
        NotWritten,
        Incomplete
    };
    Q_ENUM(Outcome)

    explicit SupportListDownload(QObject *parent = nullptr);

    // The download address ([Server] DownloadUrl); empty while not configured.
    static QString url();
    // SupportModelList.cfg in the settings folder.
    static QString path();
    void setTimeoutMs(int ms) { timeoutMs = ms; }
    bool isPending() const { return pendingReply != nullptr; }
    // Forgets an earlier request and asks again; false (logged) when no server is set.
    bool start();

public slots:
    void handleFinished(QNetworkReply *reply);

signals:
    // No answer within the time limit (the request is dropped).
    void timedOut();
    // detail: the file error for NotWritten; missing: the model families an
    // incomplete list lacks.
    void finished(SupportListDownload::Outcome outcome, const QString &detail, const QStringList &missing);

private:
    void handleTimeout();
    void stopTimer(bool later);

    QNetworkReply *pendingReply = nullptr;
    QTimer *timer = nullptr;
    int timeoutMs = DefaultTimeoutMs;
};
