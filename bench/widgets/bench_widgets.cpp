// Costs of the table and form helpers that run once per cell or dialog: the
// wrapped tooltip of a long text, the fitting count, and loading a message box
// form (both sizes).
#include <AppGlobals.h>
#include <DialogShowMessage.h>
#include <TableUtil.h>

#include <QApplication>
#include <QToolTip>

#include <benchmark/benchmark.h>

namespace {
QString longText(int sentences)
{
    QString text;
    for (int i = 0; i < sentences; ++i)
        text += QStringLiteral("The camera at gate %1 lost its connection, retrying soon. ").arg(i);
    return text;
}

void BM_FitTextWidth(benchmark::State &state)
{
    const QString text = longText(int(state.range(0)));
    const QFont font = QToolTip::font();
    for (auto _ : state)
        benchmark::DoNotOptimize(TableUtil::fitTextWidth(200, font, text));
    state.SetComplexityN(text.size());
}
BENCHMARK(BM_FitTextWidth)->Arg(1)->Arg(10)->Arg(50);

void BM_WrapText(benchmark::State &state)
{
    const QString text = longText(int(state.range(0)));
    const QFont font = QToolTip::font();
    TableUtil util;
    for (auto _ : state)
        benchmark::DoNotOptimize(util.wrapText(text, 200, font));
}
BENCHMARK(BM_WrapText)->Arg(1)->Arg(10)->Arg(50);

void BM_LoadMessageBox(benchmark::State &state)
{
    appResolution = int(state.range(0));
    for (auto _ : state) {
        DialogShowMessage box;
        box.setMessage(QStringLiteral("Title"), QStringLiteral("Message"));
        benchmark::DoNotOptimize(box.sizeHint());
    }
    appResolution = 1080;
}
BENCHMARK(BM_LoadMessageBox)->Arg(1080)->Arg(720)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
