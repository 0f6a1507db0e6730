/*
 * Moves the process into its own mount namespace, then mounts and detaches tmpfs folders of
 * limited size there. enterPrivateMounts() must succeed first, since mount() refuses otherwise. An
 * object holds at most one mount, which a further mount() or the destructor detaches.
 */
#include "SmallDisk.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {
bool entered = false;
}

bool SmallDisk::enterPrivateMounts()
{
    // Inside the tests' private namespaces the program is root, of the
    // machine or of a user namespace, either of which may do this.
    entered =
        ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return entered;
}

bool SmallDisk::available()
{
    return entered;
}

qint64 SmallDisk::pageSize()
{
    return qint64(::sysconf(_SC_PAGESIZE));
}

qint64 SmallDisk::pagesFor(qint64 bytes)
{
    // Rounds up: with 4096-byte pages, 4097 bytes become 8192 / 4096 = 2 pages, and 0 bytes need
    // none.
    return (bytes + pageSize() - 1) / pageSize();
}

SmallDisk::~SmallDisk()
{
    unmount();
}

bool SmallDisk::mount(const QString &path, qint64 pages, QString *error)
{
    unmount();
    const QByteArray options = "mode=0755,size=" + QByteArray::number(pages * pageSize());
    // The flag is tested first, so errno is only read after a real mount call.
    if (!entered || ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                            options.constData()) != 0) {
        if (error)
            *error = entered ? QString::fromLocal8Bit(std::strerror(errno))
                             : QStringLiteral("no mount namespace of the program's own");
        return false;
    }
    mountPoint = path;
    return true;
}

void SmallDisk::unmount()
{
    if (!mountPoint.isEmpty())
        ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
    mountPoint.clear();
}
