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
#include "bench/BenchFrames.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PictureFormats.h"
#include "tests/CAD/base/ShxWriter.h"

namespace {

using namespace ravlin;

int32_t TextCount() {
    return std::getenv("QEL_BENCH_SMALL") ? 1000 : 10000;
}

// Capitals and digits as a few strokes each: enough pen moves to cost what a real font does.
const shxtest::TempFolder& FontFolder() {
    static const shxtest::TempFolder folder = [] {
        shxtest::TempFolder f;
        std::vector<shxtest::Shape> shapes{shxtest::Info("bench", 10, 3)};
        for (int c = '0'; c <= 'Z'; ++c) {
            if (c > '9' && c < 'A') continue;
            const uint8_t tilt = uint8_t(0x10 * (1 + c % 5) + (c % 3 ? 2 : 14));
            shapes.push_back({uint16_t(c), "", {1, 0xA4, tilt, 0x3C, 0x28, 2, 0x80, 0}});
        }
        shapes.push_back({' ', "", {2, 0x80, 0}});
        f.Write("bench.shx", shxtest::NormalFont(shapes));
        return f;
    }();
    return folder;
}

std::unique_ptr<TkwCADImage> MakeTexts() {
    FreeEntityClassRegistry();
    RegisterModelClasses();
    SHXSettings().SearchPath = FontFolder().Path().string();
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
    for (TkwDXFStyle* s : {shx, tt}) s->LoadHooks(conv);
    const int32_t count = TextCount(), columns = 25;
    for (int32_t i = 0; i < count; ++i) {
        auto text = MakeEntity<TkwDXFText>();
        text->SetStyle(i % 2 ? tt : shx);
        text->SetText("TEXT " + std::to_string(i) + " AT ROW " + std::to_string(i / columns));
        text->SetPoint({(i % columns) * 60.0, (i / columns) * 4.0, 0});
        text->SetHeight(2.5);
        text->SetRotation(float(i % 7 == 0 ? 15 : 0));
        TkwDXFText* raw = text.release();
        model->AddEntity(raw);
        conv->Loads(raw);
    }
    image->SetCurrentLayout(model);
    image->GetExtents();
    return image;
}

void LoadTexts(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(MakeTexts().get());
    state.SetItemsProcessed(state.iterations() * TextCount());
}
BENCHMARK(LoadTexts)->Unit(benchmark::kMillisecond);

void DrawTexts(benchmark::State& state) {
    benchframes::DrawFrames(state, [] { return MakeTexts(); });
}
BENCHMARK(DrawTexts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
