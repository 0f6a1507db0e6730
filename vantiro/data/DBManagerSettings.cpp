// The three small tables keyed by uid: NDI groups, recording-file settings and
// preset cruises.
#include "AppLog.h"
#include "DBManager.h"
#include "DBManagerPrivate.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
const QString NDIGroupTable = QStringLiteral("NDIGroupInfo");

QString opName(const char *operation)
{
    return QStringLiteral("DBManager::") + QLatin1String(operation);
}

// The table name is put into `text` first and the result into the log line after, so `text` must
// carry exactly one %1. "Query %1 failed" for queryAllRecordingFileInfo is logged as
// "DBManager::queryAllRecordingFileInfo ; sqlErrLog, Query <table> failed".
void logSqlError(const char *operation, const QString &table, const char *text)
{
    appLog(2,
           QStringLiteral("%1 ; sqlErrLog, %2").arg(opName(operation), QString::fromLatin1(text).arg(table)));
}
} // namespace

// Seeds the "Public" group only in the run that creates the table. An existing table returns
// early, so a renamed or deleted "Public" row is not put back at the next start.
void DBManager::createNDIGroupInfoTable()
{
    if (tableExists(NDIGroupTable))
        return;
    QSqlQuery query(db);
    if (!query.exec(
            QStringLiteral("CREATE TABLE %1 ( uid INTEGER PRIMARY KEY AUTOINCREMENT,name TEXT,remark TEXT)")
                .arg(NDIGroupTable)))
        return;
    NDIGroupInfo publicGroup;
    publicGroup.name = QStringLiteral("Public");
    publicGroup.remark = QStringLiteral("All ungrouped NDI sources");
    // Goes through the ordinary insert, which needs the table to exist, so it has to follow the
    // CREATE above. The uid it fills in lands in the local record and is not used.
    createNDIGroupInfoItem(publicGroup);
}

void DBManager::createRecordingFileTable()
{
    if (tableExists(recordingFileTableName))
        return;
    QSqlQuery query(db);
    // Column order is part of the contract: queryAllRecordingFileInfo reads by position, with uid
    // at 0, did at 1, allocate at 2 and enable at 3.
    query.exec(QStringLiteral("CREATE TABLE %1 ( uid INTEGER PRIMARY KEY AUTOINCREMENT,did INTEGER,allocate "
                              "INTEGER,enable INTEGER)")
                   .arg(recordingFileTableName));
}

void DBManager::createPresetCruiseTable()
{
    if (tableExists(presetCruiseTableName))
        return;
    QSqlQuery query(db);
    // Read by position in queryAllPresetCruiseInfo, so enable must stay at 2 and cruise at 3, even
    // though the INSERT below names cruise before enable.
    query.exec(
        QStringLiteral(
            "CREATE TABLE %1 ( uid INTEGER PRIMARY KEY AUTOINCREMENT,did INTEGER,enable INTEGER,cruise TEXT)")
            .arg(presetCruiseTableName));
}

// Shared insert for the three tables. `bind` must add its values in the order of the question
// marks in `insertText`. `uid` is assigned only on DB_OK; on DB_ERR_SQL it keeps what the caller
// had.
int DBManager::createUidRow(const QString &table, const char *operation, const QString &insertText,
                            const std::function<void(QSqlQuery &)> &bind, int &uid)
{
    QSqlQuery query(database());
    // A table name cannot be bound as a value, so it replaces %1 in the text before the statement
    // is prepared.
    if (!query.prepare(insertText.arg(table))) {
        logSqlError(operation, table, "Prepare %1 insert failed");
        return DB_ERR_SQL;
    }
    bind(query);
    if (!query.exec()) {
        logSqlError(operation, table, "Execute insert %1 failed");
        return DB_ERR_SQL;
    }
    // The uid column is an INTEGER PRIMARY KEY, which in SQLite is the row id itself, so the last
    // insert id is the new uid.
    uid = query.lastInsertId().toInt();
    return DB_OK;
}

