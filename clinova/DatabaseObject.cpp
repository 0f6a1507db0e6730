#include "DatabaseObject.h"

#include "MedicalLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {
const QString Method = QStringLiteral("DatabaseObject::openDatabase");

// The file holds patient names: a new one is readable by the user only. SQLite
// gives its journal the same mode.
void createPrivateFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}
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
    const QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(dir.absolutePath()))
        medicalLog(2,
                   QStringLiteral("%1 ; sqlErrLog, Create folder %2 failed").arg(Method, dir.absolutePath()));

    const QString path = folder + fileName;
    if (QFileInfo(path).dir().exists() && !QFileInfo::exists(path))
        createPrivateFile(path);

    const QString name = QFileInfo(path).baseName();
    database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    database.setDatabaseName(path);
    if (!database.open()) {
        medicalLog(2, QStringLiteral("%1 ; sqlErrLog, Open %2 failed: %3")
                          .arg(Method, path, database.lastError().text()));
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
                      .arg(database.lastError().text()));
    database.rollback();
    return false;
}
