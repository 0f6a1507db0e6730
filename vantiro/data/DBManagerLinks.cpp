// Schedules and notification rules, each a main row plus map rows naming its
// devices or groups. A row and its map rows are written in one transaction.
#include "AppLog.h"
#include "DBManager.h"
#include "DBManagerPrivate.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
// Stores schedules and notification rules through one set of generic functions. A DBLinkFamily
// supplies the table names, SQL and log texts, a callback binds the main row, and an object code
// decides which map table receives the ids. Public methods mostly pick the family and pass on the
// sid. Operations spanning several tables run between beginTransaction() and finishTransaction(),
// and helpers that open their own transaction nest inside the caller's. Column order ties together
// the CREATE texts, bind functions, INSERT and UPDATE texts and the reads by index, so these must
// change together.
const char *const ScheduleCreateText =
    "CREATE TABLE Schedule ( sid INTEGER PRIMARY KEY AUTOINCREMENT,onTime TEXT,offTime TEXT,rebootTime "
    "TEXT,isEnable INTEGER,isMon INTEGER,isTue INTEGER,isWed INTEGER,isThu INTEGER,isFri INTEGER,isSat "
    "INTEGER,isSun INTEGER, scheduleObject INTEGER, isPowerOn INTEGER, isPowerOff INTEGER, isReboot INTEGER "
    ")";
// Map rows have their own key and no uniqueness rule on the sid and gid pair, so inserting the
// same pair twice gives two rows.
const char *const ScheduleGroupMapCreateText =
    "CREATE TABLE ScheduleGroupMap (key INTEGER PRIMARY KEY AUTOINCREMENT,sid INTEGER REFERENCES Schedule "
    "(sid),gid INTEGER REFERENCES deviceGroup (gid))";
const char *const ScheduleDeviceMapCreateText =
    "CREATE TABLE ScheduleDeviceMap (key INTEGER PRIMARY KEY AUTOINCREMENT,sid INTEGER REFERENCES Schedule "
    "(sid),did INTEGER REFERENCES Device (did))";
// EMail keeps a whole list in one text column, joined on write by bindSysNoti() and split again by
// queryAllSysNoti().
const char *const SysNotiCreateText =
    "CREATE TABLE SystemNotification ( sid INTEGER PRIMARY KEY AUTOINCREMENT,isEnable INTEGER,notifyEnum "
    "INTEGER, isEventNotify INTEGER, isFirmwareNotify INTEGER, EMail TEXT )";
const char *const SysNotiGroupMapCreateText =
    "CREATE TABLE SysNotiGroupMap (key INTEGER PRIMARY KEY AUTOINCREMENT,sid INTEGER REFERENCES "
    "SystemNotification (sid),gid INTEGER REFERENCES deviceGroup (gid))";
const char *const SysNotiDeviceMapCreateText =
    "CREATE TABLE SysNotiDeviceMap (key INTEGER PRIMARY KEY AUTOINCREMENT,sid INTEGER REFERENCES "
    "SystemNotification (sid),did INTEGER REFERENCES Device (did))";

QString opName(const char *operation)
{
    return QStringLiteral("DBManager::") + QLatin1String(operation);
}

// The operation is the public method's name, handed down through the shared helpers, so a log
// entry names the entry point: "DBManager::createScheduleLink ; sqlErrLog, Execute insert failed".
void logSqlError(const char *operation, const char *text)
{
    appLog(2, QStringLiteral("%1 ; sqlErrLog, %2").arg(opName(operation), QLatin1String(text)));
}

