// Costs of the statistics calls every subsystem makes (consent read and
// queueing), and of uploading and confirming stored hits against a local
// collection double on loopback.
#include <GoogleAnalyticsManager.h>
#include <HttpDouble.h>
#include <Util.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

namespace {
void setConsent(int value)
{
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Braxel", "Vantiro")
        .setValue("UserDataCollectAgree", value);
}

void BM_ConsentRead(benchmark::State &state)
{
    setConsent(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(GoogleAnalyticsManager::isUserDataCollectAgree());
}
BENCHMARK(BM_ConsentRead);

void BM_ButtonClicked(benchmark::State &state)
{
    setConsent(int(state.range(0)));
    GoogleAnalyticsManager manager; // not started: the queues only fill
    for (auto _ : state)
        manager.sendButtonClicked(
            QStringLiteral("DialogSchedulingSave"),
            manager.appendStringParam(QString(), QStringLiteral("Status"), QStringLiteral("Enable")));
    state.counters["queued"] = manager.queuedItems() + manager.queuedItems_U();
}
BENCHMARK(BM_ButtonClicked)->Arg(0)->Arg(1)->Iterations(20000);

// Time from queueing 200 events until every legacy hit is confirmed and gone
// from the queue file.
void BM_UploadAndConfirm200(benchmark::State &state)
{
    setConsent(1);
    HttpDouble service(QStringLiteral("ga"));
    service.addRoute("POST", QStringLiteral("/mp/collect"),
                     [](const HttpRequest &) { return HttpResponse::text({}, 204); });
    service.addRoute("POST", QStringLiteral("/collect"),
                     [](const HttpRequest &) { return HttpResponse::text("GIF89a"); });
    service.setMaxRecorded(100);
    if (!service.listen(QHostAddress::LocalHost, 0)) {
        state.SkipWithError("no listening socket");
        return;
    }
    Util::writeSettingString("GoogleAnalytics", "collectUrl", service.baseUrl());
    Util::writeSettingString("GoogleAnalytics", "collectUrl_U", service.baseUrl());
    for (auto _ : state) {
        GoogleAnalyticsManager manager;
        manager.setCloseWaits(10, 1000);
        manager.start();
        for (int i = 0; i < 200; ++i)
            manager.sendStayTime(QStringLiteral("PageCamera"), uint(i));
        // All queued and nothing left running: every hit was confirmed and removed.
        while (manager.queuedItems() + manager.queuedItems_U() > 0 || manager.runningUploads() > 0)
            QThread::msleep(1);
        manager.readyToClose();
    }
    state.counters["events/s"] =
        benchmark::Counter(200.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UploadAndConfirm200)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char **argv)
{
    // Settings and the queue file go to folders of their own, never the user's.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.filePath("data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(data.filePath("config")));
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