// Looks the row up before updating it, because an UPDATE that matches no row still succeeds in
// SQL. That is how a missing uid comes back as DB_ERR_NOT_EXIST instead of DB_OK.
int DBManager::writeUidRow(const QString &table, const char *operation, int uid, const QString &updateText,
                           const std::function<void(QSqlQuery &)> &bind)
{
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("SELECT * FROM %1 WHERE uid=\"%2\"").arg(table).arg(uid))) {
        logSqlError(operation, table, "Query %1 exist failed");
        return DB_ERR_SQL;
    }
    // next() returns false both for an empty result and for a failed fetch; the query's last error
    // tells the two apart.
    if (!query.next()) {
        if (query.lastError().isValid()) {
            logSqlError(operation, table, "Query %1 exist failed");
            return DB_ERR_SQL;
        }
        logSqlError(operation, table, "%1 does not exist in db");
        return DB_ERR_NOT_EXIST;
    }
    // Ends the SELECT, so its read is not left open while the same table is updated.
    query.finish();
    QSqlQuery update(database());
    if (!update.prepare(updateText.arg(table))) {
        logSqlError(operation, table, "Prepare update %1 failed");
        return DB_ERR_SQL;
    }
    bind(update);
    // Bound after the caller's values, so the uid must be the last question mark of every
    // `updateText`.
    update.addBindValue(uid);
    if (!update.exec()) {
        logSqlError(operation, table, "Update %1 info failed");
        return DB_ERR_SQL;
    }
    return DB_OK;
}

// DB_OK means that the statement ran, not that a row went: a DELETE for an unknown uid succeeds
// too.
int DBManager::deleteUidRow(const QString &table, const char *operation, int uid, bool logFailure)
{
    QSqlQuery query(database());
    if (query.exec(QStringLiteral("DELETE FROM %1 WHERE uid = %2 ").arg(table).arg(uid)))
        return DB_OK;
    // The two-argument arg() fills %1 and %2, and the uid then takes %3, although %3 stands before
    // %2 in the text.
    if (logFailure)
        appLog(2, QStringLiteral("%1 ; sqlErrLog, delete uid = %3 from %2 failed")
                      .arg(opName(operation), table)
                      .arg(uid));
    return DB_ERR_SQL;
}

// Rows reach `readRow` while the query is still running, so some may have been delivered before a
// failure shows. Callers therefore collect into a local list and use it only when this returns
// true.
bool DBManager::selectAll(const QString &table, const char *operation, bool logFailure,
                          const std::function<void(const QSqlQuery &)> &readRow)
{
    QSqlQuery query(database());
    bool ok = query.exec(QStringLiteral("SELECT * FROM %1").arg(table));
    if (ok) {
        while (query.next())
            readRow(query);
        // The loop also ends when a fetch fails, which would otherwise pass for a short but
        // complete table.
        ok = !query.lastError().isValid();
    }
    if (!ok && logFailure)
        logSqlError(operation, table, "Query %1 failed");
    return ok;
}

// ---- NDIGroupInfo ----

int DBManager::createNDIGroupInfoItem(NDIGroupInfo &info)
{
    // The lambda runs before createUidRow returns, so capturing `info` by reference is enough. On
    // success info.uid holds the new row's uid.
    return createUidRow(
        NDIGroupTable, "createNDIGroupInfoItem",
        QStringLiteral("INSERT INTO %1 (name, remark) VALUES (?, ?)"),
        [&info](QSqlQuery &query) {
            query.addBindValue(info.name);
            query.addBindValue(info.remark);
        },
        info.uid);
}

int DBManager::writeNDIGroupInfo(const NDIGroupInfo &info)
{
    // An empty name is refused before the database is touched. The uid is not looked at here; an
    // unknown one comes back from writeUidRow as DB_ERR_NOT_EXIST.
    if (info.name.isEmpty()) {
        logSqlError("writeNDIGroupInfo", NDIGroupTable, "Write %1 failed, invalid uid or deviceName");
        return DB_ERR_INVALID_PARAM;
    }
    return writeUidRow(NDIGroupTable, "writeNDIGroupInfo", info.uid,
                       QStringLiteral("UPDATE %1 SET name = ?, remark = ? WHERE uid = ? collate NOCASE"),
                       [&info](QSqlQuery &query) {
                           query.addBindValue(info.name);
                           query.addBindValue(info.remark);
                       });
}

int DBManager::deleteNDIGroupInfo(const NDIGroupInfo &info)
{
    // The false keeps a failed delete out of the log; the caller learns of it only from the return
    // value.
    return deleteUidRow(NDIGroupTable, "deleteNDIGroupInfo", info.uid, false);
}

int DBManager::queryAllNDIGroupInfo(QList<NDIGroupInfo> &out)
{
    QList<NDIGroupInfo> rows;
    const bool ok = selectAll(NDIGroupTable, "queryAllNDIGroupInfo", false, [&rows](const QSqlQuery &query) {
        NDIGroupInfo info;
        info.uid = int(query.value(0).toUInt());
        info.name = query.value(1).toString();
        info.remark = query.value(2).toString();
        rows.append(info);
    });
    if (!ok)
        return -1;
    // Appends to what the caller's list already holds. On failure the method has returned -1 by
    // now and `out` is unchanged.
    out.append(rows);
    return 0;
}

