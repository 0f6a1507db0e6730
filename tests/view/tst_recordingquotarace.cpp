// A quota pass over a camera folder in a recording root the operator chose
// on a shared disk, open to his group (a umask 002 desktop makes it so), and
// a member of that group who, between the pass's listing of the folder and
// its first deletion, renames the camera folder away and puts at its name a
// link to a private folder of the operator's holding files of the same
// names. The pass deletes in the camera folder it holds, wherever that went,
// and the operator's files behind the link stay whole. Both sides run as
// uids of their own (this program again, in a child mode); starting them
// needs the machine's root. So that the swap lands in that gap every time,
// the operator's side stops right after the listing (the real call done)
// until the test says the swap is done: a scheduling, nothing else.
#include "FileModes.h"
#include "RecordingFileObj.h"
#include "UserNamespaceKit.h"

#include <HeldFolder.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Uids and gids no account uses: the operator, and the attacker, who is also
// in the operator's group.
constexpr uint OperatorUid = 43260;
constexpr uint AttackerUid = 43261;
const QString CameraName = QStringLiteral("Lobby_10.0.0.5");
// Oldest first; with a quota of 1 GB the two oldest go.
const QStringList Recordings{QStringLiteral("20240105_0001.mp4"), QStringLiteral("20240105_0002.mp4"),
                             QStringLiteral("20240105_0003.mp4")};
constexpr qint64 RecordingBytes = qint64(600) << 20;
const QByteArray OperatorText = "the operator's own recording, kept apart\n";

// The folder whose listing the operator's side stops after, once; plain
// bytes, as libraries list folders before any object here is made.
char stopAfter[NAME_MAX + 1] = {};

// Says so and waits for the word to go on.
void stopHere()
{
    std::printf("stopped\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        std::fprintf(stderr, "operator: no word to go on\n");
}
} // namespace

// The end of a listing: the real call, then the stop when it listed the
// camera folder.
extern "C" int closedir(DIR *listing)
{
    static const auto real = reinterpret_cast<int (*)(DIR *)>(::dlsym(RTLD_NEXT, "closedir"));
    bool stop = false;
    if (stopAfter[0] != '\0') {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", ::dirfd(listing));
        char target[PATH_MAX];
        const ssize_t length = ::readlink(link, target, sizeof target - 1);
        if (length > 0) {
            target[length] = '\0';
            const char *last = std::strrchr(target, '/');
            stop = last && std::strcmp(last + 1, stopAfter) == 0;
        }
    }
    const int result = real(listing);
    const int saved = errno;
    if (stop) {
        stopAfter[0] = '\0';
        stopHere();
    }
    errno = saved;
    return result;
}

namespace {
// Child mode of the operator: one quota pass of 1 GB over the camera folder,
// reached as the recording handler reaches it. Says "pass done".
int passAsOperator(const QString &cameraFolder)
{
    ::umask(002);
    HeldFolder folder = HeldFolder::reach(cameraFolder);
    if (!folder.isValid()) {
        std::fprintf(stderr, "operator: camera folder not reached\n");
        return 2;
    }
    RecordingFileInfo info;
    info.did = 7;
    info.allocate = 1;
    RecordingFileObj worker(std::move(folder), info, std::make_shared<RecordingFileObj::Shared>());
    std::snprintf(stopAfter, sizeof stopAfter, "%s", QFile::encodeName(CameraName).constData());
    worker.checkAndHandleFile();
    std::printf("pass done\n");
    std::fflush(stdout);
    return 0;
}

// Child mode of the attacker: renames `folder` to `aside` and puts a link to
// `target` at its name. Says "swapped".
int swapAsAttacker(const QByteArray &folder, const QByteArray &aside, const QByteArray &target)
{
    if (::rename(folder.constData(), aside.constData()) != 0 ||
        ::symlink(target.constData(), folder.constData()) != 0) {
        std::perror("attacker: swap");
        return 2;
    }
    std::printf("swapped\n");
    std::fflush(stdout);
    return 0;
}

bool giveTo(const QString &path, uint uid, mode_t mode)
{
    return UserNamespaceKit::setOwnerAndMode(path, uid, int(mode));
}

// The recordings, oldest first a minute apart; sparse when `bytes` is given,
// else holding `text`.
bool makeRecordings(const QString &folder, qint64 bytes, const QByteArray &text)
{
    const QDateTime start = QDateTime::currentDateTime().addDays(-1);
    for (int i = 0; i < Recordings.size(); ++i) {
        QFile file(folder + QLatin1Char('/') + Recordings.at(i));
        if (!file.open(QIODevice::WriteOnly) ||
            (bytes > 0 ? !file.resize(bytes) : file.write(text) != text.size()))
            return false;
        if (!file.setFileTime(start.addSecs(60 * i), QFileDevice::FileModificationTime))
            return false;
        file.close();
        if (!giveTo(file.fileName(), OperatorUid, 0664))
            return false;
    }
    return true;
}
} // namespace

