/*
 * Checks that SVG containers are made by the entity registry from their kind and record, and that
 * they place, clip, hide and look up content as drawn. The drawing tests add entities to the
 * fixture's converter, set their properties and then call Loads, which derives the box, matrix,
 * resolved link or copied block that the assertions read. Loads therefore has to follow the
 * setters, and content has to be in its group before the group is loaded. Links and uses go one
 * step further: their href is resolved to an element, and a use fills its own block with a copy of
 * it.
 */
#include "CAD/import/svg/SvgGroups.h"

#include <gtest/gtest.h>

#include <cmath>

#include "CAD/base/Matrices.h"
#include "CAD/import/svg/SvgRoutines.h"
#include "CAD/model/EntityClassRegistry.h"
#include "SvgDrawing.h"

namespace ravlin {
namespace {

using testing::SvgDrawing;

// Lifts the pair to a point with Z 0, so a test can follow a single point through a group's
// matrix.
TFPoint MapPoint(const TFMatrix& m, double x, double y) {
    return TransformFPoint({x, y, 0}, m);
}

// Compares X and Y within 1e-9, as scaling and moving leave rounding errors; Z is not looked at.
void ExpectAt(const TFPoint& p, double x, double y, const char* what) {
    EXPECT_NEAR(p.X, x, 1e-9) << what;
    EXPECT_NEAR(p.Y, y, 1e-9) << what;
}

// The size, stroke and fill are all set here, so a square brings known values into a test. Without
// an id it gets the empty one, which the tests that don't search by id rely on.
TkwOwned<TkwSVGRect> Square(double side, std::string_view id = {}) {
    auto rect = MakeEntity<TkwSVGRect>();
    rect->SetSize({side, side, 0});
    rect->SetStrokeColor(0);
    rect->SetFillColor(MakeFillColor(clSvgNone));
    rect->SetID(id);
    return rect;
}

TEST_F(SvgDrawing, EveryElementKindIsMadeByTheRegistry) {
    // The loop leans on the kinds being consecutive numbers from svgContainer to svgImage; a kind
    // placed outside that range would go untested.
    for (int kind = svgContainer; kind <= svgImage; ++kind) {
        // A null record is allowed and gives an element with its defaults.
        TkwOwned<> made = CreateRegisteredEntity("SVG", kind, conv.get(), nullptr);
        auto* element = dynamic_cast<TkwSVGContainer*>(made.get());
        ASSERT_NE(element, nullptr) << kind;
        EXPECT_EQ(element->GetSVGType(), kind);
        // The entity class packs two numbers: the kind sits above the low eight bits and gtSVG
        // fills those, so kind 3 gives 0x300 | gtSVG.
        EXPECT_EQ(element->EntClass(), (kind << 8) | gtSVG);
    }
}

TEST_F(SvgDrawing, GroupsReadTheirRecords) {
    TkwCADExtendedData data;
    data.AddInt16(72, 11);
    data.AddPoint2D(18, {1, 2});
    data.AddPoint2D(19, {30, 40});
    data.AddInt16(73, 1);
    // Each 444 value tells how many of the following 14 points form one clip polygon. Here 2 takes
    // the first two points and 1 takes the third, which gives two polygons of sizes 2 and 1.
    data.AddInt(444, 2);
    data.AddPoint(14, {1, 1, 0});
    data.AddPoint(14, {2, 2, 0});
    data.AddInt(444, 1);
    data.AddPoint(14, {3, 3, 0});
    data.AddPoint2D(16, {5, 6});
    data.AddPoint2D(17, {70, 80});
    TkwOwned<> made = CreateRegisteredEntity("SVG", svgGroupDim, conv.get(), &data);
    // Numbers that are no numbers read as 0.
    TkwCADExtendedData broken;
    // Each of these fields is an integer or a flag, so a NaN has to be caught before it is
    // converted: such a conversion is undefined in C++.
    broken.AddDouble(72, std::nan(""));
    broken.AddDouble(73, std::nan(""));
    broken.AddDouble(60, std::nan(""));
    TkwOwned<> nan = CreateRegisteredEntity("SVG", svgGroup, conv.get(), &broken);
    // This check has to come before the static casts below, which would not notice a wrong class.
    ASSERT_NE(dynamic_cast<TkwSVGGroup*>(nan.get()), nullptr);
    EXPECT_EQ(static_cast<TkwSVGGroup*>(nan.get())->ViewBox().Mode, 0);
    EXPECT_FALSE(static_cast<TkwSVGGroup*>(nan.get())->ClipPolyPoints());
    auto* dim = dynamic_cast<TkwSVGGroupDim*>(made.get());
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->ViewBox().Mode, 11);
    EXPECT_DOUBLE_EQ(dim->ViewBox().Y, 2);
    EXPECT_DOUBLE_EQ(dim->ViewBox().Height, 40);
    EXPECT_TRUE(dim->ClipPolyPoints());
    ASSERT_EQ(dim->ClipPoints().size(), 2u);
    EXPECT_EQ(dim->ClipPoints()[0].size(), 2u);
    EXPECT_EQ(dim->ClipPoints()[1].size(), 1u);
    EXPECT_DOUBLE_EQ(dim->Y1(), 6);
    EXPECT_DOUBLE_EQ(dim->Width(), 70);

