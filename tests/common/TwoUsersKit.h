#pragma once

// A scene of two real users for the tests of files and folders another local
// user could point elsewhere: the operator, whose program runs as a uid of
// its own with a HOME in a scratch folder, and an attacker who is also in
// the operator's group and plants links, folders and files with nothing but
// the rights that gives (UserNamespaceKit::plantOrders). Both are the test
// program again, in a child mode ("--operator", "--plant"); starting them
// needs the machine's root, and the tests skip without it. Header-only.
#include "UserNamespaceKit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace TwoUsersKit {

// Uids and gids no account uses; the operator's group is the attacker's too.
constexpr uint OperatorUid = 43240;
constexpr uint AttackerUid = 43241;

// The scratch folder (0755, root's) with the operator's HOME in it (0755);
// "theirs" in it is the attacker's folder (0777). Paths in the tests' tables
// are written with "~" for the HOME and "%" for the attacker's folder.
class Scene
{
public:
    Scene() : scratch(QStringLiteral("/tmp/braxel-twousers-XXXXXX"))
    {
        ready = scratch.isValid() && ::chmod(QFile::encodeName(scratch.path()).constData(), 0755) == 0 &&
                QDir().mkpath(home()) && UserNamespaceKit::setOwnerAndMode(home(), OperatorUid, 0755) &&
                makeFolder(QStringLiteral("theirs"), AttackerUid, 0777);
    }

    bool isReady() const { return ready; }
    QString path(const QString &relative) const { return scratch.filePath(relative); }
    QString home() const { return scratch.filePath(QStringLiteral("home")); }

    // `text` with "~" standing for the HOME and "%" for the attacker's folder.
    QString place(QString text) const
    {
        return text.replace(QLatin1Char('~'), home())
            .replace(QLatin1Char('%'), path(QStringLiteral("theirs")));
    }

    // Makes `relative` below the scratch folder a folder of `uid` with `mode`
    // (a set-group-id bit too); missing levels before it are made the same way.
    bool makeFolder(const QString &relative, uint uid, mode_t mode) const
    {
        const QStringList names = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        QString level = scratch.path();
        for (const QString &name : names) {
            level += QLatin1Char('/') + name;
            const bool existed = QFileInfo(level).isDir();
            if (!existed && !QDir().mkdir(level))
                return false;
            if ((!existed || level == path(relative)) &&
                !UserNamespaceKit::setOwnerAndMode(level, uid, int(mode)))
                return false;
        }
        return true;
    }

    // Writes `text` into `relative`, a file of `uid` with `mode`.
    bool makeFile(const QString &relative, uint uid, mode_t mode, const QByteArray &text) const
    {
        QFile file(path(relative));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size() &&
               file.flush() && UserNamespaceKit::setOwnerAndMode(path(relative), uid, int(mode));
    }

    // The operator's ~/.local (0755) and ~/.local/share (`shareMode`), and
    // the data folder ~/.local/share/Vantiro with `dataMode` unless 0.
    bool makeDataFolder(mode_t shareMode, mode_t dataMode) const
    {
        return makeFolder(QStringLiteral("home/.local"), OperatorUid, 0755) &&
               makeFolder(QStringLiteral("home/.local/share"), OperatorUid, shareMode) &&
               (dataMode == 0 ||
                makeFolder(QStringLiteral("home/.local/share/Vantiro"), OperatorUid, dataMode));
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
        QProcessEnvironment environment = UserNamespaceKit::environmentAt(home());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home() + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home() + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return environment;
    }

    // The attacker plants `orders` (placed); true when every one was done.
    bool plant(const QStringList &orders) const
    {
        QStringList placed{QStringLiteral("--plant")};
        for (const QString &order : orders)
            placed << place(order);
        const QStringList said = UserNamespaceKit::runToEnd(
            UserNamespaceKit::asGroupMember(AttackerUid, OperatorUid, QCoreApplication::applicationFilePath(),
                                            placed),
            environment());
        return said.value(0) != QLatin1String("(failed)");
    }

    // The program as the operator, "--operator" then `arguments`; its exit
    // code, or -1 when it did not end, and its output in *output.
    int runAsOperator(const QStringList &arguments, QString *output, int ms = 40000) const
    {
        QProcess operatorSide;
        UserNamespaceKit::start(
            operatorSide,
            UserNamespaceKit::asUser(OperatorUid, false, QCoreApplication::applicationFilePath(),
                                     QStringList{QStringLiteral("--operator")} + arguments),
            environment());
        const bool ended = operatorSide.waitForFinished(ms);
        if (!ended)
            operatorSide.kill();
        operatorSide.waitForFinished(5000);
        *output = QString::fromLocal8Bit(operatorSide.readAllStandardOutput());
        return ended && operatorSide.exitStatus() == QProcess::NormalExit ? operatorSide.exitCode() : -1;
    }

private:
    QTemporaryDir scratch;
    bool ready = false;
};

// The child modes. The attacker's: its exit code once the orders are done.
inline bool isPlantMode(int argc, char **argv)
{
    return argc >= 2 && std::strcmp(argv[1], "--plant") == 0;
}

inline int plantMain(int argc, char **argv)
{
    return UserNamespaceKit::plantOrders(UserNamespaceKit::argumentsFrom(argc, argv, 2));
}

// Whether the program was started as the operator's child; its arguments
// after "--operator". The umask is then 002, as on a desktop that gives each
// user a group of its own.
inline bool isOperatorMode(int argc, char **argv, QStringList *arguments)
{
    if (argc < 2 || std::strcmp(argv[1], "--operator") != 0)
        return false;
    ::umask(002);
    *arguments = UserNamespaceKit::argumentsFrom(argc, argv, 2);
    return true;
}

// In a test function: skips without the machine's root, else makes `name`,
// a Scene ready for use.
#define TWO_USERS_SCENE(name)                                                                                \
    if (!UserNamespaceKit::isMachineRoot())                                                                  \
        QSKIP("starting programs as two other users needs the machine's root");                              \
    TwoUsersKit::Scene name;                                                                                 \
    QVERIFY(name.isReady())

// The main of a two-uid test: the attacker's child mode, the operator's
// (`operatorMain` with its arguments, in an `App` named Vantiro), else the
// test itself.
template<typename Test, typename App = QCoreApplication, typename OperatorMain>
int testMain(int argc, char **argv, OperatorMain operatorMain)
{
    if (isPlantMode(argc, argv))
        return plantMain(argc, argv);
    QStringList arguments;
    if (isOperatorMode(argc, argv, &arguments)) {
        App app(argc, argv);
        QCoreApplication::setOrganizationName(QString());
        QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
        return operatorMain(arguments);
    }
    QCoreApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace TwoUsersKit
