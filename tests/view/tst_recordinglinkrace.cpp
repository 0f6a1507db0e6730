// A recording folder another local user may change (a folder the operator
// chose on a shared disk, open to the group): while the victim records file
// after file, an attacker of another uid in the victim's group watches the
// folder and, the moment a recording's name appears, swaps a link to the
// victim's private file in its place (the recording itself lands beside it,
// under a name of the attacker's). Neither the link's target nor the
// recording may suffer: the target keeps its bytes, and every recording holds
// every frame written, wherever its name went. Both sides run as uids of
// their own (this program again, in a child mode); the test needs the
// machine's root to start them.
#include "CMediaFile.h"
#include "RecordingTestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace RecordingTestKit;

namespace {
// Uids and gids no account uses: the victim, and the attacker, who is also
// in the victim's group.
constexpr uint VictimUid = 43210;
constexpr uint AttackerUid = 43211;
// The swapped-in links and the recordings moved aside carry this prefix.
const QByteArray StashPrefix = ".stash-";
const QByteArray PreciousText = "the operator's own notes, never a recording\n";

bool isMachineRoot()
{
    if (::geteuid() != 0)
        return false;
    QFile map(QStringLiteral("/proc/self/uid_map"));
    return map.open(QIODevice::ReadOnly) && map.readAll().simplified() == "0 0 4294967295";
}

bool giveTo(const QString &path, uint uid, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    return ::lchown(native.constData(), uid, uid) == 0 && ::chmod(native.constData(), mode) == 0;
}

// Child mode of the victim: records up to `files` recordings of the fixture
// into the folder, one after another, and stops early once `swapped` of them
// were found with a link at their name at the end. One line per recording:
// "file <name> frames=<written> swapped=<0|1>".
int recordAsVictim(const QString &fixturePath, const QString &folder, int files, int swapped)
{
    // A desktop that gives each user a group of its own: a folder the
    // operator chose follows this umask, so the group may write there.
    ::umask(002);
    const Demuxed in = demux(fixturePath, 25);
    if (!in.error.isEmpty()) {
        fprintf(stderr, "victim: %s\n", qPrintable(in.error));
        return 2;
    }
    int found = 0;
    for (int i = 0; i < files && found < swapped; ++i) {
        const QString base = folder + QStringLiteral("/20240105_%1").arg(i, 4, 10, QLatin1Char('0'));
        CMediaFile file;
        if (!file.Create(base, CMediaFile::ModeMp4, in.params)) {
            fprintf(stderr, "victim: %s\n", qPrintable(file.errorText()));
            return 3;
        }
        int frames = 0;
        for (const RecordedPacket &p : in.packets)
            frames += file.WriteData(p.data.constData(), p.size, p.keyFrame) ? 1 : 0;
        file.Close();
        struct stat info;
        const bool isLink =
            ::lstat(QFile::encodeName(file.fileName()).constData(), &info) == 0 && S_ISLNK(info.st_mode);
        found += isLink ? 1 : 0;
        printf("file %s frames=%d swapped=%d\n", qPrintable(QFileInfo(file.fileName()).fileName()), frames,
               isLink ? 1 : 0);
        fflush(stdout);
    }
    return 0;
}

// Child mode of the attacker: on every new ".mp4" name in the folder, makes a
// link to `target` and exchanges it with the name in one step, so the
// recording goes on under "<stash prefix><n>". Says "ready" once it watches,
// swaps until its input closes, then reports "swapped <name> <stash>" for
// each swap.
int swapAsAttacker(const QString &folder, const QString &target)
{
    const QByteArray dir = QFile::encodeName(folder);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, dir.constData(), IN_CREATE) < 0) {
        perror("attacker: inotify");
        return 2;
    }
    const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        perror("attacker: folder");
        return 2;
    }
    printf("ready\n");
    fflush(stdout);
    QList<QByteArray> report;
    int serial = 0;
    alignas(inotify_event) char events[64 * 1024];
    for (;;) {
        pollfd fds[2] = {{watch, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            perror("attacker: poll");
            return 2;
        }
        if (fds[1].revents) {
            // The test closes the input when the victim is done.
            char byte;
            if (::read(STDIN_FILENO, &byte, 1) <= 0)
                break;
        }
        if (!(fds[0].revents & POLLIN))
            continue;
        const ssize_t length = ::read(watch, events, sizeof events);
        for (ssize_t at = 0; at < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            const QByteArray name(event->len ? event->name : "");
            if (!name.endsWith(".mp4") || name.startsWith(StashPrefix))
                continue;
            const QByteArray stash = StashPrefix + QByteArray::number(++serial);
            if (::symlinkat(QFile::encodeName(target).constData(), dirFd, stash.constData()) != 0) {
                perror("attacker: symlink");
                return 2;
            }
            if (::renameat2(dirFd, stash.constData(), dirFd, name.constData(), RENAME_EXCHANGE) == 0)
                report << "swapped " + name + ' ' + stash;
            else
                ::unlinkat(dirFd, stash.constData(), 0);
        }
    }
    for (const QByteArray &line : qAsConst(report))
        printf("%s\n", line.constData());
    fflush(stdout);
    return 0;
}
} // namespace

class TestRecordingLinkRace : public QObject
{
    Q_OBJECT

private slots:
    void linkSwappedOverTheNameLeavesItsTargetAndTheRecordingWhole();
};

