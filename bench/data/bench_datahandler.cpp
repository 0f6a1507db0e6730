// Costs of the data model at the limits (256 devices, 64 groups of 16, 100
// accounts) on a real database file: the full load after log-in (loads plus the
// one-transaction refresh), the same with the order built from nothing, and the
// ordered device lists that every page asks for.
#include "AccountPassword.h"
#include "DBManager.h"
#include "DataHandler.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {
constexpr int DeviceCount = 256;
constexpr int GroupCount = 64;
constexpr int PerGroup = 16;
constexpr int AccountCount = 100;

// Points at the DBManager in main's inner block, since a benchmark function gets nothing but its
// State. No benchmark may run outside that block.
DBManager *manager = nullptr;

void fillToLimits()
{
    manager->beginTransaction();
    for (int i = 0; i < DeviceCount; ++i) {
        PTZDevice device;
        device.cameraName = QStringLiteral("Camera %1").arg(i);
        // 250 hosts per third octet keep the addresses unique: i = 249 ends in 0.250, i = 250 in
        // 1.1 and the last, 255, in 1.6.
        device.cameraIP = QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250 + 1);
        device.cameraModel = QStringLiteral("PTZ-20X");
        manager->createDevice(device);
    }
    for (int g = 0; g < GroupCount; ++g) {
        PTZGroup group;
        group.groupName = QStringLiteral("Group %1").arg(g);
        QStringList members;
        // The dids are computed, not read back, so they fit only if the devices above got 1 to
        // 256. 13 shares no factor with 256, so the 16 members of a group differ: group 0 gets 1,
        // 14, 27 and so on up to 196.
        for (int k = 0; k < PerGroup; ++k)
            members << QString::number((g * 7 + k * 13) % DeviceCount + 1);
        group.ownCamera = members.join(QLatin1Char(','));
        manager->createGroup(group);
    }
    for (int a = 1; a < AccountCount; ++a) {
        PTZAccount account;
        account.userName = QStringLiteral("user%1").arg(a);
        account.password = QStringLiteral("pw%1").arg(a);
        account.type = 1;
        // Two neighbouring groups, wrapping at the end: a = 1 gives "2,3", a = 63 gives "64,1".
        account.ownGroup = QStringLiteral("%1,%2").arg(a % GroupCount + 1).arg((a + 1) % GroupCount + 1);
        manager->createAccount(account);
    }
    manager->commitTransaction();
}

void clearOrders()
{
    QSqlQuery query(manager->database());
    query.exec(QStringLiteral("DELETE FROM deviceOrder"));
}

void BM_FullLoad(benchmark::State &state)
{
    for (auto _ : state) {
        // A new handler each time, so no load can profit from lists an earlier one left in memory.
        DataHandler handler;
        handler.initData(manager);
        handler.reloadAndRefresh();
        benchmark::DoNotOptimize(handler.getPTZOrderListPtr()->size());
    }
}
BENCHMARK(BM_FullLoad)->Unit(benchmark::kMillisecond);

void BM_FullLoadFromEmptyOrder(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Emptied before each load and not just once, so that order rows stored by one refresh
        // cannot serve the next.
        clearOrders();
        state.ResumeTiming();
        DataHandler handler;
        handler.initData(manager);
        handler.reloadAndRefresh();
        benchmark::DoNotOptimize(handler.getPTZOrderListPtr()->size());
    }
}
BENCHMARK(BM_FullLoadFromEmptyOrder)->Unit(benchmark::kMillisecond);

// Loads the whole model in its constructor, so the benchmarks that build one before their loop
// time the list call alone.
struct LoadedModel
{
    DataHandler handler;
    LoadedModel()
    {
        handler.initData(manager);
        handler.reloadAndRefresh();
    }
};

void BM_GetPTZDeviceList(benchmark::State &state)
{
    LoadedModel model;
    for (auto _ : state)
        benchmark::DoNotOptimize(model.handler.getPTZDeviceList().size());
}
BENCHMARK(BM_GetPTZDeviceList)->Unit(benchmark::kMicrosecond);

void BM_GetGroupPTZDeviceList(benchmark::State &state)
{
    LoadedModel model;
    int gid = 0;
    // Walks gids 1 to 64 and starts over: a counter of 63 gives 64, 64 gives 1.
    for (auto _ : state)
        benchmark::DoNotOptimize(model.handler.getGroupPTZDeviceList(gid++ % GroupCount + 1).size());
}
BENCHMARK(BM_GetGroupPTZDeviceList)->Unit(benchmark::kMicrosecond);

void BM_ViewDeviceListOfUser(benchmark::State &state)
{
    LoadedModel model;
    // The accounts the fill adds have type 1 and two groups of 16, so their groups bring at most
    // 32 of the 256 devices.
    model.handler.setCurrentAccount(model.handler.getPTZAccountList().last());
    for (auto _ : state)
        benchmark::DoNotOptimize(model.handler.getViewDeviceList().size());
}
BENCHMARK(BM_ViewDeviceListOfUser)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The database goes to a folder of its own, never the user's.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    AccountPassword::setIterations(1000);
    {
        // The block ends the DBManager's life before removeDatabase below: Qt wants a connection
        // to have no user left when it is removed.
        DBManager db;
        manager = &db;
        fillToLimits();
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        manager = nullptr;
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    return 0;
}
