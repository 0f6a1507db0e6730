#pragma once

// Programs started as other real users, and inside user namespaces of their
// own that map that user alone, as `unshare -U -c` and sandboxes of the
// bubblewrap kind do: there every other user's file and process shows as the
// overflow uid. Starting them needs the machine's root (setpriv); the tests
// that do skip otherwise. Header-only.
#include <QDeadlineTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace UserNamespaceKit {

// Root of the machine, not root of a user namespace: only then can a test
// start programs as other users.
inline bool isMachineRoot()
{
    if (::geteuid() != 0)
        return false;
    QFile map(QStringLiteral("/proc/self/uid_map"));
    return map.open(QIODevice::ReadOnly) && map.readAll().simplified() == "0 0 4294967295";
}

// The arguments of setpriv that run `program` as `uid` (group the same
// number, no other groups); `sandboxed` puts it in a user namespace of its
// own mapping only that uid.
inline QStringList asUser(uint uid, bool sandboxed, const QString &program, const QStringList &arguments = {})
{
    QStringList list{QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(uid),
                     QStringLiteral("--clear-groups")};
    if (sandboxed)
        list << QStringLiteral("unshare") << QStringLiteral("--user") << QStringLiteral("--map-current-user");
    return list << program << arguments;
}

// The arguments of setpriv that run `program` as `uid` (group the same
// number) who is also a member of the group `group`: another user of the
// same desktop group.
inline QStringList asGroupMember(uint uid, uint group, const QString &program,
                                 const QStringList &arguments = {})
{
    return QStringList{QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(uid),
                       QStringLiteral("--groups=%1").arg(group), program} +
           arguments;
}

// An environment of nothing but the path, `home` as the home folder (its
// ".config" as the configuration folder) and the C locale.
inline QProcessEnvironment environmentAt(const QString &home)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    return environment;
}

// Starts setpriv with `arguments` (asUser(), asGroupMember()) in
// `environment`, its errors passed through.
inline void start(QProcess &process, const QStringList &arguments, const QProcessEnvironment &environment)
{
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("setpriv"), arguments);
}

// Runs setpriv with `arguments` to its end: its output lines, or
// "(failed)" when it did not end well within `ms`.
inline QStringList runToEnd(const QStringList &arguments, const QProcessEnvironment &environment,
                            int ms = 30000)
{
    QProcess process;
    start(process, arguments, environment);
    if (!process.waitForFinished(ms) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {QStringLiteral("(failed)")};
    return QString::fromLocal8Bit(process.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The program's arguments from `first` on.
inline QStringList argumentsFrom(int argc, char **argv, int first)
{
    QStringList list;
    for (int i = first; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}

// Whether `uid` may make such a namespace here (a kernel can forbid it);
// tried once per uid.
inline bool sandboxWorks(uint uid)
{
    static QMap<uint, bool> known;
    if (known.contains(uid))
        return known.value(uid);
    QProcess probe;
    probe.start(QStringLiteral("setpriv"), asUser(uid, true, QStringLiteral("true")));
    const bool works =
        probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    known.insert(uid, works);
    return works;
}

// A copy of `program` in `folder` that every user may run (the build folder
// may be closed to them); empty when it cannot be made.
inline QString copyProgram(const QString &program, const QString &folder)
{
    const QString copy = folder + QLatin1Char('/') + program.section(QLatin1Char('/'), -1);
    QFile::remove(copy);
    if (!QFile::copy(program, copy) || ::chmod(QFile::encodeName(copy).constData(), 0755) != 0)
        return QString();
    return copy;
}

// Owner and mode of a path (a link itself, not its target).
inline bool setOwnerAndMode(const QString &path, uint owner, int mode)
{
    const QByteArray native = QFile::encodeName(path);
    return ::lchown(native.constData(), owner, owner) == 0 &&
           (mode < 0 || ::chmod(native.constData(), mode_t(mode)) == 0);
}

// A data column "sandboxed" with its two rows: inside a user namespace of
// the program's own, and without.
inline void addSandboxRows()
{
    QTest::addColumn<bool>("sandboxed");
    QTest::newRow("in a user namespace") << true;
    QTest::newRow("without") << false;
}

// Reads the program's output until a line starting with `prefix` comes (or
// the program ends, or `ms` are over): that line, else "". Every line read
// is added to *seen.
inline QString waitForLine(QProcess &process, const QString &prefix, QStringList *seen, int ms = 30000)
{
    const QDeadlineTimer deadline(ms);
    for (;;) {
        while (process.canReadLine()) {
            const QString line = QString::fromLocal8Bit(process.readLine()).trimmed();
            *seen << line;
            if (line.startsWith(prefix))
                return line;
        }
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
            return QString();
        process.waitForReadyRead(int(qBound<qint64>(1, deadline.remainingTime(), 100)));
    }
}

// What another user does in a test's child mode: "link <path> <target>"
// makes a link, "hardlink <path> <file>" another name of a file (the kernel's
// protected_hardlinks lets them name only files of theirs or files they may
// read and write), "folder <path>" a folder of theirs that everyone may
// change, "file <path> <text>" a file of theirs that everyone may change,
// "rename <from> <to>" renames what they may (anything in a folder they may
// write that is not sticky). The child's exit code: 0 when every order was
// carried out.
inline int plantOrders(const QStringList &orders)
{
    for (int i = 0; i + 1 < orders.size();) {
        const QByteArray path = QFile::encodeName(orders.at(i + 1));
        const QString order = orders.at(i);
        if (order == QLatin1String("link") && i + 2 < orders.size()) {
            if (::symlink(QFile::encodeName(orders.at(i + 2)).constData(), path.constData()) != 0) {
                perror("other user: symlink");
                return 2;
            }
            i += 3;
        } else if (order == QLatin1String("hardlink") && i + 2 < orders.size()) {
            if (::link(QFile::encodeName(orders.at(i + 2)).constData(), path.constData()) != 0) {
                perror("other user: link");
                return 2;
            }
            i += 3;
        } else if (order == QLatin1String("folder")) {
            if (::mkdir(path.constData(), 0777) != 0 || ::chmod(path.constData(), 0777) != 0) {
                perror("other user: mkdir");
                return 2;
            }
            i += 2;
        } else if (order == QLatin1String("file") && i + 2 < orders.size()) {
            QFile file(orders.at(i + 1));
            const QByteArray text = orders.at(i + 2).toUtf8();
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(text) != text.size() ||
                ::chmod(path.constData(), 0666) != 0) {
                perror("other user: file");
                return 2;
            }
            i += 3;
        } else if (order == QLatin1String("rename") && i + 2 < orders.size()) {
            if (::rename(path.constData(), QFile::encodeName(orders.at(i + 2)).constData()) != 0) {
                perror("other user: rename");
                return 2;
            }
            i += 3;
        } else {
            fprintf(stderr, "other user: what is %s?\n", qPrintable(order));
            return 2;
        }
    }
    return 0;
}

} // namespace UserNamespaceKit
