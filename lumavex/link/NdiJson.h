#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The JSON rules of the link's payloads: one compact object; every number is
// written as decimal text and read as text converted to an integer, so a
// missing key, a JSON number or a non-numeric text reads as 0 and a missing
// text as ""; a payload that is not a JSON object reads as an empty object.
class NdiJson
{
public:
    // Compact text of the object (keys in ascending order).
    static QString toPayload(const QJsonObject &object);
    // The object the payload holds (parsed from its UTF-8 form); empty when
    // the payload is not valid JSON or not an object.
    static QJsonObject parseObject(const QString &payload);

    // A number as the link writes it: its decimal text.
    static QJsonValue number(qint64 value) { return QJsonValue(QString::number(value)); }
    static int readInt(const QJsonObject &object, const QString &key);
    static QString readText(const QJsonObject &object, const QString &key);
};
