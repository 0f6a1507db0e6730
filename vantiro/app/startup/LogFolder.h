#pragma once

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
bool prepareLogFolder();
bool prepareLogFolder(const QString &folder, const QDateTime &now);
