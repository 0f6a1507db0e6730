// Costs of the power scheduler at the limits of a site: rebuilding today's
// tasks of 100 schedules (all cameras, 16 chosen cameras, or 8 of 64 groups;
// three actions each, so 300 armed tasks) over 256 cameras, as happens at
// every midnight, clock change and deletion notice; and one power-off task run
// over 256 cameras (a locked copy per camera, the skip rules, one VISCA
// datagram each). Run inside scripts/isolated (it adds an address to lo):
//   scripts/isolated build-release/bench/automation/bench_scheduling
#include <CgiUtil.h>
#include <DBManager.h>
#include <DataHandler.h>
#include <ScheduleTask.h>
#include <Scheduling.h>
#include <TemplateUtil.h>
#include <ViscaOipControl.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QNetworkInterface>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <memory>

namespace {
constexpr int CameraCount = 256;
constexpr int GroupCount = 64;
constexpr int PerGroup = 16;
constexpr int ScheduleCount = 100;
// The VISCA transport's own address; it never uses 127.0.0.1.
const QString ControllerAddress = QStringLiteral("127.0.0.254");

DBManager *manager = nullptr;
DataHandler *model = nullptr;
// A Wednesday morning: every schedule's three tasks are still ahead.
const QDateTime Morning(QDate(2024, 3, 6), QTime(7, 0));

void fillSite()
{
    manager->beginTransaction();
    for (int i = 0; i < CameraCount; ++i) {
        PTZDevice device;
        device.cameraName = QStringLiteral("Camera %1").arg(i);
        device.cameraIP = QStringLiteral("127.0.%1.%2").arg(1 + i / 200).arg(1 + i % 200);
        device.cameraMAC = QStringLiteral("02:00:00:00:%1:%2")
                               .arg(i / 256, 2, 16, QLatin1Char('0'))
                               .arg(i % 256, 2, 16, QLatin1Char('0'));
        device.cameraModel = QStringLiteral("VX-20");
        manager->createDevice(device);
    }
    for (int g = 0; g < GroupCount; ++g) {
        PTZGroup group;
        group.groupName = QStringLiteral("Group %1").arg(g);
        QStringList members;
        for (int k = 0; k < PerGroup; ++k)
            members << QString::number((g * 7 + k * 13) % CameraCount + 1);
        group.ownCamera = members.join(QLatin1Char(','));
        manager->createGroup(group);
    }
    for (int s = 0; s < ScheduleCount; ++s) {
        BraxelSchedule schedule;
        schedule.onTime = QStringLiteral("08:%1").arg(s % 60, 2, 10, QLatin1Char('0'));
        schedule.offTime = QStringLiteral("18:00");
        schedule.rebootTime = QStringLiteral("09:30");
        schedule.isPowerOn = schedule.isPowerOff = schedule.isReboot = true;
        schedule.isWed = true;
        schedule.scheduleObject = 1 + s % 3;
        QList<int> ids;
        if (schedule.scheduleObject == BraxelSchedule::ObjectDevices) {
            for (int k = 0; k < 16; ++k)
                ids << (s * 11 + k * 17) % CameraCount + 1;
        } else if (schedule.scheduleObject == BraxelSchedule::ObjectGroups) {
            for (int k = 0; k < 8; ++k)
                ids << (s + k * 8) % GroupCount + 1;
        }
        manager->createScheduleLink(schedule, ids);
    }
    manager->commitTransaction();
}

void BM_RebuildTodaysTasks(benchmark::State &state)
{
    Scheduling engine(manager, [] { return Morning; });
    for (auto _ : state)
        engine.resetSchedule();
    state.counters["tasks"] = double(engine.getTaskItems().size());
    state.SetItemsProcessed(state.iterations() * ScheduleCount);
}
BENCHMARK(BM_RebuildTodaysTasks)->Unit(benchmark::kMillisecond);

void BM_PowerOffTaskOver256(benchmark::State &state)
{
    QSet<int> all;
    for (int did = 1; did <= CameraCount; ++did)
        all.insert(did);
    ScheduleTask task(ScheduleTaskPowerOff, BraxelSchedule(), all);
    task.setClock([] { return Morning; });
    for (auto _ : state) {
        task.doTask();
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * CameraCount);
}
BENCHMARK(BM_PowerOffTaskOver256)->Unit(benchmark::kMillisecond);

bool onlyLoopback()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    return interfaces.size() == 1 && interfaces.at(0).type() == QNetworkInterface::Loopback;
}
} // namespace

int main(int argc, char **argv)
{
    // The database goes to a folder of its own, never the user's.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    qputenv("HOME", QFile::encodeName(data.path()));
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    // Only inside a private namespace: the address must never go on a real host.
    if (!onlyLoopback()) {
        fprintf(stderr, "bench_scheduling: run inside scripts/isolated (a namespace with only lo)\n");
        return 2;
    }
    if (QProcess::execute(QStringLiteral("ip"), {QStringLiteral("addr"), QStringLiteral("add"),
                                                 ControllerAddress + QStringLiteral("/8"),
                                                 QStringLiteral("dev"), QStringLiteral("lo")}) != 0) {
        fprintf(stderr, "bench_scheduling: cannot add %s to lo\n", qPrintable(ControllerAddress));
        return 2;
    }
    int result = 0;
    {
        DBManager db;
        manager = &db;
        fillSite();
        model = TemplateUtil<DataHandler>::acquireInstantiate();
        model->initData(manager);
        for (int did = 1; did <= CameraCount; ++did) {
            model->updatePTZDeviceStatus(did, 1);
            model->updatePTZDeviceHostNameStatus(did, 1);
        }
        // Held as the main page holds them, so tasks do not create them.
        CgiUtil *cgi = TemplateUtil<CgiUtil>::acquireInstantiate();
        ViscaOipControl *control = ViscaOipControl::acquire();
        if (control->getBindStateList().size() != 1) {
            fprintf(stderr, "bench_scheduling: the VISCA transport did not bind %s\n",
                    qPrintable(ControllerAddress));
            result = 2;
        } else {
            benchmark::Initialize(&argc, argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
        }
        ViscaOipControl::release();
        TemplateUtil<CgiUtil>::release(cgi);
        TemplateUtil<DataHandler>::release(model);
        manager = nullptr;
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    return result;
}
