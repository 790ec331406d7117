/*
 * Feeds indented text to ParseKeywordTree and compares what comes back: the nodes rendered as an
 * outline, the index links between them, or the message of the exception. The outline helper folds
 * level, text and order into one string, so a single comparison covers all three.
 */
#include "filemanager/drawings/KeywordTree.h"

#include <gtest/gtest.h>

using namespace qeldesk;

namespace {

// Each node as its text, indented by two blanks a level, in file order.
std::string Outline(const TKeywordTree& tree) {
    std::string out;
    for (const TKeywordNode& node : tree.Nodes)
        out += std::string(2 * static_cast<size_t>(node.Level), ' ') + node.Text + "\n";
    return out;
}

TEST(KeywordTree, LevelsFromBlanksAndTabs) {
    TKeywordTree tree = ParseKeywordTree(
        "Building\r\n Walls\r\n\t Brick\r\n  Concrete\r\n\tDoors\r\n\r\n   \r\n"
        "Site\r\n Survey points \r\n");
    EXPECT_EQ(Outline(tree),
              "Building\n  Walls\n    Brick\n    Concrete\n  Doors\nSite\n  Survey points \n");
    // Links are indexes into Nodes, and blank lines take none: Building is 0, Walls 1, Brick 2,
    // Concrete 3, Doors 4, Site 5.
    EXPECT_EQ(tree.Roots, (std::vector<int32_t>{0, 5}));
    EXPECT_EQ(tree.Nodes[1].Children, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(tree.Nodes[4].Parent, 0);
    EXPECT_TRUE(ParseKeywordTree("").Nodes.empty());
}

TEST(KeywordTree, ALineTwoLevelsDeeperFails) {
    struct Case {
        const char* Text;
        const char* Message;
    };
    const Case cases[] = {
        {"Top\n  Deep one\n", "Invalid level (2) for item \"Deep one\""},
        {"Top\n Child\n\t\t\tDeeper\n", "Invalid level (3) for item \"Deeper\""},
        // The first line is at the top whatever its indent; the next is measured from there.
        {"  First\n  Second\n", "Invalid level (2) for item \"Second\""},
    };
    for (const Case& c : cases) {
        try {
            ParseKeywordTree(c.Text);
            ADD_FAILURE() << c.Text;
        } catch (const EKeywordTreeError& e) {
            EXPECT_EQ(std::string(e.what()), c.Message);
        }
    }
    // First counts as level 0 despite its two blanks, so one blank puts Second at level 1.
    EXPECT_EQ(Outline(ParseKeywordTree("  First\n Second\n")), "First\n  Second\n");
}

}  // namespace
