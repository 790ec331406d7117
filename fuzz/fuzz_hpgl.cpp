// Reads arbitrary bytes as a plot file, as its picture loads one: gzip unpacked, the first
// member of a ZIP archive, UTF-16 narrowed, the instructions, PJL lines and PCL sequences run
// into a plot drawing. Only a conversion error of a number may end an instruction; nothing may
// escape but a read error or a raster row beyond its buffer.
#include <cstdint>
#include <vector>

#include "CAD/import/hpgl/HpglConverter.h"
#include "CAD/import/hpgl/HpglLoad.h"
#include "CAD/model/ModelClasses.h"
#include "platform/core/Exception.h"
#include "platform/core/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ravlin;
    static const bool registered = (RegisterModelClasses(), true);
    (void)registered;
    // An exact-size copy, so that the sanitizer sees any read behind the data.
    const std::vector<uint8_t> bytes(data, data + size);
    auto conv = MakeConverter<TkwHPGLConverter>();
    platform::TMemoryViewStream stream(bytes);
    conv->SetLoading(true);
    try {
        TkwPlotReadOptions options;
        options.UsePSInstruction = size % 2 == 1;
        ReadPlotData(*conv, stream, options);
    } catch (const platform::Exception&) {
    }
    conv->SetLoading(false);
    return 0;
}
