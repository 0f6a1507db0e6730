// Maintenance-table figures of the main page, offscreen, 256 cameras:
// - FirstBuild: a group's table built for the first time (header, columns,
//   256 rows with their picture cells, switches and mappers).
// - Refresh: one refresh of the status texts of the shown 256-row table (each
//   row looked up in the page's cache and its status, address, firmware and
//   switch rewritten), as the 5 s timer does it.
// Build in Release and run:
//   build-release/bench/mainpage/bench_managementtable
#include "MainPageTestKit.h"

#include <AppGlobals.h>
#include <DataHandler.h>
#include <Util.h>

#include <QApplication>
#include <QHeaderView>
#include <QStandardPaths>
#include <QTableWidget>

#include <benchmark/benchmark.h>

// Reaches the page's maintenance table (a friend of DialogMainPage).
class DialogMainPageManagementTestAccess
{
public:
    explicit DialogMainPageManagementTestAccess(DialogMainPage *page) : page(page) {}

    void build(uint gid, QTableWidget *table, DeviceList devices)
    {
        page->updateGroupTable(gid, table, devices);
        page->currentManagementTable = table;
    }
    // Lets go of the table's widgets without deleting them (the table owns them).
    void forget(uint gid)
    {
        page->factoryResetLabels[gid].clear();
        page->rebootLabels[gid].clear();
        page->powerSwitches[gid].clear();
        page->shownPowerSwitches.clear();
        page->currentManagementTable = nullptr;
    }
    void refresh() { page->refreshManagementStatusTexts(); }

private:
    DialogMainPage *page;
};

namespace {

constexpr int Cameras = 256;
constexpr uint BenchGroup = 900001; // a group id of the benchmark's own tables

MainPageTestKit::PageRig *openRig()
{
    static MainPageTestKit::PageRig *rig = nullptr;
    if (rig)
        return rig;
    rig = new MainPageTestKit::PageRig;
    if (!rig->openModel(Cameras) || !rig->logIn() || !rig->openPage(1080))
        return nullptr;
    return rig;
}

DeviceList benchDevices(MainPageTestKit::PageRig *rig)
{
    DeviceList devices = rig->model().model()->getPTZDeviceList();
    for (int i = 0; i < devices.size(); ++i) {
        devices[i].hostNameType = USE_IP_MODE;
        devices[i].status = i % 7 == 0 ? 0 : (i % 11 == 0 ? 2 : 1);
        devices[i].firmwareVer = QStringLiteral("2.1.%1").arg(i);
    }
    return devices;
}

void BM_FirstBuild(benchmark::State &state)
{
    MainPageTestKit::PageRig *rig = openRig();
    if (!rig) {
        state.SkipWithError("no page");
        return;
    }
    DialogMainPageManagementTestAccess access(rig->page());
    const DeviceList devices = benchDevices(rig);
    for (auto _ : state) {
        auto *table = new QTableWidget;
        table->horizontalHeader()->hide();
        access.build(BenchGroup, table, devices);
        benchmark::DoNotOptimize(table->rowCount());
        state.PauseTiming();
        if (table->rowCount() != Cameras)
            state.SkipWithError("rows missing");
        access.forget(BenchGroup);
        delete table;
        state.ResumeTiming();
    }
    state.counters["rows"] = Cameras;
}
BENCHMARK(BM_FirstBuild)->Unit(benchmark::kMillisecond);

void BM_Refresh(benchmark::State &state)
{
    MainPageTestKit::PageRig *rig = openRig();
    if (!rig) {
        state.SkipWithError("no page");
        return;
    }
    DialogMainPageManagementTestAccess access(rig->page());
    auto *table = new QTableWidget;
    table->horizontalHeader()->hide();
    access.build(BenchGroup + 1, table, rig->model().model()->getPTZDeviceList());
    for (auto _ : state) {
        access.refresh();
        benchmark::DoNotOptimize(table->item(Cameras - 1, 4));
    }
    access.forget(BenchGroup + 1);
    delete table;
}
BENCHMARK(BM_Refresh)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    Util::loadAppFont();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
