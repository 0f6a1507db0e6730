#pragma once

// A SysV segment planted under the key of a frame segment's key file the way
// another local user could do it (the key is ftok's of the file, which anyone
// can guess): made by another uid (a child process that drops to "nobody"
// first), or made by the test's own uid and then handed to another uid or
// opened to others with IPC_SET. The test (root) keeps its own attachment to
// a planted segment (filled with Pattern at first), so it sees any byte
// written into it and the segment outlives the code under test. Also files
// put in place of a key or lock file with a chosen owner and mode. Everything
// planted is removed when the object goes. Header-only.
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

    // keyFile: the segment's native key file (made when missing, as Qt would
    // make it).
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

    // A segment of size bytes filled with Pattern; false with error set.
    bool plantSegment(qint64 size, const Owner &who)
    {
        const key_t key = keyOf(segmentFile);
        if (key == -1 ||
            !asCreator(
                who, [&] { return ::shmget(key, size_t(size), IPC_CREAT | IPC_EXCL | who.mode); },
                [&](int id) {
                    shmid_ds info{};
                    if (::shmctl(id, IPC_STAT, &info) == -1)
                        return false;
                    info.shm_perm.uid = who.owner;
                    return ::shmctl(id, IPC_SET, &info) == 0;
                }))
            return false;
        segmentId = ::shmget(key, 0, 0);
        void *at = segmentId < 0 ? reinterpret_cast<void *>(-1) : ::shmat(segmentId, nullptr, 0);
        if (at == reinterpret_cast<void *>(-1))
            return fail("attaching the planted segment");
        mapped = static_cast<uchar *>(at);
        mappedSize = size;
        std::memset(mapped, Pattern, size_t(size));
        return true;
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

    key_t keyOf(const QString &file)
    {
        if (!QFile::exists(file)) {
            QFile keyFile(file);
            if (!keyFile.open(QIODevice::WriteOnly)) {
                error = QStringLiteral("key file %1: %2").arg(file, keyFile.errorString());
                return -1;
            }
        }
        const key_t key = ::ftok(QFile::encodeName(file).constData(), 'Q');
        if (key == -1)
            fail("ftok");
        return key;
    }

    // Runs make (the id, or -1) as who.creator, then hand (id) to give it to
    // who.owner when that differs. Another creator runs in a child process
    // that drops its ids first; only system calls run there.
    template<typename Make, typename Hand> bool asCreator(const Owner &who, Make make, Hand hand)
    {
        const bool handOver = who.owner != who.creator;
        if (who.creator == ::geteuid()) {
            const int id = make();
            if (id == -1)
                return fail("creating the planted object");
            return !handOver || hand(id) || fail("handing the planted object over");
        }
        const pid_t child = ::fork();
        if (child == -1)
            return fail("fork");
        if (child == 0) {
            if (::setresgid(who.creator, who.creator, who.creator) != 0 ||
                ::setresuid(who.creator, who.creator, who.creator) != 0)
                ::_exit(10);
            const int id = make();
            if (id == -1)
                ::_exit(11);
            ::_exit(!handOver || hand(id) ? 0 : 12);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) == -1 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            error = QStringLiteral("the child planting as uid %1 failed (status %2)")
                        .arg(who.creator)
                        .arg(status);
            return false;
        }
        return true;
    }

    QString segmentFile;
    QStringList plantedFiles;
    int segmentId = -1;
    uchar *mapped = nullptr;
    qint64 mappedSize = 0;
};