// Binds 15 values by position, in the column order shared by the family's INSERT and UPDATE texts.
// The UPDATE has a sixteenth placeholder for the sid, which writeMainRow() adds after this
// returns.
void bindSchedule(QSqlQuery &query, const BraxelSchedule &schedule)
{
    query.addBindValue(schedule.onTime);
    query.addBindValue(schedule.offTime);
    query.addBindValue(schedule.rebootTime);
    for (const bool flag : {schedule.isEnable, schedule.isMon, schedule.isTue, schedule.isWed, schedule.isThu,
                            schedule.isFri, schedule.isSat, schedule.isSun})
        query.addBindValue(flag ? 1 : 0);
    query.addBindValue(schedule.scheduleObject);
    for (const bool flag : {schedule.isPowerOn, schedule.isPowerOff, schedule.isReboot})
        query.addBindValue(flag ? 1 : 0);
}

// Binds the five values of the INSERT and UPDATE texts by position; for an UPDATE the sid follows
// as the sixth, added by writeMainRow().
void bindSysNoti(QSqlQuery &query, const BraxelNotification &rule)
{
    query.addBindValue(rule.isEnable ? 1 : 0);
    query.addBindValue(rule.notifyEnum);
    query.addBindValue(rule.isEventNotify ? 1 : 0);
    query.addBindValue(rule.isFirmwareNotify ? 1 : 0);
    // Two entries a and b are stored as "a;b", so an entry must not itself contain a semicolon. An
    // empty list is stored as empty text, which splitStored() turns back into an empty list.
    query.addBindValue(rule.EMail.join(QLatin1Char(';')));
}
// Object kinds that have map rows: 2 chosen devices, 3 chosen groups (the same
// codes for schedules and notification rules).
bool objectUsesGroups(int object)
{
    return object == BraxelSchedule::ObjectGroups;
}

bool objectUsesDevices(int object)
{
    return object == BraxelSchedule::ObjectDevices;
}

// Built once, on the first call, and shared read-only afterwards; C++ guarantees that this
// initialisation runs once even when several threads arrive together. The values fill DBLinkFamily
// in field order, and the last six are all plain C strings, so a swapped pair would compile and
// merely log the wrong text.
const DBLinkFamily &scheduleFamily()
{
    static const DBLinkFamily family{
        QStringLiteral("Schedule"),
        QStringLiteral("ScheduleDeviceMap"),
        QStringLiteral("ScheduleGroupMap"),
        QStringLiteral(
            "INSERT INTO Schedule (onTime, offTime, rebootTime, isEnable, isMon, isTue, isWed,isThu, "
            "isFri, isSat, isSun, scheduleObject, isPowerOn, isPowerOff, isReboot) VALUES (?, ?, ?, ?, "
            "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        QStringLiteral(
            "UPDATE Schedule SET onTime = ?, offTime = ?, rebootTime = ?, isEnable = ?, isMon = ?, "
            "isTue = ?, isWed = ?, isThu = ?, isFri = ?, isSat = ?, isSun = ?, scheduleObject = ?, "
            "isPowerOn = ?, isPowerOff = ?, isReboot = ? WHERE sid = ? collate NOCASE"),
        "Create Shdule info failed ",
        "Write schedule failed, invalid sid or deviceName",
        "Query Schedule exist failed",
        "Schedule does not exist in db",
        "Prepare update schedule failed",
        "Update schedule info failed",
    };
    return family;
}

// Counterpart of scheduleFamily() with the same field order. A field added to DBLinkFamily needs a
// value in both functions.
const DBLinkFamily &sysNotiFamily()
{
    static const DBLinkFamily family{
        QStringLiteral("SystemNotification"),
        QStringLiteral("SysNotiDeviceMap"),
        QStringLiteral("SysNotiGroupMap"),
        QStringLiteral(
            "INSERT INTO SystemNotification (isEnable, notifyEnum, isEventNotify, isFirmwareNotify, "
            "EMail) VALUES (?, ?, ?, ?, ?)"),
        QStringLiteral("UPDATE SystemNotification SET isEnable = ?, notifyEnum = ?, isEventNotify = ?, "
                       "isFirmwareNotify = ?, EMail = ? WHERE sid = ? collate NOCASE"),
        "Create SysNoti info failed ",
        "Write SystemNotification failed, invalid sid or deviceName",
        "Query SystemNotification exist failed",
        "SystemNotification does not exist in db",
        "Prepare update SystemNotification failed",
        "Update SystemNotification info failed",
    };
    return family;
}
} // namespace

