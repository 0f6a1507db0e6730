/*
 * Opens the program's SQLite file, creates the tables it lacks and gives each thread a connection
 * of its own through database(). Account, device, group and order calls go to table classes, while
 * the smaller tables, schedules and notification rules use shared row helpers in this class.
 * Transactions nest by a depth kept per thread, so a composite write such as modifyLink() can call
 * others that open their own. The main connection belongs to the thread that built the manager,
 * and it must be opened before another thread asks for one.
 */
#include "DBManager.h"

#include "AccountPassword.h"
#include "AppLog.h"
#include "CoreUtil.h"
#include "DBManagerPrivate.h"
#include "DBNoticeUtil.h"
#include "DataFolder.h"
#include "HeldFolder.h"
#include "NdiGroupRules.h"
#include "TemplateUtil.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <QVariant>

namespace {
// Counts managers from 1, so the thread connections of two managers in one process get different
// names in Qt's process-wide list of connections.
std::atomic<int> managerSerial{0};

// Changes the wait of a connection that is already open; the connect option of the same purpose is
// read only at opening.
void applyBusyTimeout(QSqlDatabase &connection, int ms)
{
    QSqlQuery pragma(connection);
    pragma.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(ms));
}

// Deleted and overwritten content (such as an older password form) is zeroed
// in the file instead of lingering in free pages.
void configureConnection(QSqlDatabase &connection)
{
    QSqlQuery pragma(connection);
    pragma.exec(QStringLiteral("PRAGMA secure_delete = ON"));
}

// SQLite opens any file lazily; reading the schema shows whether it is a
// database at all (a damaged or foreign file fails here, untouched). A file
// that another connection holds locked is a database: it stays open and its
// statements wait for the lock as usual.
bool readableDatabase(QSqlDatabase &connection, QString &error)
{
    QSqlQuery probe(connection);
    if (probe.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")) && probe.next())
        return true;
    const QString code = probe.lastError().nativeErrorCode();
    // For a locked file the result is true although error is filled, so a caller must go by the
    // result and not by the text.
    const bool locked =
        code == QLatin1String("5") || code == QLatin1String("6"); // SQLITE_BUSY, SQLITE_LOCKED
    error = probe.lastError().text();
    if (locked)
        appLog(2,
               QStringLiteral("DBManager::openDatabase ; sqlErrLog, Database locked by another connection at "
                              "opening: %1")
                   .arg(error));
    return locked;
}

// The main connection belongs to the thread that built the manager.
void assertOwnerThread(const QThread *owner)
{
    Q_ASSERT_X(QThread::currentThread() == owner, "DBManager", "main connection used off its thread");
    // Q_ASSERT_X compiles to nothing in release builds, which would leave owner unreferenced and
    // raise a warning.
    Q_UNUSED(owner);
}
} // namespace

// The members are set up before openDatabase() runs, because creating a table may insert a first
// row through database(), which needs ownerState. A failed opening is not reported here: isOpen()
// and openErrorText() tell.
DBManager::DBManager(int busyTimeout)
    : ownerThread(QThread::currentThread()), busyTimeoutMs(busyTimeout), instanceSerial(++managerSerial),
      ownerState(std::make_unique<ConnectionState>()), registry(std::make_shared<Registry>())
{
    openDatabase();
}

DBManager::~DBManager()
{
    assertOwnerThread(ownerThread);
    // Connections of other threads that are still registered: their threads
    // should have ended; a thread that never reported its end leaves one here.
    {
        QMutexLocker lock(&registry->mutex);
        for (auto it = registry->states.begin(); it != registry->states.end(); ++it) {
            // Unhooked first, so a thread that ends later does not try to close and remove the
            // connection that is removed here.
            QObject::disconnect(it.value()->finishedHook);
            appLog(3, QStringLiteral("DBManager::~DBManager ; connection [%1] of another thread still open")
                          .arg(it.value()->name));
            QSqlDatabase::removeDatabase(it.value()->name);
            delete it.value();
        }
        registry->states.clear();
    }
    if (db.isOpen())
        db.close();
    if (noticeUtil)
        TemplateUtil<DBNoticeUtil>::release(noticeUtil);
    noticeUtil = nullptr;
}

// The trailing slash is needed, since databaseFilePath() appends the file name directly.
QString DBManager::databaseFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Vantiro/dbManagement/");
}

QString DBManager::databaseFilePath()
{
    return databaseFolder() + QStringLiteral("VantiroDB.db");
}

// Checks the folder and the file, opens the main connection, then creates the tables. A refusal or
// an error ends up in openError and leaves connName empty, which is how isOpen() and the
// connections of other threads learn that the file must not be used.
void DBManager::openDatabase()
{
    assertOwnerThread(ownerThread);
    // SQLite opens the file, and makes its journals beside it, by their
    // paths: only into a folder whose way nobody else can change, and only
    // a file of ours that is no link, made private here so that the
    // journals take its mode.
    const QString file = databaseFilePath();
    const CheckedFolder folder = DataFolder::reach(QStringLiteral("dbManagement"));
    QString refusal = folder.problem();
    // A second name someone made of the database keeps it from being ours
    // alone: moved aside whole (its data stays there), a new one is made.
    QStringList movedAside;
    // refusal already holds the folder's problem, so an invalid folder skips the file check and
    // still keeps the file from being opened below.
    if (folder.isValid())
        folder.checkDatabaseFile(QFileInfo(file).fileName(), &refusal, &movedAside);
    setAside.clear();
    for (const QString &moved : qAsConst(movedAside)) {
        // SQLite's companion files carry the database's name plus a suffix, such as
        // "VantiroDB.db-wal". They are only logged; setAside is to name the database itself, which
        // setAsideText() passes on.
        const bool side = moved.endsWith(QLatin1String("-journal")) ||
                          moved.endsWith(QLatin1String("-wal")) || moved.endsWith(QLatin1String("-shm"));
        if (side) {
            appLog(2,
                   QStringLiteral("DBManager::openDatabase ; a file SQLite keeps beside the database moved "
                                  "aside to %1, as it was")
                       .arg(moved));
            continue;
        }
        setAside = moved;
        appLog(2, QStringLiteral("DBManager::openDatabase ; %1 had a second name (a hard link someone made): "
                                 "moved aside to %2, where its data stays; a new database is made")
                      .arg(file, moved));
    }

    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(QSqlDatabase::defaultConnection));
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs.load()));
    QString probeError;
    // The order matters: with a refusal, db.open() is not even called, and the probe runs only on
    // an opened connection.
    if (refusal.isEmpty() && db.open() && readableDatabase(db, probeError)) {
        configureConnection(db);
        connName = db.connectionName();
        ownerState->name = connName;
        // Opening applied the timeout through the connect option, so it is noted as applied and
        // database() does not set it again.
        ownerState->appliedBusyTimeout = busyTimeoutMs;
        openError.clear();
    } else {
        // The most specific reason wins: the refusal, then the probe's error, then the driver's. A
        // blank text would look like success to a reader of openErrorText(), hence the fallback.
        openError = !refusal.isEmpty() ? refusal : probeError.isEmpty() ? db.lastError().text() : probeError;
        if (openError.trimmed().isEmpty())
            openError = QStringLiteral("unknown error");
        db.close();
        appLog(2, QStringLiteral(
                      "DBManager::openDatabase ; sqlErrLog, Open database failed, file=[%1] error=[%2]")
                      .arg(file, openError));
    }

    // After a failed opening db is closed, so these statements fail without changing the file. The
    // tables are created by this thread on the main connection, before other threads can use them.
    accountTable.createTable(db);
    deviceTable.createTable(db);
    groupTable.createTable(db);
    createScheduleTables();
    createSysNotiTables();
    createNDIGroupInfoTable();
    createRecordingFileTable();
    createPresetCruiseTable();
    orderTable.createTable(db);

    noticeUtil = TemplateUtil<DBNoticeUtil>::acquireInstantiate();
}

