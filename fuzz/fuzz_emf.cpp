// Reads arbitrary bytes as an enhanced or a Windows metafile (told apart by their signatures),
// plays the records onto a small bitmap, writes what was played as EMF again, which must read
// back whole, and converts the metafile into a drawing database.
#include <cstddef>
#include <cstdint>
#include <span>

#include "CAD/import/metafile/MetafileConverter.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ModelClasses.h"
#include "platform/core/Exception.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/EmfExport.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/base/EmfReader.h"

namespace {

void ConvertToDrawing(std::span<const uint8_t> data) {
    // Blocks, layouts and table entries are made by class name.
    static const bool registered = (ravlin::RegisterModelClasses(), true);
    (void)registered;
    auto conv = ravlin::MakeConverter<>();
    ravlin::TkwConvertMetafileToCad converter(conv.get(), ravlin::TFRect{});
    converter.Convert(data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ConvertToDrawing(std::span<const uint8_t>(data, size));
    platform::Metafile m;
    try {
        m.LoadFromBytes(std::span<const uint8_t>(data, size));
    } catch (const platform::Exception&) {
        return 0;
    }
    platform::Bitmap target(24, 24);
    m.Draw(target.GetCanvas(), {0, 0, 24, 24});
    std::vector<uint8_t> again = platform::WriteEmf(*m.GetPicture());
    platform::EmfReader check(again);
    if (!check.Error().empty() || check.DamagedCount() != 0) __builtin_trap();
    return 0;
}
