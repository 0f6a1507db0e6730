// Costs of the helpers many parts call often: a settings read opens the file
// afresh every time; link ids are taken under a lock.
#include <CoreUtil.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
void BM_ReadSettingInt(benchmark::State &state)
{
    CoreUtil::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("LogLevel"), 5);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            CoreUtil::readSettingInt(QStringLiteral("Setting"), QStringLiteral("LogLevel"), 4));
}
BENCHMARK(BM_ReadSettingInt);

void BM_WriteSettingString(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state)
        CoreUtil::writeSettingString(QStringLiteral("UserManual"), QStringLiteral("LastFileName"),
                                     QStringLiteral("manual-%1.pdf").arg(++i));
}
BENCHMARK(BM_WriteSettingString);

void BM_NextLinkId(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(CoreUtil::nextLinkId());
}
BENCHMARK(BM_NextLinkId)->Threads(1)->Threads(4);

void BM_IsValidEmail(benchmark::State &state)
{
    const QString address = QStringLiteral("operator.one+cams@studio.example.photography");
    for (auto _ : state)
        benchmark::DoNotOptimize(CoreUtil::isValidEmail(address));
}
BENCHMARK(BM_IsValidEmail);

void BM_NormalizeMac(benchmark::State &state)
{
    const QString mac = QStringLiteral("0-1a-2B-3c-4D-5e");
    for (auto _ : state)
        benchmark::DoNotOptimize(CoreUtil::normalizeMac(mac));
}
BENCHMARK(BM_NormalizeMac);
} // namespace

int main(int argc, char **argv)
{
    // The settings file goes to a folder of its own, never the user's.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