void TestRecordingLinkRace::linkSwappedOverTheNameLeavesItsTargetAndTheRecordingWhole()
{
    if (!isMachineRoot())
        QSKIP("starting programs as two other users needs the machine's root");

    // A place both users reach: the shared folder, the victim's home with its
    // private file, the fixture.
    QTemporaryDir place(QStringLiteral("/tmp/braxel-recrace-XXXXXX"));
    QVERIFY(place.isValid());
    QVERIFY(::chmod(QFile::encodeName(place.path()).constData(), 0755) == 0);
    const QString fixturePath = makeVideoFixture(place.path(), QStringLiteral("h264"), 25, 2);
    QVERIFY(!fixturePath.isEmpty());
    QVERIFY(::chmod(QFile::encodeName(fixturePath).constData(), 0644) == 0);
    const Demuxed in = demux(fixturePath, 25);
    QVERIFY2(in.error.isEmpty(), qPrintable(in.error));

    const QString home = place.filePath(QStringLiteral("victim-home"));
    QVERIFY(QDir().mkdir(home));
    QVERIFY(giveTo(home, VictimUid, 0700));
    const QString precious = home + QStringLiteral("/precious.txt");
    {
        QFile file(precious);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(PreciousText), qint64(PreciousText.size()));
    }
    QVERIFY(giveTo(precious, VictimUid, 0600));
    // The victim's shared recording folder: its group may write there.
    const QString shared = place.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkdir(shared));
    QVERIFY(giveTo(shared, VictimUid, 02775));

    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    const QString self = QCoreApplication::applicationFilePath();

    QProcess attacker;
    attacker.setProcessEnvironment(environment);
    attacker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    attacker.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=%1").arg(AttackerUid),
                                               QStringLiteral("--regid=%1").arg(AttackerUid),
                                               QStringLiteral("--groups=%1").arg(VictimUid), self,
                                               QStringLiteral("--attacker"), shared, precious});
    QVERIFY(attacker.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(attacker.canReadLine() || attacker.state() == QProcess::NotRunning, 20000);
    QCOMPARE(attacker.readLine().trimmed(), QByteArray("ready"));

    // Recordings until several names were swapped while they were written.
    const int maxFiles = 200;
    const int wantSwapped = 6;
    QProcess victim;
    victim.setProcessEnvironment(environment);
    victim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    victim.start(QStringLiteral("setpriv"),
                 {QStringLiteral("--reuid=%1").arg(VictimUid), QStringLiteral("--regid=%1").arg(VictimUid),
                  QStringLiteral("--clear-groups"), self, QStringLiteral("--victim"), fixturePath, shared,
                  QString::number(maxFiles), QString::number(wantSwapped)});
    QVERIFY(victim.waitForStarted(10000));
    QVERIFY(victim.waitForFinished(50000));
    QCOMPARE(victim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(victim.exitCode(), 0);
    const QStringList recorded =
        QString::fromLocal8Bit(victim.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    attacker.closeWriteChannel();
    QVERIFY(attacker.waitForFinished(20000));
    QCOMPARE(attacker.exitStatus(), QProcess::NormalExit);
    QCOMPARE(attacker.exitCode(), 0);
    QMap<QString, QString> stashOf;
    const QStringList swaps =
        QString::fromLocal8Bit(attacker.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : swaps) {
        const QStringList fields = line.split(QLatin1Char(' '));
        QVERIFY2(fields.size() == 3 && fields.at(0) == QLatin1String("swapped"), qPrintable(line));
        stashOf.insert(fields.at(1), fields.at(2));
    }

    // The link's target is as it was.
    QFile target(precious);
    QVERIFY(target.open(QIODevice::ReadOnly));
    QCOMPARE(target.readAll(), PreciousText);
    QFileInfo targetInfo(precious);
    QVERIFY(!targetInfo.isSymLink());
    QCOMPARE(int(targetInfo.ownerId()), int(VictimUid));

    // Every recording holds every frame written, wherever its name went (a
    // swap may also come after the victim looked).
    const QRegularExpression line(QStringLiteral("^file (\\S+) frames=(\\d+) swapped=([01])$"));
    int swappedWhileRecording = 0;
    QVERIFY(!recorded.isEmpty());
    for (const QString &text : recorded) {
        const QRegularExpressionMatch match = line.match(text);
        QVERIFY2(match.hasMatch(), qPrintable(text));
        const QString name = match.captured(1);
        const int frames = match.captured(2).toInt();
        QCOMPARE(frames, in.videoPackets);
        const bool swapped = match.captured(3) == QLatin1String("1");
        QVERIFY2(!swapped || stashOf.contains(name), qPrintable(name));
        swappedWhileRecording += swapped ? 1 : 0;
        const QString path = shared + QLatin1Char('/') + stashOf.value(name, name);
        QVERIFY2(!QFileInfo(path).isSymLink(), qPrintable(path));
        const FileFacts facts = readFile(path);
        QVERIFY2(facts.opened, qPrintable(path + QStringLiteral(": ") + facts.error));
        QCOMPARE(facts.video().packets, frames);
        // ffprobe reads those whose name went while they were written.
        if (swapped) {
            QString probe;
            QCOMPARE(ffprobeVideoFrames(path, &probe), frames);
        }
    }
    // The race was run: names were swapped while their recordings were written.
    QVERIFY(swappedWhileRecording >= 1);
    qInfo("%d recordings, %d names swapped while written, %d in all", int(recorded.size()),
          swappedWhileRecording, int(stashOf.size()));
}

int main(int argc, char **argv)
{
    if (argc == 6 && qstrcmp(argv[1], "--victim") == 0) {
        QCoreApplication app(argc, argv);
        return recordAsVictim(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]),
                              atoi(argv[5]));
    }
    if (argc == 4 && qstrcmp(argv[1], "--attacker") == 0)
        return swapAsAttacker(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QCoreApplication app(argc, argv);
    TestRecordingLinkRace test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recordinglinkrace.moc"
