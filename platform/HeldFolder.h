#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// A folder held open by its descriptor. Whatever is made, listed, checked or
// removed in it goes through that descriptor and names one entry directly in
// it, never a path: a folder on the way that another user swaps for a link
// afterwards leads nowhere else. Move-only; the descriptor closes with it.
class HeldFolder
{
public:
    // Why a folder below another was not taken.
    enum Refusal
    {
        NotRefused = 0,
        Missing,   // not there and not made
        Link,      // the name is a link
        NotFolder, // a file or anything else
        NotOurs,   // another user's folder
        Unusable   // not opened for another reason (rights, a full table)
    };

    // A plain file directly in the folder, as the listing saw it.
    struct Entry
    {
        QString name;
        qint64 size = 0;
        qint64 modifiedMs = 0;
    };

    HeldFolder() = default;
    ~HeldFolder();
    HeldFolder(HeldFolder &&other) noexcept;
    HeldFolder &operator=(HeldFolder &&other) noexcept;
    HeldFolder(const HeldFolder &) = delete;
    HeldFolder &operator=(const HeldFolder &) = delete;

    // The folder at `path` as a user would reach it (links on the way are
    // followed: a path the operator typed may lead through them). Invalid
    // when it is not a folder that can be opened; path() is kept either way.
    static HeldFolder open(const QString &path);

    // The folder `name` directly in `parent`, never through a link: when it
    // is missing it is made with `makeMode` (less the umask); it is taken
    // only when it is a real folder of this user. With `ownerOnly` a folder
    // that group or others may use loses those rights. Invalid when refused,
    // the reason in *refusal; path() is "<parent>/<name>" either way.
    static HeldFolder below(const HeldFolder &parent, const QString &name, mode_t makeMode, bool ownerOnly,
                            Refusal *refusal = nullptr);

    bool isValid() const { return fd >= 0; }
    int descriptor() const { return fd; }
    // Why it is not open, as an errno (ELOOP for a link, EPERM for another
    // user's folder); 0 when it is open.
    int errorCode() const { return openError; }
    // The path it was reached by (for logs and file names; never opened again).
    QString path() const { return where; }
    QString filePath(const QString &name) const;

    // Whether anything, a link included, has this name in the folder.
    bool contains(const QString &name) const;
    // The names of every entry but "." and "..".
    QStringList entryNames() const;
    // The plain files (no links, folders or devices) with their sizes and
    // modification times.
    QList<Entry> files() const;
    // Creates `name` new (never over an existing name or through a link),
    // open for writing, with `mode` less the umask. The descriptor (close on
    // exec), or -1 with errno set.
    int createFile(const QString &name, mode_t mode) const;
    // Removes the entry `name` when it is not a folder; false with errno set.
    bool removeFile(const QString &name) const;
    // Removes `name` only while it is still the file with this device and
    // inode (one created through createFile and since moved aside is left),
    // with `onlyEmpty` only while it holds nothing.
    bool removeFileIf(const QString &name, quint64 device, quint64 inode, bool onlyEmpty = false) const;
    // Another descriptor of the same folder (invalid when this one is).
    HeldFolder duplicate() const;

private:
    int fd = -1;
    int openError = 0;
    QString where;
};
