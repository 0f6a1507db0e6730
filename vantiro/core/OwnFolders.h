#pragma once

#include <QString>
#include <QStringList>

// The program's folders in Documents/Braxel as an older version left them:
// made by the umask (open to the group, readable by everyone), with logs and
// pictures to match. Taken back to the user alone at start.
class OwnFolders
{
public:
    // Documents/Braxel, above the programs' logs and the own media folder.
    static QString makerFolder();

    // Narrows, top first, Documents/Braxel, its "Log" folder, the own media
    // folder and its picture folder (0700), then the snapshots in the
    // picture folder and in the own folders among `chosen` (0600). `chosen`
    // are the folders the operator chose (the recording root, the accounts'
    // snapshot folders): Documents/Braxel or its "Log" folder that is one of
    // them, or holds one whose path lies outside the own media folder, keeps
    // its mode, so the way to it stays as the operator left it. A place whose
    // path lies in the own media folder is the program's own whatever stands
    // there now, and keeps nothing open. Links are never followed: a maker's
    // folder that is a link leads where the operator pointed it, and nothing
    // below it is touched. Each level is opened from the one above it and
    // narrowed through that descriptor, so a folder swapped for a link while
    // this runs leads nowhere else. A snapshot that has another name too (a
    // hard link) keeps its mode, and the log says so in one line.
    static void narrowOlderLayout(const QStringList &chosen);

    // A snapshot's name as the program gives it ("Snapshot01.jpg").
    static bool isSnapshotName(const QString &name);
};
