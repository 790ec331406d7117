// Drawing pass cost: a generated drawing of many lines and circles drawn to a bitmap, once whole
// and once zoomed in on a corner, where the boxes must cull almost everything before any output.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/render/CADImage.h"
#include "platform/graphics/Bitmap.h"

namespace {

using namespace ravlin;

// Both benchmarks time only Draw: each builds its drawing through MakeDrawing before the loop, so
// creating, loading and measuring the entities stay out of the figures. Side gives the cells along
// one edge of the grid, and with a line and a circle in each cell it also yields the item count
// that both report. The zoomed run differs only in the clipping rectangle set before its loop, so
// its rate counts the entities of the whole drawing, drawn or not.
int32_t Side() {
    return std::getenv("QEL_BENCH_SMALL") ? 30 : 300;
}

// A grid of cells, each with a diagonal line and a circle, on a few layers.
std::unique_ptr<TkwCADImage> MakeDrawing() {
    FreeEntityClassRegistry();
    RegisterModelClasses();
    auto image = std::make_unique<TkwCADImage>();
    TkwDXFConverter* conv = image->Converter();
    conv->InitializeSectionsBegin();
    auto* model = dynamic_cast<TkwDXFLayout*>(conv->GetLayout(0));
    TkwDXFEntity* layers[4] = {conv->LayerByName("0"), conv->LayerByName("A"),
                               conv->LayerByName("B"), conv->LayerByName("C")};
    for (int i = 0; i < 4; ++i) layers[i]->SetColorCAD({acIndexColor, uint32_t(i + 1), {}});
    const int32_t side = Side();
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            auto line = MakeEntity<TkwDXFLine>();
            line->SetLine({{x * 10.0, y * 10.0, 0}, {x * 10.0 + 8, y * 10.0 + 8, 0}});
            // Lines change layer along both axes, circles only along x: cell (3, 2) puts its line
            // on (3 + 2) & 3 = 1, layer "A", and its circle on 3 & 3 = 3, layer "C".
            line->SetLayer(layers[(x + y) & 3]);
            auto circle = MakeEntity<TkwDXFCircle>();
            circle->SetPoint({x * 10.0 + 5, y * 10.0 + 5, 0});
            circle->SetRadius(3);
            circle->SetLayer(layers[x & 3]);
            // After release() nothing in this function deletes the two entities; only the raw
            // pointers go on to the layout and the converter.
            for (TkwDXFEntity* e : {static_cast<TkwDXFEntity*>(line.release()),
                                    static_cast<TkwDXFEntity*>(circle.release())}) {
                model->AddEntity(e);
                conv->Loads(e);
            }
        }
    image->SetCurrentLayout(model);
    // The result is dropped: the call is here so that the extents are first asked for outside the
    // timed loops.
    image->GetExtents();
    return image;
}

void DrawWhole(benchmark::State& state) {
    std::unique_ptr<TkwCADImage> image = MakeDrawing();
    platform::Bitmap bitmap(1024, 768, platform::pf32bit);
    for (auto _ : state) image->Draw(bitmap.GetCanvas(), {0, 0, 1024, 768});
    state.SetItemsProcessed(state.iterations() * 2 * Side() * Side());
}
BENCHMARK(DrawWhole)->Unit(benchmark::kMillisecond);

void DrawZoomedCorner(benchmark::State& state) {
    std::unique_ptr<TkwCADImage> image = MakeDrawing();
    // Cells lie 10 units apart, so 50 by 50 units hold about 5 * 5 = 25 of the 300 * 300 = 90,000
    // cells.
    image->SetClippingRectExt({0, 50, 0, 50, 0, 0});
    platform::Bitmap bitmap(1024, 768, platform::pf32bit);
    for (auto _ : state) image->Draw(bitmap.GetCanvas(), {0, 0, 1024, 768});
    state.SetItemsProcessed(state.iterations() * 2 * Side() * Side());
}
BENCHMARK(DrawZoomedCorner)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
