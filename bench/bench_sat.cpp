// Parsing generated SAT bodies of many box lumps into the B-rep tree and their wire pictures,
// at two sizes, so time that grows faster than the record count shows.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "CAD/acis/SatParser.h"
#include "tests/CAD/acis/SatSamples.h"

namespace {

using namespace ravlin;

bool Small() {
    return std::getenv("QEL_BENCH_SMALL") != nullptr;
}

struct CountingSink : TkwSatWireSink {
    int64_t Items = 0;
    void AddLoopMarker() override {}
    void AddLine(const TFPoint&, const TFPoint&) override { ++Items; }
    void AddEllipse(const TkwSatWireEllipse&) override { ++Items; }
    void AddSpline(const TkwSatWireSpline&) override { ++Items; }
};

void BM_ParseBoxes(benchmark::State& state) {
    const int boxes = static_cast<int>(state.range(0));
    TkwSatData data;
    data.Lines = qeltest::SatBoxes(boxes).Lines();
    data.Decoded = true;
    data.SATDirect = true;
    for (auto _ : state) {
        TkwBrepRoot root;
        CountingSink sink;
        TkwSATParser parser;
        if (!parser.Parse(data, root, &sink))
            state.SkipWithError("the generated body did not parse");
        benchmark::DoNotOptimize(sink.Items);
    }
    state.counters["faces"] = 6.0 * boxes;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(data.Lines.size()));
}

void Sizes(benchmark::internal::Benchmark* b) {
    if (Small()) {
        b->Arg(20)->Arg(80);
    } else {
        b->Arg(500)->Arg(2000);
    }
}

BENCHMARK(BM_ParseBoxes)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
