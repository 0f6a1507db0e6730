/*
 * Keeps the bed bindings of cameras in one SQLite table, working on the connection that the base
 * class holds. Methods build a local QSqlQuery, put the table name into the statement text, bind
 * the values and turn a failed statement into a log line and a result code. Selected rows become
 * OrvenaInfo values through rowFrom. The two update methods first ask checkExists for a row and
 * then hand the same query to runUpdate. The constructor runs init before it touches the table and
 * ends by logging what is stored.
 */
#include "OrvenaDbHandler.h"

#include "MedicalLog.h"
#include "MedicalResultCode.h"

#include <HeldFolder.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <utility>

namespace {
// Read by name, so a table whose columns stand in another order still reads right.
const QString Columns = QStringLiteral(
    "uid, did, warningEnable, bindingEnable, areaCode, areaName, bedNo, chartNo, ipdNo, patientName");
// %1 takes the table name. These columns are repeated in Columns, rowFrom, addItem and updateItem,
// so a new one has to be added in each place. A table that already exists is not altered, because
// createTable returns as soon as it finds one.
const QString CreateStatement =
    QStringLiteral("CREATE TABLE %1 ( uid INTEGER PRIMARY KEY AUTOINCREMENT,did INTEGER,warningEnable "
                   "INTEGER,bindingEnable INTEGER,areaCode TEXT,areaName TEXT,bedNo TEXT,chartNo TEXT,ipdNo "
                   "TEXT,patientName TEXT)");

QString method(const char *name)
{
    return QStringLiteral("OrvenaDbHandler::") + QLatin1String(name);
}

// Needs a query that stands on a row and whose select list carries these column names. A NULL
// number converts to 0, so a NULL switch reads as off, and a NULL text becomes an empty string.
OrvenaInfo rowFrom(const QSqlQuery &query)
{
    OrvenaInfo info;
    info.uid = query.value(QStringLiteral("uid")).toInt();
    info.did = query.value(QStringLiteral("did")).toInt();
    info.warningEnable = query.value(QStringLiteral("warningEnable")).toInt() != 0;
    info.bindingEnable = query.value(QStringLiteral("bindingEnable")).toInt() != 0;
    info.areaCode = query.value(QStringLiteral("areaCode")).toString();
    info.areaName = query.value(QStringLiteral("areaName")).toString();
    info.bedNo = query.value(QStringLiteral("bedNo")).toString();
    info.chartNo = query.value(QStringLiteral("chartNo")).toString();
    info.ipdNo = query.value(QStringLiteral("ipdNo")).toString();
    info.patientName = query.value(QStringLiteral("patientName")).toString();
    return info;
}

// Prepares statement, binds values in order and runs it.
bool run(QSqlQuery &query, const QString &statement, const QVariantList &values)
{
    if (!query.prepare(statement))
        return false;
    // addBindValue fills the question marks from left to right, so values must follow their order
    // in the statement.
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

// Runs the existence check of a two-step change on query; Success when the
// camera has a row, else the code (after its log line).
int checkExists(QSqlQuery &query, const QString &table, int did, const QString &caller)
{
    // Only the presence of a row matters; the selected uid is never read. Both failures are logged
    // here, so a caller just passes the code on.
    if (!run(query, QStringLiteral("SELECT uid FROM %1 WHERE did = ?").arg(table), {did})) {
        medicalLog(2, QStringLiteral("%1 ; sqlErrLog, Query %2 exist failed").arg(caller, table));
        return MedicalResultCode::StatementFailed;
    }
    if (!query.next()) {
        medicalLog(2, QStringLiteral("%1 ; sqlErrLog, %2 does not exist in db").arg(caller, table));
        return MedicalResultCode::NoData;
    }
    return MedicalResultCode::Success;
}

// Prepares statement on query (after the existence check), binds values and runs it.
int runUpdate(QSqlQuery &query, const QString &statement, const QVariantList &values, const QString &table,
              const QString &caller)
{
    // Unlike run, this tells a rejected statement from a failed execution in the log, though both
    // return StatementFailed. Preparing again also releases the existence select and its bound
    // value before the update starts.
    if (!query.prepare(statement)) {
        medicalLog(2, QStringLiteral("%1 ; sqlErrLog, Prepare update %2 failed").arg(caller, table));
        return MedicalResultCode::StatementFailed;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        medicalLog(2, QStringLiteral("%1 ; sqlErrLog, Update %2 info failed").arg(caller, table));
        return MedicalResultCode::StatementFailed;
    }
    return MedicalResultCode::Success;
}
} // namespace

OrvenaDbHandler::OrvenaDbHandler(QString folderPath) : DatabaseObject(std::move(folderPath), nullptr)
{
    // Called from this body and not from the base constructor: only now do virtual calls reach
    // this class's createTable, and only now is tableName set.
    init();
    const QString caller = method("OrvenaDbHandler");
    OrvenaInfoList rows;
    if (queryAllOrvenaInfo(rows) != MedicalResultCode::Success)
        medicalLog(2, QStringLiteral("%1 ; sqlErrLog, queryAllOrvenaInfo failed").arg(caller));
    medicalLog(4, QStringLiteral("%1 ; %2 rows = %3").arg(caller, tableName).arg(rows.size()));
    for (const OrvenaInfo &row : qAsConst(rows)) {
        // The three numbers go in one by one, then a single arg call fills %4 to %9 in one pass.
        // Stored text that happens to contain "%5" is therefore logged as it is and not replaced
        // by the next value. The chart number, ipdNo and patient name pass through maskedForLog
        // first.
        medicalLog(
            4, QStringLiteral("did=[%1] warningEnable=[%2] bindingEnable=[%3] areaCode=[%4] areaName=[%5] "
                              "bedNo=[%6] chartNo=[%7] ipdNo=[%8] patientName=[%9]")
                   .arg(row.did)
                   .arg(row.warningEnable ? 1 : 0)
                   .arg(row.bindingEnable ? 1 : 0)
                   .arg(HeldFolder::printableName(row.areaCode), HeldFolder::printableName(row.areaName),
                        HeldFolder::printableName(row.bedNo), maskedForLog(row.chartNo),
                        maskedForLog(row.ipdNo), maskedForLog(row.patientName)));
    }
}

bool OrvenaDbHandler::createTable()
{
    const QStringList tables = database.tables();
    // SQLite ignores case in table names, so an existing "medicaltable" counts as this table; an
    // exact comparison would miss it and the CREATE would then be refused.
    for (const QString &table : tables) {
        if (table.compare(tableName, Qt::CaseInsensitive) == 0)
            return true;
    }
    QSqlQuery query(database);
    if (!query.exec(CreateStatement.arg(tableName))) {
        medicalLog(2, QStringLiteral("%1 ; sqlErrLog, Create %2 failed: %3")
                          .arg(method("createTable"), tableName, query.lastError().text()));
    }
    return true;
}

int OrvenaDbHandler::addItem(OrvenaInfo &info)
{
    const QString caller = method("addItem");
    QSqlQuery query(database);
    if (!query.prepare(
            QStringLiteral("INSERT INTO %1 (did, warningEnable, bindingEnable, areaCode, areaName, "
                           "bedNo, chartNo, ipdNo, patientName) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                .arg(tableName))) {
        medicalLog(2, QStringLiteral("%1 ; sqlErrLog, Prepare %2 insert failed").arg(caller, tableName));
        return MedicalResultCode::StatementFailed;
    }
    // Same order as the column list above. The switches are stored as 1 or 0, which rowFrom reads
    // back with a test against 0. Any uid already in info is ignored, since the database assigns
    // the key.
    query.addBindValue(info.did);
    query.addBindValue(info.warningEnable ? 1 : 0);
    query.addBindValue(info.bindingEnable ? 1 : 0);
    query.addBindValue(info.areaCode);
    query.addBindValue(info.areaName);
    query.addBindValue(info.bedNo);
    query.addBindValue(info.chartNo);
    query.addBindValue(info.ipdNo);
    query.addBindValue(info.patientName);
    if (!query.exec()) {
        medicalLog(2, QStringLiteral("%1 ; sqlErrLog, Execute insert %2 failed").arg(caller, tableName));
        return MedicalResultCode::StatementFailed;
    }
    // Reached only after a successful insert, so a failed call leaves info.uid as it was.
    info.uid = query.lastInsertId().toInt();
    return MedicalResultCode::Success;
}

int OrvenaDbHandler::deleteItem(int did)
{
    QSqlQuery query(database);
    // run covers both preparing and executing, so one log line stands for either failure.
    if (!run(query, QStringLiteral("DELETE FROM %1 WHERE did = ?").arg(tableName), {did})) {
        medicalLog(2, QStringLiteral("%1 ; sqlErrLog, delete did = %3 from %2 failed")
                          .arg(method("deleteItem"), tableName)
                          .arg(did));
        return MedicalResultCode::StatementFailed;
    }
    return MedicalResultCode::Success;
}

int OrvenaDbHandler::queryAllOrvenaInfo(OrvenaInfoList &list)
{
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("SELECT %1 FROM %2").arg(Columns, tableName))) {
        medicalLog(
            2,
            QStringLiteral("%1 ; sqlErrLog, Query %2 failed").arg(method("queryAllOrvenaInfo"), tableName));
        return MedicalResultCode::StatementFailed;
    }
    // The statement has no ORDER BY, so callers must not rely on the order of the rows.
    while (query.next())
        list.append(rowFrom(query));
    return MedicalResultCode::Success;
}

int OrvenaDbHandler::queryOrvenaInfoByDid(int did, OrvenaInfo &info)
{
    QSqlQuery query(database);
    if (!run(query, QStringLiteral("SELECT %1 FROM %2 WHERE did = ?").arg(Columns, tableName), {did})) {
        medicalLog(
            2,
            QStringLiteral("%1 ; sqlErrLog, Query %2 failed").arg(method("queryOrvenaInfoByDid"), tableName));
        return MedicalResultCode::StatementFailed;
    }
    if (!query.next())
        return MedicalResultCode::NoData;
    // Assigned as a whole, so uid and every other field come from the same row. If the camera has
    // several rows, the one the database returns first is used.
    info = rowFrom(query);
    return MedicalResultCode::Success;
}

int OrvenaDbHandler::updateItem(OrvenaInfo &info)
{
    const QString caller = method("updateItem");
    QSqlQuery query(database);
    // An UPDATE that matches no row still succeeds in SQL. Without this check a change for an
    // unknown camera would come back as Success instead of NoData.
    const int exists = checkExists(query, tableName, info.did, caller);
    if (exists != MedicalResultCode::Success)
        return exists;
    return runUpdate(
        query,
        QStringLiteral("UPDATE %1 SET warningEnable = ?, bindingEnable = ?, areaCode = ?, areaName = ?, "
                       "bedNo = ?, chartNo = ?, ipdNo = ?, patientName = ? WHERE did = ? collate NOCASE")
            .arg(tableName),
        {info.warningEnable ? 1 : 0, info.bindingEnable ? 1 : 0, info.areaCode, info.areaName, info.bedNo,
         info.chartNo, info.ipdNo, info.patientName, info.did},
        tableName, caller);
}

int OrvenaDbHandler::updateItemEnable(int did, int column, bool enable)
{
    const QString caller = method("updateItemEnable");
    QSqlQuery query(database);
    const int exists = checkExists(query, tableName, did, caller);
    if (exists != MedicalResultCode::Success)
        return exists;
    // A placeholder can stand for a value but not for a column name, hence two complete
    // statements. With column 0, did 7 and enable true, the second one runs with 1 and 7 bound and
    // sets warningEnable; column 1 or -1 would set bindingEnable.
    const QString statement =
        column != 0 ? QStringLiteral("UPDATE %1 SET bindingEnable = ? WHERE did = ? collate NOCASE")
                    : QStringLiteral("UPDATE %1 SET warningEnable = ? WHERE did = ? collate NOCASE");
    return runUpdate(query, statement.arg(tableName), {enable ? 1 : 0, did}, tableName, caller);
}
