#pragma once

#include <QString>

#include <functional>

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
    // ($XDG_CACHE_HOME or ~/.cache), which nobody else can take; and when
    // that is refused too (a cache folder open to the user's group under
    // umask 002, or a link elsewhere), lastResort(). A candidate counts only
    // when every folder above it is safe too (safeAncestors); the path given
    // back has its links resolved, so it passes through no other folder than
    // those checked. Empty when none of them can be had; *error then says
    // why. Each candidate skipped, and the last resort when used, is reported
    // (once per reason) to the reporter.
    static QString path(QString *error = nullptr);

    // True when `dir` is a real folder (no symbolic link) owned by us below
    // safe folders only; a folder of ours that others may enter is narrowed to
    // 0700 when `repair` is set. *resolved is `dir` with the links above it
    // resolved. The path is walked by its bytes, and *error names each level
    // by them (HeldFolder::printableName()): a level whose name is no valid
    // UTF-8 is refused as such, since a path of text could not name it again.
    static bool isPrivateFolder(const QString &dir, bool repair, QString *error = nullptr,
                                QString *resolved = nullptr);

    // Whether every folder above `dir`, links resolved, is owned by root or by
    // us and, unless sticky, writable by nobody else: otherwise its owner (or
    // its group, or anyone) could rename our folder away and put theirs in
    // its place between two look-ups of a path. Inside a user namespace the
    // owner of a folder may not be mapped into it (shown as the overflow
    // uid): who owns it cannot be seen from inside, so that counts as root
    // only for the system's folders "/", "/tmp", "/var", "/var/tmp", "/run",
    // "/run/user" and those above the home folder ("/home"), and refuses
    // every other folder, a temp folder elsewhere ($TMPDIR) among them: it
    // may be another user's folder open to all.
    // *resolved is `dir` with those links resolved.
    static bool safeAncestors(const QString &dir, QString *resolved, QString *error = nullptr);

    // The folder path() falls back to when the temp name is taken: in the
    // user's cache folder.
    static QString homeFallback();
    // The folder path() takes when every other one is refused:
    // "~/.braxel-runtime-<host>", made by us with mode 0700 directly in the
    // home folder. Empty when there is no home folder ($HOME unset or "/").
    static QString lastResort();

    // Where path() reports a candidate it skipped (the programs send it to
    // their log); none by default. Any thread.
    static void setReporter(std::function<void(const QString &)> reporter);
};
