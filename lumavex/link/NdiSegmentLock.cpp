/*
 * Serializes processes that use the same segment through an exclusive flock() on one file.
 * prepare() opens and checks the file once and keeps the descriptor in fd; lock() calls it first
 * and then waits, and unlock() lets go of the lock but leaves the file open for the next round.
 * Calls to lock() do not nest: a second one returns at once, and a single unlock() ends them all.
 */
#include "NdiSegmentLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

NdiSegmentLock::NdiSegmentLock(const QString &path) : filePath(path), folder(AT_FDCWD), openName(path) {}

NdiSegmentLock::NdiSegmentLock(int folderFd, const QString &name, const QString &path)
    : filePath(path), folder(folderFd), openName(folderFd < 0 ? QString() : name)
{
}

NdiSegmentLock::~NdiSegmentLock()
{
    if (fd >= 0)
        ::close(fd);
}

bool NdiSegmentLock::prepare(QString *error, bool *refused)
{
    QString unused;
    if (!error)
        error = &unused;
    if (refused)
        *refused = false;
    if (fd >= 0)
        return true;
    if (openName.isEmpty()) {
        *error = QStringLiteral("segment lock has no file");
        return false;
    }
    // O_NOFOLLOW: a link under the name is not followed to a file of
    // somebody else's choosing; O_NONBLOCK: a pipe under it does not hang us.
    const int opened = ::openat(folder, QFile::encodeName(openName).constData(),
                                O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (opened < 0) {
        const int code = errno;
        *error = QStringLiteral("segment lock %1: %2").arg(filePath, qt_error_string(code));
        // ELOOP is how O_NOFOLLOW reports a symbolic link; other codes, such as running out of
        // descriptors, are failures but no refusal.
        if (refused)
            *refused = code == ELOOP;
        return false;
    }
    struct stat st;
    // Checked on the descriptor, so the file judged is the one locked later. The 0600 above
    // applies only to a newly created file.
    if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077)) {
        ::close(opened);
        *error =
            QStringLiteral("segment lock %1 is not a private file of uid %2").arg(filePath).arg(::geteuid());
        if (refused)
            *refused = true;
        return false;
    }
    fd = opened;
    return true;
}

bool NdiSegmentLock::lock(QString *error, bool *refused)
{
    QString unused;
    if (!error)
        error = &unused;
    if (refused)
        *refused = false;
    if (locked)
        return true;
    if (!prepare(error, refused))
        return false;
    // A signal may interrupt the wait; only then is it taken up again.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            *error = QStringLiteral("segment lock %1: %2").arg(filePath, qt_error_string(errno));
            return false;
        }
    }
    locked = true;
    return true;
}

void NdiSegmentLock::unlock()
{
    if (!locked)
        return;
    ::flock(fd, LOCK_UN);
    locked = false;
}
