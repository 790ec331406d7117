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
        {"a.dwg.dwg", "*.dwg", false},  // the literal after a star is its first occurrence
        {"a.dwg.dwg", "*.dwg*", true},
        {"a.dwg.bak", "*.dwg", false},
        {"plan.dwg", "*an*", true},
        {"plan.dwg", "p*n.d?g", true},
        {"plan.dwg", "p*x*", false},
        {"ab", "ab*", true},
        {"a", "a?", false},
        {"\xc3\xa9.dwg", "?.dwg", true},  // "?" is one letter, not one byte
        {"", "*", true},
        {"", "?", false},
        {"", "*?", false},  // "?" behind a star still needs a character
        {"a", "*?", true},
        {"ab", "a*?", true},
        {"a", "a*?", false},
        {"x.dwg", "*?.dwg", true},
        {".dwg", "*?.dwg", false},
        {"plan.dwg", "*plan.dwg", true},
        {"plan.dwg", "plan.dwg*", true},
        {"plan", "plan?", false},
    };
    for (const WildcardCase& c : cases)
        EXPECT_EQ(MatchesWildcard(c.Name, c.Mask), c.Matches) << c.Name << " / " << c.Mask;
}

TEST(WildcardMasks, LongNamesAgainstManyStarsStayQuick) {
    std::string name(100000, 'a');
    std::string mask;
    for (int i = 0; i < 2000; ++i) mask += "*a";
    EXPECT_FALSE(MatchesWildcard(name, mask + "*b"));
    EXPECT_TRUE(MatchesWildcard(name + "b", mask + "*b"));
}

struct MaskTextCase {
    const char* Masks;
    const char* Name;
    bool Matches;
};

TEST(WildcardMasks, MatchesMaskText) {
    const MaskTextCase cases[] = {
        {"", "x.dwg", true},
        {"*.dwg", "", true},
        {"*.dwg;*.dxf", "PLAN.DXF", true},
        {"*.dwg,*.dxf", "plan.bak", false},
        {"-*.bak", "x.bak", false},  // no exclusions here: "-" is a character
        {"-*.bak", "-x.bak", true},
        {"plan", "myplan.dwg", true},
        {"*.dwg", "a.dwg.dwg", false},
    };
    for (const MaskTextCase& c : cases)
        EXPECT_EQ(MatchesMaskText(c.Masks, c.Name), c.Matches) << c.Masks << " / " << c.Name;
}

struct TargetCase {
    const char* Target;
    const char* Source;
    const char* Result;
};

TEST(WildcardMasks, TargetMasksTurnSourceNamesIntoTargets) {
    const TargetCase cases[] = {
        {"/out/*.*", "plan.dwg", "/out/plan.dwg"},
        {"/out/*.*", "README", "/out/README"},
        {"/out/*.*", "a.b.c", "/out/a.b.c"},
        {"*.*", "plan.dwg", "plan.dwg"},
        {"*", "plan.dwg", "plan.dwg"},
        {"*.bak", "plan.dwg", "plan.bak"},
        {"*.bak", "README", "README"},
        {"/out/*.bak", "a.b.c", "/out/a.bak"},  // the first dot ends the star
        {"new*", "plan.dwg", "newplan.dwg"},
        {"/out/exact.dwg", "plan.dwg", "/out/exact.dwg"},  // no wildcard: as it stands
        {"??.dwg", "plan.dwg", "pl.dwg"},
        {"?????x", "ab", "abx"},  // "?" past the end of the name adds nothing
        {"?.dwg", "\xc3\xa9t\xc3\xa9.dwg", "\xc3\xa9.dwg"},  // "?" is one letter
        {"?x", "\xff\xfe", "\xffx"},  // or one byte of a name that is not UTF-8
        // A letter that ends the name is taken whole, of two, three or four bytes.
        {"??", "a\xc3\xa9", "a\xc3\xa9"},
        {"??.txt", "a\xe2\x82\xac", "a\xe2\x82\xac.txt"},
        {"?-?", "\xf0\x9f\x93\x90", "\xf0\x9f\x93\x90-"},
        {"?????", "\xc3\xa9\xe2\x82\xac", "\xc3\xa9\xe2\x82\xac"},
        // A sequence cut short by the end of the name is single bytes.
        {"?x", "\xe2\x82", "\xe2x"},
        {"???", "a\xc3", "a\xc3"},
        {"*.bak",
         "pl\xff"
         "an.dwg",
         "pl\xff"
         "an.bak"},
        {"", "plan.dwg", ""},
    };
    for (const TargetCase& c : cases)
        EXPECT_EQ(ApplyTargetMask(PrepareTargetMask(c.Target), c.Source), c.Result)
            << c.Target << " / " << c.Source;
    EXPECT_EQ(ApplyTargetMask(TTargetMask{}, "plan.dwg"), "plan.dwg");
    EXPECT_EQ(PrepareTargetMask("/o/*.b?k").Tokens,
              (std::vector<std::string>{"/o/", "*", ".", "b", "?", "k"}));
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
    for (const FilterCase& c : cases)
        EXPECT_EQ(TFilterMasks(c.Masks).Matches(c.Name), c.Listed) << c.Masks << " / " << c.Name;
}

}  // namespace
