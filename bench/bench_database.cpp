// Drawing database cost: a million entities handed to the database through Loads, as a reader
// does, the load ended (generated handles given out), the entities walked and the database
// freed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "CAD/model/Converter.h"
#include "CAD/model/OwneredItem.h"

namespace {

using namespace ravlin;

int32_t Scale() {
    return std::getenv("QEL_BENCH_SMALL") ? 10000 : 1000000;
}

class Layer : public TkwDXFOwneredItem {};

void LoadEndFree(benchmark::State& state) {
    const int32_t n = Scale();
    for (auto _ : state) {
        auto conv = MakeConverter(TkwConverterParams{true, {}});
        conv->Clear();
        conv->SetLoading(true);
        conv->FillMainSection();
        TkwDXFTable* layers = conv->NewNamedTable("LAYER");
        TkwDXFEntity* layer[8];
        for (int i = 0; i < 8; ++i) {
            layer[i] = conv->Adopt(MakeEntity<Layer>());
            // Not "L" + std::to_string(i): g++ 12 at -O3 warns falsely of overlapping copies.
            layer[i]->SetName(std::string("L").append(std::to_string(i)));
            layers->AddEntity(layer[i]);
            conv->Loads(layer[i]);
        }
        auto* model = conv->MakeObject<TkwDXFGroup>();
        conv->GetSection(csBlocks)->AddEntity(model);
        for (int32_t i = 0; i < n; ++i) {
            auto e = MakeEntity<TkwDXFObjectEntityColor>();
            // Every tenth object is one the library made while reading: it waits for a handle.
            if (i % 10 != 0) e->SetHandle(uint64_t(i) + 0x100);
            e->SetLayer(layer[i & 7]);
            TkwDXFEntity* raw = conv->Adopt(std::move(e));
            model->AddEntity(raw);
            conv->Loads(raw);
        }
        conv->SetLoading(false);
        int64_t visible = 0;
        for (int32_t i = 0, count = model->Count(); i < count; ++i)
            visible += model->GetEntity(i)->Visible() ? 1 : 0;
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(LoadEndFree)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
