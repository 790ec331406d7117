// Unpacks the input as a gzip file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CAD/base/Unzip.h"

// Copies the input into one memory stream and unpacks it into another, after capping the unpack
// limit at 4 << 20 = 4194304, so tiny inputs cannot expand without bound.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ravlin::SetUnpackOutputLimit(int64_t{4} << 20);
    platform::TMemoryStream source;
    source.Assign(std::vector<uint8_t>(data, data + size));
    platform::TMemoryStream target;
    std::string name;
    ravlin::GUnzipStream(source, target, name);
    if (size >= 2) ravlin::GZipMagicPresent(source);
    return 0;
}
