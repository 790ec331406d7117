// A folder's description store of 10,000 described files (500 with QEL_BENCH_SMALL): loading
// it, looking up every name (as spelled and in another letter case), updating every entry, and
// saving it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "filemanager/drawings/DescriptionStore.h"

namespace fs = std::filesystem;

namespace {

// Writes the store that the benchmarks open and removes the folder when destroyed. Names and
// OtherCase run in parallel: index 7 holds "Drawing 7.dwg" in one and "DRAWING 7.DWG" in the
// other.
struct StoreFolder {
    fs::path Root;
    std::string Path;
    std::vector<std::string> Names, OtherCase;
    StoreFolder() {
        const int count = std::getenv("QEL_BENCH_SMALL") ? 500 : 10000;
        Root = fs::temp_directory_path() / ("qel-bench-descstore-" + std::to_string(::getpid()));
        // The process number keeps simultaneous runs apart, but numbers are reused, so a folder
        // left by an earlier run goes first.
        fs::remove_all(Root);
        fs::create_directories(Root);
        Path = Root.native() + "/";
        qeldesk::tprops store(Path);
        for (int i = 0; i < count; ++i) {
            std::string name = "Drawing " + std::to_string(i) + ".dwg";
            store.AddFileEntry(name, {"0", "1", "2"}, {"Issued for review", "Second line"},
                               {"Sheet " + std::to_string(i), "Ground floor & site", "A1"},
                               {"Title", "Level", "Size"});
            store.SetDwgKeywords(name, "wall,door,window");
            Names.push_back(name);
            OtherCase.push_back("DRAWING " + std::to_string(i) + ".DWG");
        }
        store.SetFolderAnnotation("Bench folder");
        // Must come before a benchmark opens Path: each makes its own store from what is saved
        // here.
        store.SaveToFile();
    }
    ~StoreFolder() { fs::remove_all(Root); }
};

StoreFolder& Folder() {
    // Built by whichever benchmark asks first, ahead of its timed loop, and destroyed at exit.
    static StoreFolder folder;
    return folder;
}

void BM_Load(benchmark::State& state) {
    StoreFolder& folder = Folder();
    for (auto _ : state) {
        // Made inside the loop so that each iteration starts from the saved folder; its
        // destruction is timed too.
        qeldesk::tprops store(folder.Path);
        benchmark::DoNotOptimize(store.Files().Count());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(folder.Names.size()));
}

void BM_LookUpEveryName(benchmark::State& state) {
    StoreFolder& folder = Folder();
    qeldesk::tprops store(folder.Path);
    for (auto _ : state) {
        // Three lookups count as one item, and the memo is asked for in the other letter case.
        for (size_t i = 0; i < folder.Names.size(); ++i) {
            benchmark::DoNotOptimize(store.GetFieldValues(folder.Names[i], 2));
            benchmark::DoNotOptimize(store.GetMemo(folder.OtherCase[i]));
            benchmark::DoNotOptimize(store.GetDwgKeywords(folder.Names[i]));
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(folder.Names.size()));
}

void BM_UpdateEveryEntry(benchmark::State& state) {
    StoreFolder& folder = Folder();
    qeldesk::tprops store(folder.Path);
    const std::vector<int32_t> order = {2, 0, 1};
    for (auto _ : state) {
        // Every pass sends the same values, so the first iteration alone replaces the values the
        // folder was made with.
        for (const std::string& name : folder.Names)
            store.UpdateFileEntry(name, {"A0", "Sheet", "Level"}, {"Checked", "", "Approved"},
                                  order, 3);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(folder.Names.size()));
}

void BM_Save(benchmark::State& state) {
    StoreFolder& folder = Folder();
    qeldesk::tprops store(folder.Path);
    // The store is not changed between saves, so each iteration saves the same contents.
    for (auto _ : state) store.SaveToFile();
    state.SetItemsProcessed(state.iterations() * int64_t(folder.Names.size()));
}

// The library runs benchmarks in registration order by default, so the one that saves comes last.
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookUpEveryName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateEveryEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
