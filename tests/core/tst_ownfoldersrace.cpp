// The program's folders in Documents/Braxel as an older version left them,
// open to the operator's group (Documents too, as a umask 002 desktop makes
// it), and a member of that group who swaps one of them for a link to
// another folder of the operator's the moment the program changes a mode or
// makes a folder in them (inotify tells). Whatever the swap, the operator's
// folder elsewhere and all in it keep their modes, and the program's own
// folders, wherever their names went, are still narrowed. Both sides run as
// uids of their own (this program again, in a child mode); starting them
// needs the machine's root. So that the swap lands at that moment every
// time, not only when the attacker wakes up in time, the operator's side
// stops right after the change (the real call done) until the test says the
// swap is done: a scheduling, nothing else.
#include "FileModes.h"
#include "UserNamespaceKit.h"

#include <OwnFolders.h>
#include <OwnMediaFolder.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Uids and gids no account uses: the operator, and the attacker, who is also
// in the operator's group.
constexpr uint OperatorUid = 43230;
constexpr uint AttackerUid = 43231;
// The attacker's link is made under this name beside the name it swaps.
const QByteArray StashName = ".stash-link";

// The name the operator's side stops after, once: the last part of a path
// changed or made, however it was named.
QByteArray stopAfter;
// Whether stopAfter is set. A plain bool is zero before any constructor runs,
// and the calls below may come earlier (the sanitizers' runtime makes its
// report folder with mkdir before main, before it can check any stack of
// ours): unarmed, they look at nothing.
bool stopArmed = false;

