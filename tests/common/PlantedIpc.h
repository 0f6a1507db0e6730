#pragma once

// A SysV segment of another local user's (a child process that drops to
// "nobody" first makes it), or one the test's own uid makes and then hands to
// another uid or opens to others with IPC_SET, named in a frame segment's key
// file: what a reader meets when the id its key file names has come back to
// somebody else after our segment went (an id is reused in time; the key file
// itself only we can write). The test (root) keeps its own attachment to a
// planted segment (filled with Pattern at first), so it sees any byte written
// into it and the segment outlives the code under test. Also files put in
// place of a key or lock file with a chosen owner and mode. Everything planted
// is removed when the object goes. Header-only.
#include <NdiSegmentFolder.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class PlantedIpc
{
public:
    static constexpr uchar Pattern = 0xA5;
    // The tag the key files it writes carry.
    static constexpr quint64 Tag = 0x5eedf00d5eedf00dULL;

    struct Owner
    {
        uid_t creator;
        uid_t owner;
        unsigned mode;
    };

    // The uid of "nobody", the stranger of these tests.
    static uid_t stranger()
    {
        const passwd *entry = ::getpwnam("nobody");
        return entry ? entry->pw_uid : uid_t(65534);
    }
    // Planting as another uid needs root, and the stranger's uid mapped: in
    // the user namespace of an ordinary user (uid 0 there) it is not.
    static bool canActAsAnotherUser()
    {
        if (::geteuid() != 0)
            return false;
        QFile map(QStringLiteral("/proc/self/uid_map"));
        if (!map.open(QIODevice::ReadOnly))
            return false;
        const qulonglong uid = stranger();
        for (const QByteArray &line : map.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() == 3 && uid >= fields[0].toULongLong() &&
                uid - fields[0].toULongLong() < fields[2].toULongLong())
                return true;
        }
        return false;
    }

    // keyFile: the frame segment's key file.
    explicit PlantedIpc(const QString &keyFile) : segmentFile(keyFile) {}
    ~PlantedIpc()
    {
        if (mapped)
            ::shmdt(mapped);
        if (segmentId >= 0)
            ::shmctl(segmentId, IPC_RMID, nullptr);
        for (const QString &file : qAsConst(plantedFiles))
            QFile::remove(file);
    }
    PlantedIpc(const PlantedIpc &) = delete;
    PlantedIpc &operator=(const PlantedIpc &) = delete;

    // A segment of size bytes filled with Pattern, named in the key file;
    // false with error set.
    bool plantSegment(qint64 size, const Owner &who)
    {
        const int id = asCreator(
            who, [&] { return ::shmget(IPC_PRIVATE, size_t(size), IPC_CREAT | who.mode); },
            [&](int made) {
                shmid_ds info{};
                if (::shmctl(made, IPC_STAT, &info) == -1)
                    return false;
                info.shm_perm.uid = who.owner;
                return ::shmctl(made, IPC_SET, &info) == 0;
            });
        if (id < 0)
            return false;
        segmentId = id;
        void *at = ::shmat(segmentId, nullptr, 0);
        if (at == reinterpret_cast<void *>(-1))
            return fail("attaching the planted segment");
        mapped = static_cast<uchar *>(at);
        mappedSize = size;
        std::memset(mapped, Pattern, size_t(size));
        return nameInKeyFile(segmentId);
    }

    // Names id in the key file as the link's writer does, with the did of
    // the key file's name and a tag of its own, renamed into place. False
    // with error set.
    bool nameInKeyFile(int id)
    {
        const QString spare = segmentFile + QStringLiteral(".planted");
        const int did = segmentFile.section(QLatin1Char('_'), -1).section(QLatin1Char('.'), 0, 0).toInt();
        QFile file(spare);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(NdiSegmentFolder::keyFileBytes(id, did, Tag)) < 0 || !file.flush()) {
            error = QStringLiteral("key file %1: %2").arg(spare, file.errorString());
            return false;
        }
        file.close();
        if (::rename(QFile::encodeName(spare).constData(), QFile::encodeName(segmentFile).constData()) != 0)
            return fail("renaming the key file into place");
        return true;
    }

    // Gives the planted segment another owner and mode, as its creator (or
    // root) may do at any time; false with error set.
    bool changeSegment(uid_t owner, unsigned mode)
    {
        shmid_ds info{};
        if (::shmctl(segmentId, IPC_STAT, &info) == -1)
            return fail("looking at the planted segment");
        info.shm_perm.uid = owner;
        info.shm_perm.mode = (info.shm_perm.mode & ~0777u) | (mode & 0777u);
        return ::shmctl(segmentId, IPC_SET, &info) == 0 || fail("changing the planted segment");
    }

    // A file at path (whatever was there goes) owned by who.owner with
    // who.mode; false with error set.
    bool plantFile(const QString &path, const Owner &who)
    {
        QFile::remove(path);
        const QByteArray native = QFile::encodeName(path);
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return fail("creating the planted file");
        plantedFiles << path;
        const bool set = ::fchown(fd, who.owner, gid_t(-1)) == 0 && ::fchmod(fd, who.mode) == 0;
        ::close(fd);
        return set || fail("giving the planted file its owner and mode");
    }

    // The planted segment's bytes, to fill in (valid while this object lives).
    uchar *segmentData() { return mapped; }
    // A copy of them, to compare before and after.
    QByteArray segmentContents() const
    {
        return mapped ? QByteArray(reinterpret_cast<const char *>(mapped), int(mappedSize)) : QByteArray();
    }
    // The planted segment's SysV id (-1 before one is planted).
    int id() const { return segmentId; }
    bool segmentStillThere() const
    {
        shmid_ds info{};
        return segmentId >= 0 && ::shmctl(segmentId, IPC_STAT, &info) == 0;
    }

    QString error;

