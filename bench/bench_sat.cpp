// Parsing generated SAT bodies of many box lumps into the B-rep tree and their wire pictures,
// and loading them as solids of a drawing, at two sizes each, so time that grows faster than
// the record count shows.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "CAD/acis/SatParser.h"
#include "CAD/model/AcisEntities.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ModelClasses.h"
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

// The same bodies loaded as 3DSOLID entities of a drawing without a mesher: parsed, drawn as
// wire entities and those loaded.
void BM_LoadSolidWires(benchmark::State& state) {
    static const bool registered = [] {
        RegisterModelClasses();
        SetTolvaneDisabledInProcess(true);
        return true;
    }();
    (void)registered;
    const int boxes = static_cast<int>(state.range(0));
    const std::vector<std::string> lines = qeltest::SatBoxes(boxes).Lines();
    for (auto _ : state) {
        auto conv = MakeConverter<>();
        auto* solid = conv->MakeObject<TkwDXF3dSolid>();
        solid->SetProprietaryData(lines);
        solid->SetSATDirect(true);
        solid->SetProprietaryDataDecoded(true);
        conv->Loads(solid);
        if (solid->Count() != 30 * boxes) state.SkipWithError("the solid did not draw its edges");
    }
    state.counters["faces"] = 6.0 * boxes;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}

void SolidSizes(benchmark::internal::Benchmark* b) {
    if (Small()) {
        b->Arg(10)->Arg(40);
    } else {
        b->Arg(200)->Arg(800);
    }
}

BENCHMARK(BM_LoadSolidWires)->Apply(SolidSizes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
