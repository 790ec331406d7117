#include "CAD/model/NameIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "CAD/base/TextCompare.h"
#include "CAD/model/Converter.h"
#include "CAD/model/OwneredItem.h"
#include "CAD/model/Table.h"

namespace ravlin {
namespace {

class NameIndexEntry : public TkwDXFOwneredItem {};

// Entries kept alive for the index, which only names them.
std::vector<TkwOwned<NameIndexEntry>> NameIndexEntries(int count) {
    std::vector<TkwOwned<NameIndexEntry>> entries;
    for (int i = 0; i < count; ++i) entries.push_back(MakeEntity<NameIndexEntry>());
    return entries;
}

TEST(NameIndex, FindsNamesAsTheTablesCompareThem) {
    const auto e = NameIndexEntries(4);
    TkwNameIndex index;
    index.Add("Walls", e[0].get());
    index.Add("\xC3\x89tage", e[1].get());  // Étage
    index.Add("\xD0\x91", e[2].get());      // Cyrillic capital Be
    index.Add("co-op", e[3].get());
    struct Case {
        const char* name;
        TkwDXFEntity* found;
    } cases[] = {
        {"WALLS", e[0].get()},    {"walls", e[0].get()}, {"\xC3\xA9TAGE", e[1].get()},  // étage
        {"etage", nullptr},                           // the accent counts
        {"\xD0\xB1", e[2].get()}, {"coop", nullptr},  // the hyphen counts
        {"CO-OP", e[3].get()},    {"", nullptr},         {"Wall", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(index.Find(c.name), c.found) << c.name;
    EXPECT_EQ(index.Count(), 4);
}

TEST(NameIndex, EqualNamesFindTheLastAddedAndRemoveOneAtATime) {
    const auto e = NameIndexEntries(3);
    TkwNameIndex index;
    index.Add("A", e[0].get());
    index.Add("a", e[1].get());
    index.Add("A", e[2].get());
    EXPECT_EQ(index.Find("a"), e[2].get());
    EXPECT_TRUE(index.Remove("A", e[2].get()));
    EXPECT_EQ(index.Find("A"), e[1].get());
    EXPECT_TRUE(index.Remove("a", e[0].get()));
    EXPECT_EQ(index.Find("A"), e[1].get());
    EXPECT_FALSE(index.Remove("A", e[0].get()));
    EXPECT_EQ(index.Count(), 1);
    // Renamed without telling the index: the line still goes by its entity.
    EXPECT_TRUE(index.Remove("B", e[1].get()));
    EXPECT_EQ(index.Find("A"), nullptr);
    EXPECT_EQ(index.Count(), 0);
}

// Thousands of lines through several growths, with equal names, removals by name and by entity
// alone and lines added again, against a plain list searched backwards.
TEST(NameIndex, ManyLinesAgreeWithAPlainList) {
    const auto e = NameIndexEntries(600);
    TkwNameIndex index;
    std::vector<std::pair<std::string, TkwDXFEntity*>> model;
    auto find = [&model](std::string_view name) -> TkwDXFEntity* {
        for (size_t i = model.size(); i-- > 0;)
            if (IsEqualText(model[i].first, name)) return model[i].second;
        return nullptr;
    };
    auto add = [&](std::string name, TkwDXFEntity* entity) {
        index.Add(name, entity);
        model.emplace_back(std::move(name), entity);
    };
    auto remove = [&](std::string_view name, TkwDXFEntity* entity) {
        for (size_t i = model.size(); i-- > 0;)
            if (model[i].second == entity) {
                model.erase(model.begin() + std::ptrdiff_t(i));
                break;
            }
        EXPECT_TRUE(index.Remove(name, entity)) << name;
    };
    // 200 names, each three times in different cases.
    for (int i = 0; i < 600; ++i) {
        std::string name = "Layer-" + std::to_string(i % 200);
        if (i / 200 == 1) name = "LAYER-" + std::to_string(i % 200);
        add(name, e[size_t(i)].get());
    }
    for (int i = 0; i < 600; i += 3) remove("layer-" + std::to_string(i % 200), e[size_t(i)].get());
    for (int i = 1; i < 600; i += 7)
        if (i % 3) remove("renamed", e[size_t(i)].get());  // by entity alone
    for (int i = 0; i < 600; i += 3) add("Layer-" + std::to_string(i % 250), e[size_t(i)].get());
    EXPECT_EQ(index.Count(), int32_t(model.size()));
    for (int i = 0; i < 260; ++i) {
        const std::string name = "layer-" + std::to_string(i);
        EXPECT_EQ(index.Find(name), find(name)) << name;
    }
    EXPECT_EQ(index.Find("Layer-"), nullptr);
}

// Small tables are searched line by line and move to slots as they grow: every count about that
// change, with equal names, removals by name and by entity alone, lines added again and a clear,
// agrees with a plain list after each step.
TEST(NameIndex, SmallTablesAgreeWithAPlainListThroughTheirGrowth) {
    for (const int count : {1, 2, 7, 8, 9, 10, 16, 17, 40}) {
        SCOPED_TRACE(count);
        const auto e = NameIndexEntries(2 * count);
        TkwNameIndex index;
        std::vector<std::pair<std::string, TkwDXFEntity*>> model;
        auto agree = [&](const char* step) {
            EXPECT_EQ(index.Count(), int32_t(model.size())) << step;
            for (int i = 0; i <= count; ++i)
                for (const char* prefix : {"dict-", "DICT-"}) {
                    const std::string name = prefix + std::to_string(i % 5);
                    TkwDXFEntity* expected = nullptr;
                    for (size_t k = model.size(); k-- > 0 && !expected;)
                        if (IsEqualText(model[k].first, name)) expected = model[k].second;
                    EXPECT_EQ(index.Find(name), expected) << step << " " << name;
                }
        };
        auto add = [&](int i) {
            const std::string name = (i % 2 ? "Dict-" : "dict-") + std::to_string(i % 5);
            index.Add(name, e[size_t(i)].get());
            model.emplace_back(name, e[size_t(i)].get());
        };
        auto remove = [&](int i, std::string_view name) {
            const auto at = std::find_if(model.begin(), model.end(), [&](const auto& m) {
                return m.second == e[size_t(i)].get();
            });
            EXPECT_EQ(index.Remove(name, e[size_t(i)].get()), at != model.end()) << name;
            if (at != model.end()) model.erase(at);
        };
        for (int i = 0; i < count; ++i) add(i);
        agree("added");
        for (int i = 0; i < count; i += 3) remove(i, "DICT-" + std::to_string(i % 5));
        for (int i = 1; i < count; i += 4) remove(i, "renamed");
        remove(0, "dict-0");  // gone already
        agree("removed");
        for (int i = count; i < 2 * count; ++i) add(i);
        agree("added again");
        index.Clear();
        model.clear();
        for (int i = 0; i < count; i += 2) add(i);
        agree("cleared and refilled");
    }
}

// A damaged drawing may name thousands of entries alike: each look-up still finds the line added
// last that is still there, through removals and growths.
TEST(NameIndex, OneNameThousandsOfTimes) {
    const auto e = NameIndexEntries(3000);
    TkwNameIndex index;
    for (size_t i = 0; i < e.size(); ++i) index.Add(i % 2 ? "STANDARD" : "Standard", e[i].get());
    index.Add("Other", e[0].get());
    for (size_t i = e.size() - 1; i >= 1000; i -= 2)
        ASSERT_TRUE(index.Remove("standard", e[i].get()));
    EXPECT_EQ(index.Find("standard"), e[2998].get());
    for (size_t i = e.size() - 2; i >= 1000; i -= 2)
        ASSERT_TRUE(index.Remove("standard", e[i].get()));
    EXPECT_EQ(index.Find("STANDARD"), e[999].get());
    index.Add("Standard", e[1000].get());  // a growth drops the lines taken out
    EXPECT_EQ(index.Find("standard"), e[1000].get());
    EXPECT_TRUE(index.Remove("Standard", e[0].get()));
    EXPECT_EQ(index.Find("other"), e[0].get());  // its line under another name stays
    EXPECT_EQ(index.Count(), 1001);
}

// A look-up remembered with a stamp stands only while the stamp is the same: every change of
// the lines gives a stamp no index has had, a look-up or a refused removal keeps it.
TEST(NameIndex, StampChangesWithEveryChangeAndIsNeverShared) {
    const auto e = NameIndexEntries(3);
    TkwNameIndex index, other;
    EXPECT_EQ(index.Stamp(), 0u);
    std::vector<uint64_t> seen;
    auto fresh = [&seen](uint64_t stamp) {
        const bool unseen = stamp != 0 && std::find(seen.begin(), seen.end(), stamp) == seen.end();
        seen.push_back(stamp);
        return unseen;
    };
    index.Add("A", e[0].get());
    EXPECT_TRUE(fresh(index.Stamp()));
    other.Add("A", e[0].get());
    EXPECT_TRUE(fresh(other.Stamp()));
    index.Add("B", e[1].get());
    EXPECT_TRUE(fresh(index.Stamp()));
    const uint64_t before = index.Stamp();
    EXPECT_EQ(index.Find("a"), e[0].get());
    EXPECT_FALSE(index.Remove("A", e[2].get()));
    EXPECT_EQ(index.Stamp(), before);
    EXPECT_TRUE(index.Remove("B", e[1].get()));
    EXPECT_TRUE(fresh(index.Stamp()));
    index.Clear();
    EXPECT_TRUE(fresh(index.Stamp()));
}

// Indexes changed on several threads at once, each thread past the stamps it takes in one go,
// never share a stamp.
TEST(NameIndex, StampsOfIndexesOnManyThreadsAreNeverShared) {
    constexpr int kThreads = 3, kChanges = 10000;
    const auto e = NameIndexEntries(1);
    std::vector<std::vector<uint64_t>> stamps(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            TkwNameIndex index;
            for (int i = 0; i < kChanges; ++i) {
                if (i % 2 == 0)
                    index.Add("A", e[0].get());
                else
                    index.Clear();
                stamps[size_t(t)].push_back(index.Stamp());
            }
        });
    for (std::thread& thread : threads) thread.join();
    std::vector<uint64_t> all;
    for (const auto& own : stamps) all.insert(all.end(), own.begin(), own.end());
    std::sort(all.begin(), all.end());
    EXPECT_NE(all.front(), 0u);
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

TEST(NameIndex, TableFollowsRenamesAndRemovals) {
    auto conv = MakeConverter(TkwConverterParams{true, {}});
    TkwDXFTable* layers = conv->NewNamedTable("LAYER");
    auto first = MakeEntity<NameIndexEntry>();
    auto second = MakeEntity<NameIndexEntry>();
    NameIndexEntry* a = first.get();
    NameIndexEntry* b = second.get();
    a->SetName("Doors");
    b->SetName("DOORS");
    AddOwnedEntity(layers, std::move(first));
    AddOwnedEntity(layers, std::move(second));
    EXPECT_EQ(layers->FindEntByName("doors"), b);
    b->SetName("Windows");
    EXPECT_EQ(layers->FindEntByName("doors"), a);
    EXPECT_EQ(layers->FindEntByName("WINDOWS"), b);
    EXPECT_EQ(layers->NameIndexCount(), 2);
    layers->Clear(true);
    EXPECT_EQ(layers->FindEntByName("Doors"), nullptr);
    EXPECT_EQ(layers->NameIndexCount(), 0);
}

TEST(NameIndex, FoldedHashAgreesWithEqualText) {
    // Plain ASCII is hashed a word at a time: lengths around the words, capitals in every place
    // of a word, and texts that leave ASCII only after a word or two.
    const std::pair<const char*, const char*> equal[] = {
        {"Layer", "LAYER"},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89"},
        {"\xD0\x91", "\xD0\xB1"},
        {"iso-8859-1", "ISO-8859-1"},
        {"a\xFF", "A\xFF"},  // malformed bytes stand for themselves
        {"A", "a"},
        {"AbC", "aBc"},
        {"ABCDEFG", "abcdefg"},
        {"ABCDEFGH", "abcdefgh"},
        {"ABCDEFGHI", "abcdefghi"},
        {"ACAD_XREC_ROUNDTRIP", "acad_xrec_roundtrip"},
        {"AcDbVariableDictionary", "ACDBVARIABLEDICTIONARY"},
        {"ZZZZZZZZZZZZZZZZ", "zzzzzzzzzzzzzzzz"},
        {"ABCDEFGH\xC3\x89", "abcdefgh\xC3\xA9"},
        {"Walls-And-Doors \xC3\x89tage", "WALLS-AND-DOORS \xC3\xA9TAGE"},
    };
    for (const auto& [a, b] : equal) {
        ASSERT_TRUE(IsEqualText(a, b)) << a << " / " << b;
        EXPECT_EQ(FoldedTextHash(a), FoldedTextHash(b)) << a << " / " << b;
    }
    // Texts that differ, each in one byte or in length: the characters next to the capitals
    // ('@' beside 'A', '[' beside 'Z') are not folded, and no byte of a word is left out.
    const std::pair<const char*, const char*> different[] = {
        {"Layer1", "Layer2"},
        {"ABCDEFG@", "abcdefg`"},
        {"ABCDEFG[", "abcdefg{"},
        {"@", "`"},
        {"[Z]", "{z}"},
        {"ab", "abb"},
        {"abcdefgh", "abcdefghh"},
        {"abcdefgh1", "abcdefgh2"},
        {"1bcdefghijklmnop", "2bcdefghijklmnop"},
        {"abcdefghijklmno1", "abcdefghijklmno2"},
        {"abcd1fg", "abcd2fg"},
        {"abcdefgh\xC3\x89", "abcdefgh\xC3\x88"},
        {"", " "},
    };
    for (const auto& [a, b] : different) {
        ASSERT_FALSE(IsEqualText(a, b)) << a << " / " << b;
        EXPECT_NE(FoldedTextHash(a), FoldedTextHash(b)) << a << " / " << b;
    }
}

}  // namespace
}  // namespace ravlin
