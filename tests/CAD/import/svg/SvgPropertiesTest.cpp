/*
 * Checks the property sets that hold SVG styling: what they store, what they drop and how they
 * copy. A base layer is shared by all the classes, and the pen-and-brush, text and full sets add
 * their own. Setters accept any property, but one that the class does not store is dropped and its
 * getter goes on returning the default. The mask of set properties is cut down to the supported
 * ones in the same way.
 */
#include "CAD/import/svg/SvgProperties.h"

#include <gtest/gtest.h>

#include <memory>

namespace ravlin {
namespace {

TEST(SvgProperties, AFreshPenAndBrushSetReadsTheDefaultsOfWhatItDoesNotStore) {
    TsvgPropertiesPenBrush set;
    EXPECT_EQ(set.FontFamily(), "Arial");
    EXPECT_FLOAT_EQ(set.FontSize(), 12.0f);
    EXPECT_EQ(set.TextAnchor(), 0);
    EXPECT_FLOAT_EQ(set.StrokeMiterlimit(), 4.0f);
    EXPECT_EQ(set.StrokeColor(), clSvgNone);
    EXPECT_DOUBLE_EQ(set.StrokeWidth(), 1.0);
    EXPECT_EQ(set.FillColor(), (TkwFillColor{false, 0, nullptr}));
    EXPECT_FLOAT_EQ(set.Opacity(), 1.0f);
    EXPECT_TRUE(set.Mask().Empty());
}

// All 23 bits go in and the supported ones come out. The base bits, 0x308401, are part of the
// three other masks, and the full set's mask is the pen-and-brush and text masks joined.
TEST(SvgProperties, AMaskWriteKeepsOnlyWhatTheClassStores) {
    const auto all = TkwPropertiesMasks::FromBits((1u << 23) - 1);
    struct Case {
        std::unique_ptr<TsvgPropertiesBase> set;
        uint64_t expected;
    };
    Case cases[] = {{std::make_unique<TsvgPropertiesBase>(), 0x308401},
                    {std::make_unique<TsvgPropertiesPenBrush>(), 0x36FC0B},
                    {std::make_unique<TsvgProperties>(), 0x76FFFB},
                    {std::make_unique<TsvgPropertiesFont>(), 0x709FF3}};
    for (Case& c : cases) {
        c.set->SetMask(all);
        EXPECT_EQ(c.set->Mask().Bits(), c.expected);
        EXPECT_EQ(c.set->SupportedMask().Bits(), c.expected);
    }
}

TEST(SvgProperties, NarrowFieldsAndUnstoredPropertiesDropWhatTheyCannotHold) {
    TsvgProperties set;
    // 37 is 32 + 5: the bit worth 32 is lost, while clamping would have given the field's highest
    // value.
    set.SetDisplay(37);
    EXPECT_EQ(set.Display(), 5);
    set.SetVectorEffect(3);
    EXPECT_EQ(set.VectorEffect(), 1);
    // From here to the miter limit the full set has no storage, so the getters return the defaults
    // 1, 0 and 4.
    set.SetStrokeOpacity(0.25f);
    EXPECT_FLOAT_EQ(set.StrokeOpacity(), 1.0f);
    set.SetFillRule(1);
    EXPECT_EQ(set.FillRule(), 0);
    set.SetStrokeMiterlimit(9);
    EXPECT_FLOAT_EQ(set.StrokeMiterlimit(), 4.0f);
    // A text set stores no dashes.
    TsvgPropertiesFont font;
    font.SetStrokeLineCap(2);
    EXPECT_EQ(font.StrokeLineCap(), 0);
}

TEST(SvgProperties, AssignCopiesLayerByLayer) {
    TsvgProperties full;
    full.SetOpacity(0.5f);
    full.SetFontFamily("Courier");
    full.SetFillColor({false, 0xFF, nullptr});
    full.SetMask({pmFontFamily, pmFillColor, pmOpacity});

    // Unrelated classes share the base layer only, mask bits included.
    TsvgPropertiesFont font;
    font.SetFontFamily("Times");
    font.SetFillColor({false, 0xFF00, nullptr});
    font.Assign(full);
    EXPECT_FLOAT_EQ(font.Opacity(), 0.5f);
    EXPECT_EQ(font.FontFamily(), "Times");
    EXPECT_EQ(font.FillColor().Color, 0xFF00u);
    EXPECT_EQ(font.Mask(), full.Mask());

    // A pen-and-brush target takes its own layer from a full set.
    TsvgPropertiesPenBrush pen;
    pen.Assign(full);
    EXPECT_EQ(pen.FillColor().Color, 0xFFu);
    EXPECT_EQ(pen.FontFamily(), "Arial");

    TsvgProperties copy;
    copy.Assign(full);
    EXPECT_EQ(copy.FontFamily(), "Courier");
    EXPECT_FLOAT_EQ(copy.Opacity(), 0.5f);
}

TEST(SvgProperties, TheKindPicksTheSet) {
    EXPECT_NE(dynamic_cast<TsvgPropertiesPenBrush*>(CreateSvgProperties(1).get()), nullptr);
    // A cast to the pen-and-brush class would also succeed for a class derived from it, so this
    // rules out the full set for kind 1.
    EXPECT_EQ(dynamic_cast<TsvgProperties*>(CreateSvgProperties(1).get()), nullptr);
    EXPECT_NE(dynamic_cast<TsvgPropertiesFont*>(CreateSvgProperties(2).get()), nullptr);
    EXPECT_NE(dynamic_cast<TsvgProperties*>(CreateSvgProperties(3).get()), nullptr);
}

}  // namespace
}  // namespace ravlin
