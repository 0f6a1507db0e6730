/*
 * Replaces a file in a held folder as a whole: the bytes go to a new, randomly named file beside
 * the target, which is flushed, synced and then renamed over the target's name. The order is
 * open(), write() as often as needed, then commit(); save() runs all three. A failed write is
 * remembered and makes commit() discard the new file, and the destructor cancels whatever was not
 * committed.
 */
#include "HeldSaveFile.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Tries at a new random name before giving up on a folder full of them.
constexpr int NameAttempts = 100;

QString randomSuffix()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    // sizeof counts the terminating NUL: 63 - 1 = 62, so bounded() gives 0 to 61 and never picks
    // the NUL.
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return suffix;
}
} // namespace

HeldSaveFile::HeldSaveFile(const HeldFolder &heldFolder, const QString &fileName, mode_t fileMode)
    : folder(heldFolder.duplicate()), name(fileName), mode(fileMode)
{
}

HeldSaveFile::~HeldSaveFile()
{
    cancel();
}

void HeldSaveFile::fail(const QString &what, int errorNumber)
{
    failed = true;
    error = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errorNumber)));
}

bool HeldSaveFile::open()
{
    if (fd >= 0)
        return true;
    if (!folder.isValid()) {
        fail(QStringLiteral("no folder for %1").arg(name), folder.errorCode() ? folder.errorCode() : EBADF);
        return false;
    }
    // Only a taken name (EEXIST) earns another try; any other error ends the loop at once. A
    // candidate for "a.txt" looks like "a.txt.k3Zq9B".
    for (int attempt = 0; attempt < NameAttempts && fd < 0; ++attempt) {
        const QString candidate = name + QLatin1Char('.') + randomSuffix();
        fd = folder.createFile(candidate, mode);
        if (fd >= 0)
            temporary = candidate;
        else if (errno != EEXIST)
            break;
    }
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        fail(QStringLiteral("cannot make a new file beside %1").arg(folder.filePath(name)), errno);
        return false;
    }
    // Device and inode identify the new file, so that cancel() removes this one and not another
    // that has come to its name.
    madeDevice = quint64(info.st_dev);
    madeInode = quint64(info.st_ino);
    // With DontCloseHandle the descriptor outlives file.close(), which commit() needs for its
    // fsync().
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        fail(QStringLiteral("cannot write %1").arg(folder.filePath(temporary)), EIO);
        cancel();
        return false;
    }
    failed = false;
    error.clear();
    return true;
}

bool HeldSaveFile::write(const QByteArray &bytes)
{
    if (fd < 0 || file.write(bytes) != bytes.size()) {
        fail(QStringLiteral("cannot write %1").arg(folder.filePath(temporary)), fd < 0 ? EBADF : EIO);
        return false;
    }
    return true;
}

bool HeldSaveFile::commit()
{
    if (fd < 0) {
        // An error recorded earlier is kept, as it tells the real cause.
        if (!failed)
            fail(QStringLiteral("%1 was not opened").arg(name), EBADF);
        return false;
    }
    // fsync() reaches only what the kernel already has, so QFile's own buffer must be emptied
    // first.
    const bool flushed = file.flush() && file.error() == QFileDevice::NoError;
    file.close();
    if (failed || !flushed) {
        if (!failed)
            fail(QStringLiteral("cannot write %1").arg(folder.filePath(temporary)), EIO);
        cancel();
        return false;
    }
    // Synced before the rename; otherwise a crash could leave the final name on a file whose data
    // never reached the disk.
    if (::fsync(fd) != 0) {
        fail(QStringLiteral("cannot write %1 to the disk").arg(folder.filePath(temporary)), errno);
        cancel();
        return false;
    }
    ::close(fd);
    fd = -1;
    // Both names in the folder held: the new file takes the name whatever
    // stands there, a link included.
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(name);
    if (::renameat(folder.descriptor(), from.constData(), folder.descriptor(), to.constData()) != 0) {
        fail(QStringLiteral("cannot put %1 in place").arg(folder.filePath(name)), errno);
        cancel();
        return false;
    }
    // An empty name tells the cancel() in the destructor that nothing is left to remove.
    temporary.clear();
    return true;
}

void HeldSaveFile::cancel()
{
    if (file.isOpen())
        file.close();
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    // Only the file made here, should its name have been taken meanwhile.
    if (!temporary.isEmpty())
        folder.removeFileIf(temporary, madeDevice, madeInode);
    temporary.clear();
}

bool HeldSaveFile::save(const HeldFolder &folder, const QString &name, const QByteArray &bytes, mode_t mode,
                        QString *problem)
{
    HeldSaveFile saved(folder, name, mode);
    const bool done = saved.open() && saved.write(bytes) && saved.commit();
    if (!done && problem)
        *problem = saved.errorString();
    return done;
}
