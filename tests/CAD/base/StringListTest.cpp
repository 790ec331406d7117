/*
 * Pins down the text order and the string list built on it. The first tests fix the results of
 * CompareStrings and IsEqualText, on which the expected places in the sorted lists rest. The list
 * tests then go through sorting, duplicates, attached objects, name and value lines and the text
 * forms. Within a test the steps build on each other, so an added or removed line shifts the
 * indexes expected further down.
 */
#include "CAD/base/StringList.h"
#include "CAD/base/TextCompare.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ravlin;

namespace {

// Copies the lines out by index, so that a whole list can be compared, order included, in one
// expectation.
std::vector<std::string> Lines(const TkwStringList& list) {
    std::vector<std::string> r;
    for (int i = 0; i < list.Count(); ++i) r.push_back(list.Strings(i));
    return r;
}

using V = std::vector<std::string>;

}  // namespace

TEST(TextCompare, WordSortOrder) {
    struct Case {
        const char* a;
        const char* b;
        bool caseSensitive;
        int expected;
    } cases[] = {
        {"a", "B", true, -1},  // letters alphabetically before case
        {"a", "A", true, -1},  // lower case first
        {"a", "A", false, 0},
        {"_x", "1", false, -1},  // punctuation before digits
        {"9", "a", false, -1},   // digits before letters
        {"abc", "abcd", false, -1},
        {"-*.bak", "*.bak", false, 1},  // a hyphen only breaks the tie
        {"-*.bak", "*.bal", false, -1},
        {"co-op", "coop", false, 1},
        {"e\xC3\xA9", "ef", false, -1},  // an accented letter sorts with its base letter
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", false, 0},
        {"z", "\xD0\x90", false, -1},  // Latin before Cyrillic
        {"\xD0\x91", "\xD0\xB1", false, 0},
        {"iso-8859-1", "ISO-8859-1", false, 0},
        {"iso-8859-1", "iso_8859-1", false, 1},
    };
    // Swapping the arguments must flip the sign, otherwise a sort could depend on the order in
    // which it meets two texts. The results are compared as exactly -1, 0 or 1.
    for (const auto& c : cases) {
        EXPECT_EQ(CompareStrings(c.a, c.b, c.caseSensitive), c.expected) << c.a << " / " << c.b;
        EXPECT_EQ(CompareStrings(c.b, c.a, c.caseSensitive), -c.expected) << c.b << " / " << c.a;
    }
    EXPECT_TRUE(IsEqualText("Layer", "LAYER"));
    // Malformed UTF-8 still orders and never equals a different text.
    EXPECT_NE(CompareStrings("\xC3", "\xC4", true), 0);
    EXPECT_NE(CompareStrings("a\xFF", "a", false), 0);
}

// Texts that differ only in the case of plain letters are equal at once; every other pair is
// weighed as before, so the answer always agrees with the full compare.
TEST(StringList, EqualTextAgreesWithTheFullCompare) {
    // The literals split after a hex escape keep the next letter out of it: "\xFFB" would be read
    // as a single escape. Pairs such as "@" (0x40) and "`" (0x60) differ by 0x20 just as "A" and
    // "a" do, yet they are no letters and must stay different.
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"Layer", "LAYER", true},
        {"Co-Op", "cO-oP", true},
        {"\xC3\x89tage-A", "\xC3\x89TAGE-a", true},  // letters beside an accented one
        {"\xC3\x89t", "\xC3\xA9T", true},            // the accented letter's case too
        {"a\xFF"
         "B",
         "A\xFF"
         "b",
         true},  // beside a malformed byte
        {"\xC3"
         "A",
         "\xC3"
         "a",
         true},  // after a lead byte it cuts short
        {"", "", true},
        // The case bit of other bytes: these are different characters.
        {"@", "`", false},
        {"[", "{", false},
        {"\\", "|", false},
        {"]", "}", false},
        {"^", "~", false},
        {"_", "\x7F", false},
        {"\xC3\x89", "\xC3\xA9", true},
        {"\xC3\x89", "\xE3\x89", false},
        {"ab", "abc", false},
        {"A1", "a2", false},
        {"co-op", "coop", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsEqualText(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(IsEqualText(c.b, c.a), c.equal) << c.b << " / " << c.a;
        // Ties the quick test to the full compare, which must give 0 exactly where the texts count
        // as equal.
        EXPECT_EQ(CompareStrings(c.a, c.b, false) == 0, c.equal) << c.a << " / " << c.b;
    }
}

