/*
 * Builds small SVG elements by hand in a drawing database and checks the entities they turn into.
 * An element is styled first and then loaded, because loading is what fills its own block with a
 * fill polygon and an outline; the tests read that block back. Style values are asked of the
 * element and, where it does not state them, of the containers above it. The later tests cover
 * block names, copying, freeing and elements made from stored records, which a small builder puts
 * together item by item.
 */
#include "CAD/import/svg/SvgContainer.h"

#include <gtest/gtest.h>

#include "CAD/base/Matrices.h"
#include "CAD/import/svg/SvgRoutines.h"
#include "CAD/model/Lines.h"
#include "CAD/model/PolyPolygons.h"
#include "CAD/model/Polylines.h"
#include "SvgDrawing.h"

namespace ravlin {
namespace {

using testing::SvgDrawing;

// The rectangle is 10 wide and 20 high and belongs to no database yet, so a test can still change
// its style before adding it. Passing clSvgNone for either colour leaves that part out.
TkwOwned<TkwSVGRect> FilledRect(uint32_t fill, uint32_t stroke) {
    auto rect = MakeEntity<TkwSVGRect>();
    rect->SetSize({10, 20, 0});
    rect->SetFillColor(MakeFillColor(fill));
    rect->SetStrokeColor(stroke);
    rect->SetStrokeWidth(1);
    return rect;
}

TEST_F(SvgDrawing, StyleIsInheritedFromTheNearestAncestorThatStatesIt) {
    TkwSVGContainer* root = Add(MakeEntity<TkwSVGContainer>());
    TkwSVGContainer* group = Add(MakeEntity<TkwSVGContainer>(), root);
    TkwSVGRect* rect = Add(MakeEntity<TkwSVGRect>(), group);
    // The owner is the parent element, even though the child is kept in the parent's block.
    EXPECT_EQ(rect->SvgOwner(), group);
    EXPECT_EQ(group->SvgOwner(), root);

    // Nobody states it: the root's own set answers, stated or not.
    EXPECT_EQ(rect->FontName(), "Arial");
    root->Properties().SetFontFamily("Times");
    EXPECT_EQ(rect->FontName(), "Times");
    group->SetFontName("  Courier ");
    // The group is nearer than the root, so it wins over "Times", and the blanks around the name
    // are trimmed.
    EXPECT_EQ(rect->FontName(), "Courier");
    // A pen-and-brush set cannot state a font: the write is dropped, the parent still answers.
    rect->SetFontName("Symbol");
    EXPECT_EQ(rect->FontName(), "Courier");
    // Opacity is inherited as a value.
    root->SetOpacity(0.5f);
    group->SetOpacity(0.5f);
    // Both ancestors state 0.5 and the shape reads 0.5, not 0.25: the nearest value is taken,
    // nothing is multiplied.
    EXPECT_FLOAT_EQ(rect->Opacity(), 0.5f);

    // A dropped write must not mark the field as stated either. If the mask changed, the element
    // would claim a value it does not hold.
    const TkwPropertiesMasks before = rect->Properties().Mask();
    rect->SetStrokeOpacity(0.5f);
    EXPECT_EQ(rect->Properties().Mask(), before);
    EXPECT_FLOAT_EQ(rect->StrokeOpacity(), 1.0f);
}

TEST_F(SvgDrawing, ANeverStyledRootPaintsByBlock) {
    auto root = MakeEntity<TkwSVGContainer>();
    EXPECT_EQ(root->StrokeColor(), clSvgByBlock);
    // The same -2 is expected of the line weight below, where it stands for by block.
    EXPECT_FLOAT_EQ(root->StrokeWidth(), -2);
    EXPECT_EQ(root->FillColor(), MakeFillColor(clSvgByBlock));
    EXPECT_DOUBLE_EQ(root->LineWeight(), -2);
    // The element kind sits above the low byte and gtSVG within it, so one number tells both.
    EXPECT_EQ(root->EntClass(), (svgContainer << 8) | gtSVG);
    EXPECT_EQ(MakeEntity<TkwSVGRect>()->EntClass(), (svgRect << 8) | gtSVG);
    ASSERT_NE(root->OwnBlock(), nullptr);
    EXPECT_EQ(root->OwnBlock()->Flags(), TkwDXFBlock::FlagAnonymous);
}

TEST_F(SvgDrawing, TheFillLiesUnderTheOutlineWithItsOpacity) {
    // The raw pointer is kept for the checks while ownership is wrapped again for Build;
    // afterwards the database owns the element.
    TkwSVGRect* rect = FilledRect(0xFF0000, 0x00FF00).release();
    rect->SetOpacity(0.5f);
    rect->SetFillOpacity(0.5f);
    Build(TkwOwned<TkwSVGRect>(rect));
    const std::vector<TkwDXFEntity*> block = BlockEntities(*rect);
    // The order matters: entity 0 lies under entity 1, so the fill must come first or it would
    // cover the outline.
    ASSERT_EQ(block.size(), 2u);
    auto* fill = dynamic_cast<TkwCADPolyPolygon*>(block[0]);
    ASSERT_NE(fill, nullptr);
    // The high byte holds transparency, not opacity. The two opacities multiply to 0.25, and (1 -
    // 0.25) x 255 = 191.25, kept as 191.
    EXPECT_EQ(fill->ColorCAD().Color >> 24, 191u);
    EXPECT_EQ(fill->ColorCAD().Color & 0xFFFFFF, 0xFF0000u);
    ASSERT_EQ(fill->Boundaries().size(), 1u);
    EXPECT_EQ(block[1]->EntType(), ceLWPolyline);
    EXPECT_TRUE(block[1]->Visibility());
    EXPECT_FALSE(rect->OwnBlock()->Name().empty());
}

TEST_F(SvgDrawing, NothingIsFilledAtOpacityZeroAndOutlinesHide) {
    TkwSVGRect* rect = Add(FilledRect(0xFF0000, 0x00FF00));
    rect->SetOpacity(0);
    // The opacity is set before loading, since the block is built from the style as it stands
    // then.
    conv->Loads(rect);
    const std::vector<TkwDXFEntity*> block = BlockEntities(*rect);
    // The two parts differ at opacity zero: the fill is not made at all, while the outline is made
    // and hidden.
    ASSERT_EQ(block.size(), 1u);
    EXPECT_EQ(block[0]->EntType(), ceLWPolyline);
    EXPECT_FALSE(block[0]->Visibility());

    // No stroke: the outline goes, the fill stays.
    TkwSVGRect* filled = Build(FilledRect(0xFF0000, clSvgNone));
    const std::vector<TkwDXFEntity*> only = BlockEntities(*filled);
    ASSERT_EQ(only.size(), 1u);
    EXPECT_EQ(only[0]->EntType(), cePolyPolygon);
}

TEST_F(SvgDrawing, AnUnstyledShapeFillsByBlock) {
    auto rect = MakeEntity<TkwSVGRect>();
    rect->SetSize({10, 20, 0});
    TkwSVGRect* r = Build(std::move(rect));
    const std::vector<TkwDXFEntity*> block = BlockEntities(*r);
    ASSERT_EQ(block.size(), 2u);
    EXPECT_EQ(block[0]->EntType(), cePolyPolygon);
    // Both colours are compared through the element's own conversion, so this checks that the
    // by-block word reaches the entities unchanged.
    EXPECT_EQ(block[0]->ColorCAD(), TkwSVGContainer::svgConvertARGBToColorCAD(clSvgByBlock));
    EXPECT_EQ(block[1]->ColorCAD(), TkwSVGContainer::svgConvertARGBToColorCAD(clSvgByBlock));
}

TEST_F(SvgDrawing, FillColoursNeverBecomeSpecialWords) {
    // White at these opacities would read as no paint, by layer and by block.
    for (const float opacity : {0.8784f, 0.8157f, 0.7529f}) {
        // The transparency byte would come out as 31, 47 and 63: for the first, (1 - 0.8784) x 255
        // = 31. Put over white, each gives a word that is reserved, so the stored colour has to
        // differ from it.
        TkwSVGRect* rect = FilledRect(0xFFFFFF, clSvgNone).release();
        rect->SetFillOpacity(opacity);
        Build(TkwOwned<TkwSVGRect>(rect));
        const std::vector<TkwDXFEntity*> block = BlockEntities(*rect);
        ASSERT_EQ(block.size(), 1u) << opacity;
        const uint32_t color = block[0]->ColorCAD().Color;
        // The colour must also stay a true RGB one; avoiding the reserved word by switching to
        // another kind of colour would not do.
        EXPECT_EQ(block[0]->ColorCAD().Active, acRGBColor) << opacity;
        EXPECT_NE(color, clSvgNone) << opacity;
        EXPECT_NE(color, clSvgByLayer) << opacity;
        EXPECT_NE(color, clSvgByBlock) << opacity;
    }
}

TEST_F(SvgDrawing, TheMatrixPlacesTheBlockAndAnIdentityFreesIt) {
    TkwSVGRect* rect = Add(FilledRect(clSvgNone, 0));
    rect->SetTransformMatrix(ParseTransformList("translate(100 50)"));
    EXPECT_TRUE(rect->HasTransformMatrix());
    conv->Loads(rect);
    const TFRect box = rect->Box();
    EXPECT_NEAR(box.Left, 100, 1e-9);
    // Top is the larger y: the shift of 50 plus the height of 20.
    EXPECT_NEAR(box.Top, 70, 1e-9);
    EXPECT_NEAR(rect->GetMatrix().E0.X, 100, 1e-9);
    // Setting the identity counts as having no matrix, so the element answers as if none had been
    // set.
    rect->SetTransformMatrix(IdentityMatrix());
    EXPECT_FALSE(rect->HasTransformMatrix());
}

TEST_F(SvgDrawing, UnnamedBlocksGetAnonymousNamesInOrder) {
    TkwSVGRect* first = Add(FilledRect(clSvgNone, 0));
    TkwSVGRect* second = Add(FilledRect(clSvgNone, 0));
    // Counted before the taken block joins the section. With a count of 3, "*IB-5" is in use, so
    // the two elements get "*IB-6" and "*IB-7".
    const int32_t blocks = conv->GetCount(csBlocks);
    // A name in use is skipped.
    auto* taken = dynamic_cast<TkwDXFBlock*>(conv->NewNamedEntity(
        conv->GetSection(csBlocks), "TkwDXFBlock", "*IB-" + std::to_string(blocks + 2)));
    ASSERT_NE(taken, nullptr);
    conv->Loads(first);
    conv->Loads(second);
    // Copies, because the name is compared again after the second load.
    const std::string a = first->OwnBlock()->Name(), b = second->OwnBlock()->Name();
    EXPECT_EQ(a, "*IB-" + std::to_string(blocks + 3));
    EXPECT_EQ(b, "*IB-" + std::to_string(blocks + 4));
    EXPECT_EQ(conv->BlockByName(a), first->OwnBlock());
    EXPECT_EQ(first->BlockName(), a);
    // Loading again keeps the name and rebuilds the block.
    conv->Loads(first);
    EXPECT_EQ(first->OwnBlock()->Name(), a);
    // One entity, not two: the block is emptied before it is built again.
    EXPECT_EQ(BlockEntities(*first).size(), 1u);
}

TEST_F(SvgDrawing, OnlyElementsJoinAnElementsBlock) {
    TkwSVGContainer* group = Add(MakeEntity<TkwSVGContainer>());
    auto line = MakeEntity<TkwDXFLine>();
    // A refusal is answered with -1 and the entity stays with the caller, which still owns and
    // frees it.
    EXPECT_EQ(group->AddEntity(line.get()), -1);
    auto rect = MakeEntity<TkwSVGRect>();
    // The temporary rectangle is freed at the end of this statement, so a refusing shape must not
    // keep the pointer.
    EXPECT_EQ(rect->AddEntity(MakeEntity<TkwSVGRect>().get()), -1) << "a shape takes no children";
    EXPECT_EQ(group->OwnBlock()->Count(), 0);
}

TEST_F(SvgDrawing, ACopyHasABlockOfItsOwn) {
    TkwSVGContainer* group = Add(MakeEntity<TkwSVGContainer>());
    group->SetID("g1");
    group->SetStrokeColor(0xFF);
    group->SetTransformMatrix(ParseTransformList("scale(2)"));
    Add(FilledRect(clSvgNone, 0), group);
    conv->Loads(group);

    TkwSVGContainer* copy = Add(MakeEntity<TkwSVGContainer>());
    // The copy is never loaded, so the child found below must have been copied by the assignment
    // itself and not built later.
    copy->AssignEntity(group);
    EXPECT_NE(copy->OwnBlock(), group->OwnBlock());
    EXPECT_EQ(copy->ID(), "g1");
    EXPECT_EQ(copy->StrokeColor(), 0xFFu);
    EXPECT_TRUE(copy->HasTransformMatrix());
    const std::vector<TkwDXFEntity*> children = BlockEntities(*copy);
    ASSERT_EQ(children.size(), 1u);
    auto* child = dynamic_cast<TkwSVGRect*>(children[0]);
    ASSERT_NE(child, nullptr);
    // A different object whose owner is the copy: with a shared child, freeing one group would
    // leave the other with a dangling pointer.
    EXPECT_NE(child, BlockEntities(*group)[0]);
    EXPECT_EQ(child->SvgOwner(), copy);
    EXPECT_DOUBLE_EQ(child->Width(), 10);
}

TEST_F(SvgDrawing, FreeingAnElementDropsItsBlock) {
    TkwSVGRect* rect = Build(FilledRect(clSvgNone, 0));
    // The name is taken as a copy first, because the element and its block are gone after the
    // removal.
    const std::string name = rect->OwnBlock()->Name();
    ASSERT_NE(conv->BlockByName(name), nullptr);
    conv->RemoveEntity(rect, true);
    EXPECT_EQ(conv->BlockByName(name), nullptr);
    // One made and freed without a database takes its block with it.
    auto loose = MakeEntity<TkwSVGPath>();
    // There is nothing to compare here; the test is that freeing works without a converter to
    // unregister the block from.
    loose.reset();
}

// The record as the drawing files keep it: inside braces, a 1070 item with the record code
// before each value.
class Record {
public:
    // Opens the record: application name, the word "SVG" and the opening brace. The values follow
    // in the order of the calls, and Done has to be the last one, called once, as each call adds a
    // closing brace.
    Record() {
        FData.AddString(1001, TkwDXFConverter::AppID);
        FData.AddString(1000, "SVG");
        FData.AddString(1002, "{");
    }
    Record& Int16(int16_t code, int16_t value) {
        // Relies on the C++17 rule that the object expression is evaluated before the arguments:
        // Code appends the record code first, and only then is the value added.
        return Code(code).Add(FData.AddInt16(1070, value));
    }
    Record& Int(int16_t code, int32_t value) { return Code(code).Add(FData.AddInt(1071, value)); }
    Record& Real(int16_t code, double value) {
        return Code(code).Add(FData.AddDouble(1040, value));
    }
    Record& Text(int16_t code, std::string_view value) {
        return Code(code).Add(FData.AddString(1000, value));
    }
    Record& Point(int16_t code, const TFPoint& value) {
        return Code(code).Add(FData.AddPoint(1010, value));
    }
    // Returns a reference to the member, so the Record has to outlive the use of the data.
    const TkwCADExtendedData& Done() {
        FData.AddString(1002, "}");
        return FData;
    }

private:
    Record& Code(int16_t code) {
        FData.AddInt16(1070, code);
        return *this;
    }
    // Ignores the result of the append; it is there to place the value after its code and to keep
    // the chain going.
    Record& Add(int32_t) { return *this; }
    TkwCADExtendedData FData;
};

TEST_F(SvgDrawing, ARecordGivesTheElementEveryField) {
    Record record;
    // Points 10 to 12 come back as the matrix axes and 13 as its origin, while 61 tells that there
    // is a matrix at all. Points 16 and 17 give the corner and the size, 130 and 131 the corner
    // radii.
    record.Int16(70, svgRect)
        .Point(10, {2, 0, 0})
        .Point(11, {0, 3, 0})
        .Point(12, {0, 0, 1})
        .Point(13, {5, 6, 0})
        .Int16(61, 1)
        .Int16(60, 3)
        .Int16(63, 1)
        .Int16(64, 1)
        .Int16(65, 2)
        .Int16(66, 1)
        .Int16(67, 4)
        .Int16(68, 2)
        .Int16(69, 1)
        .Int16(71, 1)
        .Real(120, 0.25)
        .Real(121, 700)
        .Real(122, 18)
        .Real(123, 3)
        .Real(124, 9)
        .Real(125, 0.5)
        .Real(126, 0.75)
        .Real(127, 1.5)
        .Int(440, 0x123456)
        .Int(441, 0xABCDEF)
        .Int(442, 3)
        .Text(470, "Courier")
        .Text(471, "CONTINUOUS")
        .Text(472, "r1")
        .Point(16, {1, 2, 0})
        .Point(17, {30, 40, 0})
        .Real(130, 4)
        .Real(131, 5);
    // The class is asked for as "svg" here and as "SVG" below, and both must find it: the lookup
    // ignores case.
    TkwOwned<> made = CreateRegisteredEntity("svg", svgRect, conv.get(), &record.Done());
    auto* rect = dynamic_cast<TkwSVGRect*>(made.get());
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->ID(), "r1");
    const TFMatrix m = rect->TransformMatrix();
    EXPECT_EQ(m.EX, (TFPoint{2, 0, 0}));
    EXPECT_EQ(m.EY, (TFPoint{0, 3, 0}));
    EXPECT_EQ(m.E0, (TFPoint{5, 6, 0}));
    EXPECT_EQ(rect->Display(), 3);
    EXPECT_EQ(rect->EntVis(), 1);
    EXPECT_EQ(rect->StrokeLineCap(), 2);
    EXPECT_EQ(rect->StrokeLineJoin(), 1);
    EXPECT_FLOAT_EQ(rect->FillOpacity(), 0.25f);
    EXPECT_FLOAT_EQ(rect->StrokeWidth(), 3);
    EXPECT_FLOAT_EQ(rect->Opacity(), 0.75f);
    EXPECT_FLOAT_EQ(rect->StrokeDashOffset(), 1.5f);
    EXPECT_FLOAT_EQ(rect->FontSize(), 18);
    EXPECT_EQ(rect->FillColor(), MakeFillColor(0x123456));
    EXPECT_TRUE(rect->Properties().Mask().Contains(pmFillColor));
    EXPECT_EQ(rect->StrokeColor(), 0xABCDEFu);
    // The record holds only the name; the element must end up with the line type object of this
    // database.
    EXPECT_EQ(rect->StrokeDashArray(), conv->LTypeByName("CONTINUOUS"));
    EXPECT_EQ(rect->X1(), 1);
    EXPECT_EQ(rect->Y1(), 2);
    EXPECT_EQ(rect->Width(), 30);
    EXPECT_EQ(rect->Height(), 40);
    EXPECT_EQ(rect->RX(), 4);
    EXPECT_EQ(rect->RY(), 5);
    // What a rectangle's set does not store stays unstated and reads the defaults.
    EXPECT_EQ(rect->FontName(), "Arial");
    EXPECT_EQ(rect->TextAnchor(), 0);

