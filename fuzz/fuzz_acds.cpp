// Feeds arbitrary bytes to the data-storage section reader and checks that every entry's data
// lies inside the section the reader holds.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "CAD/dwgdxf/DwgDataStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ravlin;
    if (size == 0) return 0;
    TkwSegmentedFile file(std::span<const uint8_t>(data, size));
    file.ReadFile();
    for (int32_t i = 0; i < file.Count(); ++i) {
        const TkwDataSegmentEntry e = file.GetDataEntry(i);
        if (file.IndexOf(e.Header.Handle) < 0) abort();
        // Touch every byte so the sanitizer sees a read outside the copy.
        volatile uint8_t sum = 0;
        for (uint32_t k = 0; k < (e.Data ? e.DataSize : 0); ++k) sum = sum + e.Data[k];
    }
    return 0;
}
