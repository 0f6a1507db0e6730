#pragma once

#include <QString>
#include <QStringList>

// Finds and starts the maker's IP utility, Ostrelix, on Linux. The program is
// the path the user configured, or, when none is configured, one of two places
// in the running program's own folder. The working directory is never
// searched: a file planted in whatever folder Vantiro was started from must
// not run when the user follows the "fix this problem" link.
class IpUtilityLauncher
{
public:
    static QString programName() { return QStringLiteral("Ostrelix"); }

    // The folder searched when no path is configured: the running program's
    // folder. Tests set another; an empty text restores the default.
    static void setProgramFolder(const QString &folder);
    static QString programFolder();

    // The places tried, in order: the configured path alone when it is not
    // empty; else <folder>/InstallShield/release/Ostrelix, then <folder>/Ostrelix.
    static QStringList candidates(const QString &configuredPath);
    // The first candidate that exists and is an absolute path; empty when none
    // does. lastTried (may be null) gets the last candidate.
    static QString find(const QString &configuredPath, QString *lastTried = nullptr);

    // An absolute path to a regular file (links followed) that we may execute.
    static bool isRunnable(const QString &path);
    // Starts the program without arguments in its own folder, not waiting for
    // it. False when it is not runnable or does not start.
    static bool start(const QString &path, qint64 *pid = nullptr);
};
