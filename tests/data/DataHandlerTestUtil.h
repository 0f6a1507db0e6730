#pragma once

// Shared fixture of the data-model tests: a fresh database file, a manager and a
// data model over it (deleted in the right order), rows with chosen ids written
// straight into the file, and the file's own change counter.
#include "AccountPassword.h"
#include "DataHandler.h"
#include "DataTestUtil.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <memory>

namespace DataHandlerTest {

using namespace DataTest;

struct Fixture
{
    ManagerPtr manager;
    std::unique_ptr<DataHandler> handler;
    QTemporaryDir seededDir;

    // A new, empty database (apart from the default account) and a model that
    // has not loaded yet. Short waits keep failing writes fast.
    void reset(int busyTimeoutMs = 100)
    {
        handler.reset();
        manager.reset();
        removeDatabaseFiles();
        manager = openManager(busyTimeoutMs);
        handler.reset(new DataHandler);
        handler->setWriteLockTimeout(50);
    }
    // Like reset(), with rows seeded by `seed`: the seeded file is made once and
    // copied in for every later test, which is much quicker than making it anew.
    template<typename Seed> void resetSeeded(Seed seed, int busyTimeoutMs = 100)
    {
        handler.reset();
        manager.reset();
        // Private to this run, so no other test program's or earlier run's file is used.
        const QString seeded = seededDir.filePath(QStringLiteral("seeded-template.db"));
        removeDatabaseFiles();
        if (!QFile::exists(seeded)) {
            manager = openManager(busyTimeoutMs);
            seed();
            manager.reset();
            QFile::copy(DBManager::databaseFilePath(), seeded);
        } else {
            QDir().mkpath(DBManager::databaseFolder());
            QFile::copy(seeded, DBManager::databaseFilePath());
        }
        manager = openManager(busyTimeoutMs);
        handler.reset(new DataHandler);
        handler->setWriteLockTimeout(50);
    }
    void load() { handler->initData(manager.get()); }
    ~Fixture()
    {
        handler.reset();
        manager.reset();
    }
};

inline void initApplicationForModel()
{
    initApplication();
    AccountPassword::setIterations(1000);
}

// A second connection that writes the seed rows in one transaction (one sync
// instead of one per row), committed when it goes.
class SeedConnection : public RawConnection
{
public:
    SeedConnection() : RawConnection(QStringLiteral("seed")) { exec(QStringLiteral("BEGIN")); }
    ~SeedConnection() { exec(QStringLiteral("COMMIT")); }
};

// Rows with chosen ids, written through a second connection.
inline bool insertDevice(RawConnection &raw, int did, const QString &inGroup = QString())
{
    QSqlQuery query(raw.db());
    query.prepare(
        QStringLiteral("INSERT INTO Device (did, cameraName, cameraIP, inGroup) VALUES (?, ?, ?, ?)"));
    query.addBindValue(did);
    query.addBindValue(QStringLiteral("cam%1").arg(did));
    query.addBindValue(QStringLiteral("10.0.%1.%2").arg(did / 200).arg(did % 200 + 1));
    query.addBindValue(inGroup);
    return query.exec();
}

inline bool insertGroup(RawConnection &raw, int gid, const QString &ownCamera, int gOrder = 0)
{
    QSqlQuery query(raw.db());
    query.prepare(
        QStringLiteral("INSERT INTO deviceGroup (gid, groupName, ownCamera, gOrder) VALUES (?, ?, ?, ?)"));
    query.addBindValue(gid);
    query.addBindValue(QStringLiteral("group%1").arg(gid));
    query.addBindValue(ownCamera);
    query.addBindValue(gOrder);
    return query.exec();
}

inline bool insertOrder(RawConnection &raw, int gid, int did, int dOrder)
{
    return raw.exec(QStringLiteral("INSERT INTO deviceOrder (gid, did, dOrder) VALUES (%1, %2, %3)")
                        .arg(gid)
                        .arg(did)
                        .arg(dOrder));
}

inline bool insertAccount(RawConnection &raw, int aid, int type, const QString &ownGroup,
                          const QString &ownCamera)
{
    QSqlQuery query(raw.db());
    query.prepare(
        QStringLiteral("INSERT INTO Account (aid, userName, password, email, type, ownGroup, ownCamera) "
                       "VALUES (?, ?, '', '', ?, ?, ?)"));
    query.addBindValue(aid);
    query.addBindValue(QStringLiteral("user%1").arg(aid));
    query.addBindValue(type);
    query.addBindValue(ownGroup);
    query.addBindValue(ownCamera);
    return query.exec();
}

// "gid,did,dOrder" of every deviceOrder row, sorted.
inline QStringList fileOrders(RawConnection &raw)
{
    QStringList rows;
    QSqlQuery query(raw.db());
    query.exec(QStringLiteral("SELECT gid, did, dOrder FROM deviceOrder"));
    while (query.next())
        rows << QStringLiteral("%1,%2,%3")
                    .arg(query.value(0).toInt())
                    .arg(query.value(1).toInt())
                    .arg(query.value(2).toInt());
    rows.sort();
    return rows;
}

inline QStringList memoryOrders(const QList<PTZOrder> &orders)
{
    QStringList rows;
    for (const PTZOrder &order : orders)
        rows << QStringLiteral("%1,%2,%3").arg(order.gid).arg(order.did).arg(order.dOrder);
    rows.sort();
    return rows;
}

inline QList<int> dids(const DeviceList &devices)
{
    QList<int> ids;
    for (const PTZDevice &device : devices)
        ids << device.did;
    return ids;
}

inline QList<int> gids(const QList<PTZGroup> &groups)
{
    QList<int> ids;
    for (const PTZGroup &group : groups)
        ids << group.gid;
    return ids;
}

inline QList<int> aids(const QList<PTZAccount> &accounts)
{
    QList<int> ids;
    for (const PTZAccount &account : accounts)
        ids << account.aid;
    return ids;
}

// The file change counter of the database header: SQLite raises it by one for
// every transaction that changed the file (rollback-journal mode).
inline quint32 fileChangeCounter()
{
    QFile file(DBManager::databaseFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = file.read(28);
    if (header.size() < 28)
        return 0;
    return qFromBigEndian<quint32>(header.constData() + 24);
}

// Makes every insert, update and delete of `table` fail inside SQLite.
inline bool failWritesOn(RawConnection &raw, const QString &table)
{
    bool ok = true;
    for (const char *op : {"INSERT", "UPDATE", "DELETE"}) {
        ok = raw.exec(QStringLiteral("CREATE TRIGGER fail_%1_%2 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, "
                                     "'refused'); END")
                          .arg(table, QLatin1String(op))) &&
             ok;
    }
    return ok;
}

// Everything the model holds, as text, to compare before and after.
inline QString modelState(DataHandler &handler)
{
    QStringList parts;
    for (const PTZAccount &a : handler.getPTZAccountList())
        parts << QStringLiteral("A%1:%2:%3:%4:%5:%6")
                     .arg(a.aid)
                     .arg(a.userName, a.email)
                     .arg(a.type)
                     .arg(a.ownGroup, a.ownCamera);
    for (const PTZDevice &d : *handler.getPTZDeviceListPtr())
        parts << QStringLiteral("D%1:%2:%3:%4:%5")
                     .arg(d.did)
                     .arg(d.cameraName, d.cameraIP, d.inGroup, d.lastUpdateExeTime);
    for (const PTZGroup &g : handler.getPTZGroupList())
        parts << QStringLiteral("G%1:%2:%3:%4").arg(g.gid).arg(g.groupName, g.ownCamera).arg(g.gOrder);
    parts << memoryOrders(handler.getPTZOrderList());
    const PTZAccount current = handler.getCurrentAccount();
    parts << QStringLiteral("C%1:%2").arg(current.aid).arg(current.email);
    return parts.join(QLatin1Char('|'));
}

} // namespace DataHandlerTest
