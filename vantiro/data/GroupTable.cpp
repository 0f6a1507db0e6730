/*
 * Runs the SQL for deviceGroup rows on the connection the caller passes in and begins no
 * transaction itself. Every select ends in readRow, directly or through readRows, so one place
 * ties columns to fields. Insert and update share bindGroup, whose order both statements must
 * follow. updateOrInsert looks the row up first and lets that outcome pick the statement.
 */
#include "GroupTable.h"

#include "AppLog.h"
#include "CoreUtil.h"
#include "SqlIdList.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

const char *const GroupTable::CreateText =
    "CREATE TABLE deviceGroup  ( gid INTEGER PRIMARY KEY "
    "AUTOINCREMENT,groupName TEXT NOT NULL ,ownCamera TEXT ,gOrder INTEGER )";

namespace {
const char *const InsertText = "INSERT INTO deviceGroup  ( groupName, ownCamera,gOrder)VALUES ( ?, ?, ?)";
// The first three placeholders stand in the same order as in InsertText so that bindGroup serves
// both; gid comes fourth and is bound after it.
const char *const UpdateText =
    "UPDATE deviceGroup  SET groupName = ?, ownCamera = ?, gOrder = ? WHERE gid = ?";

// groupName is NOT NULL: an unset text is stored as "".
void bindGroup(QSqlQuery &query, const PTZGroup &group)
{
    query.addBindValue(group.groupName.isNull() ? QStringLiteral("") : group.groupName);
    query.addBindValue(group.ownCamera.isNull() ? QStringLiteral("") : group.ownCamera);
    query.addBindValue(group.gOrder);
}
} // namespace

bool GroupTable::createTable(QSqlDatabase db)
{
    if (db.tables(QSql::Tables).contains(QStringLiteral("deviceGroup"))) {
        // indexOf gives -1 for a column the table does not have, so the ALTER runs only while
        // gOrder is absent.
        if (db.record(QStringLiteral("deviceGroup")).indexOf(QStringLiteral("gOrder")) < 0) {
            QSqlQuery alter(db);
            alter.exec(QStringLiteral("ALTER TABLE  deviceGroup ADD COLUMN %1 %2")
                           .arg(QStringLiteral("gOrder"), QStringLiteral("INTEGER")));
        }
        return false;
    }
    QSqlQuery create(db);
    return create.exec(QLatin1String(CreateText));
}

bool GroupTable::insertItem(QSqlDatabase db, PTZGroup &group)
{
    QSqlQuery query(db);
    if (!query.prepare(QLatin1String(InsertText)))
        return false;
    bindGroup(query, group);
    if (!query.exec())
        return false;
    // Set only after the insert succeeded; on failure the group keeps the gid it came with.
    group.gid = int(query.lastInsertId().toUInt());
    return true;
}

bool GroupTable::deleteItem(QSqlDatabase db, int gid)
{
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("DELETE FROM  deviceGroup  WHERE gid = ?")))
        return false;
    query.addBindValue(gid);
    // Also true when no row has this gid, since a DELETE that matches nothing is no error.
    return query.exec();
}

void GroupTable::readRow(const QSqlQuery &query, PTZGroup &out)
{
    // SELECT * delivers columns in table order, so these indexes depend on the order in
    // CreateText. ALTER TABLE appends gOrder as the last column, and where it holds NULL it reads
    // as 0.
    out.gid = int(query.value(0).toUInt());
    out.groupName = query.value(1).toString();
    out.ownCamera = query.value(2).toString();
    out.gOrder = int(query.value(3).toUInt());
}

bool GroupTable::readRows(QSqlQuery &query, QList<PTZGroup> &out)
{
    // Rows gather in a local list so that an error halfway leaves out as it was.
    QList<PTZGroup> rows;
    while (query.next()) {
        PTZGroup group;
        readRow(query, group);
        rows.append(group);
    }
    // next() returns false at the end of the rows and on an error alike; only lastError tells them
    // apart.
    if (query.lastError().isValid())
        return false;
    out = rows;
    return true;
}

bool GroupTable::queryAll(QSqlDatabase db, QList<PTZGroup> &out)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT * FROM deviceGroup order by gid")))
        return false;
    return readRows(query, out);
}

bool GroupTable::queryByGidList(QSqlDatabase db, const QString &gids, QList<PTZGroup> &out)
{
    QList<int> ids;
    if (!SqlIdList::parse(gids, ids)) {
        appLog(3, QStringLiteral("GroupTable::queryByGidList ; invalid id list [%1]").arg(gids));
        return false;
    }
    if (ids.isEmpty()) {
        out.clear();
        return true;
    }
    QSqlQuery query(db);
    // One placeholder per distinct id: "3,5,3" parses to 3 and 5 and gives "in (?,?)", which bind
    // then fills in that order.
    if (!query.prepare(QStringLiteral("SELECT * FROM deviceGroup where gid in (%1)")
                           .arg(SqlIdList::placeholders(ids.size()))))
        return false;
    SqlIdList::bind(query, ids);
    if (!query.exec())
        return false;
    return readRows(query, out);
}

QString GroupTable::collectOwnCamera(QSqlDatabase db, const QString &gids)
{
    QList<PTZGroup> groups;
    // A failed query leaves groups empty, so the result is then an empty text, the same as for
    // groups without cameras.
    queryByGidList(db, gids, groups);
    QString result;
    for (const PTZGroup &group : groups)
        result = CoreUtil::mergeLists(result, group.ownCamera, QStringLiteral(","), QStringLiteral(","),
                                      QStringLiteral(","));
    return result;
}

RowLookup GroupTable::queryByGid(QSqlDatabase db, int gid, PTZGroup &out)
{
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("SELECT * FROM deviceGroup WHERE gid = ?")))
        return RowLookup::Failed;
    query.addBindValue(gid);
    if (!query.exec())
        return RowLookup::Failed;
    if (!query.next())
        return query.lastError().isValid() ? RowLookup::Failed : RowLookup::Missing;
    readRow(query, out);
    return RowLookup::Found;
}

bool GroupTable::updateOrInsert(QSqlDatabase db, PTZGroup &group)
{
    PTZGroup existing;
    switch (queryByGid(db, group.gid, existing)) {
    case RowLookup::Failed:
        return false;
    case RowLookup::Missing:
        // InsertText carries no gid, so a group looked up as 7 and not found gets the id the
        // database assigns, and group.gid changes to that.
        return insertItem(db, group);
    case RowLookup::Found:
        break;
    }
    QSqlQuery query(db);
    if (!query.prepare(QLatin1String(UpdateText)))
        return false;
    bindGroup(query, group);
    query.addBindValue(group.gid);
    return query.exec();
}
