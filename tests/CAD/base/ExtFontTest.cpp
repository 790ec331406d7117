/*
 * Checks how a font keeps its style, angles and name, and what it puts into a TkwLogFont request.
 * The setters are not independent: a new name clears the numbers, and the orientation follows the
 * escapement until it is given a value of its own. Width and weight must therefore be set after
 * the name.
 */
#include "CAD/base/ExtFont.h"

#include <gtest/gtest.h>

namespace ravlin {
namespace {

// When both directions are set at once, the one already held gives way to the other: upward before
// leaves downward. With neither held before, both are dropped and the remaining styles stay.
TEST(ExtFont, UpwardAndDownwardExcludeEachOther) {
    const struct {
        TmvFontStyles before, set, after;
    } cases[] = {
        {{fmUpward}, {fmUpward, fmDownward}, {fmDownward}},
        {{fmDownward}, {fmUpward, fmDownward}, {fmUpward}},
        {{}, {fmUpward, fmDownward, fmBold}, {fmBold}},
        {{}, {fmItalic, fmUpward}, {fmItalic, fmUpward}},
    };
    for (const auto& c : cases) {
        TmvExtFont f;
        f.SetStyle(c.before);
        f.SetStyle(c.set);
        EXPECT_EQ(f.Style(), c.after) << c.set.Bits();
    }
}

TEST(ExtFont, AnglesAreReducedAndCarriedToTheRequest) {
    // Angles are in tenths of a degree. Storing removes full turns but keeps the sign, so -3700
    // becomes -100; the request adds a turn to negative values, giving 3500.
    const struct {
        int32_t escapement;
        int16_t stored;
        int32_t requested;
    } cases[] = {{4500, 900, 900},
                 {-3700, -100, 3500},
                 {3599, 3599, 3599},
                 {3600, 0, 0},
                 {-900, -900, 2700}};
    for (const auto& c : cases) {
        TmvExtFont f;
        f.SetEscapement(c.escapement);
        EXPECT_EQ(f.Escapement(), c.stored) << c.escapement;
        EXPECT_EQ(f.Orientation(), c.stored) << "the orientation followed";
        EXPECT_FALSE(f.IsOrientationStored());
        TkwLogFont lf;
        f.FillLogFont(lf);
        EXPECT_EQ(lf.Escapement, c.requested) << c.escapement;
    }
    TmvExtFont f;
    f.SetOrientation(450);
    f.SetEscapement(900);
    EXPECT_EQ(f.Orientation(), 450) << "an orientation of its own stays";
    EXPECT_TRUE(f.IsOrientationStored());
}

TEST(ExtFont, NameIsCutAndClearsTheNumbers) {
    TmvExtFont f;
    f.SetWidth(50);
    f.SetWeight(700);
    f.SetName("Arial");
    EXPECT_EQ(f.Width(), 0);
    EXPECT_EQ(f.Weight(), 0);
    f.SetName("");
    EXPECT_EQ(f.Name(), "Arial") << "an empty name is ignored";
    f.SetName(std::string(130, 'x'));
    EXPECT_EQ(f.Name(), std::string(115, 'x'));
    std::string umlauts;
    for (int i = 0; i < 130; ++i) umlauts += "\xC3\xA4";
    f.SetName(umlauts);
    // 115 letters of two bytes each make 230 bytes.
    EXPECT_EQ(f.Name().size(), 230u) << "characters are counted, not bytes";
    f.SetName(std::string("Ab\0cd", 5));
    EXPECT_EQ(f.Name(), "Ab");
    TmvExtFont copy = f;
    copy.SetWidth(3);
    TmvExtFont assigned;
    assigned = copy;
    EXPECT_EQ(assigned.Width(), 3) << "the numbers travel with the font";
}

// A name given again, as each text's layout gives it, reads as it did and clears the numbers
// again, whether it was kept whole or cut.
TEST(ExtFont, ANameGivenAgainStaysAsItWasKept) {
    const std::pair<std::string, std::string> cases[] = {
        {"Arial", "Arial"},
        {std::string(115, 'x'), std::string(115, 'x')},
        {std::string(116, 'x'), std::string(115, 'x')},
        {std::string("Ab\0cd", 5), "Ab"},
        {"Ab", "Ab"},
    };
    // One font serves the whole table, so a name also meets the one kept before it: 116 letters
    // arrive while their first 115 are already held.
    TmvExtFont f;
    for (const auto& [given, kept] : cases)
        for (int time = 0; time < 2; ++time) {
            // Set again in each pass, or the clearing could not be seen the second time.
            f.SetWidth(5);
            f.SetOrientation(30);
            f.SetName(given);
            EXPECT_EQ(f.Name(), kept) << given.size() << " " << time;
            EXPECT_EQ(f.Width(), 0);
            EXPECT_EQ(f.Orientation(), 0);
        }
}

TEST(ExtFont, RequestFromStyle) {
    TmvExtFont f;
    f.SetName("DejaVu Sans");
    f.SetHeight(-20);
    f.SetStyle({fmBold, fmItalic, fmUnderline, fmUpward});
    TkwLogFont lf;
    f.FillLogFont(lf);
    EXPECT_EQ(lf.Weight, 700);
    EXPECT_TRUE(lf.Italic);
    EXPECT_TRUE(lf.Underline);
    EXPECT_FALSE(lf.StrikeOut);
    // No escapement was set; the upward style alone asks for 90 degrees.
    EXPECT_EQ(lf.Escapement, 900);
    EXPECT_EQ(lf.Height, -20);
    EXPECT_EQ(lf.FaceName, "DejaVu Sans");
    // A weight of its own wins over the 700 that bold would give.
    f.SetWeight(300);
    f.SetWidth(12);
    f.FillLogFont(lf);
    EXPECT_EQ(lf.Weight, 300);
    EXPECT_EQ(lf.Width, 12);
    f.SetName(std::string(40, 'n'));
    f.FillLogFont(lf);
    // The request allows 30 characters of the face name, fewer than the font itself keeps.
    EXPECT_EQ(lf.FaceName.size(), 30u);
}

}  // namespace
}  // namespace ravlin
