// The thumbnail pass over a folder of 1,000 files, half of them pictures and half drawings with
// stored previews: the cold pass makes every pair and fills the folder's cache file, the cached
// pass of a second visit takes every pair from it. The time is the pass alone, from the end of
// the listing to its last cell. The cold pass runs with one worker and with one a core (the
// argument, 0). QEL_BENCH_SMALL takes 100 files.
// The drawn pass runs cold over real drawings: every DWG, DXF and plot file below the folders of
// QEL_BENCH_DRAWINGS (":"-separated; else the corpus and the benchmark samples beside it), the
// corpus's four times over, drawn by the engine where they keep no preview.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "BenchDwgFiles.h"
#include "engine/Exports.h"
#include "filemanager/common/CadClient.h"
#include "filemanager/drawings/DrawingThumbnails.h"
#include "filemanager/drawings/ImagePreviews.h"
#include "filemanager/window/FileFilters.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/ThumbPanel.h"

namespace fs = std::filesystem;

namespace {

struct Folder {
    fs::path Root, Files, Empty;
    int Count;
    Folder() {
        Count = std::getenv("QEL_BENCH_SMALL") ? 100 : 1000;
        Root = fs::temp_directory_path() / "qel-bench-thumbcache";
        Root += std::to_string(::getpid());
        fs::remove_all(Root);
        Files = Root / "files";
        Empty = Root / "empty";
        fs::create_directories(Empty);
        for (const char* dir : {"config", "cache", "data"}) fs::create_directories(Root / dir);
        ::setenv("XDG_CONFIG_HOME", (Root / "config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (Root / "cache").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (Root / "data").c_str(), 1);
        benchfiles::WriteDwgFolder(Files, Count / 2);
        for (int i = 0; i < Count - Count / 2; ++i) {
            QImage picture(400, 300, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(i * 7 % 360, 200, 220));
            picture.save(QString("%1/p%2.png").arg(QString::fromStdString(Files.native())).arg(i));
        }
    }
    ~Folder() { fs::remove_all(Root); }
};

Folder& TheFolder() {
    static Folder folder;
    return folder;
}

// Copies of the drawings, inside the pictures' folder's root so that they go with it.
struct Drawings {
    fs::path Files;
    int Count = 0;
    Drawings() {
        Files = TheFolder().Root / "drawings";
        fs::create_directories(Files);
        const char* env = std::getenv("QEL_BENCH_DRAWINGS");
        const char* corpusEnv = std::getenv("QEL_CORPUS");
        const fs::path corpus = corpusEnv && *corpusEnv ? corpusEnv : QEL_CORPUS_DEFAULT;
        std::vector<std::pair<fs::path, int>> roots;  // a folder and its copies
        if (env && *env) {
            for (const QString& root : QString(env).split(':', Qt::SkipEmptyParts))
                roots.emplace_back(root.toStdString(), 1);
        } else {
            roots = {{corpus, 4}, {corpus.parent_path() / "bench", 1}};
        }
        std::error_code ec;
        for (const auto& [root, copies] : roots)
            for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
                 it.increment(ec)) {
                const std::string ext =
                    QString::fromStdString(it->path().extension().string()).toLower().toStdString();
                if (!it->is_regular_file() || (ext != ".dwg" && ext != ".dxf" && ext != ".plt"))
                    continue;
                for (int copy = 0; copy < copies; ++copy) {
                    const fs::path to =
                        Files / (std::to_string(Count++) + "-" + it->path().filename().string());
                    fs::copy_file(it->path(), to, ec);
                    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, ec);
                }
            }
    }
};

Drawings& TheDrawings() {
    static Drawings drawings;
    return drawings;
}

QApplication& App() {
    static int argc = 1;
    static char name[] = "bench_thumbcache";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* made = new QApplication(argc, argv);
        qeldesk::RegisterImagePreviews();
        qeldesk::RegisterDrawingThumbnails();
        qeldesk::CadExports() = {fshowcad, fresizecad,  fclosecad,       fDrawBmp,
                                 fFreeBmp, fCancelDraw, fDrawBmpOnThread};
        return made;
    }();
    return *app;
}

// Lists the folder and runs its pass to the end; the seconds of the pass.
double Visit(qeldesk::Tfrv& frv, const fs::path& folder) {
    frv.GoToPath(folder.native());
    const auto start = std::chrono::steady_clock::now();
    while (frv.ThumbnailPassRunning()) QCoreApplication::processEvents();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Finish(benchmark::State& state, std::unique_ptr<qeldesk::Tfrv>& frv, int files) {
    state.counters["files/s"] =
        benchmark::Counter(double(files) * state.iterations(), benchmark::Counter::kIsRate);
    frv->close();
    frv.reset();
}

// Passes over files from an empty cache, each with a new window that thumbKinds (when given)
// sets the thumbnail filter of.
void ColdPasses(benchmark::State& state, const fs::path& files, int count, const char* thumbKinds) {
    std::unique_ptr<qeldesk::Tfrv> frv;
    for (auto _ : state) {
        frv.reset();
        fs::remove_all(TheFolder().Root / "cache");
        frv = std::make_unique<qeldesk::Tfrv>();
        if (thumbKinds) frv->Filters().SetThumbKinds(thumbKinds);
        frv->ThumbPanel().SetWorkers(int32_t(state.range(0)));
        frv->ThumbPanel().SetTimeLimit(std::chrono::minutes(5));
        state.SetIterationTime(Visit(*frv, files));
    }
    Finish(state, frv, count);
}

void BM_ColdPass(benchmark::State& state) {
    App();
    ColdPasses(state, TheFolder().Files, TheFolder().Count, nullptr);
}

// Every drawing drawn where it has no preview, DXF and plot files too.
void BM_ColdDrawnPass(benchmark::State& state) {
    App();
    ColdPasses(state, TheDrawings().Files, TheDrawings().Count, ".DWG .DXF .PLT DWGB");
}

void BM_CachedPass(benchmark::State& state) {
    App();
    Folder& folder = TheFolder();
    auto frv = std::make_unique<qeldesk::Tfrv>();
    Visit(*frv, folder.Files);  // fills the cache file
    for (auto _ : state) {
        Visit(*frv, folder.Empty);
        state.SetIterationTime(Visit(*frv, folder.Files));
    }
    Finish(state, frv, folder.Count);
}

}  // namespace

BENCHMARK(BM_ColdPass)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdDrawnPass)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedPass)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