// Creates just the tables that are absent, so stored rows survive a restart. It uses the main
// connection directly instead of database(), which ties it to the thread that opened that
// connection.
void DBManager::createScheduleTables()
{
    QSqlQuery query(db);
    if (!tableExists(QStringLiteral("Schedule")))
        query.exec(QLatin1String(ScheduleCreateText));
    if (!tableExists(QStringLiteral("ScheduleGroupMap")))
        query.exec(QLatin1String(ScheduleGroupMapCreateText));
    if (!tableExists(QStringLiteral("ScheduleDeviceMap")))
        query.exec(QLatin1String(ScheduleDeviceMapCreateText));
}

// A table that already exists is left as it is, so a column added to a CREATE text reaches new
// databases alone; existing ones need a separate upgrade step.
void DBManager::createSysNotiTables()
{
    QSqlQuery query(db);
    if (!tableExists(QStringLiteral("SystemNotification")))
        query.exec(QLatin1String(SysNotiCreateText));
    if (!tableExists(QStringLiteral("SysNotiGroupMap")))
        query.exec(QLatin1String(SysNotiGroupMapCreateText));
    if (!tableExists(QStringLiteral("SysNotiDeviceMap")))
        query.exec(QLatin1String(SysNotiDeviceMapCreateText));
}

// Ends the level opened by the caller's successful beginTransaction(), so it must be called
// exactly once for each. An earlier error code is returned unchanged after the rollback; a failed
// commit becomes DB_ERR_SQL. Inside a larger transaction just the savepoint is ended, and the
// outer level still decides whether the data stays.
int DBManager::finishTransaction(int result)
{
    if (result != DB_OK) {
        rollbackTransaction();
        return result;
    }
    return commitTransaction() ? DB_OK : DB_ERR_SQL;
}

// Adds one row to the group map or the device map. It opens no transaction, so a caller inserting
// several rows must hold one.
int DBManager::insertMapRow(const DBLinkFamily &family, const char *operation, bool groups, int id, int sid)
{
    QSqlQuery query(database());
    // Table and column names cannot be bound as SQL parameters, so they are put into the text. For
    // schedules with groups true this gives "INSERT INTO ScheduleGroupMap (sid, gid) VALUES (?,
    // ?)".
    const QString text = QStringLiteral("INSERT INTO %1 (sid, %2) VALUES (?, ?)")
                             .arg(groups ? family.groupMap : family.deviceMap,
                                  groups ? QStringLiteral("gid") : QStringLiteral("did"));
    if (!query.prepare(text)) {
        logSqlError(operation, "Prepare GroupsSchedule insert failed");
        return DB_ERR_SQL;
    }
    // The sid is bound first, although it is the last parameter of this function. Both are ints,
    // so the compiler would not notice a swap.
    query.addBindValue(sid);
    query.addBindValue(id);
    if (!query.exec()) {
        logSqlError(operation, "Execute insert failed");
        return DB_ERR_SQL;
    }
    return DB_OK;
}

// Stops at the first failing insert and leaves the earlier rows in place; callers wrap it in a
// transaction so that their rollback removes them.
int DBManager::createMaps(const DBLinkFamily &family, const char *operation, int object, int sid,
                          const QList<int> &ids)
{
    // An object code other than 2 or 3 has no map rows: the ids are ignored and the call succeeds.
    if (!objectUsesGroups(object) && !objectUsesDevices(object))
        return DB_OK;
    for (const int id : ids) {
        const int result = insertMapRow(family, operation, objectUsesGroups(object), id, sid);
        if (result != DB_OK)
            return result;
    }
    return DB_OK;
}

