/*
 * Checks the gradient and pattern fills used by styles. CheckParams brings gradient stops into a
 * sorted list of percentages, and GetPositionColors turns the stops into the positions and colours
 * used for drawing. A gradient without stops of its own can borrow them through a chain of
 * references. Other tests cover the stored transform, the flag bits, assignment and the box of a
 * pattern.
 */
#include "CAD/model/StyleFills.h"

#include <gtest/gtest.h>

#include <vector>

#include "CAD/base/Matrices.h"

namespace ravlin {
namespace {

constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

// An absent stop list is returned as an empty one, so the pointer is not dereferenced when there
// are no stops.
std::vector<TkwGradientStop> Normalised(std::vector<TkwGradientStop> given) {
    TkwCADStyleGradient g;
    for (const TkwGradientStop& s : given) g.AddStops(s.Color, s.Offset);
    g.CheckParams();
    return g.Stops() ? *g.Stops() : std::vector<TkwGradientStop>{};
}

// Offsets that stay within 0 to 1 are read as fractions and multiplied by 100; larger ones are
// taken as percentages. Padding repeats the colour of the nearest stop: 0.2 and 0.8 become 20 and
// 80, with red added at 0 and blue at 100. Offsets clamped to 0 and 100 already reach the ends.
// The sort must be stable, since two stops at one offset make a sharp change of colour whose
// direction depends on their order.
TEST(StyleGradient, CheckParamsSortsScalesClampsAndPadsTheStops) {
    struct Case {
        const char* what;
        std::vector<TkwGradientStop> given, expected;
    };
    const Case cases[] = {
        {"fractions padded at both ends",
         {{kRed, 0.2f}, {kBlue, 0.8f}},
         {{kRed, 0}, {kRed, 20}, {kBlue, 80}, {kBlue, 100}}},
        {"percentages sorted, then padded",
         {{kBlue, 80}, {kRed, 20}},
         {{kRed, 0}, {kRed, 20}, {kBlue, 80}, {kBlue, 100}}},
        {"percentages clamped, nothing to pad",
         {{kBlue, 150}, {kRed, -5}, {kGreen, 50}},
         {{kRed, 0}, {kGreen, 50}, {kBlue, 100}}},
        {"equal offsets keep their order",
         {{kRed, 0}, {kGreen, 0.5f}, {kBlue, 0.5f}, {kRed, 1}},
         {{kRed, 0}, {kGreen, 50}, {kBlue, 50}, {kRed, 100}}},
        {"a single stop stays as it is", {{kGreen, 0.3f}}, {{kGreen, 0.3f}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Normalised(c.given), c.expected) << c.what;
}

// Positions rise from 0 to 1 for both kinds, while a radial gradient gets its colours from the
// last stop to the first.
TEST(StyleGradient, PositionsAndColoursRunBackwardsForARadialGradient) {
    for (const bool linear : {true, false}) {
        TkwCADStyleGradient g;
        g.SetLinear(linear);
        g.AddStops(kRed, 0);
        g.AddStops(kGreen, 50);
        g.AddStops(kBlue, 100);
        TkwSingleList pos;
        TkwIntegerList colors;
        g.GetPositionColors(pos, colors);
        ASSERT_EQ(pos.Count(), 3);
        ASSERT_EQ(colors.Count(), 3);
        EXPECT_FLOAT_EQ(pos[0], 0);
        EXPECT_FLOAT_EQ(pos[1], 0.5f);
        EXPECT_FLOAT_EQ(pos[2], 1);
        const uint32_t first = linear ? kRed : kBlue, last = linear ? kBlue : kRed;
        EXPECT_EQ(uint32_t(colors[0]), first) << linear;
        EXPECT_EQ(uint32_t(colors[1]), kGreen) << linear;
        EXPECT_EQ(uint32_t(colors[2]), last) << linear;
    }
}

TEST(StyleGradient, StopsComeThroughReferencesAndACycleHasNone) {
    TkwCADStyleGradient a, b, c;
    c.AddStops(kRed, 0);
    c.AddStops(kBlue, 100);
    a.SetHRef(&b);
    b.SetHRef(&c);
    ASSERT_TRUE(a.HasStops());
    // The very same list is returned, not a copy, so it belongs to c.
    EXPECT_EQ(a.EffectiveStops(), c.Stops());

    // a -> b -> a never reaches a gradient with stops.
    b.SetHRef(&a);
    EXPECT_EQ(a.EffectiveStops(), nullptr);
    EXPECT_FALSE(a.HasStops());
    TkwSingleList pos;
    TkwIntegerList colors;
    // A marker value: without stops the lists must be neither cleared nor filled.
    pos.Add(7);
    a.GetPositionColors(pos, colors);
    EXPECT_EQ(pos.Count(), 1) << "lists stay as they were";

    TkwCADStylePattern pattern;
    // A reference of the wrong kind also removes the earlier one to b, instead of leaving it in
    // place.
    a.SetHRef(&pattern);
    EXPECT_EQ(a.HRef(), nullptr) << "a gradient refers only to gradients";
    pattern.SetHRef(&c);
    EXPECT_EQ(pattern.HRef(), nullptr);
}

TEST(StyleFill, TransformIsStoredOnlyWhenNotTheIdentity) {
    TkwCADStyleGradient g;
    EXPECT_EQ(g.Transform(), IdentityMatrix());
    g.SetTransform(MatrixRotateZDeg(30));
    EXPECT_TRUE(g.HasTransform());
    // Setting the identity drops the stored transform, and reading it afterwards still gives the
    // identity, so callers need no separate check.
    g.SetTransform(IdentityMatrix());
    EXPECT_FALSE(g.HasTransform());
    EXPECT_EQ(g.Transform(), IdentityMatrix());
}

// Repeat is 16, reflect is 8 and pad is neither. Each change must clear the earlier bits, or
// repeat followed by reflect would leave 24, and it must keep the local flag.
TEST(StyleGradient, SpreadMethodUsesBitsThreeAndFour) {
    TkwCADStyleGradient g;
    g.SetLocal(true);
    g.SetSpreadMethod(smRepeat);
    EXPECT_EQ(g.Flags(), TkwCADStyleFill::FlagLocal | 16);
    g.SetSpreadMethod(smReflect);
    EXPECT_EQ(g.SpreadMethod(), smReflect);
    EXPECT_EQ(g.Flags() & TkwCADStyleFill::FlagSpread, 8);
    g.SetSpreadMethod(smPad);
    EXPECT_EQ(g.Flags(), TkwCADStyleFill::FlagLocal);
}

TEST(StyleGradient, AssignCopiesValuesAndStops) {
    TkwCADStyleGradient source, target;
    source.SetLinear(true);
    source.SetPoint1({1, 2, 0});
    source.SetR(5);
    source.AddStops(kRed, 0);
    source.AddStops(kBlue, 100);
    // The target begins with a stop of its own to show that assignment replaces the list rather
    // than adding to it.
    target.AddStops(kGreen, 50);
    target.Assign(source);
    EXPECT_TRUE(target.Linear());
    EXPECT_EQ(target.Point1(), (TFPoint{1, 2, 0}));
    EXPECT_EQ(target.R(), 5);
    ASSERT_NE(target.Stops(), nullptr);
    EXPECT_EQ(*target.Stops(), *source.Stops());
    // Equal contents at a different address: each gradient owns its list, so a later change to one
    // does not reach the other.
    EXPECT_NE(target.Stops(), source.Stops());

    TkwCADStyleGradient empty;
    target.Assign(empty);
    EXPECT_EQ(target.Stops(), nullptr) << "a source without stops leaves none";
}

// Y points up in the result: the bottom is 20 and the top is 20 + 40 = 60, while the right edge is
// 10 + 30 = 40.
TEST(StylePattern, ContainerBoxIsTheViewBoxWhenThereIsOne) {
    TkwCADStylePattern p;
    p.SetViewBox({0, 10, 20, 30, 40});
    const TFRect box = p.ContainerBox();
    EXPECT_EQ(box.Left, 10);
    EXPECT_EQ(box.Top, 60);
    EXPECT_EQ(box.Right, 40);
    EXPECT_EQ(box.Bottom, 20);
    p.SetViewBox({0, 1, 1, 0, 5});
    EXPECT_EQ(p.ViewBox().Width, 0) << "a box of no width removes the view box";
}

}  // namespace
}  // namespace ravlin
