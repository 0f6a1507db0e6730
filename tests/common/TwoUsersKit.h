#pragma once

// A scene of two real users for the tests of files and folders another local
// user could point elsewhere: the operator, whose program runs as a uid of
// its own with a HOME in a scratch folder, and an attacker who is also in
// the operator's group and plants links, folders and files with nothing but
// the rights that gives. Both are the test program again, in a child mode,
// started with setpriv; that needs the machine's root, and the tests skip
// without it. Header-only.
#include "UserNamespaceKit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace TwoUsersKit {

// Uids and gids no account uses; the operator's group is the attacker's too.
constexpr uint OperatorUid = 43240;
constexpr uint AttackerUid = 43241;

// Owner (uid and gid alike) and mode of a path (a link itself, never its target).
inline bool giveTo(const QString &path, uint uid, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    return ::lchown(native.constData(), uid, uid) == 0 && ::lstat(native.constData(), &info) == 0 &&
           (S_ISLNK(info.st_mode) || ::chmod(native.constData(), mode) == 0);
}

// The child mode of the attacker: "--plant" then orders, each
//   link <path> <target>          a link
//   folder <path> <octal mode>    a folder of theirs
//   file <path> <octal mode> <text>  a file of theirs
//   rename <from> <to>            a rename (of anything in a folder they may write)
// Returns the exit code: 0 when every order was done.
inline int plantMain(const QStringList &orders)
{
    for (int i = 0; i < orders.size();) {
        const QString order = orders.at(i);
        const auto arg = [&orders, i](int n) { return QFile::encodeName(orders.value(i + n)); };
        int done = -1;
        if (order == QLatin1String("link")) {
            done = ::symlink(arg(2).constData(), arg(1).constData());
            i += 3;
        } else if (order == QLatin1String("folder")) {
            const mode_t mode = mode_t(orders.value(i + 2).toUInt(nullptr, 8));
            done = ::mkdir(arg(1).constData(), mode) == 0 ? ::chmod(arg(1).constData(), mode) : -1;
            i += 3;
        } else if (order == QLatin1String("file")) {
            QFile file(orders.value(i + 1));
            const mode_t mode = mode_t(orders.value(i + 2).toUInt(nullptr, 8));
            const QByteArray text = orders.value(i + 3).toUtf8();
            done = file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.write(text) == text.size() &&
                           ::chmod(arg(1).constData(), mode) == 0
                       ? 0
                       : -1;
            i += 4;
        } else if (order == QLatin1String("rename")) {
            done = ::rename(arg(1).constData(), arg(2).constData());
            i += 3;
        } else {
            std::fprintf(stderr, "attacker: what is %s?\n", qPrintable(order));
            return 2;
        }
        if (done != 0) {
            std::fprintf(stderr, "attacker: %s %s: %s\n", qPrintable(order), qPrintable(orders.value(i - 2)),
                         std::strerror(errno));
            return 3;
        }
    }
    return 0;
}

// Runs the attacker's child mode when the program was started in it.
inline bool isPlantMode(int argc, char **argv)
{
    return argc >= 2 && std::strcmp(argv[1], "--plant") == 0;
}

inline int plantMain(int argc, char **argv)
{
    QStringList orders;
    for (int i = 2; i < argc; ++i)
        orders << QString::fromLocal8Bit(argv[i]);
    return plantMain(orders);
}

// The scratch folder (0755, root's), the operator's HOME in it (0755) with
// the XDG folders below it, made by the test as a desktop would.
class Scene
{
public:
    Scene() : scratch(QStringLiteral("/tmp/braxel-twousers-XXXXXX"))
    {
        ready = scratch.isValid() && ::chmod(QFile::encodeName(scratch.path()).constData(), 0755) == 0 &&
                QDir().mkpath(home()) && giveTo(home(), OperatorUid, 0755);
    }

