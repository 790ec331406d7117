// The cache's string table: its key hash, its walk and its errors.
#include <gtest/gtest.h>

#include <set>

#include "filemanager/window/StringHash.h"

using namespace qeldesk;

namespace {

// Checks the string table's hash values, how it places keys, its walk and its error texts. A
// lookup first picks a bucket from the hash and then a position inside it, so keys with equal
// hashes must still be told apart by their letters. The walk's state lives in the table itself:
// Restart comes first, then Next before CurrentKey, and adding a key makes both calls throw.
TEST(StringHash, KeyHashes) {
    struct Case {
        const char* Key;
        uint32_t Hash;
    } cases[] = {
        {"A", 0x23456761},        {"a", 0x23456761},        {"Cach", 0x5676B7D8},
        {"PLAN.DWG", 0x84677FB7}, {"plan.dwg", 0x86877FD7},
    };
    for (const Case& c : cases) EXPECT_EQ(THash::HashOf(c.Key), c.Hash) << c.Key;
}

TEST(StringHash, KeysOfOneHashStayApart) {
    TPointerHash<int> hash;
    hash.Set("A", std::make_unique<int>(1));
    hash.Set("a", std::make_unique<int>(2));
    EXPECT_EQ(hash.Get("A"), 1);
    EXPECT_EQ(hash.Get("a"), 2);
    int32_t bucketA = 0, bucketa = 0, positionA = 0, positiona = 0;
    ASSERT_TRUE(hash.Find("A", bucketA, positionA));
    ASSERT_TRUE(hash.Find("a", bucketa, positiona));
    // The bucket is the low seven bits of the hash: 0x23456761 & 127 = 0x61, which is 97.
    EXPECT_EQ(bucketA, 0x61 & 127);
    EXPECT_EQ(bucketa, bucketA);
    EXPECT_EQ(positiona, positionA + 1);
    hash.Set("A", std::make_unique<int>(3));
    EXPECT_EQ(hash.Get("A"), 3);
    EXPECT_EQ(hash.Count(), 2);
}

TEST(StringHash, WalkSeesEveryKeyOnce) {
    TPointerHash<int> hash;
    for (int i = 0; i < 500; ++i) hash.Set("key" + std::to_string(i), std::make_unique<int>(i));
    std::set<std::string> seen;
    hash.Restart();
    while (hash.Next()) EXPECT_TRUE(seen.insert(hash.CurrentKey()).second);
    EXPECT_EQ(seen.size(), 500u);
}

TEST(StringHash, Errors) {
    TPointerHash<int> hash;
    // Only EHashError is turned into its text. Any other exception escapes and fails the test, and
    // a call that throws nothing yields "no error", which matches none of the expected messages.
    auto message = [](auto&& call) {
        try {
            call();
        } catch (const EHashError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { hash.Set("", std::make_unique<int>(1)); }),
              "Key cannot be an empty string");
    EXPECT_EQ(message([&] { hash.Exists(""); }), "Key cannot be an empty string");
    EXPECT_EQ(message([&] { hash.Get("missing"); }), "Key \"missing\" not found");
    hash.Set("one", std::make_unique<int>(1));
    hash.Restart();
    EXPECT_EQ(message([&] { hash.CurrentKey(); }),
              "Cannot find CurrentKey as Next has not yet been called after Restart");
    ASSERT_TRUE(hash.Next());
    hash.Set("one", std::make_unique<int>(2));
    EXPECT_EQ(hash.CurrentKey(), "one") << "replacing a value keeps the walk";
    // Unlike the replacement above, a new key counts as a modification, and Next and CurrentKey
    // each report it in their own words.
    hash.Set("two", std::make_unique<int>(2));
    EXPECT_EQ(message([&] { hash.Next(); }),
              "Cannot get Next as the hash has been modified since Restart was called");
    EXPECT_EQ(message([&] { hash.CurrentKey(); }),
              "Cannot find CurrentKey as the hash has been modified since Restart was called");
}

}  // namespace
