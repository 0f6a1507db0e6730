// Costs of the main database statements on a real file: whole-table reads at
// start, an account's devices, single writes with and without a surrounding
// transaction, a schedule with its map rows, and a log-in's password check.
#include "AccountPassword.h"
#include "DBManager.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {
DBManager *manager = nullptr;

// Fills the Device table to `count` rows and returns the dids.
QList<int> ensureDevices(int count)
{
    // Starts from the rows already there, so a repeated call adds only what is missing and never
    // removes any: after a call for 256, a call for 16 leaves 256.
    DeviceList devices;
    manager->queryAllDevice(devices);
    manager->beginTransaction();
    for (int i = devices.size(); i < count; ++i) {
        PTZDevice device;
        device.cameraName = QStringLiteral("Camera %1").arg(i);
        device.cameraIP = QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250 + 1);
        device.loginAccount = QStringLiteral("admin");
        device.password = QStringLiteral("secret");
        device.cameraModel = QStringLiteral("PTZ-20X");
        manager->createDevice(device);
    }
    manager->commitTransaction();
    // Read again because the dids come from the database; the result covers old and new rows and
    // can be longer than count.
    devices.clear();
    manager->queryAllDevice(devices);
    QList<int> dids;
    for (const PTZDevice &device : devices)
        dids << device.did;
    return dids;
}

void BM_QueryAllDevice(benchmark::State &state)
{
    ensureDevices(int(state.range(0)));
    for (auto _ : state) {
        DeviceList devices;
        manager->queryAllDevice(devices);
        benchmark::DoNotOptimize(devices.size());
    }
}
// The 16-row case has to run first: the table only grows, so after 256 it would read 256 rows as
// well.
BENCHMARK(BM_QueryAllDevice)->Arg(16)->Arg(256);

void BM_QueryAccountDevices(benchmark::State &state)
{
    const QList<int> dids = ensureDevices(256);
    // Four groups of 32 cameras each and 16 cameras of its own.
    QStringList groupIds;
    for (int g = 0; g < 4; ++g) {
        PTZGroup group;
        group.groupName = QStringLiteral("bench group %1").arg(g);
        QStringList members;
        for (int i = 0; i < 32; ++i)
            members << QString::number(dids.at(g * 32 + i));
        group.ownCamera = members.join(QLatin1Char(','));
        manager->createGroup(group);
        groupIds << QString::number(group.gid);
    }
    QStringList own;
    // Indices 200 to 215 lie clear of the 0 to 127 that the groups use, so the account reaches 4 ×
    // 32 + 16 = 144 distinct devices.
    for (int i = 0; i < 16; ++i)
        own << QString::number(dids.at(200 + i));
    PTZAccount account;
    account.userName = QStringLiteral("bench-user-%1").arg(state.iterations());
    account.password = AccountPassword::hash(QStringLiteral("pw"), 1000);
    account.type = 1;
    account.ownGroup = groupIds.join(QLatin1Char(','));
    account.ownCamera = own.join(QLatin1Char(','));
    manager->createAccount(account);
    for (auto _ : state)
        benchmark::DoNotOptimize(manager->queryAccountDevices(account.aid).size());
    // The library may call this function several times while it settles the iteration count, and
    // each call creates its own account.
    manager->deleteAccount(account.aid);
}
BENCHMARK(BM_QueryAccountDevices);

void BM_WriteDeviceData(benchmark::State &state)
{
    const bool inTransaction = state.range(0) != 0;
    ensureDevices(16);
    DeviceList devices;
    manager->queryAllDevice(devices);
    PTZDevice device = devices.first();
    int i = 0;
    // Begin and commit both stand outside the timed loop, so the figure for 1 holds the writes but
    // not the one commit that ends them.
    if (inTransaction)
        manager->beginTransaction();
    for (auto _ : state) {
        // A new text each time, so that a write does not just repeat the previous one.
        device.remark = QStringLiteral("remark %1").arg(++i);
        benchmark::DoNotOptimize(manager->writeDeviceData(device));
    }
    if (inTransaction)
        manager->commitTransaction();
}
// 0: each write commits on its own (a file sync each); 1: inside one transaction.
BENCHMARK(BM_WriteDeviceData)->Arg(0)->Arg(1);

void BM_CreateAndDeleteScheduleLink(benchmark::State &state)
{
    // Eight devices per schedule, however many earlier benchmarks left in the table.
    const QList<int> dids = ensureDevices(16).mid(0, 8);
    for (auto _ : state) {
        BraxelSchedule schedule;
        schedule.onTime = QStringLiteral("08:00");
        schedule.offTime = QStringLiteral("18:00");
        schedule.isEnable = true;
        schedule.scheduleObject = BraxelSchedule::ObjectDevices;
        manager->createScheduleLink(schedule, dids);
        // Deleting in the same iteration keeps the rows from piling up over a long run; the figure
        // is for the pair.
        manager->deleteSchedule(schedule);
    }
}
BENCHMARK(BM_CreateAndDeleteScheduleLink);

void BM_QueryAllRecordingFileInfo(benchmark::State &state)
{
    QList<RecordingFileInfo> existing;
    manager->queryAllRecordingFileInfo(existing);
    manager->beginTransaction();
    // Tops the table up to 256 rows, as ensureDevices does. The did comes from the row count, 1 to
    // 256 for an empty table, and need not belong to a device.
    for (int i = existing.size(); i < 256; ++i) {
        RecordingFileInfo info;
        info.did = i + 1;
        info.allocate = 1024;
        info.enable = 1;
        manager->createOneRecordingFileInfo(info);
    }
    manager->commitTransaction();
    for (auto _ : state) {
        QList<RecordingFileInfo> rows;
        manager->queryAllRecordingFileInfo(rows);
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(BM_QueryAllRecordingFileInfo);

// A log-in: the stored hash is read by aid and checked at the default work factor.
void BM_VerifyAccountPassword(benchmark::State &state)
{
    // Must precede createAccount, so that the stored hash is made at the work factor the check is
    // meant to pay for.
    AccountPassword::setIterations(0);
    PTZAccount account;
    account.userName = QStringLiteral("login-bench");
    account.password = QStringLiteral("Corr3ct horse");
    account.type = 1;
    manager->createAccount(account);
    for (auto _ : state)
        benchmark::DoNotOptimize(manager->verifyAccountPassword(account, QStringLiteral("Corr3ct horse")));
    // Removes the fixed name before this function is called again.
    manager->deleteAccount(account.aid);
}
BENCHMARK(BM_VerifyAccountPassword)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    // The database goes to a folder of its own, never the user's.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    QTemporaryDir documents;
    qputenv("XDG_DOCUMENTS_DIR", QFile::encodeName(documents.path()));
    // On Linux QStandardPaths falls back on HOME where an XDG variable is not set, so it too
    // points into a temporary folder.
    qputenv("HOME", QFile::encodeName(documents.path()));
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    int result = 0;
    {
        // Destroyed at the end of this block, before removeDatabase takes away the default
        // connection it used.
        DBManager db;
        manager = &db;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        manager = nullptr;
        // Read while db still exists; a database that is not open turns the exit code into 1.
        result = db.isOpen() ? 0 : 1;
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    return result;
}
