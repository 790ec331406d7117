// The file finder over a generated tree of 100,000 entries (100 folders of 1,000 files), with
// one mask and with several; QEL_BENCH_SMALL walks 2,000 entries instead.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "filemanager/window/FileFinder.h"

namespace fs = std::filesystem;

namespace {

// Times the finder on a tree of empty files, made in the temporary directory at first use and
// shared by both benchmarks. RunFind fetches the tree before the timed loop, so building it is not
// measured, then sets the mask and walks the tree in each iteration.
const char* const Extensions[] = {".dwg", ".dxf", ".plt", ".png", ".txt"};

struct Tree {
    fs::path Root;
    int Entries = 0;
    Tree() {
        const int folders = std::getenv("QEL_BENCH_SMALL") ? 10 : 100;
        const int files = std::getenv("QEL_BENCH_SMALL") ? 199 : 999;
        // The process id keeps two runs at the same time apart; the remove_all below clears what
        // an earlier process with the same id may have left.
        Root = fs::temp_directory_path() / ("qel-bench-find-" + std::to_string(::getpid()));
        fs::remove_all(Root);
        for (int f = 0; f < folders; ++f) {
            const fs::path folder = Root / ("folder" + std::to_string(f));
            fs::create_directories(folder);
            for (int i = 0; i < files; ++i)
                std::ofstream(folder / ("plan" + std::to_string(i) + Extensions[i % 5]));
            // The folder counts as an entry too: 100 * (999 + 1) = 100,000.
            Entries += files + 1;
        }
    }
    ~Tree() { fs::remove_all(Root); }
};

Tree& TheTree() {
    static Tree tree;
    return tree;
}

void RunFind(benchmark::State& state, const char* mask) {
    Tree& tree = TheTree();
    qeldesk::TMyFF finder;
    int64_t found = 0;
    finder.OnAddFile = [&](const std::string&, const qeldesk::TFoundEntry&) { ++found; };
    for (auto _ : state) {
        finder.SetFileMask(mask);
        finder.Execute(tree.Root.string());
    }
    // found grows over all iterations, so it is divided back to the matches of one walk.
    state.counters["found"] = double(found) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * tree.Entries);
}

void BM_FindOneMask(benchmark::State& state) {
    RunFind(state, "*.dwg");
}

void BM_FindSeveralMasks(benchmark::State& state) {
    RunFind(state, "*.dwg;*.dxf;plan1*+0;*.plt");
}

}  // namespace

BENCHMARK(BM_FindOneMask)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindSeveralMasks)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
