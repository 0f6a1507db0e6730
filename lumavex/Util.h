#pragma once

#include <QDateTime>
#include <QString>

// Lumavex's program-wide services: where Vantiro's settings file lies, the log
// threshold read from it, the log folder and its clean-up, the one log call and
// the waiting call. Lumavex's other classes log only through writeLog.
class Util
{
public:
    // Lumavex's writable application-local data folder with its last folder
    // name replaced by "Vantiro", then "/Vantiro.ini". Kept once formed; when it
    // cannot be formed, a level 2 line and "" (the next call tries again).
    static QString getSystemSettingPath();
    // The rule on a given data folder; "" when the folder is empty.
    static QString settingPathFor(const QString &appLocalDataFolder);
    // Whether the settings file may be read by its path: a file of the
    // user's, no link, in a folder whose way only the user and root can
    // change (CheckedFolder::look). Otherwise the defaults hold.
    static bool settingFileUsable();

    // [Setting] LogLevel of the settings file (default 4, clamped to 0..7)
    // becomes Scribora's threshold.
    static void loadLogLevel();

    // Documents/Braxel/Log/Lumavex/ (with the closing "/").
    static QString logFolder();
    // The auto-serial file logger's pattern: folder + "LumavexYYMMDD-999.log".
    static QString logFilePattern();
    // Creates the log folder when missing (0700, like the missing folders
    // above it; a log folder of ours left open to others is narrowed, and so
    // are the program's logs in it, "Lumavex*.log", to 0600), removes what
    // stands there under such a name and is no plain file (a link another
    // user put there, said in the next log), and deletes its plain files
    // whose name contains "Lumavex" and whose last change lies more than 30
    // calendar days before now. Files that cannot be deleted stay. False,
    // with nothing done in it, when the folder is not the user's alone: the
    // file logger then writes no log there either.
    static bool removeOldLogFiles();
    static bool removeOldLogFiles(const QString &folder, const QDateTime &now);

    // One log line under the module "Lumavex" (registered at the first call).
    // The text is written as it stands, never read as a format. Dropped when
    // the module could not be registered, after closeLog(), or for a level
    // outside 0..7. Callable from any thread.
    static void writeLog(int level, const QString &text);
    // The shell's very last step: from now on every writeLog is dropped.
    static void closeLog();

    // Processes the calling thread's events for about ms milliseconds; false
    // at once when ms < 1 (the wait Vantiro's Util::waitMs shares).
    static bool waitMs(int ms);

    // For checks: forget the registered module and the closed flag, and the
    // kept settings path.
    static void resetForTests();
};
