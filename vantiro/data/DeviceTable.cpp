/*
 * Creates the Device table, adds columns an older table lacks, and reads and writes its rows.
 * Columns are matched by position throughout: the statements, bindTexts and readRow depend on one
 * shared order, so a new column has to be added to all of them at the same place. Writes pass
 * through bindTexts and selects through readRow. Addresses are normalised in both directions. The
 * functions open no transaction themselves, so grouping several writes is up to the caller.
 */
#include "DeviceTable.h"

#include "AppLog.h"
#include "CoreUtil.h"
#include "SqlIdList.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

// The column order here is what SELECT * returns, and readRow relies on it by index.
const char *const DeviceTable::CreateText =
    "CREATE TABLE Device ( did INTEGER PRIMARY KEY AUTOINCREMENT,cameraName TEXT NOT NULL,cameraIP "
    "TEXT,cameraMAC TEXT,port TEXT, loginAccount TEXT, password TEXT,remark TEXT, inGroup TEXT, cameraModel "
    "TEXT, "
    "firmwareVer TEXT,lastUpdateExeTime TEXT,lastUpdateDoneTime TEXT,hostName TEXT )";

namespace {
// did is not listed, so SQLite assigns it. The thirteen placeholders follow the order of
// bindTexts.
const char *const InsertText = "INSERT INTO Device ( cameraName, cameraIP,cameraMAC, port, loginAccount,  "
                               "password,remark,inGroup,cameraModel,firmwareVer,lastUpdateExeTime,"
                               "lastUpdateDoneTime,hostName)VALUES ( ?, ?, "
                               "?, ?, ?, ?, ?, ?,?,?,?,?,?)";
const char *const UpdateText =
    "UPDATE Device SET cameraName = ?, cameraIP = ?,  cameraMAC = ?,port = ?, loginAccount = ?, password = "
    "?,remark = ?,inGroup=? ,cameraModel=?, firmwareVer=?,lastUpdateExeTime=?,lastUpdateDoneTime =? , "
    "hostName=?  "
    "WHERE did = ?";
} // namespace

// Returns true only when this call created the table. An existing table is brought up to date and
// gives false.
bool DeviceTable::createTable(QSqlDatabase db)
{
    if (db.tables(QSql::Tables).contains(QStringLiteral("Device"))) {
        const QSqlRecord columns = db.record(QStringLiteral("Device"));
        QSqlQuery alter(db);
        if (columns.indexOf(QStringLiteral("cameraModel")) < 0)
            alter.exec(QStringLiteral("ALTER TABLE  Device ADD COLUMN cameraModel TEXT"));
        // ALTER TABLE appends at the end, so together with cameraModel above, this order puts the
        // new columns at the indexes 9 to 13 that readRow expects.
        for (const char *column : {"firmwareVer", "lastUpdateExeTime", "lastUpdateDoneTime", "hostName"}) {
            if (columns.indexOf(QLatin1String(column)) < 0)
                alter.exec(QStringLiteral("ALTER TABLE  Device ADD COLUMN %1 %2")
                               .arg(QLatin1String(column), QStringLiteral("TEXT")));
        }
        return false;
    }
    QSqlQuery create(db);
    return create.exec(QLatin1String(CreateText));
}

// Text that normalizeIP turns into an empty string, such as a form it cannot handle, is kept as it
// was instead of being lost.
QString DeviceTable::normalizedAddress(const QString &address)
{
    const QString normalized = CoreUtil::normalizeIP(address);
    return normalized.isEmpty() ? address : normalized;
}

// Binds the thirteen text columns in the order shared by InsertText and UpdateText. The update's
// did comes after them, so its caller must bind it last.
void DeviceTable::bindTexts(QSqlQuery &query, const PTZDevice &device)
{
    for (const QString *text :
         {&device.cameraName, &device.cameraIP, &device.cameraMAC, &device.port, &device.loginAccount,
          &device.password, &device.remark, &device.inGroup, &device.cameraModel, &device.firmwareVer,
          &device.lastUpdateExeTime, &device.lastUpdateDoneTime, &device.hostName})
        query.addBindValue(text->isNull() ? QStringLiteral("") : *text); // cameraName is NOT NULL
}