// Inserts the main row, then its map rows under the new sid. With object 3 and ids 4 and 7, a main
// row stored as sid 12 gets the group map rows (12, 4) and (12, 7). Any failure on the way rolls
// back all three.
int DBManager::createLink(const DBLinkFamily &family, const char *operation, int object,
                          const QList<int> &ids, const std::function<void(QSqlQuery &)> &bindRow, int &sid)
{
    if (!beginTransaction())
        return DB_ERR_SQL;
    int newSid = 0;
    int result = DB_OK;
    {
        // The enclosing block destroys this query before the map rows are written and the
        // transaction ends.
        QSqlQuery query(database());
        if (!query.prepare(family.insertText)) {
            logSqlError(operation, "Prepare create Schedule error");
            result = DB_ERR_SQL;
        } else {
            bindRow(query);
            if (!query.exec()) {
                logSqlError(operation, family.createFailedText);
                result = DB_ERR_SQL;
            } else {
                // Read before the map inserts: SQLite remembers one last row id per connection,
                // and each map row would replace it with its own key.
                newSid = query.lastInsertId().toInt();
            }
        }
    }
    if (result == DB_OK)
        result = createMaps(family, operation, object, newSid, ids);
    result = finishTransaction(result);
    // The caller's sid changes after a successful commit and not before, so a failed create never
    // leaves it pointing to a row that was rolled back.
    if (result == DB_OK)
        sid = newSid;
    return result;
}

// Looks for the row before updating it, because an UPDATE that matches nothing still succeeds in
// SQL; the lookup is what makes DB_ERR_NOT_EXIST possible.
int DBManager::writeMainRow(const DBLinkFamily &family, const char *operation, int sid,
                            const std::function<void(QSqlQuery &)> &bindRow)
{
    // SQLite numbers AUTOINCREMENT rows from 1, so a sid of 0 belongs to an object that was not
    // stored yet.
    if (sid == 0) {
        logSqlError(operation, family.invalidText);
        return DB_ERR_INVALID_PARAM;
    }
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("SELECT * FROM %1 WHERE sid=\"%2\" collate NOCASE")
                        .arg(family.mainTable)
                        .arg(sid))) {
        logSqlError(operation, family.queryExistText);
        return DB_ERR_SQL;
    }
    // next() returns false both when there is no row and when reading fails; lastError() tells the
    // two apart.
    if (!query.next()) {
        if (query.lastError().isValid()) {
            logSqlError(operation, family.queryExistText);
            return DB_ERR_SQL;
        }
        logSqlError(operation, family.notExistText);
        return DB_ERR_NOT_EXIST;
    }
    // Releases the read cursor, so the SELECT is no longer active when the UPDATE runs and the
    // transaction ends.
    query.finish();
    QSqlQuery update(database());
    if (!update.prepare(family.updateText)) {
        logSqlError(operation, family.prepareUpdateText);
        return DB_ERR_SQL;
    }
    bindRow(update);
    // Must follow bindRow(), since the WHERE placeholder is the last one in the UPDATE text.
    update.addBindValue(sid);
    if (!update.exec()) {
        logSqlError(operation, family.updateFailedText);
        return DB_ERR_SQL;
    }
    return DB_OK;
}

// Changing schedule 5 from devices 1 and 2 to group 3 clears its rows in both maps, inserts (5, 3)
// into the group map and then updates the main row. The main row comes last, so a sid of 0 or an
// unknown sid is detected there, and the rollback undoes the map changes made before it.
int DBManager::modifyLink(const DBLinkFamily &family, const char *operation, int object, int sid,
                          const QList<int> &ids, const std::function<void(QSqlQuery &)> &bindRow)
{
    if (!beginTransaction())
        return DB_ERR_SQL;
    // Clears both maps, not just the one for the new object kind; otherwise rows of the previous
    // kind would remain.
    int result = deleteMaps(family, sid);
    if (result == DB_OK)
        result = createMaps(family, operation, object, sid, ids);
    if (result == DB_OK)
        result = writeMainRow(family, operation, sid, bindRow);
    return finishTransaction(result);
}

