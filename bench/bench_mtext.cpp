// MText cost: 10,000 formatted MTEXT entities (fonts, heights, stacked fractions, paragraphs,
// tabs, wrapping) parsed into their blocks and laid out; 1,000 with QEL_BENCH_SMALL.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CAD/base/ShxFontList.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ConverterFonts.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/MText.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/TextStyle.h"
#include "bench/BenchFont.h"

namespace {

using namespace ravlin;

int32_t MTextCount() {
    return std::getenv("QEL_BENCH_SMALL") ? 1000 : 10000;
}

const char* const kTexts[] = {
    "{\\H2x;Title} of the sheet\\Pwith a second line and \\S1/2; inch",
    "\\pi-2,l3,t5,8;First^Isecond^Ithird\\Pnext paragraph with some words to wrap",
    "\\fArial|b1;Bold\\fArial|b0; plain \\C1;red\\C256; and \\LUnderlined\\l text",
    "\\S#3; \\S1^2; \\U+0041\\U+0042 \\W0.8;narrow \\Q15;slanted %%d %%p",
    "A long line of words that goes on and on so that the rectangle wraps it a few times",
};

void BM_ParseAndLayOut(benchmark::State& state) {
    // The benchmark library may call this function several times while it settles the iteration
    // count, so each call empties the registry before it registers the classes again.
    FreeEntityClassRegistry();
    RegisterModelClasses();
    // The font settings are in place before the style is loaded below, and the style is loaded
    // before any text uses it.
    SHXSettings().SearchPath = benchfont::BenchShxFolder().Path().string();
    SHXSettings().DefaultFont = "bench.shx";
    SHXSettings().UseCADSupportFolders = false;
    auto conv = MakeConverter();
    auto* style = dynamic_cast<TkwDXFStyle*>(conv->StyleByName("SHX"));
    style->SetPrimaryFont("bench.shx");
    style->LoadHooks(conv.get());
    std::vector<TkwDXFMText*> texts;
    const int32_t count = MTextCount();
    for (int32_t i = 0; i < count; ++i) {
        auto* m = conv->MakeObject<TkwDXFMText>();
        m->SetStyle(style);
        m->SetText(kTexts[i % std::size(kTexts)]);
        m->SetHeight(2.5);
        // Odd texts get a width of 40 and even ones 0. With five strings and two widths, each
        // string meets both within ten texts: string 0 has width 0 at i = 0 and 40 at i = 5.
        m->SetRectWidth(i % 2 ? 40.0f : 0.0f);
        // Runs through 1 to 9: i = 8 gives 9 and i = 9 gives 1 again.
        m->SetAlign(uint8_t(1 + i % 9));
        // A grid of 25 columns, so text 27 stands at (120, 20).
        m->SetPoint({(i % 25) * 60.0, (i / 25) * 20.0, 0});
        texts.push_back(m);
    }
    int64_t runs = 0;
    for (auto _ : state) {
        // Reset in each iteration, so the counter shows the blocks' entries for one pass and not a
        // sum that grows with the iterations.
        runs = 0;
        for (TkwDXFMText* m : texts) {
            m->LoadHooks(conv.get());
            // A text without a block of its own adds nothing.
            runs += m->OwnBlock() ? m->OwnBlock()->Count() : 0;
        }
        benchmark::DoNotOptimize(runs);
    }
    state.counters["runs"] = double(runs);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ParseAndLayOut)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
