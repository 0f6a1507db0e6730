#pragma once

#include <QString>

// The six values of the Orvena configuration: the web-service host and the
// SQL Server connection of the ventilator records. A plain value.
struct OrvenaSettingInfo
{
    QString hostName;       // CGI_Info/HostName
    QString typeName;       // DB_Info/Type: Qt SQL driver name
    QString dataSourceName; // DB_Info/DataSourceName: ODBC connection text
    QString userName;       // DB_Info/UserName
    QString password;       // DB_Info/Password
    QString tableName;      // DB_Info/TableName

    // All six are required.
    bool isComplete() const
    {
        return !hostName.isEmpty() && !typeName.isEmpty() && !dataSourceName.isEmpty() &&
               !userName.isEmpty() && !password.isEmpty() && !tableName.isEmpty();
    }

    bool operator==(const OrvenaSettingInfo &other) const
    {
        return hostName == other.hostName && typeName == other.typeName &&
               dataSourceName == other.dataSourceName && userName == other.userName &&
               password == other.password && tableName == other.tableName;
    }
    bool operator!=(const OrvenaSettingInfo &other) const { return !(*this == other); }
};
