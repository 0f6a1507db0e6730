#pragma once

// Internal records of DBManager, shared by its source files.
#include "DBManager.h"

#include <QHash>
#include <QMetaObject>
#include <QMutex>
#include <QStringList>

struct DBManager::ConnectionState
{
    QString name;
    // Open transaction levels: 1 the transaction, more are savepoints.
    int depth = 0;
    int appliedBusyTimeout = -1;
    QMetaObject::Connection finishedHook;
};

struct DBManager::Registry
{
    QMutex mutex;
    QHash<QThread *, ConnectionState *> states;
};

// One family of a main table with a device map and a group map (schedules,
// notification rules), with its statements and log texts.
struct DBLinkFamily
{
    QString mainTable;
    QString deviceMap;
    QString groupMap;
    QString insertText;
    QString updateText;
    const char *createFailedText;
    const char *invalidText;
    const char *queryExistText;
    const char *notExistText;
    const char *prepareUpdateText;
    const char *updateFailedText;
};

namespace DBManagerPrivate {
// A list column read back: an empty column is an empty list, not a list of one
// empty entry.
inline QStringList splitStored(const QString &text, QChar separator)
{
    return text.isEmpty() ? QStringList() : text.split(separator);
}
} // namespace DBManagerPrivate
