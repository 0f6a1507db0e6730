#pragma once

#include "OrvenaSettingInfo.h"

#include <QByteArray>
#include <QString>

// The adapter's configuration file "PhysicServerInfo.ini": despite its name one
// JSON object whose member named after the client ("Orvena") holds
// CGI_Info/HostName and DB_Info/Type, DataSourceName, UserName, Password and
// TableName. Reads, parses and writes the file; logs nothing (the adapter
// does). The template carries placeholder hosts in the reserved ".invalid"
// domain, so an untouched template never reaches a real machine.
class OrvenaSettingFile
{
public:
    static const QString FileName;
    // A configuration is a few hundred bytes; anything above this is not one.
    static constexpr qint64 MaxFileBytes = 1024 * 1024;

    // The template's values (the password is the installation's default, to be
    // changed with the file).
    static const QString TemplateRootKey;
    static const QString TemplateHostName;
    static const QString TemplateTypeName;
    static const QString TemplateDataSourceName;
    static const QString TemplateUserName;
    static const QString TemplatePassword;
    static const QString TemplateTableName;

    enum class Status
    {
        Complete,       // all six values are non-empty texts
        NotJson,        // no JSON document (error says why)
        NoClientObject, // no non-empty object under the client name
        Incomplete,     // a value is missing, empty or not a text
    };

    // Parses the file's text (UTF-8). info receives whatever values were found
    // (also when Incomplete); non-text values read as empty.
    static Status parse(const QByteArray &utf8, const QString &clientName, OrvenaSettingInfo &info,
                        QString *error = nullptr);

    // The template: root key "Orvena", indented, ending in one line end.
    static QByteArray templateText();
    // Creates the file with the template, readable and writable by the user
    // only; fails (error set) when it exists or cannot be made.
    static bool writeTemplate(const QString &path, QString *error = nullptr);
    // Reads the whole file (decodeText); fails on a missing, unreadable or
    // oversized file.
    static bool readText(const QString &path, QString &text, QString *error = nullptr);
    // The file's bytes as text: the default text encoding unless a byte-order
    // mark names another; the mark itself is not part of the text.
    static QString decodeText(const QByteArray &bytes);
};