// Also used on main tables, by deleteLink(). The names go into the SQL text unescaped, so pass
// fixed table and column names. Matching no row still counts as DB_OK.
int DBManager::deleteMapRowsById(const QString &table, const char *column, int id)
{
    QSqlQuery query(database());
    return query.exec(
               QStringLiteral("DELETE FROM %1 WHERE %2 = %3 ").arg(table, QLatin1String(column)).arg(id))
               ? DB_OK
               : DB_ERR_SQL;
}

// Runs as a transaction of its own when called directly and as a savepoint inside modifyLink() and
// deleteLink().
int DBManager::deleteMaps(const DBLinkFamily &family, int sid)
{
    if (!beginTransaction())
        return DB_ERR_SQL;
    int result = deleteMapRowsById(family.deviceMap, "sid", sid);
    if (result == DB_OK)
        result = deleteMapRowsById(family.groupMap, "sid", sid);
    return finishTransaction(result);
}

// Removes the main row and its rows in both maps together. An unknown sid is not an error, because
// the deletes simply match nothing.
int DBManager::deleteLink(const DBLinkFamily &family, int sid)
{
    if (!beginTransaction())
        return DB_ERR_SQL;
    int result = deleteMapRowsById(family.mainTable, "sid", sid);
    if (result == DB_OK)
        result = deleteMaps(family, sid);
    return finishTransaction(result);
}

// Groups map rows by sid: rows (5, 1), (5, 2) and (8, 1) add 1 and 2 under 5, and 1 under 8. Ids
// are appended to what the map already holds, so pass an empty one unless merging is wanted; a
// second call with the same map doubles the ids.
int DBManager::queryMap(const QString &table, const char *column, const QString &logText, ScheduleMap &out)
{
    QSqlQuery query(database());
    const QString text = QStringLiteral("SELECT *     FROM %1           ORDER by %1.sid ASC , %1.%2 ASC")
                             .arg(table, QLatin1String(column));
    // Rows are collected in a copy, so a failure halfway leaves the caller's map unchanged.
    ScheduleMap rows = out;
    bool ok = query.exec(text);
    if (ok) {
        while (query.next()) {
            const int sid = query.value(QStringLiteral("sid")).toInt();
            rows[sid].append(query.value(QLatin1String(column)).toInt());
        }
        // The loop also ends on a read error, which would otherwise pass for a complete result.
        ok = !query.lastError().isValid();
    }
    if (!ok) {
        appLog(2, logText);
        return DB_ERR_SQL;
    }
    out = rows;
    return DB_OK;
}

// ---- Schedule ----

int DBManager::createScheduleLink(BraxelSchedule &schedule, const QList<int> &ids)
{
    // The callback refers to the schedule by reference, which works because createLink() calls it
    // before returning. On success schedule.sid holds the new id.
    return createLink(
        scheduleFamily(), "createScheduleLink", schedule.scheduleObject, ids,
        [&schedule](QSqlQuery &query) { bindSchedule(query, schedule); }, schedule.sid);
}

// Adds to the existing map rows without removing them, and schedule.sid must already be that of a
// stored row. The transaction makes a list of ids go in completely or not at all.
int DBManager::createScheduleMaps(const BraxelSchedule &schedule, const QList<int> &ids)
{
    if (!beginTransaction())
        return DB_ERR_SQL;
    return finishTransaction(
        createMaps(scheduleFamily(), "createScheduleMaps", schedule.scheduleObject, schedule.sid, ids));
}

int DBManager::createScheduleDeviceMap(int did, int sid)
{
    return insertMapRow(scheduleFamily(), "createScheduleDeviceMap", false, did, sid);
}

int DBManager::createScheduleGroupMap(int gid, int sid)
{
    return insertMapRow(scheduleFamily(), "createScheduleGroupMap", true, gid, sid);
}

