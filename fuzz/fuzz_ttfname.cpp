// Reads the full font name of arbitrary bytes taken as a TrueType file.
#include <cstddef>
#include <cstdint>

#include "CAD/base/TrueTypeNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ravlin::ReadTrueTypeFullName({data, size});
    return 0;
}
