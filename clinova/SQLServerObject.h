#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QThread>

// A worker thread with the six parameters of one SQL Server connection and the
// connection itself. The connection is registered, opened, used, closed and
// removed on the worker thread only (by the subclass's run); the thread that
// constructs the object never touches it, so Qt never sees it used from two
// threads.
class SQLServerObject : public QThread
{
    Q_OBJECT

public:
    // Registered under this name when the parameters name no connection, so
    // Qt's default connection (the host's) is never taken.
    static const QString DefaultConnectionName;
    // Bound on logging in and on a link that stops answering (ODBC seconds).
    static constexpr int DefaultOdbcTimeoutSeconds = 5;

    // parameters: [typeName, dataSourceName, userName, password,
    // connectionName, tableName]; missing entries stay empty, further ones are
    // ignored. Decides isValid from the driver named by typeName.
    explicit SQLServerObject(const QStringList &parameters, QObject *parent = nullptr);
    ~SQLServerObject() override;

    // Whether the Qt SQL driver named by typeName is available; decided at
    // construction, so it can be asked right after the thread starts.
    bool isValid() const { return driverAvailable; }

    // ODBC login and connection time-out in seconds (0: the driver's own);
    // takes effect at the next registration. Set before start.
    void setOdbcTimeoutSeconds(int seconds) { odbcTimeoutSeconds = seconds; }
    int getOdbcTimeoutSeconds() const { return odbcTimeoutSeconds; }

    QString getTypeName() const { return typeName; }
    QString getDataSourceName() const { return dataSourceName; }
    QString getUserName() const { return userName; }
    QString getConnectionName() const { return connectionName; }
    QString getTableName() const { return tableName; }
    bool hasPassword() const { return !password.isEmpty(); }

protected:
    // Worker thread: registers the connection under connectionName with the
    // names, the password and (for QODBC) the time-outs. Nothing when the driver
    // is missing.
    void registerConnection();
    // Worker thread: closes the connection, drops the handle and removes the
    // registration.
    void removeConnection();

    QString typeName;
    QString dataSourceName;
    QString userName;
    QString password;
    QString connectionName;
    QString tableName;
    QSqlDatabase database;

private:
    bool driverAvailable = false;
    int odbcTimeoutSeconds = DefaultOdbcTimeoutSeconds;
};
