#pragma once

#include <QDateTime>
#include <QString>

// Documents/Braxel/Log/Vantiro/ (with the closing "/").
QString vantiroLogFolder();

// Creates the log folder when missing (0700, like the missing folders above
// it; a log folder of ours left open to others is narrowed, and so are the
// program's logs in it, "Vantiro-*.log", to 0600) and deletes the
// program's logs (names holding "Vantiro-") last modified more than 30 days
// before now. Always true.
bool prepareLogFolder();
bool prepareLogFolder(const QString &folder, const QDateTime &now);
