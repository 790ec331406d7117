// Entity model cost: a million entities on a few shared layers are made, walked and freed, as a
// drawing is loaded, drawn and closed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "CAD/model/ObjectEntity.h"
#include "CAD/model/OwneredItem.h"

namespace {

using namespace ravlin;

int32_t Scale() {
    return std::getenv("QEL_BENCH_SMALL") ? 10000 : 1000000;
}

class Layer : public TkwDXFOwneredItem {};

void LoadIterateFree(benchmark::State& state) {
    const int32_t n = Scale();
    for (auto _ : state) {
        std::vector<TkwOwned<Layer>> layers;
        for (int i = 0; i < 8; ++i) layers.push_back(MakeEntity<Layer>());
        // The table's own reference keeps each layer while the entities let go of it.
        for (auto& l : layers) l->GetOwneredItem()->ObjAddRef();
        std::vector<TkwOwned<TkwDXFObjectEntityColor>> entities;
        entities.reserve(size_t(n));
        for (int32_t i = 0; i < n; ++i) {
            entities.push_back(MakeEntity<TkwDXFObjectEntityColor>());
            entities.back()->SetHandle(uint64_t(i) + 1);
            entities.back()->SetLayer(layers[size_t(i) & 7].get());
        }
        int64_t visible = 0;
        for (const auto& e : entities) visible += e->Visible() ? 1 : 0;
        benchmark::DoNotOptimize(visible);
        entities.clear();
        for (auto& l : layers) l->GetOwneredItem()->ObjRelease();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(LoadIterateFree)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
