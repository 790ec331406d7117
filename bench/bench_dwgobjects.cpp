// Walk of every object of a DWG drawing through the object map: each object located, its head,
// streams and extended data read by a decoder that follows its owner and reactors. The drawing
// is QEL_BENCH_FILE when set, else the newest sample of the corpus folder. Then the whole read of
// the R2013 sample (or QEL_BENCH_FILE) into a drawing database, as it is and with every other
// entry of its object map sent into the middle of the object before it, as a damaged file has
// them: the failed objects should cost no more than the read ones.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/ModelClasses.h"

namespace {

using namespace ravlin;

class HeadDecoder : public TdwgObject {
public:
    void ReadData(TkwBitCursor& c) override {
        ReadObjectCommon(c);
        ReadOwnerAndReactors(c);
    }
};

std::vector<uint8_t> BenchFile(const char* sample = "sample_AC1032.dwg") {
    const char* env = std::getenv("QEL_BENCH_FILE");
    const char* corpus = std::getenv("QEL_CORPUS");
    const std::filesystem::path folder(corpus && *corpus ? corpus : QEL_CORPUS_DEFAULT);
    const std::filesystem::path path =
        env && *env ? std::filesystem::path(env) : folder / "acadsharp" / sample;
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// A reader whose map, once read, has every other entry moved a few bytes into the object of the
// entry before it.
class DamagedMapReader : public TdwgReader {
public:
    using TdwgReader::TdwgReader;
    void ReadStructure() override {
        TdwgReader::ReadStructure();
        TkwObjectsMap& map = ObjMap();
        std::vector<TdwgMapElementList> entries;
        for (int32_t i = 0; i <= map.Count(); ++i) entries.push_back(map.GetMapElement(i));
        map.Clear();
        for (size_t i = 0; i < entries.size(); ++i) {
            int32_t at = entries[i].Location;
            if (i % 2) at = entries[i - 1].Location + 1 + int32_t(i / 2 % 6);
            map.AddDwgElement(entries[i].Handle, at, nullptr);
        }
        map.Sort();
    }
};

template <class Reader>
void BM_ReadDrawing(benchmark::State& state) {
    static const std::vector<uint8_t> file = BenchFile("sample_AC1027.dwg");
    if (file.empty()) {
        state.SkipWithError("no drawing: set QEL_BENCH_FILE");
        return;
    }
    RegisterModelClasses();
    int64_t failed = 0;
    for (auto _ : state) {
        // The viewer's database: one that checks its handles.
        TkwConverterParams params;
        params.CheckHandles = true;
        auto conv = MakeConverter<TkwDWGConverter>(params);
        Reader reader(conv.get(), file);
        reader.ReadFile();
        failed = reader.ObjectsFailed();
    }
    state.counters["failed"] = double(failed);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_ReadDrawing<TdwgReader>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDrawing<DamagedMapReader>)->Unit(benchmark::kMillisecond);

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
