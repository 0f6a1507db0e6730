#include "SQLServerObject.h"

#include <iterator>

const QString SQLServerObject::DefaultConnectionName = QStringLiteral("OrvenaSQLServerConnection");

SQLServerObject::SQLServerObject(const QStringList &parameters, QObject *parent) : QThread(parent)
{
    QString *const members[] = {&typeName, &dataSourceName, &userName,
                                &password, &connectionName, &tableName};
    for (int i = 0; i < int(std::size(members)) && i < parameters.size(); ++i)
        *members[i] = parameters.at(i);
    if (connectionName.isEmpty())
        connectionName = DefaultConnectionName;
    driverAvailable = !typeName.isEmpty() && QSqlDatabase::isDriverAvailable(typeName);
}

SQLServerObject::~SQLServerObject()
{
    // The worker removes the connection when its loop ends; this only matters
    // for a run that never got that far.
    if (database.isValid() && !isRunning())
        removeConnection();
}

void SQLServerObject::registerConnection()
{
    if (!driverAvailable || database.isValid())
        return;
    database = QSqlDatabase::addDatabase(typeName, connectionName);
    database.setDatabaseName(dataSourceName);
    database.setUserName(userName);
    database.setPassword(password);
    if (odbcTimeoutSeconds > 0 && typeName.startsWith(QLatin1String("QODBC"))) {
        // Without them a server that does not answer holds the worker (and the
        // requests behind it) for as long as the operating system lets a TCP
        // connection hang.
        database.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1")
                                       .arg(odbcTimeoutSeconds));
    }
}

void SQLServerObject::removeConnection()
{
    if (!database.isValid())
        return;
    if (database.isOpen())
        database.close();
    database = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName);
}
