// Device-list files at the program's limits (256 devices with host names, 64
// groups of 16 members): writing the export through the private save, reading
// it back with both passes as the import does, and reading a file just under
// the 1 MiB limit (the most the reader ever takes), which bounds how long an
// import can keep the setup page busy.
//
// Build in Release and run from the build folder:
//   bench/setup/bench_devicelistfile

#include "DeviceListFile.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

DeviceList fullDeviceList()
{
    DeviceList devices;
    for (int i = 1; i <= 256; ++i) {
        PTZDevice d;
        d.did = i;
        d.cameraName = QStringLiteral("Bühne Kamera %1").arg(i);
        d.cameraIP = QStringLiteral("192.168.%1.%2").arg(i / 200).arg(i % 200 + 1);
        d.cameraMAC = QStringLiteral("00:11:22:AA:%1:%2")
                          .arg(i / 16, 2, 16, QLatin1Char('0'))
                          .arg(i % 16, 2, 16, QLatin1Char('0'));
        d.loginAccount = QStringLiteral("operator");
        d.password = QStringLiteral("Secret-%1").arg(i);
        d.remark = QStringLiteral("Studio %1").arg(i % 8);
        d.cameraModel = QStringLiteral("VX-H400");
        d.firmwareVer = QStringLiteral("2.1.%1").arg(i);
        d.hostName = QStringLiteral("cam-%1.studio.local").arg(i);
        devices << d;
    }
    return devices;
}

QList<PTZGroup> fullGroupList()
{
    QList<PTZGroup> groups;
    for (int g = 0; g < 64; ++g) {
        QStringList members;
        for (int m = 0; m < 16; ++m)
            members << QString::number((g * 16 + m) % 256 + 1);
        PTZGroup group;
        group.groupName = QStringLiteral("Group %1").arg(g);
        group.ownCamera = members.join(QLatin1Char(','));
        groups << group;
    }
    return groups;
}

void readBoth(benchmark::State &state, const QString &path)
{
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        DeviceList devices;
        QList<PTZGroup> groups;
        QString errors;
        DeviceListFile::readImportDevices(&file, devices, errors);
        DeviceListFile::readImportGroups(&file, groups, errors);
        benchmark::DoNotOptimize(devices.size() + groups.size());
    }
}

void BM_ExportFullList(benchmark::State &state)
{
    QTemporaryDir folder;
    const DeviceList devices = fullDeviceList();
    const QList<PTZGroup> groups = fullGroupList();
    const QString path = folder.filePath(QStringLiteral("list.csv"));
    for (auto _ : state)
        benchmark::DoNotOptimize(DeviceListFile::exportFile(path, devices, groups));
    state.counters["bytes"] = double(QFile(path).size());
}

void BM_ImportFullList(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("list.csv"));
    DeviceListFile::exportFile(path, fullDeviceList(), fullGroupList());
    readBoth(state, path);
}

void BM_ImportLargestFile(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("large.csv"));
    const QByteArray line(
        "Kamera|192.168.1.20|00:11:22:AA:BB:CC|80|operator|Secret|Studio|VX-H400|2.1.0|7\r\n");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(line.repeated(int(DeviceListFile::MaxFileBytes / line.size())));
    file.close();
    readBoth(state, path);
}

} // namespace

BENCHMARK(BM_ExportFullList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportFullList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportLargestFile)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
