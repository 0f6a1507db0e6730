#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Who a POSIX access ACL lets write a folder besides its owner, its owning
// group and all others, read as Linux keeps it (the attribute
// "system.posix_acl_access"). Such a folder's mode cannot tell: its group
// bits show the ACL's mask, so `setfacl -m u:<other>:rwx` on a 0700 folder
// makes it 0770, which looks like a folder open only to a group of the
// user's own.
namespace FolderAcl {

// The kinds of entry the attribute holds.
enum Tag : quint16
{
    UserObj = 0x01,  // the owner
    User = 0x02,     // a named user
    GroupObj = 0x04, // the owning group
    Group = 0x08,    // a named group
    Mask = 0x10,     // what named entries and the owning group get at most
    Other = 0x20     // everybody else
};

// What one attribute lets the named users and groups do: those whose entry,
// with the mask applied, gives write.
struct Writers
{
    // False when the bytes are not an ACL as this reading knows it (too short,
    // cut in an entry, another version, an unknown kind of entry, a right
    // beyond read, write and search, named entries without a mask): nothing
    // in it can be trusted then.
    bool wellFormed = true;
    QList<uint> users;
    QList<uint> groups;
};

// The attribute's bytes: a version word (2), then eight bytes an entry (its
// kind and rights, two bytes each, and a user or group id, four), all
// little-endian. Every read is bounds-checked.
Writers parse(const QByteArray &attribute);

// Why the ACL of what `fd` holds (a descriptor of any kind, O_PATH too) lets
// someone besides the user and root write it, `path` naming it; empty when it
// lets nobody, or there is no ACL (none set, or a file system without ACLs).
// A named user who is the user or root changes nothing; any named group with
// write counts, whoever is in it. An ACL that cannot be read or is not well
// formed gives a reason too.
QString writeProblem(int fd, const QString &path);

} // namespace FolderAcl
