#pragma once

#include <QString>

// A folder only the current user can enter, for local sockets, key files and
// locks that must not be reachable by (or collide with) other users of the
// machine.
class PrivateRuntimeDir
{
public:
    // $XDG_RUNTIME_DIR when it is a folder of ours that nobody else may enter,
    // else "<temp>/braxel-<uid>" created (or repaired) with mode 0700. That name
    // is predictable, so another user may have taken it first: then a 0700
    // folder "braxel-runtime-<host>" in our own cache folder
    // ($XDG_CACHE_HOME or ~/.cache), which nobody else can take. Empty when
    // none of them can be had; *error then says why.
    static QString path(QString *error = nullptr);

    // True when `dir` is a real folder (no symbolic link) owned by us; a folder
    // of ours that others may enter is narrowed to 0700 when `repair` is set.
    static bool isPrivateFolder(const QString &dir, bool repair, QString *error = nullptr);

    // The folder path() falls back to last: in the user's cache folder.
    static QString homeFallback();
};
