// The viewer control at full screen: QEL_BENCH_FILE (else the largest DWG of the corpus, the
// smallest with QEL_BENCH_SMALL) loaded into an offscreen navigator of 1920 x 1080 and fitted;
// then full repaints, repaints from the back buffer, and zoom and pan steps, each of which
// repaints once, and a zoom step with the quick view's pick bitmap, alone and followed by a
// click. The time of one iteration is the time of one repaint or step. The pan of the fitted
// view uncovers strips mostly beside the drawing; the zoomed pan, four times closer, uncovers
// strips that lie on it, and is timed after the first step of its drag.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "CAD/render/CADImage.h"
#include "CAD/render/SelectionMatrix.h"
#include "bench/BenchNavigator.h"
#include "engine/SelectionManager.h"

namespace {

using namespace ravlin;
using benchnav::Navigator;

void FullRepaint(benchmark::State& state) {
    std::string error;
    TkwDrawingNavigator* nav = Navigator(error);
    if (!nav) return state.SkipWithError(error.c_str());
    for (auto _ : state) nav->Repaint();
}
BENCHMARK(FullRepaint)->Unit(benchmark::kMillisecond);

void BufferedRepaint(benchmark::State& state) {
    std::string error;
    TkwDrawingNavigator* nav = Navigator(error);
    if (!nav) return state.SkipWithError(error.c_str());
    nav->Repaint();
    for (auto _ : state) nav->repaint();
}
BENCHMARK(BufferedRepaint)->Unit(benchmark::kMillisecond);

void ZoomStep(benchmark::State& state) {
    std::string error;
    TkwDrawingNavigator* nav = Navigator(error);
    if (!nav) return state.SkipWithError(error.c_str());
    bool in = true;
    for (auto _ : state) {
        nav->AlterScale(in ? nav->ZoomInChange() : nav->ZoomOutChange(), false, {700, 400});
        in = !in;
    }
    nav->FitToSize();
}
BENCHMARK(ZoomStep)->Unit(benchmark::kMillisecond);

// The navigator with the quick view's pick bitmap attached and a first frame drawn; null, with
// the benchmark skipped, when there is no drawing.
TkwDrawingNavigator* PickingNavigator(benchmark::State& state) {
    std::string error;
    TkwDrawingNavigator* nav = Navigator(error);
    if (!nav) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    TkwCADImage* image = nav->CADImage();
    if (!image) {
        state.SkipWithError("no drawing image");
        return nullptr;
    }
    image->SetSelectionMatrix(std::make_unique<TkwSelectionMatrix>());
    image->SetMatrixMode(1);
    nav->Repaint();
    return nav;
}

// The zoom step as the quick view meets it: its image keeps a pick bitmap, which the frame leaves
// to the first reader.
void PickingZoomStep(benchmark::State& state) {
    TkwDrawingNavigator* nav = PickingNavigator(state);
    if (!nav) return;
    bool in = true;
    for (auto _ : state) {
        nav->AlterScale(in ? nav->ZoomInChange() : nav->ZoomOutChange(), false, {700, 400});
        in = !in;
    }
    nav->CADImage()->SetMatrixMode(0);
    nav->FitToSize();
}
BENCHMARK(PickingZoomStep)->Unit(benchmark::kMillisecond);

// The same step followed by a click: the pick bitmap the frame left out of date is drawn for the
// view when the click reads it.
void PickingZoomStepAndClick(benchmark::State& state) {
    TkwDrawingNavigator* nav = PickingNavigator(state);
    if (!nav) return;
    TkwSelectionManager manager;
    manager.SetDNavigator(nav);
    bool in = true;
    for (auto _ : state) {
        nav->AlterScale(in ? nav->ZoomInChange() : nav->ZoomOutChange(), false, {700, 400});
        benchmark::DoNotOptimize(manager.FindEntity({700, 400}));
        in = !in;
    }
    manager.SetDNavigator(nullptr);
    nav->CADImage()->SetMatrixMode(0);
    nav->FitToSize();
}
BENCHMARK(PickingZoomStepAndClick)->Unit(benchmark::kMillisecond);

void PanStep(benchmark::State& state) {
    std::string error;
    TkwDrawingNavigator* nav = Navigator(error);
    if (!nav) return state.SkipWithError(error.c_str());
    int32_t step = 24;
    for (auto _ : state) {
        nav->MovePictureRect(step, step / 2);
        step = -step;
    }
}
BENCHMARK(PanStep)->Unit(benchmark::kMillisecond);

void ZoomedPanStep(benchmark::State& state) {
    std::string error;
    TkwDrawingNavigator* nav = Navigator(error);
    if (!nav) return state.SkipWithError(error.c_str());
    nav->AlterScale(4, false, {960, 540});
    // A step within a drag: the drag's first step, which walks the whole drawing once to learn
    // where its entities lie, is left out.
    nav->MovePictureRect(-24, -12);
    int32_t step = 24;
    for (auto _ : state) {
        nav->MovePictureRect(step, step / 2);
        step = -step;
    }
    nav->FitToSize();
}
BENCHMARK(ZoomedPanStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return benchnav::RunBenchmarks(argc, argv);
}
