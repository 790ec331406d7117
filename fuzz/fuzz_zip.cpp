// Reads the input as a ZIP archive and unpacks every member it lists.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CAD/base/Unzip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Small, so that a bomb among the inputs costs little.
    ravlin::SetUnpackOutputLimit(int64_t{4} << 20);
    platform::TMemoryViewStream source(std::span<const uint8_t>(data, size));
    ravlin::TkwUnzipFile unzip;
    try {
        unzip.LoadFromStream(source);
    } catch (const ravlin::EkwUnzipFile&) {
        return 0;
    }
    for (int32_t i = 0; i < static_cast<int32_t>(unzip.Contents().size()); ++i) {
        platform::TMemoryStream out;
        unzip.ExtractFile(i, out);
        unzip.GetFileName(i);
    }
    return 0;
}