QString DBManager::connectionName() const
{
    return connName;
}

// connName is set only after the file passed its checks and the probe, so both conditions are
// needed to call the database usable.
bool DBManager::isOpen() const
{
    return !connName.isEmpty() && db.isOpen();
}

QString DBManager::openErrorText() const
{
    return openError;
}

QString DBManager::setAsideText() const
{
    return setAside;
}

// Only stores the wait in milliseconds; a negative value becomes 0, which means not waiting at
// all. Open connections are not touched here, as each belongs to its thread: database() applies
// the new value when that thread next asks.
void DBManager::setBusyTimeout(int ms)
{
    busyTimeoutMs = qMax(0, ms);
}

int DBManager::busyTimeout() const
{
    return busyTimeoutMs;
}

// Finds the connection name, transaction depth and applied timeout of the calling thread, and
// opens a connection on the thread's first call. The owner thread has its own state outside the
// registry and needs no lock. The reference stays good until the thread ends or the manager is
// destroyed, so it must not be kept or handed to another thread.
DBManager::ConnectionState &DBManager::stateForThisThread()
{
    QThread *thread = QThread::currentThread();
    if (thread == ownerThread)
        return *ownerState;

    QMutexLocker lock(&registry->mutex);
    if (ConnectionState *state = registry->states.value(thread))
        return *state;
    auto *state = new ConnectionState;
    // The serial and the thread's address in hexadecimal make the name unique: manager 1 on a
    // thread at 0x7f20 gives "VantiroDB-1-thread-7f20".
    state->name = QStringLiteral("VantiroDB-%1-thread-%2").arg(instanceSerial).arg(quintptr(thread), 0, 16);
    registry->states.insert(thread, state);
    // Closed on the thread that used it, when that thread ends.
    const std::weak_ptr<Registry> weakRegistry = registry;
    // The hook may run after the manager is gone. It therefore captures the name by value and the
    // registry weakly, and never touches this.
    const QString name = state->name;
    // A direct connection runs the lambda on the thread that emits finished(), which is the ending
    // thread itself. That matters because Qt allows a database connection to be used only on the
    // thread that created it.
    state->finishedHook = QObject::connect(
        thread, &QThread::finished, thread,
        [weakRegistry, thread, name]() {
            {
                // The inner braces end this handle's life before removeDatabase(), which otherwise
                // warns that the connection is still in use.
                QSqlDatabase connection = QSqlDatabase::database(name, false);
                if (connection.isValid())
                    connection.close();
            }
            QSqlDatabase::removeDatabase(name);
            if (const auto alive = weakRegistry.lock()) {
                QMutexLocker registryLock(&alive->mutex);
                delete alive->states.take(thread);
            }
        },
        Qt::DirectConnection);
    // Opening can take a while and concerns this thread's state alone, so other threads need not
    // wait for the registry meanwhile.
    lock.unlock();
    openThreadConnection(*state);
    return *state;
}

// Adds and opens the connection named in state. A failure is logged but not returned: the
// connection stays registered and closed, so later statements on it fail and report their own
// errors.
QSqlDatabase DBManager::openThreadConnection(ConnectionState &state)
{
    QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), state.name);
    connection.setDatabaseName(databaseFilePath());
    connection.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs.load()));
    // The file was checked when the main connection opened it (set before
    // any other thread asks); a refused one is not opened by another way.
    if (connName.isEmpty())
        appLog(2,
               QStringLiteral("DBManager::openThreadConnection ; sqlErrLog, connection [%1] not opened: %2")
                   .arg(state.name, openError));
    else if (connection.open())
        configureConnection(connection);
    else
        appLog(2,
               QStringLiteral("DBManager::openThreadConnection ; sqlErrLog, Open connection [%1] failed: %2")
                   .arg(state.name, connection.lastError().text()));
    state.appliedBusyTimeout = busyTimeoutMs;
    return connection;
}

// The one way for statements to get a connection, whichever thread runs them. Within a thread it
// gives the same connection each time, which is why helpers that call it again still work inside
// the transaction their caller began.
QSqlDatabase DBManager::database()
{
    ConnectionState &state = stateForThisThread();
    // The false keeps Qt from opening a closed connection on its own, so a file that was refused
    // stays closed.
    QSqlDatabase connection = &state == ownerState.get() ? db : QSqlDatabase::database(state.name, false);
    Q_ASSERT(connection.isValid() || &state == ownerState.get());
    const int wanted = busyTimeoutMs;
    if (state.appliedBusyTimeout != wanted && connection.isOpen()) {
        applyBusyTimeout(connection, wanted);
        state.appliedBusyTimeout = wanted;
    }
    return connection;
}

