// Firmware files of 256 MiB, the size of a large camera firmware: the time and
// peak memory of unpacking the firmware entry of a downloaded package (Qt's zip
// reader holds the whole entry in memory, so the peak is about the entry's
// size) and of one check of a chosen firmware file with the real 7za (which
// streams: the program's own peak is reported apart from ours).
//
// Build in Release and run from the build folder:
//   bench/setup/bench_firmwarefiles
// The archives (about 1 GiB in all) are made once in a temporary folder.

#include "FirmwareFolders.h"
#include "FirmwarePackage.h"
#include "ManualFirmwareCheck.h"
#include "Util.h"

#include <private/qzipwriter_p.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

constexpr qint64 FirmwareBytes = 256ll * 1024 * 1024;

// Peak resident memory of this process in bytes (VmHWM).
qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// Starts a new peak from the current resident size.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

qint64 childrenPeakBytes()
{
    struct rusage usage;
    return ::getrusage(RUSAGE_CHILDREN, &usage) == 0 ? qint64(usage.ru_maxrss) * 1024 : -1;
}

QByteArray firmwareBytes()
{
    QByteArray data(int(FirmwareBytes), Qt::Uninitialized);
    QRandomGenerator generator(51);
    generator.fillRange(reinterpret_cast<quint32 *>(data.data()), int(data.size() / 4));
    return data;
}

// The archives, made once.
struct Files
{
    QTemporaryDir dir;
    QString instance;
    QString package;
    QString chosen;
    bool ready = false;

    Files()
    {
        instance = FirmwareFolders::createInstanceFolder(dir.filePath(QStringLiteral("FWDownload")));
        package = FirmwareFolders::familyFolder(instance, QStringLiteral("SW70")) + QStringLiteral("fw.zip");
        chosen = dir.filePath(QStringLiteral("chosen.dat"));
        const QString inner = dir.filePath(QStringLiteral("inner.zip"));
        QDir().mkpath(QFileInfo(package).path());
        {
            const QByteArray data = firmwareBytes();
            QZipWriter packageWriter(package);
            packageWriter.setCompressionPolicy(QZipWriter::NeverCompress);
            packageWriter.addFile(QStringLiteral("firmware/fw.dat"), data);
            packageWriter.close();
            QZipWriter innerWriter(inner);
            innerWriter.setCompressionPolicy(QZipWriter::NeverCompress);
            innerWriter.addFile(QStringLiteral("update/product.sh"), QByteArray("echo \"BX-S800\"\n"));
            innerWriter.addFile(QStringLiteral("update/fw.bin"), data);
            innerWriter.close();
        }
        QProcess store;
        store.setWorkingDirectory(dir.path());
        store.start(QStringLiteral("7za"), {QStringLiteral("a"), QStringLiteral("-mx=0"),
                                            QStringLiteral("--"), chosen, QStringLiteral("inner.zip")});
        ready = !instance.isEmpty() && store.waitForFinished(120000) && store.exitCode() == 0;
        QFile::remove(inner);
    }
};

Files &files()
{
    static Files made;
    return made;
}

void BM_UnpackPackage(benchmark::State &state)
{
    Files &f = files();
    if (!f.ready) {
        state.SkipWithError("archives could not be made (is 7za installed?)");
        return;
    }
    const QString folder = FirmwareFolders::familyFolder(f.instance, QStringLiteral("SW70"));
    resetPeak();
    const qint64 before = peakResidentBytes();
    for (auto _ : state) {
        const QString result = FirmwarePackage::unzipAutoFirmware(f.package, folder);
        if (result.isEmpty())
            state.SkipWithError("unpacking failed");
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * FirmwareBytes);
    state.counters["peak_MiB"] = double(peakResidentBytes()) / (1 << 20);
    state.counters["peak_over_start_MiB"] = double(peakResidentBytes() - before) / (1 << 20);
}

void BM_CheckManualFile(benchmark::State &state)
{
    Files &f = files();
    if (!f.ready) {
        state.SkipWithError("archives could not be made (is 7za installed?)");
        return;
    }
    std::vector<QString> keys;
    Util::getUpperCaseFamilyNames(keys);
    ManualFirmwareCheck check;
    resetPeak();
    const qint64 before = peakResidentBytes();
    for (auto _ : state) {
        QString inner;
        int family = 7;
        if (!check.unpackManualFile(f.chosen, f.instance, inner) ||
            !check.checkManualFirmwareFile(inner, f.instance, keys, family) || family != 6)
            state.SkipWithError("the check failed");
    }
    state.SetBytesProcessed(state.iterations() * FirmwareBytes);
    state.counters["peak_MiB"] = double(peakResidentBytes()) / (1 << 20);
    state.counters["peak_over_start_MiB"] = double(peakResidentBytes() - before) / (1 << 20);
    state.counters["7za_peak_MiB"] = double(childrenPeakBytes()) / (1 << 20);
}

} // namespace

BENCHMARK(BM_UnpackPackage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CheckManualFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// 7za is waited for in an event loop, which needs the application object.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