    bool isReady() const { return ready; }
    QString path(const QString &relative) const { return scratch.filePath(relative); }
    QString home() const { return scratch.filePath(QStringLiteral("home")); }

    // Makes `relative` below the scratch folder a folder of `uid` with
    // `mode` (a set-group-id bit too); missing levels before it are made the
    // same way.
    bool makeFolder(const QString &relative, uint uid, mode_t mode) const
    {
        const QStringList names = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        QString level = scratch.path();
        for (const QString &name : names) {
            level += QLatin1Char('/') + name;
            const bool existed = QFileInfo(level).isDir();
            if (!existed && !QDir().mkdir(level))
                return false;
            if ((!existed || level == path(relative)) && !giveTo(level, uid, mode))
                return false;
        }
        return true;
    }

    // Writes `text` into `relative`, a file of `uid` with `mode`.
    bool makeFile(const QString &relative, uint uid, mode_t mode, const QByteArray &text) const
    {
        QFile file(path(relative));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size() &&
               file.flush() && giveTo(path(relative), uid, mode);
    }

    // The mode bits of a path (a link itself); 0 when it is not there.
    static mode_t modeOf(const QString &path)
    {
        struct stat info;
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
    }

    // What a file holds; empty when it cannot be read.
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        environment.insert(QStringLiteral("HOME"), home());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home() + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home() + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return environment;
    }

    // The attacker plants; true when every order was done (*said: what it wrote).
    bool plant(const QStringList &orders, QString *said = nullptr) const
    {
        QProcess attacker;
        attacker.setProcessEnvironment(environment());
        attacker.setProcessChannelMode(QProcess::MergedChannels);
        attacker.start(QStringLiteral("setpriv"),
                       QStringList{QStringLiteral("--reuid=%1").arg(AttackerUid),
                                   QStringLiteral("--regid=%1").arg(AttackerUid),
                                   QStringLiteral("--groups=%1").arg(OperatorUid),
                                   QCoreApplication::applicationFilePath(), QStringLiteral("--plant")} +
                           orders);
        const bool ended = attacker.waitForFinished(20000);
        if (said)
            *said = QString::fromLocal8Bit(attacker.readAll());
        return ended && attacker.exitStatus() == QProcess::NormalExit && attacker.exitCode() == 0;
    }

    // The program as the operator, "--operator" then `arguments`; its exit
    // code, or -1 when it did not end, and its output in *output.
    int runAsOperator(const QStringList &arguments, QString *output, int ms = 40000) const
    {
        QProcess operatorSide;
        operatorSide.setProcessEnvironment(environment());
        operatorSide.setProcessChannelMode(QProcess::MergedChannels);
        operatorSide.start(
            QStringLiteral("setpriv"),
            QStringList{QStringLiteral("--reuid=%1").arg(OperatorUid),
                        QStringLiteral("--regid=%1").arg(OperatorUid), QStringLiteral("--clear-groups"),
                        QCoreApplication::applicationFilePath(), QStringLiteral("--operator")} +
                arguments);
        const bool ended = operatorSide.waitForFinished(ms);
        if (!ended)
            operatorSide.kill();
        operatorSide.waitForFinished(5000);
        *output = QString::fromLocal8Bit(operatorSide.readAll());
        return ended && operatorSide.exitStatus() == QProcess::NormalExit ? operatorSide.exitCode() : -1;
    }

private:
    QTemporaryDir scratch;
    bool ready = false;
};

// Whether the program was started as the operator's child; its arguments
// after "--operator". The umask is then 002, as on a desktop that gives each
// user a group of its own.
inline bool isOperatorMode(int argc, char **argv, QStringList *arguments)
{
    if (argc < 2 || std::strcmp(argv[1], "--operator") != 0)
        return false;
    ::umask(002);
    for (int i = 2; i < argc; ++i)
        *arguments << QString::fromLocal8Bit(argv[i]);
    return true;
}

} // namespace TwoUsersKit