bool DBManager::execTransactionStatement(const QString &statement)
{
    QSqlQuery query(database());
    if (query.exec(statement))
        return true;
    appLog(2, QStringLiteral("DBManager::execTransactionStatement ; sqlErrLog, [%1] failed: %2")
                  .arg(statement, query.lastError().text()));
    return false;
}

// The outermost call begins a real transaction, and calls inside it set savepoints, as SQLite
// cannot nest BEGIN. At depth 0 it runs BEGIN IMMEDIATE, at depth 1 it sets vantiro_sp1, at depth
// 2 vantiro_sp2. After false nothing was opened for this call, so the caller must not commit or
// roll back: inside another transaction that would end the outer level.
bool DBManager::beginTransaction()
{
    ConnectionState &state = stateForThisThread();
    if (state.depth == 0) {
        // Flags left from before are dropped, so that the commit announces only changes made since
        // this point.
        if (noticeUtil)
            noticeUtil->clearChangeFlags();
        publishSwitch = false;
        // IMMEDIATE takes the write lock now (waiting up to the busy timeout), so
        // two connections never dead-lock while both upgrade a read lock.
        if (!execTransactionStatement(QStringLiteral("BEGIN IMMEDIATE")))
            return false;
    } else if (!execTransactionStatement(QStringLiteral("SAVEPOINT vantiro_sp%1").arg(state.depth))) {
        return false;
    }
    // Counted only after the statement succeeded, so depth stays equal to the number of levels
    // SQLite has open.
    ++state.depth;
    return true;
}

// Ends the innermost level. Only at depth 1 does it write to the file for good and announce
// changes; a deeper level merely merges into the one around it and can still be undone by that
// one.
bool DBManager::commitTransaction()
{
    ConnectionState &state = stateForThisThread();
    if (state.depth == 0) {
        appLog(3, "DBManager::commitTransaction ; no transaction open");
        return false;
    }
    if (state.depth > 1) {
        // The savepoint was named before depth rose, hence the minus 1: at depth 2 the one to
        // release is vantiro_sp1.
        const QString savepoint = QStringLiteral("vantiro_sp%1").arg(state.depth - 1);
        --state.depth;
        if (execTransactionStatement(QStringLiteral("RELEASE ") + savepoint))
            return true;
        // ROLLBACK TO undoes the work but leaves the savepoint in place; the RELEASE after it
        // removes it, so SQLite's levels match depth again.
        execTransactionStatement(QStringLiteral("ROLLBACK TO ") + savepoint);
        execTransactionStatement(QStringLiteral("RELEASE ") + savepoint);
        return false;
    }
    // Reset before the statement, as the transaction is over on both paths below: either committed
    // or rolled back.
    state.depth = 0;
    if (!execTransactionStatement(QStringLiteral("COMMIT"))) {
        // The transaction is still open after a failed COMMIT: end it, so the
        // file keeps its state from before the transaction.
        execTransactionStatement(QStringLiteral("ROLLBACK"));
        if (noticeUtil)
            noticeUtil->clearChangeFlags();
        publishSwitch = false;
        appLog(2, "DBManager::commitTransaction ; sqlErrLog, Commit failed, transaction rolled back");
        return false;
    }
    // Announced only after COMMIT succeeded, so listeners that read the database again find the
    // new rows.
    if (noticeUtil)
        noticeUtil->noticeAllChanges(publishSwitch);
    publishSwitch = false;
    return true;
}

// Undoes the innermost level only. After an inner rollback the outer transaction is still open
// with its earlier work, and its caller must still end it.
bool DBManager::rollbackTransaction()
{
    ConnectionState &state = stateForThisThread();
    if (state.depth == 0) {
        appLog(3, "DBManager::rollbackTransaction ; no transaction open");
        return false;
    }
    if (state.depth > 1) {
        const QString savepoint = QStringLiteral("vantiro_sp%1").arg(state.depth - 1);
        --state.depth;
        // The result is kept and the RELEASE runs regardless, since depth was already lowered and
        // the savepoint must not outlive it. The call is true only if both succeeded.
        const bool ok = execTransactionStatement(QStringLiteral("ROLLBACK TO ") + savepoint);
        return execTransactionStatement(QStringLiteral("RELEASE ") + savepoint) && ok;
    }
    state.depth = 0;
    if (noticeUtil)
        noticeUtil->clearChangeFlags();
    publishSwitch = false;
    return execTransactionStatement(QStringLiteral("ROLLBACK"));
}

bool DBManager::isInTransaction()
{
    return stateForThisThread().depth > 0;
}

// Wraps the result of a row write: a failure sets no flag and announces nothing. ok comes back
// unchanged, so callers can return this call directly. setFlag names the DBNoticeUtil setter that
// fits the kind of change.
bool DBManager::noticeWrite(bool ok, void (DBNoticeUtil::*setFlag)(bool))
{
    if (!ok || !noticeUtil)
        return ok;
    (noticeUtil->*setFlag)(true);
    noticeUtil->noticeAllChanges(publishSwitch);
    publishSwitch = false;
    return ok;
}

// Asks the main connection directly instead of database(), so it may be called only on the owner
// thread, as happens while the tables are created.
bool DBManager::tableExists(const QString &table)
{
    assertOwnerThread(ownerThread);
    return db.tables(QSql::Tables).contains(table);
}

// ---- Account ----

bool DBManager::createAccount(PTZAccount &account)
{
    return noticeWrite(accountTable.insertItem(database(), account), &DBNoticeUtil::setInsertAccountFlag);
}

bool DBManager::deleteAccount(int aid)
{
    return noticeWrite(accountTable.deleteItem(database(), aid), &DBNoticeUtil::setDeleteAccountFlag);
}

bool DBManager::writeAccountData(PTZAccount &account)
{
    return noticeWrite(accountTable.updateOrInsert(database(), account), &DBNoticeUtil::setUpdateAccountFlag);
}

bool DBManager::queryAllAccount(QList<PTZAccount> &out)
{
    return accountTable.queryAll(database(), out);
}

