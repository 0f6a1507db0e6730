#pragma once

#include "DeviceList.h"
#include "RowLookup.h"

#include <QSqlDatabase>

class QSqlQuery;

// Statements of table Device. Camera passwords stay readable (the cameras need
// them); the database file is private to the user instead.
class DeviceTable
{
public:
    static const char *const CreateText;

    // Creates the table, or adds the columns an older table lacks. True when
    // the table was created now.
    bool createTable(QSqlDatabase db);

    // On success device.did holds the new id; device.cameraIP is normalised.
    bool insertItem(QSqlDatabase db, PTZDevice &device);
    bool deleteItem(QSqlDatabase db, int did);
    // All rows in table order; false (out unchanged) when the select fails.
    bool queryAll(QSqlDatabase db, DeviceList &out);
    // The rows whose did is in the comma-separated list, in table order. The ids
    // are bound, never written into the statement; an empty list answers empty
    // without a query, and a list with a part that is not an id fails.
    bool queryByDidList(QSqlDatabase db, const QString &ids, DeviceList &out);
    RowLookup queryByDid(QSqlDatabase db, int did, PTZDevice &out);
    // Updates the row of device.did, or inserts when there is none. Nothing is
    // inserted after a failed look-up.
    bool updateOrInsert(QSqlDatabase db, PTZDevice &device);

    // The stored form of an address: four decimal numbers without leading
    // zeros; any other text unchanged.
    static QString normalizedAddress(const QString &address);

private:
    void readRow(const QSqlQuery &query, PTZDevice &out);
    bool readRows(QSqlQuery &query, DeviceList &out);
    void bindTexts(QSqlQuery &query, const PTZDevice &device);
};
