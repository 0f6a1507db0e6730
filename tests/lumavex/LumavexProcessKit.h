#pragma once

// The real lumavex program started by a test: a home of its own (settings,
// Documents with the log folder, a private runtime folder for the link's
// socket), the stand-in's scenario and call log of the test (NdiStandInKit's
// Scenario sets them in the test's environment, which the program inherits),
// short time-outs through BRAXEL_LUMAVEX_TIMEOUTS, and "-iniPath" with the
// settings path as Vantiro passes it. The segments' key files follow the
// runtime folder: the test reads them under NdiStandInKit::ScopedRuntimeDir.
#include "NdiStandInKit.h"
#include "TreePaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocalSocket>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

namespace LumavexProcessKit {

inline QString program()
{
    return LUMAVEX_PROGRAM;
}

// A pass every 300 ms of five 50 ms find waits, captures of 500 ms, tests of
// 1.5 s polled every 100 ms.
inline QString quickTimeouts()
{
    return QStringLiteral("search=300,findWait=50,capture=500,check=1500,checkPoll=100");
}

// How a start differs from the default.
struct Options
{
    QString timeouts = quickTimeouts();
    // [Setting] LogLevel written to Vantiro.ini; -1 writes no settings file.
    int logLevel = 7;
    // Replaces "-iniPath <settings path>" when set.
    bool ownArguments = false;
    QStringList arguments;
    // Variables set for the program (an empty value removes the variable).
    QMap<QString, QString> environment;
    // The runtime folder given as XDG_RUNTIME_DIR; empty: a private one of this start.
    QString runtimeDir;
};

class Lumavex
{
public:
    Lumavex()
    {
        for (const QString &sub :
             {QStringLiteral("home/.local/share/Vantiro"), QStringLiteral("home/.config"),
              QStringLiteral("home/.cache"), QStringLiteral("home/Documents"), QStringLiteral("run")})
            QDir().mkpath(folder.filePath(sub));
        QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~Lumavex()
    {
        if (process.state() != QProcess::NotRunning) {
            ::kill(pid_t(process.processId()), SIGTERM);
            if (!process.waitForFinished(20000)) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    }

    QString homeDir() const { return folder.filePath(QStringLiteral("home")); }
    QString runtimeDir() const
    {
        return runtimeOverride.isEmpty() ? folder.filePath(QStringLiteral("run")) : runtimeOverride;
    }
    QString serverPath() const { return runtimeDir() + QStringLiteral("/NDIServer"); }
    QString iniPath() const { return homeDir() + QStringLiteral("/.local/share/Vantiro/Vantiro.ini"); }
    QString logDir() const { return homeDir() + QStringLiteral("/Documents/Braxel/Log/Lumavex"); }

    bool start(const Options &options = Options())
    {
        runtimeOverride = options.runtimeDir;
        if (options.logLevel >= 0) {
            QSettings settings(iniPath(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("Setting/LogLevel"), options.logLevel);
            settings.sync();
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), homeDir());
        env.insert(QStringLiteral("XDG_DATA_HOME"), homeDir() + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), homeDir() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), homeDir() + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
        env.insert(QStringLiteral("BRAXEL_LUMAVEX_TIMEOUTS"), options.timeouts);
        for (auto it = options.environment.cbegin(); it != options.environment.cend(); ++it) {
            if (it.value().isEmpty())
                env.remove(it.key());
            else
                env.insert(it.key(), it.value());
        }
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program(), options.ownArguments ? options.arguments
                                                      : QStringList{QStringLiteral("-iniPath"), iniPath()});
        return process.waitForStarted(10000);
    }

    // Waits until the link's server takes a connection (a probe that is
    // closed at once); false when the program ended first.
    bool waitForServer(int ms = 10000)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (process.state() == QProcess::NotRunning)
                return false;
            QLocalSocket probe;
            probe.connectToServer(serverPath());
            if (probe.waitForConnected(200)) {
                probe.abort();
                return true;
            }
            QTest::qWait(50);
        }
        return false;
    }

    bool startAndServe(const Options &options = Options()) { return start(options) && waitForServer(); }

    // Sends the signal and waits for the end: the exit code, or -1 when the
    // program did not end normally in time.
    int stop(int signalNumber = SIGTERM, int ms = 30000)
    {
        ::kill(pid_t(process.processId()), signalNumber);
        if (!process.waitForFinished(ms) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        return process.exitCode();
    }

    bool isRunning() const { return process.state() == QProcess::Running; }

    QStringList logFiles() const { return QDir(logDir()).entryList(QDir::Files, QDir::Name); }
    // Every log file, oldest first.
    QString logText() const
    {
        QString text;
        for (const QString &name : logFiles()) {
            QFile file(QDir(logDir()).filePath(name));
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromLatin1(file.readAll());
        }
        return text;
    }
    // The last lines of the log (for a failure's report).
    QString logTail(int lines) const
    {
        const QStringList all = logText().split(QLatin1Char('\n'));
        return all.mid(qMax(0, all.size() - lines)).join(QLatin1Char('\n'));
    }
    // The log's lines that contain part.
    QStringList logLines(const QString &part) const
    {
        QStringList lines;
        for (const QString &line : logText().split(QLatin1Char('\n'))) {
            if (line.contains(part))
                lines << line;
        }
        return lines;
    }
    bool waitForLog(const QString &part, int ms = 10000)
    {
        return QTest::qWaitFor([&] { return logText().contains(part); }, ms);
    }

    QProcess process;

private:
    QTemporaryDir folder;
    QString runtimeOverride;
};

} // namespace LumavexProcessKit
