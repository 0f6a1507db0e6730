#pragma once

// Shared pieces of the live-view benchmarks: CPU and memory readings of this
// process and of others, the machine's load, an event loop for a while, and
// simulated RTSP cameras run by one camsim program (RTSP only) on 127.0.0.2 and up.
#include <RtspClientSession.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <ctime>
#include <unistd.h>

#include "TreePaths.h"

namespace ViewBenchKit {

// CPU seconds of a clock of this process (CLOCK_PROCESS_CPUTIME_ID,
// CLOCK_THREAD_CPUTIME_ID).
inline double cpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// CPU seconds (user + system) of another process of ours; -1 when gone.
inline double childCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command name (which may hold spaces) start after ')'.
    const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (f.size() < 13)
        return -1;
    return double(f[11].toLongLong() + f[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The process exists and has not ended (a zombie has).
inline bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    return close > 0 && text.size() > close + 2 && text.at(close + 2) != 'Z' && text.at(close + 2) != 'X';
}

// A field of /proc/<pid>/status in MB ("VmRSS", "VmHWM"); pid may be "self".
inline double statusMb(const QString &pid, const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The machine's one-minute load average (runnable tasks, all CPUs).
inline double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().split(' ').value(0).toDouble();
}

inline void runEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

inline QString cameraAddress(int i)
{
    return QStringLiteral("127.0.0.%1").arg(i + 2);
}

inline QString cameraUrl(int i, const QString &password = QStringLiteral("bench"))
{
    return RtspClientSession::makeUrl(QStringLiteral("admin"), password, cameraAddress(i));
}

// count simulated cameras of one size and rate, password "bench", camera i on
// cameraAddress(i): one camsim process for the whole run.
struct Simulator
{
    QProcess process;
    QTemporaryDir dir;
    QString error;

    bool start(int count, const QString &size = QStringLiteral("1920x1080"), int frameRate = 30,
               bool audio = false)
    {
        QJsonArray cameras;
        for (int i = 0; i < count; ++i)
            cameras.append(QJsonObject{
                {"address", cameraAddress(i)},
                {"password", "bench"},
                {"frameRate", frameRate},
                {"fallbackPort", false},
                {"modules", QJsonArray{"rtsp"}},
                {"rtsp", QJsonObject{{"size", size}, {"frameRate", frameRate}, {"audio", audio}}}});
        QFile config(dir.filePath(QStringLiteral("cameras.json")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write(QJsonDocument(QJsonObject{{"cameras", cameras}}).toJson());
        config.close();
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(CAMSIM_PROGRAM,
                      {QStringLiteral("-q"), QStringLiteral("-c"), config.fileName()});
        QByteArray out;
        QDeadlineTimer deadline(60000);
        while (!out.contains("ready") && !deadline.hasExpired() && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(100);
            out += process.readAll();
        }
        if (!out.contains("ready")) {
            error = QString::fromUtf8(out);
            return false;
        }
        return true;
    }
    double cpu() const { return childCpuSeconds(process.processId()); }
    ~Simulator()
    {
        process.terminate();
        process.waitForFinished(10000);
    }
};

} // namespace ViewBenchKit