bool DeviceTable::insertItem(QSqlDatabase db, PTZDevice &device)
{
    QSqlQuery query(db);
    if (!query.prepare(QLatin1String(InsertText)))
        return false;
    // The normalised address is written back to `device`, so the caller holds the same text as the
    // row.
    device.cameraIP = normalizedAddress(device.cameraIP);
    bindTexts(query, device);
    const bool ok = query.exec();
    if (ok)
        device.did = int(query.lastInsertId().toUInt());
    query.finish();
    return ok;
}

bool DeviceTable::deleteItem(QSqlDatabase db, int did)
{
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("DELETE FROM  Device WHERE did = ?")))
        return false;
    query.addBindValue(did);
    return query.exec();
}

// Reads by column index, so it fits only a SELECT * on Device, with did at 0 and hostName at 13.
void DeviceTable::readRow(const QSqlQuery &query, PTZDevice &out)
{
    out.did = int(query.value(0).toUInt());
    out.cameraName = query.value(1).toString();
    out.cameraIP = normalizedAddress(query.value(2).toString());
    out.cameraMAC = query.value(3).toString();
    out.port = query.value(4).toString();
    out.loginAccount = query.value(5).toString();
    out.password = query.value(6).toString();
    out.remark = query.value(7).toString();
    out.inGroup = query.value(8).toString();
    out.cameraModel = query.value(9).toString();
    out.firmwareVer = query.value(10).toString();
    out.lastUpdateExeTime = query.value(11).toString();
    out.lastUpdateDoneTime = query.value(12).toString();
    out.hostName = query.value(13).toString();
}

bool DeviceTable::readRows(QSqlQuery &query, DeviceList &out)
{
    DeviceList rows;
    while (query.next()) {
        PTZDevice device;
        readRow(query, device);
        rows.append(device);
    }
    // A select that fails half-way through leaves the list as it was.
    if (query.lastError().isValid())
        return false;
    out = rows;
    return true;
}

bool DeviceTable::queryAll(QSqlDatabase db, DeviceList &out)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT * FROM Device")))
        return false;
    return readRows(query, out);
}

// Text that does not parse as an id list is logged and refused, leaving `out` unchanged. The ids
// are bound as values and never become part of the SQL text.
bool DeviceTable::queryByDidList(QSqlDatabase db, const QString &ids, DeviceList &out)
{
    QList<int> dids;
    if (!SqlIdList::parse(ids, dids)) {
        appLog(3, QStringLiteral("DeviceTable::queryByDidList ; invalid id list [%1]").arg(ids));
        return false;
    }
    // An empty list is a valid request for no devices, so it succeeds without a query.
    if (dids.isEmpty()) {
        out.clear();
        return true;
    }
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("SELECT * FROM Device where did in (%1)")
                           .arg(SqlIdList::placeholders(dids.size()))))
        return false;
    SqlIdList::bind(query, dids);
    if (!query.exec())
        return false;
    return readRows(query, out);
}

// Keeps "no such row" apart from "could not read", because updateOrInsert inserts on the first and
// must not on the second.
RowLookup DeviceTable::queryByDid(QSqlDatabase db, int did, PTZDevice &out)
{
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("SELECT * FROM Device WHERE did = ?")))
        return RowLookup::Failed;
    query.addBindValue(did);
    if (!query.exec())
        return RowLookup::Failed;
    if (!query.next())
        return query.lastError().isValid() ? RowLookup::Failed : RowLookup::Missing;
    readRow(query, out);
    return RowLookup::Found;
}

// Updates the row with this did or inserts a new one. An inserted device does not keep the did it
// came with: insertItem replaces it with the one SQLite assigned.
bool DeviceTable::updateOrInsert(QSqlDatabase db, PTZDevice &device)
{
    PTZDevice existing;
    switch (queryByDid(db, device.did, existing)) {
    case RowLookup::Failed:
        return false;
    case RowLookup::Missing:
        return insertItem(db, device);
    case RowLookup::Found:
        break;
    }
    QSqlQuery query(db);
    if (!query.prepare(QLatin1String(UpdateText)))
        return false;
    device.cameraIP = normalizedAddress(device.cameraIP);
    bindTexts(query, device);
    // Fills the WHERE placeholder, which is the fourteenth and last in UpdateText.
    query.addBindValue(device.did);
    return query.exec();
}
