// Metafile speed: reading the records of a large EMF (framing and the checks of every field) and
// playing them onto a bitmap, in records per second. The EMF is built here, or read from
// QEL_BENCH_FILE (an EMF or a WMF).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "CAD/import/metafile/MetafileConverter.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ModelClasses.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/EmfPlayer.h"
#include "platform/graphics/base/Dib.h"
#include "platform/graphics/base/EmfReader.h"
#include "platform/graphics/base/EmfWriter.h"
#include "platform/graphics/base/WmfTranslator.h"

namespace {

using namespace platform;

// Takes one metafile through three separate measurements: reading its records, playing them onto a
// bitmap, and converting them into drawing entities. Emf hands the same bytes to all three, built
// by BuiltEmf or loaded from a file on the first call. Next advances a seed that its caller owns,
// so the built picture is the same on every run. BM_ReadEmf makes a new reader each pass, while
// BM_PlayEmf reads once before its loop, so its rate leaves that reading out.
uint32_t Next(uint64_t& seed) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    // Keeps the upper 31 bits, so the result stays below 2^31 and fits an int32_t.
    return uint32_t(seed >> 33);
}

// A drawing as a plotter driver prints it: short polylines with pen changes, filled polygons,
// texts with advances and the odd bitmap.
std::vector<uint8_t> BuiltEmf(int32_t entities) {
    uint64_t seed = 7;
    EmfWriter w;
    DibImage tile;
    tile.Width = tile.Height = 16;
    for (int i = 0; i < 256; ++i) tile.Pixels.push_back(0xFF000000u | Next(seed));
    std::vector<uint8_t> info = EncodeDibInfo(16, 16, 24), bits = EncodeDibBits(tile, 24, false);
    // Object numbers are fixed: 1 is the pen, 2 the brush, 3 the font. The brush and the font stay
    // selected throughout; only number 1 is made anew.
    w.CreateBrush({2, {BS_SOLID, 0x80C0FF, 0}});
    w.Value(EMR_SELECTOBJECT, 2);
    w.CreateFont({3, {-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans"}});
    w.Value(EMR_SELECTOBJECT, 3);
    for (int32_t i = 0; i < entities; ++i) {
        int32_t x = int32_t(Next(seed) % 960), y = int32_t(Next(seed) % 960);
        if (i % 16 == 0) {
            // Selecting the stock black pen takes pen 1 out of use before it is deleted, as GDI
            // doesn't delete an object that is still selected. In the first round there is no pen
            // 1 yet, hence the test of i.
            w.Value(EMR_SELECTOBJECT, ENHMETA_STOCK_OBJECT | 7);
            if (i) w.Value(EMR_DELETEOBJECT, 1);
            w.CreatePen({1, 0, {1 + int32_t(Next(seed) % 3), 0}, Next(seed) & 0xFFFFFF});
            w.Value(EMR_SELECTOBJECT, 1);
        }
        // Five points less than 40 units from (x, y): the largest coordinate is 959 + 39 = 998,
        // inside the 1000 by 1000 picture and within 16 bits. They are made for texts too, which
        // then leave them unused.
        EmfPoly p;
        for (int k = 0; k < 5; ++k)
            p.Points.push_back({x + int32_t(Next(seed) % 40), y + int32_t(Next(seed) % 40)});
        // This test comes before the choice of polygon or polyline, so i = 100 is a text although
        // 100 % 4 is 0, while i = 104 is a polygon.
        if (i % 50 == 0) {
            w.ExtTextOut(EMR_EXTTEXTOUTW,
                         {{}, GM_COMPATIBLE, 0, 0, {{x, y}, 4, 0, {}, "A-12", {7, 7, 7, 7}}});
        } else if (i % 500 == 0) {
            EmfBlit b;
            b.Dest = {x, y};
            b.DestSize = {32, 32};
            b.SrcSize = {16, 16};
            b.Rop = SRCCOPY;
            b.Bitmap = {info, bits};
            w.Blit(EMR_STRETCHDIBITS, b);
        } else {
            w.Poly(i % 4 == 0 ? EMR_POLYGON16 : EMR_POLYLINE16, p);
        }
    }
    return w.Finish(EmfPictureHeader({1000, 1000}));
}

const std::vector<uint8_t>& Emf() {
    static const std::vector<uint8_t> bytes = [] {
        if (const char* path = std::getenv("QEL_BENCH_FILE")) {
            std::ifstream in(path, std::ios::binary);
            // The extra parentheses around the first iterator keep this from being parsed as a
            // function declaration.
            std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
            // A WMF is translated once here, so the benchmarks only ever handle EMF records.
            return IsWmfData(file) ? TranslateWmf(file).Emf : file;
        }
        return BuiltEmf(std::getenv("QEL_BENCH_SMALL") ? 2000 : 200000);
    }();
    return bytes;
}

void BM_ReadEmf(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = Emf();
    size_t records = 0;
    for (auto _ : state) {
        EmfReader r(bytes);
        records = r.Records().size();
        benchmark::DoNotOptimize(records);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * records));
    state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadEmf)->Unit(benchmark::kMillisecond);

void BM_PlayEmf(benchmark::State& state) {
    EmfReader r(Emf());
    TRect box = EmfPictureBox(r.Header());
    // The box comes from the header and may be large in a file of the user's; the cap bounds the
    // bitmap at 2000 by 2000 pixels.
    Bitmap target(std::min(box.Width(), 2000), std::min(box.Height(), 2000));
    for (auto _ : state) {
        // Each pass starts from the same white bitmap; the fill is timed with the playing.
        target.Fill(clWhite);
        PlayEmf(r, target.GetCanvas());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * r.Records().size()));
}
BENCHMARK(BM_PlayEmf)->Unit(benchmark::kMillisecond);

// Into a drawing database: entities made per second.
void BM_ConvertEmf(benchmark::State& state) {
    // The library may call this function several times while it settles the number of iterations;
    // the static makes the registration run once.
    static const bool registered = (ravlin::RegisterModelClasses(), true);
    (void)registered;
    int32_t entities = 0;
    for (auto _ : state) {
        auto conv = ravlin::MakeConverter<>();
        ravlin::TkwConvertMetafileToCad converter(conv.get(), ravlin::TFRect{});
        converter.Convert(Emf());
        // The database is new in each pass, so this is the count of one conversion, which the item
        // total multiplies by the passes.
        entities = conv->ModelSpaceBlock()->Count();
        benchmark::DoNotOptimize(entities);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * entities);
}
BENCHMARK(BM_ConvertEmf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
