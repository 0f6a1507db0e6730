// The notification engine when a whole site drops: 256 cameras go off at once
// and 3 rules of 5 addresses each cover them all, so every re-check mails 15
// recipients, 3840 relay requests in all (each mail object has its own HTTPS
// connection). Measures the time from the 256 bus notices to the last mail
// accepted by the relay double, and the process's peak resident memory over
// that time; the argument is how many mails may be open at the relay at one
// time. The relay double runs in this process on its own thread and
// keeps only the last 100 requests. Run in a private namespace with its own
// HOME (the relay listens on 127.0.0.2):
//   scripts/isolated scripts/testenv build-rel/bench/notify/bench_systemnotification
#include "NotifyTestKit.h"

#include <BraxelNotification.h>
#include <DataHandler.h>
#include <FirmwareCheckObj.h>
#include <SystemNotification.h>
#include <Util.h>

#include <Scribora.h>
#include <SysLogger.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <atomic>
#include <memory>

using namespace NotifyTestKit;

namespace {
constexpr int CameraCount = 256;
constexpr int RuleCount = 3;
constexpr int AddressesPerRule = 5;
constexpr int MailsPerDrop = CameraCount * RuleCount * AddressesPerRule;

// A figure of /proc/self/status in bytes ("VmHWM", "VmRSS").
double statusBytes(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toDouble() * 1024;
    }
    return 0;
}

// Counts the engine's relay-failure lines and keeps nothing else, so the log
// adds nothing to the memory measured.
class FailureCounter : public SysLogger
{
public:
    FailureCounter()
    {
        Scribora *s = Scribora::getSysScribora();
        s->stopLog();
        s->setLogger(this);
        s->setLogLevel(Scribora::LogMajorMsg);
        s->startLog();
    }
    ~FailureCounter() override
    {
        Scribora *s = Scribora::getSysScribora();
        s->stopLog();
        s->setLogger(nullptr);
    }
    std::atomic<int> failures{0};

protected:
    void moduleRegistered(QString, int) override {}
    void start() override {}
    void stop() override {}
    void log(int, Scribora::LogLevel, QString text) override
    {
        if (text.startsWith(QLatin1String("[SystemNotification::handleSendFail]")))
            ++failures;
    }
};

// Starts a new peak from the current resident size.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void BM_SiteDrops(benchmark::State &state)
{
    FailureCounter logs;
    ModelRig rig;
    RelayRig relay;
    QString error;
    if (!rig.open() || !relay.start(&error)) {
        state.SkipWithError(qPrintable(QStringLiteral("no database or relay double: %1").arg(error)));
        return;
    }
    relay.relay()->setMaxRecorded(100);
    QList<int> dids;
    for (int i = 0; i < CameraCount; ++i)
        dids << rig.addCamera(QStringLiteral("Cam%1").arg(i, 3, 10, QLatin1Char('0')),
                              QStringLiteral("10.1.%1.%2").arg(i / 200).arg(i % 200 + 1));
    for (int r = 0; r < RuleCount; ++r) {
        BraxelNotification rule;
        rule.isEventNotify = true;
        for (int a = 0; a < AddressesPerRule; ++a)
            rule.EMail << QStringLiteral("ops%1.%2@example.test").arg(r).arg(a);
        rig.storeRule(rule);
    }
    // Today's firmware check is done; the re-check follows the notice at once.
    Util::writeSettingString(FirmwareCheckObj::settingsGroup(), FirmwareCheckObj::settingsKey(),
                             QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    NotificationTiming timing;
    timing.offlineDelayMs = 0;
    timing.maxMailsInFlight = int(state.range(0));
    SystemNotification engine(rig.db(), timing);

    int expected = 0;
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const int did : qAsConst(dids))
            rig.model()->updatePTZDeviceStatus(did, 1);
        QCoreApplication::processEvents();
        resetPeak();
        expected += MailsPerDrop;
        state.ResumeTiming();

        for (const int did : qAsConst(dids))
            rig.setStatus(did, 0);
        // Until every mail was accepted by the relay or reported as failed,
        // and every mail object has reported.
        QElapsedTimer waited;
        waited.start();
        while (relay.relay()->mails().size() + logs.failures < expected || engine.mailsInFlight() > 0 ||
               engine.queuedMailCount() > 0) {
            if (waited.elapsed() > 600000) {
                state.SkipWithError("the mails did not finish within 10 minutes");
                break;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }

        state.PauseTiming();
        peak = qMax(peak, statusBytes("VmHWM"));
        state.ResumeTiming();
    }
    state.counters["mails"] = double(expected);
    state.counters["failures"] = double(logs.failures.load());
    state.counters["peak_rss_MiB"] = peak / (1024.0 * 1024.0);
    state.counters["mails_per_s"] = benchmark::Counter(double(expected), benchmark::Counter::kIsRate);
}
// The engine's pacing (16 open mails), and every mail opened at once.
BENCHMARK(BM_SiteDrops)
    ->Arg(16)
    ->Arg(MailsPerDrop)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace

int main(int argc, char **argv)
{
    // A relay failure shows the engine's message box.
    QApplication app(argc, argv);
    initApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