QByteArray lastName(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// What a descriptor or a /proc/self/fd name stands for, as a path.
QByteArray pathOfDescriptor(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    return length > 0 ? QByteArray(target, int(length)) : QByteArray();
}

// Whether a call on `path` (or, when null, on descriptor `fd`) is the one to
// stop after. Asked before the call: once it is done the attacker may have
// renamed what the descriptor holds.
bool isTheStop(const char *path, int fd = -1)
{
    if (!stopArmed || stopAfter.isEmpty())
        return false;
    QByteArray named = path ? QByteArray(path) : pathOfDescriptor(fd);
    if (named.startsWith("/proc/self/fd/"))
        named = pathOfDescriptor(named.mid(14).toInt());
    return lastName(named) == stopAfter;
}

// Says so and waits for the word to go on.
void stopHere()
{
    std::printf("stopped %s\n", stopAfter.constData());
    std::fflush(stdout);
    stopAfter.clear();
    stopArmed = false;
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        std::fprintf(stderr, "operator: no word to go on\n");
}

template<typename Call> Call realCall(const char *name)
{
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

// What the calls below run before main, when the sanitizers' runtime may
// not be ready to check memory: left unchecked.
#define EARLY_CALL __attribute__((no_sanitize_address))

// The real call, then the stop when it was the one; errno as the call left it.
template<typename Call, typename... Args> EARLY_CALL int callThenStop(Call real, bool stop, Args... args)
{
    const int result = real(args...);
    const int saved = errno;
    if (stop)
        stopHere();
    errno = saved;
    return result;
}
} // namespace

// The calls that change a mode or make a folder: the real one, then the stop.
extern "C" EARLY_CALL int chmod(const char *path, mode_t mode) noexcept
{
    static const auto real = realCall<int (*)(const char *, mode_t)>("chmod");
    return callThenStop(real, stopArmed && isTheStop(path), path, mode);
}

extern "C" EARLY_CALL int fchmod(int fd, mode_t mode) noexcept
{
    static const auto real = realCall<int (*)(int, mode_t)>("fchmod");
    return callThenStop(real, stopArmed && isTheStop(nullptr, fd), fd, mode);
}

extern "C" EARLY_CALL int fchmodat(int dirFd, const char *path, mode_t mode, int flags) noexcept
{
    static const auto real = realCall<int (*)(int, const char *, mode_t, int)>("fchmodat");
    return callThenStop(real, stopArmed && isTheStop(path), dirFd, path, mode, flags);
}

extern "C" EARLY_CALL int mkdir(const char *path, mode_t mode) noexcept
{
    static const auto real = realCall<int (*)(const char *, mode_t)>("mkdir");
    return callThenStop(real, stopArmed && isTheStop(path), path, mode);
}

extern "C" EARLY_CALL int mkdirat(int dirFd, const char *path, mode_t mode) noexcept
{
    static const auto real = realCall<int (*)(int, const char *, mode_t)>("mkdirat");
    return callThenStop(real, stopArmed && isTheStop(path), dirFd, path, mode);
}

namespace {
// Child mode of the operator: a start's narrowing ("narrow", the folders
// chosen) or the making of a media folder ("make", the folder), stopping
// once after the change of `stopName`. Says "made 0|1" for "make".
int runAsOperator(const QByteArray &stopName, const QString &action, const QStringList &arguments)
{
    ::umask(002);
    stopAfter = stopName;
    stopArmed = true;
    if (action == QLatin1String("narrow")) {
        OwnFolders::narrowOlderLayout(arguments);
    } else {
        const bool made = OwnMediaFolder::make(arguments.value(0));
        std::printf("made %d\n", made ? 1 : 0);
    }
    std::fflush(stdout);
    return 0;
}

// Child mode of the attacker: watches `watched` and, at the first change of
// a mode or new entry named `eventName` there ("." for the folder itself),
// exchanges `swapped` with a new link to `target` in one step. Says "ready"
// once it watches, "swapped" when done.
int swapAsAttacker(const QByteArray &watched, const QByteArray &eventName, const QByteArray &swapped,
                   const QByteArray &target)
{
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, watched.constData(), IN_ATTRIB | IN_CREATE) < 0) {
        std::perror("attacker: inotify");
        return 2;
    }
    const QByteArray holder = swapped.left(swapped.lastIndexOf('/'));
    const int dirFd = ::open(holder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0 || ::symlinkat(target.constData(), dirFd, StashName.constData()) != 0) {
        std::perror("attacker: link");
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    alignas(inotify_event) char events[16 * 1024];
    for (;;) {
        const ssize_t length = ::read(watch, events, sizeof events);
        if (length <= 0) {
            std::perror("attacker: read");
            return 2;
        }
        for (ssize_t at = 0; at < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            const QByteArray name = event->len ? QByteArray(event->name) : QByteArray(".");
            if (name != eventName)
                continue;
            if (::renameat2(dirFd, StashName.constData(), dirFd, lastName(swapped).constData(),
                            RENAME_EXCHANGE) != 0) {
                std::perror("attacker: exchange");
                return 3;
            }
            std::printf("swapped\n");
            std::fflush(stdout);
            return 0;
        }
    }
}

// Child mode of the attacker that plants before the start: `path` renamed
// aside to ".away-<name>" beside it, and a link to `target` put at its name.
int plantAsAttacker(const QByteArray &path, const QByteArray &target)
{
    const QByteArray aside = path.left(path.lastIndexOf('/') + 1) + ".away-" + lastName(path);
    if (::rename(path.constData(), aside.constData()) != 0 ||
        ::symlink(target.constData(), path.constData()) != 0) {
        std::perror("attacker: plant");
        return 2;
    }
    return 0;
}

bool giveTo(const QString &path, uint uid, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    return ::lchown(native.constData(), uid, uid) == 0 && ::chmod(native.constData(), mode) == 0;
}

// The layout an older version left, every folder 0775 and file 0664, the
// operator's; `camera`: a camera folder in the picture folder too.
bool makeLayout(const QString &top, bool camera)
{
    QStringList folders{"",       "/Log", "/Log/Vantiro", "/Vantiro", "/Vantiro/Picture", "/Vantiro/alice",
                        "/Shared"};
    if (camera)
        folders << QStringLiteral("/Vantiro/Picture/cam_10.0.0.5");
    for (const QString &folder : qAsConst(folders)) {
        if (!QDir().mkpath(top + folder) || !giveTo(top + folder, OperatorUid, 0775))
            return false;
    }
    for (const QString &file : {QStringLiteral("/Log/Vantiro/Vantiro-240101-001.log"),
                                QStringLiteral("/Vantiro/Picture/Snapshot01.jpg"),
                                QStringLiteral("/Vantiro/alice/Snapshot01.jpg")}) {
        QFile written(top + file);
        if (!written.open(QIODevice::WriteOnly) || written.write("old\n") != 4)
            return false;
        written.close();
        if (!giveTo(top + file, OperatorUid, 0664))
            return false;
    }
    return true;
}
// Whatever in `folder` (laid out by makeLayout) no longer has its mode, 0775
// for folders and 0664 for files.
QStringList changedBelow(const QString &folder)
{
    QStringList changed;
    QDirIterator all(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                     QDirIterator::Subdirectories);
    QStringList entries{folder};
    while (all.hasNext())
        entries << all.next();
    for (const QString &entry : qAsConst(entries)) {
        const QString expected = QFileInfo(entry).isDir() ? QStringLiteral("775") : QStringLiteral("664");
        if (FileModes::octal(entry) != expected)
            changed << entry + QStringLiteral(" is ") + FileModes::octal(entry);
    }
    return changed;
}
// The operator's home: Documents open to the group (as a umask 002 desktop
// makes it) holding the layout an older version left in Braxel, and a folder
// of the operator's own elsewhere laid out the same, with a camera folder.
// In a place, "@" stands for Documents and "~" for the folder elsewhere.
struct Scene
{
    QTemporaryDir scratch{QStringLiteral("/tmp/braxel-narrowrace-XXXXXX")};
    QString home = scratch.filePath(QStringLiteral("home"));
    QString documents = home + QStringLiteral("/Documents");
    QString elsewhere = home + QStringLiteral("/Projects");

    bool make() const
    {
        return scratch.isValid() && ::chmod(QFile::encodeName(scratch.path()).constData(), 0755) == 0 &&
               QDir().mkpath(documents) && giveTo(home, OperatorUid, 0755) &&
               giveTo(documents, OperatorUid, 0775) &&
               makeLayout(documents + QStringLiteral("/Braxel"), false) && makeLayout(elsewhere, true);
    }
    QString place(QString path) const
    {
        if (path.startsWith(QLatin1Char('@')))
            return path.replace(0, 1, documents);
        if (path.startsWith(QLatin1Char('~')))
            return path.replace(0, 1, elsewhere);
        return path;
    }
    // What is not as it should be afterwards: a place of `expected`
    // ("<path>=<mode>", "%" in the path standing for `percent`) without that
    // mode, anything changed in the folder elsewhere, Documents narrowed.
    QStringList differences(const QStringList &expected, const QString &percent = QString()) const
    {
        QStringList wrong = changedBelow(elsewhere);
        if (FileModes::octal(documents) != QLatin1String("775"))
            wrong << documents + QStringLiteral(" is ") + FileModes::octal(documents);
        for (const QString &entry : expected) {
            QString path = entry.section(QLatin1Char('='), 0, 0);
            path = path.startsWith(QLatin1Char('%')) ? path.replace(0, 1, percent) : place(path);
            if (FileModes::octal(path) != entry.section(QLatin1Char('='), 1))
                wrong << path + QStringLiteral(" is ") + FileModes::octal(path);
        }
        return wrong;
    }
};

// The environment both sides run in: the operator's HOME.
QProcessEnvironment environmentFor(const QString &home)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    return environment;
}

} // namespace

