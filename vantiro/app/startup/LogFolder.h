#pragma once

#include <QDateTime>
#include <QString>

// Documents/Braxel/Log/Vantiro/ (with the closing "/").
QString vantiroLogFolder();

// Creates the log folder when missing and deletes the program's logs (names
// holding "Vantiro-") last modified more than 30 days before now. Always true.
bool prepareLogFolder();
bool prepareLogFolder(const QString &folder, const QDateTime &now);
