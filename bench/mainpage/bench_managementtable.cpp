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
#include <ManagementPage.h>
#include <Util.h>

#include <QApplication>
#include <QHeaderView>
#include <QStandardPaths>
#include <QTableWidget>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Cameras = 256;
int benchGroup = -1; // the group of every camera

MainPageTestKit::PageRig *openRig()
{
    static MainPageTestKit::PageRig *rig = nullptr;
    if (rig)
        return rig;
    rig = new MainPageTestKit::PageRig;
    if (!rig->openModel(Cameras) || !rig->logIn() || !rig->openPage(1080))
        return nullptr;
    benchGroup = rig->model().addGroup(QStringLiteral("Bench"), rig->dids);
    if (benchGroup <= 0)
        return nullptr;
    return rig;
}

// A maintenance page of its own over the page's model and caches, showing
// the group of every camera; each one is deleted with its mappers (the table
// owns the cell widgets).
std::unique_ptr<ManagementPage> benchManagement(MainPageTestKit::PageRig *rig, const DeviceList &devices)
{
    ManagementPage::Host host;
    host.isLogoutStarted = [] { return false; };
    host.loginAccount = [rig] { return rig->page()->getLoginAccount(); };
    host.deviceList = [devices] { return devices; };
    return std::make_unique<ManagementPage>(std::move(host), rig->model().model(), true, rig->page(), nullptr,
                                            rig->widget<QToolButton>("toolButtonFrmwaveUpdate"));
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
    const DeviceList devices = benchDevices(rig);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ManagementPage> management = benchManagement(rig, devices);
        auto *table = new QTableWidget;
        table->horizontalHeader()->hide();
        state.ResumeTiming();
        management->showStackedGroupTable(uint(benchGroup), table);
        benchmark::DoNotOptimize(table->rowCount());
        state.PauseTiming();
        if (table->rowCount() != Cameras)
            state.SkipWithError("rows missing");
        management.reset();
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
    std::unique_ptr<ManagementPage> management =
        benchManagement(rig, rig->model().model()->getPTZDeviceList());
    auto *table = new QTableWidget;
    table->horizontalHeader()->hide();
    management->showStackedGroupTable(uint(benchGroup), table);
    for (auto _ : state) {
        management->refreshManagementStatusTexts();
        benchmark::DoNotOptimize(table->item(Cameras - 1, 4));
    }
    management.reset();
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
