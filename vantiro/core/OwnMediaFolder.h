#pragma once

#include <QIODevice>
#include <QString>

class HeldFolder;
class QFile;

// The program's own folder for pictures and recordings, Documents/Braxel/Vantiro
// (the default snapshot folder "Picture" is inside): what the program makes
// there is the user's alone. A folder the operator chose elsewhere (a shared
// disk, say) keeps its own rules and the umask.
class OwnMediaFolder
{
public:
    // Documents/Braxel/Vantiro, without the closing "/".
    static QString root();

    // Whether `folder` is the own folder or lies inside it, reached through
    // real folders only: a link there leads wherever the operator pointed it.
    static bool holds(const QString &folder);
    // Whether the folder held is one of this user's that is the own folder or
    // lies inside it, judged from what was opened, whatever path reached it:
    // up from it through ".." of each folder actually held, it meets the own
    // folder (reached as HeldFolder::reach reaches a path). A folder reached
    // through a link into the own folder is in it; one the own folder's
    // path leads out of through a link is not.
    static bool holds(const HeldFolder &folder);

    // Makes `folder` with its missing parents. Inside the own folder they are
    // 0700, and `folder` itself is narrowed when an older version left it
    // open to others; elsewhere (past a link too) as the umask allows. Each
    // level is reached from the one above it through a held descriptor, never
    // by its path again, a link on the way followed only as HeldFolder::
    // reach() follows links: one another user could have put there, or a
    // folder of another user's below one of ours, refuses the folder and
    // nothing is made past it. True when it is a folder; otherwise why not
    // (naming the folder) in *refusal.
    static bool make(const QString &folder, QString *refusal = nullptr);
};