// ---- RecordingFile ----

int DBManager::createOneRecordingFileInfo(RecordingFileInfo &info)
{
    return createUidRow(
        recordingFileTableName, "createOneRecordingFileInfo",
        QStringLiteral("INSERT INTO %1 (did, allocate, enable) VALUES (?, ?, ?)"),
        [&info](QSqlQuery &query) {
            query.addBindValue(info.did);
            query.addBindValue(info.allocate);
            query.addBindValue(info.enable);
        },
        info.uid);
}

int DBManager::writeRecordingFileInfo(const RecordingFileInfo &info)
{
    // did is not among the updated columns: a row stays with the device it was created for,
    // whatever info.did says.
    return writeUidRow(recordingFileTableName, "writeRecordingFileInfo", info.uid,
                       QStringLiteral("UPDATE %1 SET allocate = ?, enable = ? WHERE uid = ? collate NOCASE"),
                       [&info](QSqlQuery &query) {
                           query.addBindValue(info.allocate);
                           query.addBindValue(info.enable);
                       });
}

int DBManager::deleteRecordingFileInfo(const RecordingFileInfo &info)
{
    return deleteUidRow(recordingFileTableName, "deleteRecordingFileInfo", info.uid, true);
}

int DBManager::queryAllRecordingFileInfo(QList<RecordingFileInfo> &out)
{
    QList<RecordingFileInfo> rows;
    const bool ok =
        selectAll(recordingFileTableName, "queryAllRecordingFileInfo", true, [&rows](const QSqlQuery &query) {
            RecordingFileInfo info;
            info.uid = query.value(0).toInt();
            info.did = query.value(1).toInt();
            info.allocate = query.value(2).toInt();
            // Folds the stored number to 0 or 1, so a stored 2 is read as 1.
            info.enable = query.value(3).toInt() != 0 ? 1 : 0;
            // The table has no column for the frame rate; -1 stays until
            // DataHandler::setRecordingFileFrameRate puts a value into the list in memory.
            info.frameRate = -1;
            rows.append(info);
        });
    if (!ok)
        return -1;
    out.append(rows);
    return 0;
}

// ---- PresetCruise ----

int DBManager::createOnePresetCruiseInfo(PresetCruiseInfo &info)
{
    return createUidRow(
        presetCruiseTableName, "createOnePresetCruiseInfo",
        QStringLiteral("INSERT INTO %1 (did, cruise, enable) VALUES (?, ?, ?)"),
        [&info](QSqlQuery &query) {
            query.addBindValue(info.did);
            // The list is stored as one text: "1", "4", "7" becomes "1#4#7". An entry must not
            // contain '#' itself, as reading splits there.
            query.addBindValue(info.cruise.join(QLatin1Char('#')));
            query.addBindValue(info.enable ? 1 : 0);
        },
        info.uid);
}

int DBManager::writePresetCruiseInfo(const PresetCruiseInfo &info)
{
    // Writes cruise and enable only, so the row keeps its did. The bind order is cruise, enable,
    // then the uid that writeUidRow adds.
    return writeUidRow(presetCruiseTableName, "writePresetCruiseInfo", info.uid,
                       QStringLiteral("UPDATE %1 SET cruise = ?, enable = ? WHERE uid = ? collate NOCASE"),
                       [&info](QSqlQuery &query) {
                           query.addBindValue(info.cruise.join(QLatin1Char('#')));
                           query.addBindValue(info.enable ? 1 : 0);
                       });
}

int DBManager::deletePresetCruiseInfo(const PresetCruiseInfo &info)
{
    return deleteUidRow(presetCruiseTableName, "deletePresetCruiseInfo", info.uid, true);
}

int DBManager::queryAllPresetCruiseInfo(QList<PresetCruiseInfo> &out)
{
    QList<PresetCruiseInfo> rows;
    const bool ok =
        selectAll(presetCruiseTableName, "queryAllPresetCruiseInfo", true, [&rows](const QSqlQuery &query) {
            PresetCruiseInfo info;
            info.uid = query.value(0).toInt();
            info.did = query.value(1).toInt();
            // Positions follow CREATE TABLE, not the INSERT: 2 is enable and 3 is the joined
            // cruise text.
            info.enable = query.value(2).toInt() != 0;
            info.cruise = DBManagerPrivate::splitStored(query.value(3).toString(), QLatin1Char('#'));
            rows.append(info);
        });
    if (!ok)
        return -1;
    out.append(rows);
    return 0;
}
