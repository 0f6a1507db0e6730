#pragma once

#include <CheckedFolder.h>

#include <QString>

// The program's data folder, ~/.local/share/Vantiro, and the folders in it
// (the database, downloads, the user manual): reached as CheckedFolder
// reaches folders, so their paths may go to SQLite, QSettings, 7za and the
// web engine. "Vantiro" and the levels below it are the program's own: 0700,
// links other users left in them removed and their other entries moved aside
// (and logged).
class DataFolder
{
public:
    // The folder that holds "Vantiro" (the generic data location).
    static QString base();
    // "<base>/Vantiro", or "<base>/Vantiro/<sub>", checked; made when
    // missing unless `make` is false.
    static CheckedFolder reach(const QString &sub = QString(), bool make = true);
    // The same for the application's local data folder (for Vantiro that
    // same folder), its own name and `sub` below it the own levels.
    static CheckedFolder reachLocal(const QString &sub = QString(), bool make = true);
};