    // The full set of a container keeps the font fields and the ones no set stores stay away.
    Record group;
    group.Int16(63, 1)
        .Int16(64, 1)
        .Int16(65, 2)
        .Int16(66, 1)
        .Int16(67, 4)
        .Real(121, 700)
        .Real(124, 9)
        .Real(125, 0.5)
        .Int(442, 3)
        .Int16(62, 1)
        .Int(443, 0xFF)
        .Text(470, " Courier ");
    TkwOwned<> container = CreateRegisteredEntity("SVG", svgContainer, conv.get(), &group.Done());
    auto* g = dynamic_cast<TkwSVGContainer*>(container.get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->FontVariant(), 1);
    EXPECT_EQ(g->FontStretch(), 2);
    EXPECT_EQ(g->TextAnchor(), 1);
    EXPECT_EQ(g->TextDecoration(), 4);
    EXPECT_FLOAT_EQ(g->FontWeight(), 700);
    // Bold follows from the weight of 700; it is not stored as a style flag.
    EXPECT_EQ(g->FontStyles(), (TmvFontStyles{fmBold, fmItalic}));
    EXPECT_EQ(g->FontName(), "Courier");
    // Here 62 marks the fill as a style and 443 gives its value, in place of the plain colour
    // under 440 used for the rectangle.
    EXPECT_TRUE(g->FillColor().IsStyle);
    EXPECT_EQ(g->FillColor().Color, 0xFFu);
    EXPECT_EQ(g->FillRule(), 0);
    // The record does give 9 for code 124 and 0.5 for code 125, but no set stores these two, so
    // the defaults of 4 and 1 are read.
    EXPECT_FLOAT_EQ(g->StrokeMiterlimit(), 4);
    EXPECT_FLOAT_EQ(g->StrokeOpacity(), 1);
    EXPECT_FALSE(g->HasTransformMatrix()) << "no 61: identity";
}

}  // namespace
}  // namespace ravlin