TEST(StringList, SortedAddKeepsOrderAndAppliesDuplicatesPolicy) {
    TkwStringList list;
    list.SetSorted(true);
    for (const char* s : {"pear", "Apple", "apple", "banana", "-apple"}) list.Add(s);
    // Case-insensitive and dupIgnore by default: "apple" equals "Apple" and is not added.
    EXPECT_EQ(Lines(list), (V{"Apple", "-apple", "banana", "pear"}));
    // For an ignored duplicate Add returns the index of the line already held.
    EXPECT_EQ(list.Add("APPLE"), 0);
    EXPECT_EQ(list.IndexOf("BANANA"), 2);
    EXPECT_EQ(list.IndexOf("cherry"), -1);
    int index = -1;
    EXPECT_FALSE(list.Find("cherry", index));
    // On a miss Find still sets the index, to the place where the text would go: "cherry" belongs
    // after "banana" at 2, so 3.
    EXPECT_EQ(index, 3);

    list.SetDuplicates(dupError);
    EXPECT_THROW(list.Add("pear"), EStringListError);
    list.SetDuplicates(dupAccept);
    EXPECT_EQ(list.Add("PEAR"), 3);  // before the equal line already held
    EXPECT_EQ(list.Count(), 5);
    EXPECT_TRUE(list.Find("pear", index));
    EXPECT_EQ(index, 3);

    // A sorted list decides the places itself, so writing to a chosen index throws. The two calls
    // after that fail on range: with 5 lines the valid indexes are 0 to 4.
    EXPECT_THROW(list.Insert(0, "x"), EStringListError);
    EXPECT_THROW(list.SetStrings(0, "x"), EStringListError);
    EXPECT_THROW(list.Strings(5), EStringListError);
    EXPECT_THROW(list.Delete(-1), EStringListError);
}

TEST(StringList, CaseSensitiveSortAndResortOnSwitch) {
    TkwStringList list;
    for (const char* s : {"b", "B", "a", "A", "10", "#"}) list.Add(s);
    list.SetCaseSensitive(true);
    // The lines were added unsorted; switching sorting on puts the ones already held in order.
    list.SetSorted(true);
    EXPECT_EQ(Lines(list), (V{"#", "10", "a", "A", "b", "B"}));
    EXPECT_EQ(list.IndexOf("B"), 5);
    EXPECT_EQ(list.Add("b"), 4);  // equal only with case: ignored
    list.SetCaseSensitive(false);
    // Without case "b" and "B" are equal, so either may be found; the test therefore checks the
    // text and not the index.
    EXPECT_TRUE(IsEqualText(list.Strings(list.IndexOf("B")), "b"));
    // Unsorted lists keep their order and accept anything.
    TkwStringList plain;
    plain.Add("z");
    plain.Add("z");
    plain.Insert(0, "a");
    EXPECT_EQ(Lines(plain), (V{"a", "z", "z"}));
    // Move takes "a" from 0 to the end and gives z, z, a; the exchange then swaps two equal lines
    // and changes nothing visible.
    plain.Move(0, 2);
    plain.Exchange(0, 1);
    EXPECT_EQ(Lines(plain), (V{"z", "z", "a"}));
}

TEST(StringList, CustomSortAndObjects) {
    TkwStringList list;
    int values[] = {30, 10, 20};
    list.AddObject("thirty", &values[0]);
    list.AddObject("ten", &values[1]);
    list.AddObject("twenty", &values[2]);
    // The callback gets indexes and not texts, and reads the attached numbers through them. Each
    // object moves with its line, so &values[0] is found at 2 afterwards.
    list.CustomSort([](const TkwStringList& l, int i, int j) {
        return *l.ObjectAs<int>(i) - *l.ObjectAs<int>(j);
    });
    EXPECT_EQ(Lines(list), (V{"ten", "twenty", "thirty"}));
    EXPECT_EQ(list.IndexOfObject(&values[0]), 2);
    // The object slot can carry a number in place of a pointer; such an entry is read with
    // IntObject, not with ObjectAs.
    list.SetObjects(0, TkwStringList::IntToObject(-7));
    EXPECT_EQ(list.IntObject(0), -7);
}

