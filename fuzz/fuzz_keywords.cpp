// Any bytes as a keywords.txt: a tree of nodes in which every child lies one level below its
// parent, or the one error for a line too deep.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "filemanager/drawings/KeywordTree.h"
#include "filemanager/drawings/TextFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        qeldesk::TKeywordTree tree = qeldesk::ParseKeywordTree(qeldesk::DecodeUserText(bytes));
        for (const qeldesk::TKeywordNode& node : tree.Nodes)
            for (int32_t child : node.Children)
                if (tree.Nodes[static_cast<size_t>(child)].Level != node.Level + 1) std::abort();
    } catch (const qeldesk::EKeywordTreeError&) {
    }
    return 0;
}