class TstOwnFoldersRace : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!UserNamespaceKit::isMachineRoot())
            QSKIP("starting programs as two other users needs the machine's root");
    }
    void swappedFolderLeadsNowhereElse_data();
    void swappedFolderLeadsNowhereElse();
    void plantedLinkKeepsNothingOpen_data();
    void plantedLinkKeepsNothingOpen();
};

void TstOwnFoldersRace::swappedFolderLeadsNowhereElse_data()
{
    // "@" stands for Documents, "~" for the operator's own folder elsewhere
    // (laid out as the maker's folder is), "%" for the folder the attacker
    // swapped away, under its new name.
    QTest::addColumn<QString>("action");        // "narrow" at start, or "make" a folder
    QTest::addColumn<QStringList>("arguments"); // the folders chosen, or the folder made
    QTest::addColumn<QString>("stopAfter");     // the name whose change the attacker waits for
    QTest::addColumn<QString>("watched");       // where the attacker watches
    QTest::addColumn<QString>("swapped");       // what it swaps for a link
    QTest::addColumn<QString>("target");        // where its link leads
    QTest::addColumn<QStringList>("ours");      // "<place>=<mode>" afterwards
    QTest::newRow("the maker's folder at its narrowing")
        << "narrow" << QStringList() << "Braxel"
        << "@/Braxel"
        << "@/Braxel"
        << "~" << QStringList{"%=700",
                              "%/Log=700",
                              "%/Vantiro=700",
                              "%/Vantiro/Picture=700",
                              "%/Vantiro/Picture/Snapshot01.jpg=600",
                              "%/Shared=775"};
    // The recording root in the maker's folder keeps the way to it open to
    // the group, so the own folder's name can still be swapped late.
    QTest::newRow("the own folder at the narrowing of an account's folder")
        << "narrow" << QStringList{"@/Braxel/Shared", "@/Braxel/Vantiro/alice"} << "alice"
        << "@/Braxel/Vantiro"
        << "@/Braxel/Vantiro"
        << "~/Vantiro"
        << QStringList{"%=700", "%/Picture=700", "%/Picture/Snapshot01.jpg=600", "%/alice=700",
                       "%/alice/Snapshot01.jpg=600"};
    QTest::newRow("the own folder at the making of a camera folder")
        << "make" << QStringList{"@/Braxel/Vantiro/Picture/cam_10.0.0.5"} << "cam_10.0.0.5"
        << "@/Braxel/Vantiro/Picture"
        << "@/Braxel/Vantiro"
        << "~/Vantiro" << QStringList{"%/Picture/cam_10.0.0.5=700"};
}

