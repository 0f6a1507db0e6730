#include "ArchiveTool.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTimer>

#include <signal.h>
#include <unistd.h>

namespace {

const QString ProgramName = QStringLiteral("7za");

// A child in a session of its own: no controlling terminal to ask a password
// on, and one process group that a kill reaches as a whole.
class SessionProcess : public QProcess
{
protected:
    void setupChildProcess() override { ::setsid(); }
};

// Appends what the stream holds, at most up to cap bytes; false when the
// stream had more than fits.
bool takeOutput(QProcess &process, QProcess::ProcessChannel channel, QByteArray &buffer, qint64 cap)
{
    process.setReadChannel(channel);
    const QByteArray chunk = process.readAll();
    const qint64 room = cap - buffer.size();
    if (chunk.size() > room) {
        buffer.append(chunk.constData(), int(qMax<qint64>(room, 0)));
        return false;
    }
    buffer.append(chunk);
    return true;
}

} // namespace

QString ArchiveTool::program() const
{
    return programOverride.isEmpty() ? findProgram() : programOverride;
}

QString ArchiveTool::findProgram(const QByteArray &pathVariable)
{
    QStringList folders;
    const QStringList parts = QFile::decodeName(pathVariable).split(QLatin1Char(':'));
    for (const QString &part : parts) {
        if (QDir::isAbsolutePath(part))
            folders << part;
    }
    if (folders.isEmpty())
        return QString();
    return QStandardPaths::findExecutable(ProgramName, folders);
}

QString ArchiveTool::findProgram()
{
    return findProgram(qgetenv("PATH"));
}

QStringList ArchiveTool::splitLines(const QByteArray &bytes)
{
    // CR LF, CR or LF ends a line and empty lines are dropped, so any run of
    // line ends is one break. One pass, no pattern matching per line end (an
    // input of 64 KiB of line ends is read as often as a line of text).
    const QString text = QString::fromUtf8(bytes);
    QStringList lines;
    int start = 0;
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text.at(i) != QLatin1Char('\r') && text.at(i) != QLatin1Char('\n'))
            continue;
        if (i > start)
            lines << text.mid(start, i - start);
        start = i + 1;
    }
    return lines;
}

ArchiveTool::Result ArchiveTool::run(const QStringList &arguments) const
{
    Result result;
    const QString programPath = program();
    if (programPath.isEmpty()) {
        result.startError = QStringLiteral("%1 not found on PATH").arg(ProgramName);
        return result;
    }

    // The wait is an event loop of the calling thread; without one the end of
    // the program and the deadline would never be noticed.
    if (!QCoreApplication::instance() || !QAbstractEventDispatcher::instance()) {
        result.startError = QStringLiteral("no event loop in the calling thread");
        return result;
    }

    SessionProcess process;
    process.setProgram(programPath);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);

    QByteArray out;
    QByteArray err;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool overCap = false;
    bool ended = false;

    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
        if (!overCap && !takeOutput(process, QProcess::StandardOutput, out, outputCap)) {
            overCap = true;
            loop.quit();
        }
    });
    QObject::connect(&process, &QProcess::readyReadStandardError, &loop, [&] {
        if (!overCap && !takeOutput(process, QProcess::StandardError, err, outputCap)) {
            overCap = true;
            loop.quit();
        }
    });
    QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, [&] {
        ended = true;
        loop.quit();
    });
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart || error == QProcess::Crashed)
            loop.quit();
    });
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        result.timedOut = true;
        loop.quit();
    });

    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(ReapWaitMs)) {
        result.startError = process.errorString();
        return result;
    }
    result.started = true;
    const qint64 pid = process.processId();
    deadline.start(qMax(timeout, 0));
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    deadline.stop();

    if (process.state() != QProcess::NotRunning && !ended) {
        // Timed out or flooding: the whole session goes, while its leader is
        // still unreaped (so its id cannot have been given to another group).
        if (pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        process.kill();
        process.waitForFinished(ReapWaitMs);
        result.truncated = overCap;
    } else {
        // Whatever arrived after the last notice.
        if (!takeOutput(process, QProcess::StandardOutput, out, outputCap))
            overCap = true;
        if (!takeOutput(process, QProcess::StandardError, err, outputCap))
            overCap = true;
        result.truncated = overCap;
        if (!overCap && process.exitStatus() == QProcess::NormalExit)
            result.exitCode = process.exitCode();
        else if (!overCap)
            result.crashed = true;
    }
    result.outLines = splitLines(out);
    result.errLines = splitLines(err);
    return result;
}