int DBManager::modifyScheduleLink(const BraxelSchedule &schedule, const QList<int> &ids)
{
    return modifyLink(scheduleFamily(), "modifyScheduleLink", schedule.scheduleObject, schedule.sid, ids,
                      [&schedule](QSqlQuery &query) { bindSchedule(query, schedule); });
}

// Updates the main row alone. Map rows stay as they are, so a change of scheduleObject or of the
// chosen ids belongs in modifyScheduleLink().
int DBManager::writeScheduleData(const BraxelSchedule &schedule)
{
    return writeMainRow(scheduleFamily(), "writeScheduleData", schedule.sid,
                        [&schedule](QSqlQuery &query) { bindSchedule(query, schedule); });
}

int DBManager::deleteSchedule(const BraxelSchedule &schedule)
{
    return deleteLink(scheduleFamily(), schedule.sid);
}

// The main row stays, leaving a schedule without chosen devices or groups.
int DBManager::deleteScheduleMaps(const BraxelSchedule &schedule)
{
    return deleteMaps(scheduleFamily(), schedule.sid);
}

// Removes the device from every schedule; a schedule that loses its last device this way keeps its
// main row.
int DBManager::deleteScheduleDeviceMapByDid(int did)
{
    return deleteMapRowsById(scheduleFamily().deviceMap, "did", did);
}

int DBManager::deleteScheduleGroupMapByGid(int gid)
{
    return deleteMapRowsById(scheduleFamily().groupMap, "gid", gid);
}

// Returns 0 or -1 and logs nothing itself. Rows are appended to the list in sid order once all
// were read, so on failure the list is unchanged.
int DBManager::queryAllSchedule(QList<BraxelSchedule> &out)
{
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("SELECT * FROM Schedule ORDER BY %1").arg(QStringLiteral("sid ASC"))))
        return -1;
    QList<BraxelSchedule> rows;
    while (query.next()) {
        BraxelSchedule schedule;
        // Columns are read by index, which relies on the order in the CREATE text: 0 is sid, 1 to
        // 3 the times, 4 to 11 the flags, 12 the object code and 13 to 15 the actions.
        schedule.sid = query.value(0).toInt();
        schedule.onTime = query.value(1).toString();
        schedule.offTime = query.value(2).toString();
        schedule.rebootTime = query.value(3).toString();
        // Must list the flags in table order: index 0 reads column 4, isEnable, and index 7 reads
        // column 11, isSun.
        bool *flags[] = {&schedule.isEnable, &schedule.isMon, &schedule.isTue, &schedule.isWed,
                         &schedule.isThu,    &schedule.isFri, &schedule.isSat, &schedule.isSun};
        for (int i = 0; i < 8; ++i)
            *flags[i] = query.value(4 + i).toInt() != 0;
        schedule.scheduleObject = query.value(12).toInt();
        schedule.isPowerOn = query.value(13).toInt() != 0;
        schedule.isPowerOff = query.value(14).toInt() != 0;
        schedule.isReboot = query.value(15).toInt() != 0;
        rows.append(schedule);
    }
    if (query.lastError().isValid())
        return -1;
    out.append(rows);
    return 0;
}

int DBManager::queryScheduleDeviceMap(ScheduleMap &out)
{
    return queryMap(
        scheduleFamily().deviceMap, "did",
        QStringLiteral("DBManager::queryScheduleDeviceMap ; sqlErrLog, Query Schedule exist failed"), out);
}

int DBManager::queryScheduleGroupMap(ScheduleMap &out)
{
    return queryMap(
        scheduleFamily().groupMap, "gid",
        QStringLiteral("DBManager::queryScheduleGroupMap ; sqlErrLog, Query Schedule exist failed"), out);
}

// ---- SystemNotification ----

