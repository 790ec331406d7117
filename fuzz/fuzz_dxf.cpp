// Reads arbitrary bytes as a DXF file, text or binary: first its start pair by pair, asking each
// pair for its value in every form, then whole, as a DXF file loads, into a drawing database of the
// real model classes. Every fault must come back as the read error.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "CAD/base/Enums.h"
#include "CAD/dwgdxf/DxfLoad.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Converter.h"
#include "CAD/model/HatchLines.h"
#include "CAD/model/ModelClasses.h"
#include "platform/core/Streams.h"

namespace {

using namespace ravlin;

constexpr size_t kPairsChecked = 1 << 10;

void ReadPairs(std::span<const uint8_t> file) {
    // Through a plain reference: this driver is built without optimisation, where each call
    // through the owning pointer would cost a handful of instrumented calls.
    const auto owner = MakeDxfReader(file, nullptr);
    TdxfReader& r = *owner;
    if (!file.empty()) r.SetVersion(file[0] & 1 ? acR2007 : acR2000);
    try {
        // Every pair takes at least one byte, so the read must end within size + 1 pairs.
        size_t pairs = 0;
        do {
            r.Next();
            if (++pairs > file.size() + 2) abort();
            (void)r.IntValue();
            (void)r.FloatValue();
            (void)r.HandleValue();
            (void)r.UValue();
            if (r.Code() == 999) r.AddComment();
        } while (!r.AtEnd());
    } catch (const platform::EReadError&) {
    }
}

void LoadDrawing(std::span<const uint8_t> file) {
    TkwConverterParams params;
    params.CheckHandles = true;
    auto conv = MakeConverter<TkwDXFConverter>(params);
    platform::TMemoryViewStream stream(file);
    std::string fileInfo;
    try {
        LoadDxf(*conv, stream, fileInfo);
    } catch (const platform::EReadError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Hatch patterns generate under small limits on a clock that moves a millisecond at each
    // look, so that no input waits for the real limits.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    ravlin::SetHatchLimits({std::chrono::milliseconds(500), 1 << 20,
                            [now] { return *now += std::chrono::milliseconds(1); }});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The fuzzer hands over a copy of exactly that size, so the sanitizer sees any read behind
    // the data.
    const std::span<const uint8_t> bytes(data, size);
    // Blocks, layouts and table entries are made by class name.
    static const bool registered = (RegisterModelClasses(), true);
    (void)registered;
    // The pairs of the first kilobyte ask every form of value that a load would not; beyond them
    // the load reads the same pairs again.
    ReadPairs(bytes.first(std::min(bytes.size(), kPairsChecked)));
    LoadDrawing(bytes);
    return 0;
}
