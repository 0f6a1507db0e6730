#pragma once

#include <PrivateFiles.h>

#include <QDateTime>
#include <QString>

// Documents/Braxel/Log/Vantiro/ (with the closing "/").
QString vantiroLogFolder();

// Creates the log folder when missing (0700, like the missing folders above
// it; a log folder of ours left open to others is narrowed, and so are the
// program's logs in it, "Vantiro-*.log", to 0600), removes what stands
// there under such a name and is no plain file (a link another user put
// there, said in the next log), and deletes the program's logs (names
// holding "Vantiro-") last modified more than 30 days before now. False,
// with nothing done in it, when the folder is not the user's alone: the
// file logger then writes no log there either.
//
// Before that, another user's entry at the log folder's own place (made while
// an older layout left "Log" open to him) is moved aside once "Log" is the
// user's alone (PrivateFiles::reclaimFolderName), said in the next log and
// on stderr; logFolderClaim() then tells what was found, for the screen.
bool prepareLogFolder();
bool prepareLogFolder(const QString &folder, const QDateTime &now);
// What the last prepareLogFolder() found at the log folder's place.
PrivateFiles::NameClaim logFolderClaim();
// Once the start has narrowed the older layout ("Log" among it): when the
// last prepareLogFolder() left another user's entry at the log folder's
// place because "Log" was still open to others, and "Log" is the user's
// alone now, the folder is prepared again (the entry now moved aside). True
// when the log folder is ready now, so that the file logger may be started
// again.
bool retryLogFolder();
