// Reads every group code / value pair of arbitrary bytes as a DXF file, text or binary, and asks
// each pair for its value in every form. Every fault must come back as the read error.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "CAD/base/Enums.h"
#include "CAD/dwgdxf/DxfValueStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ravlin;
    // An exact-size copy, so that the sanitizer sees any read behind the data.
    const std::vector<uint8_t> bytes(data, data + size);
    const std::span<const uint8_t> file(bytes);
    int32_t width = 0;
    std::unique_ptr<TdxfReader> r;
    if (IsBinaryDXF(file, width))
        r = std::make_unique<TdxfBinReader>(file.subspan(kBinaryDXFSentinel.size()), width);
    else
        r = std::make_unique<TdxfReader>(file);
    if (size > 0) r->SetVersion(data[0] & 1 ? acR2007 : acR2000);
    try {
        // Every pair takes at least one byte, so the read must end within size + 1 pairs.
        size_t pairs = 0;
        do {
            r->Next();
            if (++pairs > size + 2) abort();
            (void)r->IntValue();
            (void)r->FloatValue();
            (void)r->HandleValue();
            (void)r->UValue();
            if (r->Code() == 999) r->AddComment();
        } while (!r->AtEnd());
    } catch (const platform::EReadError&) {
    }
    return 0;
}
