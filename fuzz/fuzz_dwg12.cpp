// Reads arbitrary bytes as a drawing of R9, R10 and R12: the fixed header, the tables, the block
// section and the entity records with their groups, into a drawing database. The bytes are read
// once as they are and once under each of the three version texts.
// Every fault must come back as the reader's error or the cursor's read error.
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "CAD/dwgdxf/DwgLoad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ravlin;
    static const char* const kVersions[] = {nullptr, "AC1009", "AC1006", "AC1004"};
    std::vector<uint8_t> file(data, data + size);
    for (const char* version : kVersions) {
        if (version && file.size() >= 6) std::memcpy(file.data(), version, 6);
        try {
            auto conv = MakeConverter<TkwDWGConverter>();
            LoadDwg(*conv, file);
        } catch (const platform::Exception&) {
        }
    }
    return 0;
}
