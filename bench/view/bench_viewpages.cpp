// Live-view page figures:
// - SnapshotToTile: a camera's JPEG snapshot reaching a four-page tile (703 x
//   393 at 1080): TurboJPEG decoding into 32-bit pixels, scaling into the tile
//   and the new picture, as CameraLabel::handleGetSnapshot does it. arg: the
//   snapshot's width (16:9).
// - PageTurn: one page turn of the view (every tile unbound, status pictures
//   drawn, names set, tiles bound again) in the four (1) and sixteen (2)
//   layouts, 32 cameras, alternating next and previous.
// Build in Release and run offscreen:
//   build-release/bench/view/bench_viewpages
#include "ViewTestKit.h"

#include <AppGlobals.h>
#include <CameraItem.h>
#include <CameraLabel.h>
#include <Util.h>

#include <QApplication>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QSize FourTile(703, 393);

void BM_SnapshotToTile(benchmark::State &state)
{
    const int width = int(state.range(0));
    const QByteArray jpeg = ViewTestKit::jpegOf(width, width * 9 / 16);
    QWidget window;
    auto *tile = new CameraLabel(&window);
    tile->setObjectName(QStringLiteral("labelUpperLeft"));
    tile->setGeometry(QRect(QPoint(0, 0), FourTile));
    window.resize(FourTile);
    window.show();
    CameraItem item;
    item.device.did = 1;
    tile->connectCameraItem(&item);
    for (auto _ : state) {
        emit item.snapshotReady(jpeg);
        benchmark::DoNotOptimize(tile->pixmap(Qt::ReturnByValue));
    }
    if (tile->pixmap(Qt::ReturnByValue).isNull())
        state.SkipWithError("no picture reached the tile");
}
BENCHMARK(BM_SnapshotToTile)->Arg(1920)->Arg(1280)->Arg(640)->Unit(benchmark::kMillisecond);

void BM_PageTurn(benchmark::State &state)
{
    ViewTestKit::ModelRig rig;
    if (!rig.open()) {
        state.SkipWithError("no database");
        return;
    }
    for (int i = 1; i <= 32; ++i) {
        ViewTestKit::CameraSpec spec;
        spec.name = QStringLiteral("Camera %1").arg(i);
        spec.simIndex = i;
        spec.status = i % 5 == 0 ? 0 : 1;
        rig.addCamera(spec);
    }
    {
        ViewTestKit::ViewWindow window(1080, true);
        StackedWidgetView *view = window.view();
        view->setPageChangeInterval(0);
        const int layout = int(state.range(0));
        if (layout == 2)
            view->setViewPage(1);
        view->setViewPage(layout);
        bool forward = true;
        for (auto _ : state) {
            if (forward)
                view->showNextCameraPage();
            else
                view->showPreviousCameraPage();
            forward = !forward;
            benchmark::DoNotOptimize(view->cameraPage());
        }
    }
    rig.close();
}
BENCHMARK(BM_PageTurn)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    ViewTestKit::initApplication();
    QApplication app(argc, argv);
    Util::loadAppFont();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