private:
    bool fail(const char *what)
    {
        error =
            QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    int failed(const char *what)
    {
        fail(what);
        return -1;
    }

    // Runs make (the id, or -1) as who.creator, then hand (id) to give it to
    // who.owner when that differs; the id, or -1 with error set. Another
    // creator runs in a child process that drops its ids first and sends
    // the id back through a pipe; only system calls run there.
    template<typename Make, typename Hand> int asCreator(const Owner &who, Make make, Hand hand)
    {
        const bool handOver = who.owner != who.creator;
        if (who.creator == ::geteuid()) {
            const int id = make();
            if (id == -1)
                return failed("creating the planted object");
            if (handOver && !hand(id)) {
                failed("handing the planted object over");
                ::shmctl(id, IPC_RMID, nullptr);
                return -1;
            }
            return id;
        }
        int channel[2];
        if (::pipe2(channel, O_CLOEXEC) != 0)
            return failed("pipe");
        const pid_t child = ::fork();
        if (child == -1) {
            ::close(channel[0]);
            ::close(channel[1]);
            return failed("fork");
        }
        if (child == 0) {
            ::close(channel[0]);
            if (::setresgid(who.creator, who.creator, who.creator) != 0 ||
                ::setresuid(who.creator, who.creator, who.creator) != 0)
                ::_exit(10);
            const int id = make();
            if (id == -1)
                ::_exit(11);
            if (handOver && !hand(id))
                ::_exit(12);
            ::_exit(::write(channel[1], &id, sizeof id) == ssize_t(sizeof id) ? 0 : 13);
        }
        ::close(channel[1]);
        int id = -1;
        ssize_t got = -1;
        do
            got = ::read(channel[0], &id, sizeof id);
        while (got == -1 && errno == EINTR);
        ::close(channel[0]);
        int status = 0;
        while (::waitpid(child, &status, 0) == -1 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || got != ssize_t(sizeof id)) {
            error = QStringLiteral("the child planting as uid %1 failed (status %2)")
                        .arg(who.creator)
                        .arg(status);
            return -1;
        }
        return id;
    }

    QString segmentFile;
    QStringList plantedFiles;
    int segmentId = -1;
    uchar *mapped = nullptr;
    qint64 mappedSize = 0;
};