// Collects the cameras an account reaches through its groups and those given to it directly, as
// one list of ids, and then loads them in a single query. An unknown account and a failed look-up
// both give an empty list.
DeviceList DBManager::queryAccountDevices(int aid)
{
    const QSqlDatabase connection = database();
    PTZAccount account;
    DeviceList devices;
    if (accountTable.queryByAid(connection, aid, account) != RowLookup::Found)
        return devices;
    const QString groupCameras = groupTable.collectOwnCamera(connection, account.ownGroup);
    const QString ids = CoreUtil::mergeLists(groupCameras, account.ownCamera, QStringLiteral(","),
                                             QStringLiteral(","), QStringLiteral(","));
    deviceTable.queryByDidList(connection, ids, devices);
    return devices;
}

// ownGroup holds the group ids as text, which the group table resolves. As with the devices, an
// empty list may also mean that the account could not be read.
QList<PTZGroup> DBManager::queryAccountGroups(int aid)
{
    const QSqlDatabase connection = database();
    PTZAccount account;
    QList<PTZGroup> groups;
    if (accountTable.queryByAid(connection, aid, account) == RowLookup::Found)
        groupTable.queryByGidList(connection, account.ownGroup, groups);
    return groups;
}

// Checks a log-in against the row as it is now, not against the copy the caller holds. account
// changes only on success, when its password becomes the stored credential in memory form. The
// result depends on the password alone: if replacing a legacy value fails, the log-in still
// succeeds and the next one tries again.
bool DBManager::verifyAccountPassword(PTZAccount &account, const QString &typedPassword)
{
    const QSqlDatabase connection = database();
    PTZAccount stored;
    // The name is compared as well, so an account object whose aid now belongs to a renamed row
    // does not pass.
    if (accountTable.queryByAid(connection, account.aid, stored) != RowLookup::Found ||
        stored.userName != account.userName)
        return false;
    bool legacy = false;
    if (!AccountPassword::verify(stored.password, typedPassword, &legacy))
        return false;
    account.password = stored.password;
    if (legacy) {
        // The older reversible form is replaced at the first successful log-in.
        const QString hashed = AccountPassword::hash(typedPassword);
        // Writes the password column alone, so changes made to the row's other columns meanwhile
        // are kept. No change flag is set, as the account looks the same to its users.
        if (accountTable.updatePassword(connection, account.aid, hashed)) {
            account.password = hashed;
            appLog(4, QStringLiteral(
                          "DBManager::verifyAccountPassword ; password of account [%1] now stored hashed")
                          .arg(HeldFolder::printableName(account.userName)));
        } else {
            appLog(2,
                   QStringLiteral("DBManager::verifyAccountPassword ; sqlErrLog, Upgrade password of account "
                                  "[%1] failed")
                       .arg(HeldFolder::printableName(account.userName)));
        }
    }
    return true;
}

// ---- Device ----

bool DBManager::createDevice(PTZDevice &device)
{
    return noticeWrite(deviceTable.insertItem(database(), device), &DBNoticeUtil::setInsertDeviceFlag);
}

bool DBManager::deleteDevice(int did)
{
    return noticeWrite(deviceTable.deleteItem(database(), did), &DBNoticeUtil::setDeleteDeviceFlag);
}

bool DBManager::writeDeviceData(PTZDevice &device)
{
    return noticeWrite(deviceTable.updateOrInsert(database(), device), &DBNoticeUtil::setUpdateDeviceFlag);
}

bool DBManager::queryAllDevice(DeviceList &out)
{
    return deviceTable.queryAll(database(), out);
}

// ---- deviceGroup and deviceOrder ----

bool DBManager::createGroup(PTZGroup &group)
{
    return noticeWrite(groupTable.insertItem(database(), group), &DBNoticeUtil::setInsertGroupFlag);
}

bool DBManager::deleteGroup(int gid)
{
    return noticeWrite(groupTable.deleteItem(database(), gid), &DBNoticeUtil::setDeleteGroupFlag);
}

bool DBManager::writeGroupData(PTZGroup &group)
{
    return noticeWrite(groupTable.updateOrInsert(database(), group), &DBNoticeUtil::setUpdateGroupFlag);
}

bool DBManager::queryAllGroup(QList<PTZGroup> &out)
{
    return groupTable.queryAll(database(), out);
}

DeviceList DBManager::queryGroupDevices(int gid)
{
    const QSqlDatabase connection = database();
    PTZGroup group;
    DeviceList devices;
    if (groupTable.queryByGid(connection, gid, group) == RowLookup::Found)
        deviceTable.queryByDidList(connection, group.ownCamera, devices);
    return devices;
}

// Order rows bypass noticeWrite(), here and in the two writes below, so changing them sets no
// change flag.
bool DBManager::createOrder(const PTZOrder &order)
{
    return orderTable.insertItem(database(), order);
}

bool DBManager::deleteOrder(int gid, int did)
{
    return orderTable.deleteItem(database(), gid, did);
}

bool DBManager::writeOrderData(const PTZOrder &order)
{
    return orderTable.updateItem(database(), order);
}

bool DBManager::queryAllOrder(QList<PTZOrder> &out)
{
    return orderTable.queryAll(database(), out);
}

// The three small tables keyed by uid: NDI groups, recording-file settings and
// preset cruises.

namespace {
// The tables' names are constants: the SQL that names them joins nothing
// from elsewhere.
const QString NDIGroupTable = QStringLiteral("NDIGroupInfo");
const QString RecordingFileTable = QStringLiteral("RecordingFile");
const QString PresetCruiseTable = QStringLiteral("PresetCruise");

QString opName(const char *operation)
{
    return QStringLiteral("DBManager::") + QLatin1String(operation);
}

// text is a pattern in which %1 stands for the table's name, so "Query %1 failed" becomes "Query
// RecordingFile failed". The overload without a table, further down, prints its text as it is.
void logSqlError(const char *operation, const QString &table, const char *text)
{
    appLog(2,
           QStringLiteral("%1 ; sqlErrLog, %2").arg(opName(operation), QString::fromLatin1(text).arg(table)));
}
} // namespace

// The public group is inserted only when the table was created just now; a later start finds the
// table and leaves the user's rows alone.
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
    publicGroup.name = NdiGroupRules::publicName();
    publicGroup.remark = NdiGroupRules::publicRemark();
    // Goes through the ordinary insert, which asks database() for the connection. On the owner
    // thread that is the main one, the same that created the table.
    createNDIGroupInfoItem(publicGroup);
}

