// Listing a generated folder into the file panel: files per second, with the icon cache empty
// (cold) and filled (warm). QEL_BENCH_SMALL lists 500 files instead of 10,000.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "filemanager/window/MainWindow.h"

namespace fs = std::filesystem;

namespace {

const char* const Extensions[] = {".dwg", ".dxf", ".plt", ".png", ".txt", ".pdf", ".jpg", ".doc"};

// Nothing is listed here; the constructor only builds the tree and points the three XDG variables
// into it. RunListing therefore calls TheFolder() before it makes its first Tfrv, so that the
// window starts with the variables already set.
struct Folder {
    fs::path Root;
    std::string Path;
    int Count = 0;
    Folder() {
        Count = std::getenv("QEL_BENCH_SMALL") ? 500 : 10000;
        Root = fs::temp_directory_path() / ("qel-bench-listing-" + std::to_string(::getpid()));
        // Process ids come round again, so a tree left by a run that never reached the destructor
        // is cleared before the files are written.
        fs::remove_all(Root);
        fs::create_directories(Root / "files");
        for (const char* dir : {"config", "cache", "data"}) fs::create_directories(Root / dir);
        ::setenv("XDG_CONFIG_HOME", (Root / "config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (Root / "cache").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (Root / "data").c_str(), 1);
        for (int i = 0; i < Count; ++i) {
            // The 8 must match the length of Extensions: file 9 takes entry 1 and becomes
            // file9.dxf.
            std::ofstream out(Root / "files" / ("file" + std::to_string(i) + Extensions[i % 8]));
            out << "AC1015 " << i;
        }
        Path = (Root / "files").native() + "/";
    }
    ~Folder() { fs::remove_all(Root); }
};

Folder& TheFolder() {
    static Folder folder;
    return folder;
}

QApplication& App() {
    static int argc = 1;
    static char name[] = "bench_listing";
    static char* argv[] = {name, nullptr};
    // QApplication keeps references to argc and argv, so both are static. The object is never
    // deleted.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void RunListing(benchmark::State& state, bool warm) {
    App();
    Folder& folder = TheFolder();
    auto frv = std::make_unique<qeldesk::Tfrv>();
    // The warm case fills the cache in an untimed listing and keeps this window for all
    // iterations.
    if (warm) frv->ListFolder(folder.Path);
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            // The old window goes before the new one is made, both with the clock stopped, so only
            // ListFolder is timed.
            frv.reset();
            frv = std::make_unique<qeldesk::Tfrv>();
            state.ResumeTiming();
        }
        frv->ListFolder(folder.Path);
        benchmark::DoNotOptimize(frv->FileList().Count());
    }
    // kIsRate divides by the elapsed time: 10,000 files over 20 iterations in 4 s show as 50,000.
    state.counters["files/s"] =
        benchmark::Counter(double(folder.Count) * state.iterations(), benchmark::Counter::kIsRate);
    frv->close();
    frv.reset();
}

void BM_ListFolderCold(benchmark::State& state) {
    RunListing(state, false);
}
void BM_ListFolderWarm(benchmark::State& state) {
    RunListing(state, true);
}

}  // namespace

BENCHMARK(BM_ListFolderCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListFolderWarm)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
