#include "FolderAcl.h"

#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
// The attribute and its layout (linux/posix_acl_xattr.h).
const char AccessAttribute[] = "system.posix_acl_access";
constexpr quint32 AclVersion = 2;
constexpr int HeaderBytes = 4;
constexpr int EntryBytes = 8;
// No extended attribute is larger (XATTR_SIZE_MAX).
constexpr int MaxAttributeBytes = 65536;

constexpr quint16 AllRights = 07;
constexpr quint16 WriteRight = 02;

quint16 readLe16(const QByteArray &bytes, int at)
{
    return quint16(uchar(bytes.at(at))) | quint16(quint16(uchar(bytes.at(at + 1))) << 8);
}

quint32 readLe32(const QByteArray &bytes, int at)
{
    return quint32(readLe16(bytes, at)) | (quint32(readLe16(bytes, at + 2)) << 16);
}

// The attribute of what `fd` holds into *bytes, up to `room` bytes. A
// descriptor held without reading rights (O_PATH) is read through its /proc
// name, which leads to that very file. The byte count, or -1 with errno.
ssize_t readAttribute(int fd, QByteArray *bytes, int room)
{
    bytes->resize(room);
    ssize_t length = ::fgetxattr(fd, AccessAttribute, bytes->data(), size_t(room));
    if (length < 0 && errno == EBADF) {
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        length = ::getxattr(self, AccessAttribute, bytes->data(), size_t(room));
    }
    if (length >= 0)
        bytes->resize(int(length));
    return length;
}
} // namespace

FolderAcl::Writers FolderAcl::parse(const QByteArray &attribute)
{
    Writers writers;
    const int size = attribute.size();
    if (size < HeaderBytes || (size - HeaderBytes) % EntryBytes != 0 ||
        readLe32(attribute, 0) != AclVersion) {
        writers.wellFormed = false;
        return writers;
    }
    struct Named
    {
        quint16 tag;
        quint16 rights;
        quint32 id;
    };
    QList<Named> named;
    bool hasMask = false;
    quint16 mask = AllRights;
    for (int at = HeaderBytes; at + EntryBytes <= size; at += EntryBytes) {
        const quint16 tag = readLe16(attribute, at);
        const quint16 rights = readLe16(attribute, at + 2);
        const quint32 id = readLe32(attribute, at + 4);
        if ((rights & ~AllRights) != 0) {
            writers.wellFormed = false;
            return writers;
        }
        switch (tag) {
        case UserObj:
        case GroupObj:
        case Other:
            break;
        case Mask:
            if (hasMask) {
                writers.wellFormed = false;
                return writers;
            }
            hasMask = true;
            mask = rights;
            break;
        case User:
        case Group:
            named << Named{tag, rights, id};
            break;
        default:
            writers.wellFormed = false;
            return writers;
        }
    }
    // The kernel keeps no named entry without a mask; bytes that have one
    // were not written by it.
    if (!named.isEmpty() && !hasMask) {
        writers.wellFormed = false;
        return writers;
    }
    for (const Named &entry : qAsConst(named)) {
        if ((entry.rights & mask & WriteRight) == 0)
            continue;
        if (entry.tag == User)
            writers.users << uint(entry.id);
        else
            writers.groups << uint(entry.id);
    }
    return writers;
}

QString FolderAcl::writeProblem(int fd, const QString &path)
{
    // Most ACLs are a few entries; a larger one is read with room for the
    // largest there can be.
    QByteArray bytes;
    ssize_t length = readAttribute(fd, &bytes, 1024);
    if (length < 0 && errno == ERANGE)
        length = readAttribute(fd, &bytes, MaxAttributeBytes);
    if (length < 0) {
        // No ACL, or a file system that keeps none: the mode says it all.
        if (errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP)
            return QString();
        return QStringLiteral("%1: its ACL cannot be read: %2")
            .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    const Writers writers = parse(bytes);
    if (!writers.wellFormed)
        return QStringLiteral("%1 has an ACL that cannot be read (%2 bytes)").arg(path).arg(bytes.size());
    const uint me = ::geteuid();
    for (const uint user : writers.users) {
        if (user != me && user != 0)
            return QStringLiteral("%1 may be changed by user %2 through its ACL").arg(path).arg(user);
    }
    if (!writers.groups.isEmpty())
        return QStringLiteral("%1 may be changed by the members of group %2 through its ACL")
            .arg(path)
            .arg(writers.groups.first());
    return QString();
}