void DBManager::createRecordingFileTable()
{
    if (tableExists(RecordingFileTable))
        return;
    QSqlQuery query(db);
    query.exec(QStringLiteral("CREATE TABLE %1 ( uid INTEGER PRIMARY KEY AUTOINCREMENT,did INTEGER,allocate "
                              "INTEGER,enable INTEGER)")
                   .arg(RecordingFileTable));
}

void DBManager::createPresetCruiseTable()
{
    if (tableExists(PresetCruiseTable))
        return;
    QSqlQuery query(db);
    query.exec(
        QStringLiteral(
            "CREATE TABLE %1 ( uid INTEGER PRIMARY KEY AUTOINCREMENT,did INTEGER,enable INTEGER,cruise TEXT)")
            .arg(PresetCruiseTable));
}

// Shared insert for the tables keyed by uid. insertText has %1 for the table and a ? for each
// value, and bind must add the values in that order. uid is set only on success, so after a
// failure the caller's record keeps its old key.
int DBManager::createUidRow(const QString &table, const char *operation, const QString &insertText,
                            const std::function<void(QSqlQuery &)> &bind, int &uid)
{
    QSqlQuery query(database());
    if (!query.prepare(insertText.arg(table))) {
        logSqlError(operation, table, "Prepare %1 insert failed");
        return DB_ERR_SQL;
    }
    bind(query);
    if (!query.exec()) {
        logSqlError(operation, table, "Execute insert %1 failed");
        return DB_ERR_SQL;
    }
    uid = query.lastInsertId().toInt();
    return DB_OK;
}

// Shared update for the tables keyed by uid. It selects the row first, because an UPDATE that
// matches nothing counts as success in SQL, while callers are to get DB_ERR_NOT_EXIST for a row
// that is gone.
int DBManager::writeUidRow(const QString &table, const char *operation, int uid, const QString &updateText,
                           const std::function<void(QSqlQuery &)> &bind)
{
    QSqlQuery query(database());
    const bool prepared = query.prepare(QStringLiteral("SELECT * FROM %1 WHERE uid = ?").arg(table));
    query.addBindValue(uid);
    if (!prepared || !query.exec()) {
        logSqlError(operation, table, "Query %1 exist failed");
        return DB_ERR_SQL;
    }
    if (!query.next()) {
        // No row and a failed read both make next() false; only a read without an error proves
        // that the row does not exist.
        if (query.lastError().isValid()) {
            logSqlError(operation, table, "Query %1 exist failed");
            return DB_ERR_SQL;
        }
        logSqlError(operation, table, "%1 does not exist in db");
        return DB_ERR_NOT_EXIST;
    }
    // Ends the select, so no read statement is still active on the connection when the update
    // runs.
    query.finish();
    QSqlQuery update(database());
    if (!update.prepare(updateText.arg(table))) {
        logSqlError(operation, table, "Prepare update %1 failed");
        return DB_ERR_SQL;
    }
    bind(update);
    // updateText must have its uid placeholder last: bind adds the column values first, and this
    // one follows them.
    update.addBindValue(uid);
    if (!update.exec()) {
        logSqlError(operation, table, "Update %1 info failed");
        return DB_ERR_SQL;
    }
    return DB_OK;
}

// DB_OK also when no row had this uid, as a DELETE without a match succeeds. With logFailure false
// an error shows only in the result.
int DBManager::deleteUidRow(const QString &table, const char *operation, int uid, bool logFailure)
{
    QSqlQuery query(database());
    const bool prepared = query.prepare(QStringLiteral("DELETE FROM %1 WHERE uid = ?").arg(table));
    query.addBindValue(uid);
    if (prepared && query.exec())
        return DB_OK;
    if (logFailure)
        appLog(2, QStringLiteral("%1 ; sqlErrLog, delete uid = %3 from %2 failed")
                      .arg(opName(operation), table)
                      .arg(uid));
    return DB_ERR_SQL;
}

// Reads a whole table row by row through readRow. The callback may already have seen rows when the
// result turns out false, so callers gather them in a list of their own and pass them on only
// after true.
bool DBManager::selectAll(const QString &table, const char *operation, bool logFailure,
                          const std::function<void(const QSqlQuery &)> &readRow)
{
    QSqlQuery query(database());
    bool ok = query.exec(QStringLiteral("SELECT * FROM %1").arg(table));
    if (ok) {
        while (query.next())
            readRow(query);
        // The loop also ends when a step fails, so the error is looked at once more before the
        // rows count as complete.
        ok = !query.lastError().isValid();
    }
    if (!ok && logFailure)
        logSqlError(operation, table, "Query %1 failed");
    return ok;
}

// ---- NDIGroupInfo ----

int DBManager::createNDIGroupInfoItem(NDIGroupInfo &info)
{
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
    // Checked before any SQL runs, so a group cannot lose its name through an update. The uid is
    // not tested here; an unknown one gives DB_ERR_NOT_EXIST from writeUidRow().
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
    return deleteUidRow(NDIGroupTable, "deleteNDIGroupInfo", info.uid, false);
}

// Appends to out and does not clear it, so a caller that reloads into the same list must empty it
// first. After a failure, reported as -1, out is as it was.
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
    out.append(rows);
    return 0;
}

// ---- RecordingFile ----

int DBManager::createOneRecordingFileInfo(RecordingFileInfo &info)
{
    return createUidRow(
        RecordingFileTable, "createOneRecordingFileInfo",
        QStringLiteral("INSERT INTO %1 (did, allocate, enable) VALUES (?, ?, ?)"),
        [&info](QSqlQuery &query) {
            query.addBindValue(info.did);
            query.addBindValue(info.allocate);
            query.addBindValue(info.enable);
        },
        info.uid);
}

// did is not among the updated columns, so an entry stays with the device it was created for.
int DBManager::writeRecordingFileInfo(const RecordingFileInfo &info)
{
    return writeUidRow(RecordingFileTable, "writeRecordingFileInfo", info.uid,
                       QStringLiteral("UPDATE %1 SET allocate = ?, enable = ? WHERE uid = ? collate NOCASE"),
                       [&info](QSqlQuery &query) {
                           query.addBindValue(info.allocate);
                           query.addBindValue(info.enable);
                       });
}

int DBManager::deleteRecordingFileInfo(const RecordingFileInfo &info)
{
    return deleteUidRow(RecordingFileTable, "deleteRecordingFileInfo", info.uid, true);
}

