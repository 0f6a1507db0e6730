#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <memory>

// Two connected pseudo-terminals made by socat: the code under test opens
// devicePath() like a serial port, and the test plays the controller on the
// other end through write() and read(). stop() ends socat, so both terminals
// vanish as an unplugged adapter would.
class SerialPtyPair
{
public:
    SerialPtyPair() = default;
    ~SerialPtyPair() { stop(); }
    SerialPtyPair(const SerialPtyPair &) = delete;
    SerialPtyPair &operator=(const SerialPtyPair &) = delete;

    bool start()
    {
        if (!dir.isValid())
            return fail(QStringLiteral("no temporary folder"));
        const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
        if (socat.isEmpty())
            return fail(QStringLiteral("socat not found (package socat)"));
        process = std::make_unique<QProcess>();
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start(socat, {QStringLiteral("-d"), QStringLiteral("-d"),
                               QStringLiteral("pty,raw,echo=0,link=%1").arg(peerPath()),
                               QStringLiteral("pty,raw,echo=0,link=%1").arg(devicePath())});
        if (!process->waitForStarted(10000))
            return fail(QStringLiteral("socat did not start: ") + process->errorString());
        const QDeadlineTimer deadline(10000);
        while (!(QFile::exists(peerPath()) && QFile::exists(devicePath()))) {
            if (deadline.hasExpired() || process->state() == QProcess::NotRunning)
                return fail(QStringLiteral("socat made no terminals"));
            QThread::msleep(5);
        }
        peerFd = ::open(QFile::encodeName(peerPath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (peerFd < 0)
            return fail(QStringLiteral("cannot open the controller end"));
        termios tio{};
        if (::tcgetattr(peerFd, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(peerFd, TCSANOW, &tio);
        }
        return true;
    }

    // Ends socat: both terminals go away.
    void stop()
    {
        if (peerFd >= 0) {
            ::close(peerFd);
            peerFd = -1;
        }
        if (process && process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(10000)) {
                process->kill();
                process->waitForFinished(10000);
            }
        }
        process.reset();
    }

    QString devicePath() const { return dir.filePath(QStringLiteral("ttyHost")); }
    QString peerPath() const { return dir.filePath(QStringLiteral("ttyController")); }
    QString error() const { return lastError; }

    // Writes the bytes as the controller, all of them.
    bool write(const QByteArray &bytes)
    {
        qint64 done = 0;
        const QDeadlineTimer deadline(10000);
        while (done < bytes.size()) {
            const ssize_t n = ::write(peerFd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0) {
                done += n;
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            if (deadline.hasExpired())
                return false;
            QThread::msleep(1);
        }
        return true;
    }

    // What the controller receives: waits up to timeoutMs for count bytes and
    // returns what came (fewer on a time-out).
    QByteArray read(int count, int timeoutMs = 10000)
    {
        QByteArray result;
        const QDeadlineTimer deadline(timeoutMs);
        while (result.size() < count) {
            pollfd pfd{peerFd, POLLIN, 0};
            const int wait = int(qMax<qint64>(0, deadline.remainingTime()));
            if (::poll(&pfd, 1, wait) <= 0)
                break;
            char chunk[256];
            const ssize_t n =
                ::read(peerFd, chunk, size_t(qMin<int>(int(sizeof chunk), count - result.size())));
            if (n <= 0)
                break;
            result.append(chunk, int(n));
        }
        return result;
    }

    // Drops whatever the controller end has received so far.
    void drain()
    {
        char chunk[256];
        while (::read(peerFd, chunk, sizeof chunk) > 0) {
        }
    }

private:
    bool fail(const QString &text)
    {
        lastError = text;
        return false;
    }

    QTemporaryDir dir;
    std::unique_ptr<QProcess> process;
    int peerFd = -1;
    QString lastError;
};
