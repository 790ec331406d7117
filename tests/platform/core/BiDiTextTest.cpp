/*
 * Compares VisualOrder, which turns UTF-8 text from reading order into display order, with fixed
 * expected strings, first with its default base direction and then with false as second argument.
 */
#include "platform/core/BiDiText.h"

#include <gtest/gtest.h>

using platform::VisualOrder;

namespace {

// Hebrew letters alef, bet, gimel, dalet.
#define ALEF "\xD7\x90"
#define BET "\xD7\x91"
#define GIMEL "\xD7\x92"
#define DALET "\xD7\x93"

TEST(BiDiText, VisualOrderOfRightToLeftParagraphs) {
    struct Case {
        const char* Logical;
        const char* Visual;
    };
    const Case cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {ALEF BET GIMEL, GIMEL BET ALEF},
        {"abc " ALEF BET, BET ALEF " abc"},
        {ALEF BET " (" GIMEL ")", "(" GIMEL ") " BET ALEF},  // brackets turn with their run
        {ALEF BET " 123", "123 " BET ALEF},
        {ALEF BET "\r\n" GIMEL DALET "\n", BET ALEF "\r\n" DALET GIMEL "\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(VisualOrder(c.Logical), c.Visual) << c.Logical;
}

TEST(BiDiText, LeftToRightBaseAndBadBytes) {
    EXPECT_EQ(VisualOrder("abc " ALEF BET, false), "abc " BET ALEF);
    // The byte 0xFF cannot occur in UTF-8, so it comes out as U+FFFD, written EF BF BD.
    EXPECT_EQ(VisualOrder("a\xFF", false), "a\xEF\xBF\xBD");
}

}  // namespace
