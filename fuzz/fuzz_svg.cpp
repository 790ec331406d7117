// Reads arbitrary bytes as an SVG document, and as a packed one when they start with the gzip
// signature, into an SVG drawing database. The reader's own errors end a load; anything else
// escaping it, a crash or a hang is a finding.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "CAD/base/Unzip.h"
#include "CAD/import/svg/SvgConverter.h"
#include "CAD/import/svg/SvgReader.h"
#include "CAD/import/svg/SvgShapes.h"
#include "CAD/model/ModelClasses.h"
#include "platform/core/Streams.h"

namespace {

using namespace ravlin;

template <class Reader>
void Load(const std::vector<uint8_t>& bytes) {
    auto conv = MakeConverter<TkwSVGConverter>();
    platform::TMemoryViewStream stream(bytes);
    Reader reader(*conv, &stream);
    try {
        reader.ReadFile();
    } catch (const EsvgParsedError&) {
    } catch (const EsvgLoadError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that the sanitizer sees any read behind the data.
    const std::vector<uint8_t> bytes(data, data + size);
    static const bool registered =
        (RegisterModelClasses(), RegisterSvgEntityClasses(), SetUnpackOutputLimit(4 << 20), true);
    (void)registered;
    if (size >= 2 && data[0] == 0x1F && data[1] == 0x8B)
        Load<TsvgReaderZip>(bytes);
    else
        Load<TsvgReader>(bytes);
    return 0;
}