void TstOwnFoldersRace::swappedFolderLeadsNowhereElse()
{
    QFETCH(QString, action);
    QFETCH(QStringList, arguments);
    QFETCH(QString, stopAfter);
    QFETCH(QString, watched);
    QFETCH(QString, swapped);
    QFETCH(QString, target);
    QFETCH(QStringList, ours);
    Scene scene;
    QVERIFY(scene.make());
    const auto place = [&scene](const QString &path) { return scene.place(path); };
    for (QString &argument : arguments)
        argument = place(argument);

    const QProcessEnvironment environment = environmentFor(scene.home);
    const QString self = QCoreApplication::applicationFilePath();
    QStringList seen;

    QProcess attacker;
    attacker.setProcessEnvironment(environment);
    attacker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    attacker.start(
        QStringLiteral("setpriv"),
        {QStringLiteral("--reuid=%1").arg(AttackerUid), QStringLiteral("--regid=%1").arg(AttackerUid),
         QStringLiteral("--groups=%1").arg(OperatorUid), self, QStringLiteral("--attacker"), place(watched),
         stopAfter == QFileInfo(place(watched)).fileName() ? QStringLiteral(".") : stopAfter, place(swapped),
         place(target)});
    QVERIFY2(!UserNamespaceKit::waitForLine(attacker, QStringLiteral("ready"), &seen).isEmpty(),
             qPrintable(seen.join('\n')));

    QProcess operatorSide;
    operatorSide.setProcessEnvironment(environment);
    operatorSide.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    operatorSide.start(QStringLiteral("setpriv"),
                       QStringList{QStringLiteral("--reuid=%1").arg(OperatorUid),
                                   QStringLiteral("--regid=%1").arg(OperatorUid),
                                   QStringLiteral("--clear-groups"), self, QStringLiteral("--operator"),
                                   stopAfter, action} +
                           arguments);
    // The operator's side stops right after the change; the attacker's swap
    // is done before it goes on.
    QVERIFY2(!UserNamespaceKit::waitForLine(operatorSide, QStringLiteral("stopped "), &seen).isEmpty(),
             qPrintable(seen.join('\n')));
    QVERIFY2(!UserNamespaceKit::waitForLine(attacker, QStringLiteral("swapped"), &seen).isEmpty(),
             qPrintable(seen.join('\n')));
    operatorSide.write("go\n");
    QVERIFY(operatorSide.waitForFinished(30000));
    QCOMPARE(operatorSide.exitStatus(), QProcess::NormalExit);
    QCOMPARE(operatorSide.exitCode(), 0);
    const QString said = QString::fromLocal8Bit(operatorSide.readAllStandardOutput());
    if (action == QLatin1String("make"))
        QVERIFY2(said.contains(QStringLiteral("made 1")), qPrintable(said));
    QVERIFY(attacker.waitForFinished(10000));
    QCOMPARE(attacker.exitCode(), 0);

    // The swap was made: a link stands at the name, the folder is at the
    // link's old name.
    QVERIFY(QFileInfo(place(swapped)).isSymLink());
    const QString away = QFileInfo(place(swapped)).path() + QLatin1Char('/') + QString::fromLatin1(StashName);
    QVERIFY(QFileInfo(away).isDir() && !QFileInfo(away).isSymLink());

    // The operator's folder elsewhere, and everything in it, as it was; the
    // program's own folders were narrowed where they went.
    const QStringList wrong = scene.differences(ours, away);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
}

