#pragma once
// The keyword tree of keywords.txt: one node a line, indented by one blank or tab for each level
// below the top. A line is at the level of the line before, one deeper (its child), or
// shallower (a sibling of one of its ancestors); blank lines are passed over.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Exception.h"

namespace qeldesk {

inline constexpr const char* KeywordsFileName = "keywords.txt";

// A line deeper than one below the line before.
class EKeywordTreeError : public platform::Exception {
public:
    using Exception::Exception;
};

struct TKeywordNode {
    std::string Text;
    int32_t Level = 0;
    int32_t Parent = -1;
    std::vector<int32_t> Children;
};

// Nodes in file order, each child after its parent.
struct TKeywordTree {
    std::vector<TKeywordNode> Nodes;
    std::vector<int32_t> Roots;
};

// Raises EKeywordTreeError "Invalid level (n) for item "text"" for a line too deep.
TKeywordTree ParseKeywordTree(std::string_view text);

}  // namespace qeldesk
