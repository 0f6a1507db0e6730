#pragma once

// Shared fixture of the database and data-model tests: a fresh database file in
// the test's own HOME, a manager that is removed cleanly, and raw second
// connections for locks and checks.
#include "DBManager.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace DataTest {

inline void initApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    QCoreApplication::setOrganizationName(QString());
}

// Removes the database folder, so the next manager starts from nothing.
inline void removeDatabaseFiles()
{
    QDir(DBManager::databaseFolder()).removeRecursively();
}

// Deletes the manager and drops its connection, as the main window does.
struct ManagerDeleter
{
    void operator()(DBManager *manager) const
    {
        const QString name = manager->connectionName();
        delete manager;
        QSqlDatabase::removeDatabase(name.isEmpty() ? QLatin1String(QSqlDatabase::defaultConnection) : name);
    }
};
using ManagerPtr = std::unique_ptr<DBManager, ManagerDeleter>;

inline ManagerPtr openManager(int busyTimeoutMs = DBManager::DefaultBusyTimeoutMs)
{
    return ManagerPtr(new DBManager(busyTimeoutMs));
}

// A second connection to the database file, for locks and direct reads.
class RawConnection
{
public:
    explicit RawConnection(const QString &name = QStringLiteral("raw"), int busyTimeoutMs = 50)
        : connName(name)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connName);
        db.setDatabaseName(DBManager::databaseFilePath());
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
        db.open();
    }
    ~RawConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(connName, false);
            if (db.isOpen()) {
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(connName);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(connName, false); }
    bool exec(const QString &statement)
    {
        QSqlQuery query(db());
        return query.exec(statement);
    }
    // First column of every row of a select.
    QVariantList column(const QString &select)
    {
        QVariantList values;
        QSqlQuery query(db());
        if (query.exec(select)) {
            while (query.next())
                values << query.value(0);
        }
        return values;
    }
    QVariant value(const QString &select)
    {
        const QVariantList values = column(select);
        return values.isEmpty() ? QVariant() : values.first();
    }
    int count(const QString &table)
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }
    // An exclusive lock: no other connection can read or write until released.
    bool lockExclusive() { return exec(QStringLiteral("BEGIN EXCLUSIVE")); }
    // A read transaction holding a shared lock: others may write into their
    // journal but cannot commit.
    bool holdSharedLock()
    {
        if (!exec(QStringLiteral("BEGIN")))
            return false;
        QSqlQuery query(db());
        // Stepping a select takes the shared lock; keep it until release().
        return query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")) && query.next();
    }
    void release() { exec(QStringLiteral("ROLLBACK")); }

private:
    QString connName;
};

inline QByteArray fileDigest()
{
    QFile file(DBManager::databaseFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The database file and any journal beside it.
inline QByteArray allDatabaseBytes()
{
    QByteArray bytes;
    for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal")})
        bytes += fileBytes(DBManager::databaseFilePath() + suffix);
    return bytes;
}

} // namespace DataTest
