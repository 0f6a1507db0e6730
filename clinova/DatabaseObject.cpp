#include "DatabaseObject.h"

#include "MedicalLog.h"

#include <CheckedFolder.h>
#include <HeldFolder.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

namespace {
const QString Method = QStringLiteral("DatabaseObject::openDatabase");
} // namespace

DatabaseObject::DatabaseObject(QString folderPath, QObject *parent)
    : QObject(parent), folder(std::move(folderPath))
{
}

DatabaseObject::~DatabaseObject()
{
    if (database.isOpen()) {
        database.close();
        database = QSqlDatabase();
        QSqlDatabase::removeDatabase(openedConnectionName);
    }
}

bool DatabaseObject::openDatabase()
{
    // The file holds patient names. SQLite opens it, and makes its journals
    // beside it, by their paths: only in a folder whose way nobody else can
    // change (made 0700 when missing), and only a file of ours that is no
    // link, readable by the user only (the journals take its mode).
    const QString path = folder + fileName;
    // The folder the file lies in: the one given when it ends with "/" (the
    // adapter's client folder, the program's own), else the one its text
    // names the file in (the working folder for an empty text).
    const QFileInfo file(QFileInfo(path).absoluteFilePath());
    const QFileInfo holder(QDir::cleanPath(file.path()));
    const bool own = folder.endsWith(QLatin1Char('/'));
    const CheckedFolder checked = own ? CheckedFolder::reach(holder.path(), holder.fileName())
                                      : CheckedFolder::reach(holder.filePath());
    for (const QString &change : checked.changesSaid())
        medicalLog(2, QStringLiteral("%1 ; %2").arg(Method, change));
    if (!checked.isValid()) {
        medicalLog(2, QStringLiteral("%1 ; sqlErrLog, Create folder %2 failed: %3")
                          .arg(Method, HeldFolder::printableName(holder.filePath()), checked.problem()));
        return false;
    }
    // A folder named without its "/" is made too, beside the file.
    if (!own && !folder.isEmpty() &&
        ::mkdirat(checked.folder().descriptor(), QFile::encodeName(QFileInfo(folder).fileName()).constData(),
                  0777) != 0 &&
        errno != EEXIST)
        medicalLog(2, QStringLiteral("%1 ; sqlErrLog, Create folder %2 failed")
                          .arg(Method, HeldFolder::printableName(folder)));
    QString problem;
    if (!checked.checkDatabaseFile(file.fileName(), &problem)) {
        medicalLog(2, QStringLiteral("%1 ; sqlErrLog, Open %2 refused: %3")
                          .arg(Method, HeldFolder::printableName(path), problem));
        return false;
    }

    const QString name = QFileInfo(path).baseName();
    database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    database.setDatabaseName(path);
    if (!database.open()) {
        medicalLog(2, QStringLiteral("%1 ; sqlErrLog, Open %2 failed: %3")
                          .arg(Method, HeldFolder::printableName(path),
                               HeldFolder::printableName(database.lastError().text())));
        return false;
    }
    openedConnectionName = name;
    return true;
}

bool DatabaseObject::init()
{
    if (!openDatabase())
        return false;
    createTable();
    return true;
}

bool DatabaseObject::beginTransaction()
{
    return database.isOpen() && database.transaction();
}

bool DatabaseObject::commitTransaction()
{
    if (database.commit())
        return true;
    medicalLog(2, QStringLiteral("DatabaseObject::commitTransaction ; sqlErrLog, Commit failed: %1")
                      .arg(HeldFolder::printableName(database.lastError().text())));
    database.rollback();
    return false;
}
