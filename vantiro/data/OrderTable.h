#pragma once

#include "PTZOrder.h"
#include "RowLookup.h"

#include <QList>
#include <QSqlDatabase>

// Statements of table deviceOrder: one row per (group, device) with the
// device's position in that group.
class OrderTable
{
public:
    static const char *const CreateText;

    // True when the table was created now.
    bool createTable(QSqlDatabase db);
    // An existing (gid, did) pair fails on the key.
    bool insertItem(QSqlDatabase db, const PTZOrder &order);
    bool deleteItem(QSqlDatabase db, int gid, int did);
    // All rows in table order; false (out unchanged) when the select fails.
    bool queryAll(QSqlDatabase db, QList<PTZOrder> &out);
    RowLookup queryByKey(QSqlDatabase db, int gid, int did, PTZOrder &out);
    // Updates dOrder of an existing row; false when the row is not there.
    bool updateItem(QSqlDatabase db, const PTZOrder &order);
};