TEST(StringList, NameValueLines) {
    TkwStringList list;
    // CR LF, LF and a lone CR each end a line, and the last break does not open a fifth one.
    list.SetText("Width=10\r\nheight=20\nNoSeparator\r=empty\n");
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Values("WIDTH"), "10");
    EXPECT_EQ(list.Names(1), "height");
    EXPECT_EQ(list.ValueFromIndex(1), "20");
    EXPECT_EQ(list.Names(2), "");
    EXPECT_EQ(list.ValueFromIndex(2), "");
    EXPECT_EQ(list.IndexOfName("NoSeparator"), -1);
    EXPECT_EQ(list.IndexOfName(""), 3);
    // An unknown name is appended, a known one is rewritten in its place, and an empty value
    // removes the line.
    list.SetValues("Depth", "5");
    list.SetValues("height", "21");
    list.SetValues("Width", "");
    EXPECT_EQ(Lines(list), (V{"height=21", "NoSeparator", "=empty", "Depth=5"}));

    // A sorted list takes a rewritten line out and back in, in order.
    TkwStringList sorted;
    sorted.SetSorted(true);
    sorted.SetNameValueSeparator(':');
    sorted.Add("b:1");
    sorted.Add("c:2");
    sorted.SetValues("a", "3");
    sorted.SetValues("c", "0");
    sorted.SetValueFromIndex(sorted.IndexOfName("b"), "9");
    EXPECT_EQ(Lines(sorted), (V{"a:3", "b:9", "c:0"}));
}

TEST(StringList, NamedListSearchesNamesCaseSensitively) {
    TkwStringListNamed list;
    EXPECT_TRUE(list.Sorted());
    EXPECT_TRUE(list.CaseSensitive());
    EXPECT_EQ(list.AddNameValue("c", "3", 30), 0);
    EXPECT_EQ(list.AddNameValue("a", "1", 10), 0);
    EXPECT_EQ(list.AddNameValue("b", "2", 20), 1);
    EXPECT_EQ(list.AddNameValue("b", "2", 99), 1);  // the same line is ignored
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.IndexOfName("b"), 1);
    EXPECT_EQ(list.IndexOfName("B"), -1);
    EXPECT_EQ(list.IndexOfName("d"), -1);
    // The ignored duplicate did not replace the object either: 20 stays and 99 is dropped.
    EXPECT_EQ(list.IntObject(1), 20);
    EXPECT_EQ(list.Values("c"), "3");
    // Unsorted, the new line goes to the end, and the search by name has to work without any
    // order.
    list.SetSorted(false);
    list.Add("A=0");
    EXPECT_EQ(list.IndexOfName("A"), 3);
}

TEST(StringList, TextForms) {
    TkwStringList list;
    list.Add("one");
    list.Add("two words");
    list.Add("say \"hi\"");
    list.Add("");
    EXPECT_EQ(list.Text(), "one\r\ntwo words\r\nsay \"hi\"\r\n\r\n");
    // An entry with a blank or a quote is quoted and its inner quotes are doubled; the empty last
    // line shows just as the closing comma.
    EXPECT_EQ(list.CommaText(), "one,\"two words\",\"say \"\"hi\"\"\",");

    TkwStringList back;
    back.SetCommaText(list.CommaText());
    EXPECT_EQ(Lines(back), Lines(list));
    // Without the strict setting blanks separate entries as well, so "b c" gives two; quotes
    // protect the comma in "x,y".
    back.SetCommaText("  a , b c,\"x,y\" ,");
    EXPECT_EQ(Lines(back), (V{"a", "b", "c", "x,y", ""}));
    back.SetCommaText("\"open");
    EXPECT_EQ(Lines(back), (V{"open"}));

    TkwStringList single;
    single.Add("");
    // A single empty line has no comma to show it, so it is written as a pair of quotes.
    EXPECT_EQ(single.CommaText(), "\"\"");

    TkwStringList strict;
    strict.SetDelimiter(';');
    strict.SetStrictDelimiter(true);
    // In strict mode just the delimiter splits, so blanks stay part of the entries and need no
    // quotes on the way back.
    strict.SetDelimitedText("a b;;c ");
    EXPECT_EQ(Lines(strict), (V{"a b", "", "c "}));
    EXPECT_EQ(strict.DelimitedText(), "a b;;c ");

    TkwStringList custom;
    custom.SetLineBreak(";");
    custom.SetText("C:\\a;;D:\\b;");
    EXPECT_EQ(Lines(custom), (V{"C:\\a", "", "D:\\b"}));
    EXPECT_EQ(custom.Text(), "C:\\a;;D:\\b;");
}
