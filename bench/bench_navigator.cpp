// The viewer control at full screen: QEL_BENCH_FILE (else the largest DWG of the corpus, the
// smallest with QEL_BENCH_SMALL) loaded into an offscreen navigator of 1920 x 1080 and fitted;
// then full repaints, repaints from the back buffer, and zoom and pan steps, each of which
// repaints once. The time of one iteration is the time of one repaint or step.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWindow>
#include <cstdlib>
#include <memory>
#include <string>

#include "CAD/pictures/DwgImage.h"
#include "CAD/pictures/DxfImage.h"
#include "bench/BenchFiles.h"
#include "engine/DrawingNavigator.h"

namespace {

using namespace ravlin;

// A widget must die before the application object, so main() frees it, not the exit handlers.
std::unique_ptr<TkwDrawingNavigator> shownNavigator;

// Shown once for every benchmark; null when there is no file or it does not load.
TkwDrawingNavigator* Navigator(std::string& error) {
    static std::string loadError;
    static const bool created = [] {
        RegisterDxfImageFormat();
        RegisterDwgImageFormat();
        const char* env = std::getenv("QEL_BENCH_FILE");
        const std::string file =
            env ? env
                : benchfiles::CorpusFile(".dwg", std::getenv("QEL_BENCH_SMALL") != nullptr)
                      .string();
        auto n = std::make_unique<TkwDrawingNavigator>();
        n->resize(1920, 1080);
        n->SetDoubleBuffered(true);
        n->show();
        // Repaints reach only a window the platform has exposed.
        for (int i = 0; i < 100 && !(n->windowHandle() && n->windowHandle()->isExposed()); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        try {
            if (file.empty()) throw std::runtime_error("no drawing to show");
            n->LoadFromFile(file);
            n->FitToSize();
        } catch (const std::exception& e) {
            loadError = file + ": " + e.what();
            n.reset();
        }
        shownNavigator = std::move(n);
        return true;
    }();
    (void)created;
    error = loadError;
    return shownNavigator.get();
}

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

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shownNavigator.reset();
    return 0;
}
