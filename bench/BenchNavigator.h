#pragma once
// What the viewer benchmarks share: QEL_BENCH_FILE (else the largest DWG of the corpus, the
// smallest with QEL_BENCH_SMALL) shown fitted in an offscreen navigator of 1920 x 1080, and a
// main() that runs the benchmarks under an application object.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "CAD/pictures/DwgImage.h"
#include "CAD/pictures/DxfImage.h"
#include "bench/BenchFiles.h"
#include "engine/DrawingNavigator.h"

namespace benchnav {

// A widget must die before the application object, so RunBenchmarks() frees it, not the exit
// handlers.
inline std::unique_ptr<ravlin::TkwDrawingNavigator>& ShownNavigator() {
    static std::unique_ptr<ravlin::TkwDrawingNavigator> shown;
    return shown;
}

// Shown once for every benchmark, APrepare run on it after the fit; null when there is no file,
// it does not load or APrepare raises, with the reason in AError.
inline ravlin::TkwDrawingNavigator* Navigator(
    std::string& AError,
    const std::function<void(ravlin::TkwDrawingNavigator&)>& APrepare = nullptr) {
    static std::string loadError;
    static const bool created = [&] {
        ravlin::RegisterDxfImageFormat();
        ravlin::RegisterDwgImageFormat();
        const char* env = std::getenv("QEL_BENCH_FILE");
        const std::string file =
            env ? env
                : benchfiles::CorpusFile(".dwg", std::getenv("QEL_BENCH_SMALL") != nullptr)
                      .string();
        auto n = std::make_unique<ravlin::TkwDrawingNavigator>();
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
            if (APrepare) APrepare(*n);
        } catch (const std::exception& e) {
            loadError = file + ": " + e.what();
            n.reset();
        }
        ShownNavigator() = std::move(n);
        return true;
    }();
    (void)created;
    AError = loadError;
    return ShownNavigator().get();
}

inline int RunBenchmarks(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ShownNavigator().reset();
    return 0;
}

}  // namespace benchnav
