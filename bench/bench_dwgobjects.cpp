// Walk of every object of a DWG drawing through the object map: each object located, its head,
// streams and extended data read by a decoder that follows its owner and reactors. The drawing
// is QEL_BENCH_FILE when set, else the newest sample of the corpus folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DwgReader.h"

namespace {

using namespace ravlin;

class HeadDecoder : public TdwgObject {
public:
    void ReadData(TkwBitCursor& c) override {
        ReadObjectCommon(c);
        ReadOwnerAndReactors(c);
    }
};

std::vector<uint8_t> BenchFile() {
    const char* env = std::getenv("QEL_BENCH_FILE");
    const char* corpus = std::getenv("QEL_CORPUS");
    const std::filesystem::path folder(corpus && *corpus ? corpus : QEL_CORPUS_DEFAULT);
    const std::filesystem::path path =
        env && *env ? std::filesystem::path(env) : folder / "acadsharp" / "sample_AC1032.dwg";
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

void BM_WalkObjects(benchmark::State& state) {
    static const std::vector<uint8_t> file = BenchFile();
    if (file.empty()) {
        state.SkipWithError("no drawing: set QEL_BENCH_FILE");
        return;
    }
    // Objects only, not entities: those need the common entity data of their own decoders.
    for (int32_t type : {42, 48, 49, 50, 51, 52, 53, 56, 57, 64, 65, 66, 67, 68, 69, 79, 82})
        RegisterDwgObjectClass(
            type, {[]() -> std::unique_ptr<TdwgObject> { return std::make_unique<HeadDecoder>(); },
                   [] { return MakeEntity<TkwDXFEntity>(); }});
    int64_t objects = 0;
    for (auto _ : state) {
        TdwgReader reader(nullptr, file);
        reader.ReadFile();
        objects += reader.ObjMap().Count() + 1;
        benchmark::DoNotOptimize(reader.ObjMap().ObjectsLoaded());
    }
    state.SetItemsProcessed(objects);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_WalkObjects)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