int DBManager::queryAllRecordingFileInfo(QList<RecordingFileInfo> &out)
{
    QList<RecordingFileInfo> rows;
    // Columns are read by position, in the order of the CREATE statement: uid, did, allocate,
    // enable.
    const bool ok =
        selectAll(RecordingFileTable, "queryAllRecordingFileInfo", true, [&rows](const QSqlQuery &query) {
            RecordingFileInfo info;
            info.uid = query.value(0).toInt();
            info.did = query.value(1).toInt();
            info.allocate = query.value(2).toInt();
            // Any stored value but 0 reads as 1, so callers can compare with 1.
            info.enable = query.value(3).toInt() != 0 ? 1 : 0;
            // The table has no column for the frame rate, so each loaded entry starts with -1.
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
        PresetCruiseTable, "createOnePresetCruiseInfo",
        QStringLiteral("INSERT INTO %1 (did, cruise, enable) VALUES (?, ?, ?)"),
        [&info](QSqlQuery &query) {
            query.addBindValue(info.did);
            // The list is kept in one text column: "1", "4" and "7" become "1#4#7". An entry must
            // therefore not contain '#' itself.
            query.addBindValue(info.cruise.join(QLatin1Char('#')));
            query.addBindValue(info.enable ? 1 : 0);
        },
        info.uid);
}

int DBManager::writePresetCruiseInfo(const PresetCruiseInfo &info)
{
    // Like the recording settings, this leaves did as it was and replaces the whole list and the
    // switch.
    return writeUidRow(PresetCruiseTable, "writePresetCruiseInfo", info.uid,
                       QStringLiteral("UPDATE %1 SET cruise = ?, enable = ? WHERE uid = ? collate NOCASE"),
                       [&info](QSqlQuery &query) {
                           query.addBindValue(info.cruise.join(QLatin1Char('#')));
                           query.addBindValue(info.enable ? 1 : 0);
                       });
}

int DBManager::deletePresetCruiseInfo(const PresetCruiseInfo &info)
{
    return deleteUidRow(PresetCruiseTable, "deletePresetCruiseInfo", info.uid, true);
}

int DBManager::queryAllPresetCruiseInfo(QList<PresetCruiseInfo> &out)
{
    QList<PresetCruiseInfo> rows;
    // The table's column order counts here, not that of the insert: enable is at 2 and cruise at
    // 3, although the INSERT names cruise first.
    const bool ok =
        selectAll(PresetCruiseTable, "queryAllPresetCruiseInfo", true, [&rows](const QSqlQuery &query) {
            PresetCruiseInfo info;
            info.uid = query.value(0).toInt();
            info.did = query.value(1).toInt();
            info.enable = query.value(2).toInt() != 0;
            info.cruise = DBManagerPrivate::splitStored(query.value(3).toString(), QLatin1Char('#'));
            rows.append(info);
        });
    if (!ok)
        return -1;
    out.append(rows);
    return 0;
}

// Schedules and notification rules, each a main row plus map rows naming its
// devices or groups. A row and its map rows are written in one transaction.

namespace {
// queryAllSchedule() reads these columns by position, from sid at 0 to isReboot at 15, so a column
// added in between would shift the ones after it.
const char *const ScheduleCreateText =
    "CREATE TABLE Schedule ( sid INTEGER PRIMARY KEY AUTOINCREMENT,onTime TEXT,offTime TEXT,rebootTime "
    "TEXT,isEnable INTEGER,isMon INTEGER,isTue INTEGER,isWed INTEGER,isThu INTEGER,isFri INTEGER,isSat "
    "INTEGER,isSun INTEGER, scheduleObject INTEGER, isPowerOn INTEGER, isPowerOff INTEGER, isReboot INTEGER "
    ")";
const char *const ScheduleGroupMapCreateText =
    "CREATE TABLE ScheduleGroupMap (key INTEGER PRIMARY KEY AUTOINCREMENT,sid INTEGER REFERENCES Schedule "
    "(sid),gid INTEGER REFERENCES deviceGroup (gid))";
const char *const ScheduleDeviceMapCreateText =
    "CREATE TABLE ScheduleDeviceMap (key INTEGER PRIMARY KEY AUTOINCREMENT,sid INTEGER REFERENCES Schedule "
    "(sid),did INTEGER REFERENCES Device (did))";
const char *const SysNotiCreateText =
    "CREATE TABLE SystemNotification ( sid INTEGER PRIMARY KEY AUTOINCREMENT,isEnable INTEGER,notifyEnum "
    "INTEGER, isEventNotify INTEGER, isFirmwareNotify INTEGER, EMail TEXT )";
const char *const SysNotiGroupMapCreateText =
    "CREATE TABLE SysNotiGroupMap (key INTEGER PRIMARY KEY AUTOINCREMENT,sid INTEGER REFERENCES "
    "SystemNotification (sid),gid INTEGER REFERENCES deviceGroup (gid))";
const char *const SysNotiDeviceMapCreateText =
    "CREATE TABLE SysNotiDeviceMap (key INTEGER PRIMARY KEY AUTOINCREMENT,sid INTEGER REFERENCES "
    "SystemNotification (sid),did INTEGER REFERENCES Device (did))";

void logSqlError(const char *operation, const char *text)
{
    appLog(2, QStringLiteral("%1 ; sqlErrLog, %2").arg(opName(operation), QLatin1String(text)));
}

// Binds 15 values in the order shared by the insert and the update: three times, eight flags from
// isEnable to isSun, the object kind, then three power flags. The update adds sid as the
// sixteenth. Changing a column means changing both statements and this order together.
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

void bindSysNoti(QSqlQuery &query, const BraxelNotification &rule)
{
    query.addBindValue(rule.isEnable ? 1 : 0);
    query.addBindValue(rule.notifyEnum);
    query.addBindValue(rule.isEventNotify ? 1 : 0);
    query.addBindValue(rule.isFirmwareNotify ? 1 : 0);
    // The addresses share one column, joined with ';', and queryAllSysNoti() splits them at the
    // same character.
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

// The tables, statements and log texts that let the link helpers below serve schedules and
// notification rules with the same code. Built once at the first call and then shared; the values
// are given by position, so their order must match the members of DBLinkFamily.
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

// Each table is checked on its own, so a database that has the main table but lacks a map table
// gets just the one it needs.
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

// Ends the level its caller began: commits on DB_OK, otherwise rolls back and returns the first
// error, not the result of the rollback. A commit that fails turns DB_OK into DB_ERR_SQL, so
// callers must return this value and not their own.
int DBManager::finishTransaction(int result)
{
    if (result != DB_OK) {
        rollbackTransaction();
        return result;
    }
    return commitTransaction() ? DB_OK : DB_ERR_SQL;
}

// Links one device or group to the row sid; groups picks both the table and the name of its id
// column. It opens no transaction, as a single INSERT is complete or absent by itself, and it does
// not look for an equal row, so calling it twice stores the link twice.
int DBManager::insertMapRow(const DBLinkFamily &family, const char *operation, bool groups, int id, int sid)
{
    QSqlQuery query(database());
    const QString text = QStringLiteral("INSERT INTO %1 (sid, %2) VALUES (?, ?)")
                             .arg(groups ? family.groupMap : family.deviceMap,
                                  groups ? QStringLiteral("gid") : QStringLiteral("did"));
    if (!query.prepare(text)) {
        logSqlError(operation, "Prepare GroupsSchedule insert failed");
        return DB_ERR_SQL;
    }
    query.addBindValue(sid);
    query.addBindValue(id);
    if (!query.exec()) {
        logSqlError(operation, "Execute insert failed");
        return DB_ERR_SQL;
    }
    return DB_OK;
}

// Adds one map row per id, for devices or for groups according to object. For other kinds nothing
// is written and ids is ignored. It stops at the first failure and leaves the rows already added
// to the caller's transaction, which must then roll back.
int DBManager::createMaps(const DBLinkFamily &family, const char *operation, int object, int sid,
                          const QList<int> &ids)
{
    if (!objectUsesGroups(object) && !objectUsesDevices(object))
        return DB_OK;
    for (const int id : ids) {
        const int result = insertMapRow(family, operation, objectUsesGroups(object), id, sid);
        if (result != DB_OK)
            return result;
    }
    return DB_OK;
}

// Inserts a main row and its map rows as one unit: if a map row fails, the main row goes too. The
// main row comes first because the map rows need the sid it gets.
int DBManager::createLink(const DBLinkFamily &family, const char *operation, int object,
                          const QList<int> &ids, const std::function<void(QSqlQuery &)> &bindRow, int &sid)
{
    if (!beginTransaction())
        return DB_ERR_SQL;
    int newSid = 0;
    int result = DB_OK;
    {
        // The extra braces destroy the query before the transaction ends, so no statement of its
        // own is left open at COMMIT.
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
                newSid = query.lastInsertId().toInt();
            }
        }
    }
    if (result == DB_OK)
        result = createMaps(family, operation, object, newSid, ids);
    result = finishTransaction(result);
    // Handed out only after the commit, so a caller never holds the number of a row that was
    // rolled back.
    if (result == DB_OK)
        sid = newSid;
    return result;
}

// Updates only the main row and leaves the map rows alone. As in writeUidRow(), a select comes
// first so that a missing row is reported and not taken for a successful update.
int DBManager::writeMainRow(const DBLinkFamily &family, const char *operation, int sid,
                            const std::function<void(QSqlQuery &)> &bindRow)
{
    // SQLite numbers the rows of these tables from 1, so 0 marks a record that was not stored yet.
    if (sid == 0) {
        logSqlError(operation, family.invalidText);
        return DB_ERR_INVALID_PARAM;
    }
    QSqlQuery query(database());
    const bool prepared =
        query.prepare(QStringLiteral("SELECT * FROM %1 WHERE sid = ? collate NOCASE").arg(family.mainTable));
    query.addBindValue(sid);
    if (!prepared || !query.exec()) {
        logSqlError(operation, family.queryExistText);
        return DB_ERR_SQL;
    }
    if (!query.next()) {
        if (query.lastError().isValid()) {
            logSqlError(operation, family.queryExistText);
            return DB_ERR_SQL;
        }
        logSqlError(operation, family.notExistText);
        return DB_ERR_NOT_EXIST;
    }
    query.finish();
    QSqlQuery update(database());
    if (!update.prepare(family.updateText)) {
        logSqlError(operation, family.prepareUpdateText);
        return DB_ERR_SQL;
    }
    bindRow(update);
    update.addBindValue(sid);
    if (!update.exec()) {
        logSqlError(operation, family.updateFailedText);
        return DB_ERR_SQL;
    }
    return DB_OK;
}

// Replaces the links of a row instead of comparing old with new. If sid 4 had devices 1 and 2 and
// ids is 2 and 5, both old map rows go and new ones for 2 and 5 are added. The main row is written
// last; if it does not exist, the rollback brings the old map rows back.
int DBManager::modifyLink(const DBLinkFamily &family, const char *operation, int object, int sid,
                          const QList<int> &ids, const std::function<void(QSqlQuery &)> &bindRow)
{
    if (!beginTransaction())
        return DB_ERR_SQL;
    // deleteMaps() opens a level of its own, which is a savepoint here. Its commit only releases
    // that savepoint, so the removal is still undone if a later step fails.
    int result = deleteMaps(family, sid);
    if (result == DB_OK)
        result = createMaps(family, operation, object, sid, ids);
    if (result == DB_OK)
        result = writeMainRow(family, operation, sid, bindRow);
    return finishTransaction(result);
}

// Deletes the rows whose column equals id; no match is still DB_OK. table and column become part
// of the SQL text, so they must be constants of the program, while id is bound as a value.
// Failures are not logged here.
int DBManager::deleteMapRowsById(const QString &table, const char *column, int id)
{
    QSqlQuery query(database());
    if (!query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, QLatin1String(column))))
        return DB_ERR_SQL;
    query.addBindValue(id);
    return query.exec() ? DB_OK : DB_ERR_SQL;
}