void TstOwnFoldersRace::plantedLinkKeepsNothingOpen_data()
{
    // "@" stands for Documents, "~" for the operator's own folder elsewhere
    // (laid out as the maker's folder is).
    QTest::addColumn<QString>("planted");  // where the attacker's link stands
    QTest::addColumn<QString>("target");   // where it leads
    QTest::addColumn<QStringList>("ours"); // "<place>=<mode>" afterwards
    // Every account's default snapshot folder is among the folders chosen,
    // an account's own one too.
    QTest::newRow("a link at the own folder")
        << "@/Braxel/Vantiro"
        << "~/Vantiro" << QStringList{"@/Braxel=700", "@/Braxel/Log=700", "@/Braxel/Shared=775"};
    QTest::newRow("a link at the picture folder") << "@/Braxel/Vantiro/Picture"
                                                  << "~/Vantiro/Picture"
                                                  << QStringList{"@/Braxel=700",
                                                                 "@/Braxel/Log=700",
                                                                 "@/Braxel/Vantiro=700",
                                                                 "@/Braxel/Vantiro/alice=700",
                                                                 "@/Braxel/Vantiro/alice/Snapshot01.jpg=600",
                                                                 "@/Braxel/Shared=775"};
}

// Another user of the operator's group (Documents and Braxel are open to it,
// as an older version left them) plants a link where one of the program's
// own folders was before the program starts: the folders chosen below it
// keep nothing open, the maker's folder above it is narrowed all the same,
// and whatever the link leads to is left as it is.
void TstOwnFoldersRace::plantedLinkKeepsNothingOpen()
{
    QFETCH(QString, planted);
    QFETCH(QString, target);
    QFETCH(QStringList, ours);
    Scene scene;
    QVERIFY(scene.make());
    const auto place = [&scene](const QString &path) { return scene.place(path); };
    const QProcessEnvironment environment = environmentFor(scene.home);
    const QString self = QCoreApplication::applicationFilePath();

    QProcess attacker;
    attacker.setProcessEnvironment(environment);
    attacker.setProcessChannelMode(QProcess::ForwardedChannels);
    attacker.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=%1").arg(AttackerUid),
                                               QStringLiteral("--regid=%1").arg(AttackerUid),
                                               QStringLiteral("--groups=%1").arg(OperatorUid), self,
                                               QStringLiteral("--plant"), place(planted), place(target)});
    QVERIFY(attacker.waitForFinished(20000));
    QCOMPARE(attacker.exitCode(), 0);
    QVERIFY(QFileInfo(place(planted)).isSymLink());

    // A start: the chosen folders are the accounts' snapshot folders, the
    // default one and one of an account's own.
    QProcess operatorSide;
    operatorSide.setProcessEnvironment(environment);
    operatorSide.setProcessChannelMode(QProcess::ForwardedChannels);
    operatorSide.start(QStringLiteral("setpriv"),
                       {QStringLiteral("--reuid=%1").arg(OperatorUid),
                        QStringLiteral("--regid=%1").arg(OperatorUid), QStringLiteral("--clear-groups"), self,
                        QStringLiteral("--operator"), QString(), QStringLiteral("narrow"),
                        place(QStringLiteral("@/Braxel/Vantiro/Picture")),
                        place(QStringLiteral("@/Braxel/Vantiro/alice"))});
    QVERIFY(operatorSide.waitForFinished(30000));
    QCOMPARE(operatorSide.exitStatus(), QProcess::NormalExit);
    QCOMPARE(operatorSide.exitCode(), 0);

    // Nothing behind the link changed; the program's own folders did.
    QVERIFY(QFileInfo(place(planted)).isSymLink());
    const QStringList wrong = scene.differences(ours);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
}

int main(int argc, char **argv)
{
    if (argc >= 4 && qstrcmp(argv[1], "--operator") == 0) {
        QCoreApplication app(argc, argv);
        QStringList arguments;
        for (int i = 4; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        return runAsOperator(argv[2], QString::fromLatin1(argv[3]), arguments);
    }
    if (argc == 6 && qstrcmp(argv[1], "--attacker") == 0)
        return swapAsAttacker(argv[2], argv[3], argv[4], argv[5]);
    if (argc == 4 && qstrcmp(argv[1], "--plant") == 0)
        return plantAsAttacker(argv[2], argv[3]);
    QCoreApplication app(argc, argv);
    TstOwnFoldersRace test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ownfoldersrace.moc"
