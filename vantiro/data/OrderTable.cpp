/*
 * Runs the SQL for deviceOrder rows, which are identified by gid and did together. Each method
 * prepares its own statement on the caller's connection and reports failure through its result.
 * Reads map columns by position, so they depend on the column order in CreateText.
 */
#include "OrderTable.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

const char *const OrderTable::CreateText = "CREATE TABLE deviceOrder  ( gid INTEGER NOT NULL ,did INTEGER "
                                           "NOT NULL ,dOrder INTEGER ,PRIMARY KEY(gid,did) )";

bool OrderTable::createTable(QSqlDatabase db)
{
    if (db.tables(QSql::Tables).contains(QStringLiteral("deviceOrder")))
        return false;
    // A failed CREATE returns false just as an existing table does.
    QSqlQuery create(db);
    return create.exec(QLatin1String(CreateText));
}

bool OrderTable::insertItem(QSqlDatabase db, const PTZOrder &order)
{
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("INSERT INTO deviceOrder  ( gid, did, dOrder)VALUES ( ?, ?, ?)")))
        return false;
    query.addBindValue(order.gid);
    query.addBindValue(order.did);
    query.addBindValue(order.dOrder);
    return query.exec();
}

bool OrderTable::deleteItem(QSqlDatabase db, int gid, int did)
{
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("DELETE FROM  deviceOrder  WHERE gid = ? and did = ?")))
        return false;
    query.addBindValue(gid);
    query.addBindValue(did);
    // True even when no row has this pair; only a failing statement gives false.
    return query.exec();
}

bool OrderTable::queryAll(QSqlDatabase db, QList<PTZOrder> &out)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT * FROM deviceOrder ")))
        return false;
    // Collected apart from out, which is replaced only once every row has been read without error.
    QList<PTZOrder> rows;
    while (query.next())
        rows.append(PTZOrder(int(query.value(0).toUInt()), int(query.value(1).toUInt()),
                             int(query.value(2).toUInt())));
    if (query.lastError().isValid())
        return false;
    out = rows;
    return true;
}

RowLookup OrderTable::queryByKey(QSqlDatabase db, int gid, int did, PTZOrder &out)
{
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("SELECT * FROM deviceOrder WHERE gid = ? AND did = ?")))
        return RowLookup::Failed;
    query.addBindValue(gid);
    query.addBindValue(did);
    if (!query.exec())
        return RowLookup::Failed;
    // No row and a broken read both end here; lastError decides between Missing and Failed.
    if (!query.next())
        return query.lastError().isValid() ? RowLookup::Failed : RowLookup::Missing;
    out = PTZOrder(int(query.value(0).toUInt()), int(query.value(1).toUInt()), int(query.value(2).toUInt()));
    return RowLookup::Found;
}

bool OrderTable::updateItem(QSqlDatabase db, const PTZOrder &order)
{
    PTZOrder existing;
    // An UPDATE that matches no row still succeeds, so this look-up is what makes a missing pair
    // return false. A failed look-up returns false too.
    if (queryByKey(db, order.gid, order.did, existing) != RowLookup::Found)
        return false;
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("UPDATE deviceOrder  SET dOrder = ? WHERE gid = ? and did = ?")))
        return false;
    // Bound in the order of the statement, where dOrder comes before the two key columns, unlike
    // in insertItem.
    query.addBindValue(order.dOrder);
    query.addBindValue(order.gid);
    query.addBindValue(order.did);
    return query.exec();
}
