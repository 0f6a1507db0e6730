#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <sys/types.h>

// A folder held open by a descriptor: the levels below it are opened, made
// and narrowed through that descriptor, never by a path looked up again, so
// a name another user swaps for a link meanwhile leads nowhere else.
class HeldFolder
{
public:
    HeldFolder() = default;
    ~HeldFolder();
    HeldFolder(HeldFolder &&other) noexcept;
    HeldFolder &operator=(HeldFolder &&other) noexcept;
    HeldFolder(const HeldFolder &) = delete;
    HeldFolder &operator=(const HeldFolder &) = delete;

    // The folder `path` (absolute), reached level by level from "/". A link on
    // the way is followed, one level at a time the same way, only when it can
    // only be the user's or root's doing: it is ours or root's, or the folder
    // holding it is one nobody but its owner may change. A link another user
    // put in a folder open to them is never followed. Missing levels are made
    // with `newMode` (less the umask) unless it is 0.
    static HeldFolder reach(const QString &path, mode_t newMode = 0);

    // The real folder `name` directly in this one, never through a link
    // (*link tells when a link stands there). Made with `newMode` (less the
    // umask) when missing, unless it is 0.
    HeldFolder level(const QByteArray &name, mode_t newMode = 0, bool *link = nullptr) const;
    // "a/b/c" below this folder, each level as level() takes it.
    HeldFolder levels(const QString &relative) const;
    // The link `name` in this folder, followed as reach() follows links.
    HeldFolder through(const QByteArray &name) const;

    bool isValid() const { return fd >= 0; }

    // Whether it is a folder of this user's.
    bool isOurs() const;

    // A folder of ours that group or others may use loses those rights (the
    // set-group-id and sticky bits go with them). True when it is private
    // afterwards; someone else's folder is left as it is and gives false.
    bool narrow() const;

    // The plain files of ours directly in this folder whose names `ownKind`
    // accepts lose group and others' rights. Links, folders and other users'
    // files are left as they are. Returns how many were narrowed.
    int narrowFiles(const std::function<bool(const QString &name)> &ownKind) const;

private:
    explicit HeldFolder(int descriptor) : fd(descriptor) {}
    HeldFolder walk(const QByteArray &path, mode_t newMode, int *linksLeft) const;
    HeldFolder step(const QByteArray &name, mode_t newMode, int *linksLeft) const;

    int fd = -1;
};