class TstRecordingQuotaRace : public QObject
{
    Q_OBJECT

private slots:
    void folderSwappedAfterTheListing();
};

void TstRecordingQuotaRace::folderSwappedAfterTheListing()
{
    if (!UserNamespaceKit::isMachineRoot())
        QSKIP("starting programs as two other users needs the machine's root");
    QTemporaryDir scratch(QStringLiteral("/tmp/braxel-quotarace-XXXXXX"));
    QVERIFY(scratch.isValid());
    QVERIFY(::chmod(QFile::encodeName(scratch.path()).constData(), 0755) == 0);
    // The shared disk's top folder, the group's; the root the operator
    // chose in it, and the camera folder in that, by the umask.
    const QString pool = scratch.filePath(QStringLiteral("pool"));
    const QString root = pool + QStringLiteral("/rec");
    const QString camera = root + QLatin1Char('/') + CameraName;
    const QString aside = root + QStringLiteral("/.stash");
    QVERIFY(QDir().mkpath(camera));
    QVERIFY(giveTo(pool, 0, 0755) && ::chown(QFile::encodeName(pool).constData(), 0, OperatorUid) == 0 &&
            ::chmod(QFile::encodeName(pool).constData(), 02775) == 0);
    QVERIFY(giveTo(root, OperatorUid, 02775));
    QVERIFY(giveTo(camera, OperatorUid, 02775));
    QVERIFY(makeRecordings(camera, RecordingBytes, QByteArray()));
    // The operator's private folder of the same camera, with files of the
    // same names.
    const QString home = scratch.filePath(QStringLiteral("home"));
    const QString picture = home + QStringLiteral("/Documents/Braxel/Vantiro/Picture");
    const QString privateCamera = picture + QLatin1Char('/') + CameraName;
    QVERIFY(QDir().mkpath(privateCamera));
    for (QString folder = privateCamera; folder.startsWith(home); folder = QFileInfo(folder).path())
        QVERIFY(giveTo(folder, OperatorUid, 0700));
    QVERIFY(makeRecordings(privateCamera, 0, OperatorText));

    const QProcessEnvironment environment = UserNamespaceKit::environmentAt(home);
    const QString self = QCoreApplication::applicationFilePath();
    QStringList seen;
    QProcess operatorSide;
    UserNamespaceKit::start(
        operatorSide,
        UserNamespaceKit::asUser(OperatorUid, false, self, {QStringLiteral("--operator"), camera}),
        environment);
    QVERIFY2(!UserNamespaceKit::waitForLine(operatorSide, QStringLiteral("stopped"), &seen).isEmpty(),
             qPrintable(seen.join('\n')));

    QProcess attacker;
    UserNamespaceKit::start(
        attacker,
        UserNamespaceKit::asGroupMember(AttackerUid, OperatorUid, self,
                                        {QStringLiteral("--attacker"), camera, aside, privateCamera}),
        environment);
    QVERIFY2(!UserNamespaceKit::waitForLine(attacker, QStringLiteral("swapped"), &seen).isEmpty(),
             qPrintable(seen.join('\n')));
    QVERIFY(attacker.waitForFinished(10000));
    operatorSide.write("go\n");
    QVERIFY2(!UserNamespaceKit::waitForLine(operatorSide, QStringLiteral("pass done"), &seen).isEmpty(),
             qPrintable(seen.join('\n')));
    QVERIFY(operatorSide.waitForFinished(30000));
    QCOMPARE(operatorSide.exitCode(), 0);

    // The swap was made.
    QVERIFY(QFileInfo(camera).isSymLink());
    QVERIFY(QFileInfo(aside).isDir() && !QFileInfo(aside).isSymLink());
    // The operator's files behind the link, whole.
    for (const QString &name : Recordings) {
        QFile kept(privateCamera + QLatin1Char('/') + name);
        QVERIFY2(kept.open(QIODevice::ReadOnly), qPrintable(kept.fileName()));
        QCOMPARE(kept.readAll(), OperatorText);
        QCOMPARE(FileModes::octal(kept.fileName()), QStringLiteral("664"));
    }
    // The pass did its work in the camera folder it held: the two oldest
    // went, the newest stays.
    QCOMPARE(QDir(aside).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{Recordings.last()});
}

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--operator") == 0) {
        QCoreApplication app(argc, argv);
        return passAsOperator(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 5 && qstrcmp(argv[1], "--attacker") == 0)
        return swapAsAttacker(argv[2], argv[3], argv[4]);
    QCoreApplication app(argc, argv);
    TstRecordingQuotaRace test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recordingquotarace.moc"
