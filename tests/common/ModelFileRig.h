#pragma once

#include <DBManager.h>
#include <DataHandler.h>
#include <MsgHandler.h>
#include <TemplateUtil.h>

#include <QFile>
#include <QSqlDatabase>
#include <QString>

// The data model on a fresh database file in the test's HOME, opened as the
// program opens it; the test kits add their own ways of storing records.
class ModelFileRig
{
public:
    // holdBus: the message bus is held like the log-in window holds it, so a
    // widget under test is never the bus's last holder.
    explicit ModelFileRig(bool holdBus = false) : holdsBus(holdBus) {}
    virtual ~ModelFileRig() { close(); }
    ModelFileRig(const ModelFileRig &) = delete;
    ModelFileRig &operator=(const ModelFileRig &) = delete;

    bool open()
    {
        close();
        for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal")})
            QFile::remove(DBManager::databaseFilePath() + suffix);
        dbManager = new DBManager(2000);
        dbConnection = dbManager->connectionName();
        if (holdsBus)
            bus = TemplateUtil<MsgHandler>::acquireInstantiate();
        dataHandler = TemplateUtil<DataHandler>::acquireInstantiate();
        dataHandler->initData(dbManager);
        return dbManager->isOpen();
    }
    // Gives the model back and closes the file (what uses the model must be
    // gone first).
    void close()
    {
        if (dataHandler)
            TemplateUtil<DataHandler>::release(dataHandler);
        if (bus)
            TemplateUtil<MsgHandler>::release(bus);
        if (dbManager) {
            delete dbManager;
            dbManager = nullptr;
            QSqlDatabase::removeDatabase(
                dbConnection.isEmpty() ? QLatin1String(QSqlDatabase::defaultConnection) : dbConnection);
        }
    }
    DataHandler *model() const { return dataHandler; }
    DBManager *db() const { return dbManager; }

protected:
    DBManager *dbManager = nullptr;
    DataHandler *dataHandler = nullptr;
    MsgHandler *bus = nullptr;
    QString dbConnection;

private:
    bool holdsBus = false;
};