// Clears both map tables whatever the row's present kind, so links left from an earlier kind go as
// well: a schedule switched from devices to groups keeps no device rows.
int DBManager::deleteMaps(const DBLinkFamily &family, int sid)
{
    if (!beginTransaction())
        return DB_ERR_SQL;
    int result = deleteMapRowsById(family.deviceMap, "sid", sid);
    if (result == DB_OK)
        result = deleteMapRowsById(family.groupMap, "sid", sid);
    return finishTransaction(result);
}

// Removes the main row and its links in one transaction, so no map row is left naming a sid that
// is gone. Deleting a sid that does not exist also gives DB_OK.
int DBManager::deleteLink(const DBLinkFamily &family, int sid)
{
    if (!beginTransaction())
        return DB_ERR_SQL;
    int result = deleteMapRowsById(family.mainTable, "sid", sid);
    if (result == DB_OK)
        result = deleteMaps(family, sid);
    return finishTransaction(result);
}

// Gathers a map table into lists of ids per sid. The rows (1, 4), (1, 7) and (2, 3) give 1 with 4
// and 7, and 2 with 3; the ORDER BY puts the ids of one query in ascending order, and equal rows
// stay double.
int DBManager::queryMap(const QString &table, const char *column, const QString &logText, ScheduleMap &out)
{
    QSqlQuery query(database());
    const QString text = QStringLiteral("SELECT *     FROM %1           ORDER by %1.sid ASC , %1.%2 ASC")
                             .arg(table, QLatin1String(column));
    // Starts from what out already holds and adds to it, so a caller that reloads must pass an
    // empty map. Working on a copy keeps out unchanged if the read fails part-way.
    ScheduleMap rows = out;
    bool ok = query.exec(text);
    if (ok) {
        while (query.next()) {
            // Read by name, since the map tables have a key column in front and the id column is
            // called did in one and gid in the other.
            const int sid = query.value(QStringLiteral("sid")).toInt();
            rows[sid].append(query.value(QLatin1String(column)).toInt());
        }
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
    // The lambda holds schedule by reference and runs before createLink() returns. schedule.sid is
    // passed as the output, so the caller's object gets its new key only on success.
    return createLink(
        scheduleFamily(), "createScheduleLink", schedule.scheduleObject, ids,
        [&schedule](QSqlQuery &query) { bindSchedule(query, schedule); }, schedule.sid);
}

// Adds links to a schedule that is already stored and keeps those it has; modifyScheduleLink() is
// the one that replaces them. The transaction makes the ids go in together or not at all.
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

// Leaves the map rows as they are, so it fits changes of times and flags. A changed scheduleObject
// or list of devices needs modifyScheduleLink().
int DBManager::writeScheduleData(const BraxelSchedule &schedule)
{
    return writeMainRow(scheduleFamily(), "writeScheduleData", schedule.sid,
                        [&schedule](QSqlQuery &query) { bindSchedule(query, schedule); });
}

int DBManager::deleteSchedule(const BraxelSchedule &schedule)
{
    return deleteLink(scheduleFamily(), schedule.sid);
}

int DBManager::deleteScheduleMaps(const BraxelSchedule &schedule)
{
    return deleteMaps(scheduleFamily(), schedule.sid);
}

// Takes one device out of the schedules that name it, for instance when the device is deleted. The
// schedules themselves stay, even if their last link went.
int DBManager::deleteScheduleDeviceMapByDid(int did)
{
    return deleteMapRowsById(scheduleFamily().deviceMap, "did", did);
}

int DBManager::deleteScheduleGroupMapByGid(int gid)
{
    return deleteMapRowsById(scheduleFamily().groupMap, "gid", gid);
}

// Loads the main rows only, in the order of their keys; the links come from the two map queries
// below and are matched by sid. Rows are appended to out, and only after the read ended without an
// error.
int DBManager::queryAllSchedule(QList<BraxelSchedule> &out)
{
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("SELECT * FROM Schedule ORDER BY sid ASC")))
        return -1;
    QList<BraxelSchedule> rows;
    while (query.next()) {
        BraxelSchedule schedule;
        schedule.sid = query.value(0).toInt();
        schedule.onTime = query.value(1).toString();
        schedule.offTime = query.value(2).toString();
        schedule.rebootTime = query.value(3).toString();
        // The order of the pointers is that of columns 4 to 11, so flags[0] is isEnable from
        // column 4 and flags[7] is isSun from column 11.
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

// Devices only; schedules linked to groups are found in queryScheduleGroupMap(). A schedule
// without device rows has no entry added to out, so callers must expect absent keys.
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
    // notifyEnum plays the part that scheduleObject has for schedules: it decides whether ids are
    // devices, groups or ignored.
    return createLink(
        sysNotiFamily(), "createSysNotiLink", rule.notifyEnum, ids,
        [&rule](QSqlQuery &query) { bindSysNoti(query, rule); }, rule.sid);
}

