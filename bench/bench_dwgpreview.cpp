// The stored previews of a folder of generated DWG files: read from each file alone, and made
// into the framed small and large thumbnails of the grid. QEL_BENCH_SMALL takes 50 files
// instead of 1,000.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>

#include "BenchDwgFiles.h"
#include "filemanager/drawings/DrawingThumbnails.h"
#include "filemanager/drawings/DwgProbe.h"

namespace fs = std::filesystem;

namespace {

// Writes a temporary folder of DWG files and times two uses of their previews: extraction alone,
// and a full thumbnail request with a small and a large bitmap. Both benchmarks share the one
// Folder that TheFolder creates on its first call, before the timed loop, and its destructor
// removes the files when the program exits. Each benchmark calls App first, so that a
// QGuiApplication exists before any picture is made.
struct Folder {
    fs::path Root;
    int Count;
    Folder() {
        Count = std::getenv("QEL_BENCH_SMALL") ? 50 : 1000;
        Root = fs::temp_directory_path() / "qel-bench-dwgpreview";
        // Appends to the folder's name without a separator; the process id keeps two runs at the
        // same time out of each other's files.
        Root += std::to_string(::getpid());
        // Clears what a former process with the same id may have left behind.
        fs::remove_all(Root);
        benchfiles::WriteDwgFolder(Root, Count);
    }
    ~Folder() { fs::remove_all(Root); }
};

Folder& TheFolder() {
    static Folder folder;
    return folder;
}

void App() {
    // QGuiApplication keeps referring to argc and argv for as long as it lives, so these can't be
    // plain locals.
    static int argc = 1;
    static char name[] = "bench_dwgpreview";
    static char* argv[] = {name, nullptr};
    // Later calls find the pointer set and create nothing; the application object is never
    // deleted.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

void BM_ExtractStoredPreviews(benchmark::State& state) {
    App();
    const Folder& folder = TheFolder();
    for (auto _ : state)
        for (int i = 0; i < folder.Count; ++i)
            benchmark::DoNotOptimize(qeldesk::ExtractDwgPreview(
                (folder.Root / benchfiles::DwgName(i)).native(), false, false));
    // kIsRate divides by the measured time: 1,000 files over 4 passes in 2 seconds give 2,000
    // files/s.
    state.counters["files/s"] =
        benchmark::Counter(double(folder.Count) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_StoredPreviewThumbnails(benchmark::State& state) {
    App();
    const Folder& folder = TheFolder();
    platform::Bitmap small(70, 52, platform::pf24bit), large(180, 113, platform::pf24bit);
    const std::string path = folder.Root.native() + "/";
    for (auto _ : state)
        for (int i = 0; i < folder.Count; ++i) {
            qeldesk::TPictureRequest request{path, benchfiles::DwgName(i), true, small, large};
            benchmark::DoNotOptimize(qeldesk::LoadDwgThumbnail(request));
        }
    state.counters["files/s"] =
        benchmark::Counter(double(folder.Count) * state.iterations(), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_ExtractStoredPreviews)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoredPreviewThumbnails)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
