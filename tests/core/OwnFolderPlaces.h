#pragma once

// The places of the own-folder tests under the umask 002 of a user with a
// group of its own: Documents ("@" at the start of a path) and a folder
// elsewhere, a shared disk say ("~"). Folders and files are made as an older
// version made them: by the umask. Header-only.
#include "FileModes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

class OwnFolderPlaces
{
protected:
    QString documents;
    QTemporaryDir elsewhere;

    // Sets the umask and finds Documents; false when a place is missing.
    bool setUpPlaces()
    {
        FileModes::useGroupUmask();
        documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0);
        return elsewhere.isValid() && !documents.isEmpty() && QDir().mkpath(documents);
    }
    QString place(QString path) const
    {
        if (path.startsWith(QLatin1Char('@')))
            return path.replace(0, 1, documents);
        if (path.startsWith(QLatin1Char('~')))
            return path.replace(0, 1, elsewhere.path());
        return path;
    }
    static void makeOpen(const QString &folder)
    {
        if (!QDir().mkpath(folder))
            qFatal("cannot make %s", qPrintable(folder));
    }
    static void writeOpen(const QString &file)
    {
        makeOpen(QFileInfo(file).path());
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write("old\n") != 4)
            qFatal("cannot write %s", qPrintable(file));
    }
};
