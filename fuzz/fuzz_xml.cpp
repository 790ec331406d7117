// Reads any bytes as an XML document, writes the tree back and reads that again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "CAD/base/XmlParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ravlin::TkwParser parser;
    parser.SetDebugInfo(size % 2 == 0);
    parser.LoadFromBytes(bytes);
    std::string written = parser.SaveToBytes();
    ravlin::TkwParser again;
    again.LoadFromBytes(written);
    for (const auto& node : again.ROOT()) {
        node->GetAttributeByName("id");
        std::vector<ravlin::TkwNodeSample*> found;
        ravlin::TkwParser::FindNodeByAttrib("id", "x", &again.ROOT(), &found, true, -1);
    }
    return 0;
}
