#include "NdiSegmentFolder.h"

#include <PrivateRuntimeDir.h>

#include <QFile>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Where a new key file is written before it is renamed over the old one.
constexpr char SpareSuffix[] = ".new";

bool isPlainFileOfOurs(const struct stat &st)
{
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// Reads up to size bytes; the count read, or -1 with errno set.
qint64 readUpTo(int fd, char *into, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, into + done, size_t(size - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// Decimal digits at bytes[*at..] up to the next `end` character, without a
// leading zero (a lone "0" is fine), at most `limit`; *at moves past `end`.
bool parseDecimal(const QByteArray &bytes, int *at, char end, qint64 limit, qint64 *value)
{
    // Digits of INT_MAX and of the largest did's magnitude.
    constexpr int MaxDigits = 10;
    const int first = *at;
    int i = first;
    qint64 number = 0;
    while (i < bytes.size() && bytes.at(i) >= '0' && bytes.at(i) <= '9') {
        if (i - first >= MaxDigits)
            return false;
        number = number * 10 + (bytes.at(i) - '0');
        ++i;
    }
    const int digits = i - first;
    if (digits < 1 || (digits > 1 && bytes.at(first) == '0') || number > limit)
        return false;
    if (i >= bytes.size() || bytes.at(i) != end)
        return false;
    *at = i + 1;
    *value = number;
    return true;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += put;
    }
    return true;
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

bool NdiSegmentFolder::parseKeyFile(const QByteArray &bytes, int *segmentId, int *did, quint64 *tag)
{
    constexpr int TagDigits = 16;
    int at = 0;
    qint64 id = 0;
    if (!parseDecimal(bytes, &at, ' ', INT_MAX, &id))
        return false;
    const bool negative = at < bytes.size() && bytes.at(at) == '-';
    if (negative)
        ++at;
    qint64 magnitude = 0;
    if (!parseDecimal(bytes, &at, ' ', negative ? qint64(INT_MAX) + 1 : INT_MAX, &magnitude))
        return false;
    // "-0" is no did.
    if (negative && magnitude == 0)
        return false;
    if (bytes.size() != at + TagDigits + 1 || bytes.at(at + TagDigits) != '\n')
        return false;
    quint64 value = 0;
    for (int i = at; i < at + TagDigits; ++i) {
        const char c = bytes.at(i);
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return false;
        value = (value << 4) | quint64(digit);
    }
    *segmentId = int(id);
    *did = int(negative ? -magnitude : magnitude);
    *tag = value;
    return true;
}

QByteArray NdiSegmentFolder::keyFileBytes(int segmentId, int did, quint64 tag)
{
    return QByteArray::number(segmentId) + ' ' + QByteArray::number(did) + ' ' +
           QByteArray::number(tag, 16).rightJustified(16, '0') + '\n';
}

NdiSegmentFolder::KeyFile NdiSegmentFolder::readKeyFile(const QString &name) const
{
    KeyFile file;
    if (!isOpen()) {
        file.error = why;
        return file;
    }
    const QByteArray native = QFile::encodeName(name);
    const QString notOurs =
        QStringLiteral("segment key file %1 is not a file of uid %2").arg(pathOf(name)).arg(::geteuid());
    // Looked at before it is opened: a pipe or a device under the name is
    // never opened at all.
    struct stat st;
    if (::fstatat(fd, native.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        file.state = error == ENOENT ? KeyFile::Missing : KeyFile::Failed;
        if (error != ENOENT)
            file.error = QStringLiteral("segment key file %1: %2").arg(pathOf(name), qt_error_string(error));
        return file;
    }
    if (!isPlainFileOfOurs(st)) {
        file.state = KeyFile::NotOurs;
        file.error = notOurs;
        return file;
    }
    const int opened =
        ::openat(fd, native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0) {
        const int error = errno;
        // Renamed away meanwhile (a writer put a new one in place and a
        // second one followed): as good as not there yet.
        file.state = error == ENOENT ? KeyFile::Missing : error == ELOOP ? KeyFile::NotOurs : KeyFile::Failed;
        if (error != ENOENT)
            file.error =
                error == ELOOP
                    ? notOurs
                    : QStringLiteral("segment key file %1: %2").arg(pathOf(name), qt_error_string(error));
        return file;
    }
    // What was opened is what counts: it may have been renamed over since
    // the look above.
    char bytes[MaxKeyFileBytes + 1];
    const bool plain = ::fstat(opened, &st) == 0 && isPlainFileOfOurs(st);
    const qint64 got = plain ? readUpTo(opened, bytes, qint64(sizeof bytes)) : -1;
    const int error = errno;
    ::close(opened);
    if (!plain) {
        file.state = KeyFile::NotOurs;
        file.error = notOurs;
        return file;
    }
    if (got < 0) {
        file.error = QStringLiteral("segment key file %1: %2").arg(pathOf(name), qt_error_string(error));
        return file;
    }
    // Longer than any id: not ours to make sense of.
    if (got > MaxKeyFileBytes ||
        !parseKeyFile(QByteArray(bytes, int(got)), &file.segmentId, &file.did, &file.tag)) {
        file.state = KeyFile::Malformed;
        file.segmentId = -1;
        file.did = 0;
        file.tag = 0;
        file.error = QStringLiteral("segment key file %1 names no segment (%2 bytes)")
                         .arg(pathOf(name))
                         .arg(got > MaxKeyFileBytes ? QStringLiteral("over %1").arg(MaxKeyFileBytes)
                                                    : QString::number(got));
        return file;
    }
    file.state = KeyFile::Ours;
    return file;
}

bool NdiSegmentFolder::writeKeyFile(const QString &name, int segmentId, int did, quint64 tag, QString *error,
                                    FileId *written) const
{
    if (!isOpen()) {
        *error = why;
        return false;
    }
    const QString spare = name + QLatin1String(SpareSuffix);
    const QByteArray spareNative = QFile::encodeName(spare);
    // A spare a crashed run left: only this user can make files here.
    ::unlinkat(fd, spareNative.constData(), 0);
    const int made =
        ::openat(fd, spareNative.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (made < 0) {
        *error = QStringLiteral("segment key file %1: %2").arg(pathOf(spare), qt_error_string(errno));
        return false;
    }
    const bool complete = writeAll(made, keyFileBytes(segmentId, did, tag));
    const int writeError = errno;
    // A rename keeps the file: what was made is what will stand under the name.
    struct stat st;
    const bool known = ::fstat(made, &st) == 0;
    if (::close(made) != 0 || !complete || !known) {
        *error = QStringLiteral("segment key file %1: %2")
                     .arg(pathOf(spare), qt_error_string(complete ? errno : writeError));
        ::unlinkat(fd, spareNative.constData(), 0);
        return false;
    }
    if (::renameat(fd, spareNative.constData(), fd, QFile::encodeName(name).constData()) != 0) {
        *error = QStringLiteral("segment key file %1: %2").arg(pathOf(name), qt_error_string(errno));
        ::unlinkat(fd, spareNative.constData(), 0);
        return false;
    }
    if (written) {
        written->device = quint64(st.st_dev);
        written->inode = quint64(st.st_ino);
    }
    return true;
}

NdiSegmentFolder::FileId NdiSegmentFolder::fileId(const QString &name) const
{
    FileId id;
    struct stat st;
    if (isOpen() && ::fstatat(fd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        id.device = quint64(st.st_dev);
        id.inode = quint64(st.st_ino);
    }
    return id;
}

bool NdiSegmentFolder::removeKeyFile(const QString &name, const FileId &expected, QString *error) const
{
    // Only the writers of this user change key files, each under the
    // segment's lock: what the look finds stays until the removal.
    if (!expected.isValid() || fileId(name) != expected)
        return true;
    if (::unlinkat(fd, QFile::encodeName(name).constData(), 0) != 0 && errno != ENOENT) {
        *error = QStringLiteral("segment key file %1: %2").arg(pathOf(name), qt_error_string(errno));
        return false;
    }
    return true;
}
