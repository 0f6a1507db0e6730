/*
 * Builds an adapter's folder path from two strings that are set separately.
 */
#include "BaseDLLObject.h"

BaseDLLObject::BaseDLLObject(QObject *parent) : QObject(parent) {}

BaseDLLObject::~BaseDLLObject() = default;

QString BaseDLLObject::dataPath() const
{
    // With only the client name set, the path would start at the root, as in "/Orvena/".
    if (dataDir.isEmpty() || clientName.isEmpty())
        return QString();
    return dataDir + QLatin1Char('/') + clientName + QLatin1Char('/');
}
