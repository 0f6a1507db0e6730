#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>

// Owns one SQLite connection on "MedicalDatabase.db" in a given folder and asks
// its subclass to create its table. The connection is registered under the file
// name without extension ("MedicalDatabase") and used on the thread that made
// the object only.
class DatabaseObject : public QObject
{
    Q_OBJECT

public:
    // folder: where the file lies; callers pass a path ending with "/" (the file
    // name is appended without a separator). Opens nothing yet.
    DatabaseObject(QString folder, QObject *parent);
    ~DatabaseObject() override;

    // Reaches the file's folder as CheckedFolder::reach() does (a folder
    // given with its "/" is the program's own: made 0700 when missing),
    // creates the file readable by the user only when it does not exist, and
    // opens it; a link, another user's file or a folder whose way others can
    // change is refused. A failure is logged at level 2.
    bool openDatabase();
    // openDatabase, then createTable (whose result is not used); false when
    // the database did not open.
    bool init();
    // The name of the open connection; empty until the database opened.
    QString connectionName() const { return openedConnectionName; }
    // The file the connection opens: the folder text followed by the file name.
    QString databaseFilePath() const { return folder + fileName; }

    // Groups the writes that follow into one transaction, so the file is
    // synced once rather than once per write; false (the writes then stand
    // alone) when none could be started.
    bool beginTransaction();
    // Commits them; on failure rolls back, logs at level 2 and returns false.
    bool commitTransaction();

protected:
    virtual bool createTable() = 0;

    QSqlDatabase database;
    QString folder;
    QString fileName = QStringLiteral("MedicalDatabase.db");
    QString openedConnectionName;
};
