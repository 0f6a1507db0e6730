#include "NdiSegmentFolder.h"

#include <PrivateRuntimeDir.h>

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// ftok's project id of Qt's native keys.
constexpr int ProjectId = 'Q';
// New files tried when one happens to give the old key again.
constexpr int RenewTries = 4;

// A new empty file of ours under name; -1 with errno set.
int makeFile(int folder, const QByteArray &name)
{
    return ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}
} // namespace

NdiSegmentFolder::NdiSegmentFolder()
{
    QString error;
    const QString folder = PrivateRuntimeDir::path(&error);
    if (folder.isEmpty())
        why = QStringLiteral("no private folder for the segment: %1").arg(error);
    else
        open(folder);
}

NdiSegmentFolder::NdiSegmentFolder(const QString &folder)
{
    open(folder);
}

NdiSegmentFolder::~NdiSegmentFolder()
{
    if (fd >= 0)
        ::close(fd);
}

void NdiSegmentFolder::open(const QString &folder)
{
    // O_NOFOLLOW: the folder itself is no link; what the descriptor holds is
    // then checked, whatever the name pointed at meanwhile.
    const int opened =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0) {
        why = QStringLiteral("segment folder %1: %2").arg(folder, qt_error_string(errno));
        return;
    }
    struct stat st;
    if (::fstat(opened, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077)) {
        ::close(opened);
        why = QStringLiteral("segment folder %1 is not a private folder of uid %2")
                  .arg(folder)
                  .arg(::geteuid());
        return;
    }
    fd = opened;
    folderPath = folder;
}

QString NdiSegmentFolder::pathOf(const QString &name) const
{
    return isOpen() ? folderPath + QLatin1Char('/') + name : QString();
}

key_t NdiSegmentFolder::keyOf(dev_t device, ino_t inode)
{
    return key_t((inode & 0xffff) | ((device & 0xff) << 16) | ((ProjectId & 0xff) << 24));
}

NdiSegmentFolder::KeyFile NdiSegmentFolder::keyFile(const QString &name, bool create) const
{
    KeyFile file;
    if (!isOpen()) {
        file.error = why;
        return file;
    }
    const QByteArray native = QFile::encodeName(name);
    struct stat st;
    bool made = false;
    while (::fstatat(fd, native.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        if (error != ENOENT || made || !create) {
            file.state = error == ENOENT ? KeyFile::Missing : KeyFile::Failed;
            if (error != ENOENT)
                file.error =
                    QStringLiteral("segment key file %1: %2").arg(pathOf(name), qt_error_string(error));
            return file;
        }
        const int created = makeFile(fd, native);
        if (created < 0 && errno != EEXIST) {
            file.error = QStringLiteral("segment key file %1: %2").arg(pathOf(name), qt_error_string(errno));
            return file;
        }
        if (created >= 0)
            ::close(created);
        made = true;
    }
    // Only this user can make files in the folder; anything else there was
    // not made by us and is not used.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        file.state = KeyFile::NotOurs;
        file.error =
            QStringLiteral("segment key file %1 is not a file of uid %2").arg(pathOf(name)).arg(::geteuid());
        return file;
    }
    file.state = KeyFile::Ours;
    file.key = keyOf(st.st_dev, st.st_ino);
    return file;
}

bool NdiSegmentFolder::renewKeyFile(const QString &name, key_t old, QString *error) const
{
    if (!isOpen()) {
        *error = why;
        return false;
    }
    // Made beside the old file, which keeps its inode meanwhile, then renamed
    // over it in one step: a reader finds the old key or the new one, never none.
    QStringList spares;
    QString failure;
    bool renewed = false;
    for (int i = 0; i < RenewTries && !renewed && failure.isEmpty(); ++i) {
        const QString spare = name + QStringLiteral(".new%1").arg(i);
        const QByteArray native = QFile::encodeName(spare);
        ::unlinkat(fd, native.constData(), 0);
        const int made = makeFile(fd, native);
        struct stat st;
        if (made < 0 || ::fstat(made, &st) != 0) {
            failure =
                QStringLiteral("new segment key file %1: %2").arg(pathOf(spare), qt_error_string(errno));
            if (made >= 0)
                ::close(made);
            break;
        }
        ::close(made);
        spares << spare;
        // An inode a multiple of 65536 away gives the same key: kept (so the
        // next file gets another inode) and tried again.
        if (keyOf(st.st_dev, st.st_ino) == old)
            continue;
        if (::renameat(fd, native.constData(), fd, QFile::encodeName(name).constData()) != 0) {
            failure = QStringLiteral("segment key file %1: %2").arg(pathOf(name), qt_error_string(errno));
            break;
        }
        spares.removeLast();
        renewed = true;
    }
    for (const QString &spare : qAsConst(spares))
        ::unlinkat(fd, QFile::encodeName(spare).constData(), 0);
    if (!renewed)
        *error = !failure.isEmpty() ? failure
                                    : QStringLiteral("segment key file %1: no new key in %2 tries")
                                          .arg(pathOf(name))
                                          .arg(RenewTries);
    return renewed;
}
