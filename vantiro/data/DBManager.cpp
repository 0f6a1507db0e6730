#include "DBManager.h"

#include "AccountPassword.h"
#include "AppLog.h"
#include "DBManagerPrivate.h"
#include "DBNoticeUtil.h"
#include "TemplateUtil.h"
#include "Util.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>

namespace {
std::atomic<int> managerSerial{0};

// The folder and the file hold camera passwords: only the user may enter or read them.
constexpr QFile::Permissions FolderPermissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions FilePermissions = QFile::ReadOwner | QFile::WriteOwner;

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
    Q_UNUSED(owner);
}
} // namespace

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

QString DBManager::databaseFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Vantiro/dbManagement/");
}

QString DBManager::databaseFilePath()
{
    return databaseFolder() + QStringLiteral("VantiroDB.db");
}

void DBManager::openDatabase()
{
    assertOwnerThread(ownerThread);
    const QString folder = databaseFolder();
    if (!QDir(folder).exists())
        QDir::root().mkpath(QDir(folder).absolutePath());
    QFile::setPermissions(folder, FolderPermissions);

    const QString file = databaseFilePath();
    if (!QFile::exists(file)) {
        // Created here, private, so SQLite's own files inherit the permissions.
        QFile create(file);
        if (create.open(QIODevice::WriteOnly))
            create.close();
    }
    QFile::setPermissions(file, FilePermissions);

    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(QSqlDatabase::defaultConnection));
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs.load()));
    QString probeError;
    if (db.open() && readableDatabase(db, probeError)) {
        configureConnection(db);
        connName = db.connectionName();
        ownerState->name = connName;
        ownerState->appliedBusyTimeout = busyTimeoutMs;
        openError.clear();
    } else {
        openError = probeError.isEmpty() ? db.lastError().text() : probeError;
        if (openError.trimmed().isEmpty())
            openError = QStringLiteral("unknown error");
        db.close();
        appLog(2, QStringLiteral(
                      "DBManager::openDatabase ; sqlErrLog, Open database failed, file=[%1] error=[%2]")
                      .arg(file, openError));
    }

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

bool DBManager::isOpen() const
{
    return !connName.isEmpty() && db.isOpen();
}

QString DBManager::openErrorText() const
{
    return openError;
}

void DBManager::setBusyTimeout(int ms)
{
    busyTimeoutMs = qMax(0, ms);
}

int DBManager::busyTimeout() const
{
    return busyTimeoutMs;
}

DBManager::ConnectionState &DBManager::stateForThisThread()
{
    QThread *thread = QThread::currentThread();
    if (thread == ownerThread)
        return *ownerState;

    QMutexLocker lock(&registry->mutex);
    if (ConnectionState *state = registry->states.value(thread))
        return *state;
    auto *state = new ConnectionState;
    state->name = QStringLiteral("VantiroDB-%1-thread-%2").arg(instanceSerial).arg(quintptr(thread), 0, 16);
    registry->states.insert(thread, state);
    // Closed on the thread that used it, when that thread ends.
    const std::weak_ptr<Registry> weakRegistry = registry;
    const QString name = state->name;
    state->finishedHook = QObject::connect(
        thread, &QThread::finished, thread,
        [weakRegistry, thread, name]() {
            {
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
    lock.unlock();
    openThreadConnection(*state);
    return *state;
}

QSqlDatabase DBManager::openThreadConnection(ConnectionState &state)
{
    QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), state.name);
    connection.setDatabaseName(databaseFilePath());
    connection.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs.load()));
    if (connection.open())
        configureConnection(connection);
    else
        appLog(2,
               QStringLiteral("DBManager::openThreadConnection ; sqlErrLog, Open connection [%1] failed: %2")
                   .arg(state.name, connection.lastError().text()));
    state.appliedBusyTimeout = busyTimeoutMs;
    return connection;
}

QSqlDatabase DBManager::database()
{
    ConnectionState &state = stateForThisThread();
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

bool DBManager::beginTransaction()
{
    ConnectionState &state = stateForThisThread();
    if (state.depth == 0) {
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
    ++state.depth;
    return true;
}

bool DBManager::commitTransaction()
{
    ConnectionState &state = stateForThisThread();
    if (state.depth == 0) {
        appLog(3, "DBManager::commitTransaction ; no transaction open");
        return false;
    }
    if (state.depth > 1) {
        const QString savepoint = QStringLiteral("vantiro_sp%1").arg(state.depth - 1);
        --state.depth;
        if (execTransactionStatement(QStringLiteral("RELEASE ") + savepoint))
            return true;
        execTransactionStatement(QStringLiteral("ROLLBACK TO ") + savepoint);
        execTransactionStatement(QStringLiteral("RELEASE ") + savepoint);
        return false;
    }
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
    if (noticeUtil)
        noticeUtil->noticeAllChanges(publishSwitch);
    publishSwitch = false;
    return true;
}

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

bool DBManager::noticeWrite(bool ok, void (DBNoticeUtil::*setFlag)(bool))
{
    if (!ok || !noticeUtil)
        return ok;
    (noticeUtil->*setFlag)(true);
    noticeUtil->noticeAllChanges(publishSwitch);
    publishSwitch = false;
    return ok;
}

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

DeviceList DBManager::queryAccountDevices(int aid)
{
    const QSqlDatabase connection = database();
    PTZAccount account;
    DeviceList devices;
    if (accountTable.queryByAid(connection, aid, account) != RowLookup::Found)
        return devices;
    const QString groupCameras = groupTable.collectOwnCamera(connection, account.ownGroup);
    const QString ids = Util::mergeLists(groupCameras, account.ownCamera, QStringLiteral(","),
                                         QStringLiteral(","), QStringLiteral(","));
    deviceTable.queryByDidList(connection, ids, devices);
    return devices;
}

QList<PTZGroup> DBManager::queryAccountGroups(int aid)
{
    const QSqlDatabase connection = database();
    PTZAccount account;
    QList<PTZGroup> groups;
    if (accountTable.queryByAid(connection, aid, account) == RowLookup::Found)
        groupTable.queryByGidList(connection, account.ownGroup, groups);
    return groups;
}

bool DBManager::verifyAccountPassword(PTZAccount &account, const QString &typedPassword)
{
    const QSqlDatabase connection = database();
    PTZAccount stored;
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
        if (accountTable.updatePassword(connection, account.aid, hashed)) {
            account.password = hashed;
            appLog(4, QStringLiteral(
                          "DBManager::verifyAccountPassword ; password of account [%1] now stored hashed")
                          .arg(account.userName));
        } else {
            appLog(2,
                   QStringLiteral("DBManager::verifyAccountPassword ; sqlErrLog, Upgrade password of account "
                                  "[%1] failed")
                       .arg(account.userName));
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
