// Main-page monitoring figures, 256 devices (the program's limit):
// - OnlineCheckCycle: one cycle of the VISCA online check (items evaluated,
//   inquiries sent) and the 256 "on" answers of a site where every camera is
//   up. The devices are on 127.1.0.N, which the VISCA transport does not bind,
//   so every send fails at once (and is logged): the figure is the page's own
//   work plus the transport's refusal, never a packet on a wire.
// - Reconciliation: the merge rule for every device against 256 discovery
//   entries. arg 0: nothing changes (the steady state every 30 s); arg 1:
//   every camera moved, so every device is written and reported.
// Build in Release and run in a private network namespace:
//   scripts/isolated build-release/bench/mainpage/bench_monitor
#include "MainPageTestKit.h"
#include "MonitorTestKit.h"

#include <AppGlobals.h>
#include <DataHandler.h>
#include <DeviceMonitor.h>
#include <StackedWidgetSetup.h>
#include <Util.h>
#include <UtilitySearch.h>

#include <QApplication>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

namespace {
constexpr int Devices = 256;
constexpr int Long = 3600 * 1000;

QString address(int block, int i)
{
    return QStringLiteral("127.%1.%2.%3").arg(block).arg(i / 250).arg(i % 250 + 1);
}
QString mac(int i)
{
    return QStringLiteral("02:00:00:00:%1:%2")
        .arg(i / 256, 2, 16, QLatin1Char('0'))
        .arg(i % 256, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// A page over a model with 256 devices in IP mode, on and authorised.
struct Site
{
    MainPageTestKit::PageRig rig;
    MonitorTestKit::DeviceSet devices;
    DialogMainPage *page = nullptr;

    bool open()
    {
        DeviceMonitor::Intervals intervals;
        intervals.onlineCheckMs = Long;
        intervals.refreshMs = Long;
        intervals.hostLookupMs = Long;
        DeviceMonitor::setIntervals(intervals);
        UtilitySearch::setSendInterval(Long);
        if (!rig.openModel(0) || !rig.logIn())
            return false;
        for (int i = 0; i < Devices; ++i) {
            MonitorTestKit::DeviceSpec spec;
            spec.name = QStringLiteral("Camera %1").arg(i + 1);
            spec.ip = address(1, i);
            spec.mac = mac(i);
            if (devices.add(rig.model().model(), spec) < 0)
                return false;
        }
        page = rig.openPage(1080);
        devices.applyAll(rig.model().model(), page);
        return page->getDeviceList().size() == Devices;
    }
};

void BM_OnlineCheckCycle(benchmark::State &state)
{
    Site site;
    if (!site.open()) {
        state.SkipWithError("no site");
        return;
    }
    DeviceMonitor *monitor = site.page->deviceMonitor();
    QStringList addresses;
    for (int i = 0; i < Devices; ++i)
        addresses << address(1, i);
    for (auto _ : state) {
        monitor->sendCheckingOnlineCmd(true);
        // Every camera answers "on", as on a site where all are up.
        for (const QString &ip : qAsConst(addresses))
            QMetaObject::invokeMethod(site.page, "receiveViscaOnlineState", Qt::DirectConnection,
                                      Q_ARG(QString, ip), Q_ARG(int, 2));
        QCoreApplication::processEvents();
    }
    if (monitor->watchedAddresses().size() != Devices)
        state.SkipWithError("not every device watched");
}
BENCHMARK(BM_OnlineCheckCycle)->Unit(benchmark::kMillisecond);

void BM_Reconciliation(benchmark::State &state)
{
    Site site;
    if (!site.open()) {
        state.SkipWithError("no site");
        return;
    }
    const bool moving = state.range(0) == 1;
    QList<SearchCamInfo> entries[2];
    for (int block = 0; block < 2; ++block) {
        for (int i = 0; i < Devices; ++i) {
            SearchCamInfo entry;
            entry.ipAdr = address(block + 1, i);
            entry.mac = mac(i);
            entry.model = QStringLiteral("BX-K100");
            entry.softVersion = QStringLiteral("1.0.0");
            entries[block] << entry;
        }
    }
    MainPageData *pageData = site.page->pageDataObject();
    DeviceMonitor *monitor = site.page->deviceMonitor();
    int round = 0;
    int changed = 0;
    for (auto _ : state) {
        const QList<SearchCamInfo> &now = entries[moving ? (++round % 2) : 0];
        DeviceList before;
        DeviceChangeList changes;
        // The devices as the page holds them after the previous round.
        DeviceList devices = site.page->getDeviceList();
        for (PTZDevice &device : devices)
            monitor->updateDeviceBySearchList(device, now, before, changes);
        // Keep the page's copies in step, as the real run does.
        if (!changes.isEmpty())
            pageData->updateDevicesData(changes.devices);
        changed += changes.devices.size();
    }
    state.counters["changed/round"] = benchmark::Counter(double(changed) / double(state.iterations()));
}
BENCHMARK(BM_Reconciliation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
