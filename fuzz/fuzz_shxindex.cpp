// Reads arbitrary bytes as the SHX glyph index file and, when they are taken as an index, looks
// the signatures of every start node and its next nodes up again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "CAD/import/metafile/SHXResolver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ravlin::TkwSHXIndex index(nullptr, nullptr);
    if (!index.ReadFromText(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
    for (const ravlin::TkwSHXIndexNode* node : index.StartNodes()) {
        ravlin::TkwSHXGeometry geometry;
        geometry.Components.push_back(node->Sign);
        for (const ravlin::TkwSHXIndexNode* next : node->NextNodes)
            geometry.Components.push_back(next->Sign);
        const ravlin::TkwSHXIndexNode* found = nullptr;
        double angle = 0, oblique = 0;
        index.FindSymbol(geometry, found, angle, oblique);
    }
    return 0;
}
