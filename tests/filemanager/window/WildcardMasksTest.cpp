#include <gtest/gtest.h>

#include "filemanager/window/WildcardMasks.h"

using namespace qeldesk;

namespace {

struct WildcardCase {
    const char* Name;
    const char* Mask;
    bool Matches;
};

TEST(WildcardMasks, MatchesWildcard) {
    const WildcardCase cases[] = {
        {"anything", "*", true},
        {"noext", "*.*", true},
        {"a.dwg", "a.dwg", true},
        {"a.dwg", "A.DWG", false},  // without wildcards the text must be the same
        {"a.dwg", "?.dwg", true},
        {"ab.dwg", "?.dwg", false},
        {"a.dwg", "*.dwg", true},
        {"a.dwg.dwg", "*.dwg", true},  // the star reaches the last ".dwg"
        {"a.dwg.bak", "*.dwg", false},
        {"plan.dwg", "*an*", true},
        {"plan.dwg", "p*n.d?g", true},
        {"plan.dwg", "p*x*", false},
        {"ab", "ab*", true},
        {"a", "a?", false},
        {"\xc3\xa9.dwg", "?.dwg", true},  // "?" is one letter, not one byte
        {"", "*", true},
        {"", "?", false},
    };
    for (const WildcardCase& c : cases)
        EXPECT_EQ(MatchesWildcard(c.Name, c.Mask), c.Matches) << c.Name << " / " << c.Mask;
}

TEST(WildcardMasks, LongNamesAgainstManyStarsStayQuick) {
    std::string name(4000, 'a');
    EXPECT_FALSE(MatchesWildcard(name, "*a*a*a*a*a*a*a*a*b"));
    EXPECT_TRUE(MatchesWildcard(name + "b", "*a*a*a*a*a*a*a*a*b"));
}

TEST(WildcardMasks, CompletingMasks) {
    EXPECT_EQ(CompleteMask(" DWG "), "*dwg*");
    EXPECT_EQ(CompleteMask("-bak"), "*-bak*");
    EXPECT_EQ(CompleteMask("ab*x"), "ab*x*");
    EXPECT_EQ(CompleteMask("ab*"), "ab*");
    EXPECT_EQ(CompleteMask("*.DWG"), "*.dwg");
    EXPECT_EQ(CompleteMask(""), "**");
    EXPECT_EQ(SplitMaskText("*.dwg,b*;x"), (std::vector<std::string>{"*.dwg", "b*", "*x*"}));
    EXPECT_EQ(SplitMaskText(""), (std::vector<std::string>{"*"}));
}

struct FilterCase {
    const char* Masks;
    const char* Name;
    bool Listed;
};

TEST(WildcardMasks, FilterMasksDecideWhatIsListed) {
    const FilterCase cases[] = {
        {"dwg", "xdwgy.txt", true},  // a bare word matches names that hold it
        {"dwg", "plan.dxf", false},
        {"*.DWG", "PLAN.dwg", true},
        {"*.dwg;-*.bak", "x.dwg", true},
        {"*.dwg;-*.bak", "x.bak", false},
        {"*.dwg;-*.bak", "x.txt", false},
        {"-*.bak;*.dwg", "x.txt", false},  // the order of the masks does not matter
        {"-*.bak", "x.txt", true},         // only exclusions: everything else passes
        {"-*.bak", "x.bak", false},
        {"-bak", "x-bak.txt", true},  // "-bak" is "*-bak*", no exclusion
        {"-bak", "x.bak", false},
        {"", "x.anything", true},
        {"*.dwg;", "x.txt", false},  // a closing ";" adds no mask
        {"*.dwg;;", "x.txt", true},  // but an empty piece between two is "**"
        {"*.dwg", "", true},
    };
    for (const FilterCase& c : cases) {
        SetFilterMasks(c.Masks);
        EXPECT_EQ(MatchesFilterMasks(c.Name), c.Listed) << c.Masks << " / " << c.Name;
    }
}

}  // namespace
