// The Orvena configuration file "PhysicServerInfo.ini" as the adapter reads it:
// bytes decoded in the default encoding or by their byte-order mark, then the
// JSON object under the client name "Orvena". Checks: the status agrees with
// the values found (complete means six non-empty texts), a complete
// configuration written back as JSON reads as what Qt's JSON reader keeps of
// each text, and the template reads as complete with its own values.
#include "OrvenaSettingFile.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
const QString Client = QStringLiteral("Orvena");

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// What Qt's JSON reader gives back of a text written by its writer. Not
// always the text: Qt 5.15 drops a raw U+FEFF at the start of a string value
// that holds no escape, and the writer writes U+FEFF raw.
QString kept(const QString &text)
{
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QJsonDocument::fromJson(json).array().at(0).toString();
}

OrvenaSettingInfo keptInfo(OrvenaSettingInfo info)
{
    for (QString *text : {&info.hostName, &info.typeName, &info.dataSourceName, &info.userName,
                          &info.password, &info.tableName})
        *text = kept(*text);
    return info;
}

QByteArray written(const OrvenaSettingInfo &info)
{
    const QJsonObject db{{QStringLiteral("Type"), info.typeName},
                         {QStringLiteral("DataSourceName"), info.dataSourceName},
                         {QStringLiteral("UserName"), info.userName},
                         {QStringLiteral("Password"), info.password},
                         {QStringLiteral("TableName"), info.tableName}};
    const QJsonObject client{
        {QStringLiteral("CGI_Info"), QJsonObject{{QStringLiteral("HostName"), info.hostName}}},
        {QStringLiteral("DB_Info"), db}};
    return QJsonDocument(QJsonObject{{Client, client}}).toJson(QJsonDocument::Compact);
}

void checkTemplateOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    OrvenaSettingInfo info;
    check(OrvenaSettingFile::parse(OrvenaSettingFile::templateText(), Client, info) ==
          OrvenaSettingFile::Status::Complete);
    check(info.hostName == OrvenaSettingFile::TemplateHostName);
    check(info.password == OrvenaSettingFile::TemplatePassword);
    check(info.hostName.endsWith(QLatin1String(".invalid")));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    checkTemplateOnce();
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const QString text = OrvenaSettingFile::decodeText(input);
    OrvenaSettingInfo info;
    QString error;
    const OrvenaSettingFile::Status status = OrvenaSettingFile::parse(text.toUtf8(), Client, info, &error);
    switch (status) {
    case OrvenaSettingFile::Status::Complete: {
        check(info.isComplete());
        check(error.isEmpty());
        // Written back and read again: what the JSON reader can keep of it.
        const OrvenaSettingInfo expected = keptInfo(info);
        OrvenaSettingInfo again;
        check(OrvenaSettingFile::parse(written(info), Client, again) ==
              (expected.isComplete() ? OrvenaSettingFile::Status::Complete
                                     : OrvenaSettingFile::Status::Incomplete));
        check(again == expected);
        break;
    }
    case OrvenaSettingFile::Status::Incomplete:
        check(!info.isComplete());
        check(!error.isEmpty());
        break;
    case OrvenaSettingFile::Status::NotJson:
    case OrvenaSettingFile::Status::NoClientObject:
        check(info == OrvenaSettingInfo());
        check(!error.isEmpty());
        break;
    }
    return 0;
}