int DBManager::createSysNotiLink(BraxelNotification &rule, const QList<int> &ids)
{
    // notifyEnum plays the part that scheduleObject has for schedules: it selects the map table
    // for the ids.
    return createLink(
        sysNotiFamily(), "createSysNotiLink", rule.notifyEnum, ids,
        [&rule](QSqlQuery &query) { bindSysNoti(query, rule); }, rule.sid);
}

int DBManager::createSysNotiMaps(const BraxelNotification &rule, const QList<int> &ids)
{
    if (!beginTransaction())
        return DB_ERR_SQL;
    return finishTransaction(
        createMaps(sysNotiFamily(), "createSysNotiMaps", rule.notifyEnum, rule.sid, ids));
}

int DBManager::createSysNotiDeviceMap(int did, int sid)
{
    return insertMapRow(sysNotiFamily(), "createSysNotiDeviceMap", false, did, sid);
}

int DBManager::createSysNotiGroupMap(int gid, int sid)
{
    return insertMapRow(sysNotiFamily(), "createSysNotiGroupMap", true, gid, sid);
}

int DBManager::modifySysNotiLink(const BraxelNotification &rule, const QList<int> &ids)
{
    return modifyLink(sysNotiFamily(), "modifySysNotiLink", rule.notifyEnum, rule.sid, ids,
                      [&rule](QSqlQuery &query) { bindSysNoti(query, rule); });
}

// Leaves the map rows alone; use modifySysNotiLink() when notifyEnum or the chosen ids change.
int DBManager::writeSysNotiData(const BraxelNotification &rule)
{
    return writeMainRow(sysNotiFamily(), "writeSysNotiData", rule.sid,
                        [&rule](QSqlQuery &query) { bindSysNoti(query, rule); });
}

int DBManager::deleteSysNoti(const BraxelNotification &rule)
{
    return deleteLink(sysNotiFamily(), rule.sid);
}

int DBManager::deleteSysNotiMaps(const BraxelNotification &rule)
{
    return deleteMaps(sysNotiFamily(), rule.sid);
}

int DBManager::deleteSysNotiDeviceMapByDid(int did)
{
    return deleteMapRowsById(sysNotiFamily().deviceMap, "did", did);
}

// Affects all rules that name this group, while their main rows stay.
int DBManager::deleteSysNotiGroupMapByGid(int gid)
{
    return deleteMapRowsById(sysNotiFamily().groupMap, "gid", gid);
}

// Works like queryAllSchedule(): columns by index in CREATE order, 0 or -1 as result, and the list
// is extended after the last row was read without error.
int DBManager::queryAllSysNoti(QList<BraxelNotification> &out)
{
    QSqlQuery query(database());
    if (!query.exec(
            QStringLiteral("SELECT * FROM SystemNotification ORDER BY %1").arg(QStringLiteral("sid ASC"))))
        return -1;
    QList<BraxelNotification> rows;
    while (query.next()) {
        BraxelNotification rule;
        rule.sid = query.value(0).toInt();
        rule.isEnable = query.value(1).toInt() != 0;
        rule.notifyEnum = query.value(2).toInt();
        rule.isEventNotify = query.value(3).toInt() != 0;
        rule.isFirmwareNotify = query.value(4).toInt() != 0;
        rule.EMail = DBManagerPrivate::splitStored(query.value(5).toString(), QLatin1Char(';'));
        rows.append(rule);
    }
    if (query.lastError().isValid())
        return -1;
    out.append(rows);
    return 0;
}

int DBManager::querySysNotiDeviceMap(ScheduleMap &out)
{
    return queryMap(
        sysNotiFamily().deviceMap, "did",
        QStringLiteral("DBManager::querySysNotiDeviceMap ; sqlErrLog, Query SysNotiDeviceMap exist failed"),
        out);
}

int DBManager::querySysNotiGroupMap(ScheduleMap &out)
{
    return queryMap(
        sysNotiFamily().groupMap, "gid",
        QStringLiteral("DBManager::querySysNotiGroupMap ; sqlErrLog, Query SysNotiGroupMap exist failed"),
        out);
}
