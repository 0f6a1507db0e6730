// Cost of rebuilding the group tables, which the device setup page and the
// maintenance page do after every group change: the group list is cleared and
// built again (one label per group, each name shortened to the column), the
// missing device tables are made and the selected one is announced. 64 groups
// (the group limit) with 60-character names, so every name is cut; both
// layouts. Run offscreen; old labels are deleted inside the loop, as the event
// loop would do between two rebuilds.
#include <AppGlobals.h>
#include <GroupStackedTable.h>
#include <PTZGroup.h>
#include <Util.h>

#include <QApplication>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

namespace {
QList<PTZGroup> groups(int count)
{
    QList<PTZGroup> list;
    for (int i = 1; i <= count; ++i) {
        PTZGroup group;
        group.gid = i;
        group.groupName =
            QStringLiteral("Camera group %1 ").arg(i, 2, 10, QLatin1Char('0')).leftJustified(60, 'x');
        group.gOrder = i;
        list << group;
    }
    return list;
}

void BM_RebuildGroupTables(benchmark::State &state)
{
    appResolution = int(state.range(0));
    GroupStackedTable widget;
    widget.show();
    widget.setGroupList(groups(int(state.range(1))));
    // The first rebuild makes the device tables; later ones only the list.
    widget.rebuildGroupTables();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (auto _ : state) {
        widget.rebuildGroupTables();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        benchmark::DoNotOptimize(widget.currentGroupId());
    }
    appResolution = 1080;
}
BENCHMARK(BM_RebuildGroupTables)
    ->Args({1080, 64})
    ->Args({720, 64})
    ->Args({1080, 8})
    ->Unit(benchmark::kMillisecond);

void BM_FirstRebuild(benchmark::State &state)
{
    // A new page: 65 device tables made as well.
    const QList<PTZGroup> list = groups(64);
    for (auto _ : state) {
        GroupStackedTable widget;
        widget.setGroupList(list);
        widget.rebuildGroupTables();
        benchmark::DoNotOptimize(widget.tableGroupIds().size());
    }
}
BENCHMARK(BM_FirstRebuild)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    Util::loadAppFont();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