// As with schedules, this adds to the links already stored, and either the whole list goes in or
// none of it.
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
    // The old links are dropped and ids stored in their place, so ids must be the complete list
    // and not just the additions.
    return modifyLink(sysNotiFamily(), "modifySysNotiLink", rule.notifyEnum, rule.sid, ids,
                      [&rule](QSqlQuery &query) { bindSysNoti(query, rule); });
}

// Writes the rule's own columns only. A rule with sid 0 is refused with DB_ERR_INVALID_PARAM
// before any SQL runs.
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

// Takes a group out of the rules that name it; the rules themselves remain.
int DBManager::deleteSysNotiGroupMapByGid(int gid)
{
    return deleteMapRowsById(sysNotiFamily().groupMap, "gid", gid);
}

// Follows the same contract as queryAllSchedule(): -1 on failure with out unchanged, otherwise the
// rows are appended in sid order without their links.
int DBManager::queryAllSysNoti(QList<BraxelNotification> &out)
{
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("SELECT * FROM SystemNotification ORDER BY sid ASC")))
        return -1;
    QList<BraxelNotification> rows;
    while (query.next()) {
        BraxelNotification rule;
        rule.sid = query.value(0).toInt();
        rule.isEnable = query.value(1).toInt() != 0;
        rule.notifyEnum = query.value(2).toInt();
        rule.isEventNotify = query.value(3).toInt() != 0;
        rule.isFirmwareNotify = query.value(4).toInt() != 0;
        // Undoes the join of bindSysNoti(), so both must keep the same separator.
        rule.EMail = DBManagerPrivate::splitStored(query.value(5).toString(), QLatin1Char(';'));
        rows.append(rule);
    }
    if (query.lastError().isValid())
        return -1;
    out.append(rows);
    return 0;
}

// Adds to out by the rule's sid. Schedules number their rows separately, so one map must not
// collect both: sid 3 can exist in each.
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
