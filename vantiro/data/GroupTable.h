#pragma once

#include "PTZGroup.h"
#include "RowLookup.h"

#include <QList>
#include <QSqlDatabase>

class QSqlQuery;

// Statements of table deviceGroup.
class GroupTable
{
public:
    static const char *const CreateText;

    // Creates the table, or adds gOrder to an older table. True when the table
    // was created now.
    bool createTable(QSqlDatabase db);

    // On success group.gid holds the new id.
    bool insertItem(QSqlDatabase db, PTZGroup &group);
    bool deleteItem(QSqlDatabase db, int gid);
    // All rows by ascending gid; false (out unchanged) when the select fails.
    bool queryAll(QSqlDatabase db, QList<PTZGroup> &out);
    // The rows whose gid is in the comma-separated list; ids are bound. An empty
    // list answers empty without a query; a part that is not an id fails.
    bool queryByGidList(QSqlDatabase db, const QString &gids, QList<PTZGroup> &out);
    // The member dids of those groups merged in order, each once, joined by ",".
    QString collectOwnCamera(QSqlDatabase db, const QString &gids);
    RowLookup queryByGid(QSqlDatabase db, int gid, PTZGroup &out);
    // Updates the row of group.gid, or inserts when there is none. Nothing is
    // inserted after a failed look-up.
    bool updateOrInsert(QSqlDatabase db, PTZGroup &group);

private:
    void readRow(const QSqlQuery &query, PTZGroup &out);
    bool readRows(QSqlQuery &query, QList<PTZGroup> &out);
};
