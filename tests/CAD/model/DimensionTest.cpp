/*
 * Builds linear dimensions through a converter and checks the geometry, text and names of the
 * block that LoadHooks generates for them. Most tests go through the fixture's Dimension helper,
 * which sets the points, lets a callback adjust the dimension and then loads it, so settings have
 * to be in place before the block is built. The results are read back from the block by entity
 * class and by position, which makes the order in which entities are added part of what is tested.
 * The last two tests leave geometry aside and follow style overrides through extended data and
 * XML.
 */
#include "CAD/model/Dimension.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "CAD/base/Boxes.h"
#include "CAD/base/ExtendedData.h"
#include "CAD/base/XmlParser.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Text.h"
#include "tests/CAD/model/ModelDrawingFixture.h"

namespace ravlin {
namespace {

class DimensionTest : public testing::ModelDrawingTest {
protected:
    void SetUp() override {
        // The base fixture has to be set up first, because conv is inherited from it and used on
        // the next line.
        ModelDrawingTest::SetUp();
        conv->LayerByName("0");
    }

    // A rotated dimension measured from l1 to l2 with its line through dp, loaded.
    TkwDXFDimension* Dimension(TFPoint l1, TFPoint l2, TFPoint dp,
                               const std::function<void(TkwDXFDimension&)>& setup = {}) {
        auto* d = conv->MakeObject<TkwDXFDimension>();
        d->SetLinDefPoint1(l1);
        d->SetLinDefPoint2(l2);
        d->SetDefPoint(dp);
        // The text point sits one unit above the line point, so the two never coincide by default.
        // A dimension whose middle point equals its definition point gets no block, as a later
        // test shows.
        d->SetMiddlePoint({(l1.X + l2.X) / 2, dp.Y + 1, 0});
        // The callback runs after the default points, so it can replace them, and before
        // LoadHooks, so its settings shape the generated block.
        if (setup) setup(*d);
        d->LoadHooks(conv.get());
        return d;
    }
    // Collects the block's entities in block order, so an index into the result is stable: for
    // lines, 0 and 1 are the extension lines and 2 and 3 the parts of the dimension line. The
    // typeid check keeps out classes derived from T, which dynamic_cast alone would accept. A
    // dimension without a block gives an empty vector.
    template <class T>
    static std::vector<T*> Children(const TkwDXFDimension* d) {
        std::vector<T*> found;
        const TkwDXFBlock* block = d->Block();
        for (int32_t i = 0; block && i < block->Count(); ++i)
            if (auto* e = dynamic_cast<T*>(block->GetEntity(i)); e && typeid(*e) == typeid(T))
                found.push_back(e);
        return found;
    }
    // Arrows and ticks are both inserts and differ only in the block they refer to, so any insert
    // whose block has another name than the tick's counts as an arrow. An insert without a block
    // lands in neither list.
    static std::vector<TkwDXFInsert*> Arrows(const TkwDXFDimension* d) {
        std::vector<TkwDXFInsert*> arrows;
        for (TkwDXFInsert* i : Children<TkwDXFInsert>(d))
            if (i->Block() && i->Block()->Name() != "kwCLOSEDFILEDLINE") arrows.push_back(i);
        return arrows;
    }
    static std::vector<TkwDXFInsert*> Ticks(const TkwDXFDimension* d) {
        std::vector<TkwDXFInsert*> ticks;
        for (TkwDXFInsert* i : Children<TkwDXFInsert>(d))
            if (i->Block() && i->Block()->Name() == "kwCLOSEDFILEDLINE") ticks.push_back(i);
        return ticks;
    }
};

TEST_F(DimensionTest, ARotatedDimensionBuildsItsBlock) {
    TkwDXFDimension* d =
        Dimension({0, 0, 0}, {10, 0, 0}, {10, 5, 0}, [](TkwDXFDimension& d) { d.SetPrecision(2); });
    ASSERT_NE(d->Block(), nullptr);
    EXPECT_EQ(d->Block()->Name(), "*kwDim0");
    EXPECT_EQ(d->Block()->Flags(), TkwDXFBlock::FlagAnonymous);
    EXPECT_EQ(d->Point(), (TFPoint{0, 0, 0}));

    std::vector<std::string> classes;
    // The full class list pins both the number and the order of entities, on which the indexed
    // checks here and in the other tests rely.
    for (int32_t i = 0; i < d->Block()->Count(); ++i)
        classes.push_back(std::string(d->Block()->GetEntity(i)->ClassType().ClassName));
    EXPECT_EQ(classes,
              (std::vector<std::string>{"TkwDXFPoint", "TkwDXFPoint", "TkwDXFLine", "TkwDXFLine",
                                        "TkwDXFLine", "TkwDXFLine", "TkwDXFText", "TkwDXFInsert",
                                        "TkwDXFInsert", "TkwDXFInsert", "TkwDXFInsert"}));
    for (const TkwDXFPoint* p : Children<TkwDXFPoint>(d)) {
        ASSERT_NE(p->Layer(), nullptr);
        EXPECT_EQ(p->Layer()->Name(), "DEFPOINTS");
    }
    const auto texts = Children<TkwDXFText>(d);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->Text(), "10,00");
    EXPECT_EQ(Arrows(d).size(), 2u);
    EXPECT_EQ(Ticks(d).size(), 2u);

