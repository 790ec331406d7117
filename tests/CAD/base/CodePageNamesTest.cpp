/*
 * Checks the two ways of naming code pages: the charset table and the names used in DXF headers.
 * Both ignore letter case, but they report an unknown name differently: the table answers -1 and
 * DWGCodePageToCodePage answers 0. In the direction from number to name, both give an empty
 * string.
 */
#include "CAD/base/CodePageNames.h"

#include <gtest/gtest.h>

using namespace ravlin;

TEST(CodePageNames, CharsetNamesFirstComeFirstServed) {
    const TCodePageIdTable& table = CodePageIdTable();
    struct Case {
        const char* name;
        int32_t codePage;
    } cases[] = {
        {"ISO-8859-1", 1252},  // a secondary name of 1252 before 28591 came
        {"latin1", 1252},      {"us-ascii", 1252},   {"ascii", 1252},
        {"iso-8859-4", 28594}, {"iso-8859-8", 1255}, {"ISO-8859-9", 1254},
        {"utf-8", 65001},      {"Shift_JIS", 932},   {"ISO-8859-8 Visual", 1255},
        {"iso8859-2", 28592},  {"x-unknown", -1},    {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(table.GetCodePage(c.name), c.codePage) << c.name;

    EXPECT_EQ(table.GetName(1251), "Windows-1251");
    EXPECT_EQ(table.GetName(932), "shift_jis");
    // The primary names of these pages were already taken by earlier entries, so the pages were
    // dropped and have no name to return.
    for (int32_t dropped : {20105, 20127, 28591, 28598, 28599})
        EXPECT_EQ(table.GetName(dropped), "");
    EXPECT_TRUE(table.IsExists("CP866"));
    EXPECT_FALSE(table.IsExists("cp1252"));
}

TEST(CodePageNames, AddIdDropsAWholeEntryWithAKnownPrimaryName) {
    TCodePageIdTable table;
    table.AddId(1, "one", {"uno", "eins"});
    table.AddId(2, "UNO", {"two"});  // known as a secondary name: nothing of it is kept
    // A clash in a secondary name costs only that name: EINS stays with page 1, while drei is
    // still added for page 3.
    table.AddId(3, "three", {"EINS", "drei"});
    // An entry without a primary name is dropped together with its secondary names.
    table.AddId(4, "", {"four"});
    EXPECT_EQ(table.GetCodePage("uno"), 1);
    EXPECT_EQ(table.GetCodePage("two"), -1);
    EXPECT_EQ(table.GetCodePage("eins"), 1);
    EXPECT_EQ(table.GetCodePage("drei"), 3);
    EXPECT_FALSE(table.IsExists("four"));
    EXPECT_EQ(table.GetName(3), "three");
}

// A prefix may be followed by one separator and then digits, and text after the digits is ignored,
// so dos_850x gives 850. For ISO8859 the part number is added to 28590: part 15 gives 28605. A
// prefix without a number gives 0.
TEST(CodePageNames, DxfCodePageNames) {
    struct Case {
        const char* name;
        int32_t codePage;
    } cases[] = {
        {"ANSI_1252", 1252},   {"ansi_1252", 1252},
        {"ANSI1251", 1251},    {"ANSI-932", 932},
        {"DOS866", 866},       {"dos_850x", 850},
        {"ANSI", 0},           {"ISO8859-1", 28591},
        {"ISO8859-15", 28605}, {"iso-8859_5", 28595},
        {"ISO8859", 0},        {"ISO8859-", 0},
        {"ISO8858-1", 0},      {"GB2312", 936},
        {"johab", 1361},       {"KSC5601", 949},
        {"BIG5", 950},         {"ASCII", 20127},
        {"UTF-16", 1200},      {"MAC-ROMAN", 10000},
        {"EBCDIC", 0},         {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(DWGCodePageToCodePage(c.name), c.codePage) << c.name;
}

TEST(CodePageNames, CodePageToDxfName) {
    // Page 28591 has an empty result because the table dropped it, although the reverse call
    // accepts ISO8859-1.
    struct Case {
        int32_t codePage;
        const char* name;
    } cases[] = {
        {1251, "ANSI_1251"}, {874, "ANSI_874"}, {866, "DOS866"},       {437, "DOS437"},
        {936, "GB2312"},     {1200, "UTF-16"},  {65001, "UTF-8"},      {28592, "iso8859-2"},
        {20866, "koi8-r"},   {720, "dos720"},   {50225, "ISO2022-KR"}, {28591, ""},
        {12345, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CodePageToDWGCodePage(c.codePage), c.name) << c.codePage;
    // Names of the table travel through the DXF form and back.
    EXPECT_EQ(DWGCodePageToCodePage(CodePageToDWGCodePage(28595)), 28595);

    std::string name = "iso_8859-2";
    // The second argument is the upper-case copy used for matching, and the third is the text that
    // is edited. Only the separator right after the prefix goes; the later hyphen stays.
    EXPECT_TRUE(StripPrefixSeparator("ISO", "ISO_8859-2", name));
    EXPECT_EQ(name, "iso8859-2");
    name = "ISO";
    EXPECT_FALSE(StripPrefixSeparator("ISO", "ISO", name));
}
