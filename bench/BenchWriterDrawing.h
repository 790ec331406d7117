/*
 * Measures a drawing writer with no output file in the way. Drawing() loads or builds the drawing
 * once per process and keeps it in a static owner. MeasureWriter gives that owner to a new writer
 * on each iteration and lets it save into a stream that stores nothing and tracks only position
 * and size. The drawing is fetched before the memory baseline is read, so WriteMB is the growth
 * beyond a process that already holds it.
 */
#pragma once
// What the writers' benchmarks share: the drawing they write (built here of 200,000 lines,
// 50,000 circles, 20,000 polylines and 10,000 texts on 20 layers, a fiftieth with
// QEL_BENCH_SMALL, or the drawing in QEL_BENCH_FILE) and a stream that only counts the bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CAD/base/TextUtils.h"
#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/dwgdxf/DxfLoad.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ConverterOwner.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Text.h"
#include "CAD/model/Vertices.h"
#include "bench/BenchFiles.h"
#include "platform/core/Streams.h"

namespace benchwriter {

using namespace ravlin;

// Where the file goes: nowhere, its size counted, so that the writer alone is measured.
class TCountingStream : public platform::TStream {
public:
    int64_t Read(void*, int64_t) override { return 0; }
    // The size is the furthest position written, so a writer may go back and patch: 100 bytes, a
    // seek to 20 and 4 more leave position 24 and size 100.
    int64_t Write(const void*, int64_t count) override {
        FPosition += count;
        FSize = std::max(FSize, FPosition);
        return count;
    }
    int64_t Seek(int64_t offset, platform::TSeekOrigin origin) override {
        // Any origin but the first two counts from the end; seeking alone never changes the size.
        FPosition = origin == platform::soBeginning ? offset
                    : origin == platform::soCurrent ? FPosition + offset
                                                    : FSize + offset;
        return FPosition;
    }
    int64_t Size() override { return FSize; }

private:
    int64_t FPosition = 0, FSize = 0;
};

// The drawing handed to the writer.
class THeld : public TkwConverterOwner {
public:
    // Takes over the reference, which keeps the converter alive while writers point to this owner.
    explicit THeld(TkwConverterRef<> AConv) : FConv(std::move(AConv)) {}
    TkwDXFConverter* Converter() const override { return FConv.get(); }

private:
    TkwConverterRef<> FConv;
};

inline TkwConverterRef<> BuiltDrawing() {
    // With 50 the counts fall to 4,000 lines, 1,000 circles, 400 polylines and 200 texts.
    const int32_t part = std::getenv("QEL_BENCH_SMALL") ? 50 : 1;
    auto conv = MakeConverter<TkwDXFConverter>();
    conv->InitializeSectionsBegin();
    TkwDXFEntity* model = conv->GetLayout(0);
    // Must not be zero: xorshift would then yield zero for ever.
    uint64_t seed = 1;
    // xorshift64*: the same drawing on every run.
    auto random = [&seed](double low, double high) {
        seed ^= seed >> 12, seed ^= seed << 25, seed ^= seed >> 27;
        // The shift keeps the top 53 bits, which a double holds exactly; times 2^-53 they give a
        // fraction from 0 up to but not including 1.
        return low + (high - low) * double((seed * 0x2545F4914F6CDD1DULL) >> 11) * 0x1.0p-53;
    };
    TkwDXFEntity* layers[20];
    for (int32_t i = 0; i < 20; ++i)
        layers[i] = conv->LayerByName(std::string("L").append(std::to_string(i)));
    int32_t n = 0;
    auto add = [&](auto entity) {
        // n runs on across all four kinds, so each kind is spread over the 20 layers.
        entity->SetLayer(layers[n++ % 20]);
        // Taken before the move, since Loads needs the entity after the model owns it.
        auto* raw = entity.get();
        AddOwnedEntity(model, std::move(entity));
        conv->Loads(raw);
    };
    for (int32_t i = 0; i < 200000 / part; ++i) {
        auto line = MakeEntity<TkwDXFLine>();
        // Braces evaluate left to right, so the random numbers land in the same coordinates under
        // every compiler.
        line->SetLine({{random(0, 1e4), random(0, 1e4), 0}, {random(0, 1e4), random(0, 1e4), 0}});
        add(std::move(line));
    }
    for (int32_t i = 0; i < 50000 / part; ++i) {
        auto circle = MakeEntity<TkwDXFCircle>();
        circle->SetPoint({random(0, 1e4), random(0, 1e4), 0});
        circle->SetRadius(random(1, 50));
        add(std::move(circle));
    }
    for (int32_t i = 0; i < 20000 / part; ++i) {
        auto poly = MakeEntity<TkwDXFLWPolyline>();
        for (int32_t k = 0; k < 8; ++k) {
            auto vertex = MakeEntity<TkwDXFVertex>();
            vertex->SetPoint({random(0, 1e4), random(0, 1e4), 0});
            // The vertices go in before add(), so Loads is called on a complete polyline.
            AddOwnedEntity(poly.get(), std::move(vertex));
        }
        add(std::move(poly));
    }
    for (int32_t i = 0; i < 10000 / part; ++i) {
        auto text = MakeEntity<TkwDXFText>();
        text->SetPoint({random(0, 1e4), random(0, 1e4), 0});
        text->SetHeight(2.5);
        text->SetText(std::string("Room ").append(std::to_string(i)));
        add(std::move(text));
    }
    conv->InitializeSectionsEnd(true);
    return conv;
}

inline TkwConverterRef<> FileDrawing(const char* AFile) {
    const std::string name = AFile;
    // Only the name decides: .dwg in any letter case goes to the DWG loader, the rest to the DXF
    // loader.
    if (UpperCaseAscii(name).ends_with(".DWG")) {
        auto dwg = MakeConverter<TkwDWGConverter>();
        LoadDwg(*dwg, platform::ReadFileBytes(name));
        return TkwConverterRef<>(dwg.release());
    }
    auto conv = MakeConverter<TkwDXFConverter>();
    platform::TMemoryStream file;
    file.LoadFromFile(name);
    std::string info;
    LoadDxf(*conv, file, info);
    return conv;
}

inline THeld& Drawing() {
    static THeld held = [] {
        RegisterModelClasses();
        const char* file = std::getenv("QEL_BENCH_FILE");
        return THeld(file && *file ? FileDrawing(file) : BuiltDrawing());
    }();
    return held;
}

// Writes the drawing with a writer of that class in the benchmark's version (its argument):
// the bytes a second, the file's size and the peak memory.
template <class TWriter>
void MeasureWriter(benchmark::State& state) {
    THeld& drawing = Drawing();
    const TkwDWGVersion version = TkwDWGVersion(state.range(0));
    benchfiles::ResetPeak();
    const double before = benchfiles::StatusMegabytes("VmRSS:");
    int64_t written = 0;
    for (auto _ : state) {
        TWriter writer(&drawing);
        writer.SetVersion(version);
        TCountingStream out;
        writer.SaveToStream(out);
        written += out.Size();
    }
    state.SetBytesProcessed(written);
    // written sums all iterations: three saves of 2 MiB give 6 MiB, divided back to 2.
    state.counters["MB"] = double(written) / double(state.iterations()) / (1 << 20);
    state.counters["PeakMB"] = benchfiles::PeakMegabytes();
    state.counters["WriteMB"] = benchfiles::PeakMegabytes() - before;
}

}  // namespace benchwriter
