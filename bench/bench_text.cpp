// Text cost: a drawing of 10,000 single-line texts, half in an SHX font and half in a TrueType
// face, loaded (laid out) and drawn at 1920 x 1080; 1,000 with QEL_BENCH_SMALL. With
// QEL_BENCH_FILE the frame is that drawing's instead.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "CAD/model/Converter.h"
#include "CAD/model/ConverterFonts.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextStyle.h"
#include "CAD/render/CADImage.h"
#include "bench/BenchFont.h"
#include "bench/BenchFrames.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PictureFormats.h"

namespace {

using namespace ravlin;

int32_t TextCount() {
    return std::getenv("QEL_BENCH_SMALL") ? 1000 : 10000;
}

// Builds the whole drawing from nothing on each call, registry included, because LoadTexts calls
// it once per iteration.
std::unique_ptr<TkwCADImage> MakeTexts() {
    FreeEntityClassRegistry();
    RegisterModelClasses();
    SHXSettings().SearchPath = benchfont::BenchShxFolder().Path().string();
    SHXSettings().UseCADSupportFolders = false;
    auto image = std::make_unique<TkwCADImage>();
    TkwDXFConverter* conv = image->Converter();
    conv->InitializeSectionsBegin();
    auto* model = dynamic_cast<TkwDXFLayout*>(conv->GetLayout(0));
    auto* shx = dynamic_cast<TkwDXFStyle*>(conv->StyleByName("SHX"));
    shx->SetPrimaryFont("bench.shx");
    auto* tt = dynamic_cast<TkwDXFStyle*>(conv->StyleByName("TT"));
    tt->SetPrimaryFont("DejaVuSans.ttf");
    tt->SetFontName("DejaVu Sans");
    // Both styles are loaded before the loop, since each text is loaded as soon as it is made and
    // needs its style by then.
    for (TkwDXFStyle* s : {shx, tt}) s->LoadHooks(conv);
    const int32_t count = TextCount(), columns = 25;
    for (int32_t i = 0; i < count; ++i) {
        auto* text = conv->MakeObject<TkwDXFText>();
        // Even texts take the SHX style and odd ones the TrueType style.
        text->SetStyle(i % 2 ? tt : shx);
        text->SetText("TEXT " + std::to_string(i) + " AT ROW " + std::to_string(i / columns));
        // Text 27 reads "TEXT 27 AT ROW 1" and stands at (120, 4).
        text->SetPoint({(i % columns) * 60.0, (i / columns) * 4.0, 0});
        text->SetHeight(2.5);
        // One text in seven is turned by 15, so the layout and the frame also meet rotated text.
        text->SetRotation(float(i % 7 == 0 ? 15 : 0));
        model->AddEntity(text);
        // Loaded last, after the style, string, height and rotation are set, so that the layout is
        // made from the final values.
        conv->Loads(text);
    }
    image->SetCurrentLayout(model);
    image->GetExtents();
    return image;
}

void LoadTexts(benchmark::State& state) {
    // The temporary image is destroyed at the end of the statement, so the time covers freeing the
    // drawing as well as building it.
    for (auto _ : state) benchmark::DoNotOptimize(MakeTexts().get());
    state.SetItemsProcessed(state.iterations() * TextCount());
}
BENCHMARK(LoadTexts)->Unit(benchmark::kMillisecond);

void DrawTexts(benchmark::State& state) {
    // Passed as a function and not as a finished image, so the texts are built only if DrawFrames
    // calls it.
    benchframes::DrawFrames(state, [] { return MakeTexts(); });
}
BENCHMARK(DrawTexts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