    // Extension lines start EXO off the measured points and reach EXE past the line at Y 5.
    const auto lines = Children<TkwDXFLine>(d);
    ASSERT_EQ(lines.size(), 4u);
    // The measured points lie at Y 0 and the line at Y 5, so the first extension line runs from 0
    // + 0.0625 to 5 + 0.18 = 5.18.
    EXPECT_NEAR(lines[0]->Point().Y, 0.0625, 1e-9);
    EXPECT_NEAR(lines[0]->Point1().Y, 5.18, 1e-9);
    EXPECT_NEAR(lines[2]->Point().Y, 5, 1e-9);
    EXPECT_NEAR(lines[3]->Point().Y, 5, 1e-9);
    EXPECT_FALSE(IsBadFRect(d->Box()));

    // The measurement follows DIMLFAC; a text override stands as it is.
    d->SetMeasurementsScale(0.5);
    EXPECT_EQ(d->FormatMeasurement(10), "5,00");
    d->SetTextOverride("<> mm");
    EXPECT_EQ(d->FormatMeasurement(10), "<> mm");
}

TEST_F(DimensionTest, FitModesFollowTheRoomOnTheLine) {
    // The mode numbers don't follow the length in order. With the other arguments fixed, shrinking
    // the length from 2 to 0.5 gives 1, 3, 2, 2 and 4, and the step from 2 to 4 lies between 0.6
    // and 0.5.
    const struct {
        double Length;
        int32_t Mode;
    } cases[] = {{2, 1}, {1.2, 3}, {0.9, 2}, {0.6, 2}, {0.5, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(DimensionFitMode(c.Length, 0.18, 1, 0.0625), c.Mode) << c.Length;
}

TEST_F(DimensionTest, BlockNamesAreNumberedAndNeverShared) {
    // Taking the name *kwDim0 beforehand forces the generator to skip it, so the two dimensions
    // get numbers 1 and 2.
    conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", "*kwDim0");
    TkwDXFDimension* a = Dimension({0, 0, 0}, {10, 0, 0}, {10, 5, 0});
    TkwDXFDimension* b = Dimension({0, 0, 0}, {4, 0, 0}, {4, 2, 0});
    EXPECT_EQ(a->Block()->Name(), "*kwDim1");
    EXPECT_EQ(b->Block()->Name(), "*kwDim2");

    // A second build reuses the block and takes no new number.
    const int32_t count = conv->AddedDimensionsCount;
    TkwDXFBlock* block = a->Block();
    a->LoadHooks(conv.get());
    EXPECT_EQ(a->Block(), block);
    EXPECT_EQ(conv->AddedDimensionsCount, count);
    // Still two arrows after the second build: the reused block must be emptied before it is
    // filled again, or the count would double.
    EXPECT_EQ(Arrows(a).size(), 2u);

    // A copy builds its own block; a block read from a file is shared.
    auto* copy = conv->MakeObject<TkwDXFDimension>();
    copy->AssignEntity(a);
    // A generated block belongs to one dimension, so AssignEntity leaves the copy without one
    // until its own LoadHooks. Sharing it would let a rebuild of either dimension change the
    // drawing of the other.
    EXPECT_EQ(copy->Block(), nullptr);
    copy->LoadHooks(conv.get());
    ASSERT_NE(copy->Block(), nullptr);
    EXPECT_NE(copy->Block(), block);
    auto* read = dynamic_cast<TkwDXFBlock*>(
        conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", "*D5"));
    auto* fromFile = conv->MakeObject<TkwDXFDimension>();
    fromFile->SetBlock(read);
    // A block set from outside under a name such as *D5 is kept as it is and not regenerated,
    // which is why copies may point to the same one.
    EXPECT_FALSE(fromFile->MustGenerateBlock());
    auto* copy2 = conv->MakeObject<TkwDXFDimension>();
    copy2->AssignEntity(fromFile);
    EXPECT_EQ(copy2->Block(), read);
}

TEST_F(DimensionTest, SuppressedFirstLineHidesItsArrowAndTick) {
    TkwDXFDimension* d =
        Dimension({0, 0, 0}, {10, 0, 0}, {10, 5, 0}, [](TkwDXFDimension& d) { d.SetDIMSD1(true); });
    const auto lines = Children<TkwDXFLine>(d);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_FALSE(lines[2]->Visibility());
    EXPECT_TRUE(lines[3]->Visibility());
    // D1 starts on the second extension line, at (10, 5).
    const TFPoint d1 = lines[2]->Point();
    int32_t hidden = 0;
    for (const TkwDXFInsert* i : Children<TkwDXFInsert>(d)) {
        // Inserts are matched by position rather than by index: whatever sits at the start of the
        // hidden part must be hidden, and everything else visible.
        const bool atD1 = std::hypot(i->Point().X - d1.X, i->Point().Y - d1.Y) < 1e-9;
        EXPECT_EQ(i->Visibility(), !atD1);
        hidden += !i->Visibility();
    }
    // One arrow and one tick share that end, which makes two hidden inserts out of four.
    EXPECT_EQ(hidden, 2);
}

TEST_F(DimensionTest, DimScaleScalesArrowsTextAndOffsets) {
    TkwDXFDimension* plain = Dimension({0, 0, 0}, {10, 0, 0}, {10, 5, 0});
    TkwDXFDimension* scaled =
        Dimension({0, 0, 0}, {10, 0, 0}, {10, 5, 0}, [](TkwDXFDimension& d) { d.SetDimScale(2); });
    ASSERT_EQ(Arrows(plain).size(), 2u);
    ASSERT_EQ(Arrows(scaled).size(), 2u);
    EXPECT_NEAR(Arrows(plain)[0]->Scale().X, 0.18, 1e-9);
    EXPECT_NEAR(Arrows(scaled)[0]->Scale().X, 0.36, 1e-9);
    EXPECT_NEAR(Children<TkwDXFText>(scaled)[0]->Height(),
                2 * Children<TkwDXFText>(plain)[0]->Height(), 1e-6);
    // Both extension line measures double with the scale: the offset becomes 2 * 0.0625 = 0.125,
    // and the overshoot 2 * 0.18 = 0.36 puts the end at 5 + 0.36. The measured points and the line
    // at Y 5 don't move.
    EXPECT_NEAR(Children<TkwDXFLine>(scaled)[0]->Point().Y, 0.125, 1e-9);
    EXPECT_NEAR(Children<TkwDXFLine>(scaled)[0]->Point1().Y, 5.36, 1e-9);
    // A scale of 0 counts as 1.
    TkwDXFDimension* zero =
        Dimension({0, 0, 0}, {10, 0, 0}, {10, 5, 0}, [](TkwDXFDimension& d) { d.SetDimScale(0); });
    EXPECT_NEAR(Arrows(zero)[0]->Scale().X, 0.18, 1e-9);
}

// The direction an arrow insert points in, and whether it points at the other arrow.
bool PointsAtOther(const TkwDXFInsert* arrow, const TkwDXFInsert* other) {
    const double a = arrow->Angle() * 3.14159265358979323846 / 180;
    const double dx = other->Point().X - arrow->Point().X;
    const double dy = other->Point().Y - arrow->Point().Y;
    return std::cos(a) * dx + std::sin(a) * dy > 0;
}

TEST_F(DimensionTest, ArrowsOutsideTheLinesPointInWhicheverWayTheDimensionRuns) {
    // Gap 1 and arrows 1 leave room for the arrows but not for them and the text.
    auto roomy = [](TkwDXFDimension& d) {
        d.SetTextOffset(1);
        d.SetArrowSize(1);
    };
    const struct {
        TFPoint L1, L2, DP;
        bool Inward;
    } cases[] = {
        {{0, 0, 0}, {5, 0, 0}, {5, 3, 0}, true},     // left to right, arrows outside
        {{5, 0, 0}, {0, 0, 0}, {0, 3, 0}, true},     // right to left, arrows outside
        {{0, 0, 0}, {20, 0, 0}, {20, 3, 0}, false},  // room for everything: inside
        {{20, 0, 0}, {0, 0, 0}, {0, 3, 0}, false},
    };
    // Each length is drawn in both directions, so an arrow angle that is right only for
    // left-to-right dimensions fails here.
    for (const auto& c : cases) {
        TkwDXFDimension* d = Dimension(c.L1, c.L2, c.DP, roomy);
        const auto arrows = Arrows(d);
        ASSERT_EQ(arrows.size(), 2u);
        // Arrows inside point out at the extension lines; outside they point back in.
        EXPECT_EQ(PointsAtOther(arrows[0], arrows[1]), c.Inward) << c.L1.X;
        EXPECT_EQ(PointsAtOther(arrows[1], arrows[0]), c.Inward) << c.L1.X;
    }
}

// Text aligned with the dimension line reads from left to right or from bottom to top, in
// whichever direction the dimension was drawn.
TEST_F(DimensionTest, AlignedTextIsNeverUpsideDown) {
    // Directions above 90 and up to 270 degrees are turned by half a circle: 120 becomes 300 and
    // 270 becomes 90, while 90 itself stays. The pairs 89 and 91, 179 and 181, and 269 and 271
    // check both sides of the limits and of the horizontal.
    const struct {
        double Direction;  // degrees from the first measured point to the second
        double Rotation;   // of the text
    } cases[] = {
        {0, 0},    {30, 30},   {90, 90},  {120, 300}, {150, 330}, {180, 0},
        {210, 30}, {240, 60},  {270, 90}, {300, 300}, {330, 330}, {89, 89},
        {91, 271}, {179, 359}, {181, 1},  {269, 89},  {271, 271},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Direction);
        const double a = c.Direction * M_PI / 180;
        const TFPoint l2{10 * std::cos(a), 10 * std::sin(a), 0};
        // Moves the line point 5 units from the second point, at right angles to the measured
        // direction and to its left. Direction 0 gives (10, 5) and direction 90 gives (-5, 10).
        const TFPoint dp{l2.X - 5 * std::sin(a), l2.Y + 5 * std::cos(a), 0};
        TkwDXFDimension* d = Dimension({0, 0, 0}, l2, dp, [](TkwDXFDimension& d) {
            d.SetFlags(dmtAligned);
            d.SetTextAlign(1);
        });
        const auto texts = Children<TkwDXFText>(d);
        ASSERT_EQ(texts.size(), 1u);
        // Brings the angle into one turn before comparing. A value just below 360 is moved to just
        // below 0, so that rounding around an expected 0 doesn't show up as a difference of almost
        // 360.
        double rotation = std::fmod(double(texts[0]->Rotation()), 360.0);
        if (rotation < 0) rotation += 360;
        if (rotation > 360 - 1e-3) rotation -= 360;
        EXPECT_NEAR(rotation, c.Rotation, 1e-3);
    }
    // A horizontal dimension measured from right to left.
    for (double dpY : {5.0, -5.0}) {
        SCOPED_TRACE(dpY);
        TkwDXFDimension* d = Dimension({10, 0, 0}, {0, 0, 0}, {0, dpY, 0},
                                       [](TkwDXFDimension& d) { d.SetTextAlign(1); });
        const auto texts = Children<TkwDXFText>(d);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NEAR(std::fmod(double(texts[0]->Rotation()) + 360, 360.0), 0, 1e-3);
    }
}

TEST_F(DimensionTest, DegeneratePointsNeverDivideByZero) {
    // A division by zero in floating point raises no error here but leaves an infinity or NaN in
    // the coordinates, so every point is tested for being finite.
    auto finite = [](const TFPoint& p) { return std::isfinite(p.X) && std::isfinite(p.Y); };
    const struct {
        TFPoint L1, L2, DP;
        int32_t Flags;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0},      // everything in one point
        {{0, 0, 0}, {0, 10, 0}, {5, 10, 0}, 0},    // vertical measured line
        {{0, 0, 0}, {0, 10, 0}, {0, 10, 0}, 0},    // line point on the second origin
        {{0, 0, 0}, {0, 10, 0}, {0, 10, 0}, 129},  // the same, aligned with moved text
        {{0, 0, 0}, {0, 10, 0}, {5, 10, 0}, 129}, {{3, 3, 0}, {3, 3, 0}, {3, 8, 0}, 128},
    };
    for (const auto& c : cases) {
        TkwDXFDimension* d = Dimension(c.L1, c.L2, c.DP, [&](TkwDXFDimension& d) {
            d.SetFlags(c.Flags);
            // This point differs from the line point in all the cases, so a block must be built
            // even for the one where all measured points coincide.
            d.SetMiddlePoint({-2, 4, 0});
        });
        ASSERT_NE(d->Block(), nullptr);
        for (int32_t i = 0; i < d->Block()->Count(); ++i) {
            const TkwDXFEntity* e = d->Block()->GetEntity(i);
            // Lines are tried first because they have two ends to check; other entities with a
            // single point go through TkwDXFCustomVertex. The insert check stands apart from this
            // chain, so an insert can have both its point and its angle checked.
            if (auto* l = dynamic_cast<const TkwDXFLine*>(e)) {
                EXPECT_TRUE(finite(l->Point()) && finite(l->Point1())) << i;
            } else if (auto* v = dynamic_cast<const TkwDXFCustomVertex*>(e)) {
                EXPECT_TRUE(finite(v->Point())) << i;
            }
            if (auto* insert = dynamic_cast<const TkwDXFInsert*>(e)) {
                EXPECT_TRUE(std::isfinite(insert->Angle())) << i;
            }
        }
    }
}

TEST_F(DimensionTest, OtherTypesAndTextOnTheLinePointGetNoBlock) {
    // Flags of 4 select a type for which LoadHooks builds no block, although the points are those
    // of a valid rotated dimension.
    TkwDXFDimension* radius =
        Dimension({0, 0, 0}, {10, 0, 0}, {10, 5, 0}, [](TkwDXFDimension& d) { d.SetFlags(4); });
    EXPECT_EQ(radius->Block(), nullptr);
    TkwDXFDimension* onPoint = Dimension({0, 0, 0}, {10, 0, 0}, {10, 5, 0}, [](TkwDXFDimension& d) {
        d.SetMiddlePoint({10, 5, 0});
    });
    EXPECT_EQ(onPoint->Block(), nullptr);
    auto* aligned = conv->MakeObject<TkwDXFDimension>();
    // 161 is 128 + 32 + 1. DimType must ignore the two upper bits and still report an aligned
    // dimension, so code that needs the type can't compare Flags directly.
    aligned->SetFlags(161);
    EXPECT_EQ(aligned->DimType(), dmtAligned);
}

TEST_F(DimensionTest, OverridesStayWithTheDimensionUntilTheStyleChanges) {
    auto* s = dynamic_cast<TkwDXFDimensionStyle*>(conv->DimensionStyleByName("S"));
    auto* other = dynamic_cast<TkwDXFDimensionStyle*>(conv->DimensionStyleByName("O"));
    s->SetTextHeight(2.5);
    other->SetTextHeight(4);
    auto* d = conv->MakeObject<TkwDXFDimension>();
    d->SetStyle(s);
    TkwCADExtendedData none;
    // Without overrides there is nothing to store, and GetExtData reports this by returning false.
    EXPECT_FALSE(d->GetExtData(none, "ACAD"));

    d->SetTextHeight(1);
    EXPECT_DOUBLE_EQ(d->TextHeight(), 1);
    EXPECT_DOUBLE_EQ(s->TextHeight(), 2.5);
    TkwCADExtendedData data;
    ASSERT_TRUE(d->GetExtData(data, "ACAD"));
    std::vector<int32_t> codes;
    for (int32_t i = 0; i < data.DataCount(); ++i) codes.push_back(data.GetDataCode(i));
    // One override takes a pair inside the 1002 braces: 1070 holds the number of the variable and
    // 1040 its value. The value is therefore item 4, counting from 0.
    EXPECT_EQ(codes, (std::vector<int32_t>{1001, 1000, 1002, 1070, 1040, 1002}));
    EXPECT_DOUBLE_EQ(data.Item(4).Double, 1);

    // DSTYLE data read back override the same way.
    auto* r = conv->MakeObject<TkwDXFDimension>();
    // The style is set before the data, because a change of style discards overrides, as the end
    // of this test shows for d.
    r->SetStyle(s);
    r->SetExtData(data);
    EXPECT_DOUBLE_EQ(r->TextHeight(), 1);

    d->SetStyle(other);
    EXPECT_DOUBLE_EQ(d->TextHeight(), 4);
    // Changing the style afterwards shows that the dimension reads through to it once the override
    // is gone, instead of keeping the 4 it returned before.
    other->SetTextHeight(5);
    EXPECT_DOUBLE_EQ(d->TextHeight(), 5);
}

// The returned node lives in the parser's tree, so the parser must outlive its use. Parsing is
// checked with EXPECT because the ASSERT macros need a function returning void. Text without a
// root element gives null.
TkwNode* DimensionXmlNode(TkwParser& parser, const std::string& text) {
    EXPECT_TRUE(parser.LoadFromString(text));
    return dynamic_cast<TkwNode*>(parser.ROOT().GetNode(0));
}

TEST_F(DimensionTest, XmlCarriesStylePointsAndOverrides) {
    auto* s = dynamic_cast<TkwDXFDimensionStyle*>(conv->DimensionStyleByName("S"));
    s->SetTextHeight(2.5);
    auto* d = conv->MakeObject<TkwDXFDimension>();
    d->SetStyle(s);
    d->SetLinDefPoint1({1, 2, 0});
    d->SetDefPoint({3, 4, 0});
    d->SetTextHeight(7);
    TkwNode parent;
    TkwNode* n = d->ToXML(&parent, {});
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->GetAttributeByName("DimStyle")->ValueAsStr(), "S");
    EXPECT_NE(n->GetAttributeByName("LinDefPoint1"), nullptr);
    // Only points that were set are written, so the radius point has no attribute.
    EXPECT_EQ(n->GetAttributeByName("RadDefPoint"), nullptr);
    const TkwNodeSample* props = n->GetChildByName("Properties");
    ASSERT_NE(props, nullptr);
    // The overrides go into a Properties child without a name, which tells them apart from a named
    // style; the style itself is referred to by DimStyle.
    EXPECT_EQ(props->GetAttributeByName("Name"), nullptr);
    EXPECT_EQ(props->GetAttributeByName("DimTxt")->ValueAsStr(), "7");

    // Read back: the override stays an override of this dimension only.
    TkwParser parser;
    auto* r = conv->MakeObject<TkwDXFDimension>();
    const std::string text =
        "<DIMENSION DimStyle='S' DefPoint='3,4,0'><Properties DimTxt='7'/>"
        "</DIMENSION>";
    EXPECT_EQ(r->FromXML(DimensionXmlNode(parser, text), nullptr), 0);
    EXPECT_EQ(r->Style(), s);
    EXPECT_DOUBLE_EQ(r->TextHeight(), 7);
    // The set of initialized properties holds exactly the text height. Anything more would mean
    // that values of style S had been copied into the dimension and would no longer follow it.
    EXPECT_EQ(r->Properties()->PropertiesInit(), TkwDimNameVals{}.Include(vnDIMTXT));
    EXPECT_DOUBLE_EQ(s->TextHeight(), 2.5);

    // An arrow kind read before the style survives the style change.
    auto* a = conv->MakeObject<TkwDXFDimension>();
    // The attribute order matters here: ArrowType comes before DimStyle, and a plain change of
    // style would drop it. The parser is used again, so its second load has to replace the first
    // tree.
    EXPECT_EQ(
        a->FromXML(DimensionXmlNode(parser, "<DIMENSION ArrowType='3' DimStyle='S'/>"), nullptr),
        0);
    EXPECT_EQ(a->Style(), s);
    EXPECT_EQ(a->ArrowType(), 3);
}

}  // namespace
}  // namespace ravlin
