/*
 * Converts payload text to JSON objects and back, and reads single values so that unusable input
 * gives a default instead of an error.
 */
#include "NdiJson.h"

#include <QJsonDocument>
#include <QJsonParseError>

QString NdiJson::toPayload(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonObject NdiJson::parseObject(const QString &payload)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QJsonObject();
    return document.object();
}

int NdiJson::readInt(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return 0;
    bool ok = false;
    // Text outside the int range fails too: "2147483648" reads as 0, although number() can write
    // it.
    const int number = value.toString().toInt(&ok);
    return ok ? number : 0;
}

QString NdiJson::readText(const QJsonObject &object, const QString &key)
{
    return object.value(key).toString();
}
