#pragma once

#include <QDateTime>
#include <QIODevice>
#include <QString>

#include <functional>

class QFile;

// Folders and files a program makes for itself (logs, pictures, recordings):
// readable by its user only, whatever the umask.
class PrivateFiles
{
public:
    // Makes `path` and every missing folder above it with mode 0700 (a umask
    // can only narrow that); `path` itself, when it was there already, is
    // narrowed as narrowFolder() does. Each level is reached from the one
    // above it through a held descriptor; a link on the way is followed only
    // as HeldFolder::reach() follows links. True only when `path` is then a
    // private folder: the user's, and nobody else may put, remove or rename
    // anything in it (a link the user put at its name leads to a folder that
    // keeps its mode, and that must be such a folder already).
    static bool makeFolder(const QString &path);

    // What reclaimFolderName() found at a folder's name.
    struct NameClaim
    {
        // Another user's entry stood there and was moved aside to this path
        // (in the same parent folder); empty when nothing was moved.
        QString movedTo;
        uint owner = 0;
        // Another user's entry stands there and stays: why; empty otherwise.
        QString refused;
        // The folder above it cannot be reached by the link rule for a
        // reason other than a missing level (another user's folder or link on
        // the way, say): which level and why; empty otherwise.
        QString unreached;
    };

    // An entry of another user's standing at `folder`'s own name (a folder,
    // file or link he made there while an older layout left its parent open
    // to him) keeps the folder from ever being made there. In a parent folder
    // of ours that nobody else may change now (the maker's "Log" once
    // narrowed) it is moved aside, to a name nobody can foresee
    // (HeldFolder::moveOthersAside), so that the folder can be made there
    // again; elsewhere it stays. Either is said through `report`, and so is a
    // way to the parent folder that cannot be taken (NameClaim::unreached).
    // Nothing is made here; an entry of ours or root's is left as it is.
    static NameClaim reclaimFolderName(const QString &folder, const std::function<void(const QString &text)> &report);

    // A program's log folder at its start, everything in it reached through
    // the folder's descriptor: made as makeFolder() makes it, and nothing
    // more is done (false) unless it is then private. Entries whose names
    // `isLog` or `expires` accepts and that are neither plain files nor
    // folders (links another user put there while an older layout left the
    // folder open, FIFOs) are removed, each said through `report`; the plain
    // files of ours `isLog` accepts are narrowed; the plain files `expires`
    // accepts that were last modified more than `keepDays` calendar days
    // before `now` are removed. Whatever else of other users' stands in it
    // is moved aside (HeldFolder::moveOthersAside) and said through `report`.
    // A file under a log name that has another name too (a hard link) is not
    // narrowed, and said through `report`. However many entries there are,
    // each report is one line of bounded size: their count and the first few
    // (HeldFolder::boundedList()).
    static bool keepLogFolder(const QString &folder, const std::function<bool(const QString &name)> &isLog,
                              const std::function<bool(const QString &name)> &expires, int keepDays,
                              const QDateTime &now, const std::function<void(const QString &text)> &report);

    // A real folder of ours (not a link) that group or others may use loses
    // those rights. True when it is private afterwards; a link, someone
    // else's folder or a plain file is left as it is and gives false. The
    // folders above are reached as makeFolder() reaches them.
    static bool narrowFolder(const QString &path);

    // The plain files of ours directly in `folder` whose names `ownKind`
    // accepts lose group and others' rights (an older version made them by
    // the umask). Links, folders and other users' files are left as they
    // are, and so is everything in a `folder` that is itself a link, and a
    // file with another name too (HeldFolder::narrowFiles()). Returns how
    // many were narrowed.
    static int narrowFiles(const QString &folder, const std::function<bool(const QString &name)> &ownKind);
};
