#pragma once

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
    // as HeldFolder::reach() follows links. True when `path` is a folder
    // afterwards.
    static bool makeFolder(const QString &path);

    // A real folder of ours (not a link) that group or others may use loses
    // those rights. True when it is private afterwards; a link, someone
    // else's folder or a plain file is left as it is and gives false. The
    // folders above are reached as makeFolder() reaches them.
    static bool narrowFolder(const QString &path);

    // The plain files of ours directly in `folder` whose names `ownKind`
    // accepts lose group and others' rights (an older version made them by
    // the umask). Links, folders and other users' files are left as they
    // are, and so is everything in a `folder` that is itself a link. Returns
    // how many were narrowed.
    static int narrowFiles(const QString &folder, const std::function<bool(const QString &name)> &ownKind);

    // Creates `path` new, never over an existing name or through a link, and
    // opens `file` on it with `mode` (the write side at least). The file is
    // 0600 when `privateFile`, else 0666 less the umask (QFile's NewOnly).
    // Once opened privately `file` has no name of its own: keep `path`.
    static bool createNew(QFile &file, const QString &path, QIODevice::OpenMode mode, bool privateFile,
                          QString *error = nullptr);
};