    TkwCADExtendedData useData;
    useData.AddString(473, "sym");
    useData.AddPoint2D(16, {3, 4});
    useData.AddPoint2D(17, {10, 20});
    TkwOwned<> use = CreateRegisteredEntity("SVG", svgUse, conv.get(), &useData);
    auto* u = dynamic_cast<TkwSVGUse*>(use.get());
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->Href(), "sym");
    EXPECT_DOUBLE_EQ(u->X1(), 3);
    EXPECT_DOUBLE_EQ(u->Height(), 20);
}

// The square is just 10 wide, so the expected box of 100 by 50 can come from the view box alone.
// Its corner (10, 20) is moved to the origin, which makes the box start at 0.
TEST_F(SvgDrawing, AGroupsViewBoxMovesItsContent) {
    TkwSVGGroup* group = Add(MakeEntity<TkwSVGGroup>());
    group->SetViewBox({5, 10, 20, 100, 50});
    Add(Square(10), group);
    conv->Loads(group);
    const TFRect box = group->Box();
    EXPECT_DOUBLE_EQ(box.Left, 0);
    EXPECT_DOUBLE_EQ(box.Right, 100);
    EXPECT_DOUBLE_EQ(box.Top, 50);
    ExpectAt(MapPoint(group->GetMatrix(), 10, 20), 0, 0, "view box corner");

    // A view box with a zero side counts as none. The stored width is 0 too, although 100 was
    // passed, so no half-valid box remains.
    group->SetViewBox({5, 0, 0, 100, 0});
    EXPECT_FALSE(group->HasViewBox());
    EXPECT_DOUBLE_EQ(group->ViewBox().Width, 0);
}

TEST_F(SvgDrawing, AViewportScalesItsViewBoxIntoItsSize) {
    struct Case {
        uint8_t mode;
        bool sized;
        TFPoint corner;  // where (100, 100) of the view box goes
    } cases[] = {
        {1, true, {105, 105, 0}},   // xMinYMin: scale 1, moved to (5, 5)
        {5, true, {155, 105, 0}},   // xMidYMid: the spare width split
        {1, false, {105, 105, 0}},  // no size: scale 1
        {0, true, {205, 105, 0}},   // none: stretched to 200 x 100
    };
    for (const Case& c : cases) {
        TkwSVGGroupDim* dim = Add(MakeEntity<TkwSVGGroupDim>());
        dim->SetPoint1({5, 5, 0});
        // In the unsized case the size is left at its default, and the view box then keeps its own
        // scale.
        if (c.sized) dim->SetSize({200, 100, 0});
        dim->SetViewBox({c.mode, 0, 0, 100, 100});
        Add(Square(100), dim);
        conv->Loads(dim);
        // Traced for mode 5: the ratios are 200/100 and 100/100, so the scale is the smaller, 1;
        // the spare width of 100 is halved, and x = 5 + 50 + 100 = 155. Mode 0 uses both ratios
        // separately, so x = 5 + 2 * 100 = 205 and y = 5 + 100 = 105.
        ExpectAt(MapPoint(dim->GetMatrix(), 100, 100), c.corner.X, c.corner.Y,
                 ("mode " + std::to_string(c.mode)).c_str());
    }
}

