#pragma once

#include "HeldFolder.h"

#include <QString>
#include <QStringList>

// A folder whose path may be handed to code that opens files by their path
// (SQLite and its journals, QSettings, Qt's own writes, a helper program):
// every level from "/" down is the user's or root's and nobody else may
// change it (a sticky folder, or one whose group is the user's alone, counts
// as such), so the path leads to this same folder each time it is looked up
// again. Below a base folder the program's own levels are real folders of
// the user's, made 0700 or narrowed to it; links other users left in them
// are removed, and their other entries moved aside (HeldFolder::
// moveOthersAside), so that no name the programs use and no tree they walk
// there is another user's. A link on the way is followed only when it is the
// user's or root's (its folder being checked already). Move-only, like
// HeldFolder.
class CheckedFolder
{
public:
    // What checkFile() does besides checking.
    enum FileOption
    {
        CheckOnly = 0,
        Create = 1, // a missing file is made, empty and 0600
        Narrow = 2, // a file of ours loses group and others' rights
        // In an own level (made or narrowed by reach()), a file of ours with
        // a second name (a hard link someone made, maybe of a file the user
        // shares elsewhere under the other name) is moved aside in the folder
        // (HeldFolder::moveAside()), kept whole, and the name judged as
        // missing: the program's own file is made anew there.
        SetAsideLinked = 4
    };

    CheckedFolder() = default;
    CheckedFolder(CheckedFolder &&) noexcept = default;
    CheckedFolder &operator=(CheckedFolder &&) noexcept = default;

    // `base` (absolute) checked level by level, a missing level made 0700 in
    // a folder of ours; then each level of `own` ("Vantiro/dbManagement",
    // may be empty) below it as the program's own: made 0700 when missing
    // (unless `make` is false), narrowed to 0700, cleared of other users'
    // links, their other entries moved aside. Without `make` nothing is
    // changed, and an own level holding another user's entry does not pass.
    // Invalid, with problem() saying which level and why, when a level does
    // not pass.
    static CheckedFolder reach(const QString &base, const QString &own = QString(), bool make = true);
    // Checks `path` only: nothing is made, narrowed or removed (a folder
    // another program of ours keeps).
    static CheckedFolder look(const QString &path);
    // The same for a path as the kernel gives it (its names any bytes, as
    // /proc/self/fd names a folder held): a name that is no UTF-8 is looked
    // up and named by its bytes, never by a decoded copy that names nothing.
    static CheckedFolder lookNative(const QByteArray &path);
    // Why someone besides the user and root may add, rename or remove
    // entries of the folder `fd` holds (any kind of descriptor), naming
    // `path`: all may write it, an ACL names another user or group with
    // write, or its group may and has others than the user in it; empty when
    // nobody may. Its sticky bit is not looked at: it keeps others from
    // renaming what is not theirs, not from adding.
    static QString othersMayChange(int fd, const QString &path);

    bool isValid() const { return held.isValid(); }
    // Why it is not valid, naming the level; empty when it is. Every name
    // in it is made printable (HeldFolder::printableName(), from the bytes
    // the disk holds), as it may go to a log line or a message.
    QString problem() const { return why; }
    // The path it was asked for, cleaned.
    QString path() const { return where; }
    QString filePath(const QString &name) const { return where + QLatin1Char('/') + name; }
    const HeldFolder &folder() const { return held; }
    // The other users' links removed from the own levels, by path, made
    // printable as problem() is.
    QStringList removedLinks() const { return removed; }
    // The other users' entries moved aside at the own levels, each as
    // "<path> (uid N) to <new name>", made printable as problem() is (for a
    // report: HeldFolder::boundedPrintableList()).
    QStringList movedAside() const { return aside; }
    // What was removed and moved aside, for one log line each (a count and
    // the first few, as thousands may have been planted); empty when nothing.
    QStringList changesSaid() const;

    // Whether the entry `name` may be opened by its path: missing, or a
    // plain file of ours with no other name. A link (whoever made it),
    // anything but a plain file, another user's file or one with hard links
    // gives false with the reason in *problem (its names made printable).
    // `options`: FileOption bits.
    // The path a file was moved aside to (SetAsideLinked) goes to *setAside.
    bool checkFile(const QString &name, int options, QString *problem = nullptr,
                   QString *setAside = nullptr) const;
    // An SQLite database: checkFile(name, Create | Narrow), and the journal,
    // write-ahead log and its index SQLite keeps beside it checked and
    // narrowed (SQLite gives new ones the database's mode). With `setAside`
    // the files are checked with SetAsideLinked: a database moved aside takes
    // its side files with it (its new name and their endings, so that it
    // stays whole), and a new empty database is made; the paths moved aside
    // go to *setAside.
    bool checkDatabaseFile(const QString &name, QString *problem = nullptr,
                           QStringList *setAside = nullptr) const;

private:
    // The way from "/" down `base` (absolute, clean, any bytes), then the
    // program's own levels `own` below it (clean, relative, may be empty),
    // as reach() says; path() is left for the caller to set.
    static CheckedFolder walk(const QByteArray &base, const QByteArray &own, bool make);

    HeldFolder held;
    QString where;
    QString why;
    QStringList removed;
    QStringList aside;
    // The folder held is one of the own levels, made or narrowed by reach().
    bool ownLevel = false;
};
