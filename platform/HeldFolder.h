#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <sys/types.h>

struct stat;

// A folder held open by its descriptor. The levels below it are opened, made
// and narrowed, and whatever is made, listed, checked or removed in it, through
// that descriptor and by one entry's name, never by a path looked up again: a
// folder on the way that another user swaps for a link meanwhile leads nowhere
// else. Move-only; the descriptor closes with it.
//
// The rule for what lies on the way (reach(), through(), level(), levels(),
// below()): a link is followed only when the folder holding it is ours or
// root's and nobody else may write it (no write right for group or others,
// nor for a user or group its ACL names; a sticky folder open to all, such
// as /tmp, does not count, as anyone may add a link there), and the link
// itself is ours or root's. A real folder of any owner is taken, except below
// a folder of ours (the home folder and all in it, say), where only ours and
// root's are: another user's folder there got there while a folder of ours
// was open to him. Inside a user namespace an owner it does not map counts as
// root only for the system's folders (isOursOrRoots()).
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

    // An entry of another user's that moveOthersAside() renamed.
    struct MovedAside
    {
        QString name;    // the name it stood at
        QString newName; // the name it stands at now, in the same folder
        uint owner = 0;
        // The two names as the folder holds them, any bytes: a report shows
        // these through printableName(), never the decoded ones (a name that
        // is no UTF-8 decodes to one that names nothing).
        QByteArray nativeName;
        QByteArray nativeNewName;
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

    // The folder at `path` as the operator sees it, every link on the way
    // followed: for a place the operator chose in a file chooser, which may
    // lead through links of anyone's. Invalid when it is not a folder that
    // can be opened; path() is kept either way.
    static HeldFolder open(const QString &path);

    // The folder `path` (absolute), reached level by level from "/" under the
    // rule above: a link is followed, one level at a time the same way, only
    // when nobody but the user and root can have put it there, and below a
    // folder of ours a level of another user's is refused (EPERM). Missing
    // levels are made with `newMode` (less the umask) unless it is 0.
    static HeldFolder reach(const QString &path, mode_t newMode = 0);

    // The folder `name` directly in `parent`, never through a link: when it
    // is missing it is made with `makeMode` (less the umask); it is taken
    // only when it is a real folder of this user. With `ownerOnly` a folder
    // that group or others may use loses those rights. Invalid when refused,
    // the reason in *refusal; path() is "<parent>/<name>" either way.
    static HeldFolder below(const HeldFolder &parent, const QString &name, mode_t makeMode, bool ownerOnly,
                            Refusal *refusal = nullptr);

    // The real folder `name` directly in this one, never through a link
    // (*link tells when a link stands there). Made with `newMode` (less the
    // umask) when missing, unless it is 0. Below a folder of ours (this one
    // included) a folder that is neither ours nor root's is refused (EPERM).
    HeldFolder level(const QByteArray &name, mode_t newMode = 0, bool *link = nullptr) const;
    // "a/b/c" below this folder, each level as level() takes it.
    HeldFolder levels(const QString &relative) const;
    // The link `name` in this folder, followed as reach() follows links.
    HeldFolder through(const QByteArray &name) const;

    bool isValid() const { return fd >= 0; }
    int descriptor() const { return fd; }
    // Why it is not open, as an errno (ELOOP for a link, EPERM for another
    // user's folder); 0 when it is open.
    int errorCode() const { return openError; }
    // The path it was reached by (for logs and file names; never opened
    // again); empty for a level of a folder reached without one.
    QString path() const { return where; }
    QString filePath(const QString &name) const;

    // Whether it is a folder of this user's.
    bool isOurs() const;

    // Whether `uid` is the overflow uid that, inside a user namespace, stands
    // for every owner the namespace does not map (root among them); false
    // outside one, where that uid is a real account.
    static bool isUnmappedOwner(uid_t uid);

    // Whether `path` (absolute, clean) is one of the system's folders that,
    // inside a user namespace mapping the user alone, may show root as an
    // unmapped owner: "/", "/tmp", "/var", "/var/tmp", "/run", "/run/user"
    // and the folders above the home folder. Any other folder of an unmapped
    // owner cannot be told from another user's.
    static bool isSystemFolder(const QString &path);
    // The same by identity: whether `place` (as fstat gave it) is one of
    // those folders.
    static bool isSystemFolder(const struct stat &place);

    // Whether `owner` counts as the user or root where `place` says (as fstat
    // gave it: the folder judged, or the folder holding the link or file
    // judged; none for an entry of a folder of ours): the user, root, or,
    // inside a user namespace, an owner it does not map when `place` is one
    // of the system's folders, which show root's own so. Anywhere else such
    // an owner cannot be told from another user's.
    static bool isOursOrRoots(uid_t owner, const struct stat *place = nullptr);

    // A folder of ours that group or others may use loses those rights (the
    // set-group-id and sticky bits go with them). True when it is private
    // afterwards; someone else's folder is left as it is and gives false.
    bool narrow() const;

    // The plain files of ours directly in this folder whose names `ownKind`
    // accepts lose group and others' rights. Links, folders and other users'
    // files are left as they are, and so is a file with another name too (a
    // hard link someone put under our kind of name may be a file the user
    // shares elsewhere): the names of those that would have been narrowed go
    // to *leftLinked. Returns how many were narrowed.
    int narrowFiles(const std::function<bool(const QString &name)> &ownKind,
                    QStringList *leftLinked = nullptr) const;

    // Whether anything, a link included, has this name in the folder.
    bool contains(const QString &name) const;
    // The names of every entry but "." and "..".
    QStringList entryNames() const;
    // The same as the folder holds them, any bytes (a name that is no UTF-8
    // is not decoded into one that names nothing); *whole is false when the
    // folder could not be read to its end.
    QList<QByteArray> nativeEntryNames(bool *whole = nullptr) const;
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
    // Removes the entry `name` with everything in it through descriptors
    // only: a folder of ours is opened with O_NOFOLLOW, narrowed to 0700 on
    // that descriptor (so nobody else changes it meanwhile, and a tree
    // unpacked with read-only modes can be emptied), emptied level by level
    // by names in the folder held and removed by name (AT_REMOVEDIR); a file
    // of ours and a link (whoever's, never followed) are unlinked by name.
    // Another user's folder or file is neither entered nor removed: it stays,
    // and so do the folders of ours above it, its path (and why) added to
    // *kept. A level that others could change when it was found (group or
    // all may write it; this folder too, for `name`) may hold a folder of
    // the user's they moved there from one they may change: only what is no
    // folder is removed in it, its folders are kept and said the same way,
    // and it keeps its mode (owner's rights added), so that a later removal
    // judges it alike. True when nothing is left at the name.
    bool removeTree(const QString &name, QStringList *kept = nullptr) const;

    // The entries directly in this folder that are neither ours nor root's
    // (folders, files and links another user left while a folder of ours was
    // open to him) that `which` accepts (all without it), each renamed in
    // this folder to a new name nobody can foresee and that no name the
    // programs use can take (isSetAside()), with renameat2(RENAME_NOREPLACE):
    // what stands at a name the program uses, or in a tree it walks, is then
    // its own. Done only in a folder of ours nobody else may change, where
    // what was looked at is what is renamed; otherwise nothing is moved.
    // Entries set aside before stay as they are. What could not be moved is
    // added to *stuck as "<name>: <why>", the name made printable from its
    // bytes (printableName(); give *stuck to boundedPrintableList()), and so
    // is an entry that could not be looked at and a folder that could not be
    // listed to its end. Each entry is looked at and renamed by the bytes of
    // its name as listed (a name that is no UTF-8 too); `which` and the
    // names given back have it decoded, MovedAside keeps the bytes too.
    QList<MovedAside> moveOthersAside(const std::function<bool(const QString &name)> &which = {},
                                      QStringList *stuck = nullptr) const;
    // The entry `name` in this folder, whoever's it is, renamed in this folder
    // as moveOthersAside() renames (or to `newName` when given, never over an
    // existing name): for a file of ours the program may not use at its name
    // (one with a second name someone made), kept whole where it is. Done
    // only in a folder of ours nobody else may change. The new name, or empty
    // with errno set.
    QString moveAside(const QString &name, const QString &newName = QString()) const;
    // The names moveOthersAside() would move (`which` as there); what could
    // not be looked at goes to *stuck as there.
    QStringList othersEntries(const std::function<bool(const QString &name)> &which = {},
                              QStringList *stuck = nullptr) const;
    // The same names as the folder holds them, any bytes (for a report).
    QList<QByteArray> nativeOthersEntries(const std::function<bool(const QString &name)> &which = {},
                                          QStringList *stuck = nullptr) const;
    // Whether `name` is one moveOthersAside() gives.
    static bool isSetAside(const QString &name);
    // A log line's list of many: their number, then the first `shown` of them,
    // each made printable (printableName()) and cut to a bounded length ("3:
    // a, b, c"; "1200: a, b, c, d, e and 1195 more"). `count` is how many
    // there were when `items` holds only the first few (-1: as many as it
    // holds). Items are given as they stand, names and link targets not
    // escaped already.
    static QString boundedList(const QStringList &items, int count = -1, int shown = 5);
    // The same for items made printable already (each name in them through
    // printableName(), from its bytes where it came from the disk): only cut.
    static QString boundedPrintableList(const QStringList &items, int count = -1, int shown = 5);
    // A name or link target taken from the disk as it may stand in a log
    // line, on stderr or in a message: a line break becomes "\n", a
    // backslash "\\" (so what is shown reads back one way only), and every
    // other byte of a control character (C0, DEL, C1, the line and paragraph
    // separators, formatting marks such as the bidirectional ones) or of
    // what is no valid UTF-8 becomes "\xNN". Printable characters, the
    // space and valid UTF-8 letters stay as they are. Another user may name
    // his files so that they read as lines of ours; this is the one place
    // such names are made harmless. A text longer than MaxPrintableBytes once
    // made printable is cut between two characters and ends in "...[N more
    // bytes not shown]" (N of the name as given): a camera or peer that sends
    // a name of a megabyte gets no log line of several megabytes.
    static QString printableName(const QByteArray &raw);
    // The same for a name already decoded (QFile::decodeName); N counts its
    // UTF-8 bytes.
    static QString printableName(const QString &name);
    // As long as the longest path the kernel takes (PATH_MAX): every real
    // name and path of printable characters shows whole.
    static constexpr int MaxPrintableBytes = 4096;

    // Another descriptor of the same folder (invalid when this one is).
    HeldFolder duplicate() const;

private:
    // `belowOurs`: it was reached below a folder of ours.
    explicit HeldFolder(int descriptor, const QString &path = QString(), bool belowOurs = false);
    HeldFolder walk(const QByteArray &path, mode_t newMode, int *linksLeft) const;
    HeldFolder step(const QByteArray &name, mode_t newMode, int *linksLeft) const;

    int fd = -1;
    int openError = 0;
    // It is a folder of ours or lies below one: the levels below it must be
    // ours or root's.
    bool guarded = false;
    QString where;
};
