/*
 * Turns indented text into a flat list of nodes linked by index, in one pass that places each line
 * by comparing its indent with the level of the node added before it.
 */
#include "filemanager/drawings/KeywordTree.h"

#include "filemanager/drawings/DescriptionStore.h"

namespace qeldesk {

TKeywordTree ParseKeywordTree(std::string_view text) {
    TKeywordTree tree;
    int32_t previous = -1;
    for (const std::string& line : SplitLines(text)) {
        size_t indent = line.find_first_not_of(" \t");
        if (indent == std::string::npos) continue;
        const int32_t level = static_cast<int32_t>(indent);
        // The first node keeps level 0 however far its line is indented.
        TKeywordNode node{line.substr(indent), 0, -1, {}};
        if (previous >= 0) {
            const TKeywordNode& before = tree.Nodes[static_cast<size_t>(previous)];
            if (level == before.Level + 1) {
                node.Parent = previous;
            } else if (level <= before.Level) {
                // Climbs from the node before to the first one no deeper than the line and shares
                // its parent: after levels 0, 1, 2, a line with one blank stops at the level 1
                // node and becomes its sibling.
                int32_t sibling = previous;
                while (tree.Nodes[static_cast<size_t>(sibling)].Level > level)
                    sibling = tree.Nodes[static_cast<size_t>(sibling)].Parent;
                node.Parent = tree.Nodes[static_cast<size_t>(sibling)].Parent;
            } else {
                throw EKeywordTreeError("Invalid level (" + std::to_string(level) +
                                        ") for item \"" + node.Text + "\"");
            }
            node.Level =
                node.Parent < 0 ? 0 : tree.Nodes[static_cast<size_t>(node.Parent)].Level + 1;
        }
        const int32_t index = static_cast<int32_t>(tree.Nodes.size());
        if (node.Parent < 0)
            tree.Roots.push_back(index);
        else
            tree.Nodes[static_cast<size_t>(node.Parent)].Children.push_back(index);
        tree.Nodes.push_back(std::move(node));
        previous = index;
    }
    return tree;
}

}  // namespace qeldesk