TEST_F(SvgDrawing, AGroupHidesItsContentAndClipsToItsOutline) {
    TkwSVGGroup* group = Add(MakeEntity<TkwSVGGroup>());
    Add(Square(10), group);
    // The polygon is opened first; the two points that follow are added to it.
    group->CreateClipPoints(false);
    group->AddClipPoint(1, 2, 0);
    group->AddClipPoint(5, 8, 0);
    group->SetTransformMatrix(ParseTransformList("translate(100)"));
    conv->Loads(group);
    ASSERT_TRUE(group->ClipBox().has_value());
    // The clip outline spans (1, 2) to (5, 8), less than the square, and the translation adds 100
    // to x: left is 101. Top is the larger y, 8.
    EXPECT_DOUBLE_EQ(group->Box().Left, 101);
    EXPECT_DOUBLE_EQ(group->Box().Top, 8);
    EXPECT_TRUE(group->Visibility());
    group->SetEntVis(1);
    // Loaded again after the change, so that the visibility asked for next belongs to the new
    // setting.
    conv->Loads(group);
    EXPECT_FALSE(group->Visibility());
}

TEST_F(SvgDrawing, ALinkFindsItsElementInTheDefinitionsFirst) {
    auto* defs = dynamic_cast<TkwDXFBlock*>(
        conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", "*DEFS"));
    ASSERT_NE(defs, nullptr);
    // The symbol puts the target one level down, so the lookup has to descend into groups of the
    // definitions.
    TkwSVGGroup* symbol = Add(MakeEntity<TkwSVGGroup>(), defs);
    TkwSVGRect* inDefs = Add(Square(10, "a1"), symbol);
    TkwSVGRect* inModel = Build(Square(10, "a1"));
    TkwSVGRect* other = Build(Square(10, "b"));
    struct Case {
        const char* href;
        TkwSVGContainer* found;
    } cases[] = {{"a1", inDefs}, {"A1", nullptr}, {"b", other}, {"nothing", nullptr}};
    for (const Case& c : cases) {
        TkwSVGLink* link = Add(MakeEntity<TkwSVGLink>());
        link->SetHref(c.href);
        conv->Loads(link);
        EXPECT_EQ(link->Eref(), c.found) << c.href;
    }
    // The same id searched from the model block gives the model's element, so the preference for
    // definitions lies in the link's lookup and not in this function.
    EXPECT_EQ(FindSvgEntityByID("a1", conv->ModelSpaceBlock()), inModel);
}

TEST_F(SvgDrawing, AUseDrawsACopyStyledByItself) {
    auto* defs = dynamic_cast<TkwDXFBlock*>(
        conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", "*DEFS"));
    auto symbol = MakeEntity<TkwSVGGroup>();
    symbol->SetID("sym");
    symbol->SetViewBox({1, 0, 0, 100, 200});
    // Add takes over ownership, which leaves the local handle empty; the returned pointer is what
    // the test may still use.
    TkwSVGGroup* sym = Add(std::move(symbol), defs);
    auto rect = MakeEntity<TkwSVGRect>();
    rect->SetSize({100, 200, 0});
    // A stroke is set but no fill, so the copy can show both cases: a value of its own is kept and
    // a missing one is inherited.
    rect->SetStrokeColor(0xFF);
    TkwSVGRect* original = Add(std::move(rect), sym);

    auto use = MakeEntity<TkwSVGUse>();
    use->SetHref("sym");
    use->SetPoint1({7, 9, 0});
    use->SetSize({50, 50, 0});
    use->SetFillColor(MakeFillColor(0x00FF00));
    TkwSVGUse* u = Build(std::move(use));
    ASSERT_EQ(u->Eref(), sym);
    const std::vector<TkwDXFEntity*> block = BlockEntities(*u);
    ASSERT_EQ(block.size(), 1u);
    auto* copy = dynamic_cast<TkwSVGGroup*>(block[0]);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, sym);
    // The copy's owner is the use and the inner copy's owner is the group copy. Styles are
    // inherited along this chain, which is why the rectangle ends up with the use's fill while the
    // shared symbol stays unstyled.
    EXPECT_EQ(copy->SvgOwner(), u);
    const std::vector<TkwDXFEntity*> inner = BlockEntities(*copy);
    ASSERT_EQ(inner.size(), 1u);
    auto* rectCopy = dynamic_cast<TkwSVGRect*>(inner[0]);
    ASSERT_NE(rectCopy, nullptr);
    EXPECT_NE(rectCopy, original);
    EXPECT_EQ(rectCopy->SvgOwner(), copy);
    EXPECT_EQ(rectCopy->FillColor(), MakeFillColor(0x00FF00)) << "inherited from the use";
    EXPECT_EQ(rectCopy->StrokeColor(), 0xFFu);
    // Box 100 x 200 into 50 x 50: the smaller ratio, a quarter.
    const TFMatrix m = u->GetSVGMatrix();
    ExpectAt(MapPoint(m, 0, 0), 7, 9, "origin");
    // The ratios are 50/100 and 50/200, so the scale is 0.25: x = 7 + 4 * 0.25 = 8 and y = 9 + 8 *
    // 0.25 = 11.
    ExpectAt(MapPoint(m, 4, 8), 8, 11, "scaled");
}

TEST_F(SvgDrawing, AUseThatNamesAnElementAroundItDrawsNothing) {
    // A use inside the group it names, and two groups whose uses name each other.
    auto group = MakeEntity<TkwSVGGroup>();
    group->SetID("loop");
    TkwSVGGroup* g = Add(std::move(group));
    Add(Square(5), g);
    auto use = MakeEntity<TkwSVGUse>();
    use->SetHref("loop");
    TkwSVGUse* u = Add(std::move(use), g);
    conv->Loads(g);
    // The reference itself still resolves; the loop is stopped at the copying, which leaves the
    // block empty.
    EXPECT_EQ(u->Eref(), g);
    EXPECT_TRUE(BlockEntities(*u).empty());

    auto a = MakeEntity<TkwSVGGroup>();
    a->SetID("a");
    TkwSVGGroup* ga = Add(std::move(a));
    auto b = MakeEntity<TkwSVGGroup>();
    b->SetID("b");
    TkwSVGGroup* gb = Add(std::move(b));
    auto toB = MakeEntity<TkwSVGUse>();
    toB->SetHref("b");
    TkwSVGUse* ub = Add(std::move(toB), ga);
    auto toA = MakeEntity<TkwSVGUse>();
    toA->SetHref("a");
    Add(std::move(toA), gb);
    // Both groups hold their uses by now, so each href has a target when loading starts. Without a
    // stop for elements already around a use, copying b into a and a into b would go on without
    // end.
    conv->Loads(ga);
    conv->Loads(gb);
    // The use in a holds one copy of b, whose own use (naming a around it) holds nothing.
    const std::vector<TkwDXFEntity*> copies = BlockEntities(*ub);
    ASSERT_EQ(copies.size(), 1u);
    const std::vector<TkwDXFEntity*> inner =
        BlockEntities(*static_cast<TkwSVGContainer*>(copies[0]));
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_TRUE(BlockEntities(*static_cast<TkwSVGContainer*>(inner[0])).empty());
}

}  // namespace
}  // namespace ravlin
