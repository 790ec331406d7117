// SVG elements built in code and drawn: outlines, fills with opacity, rounded corners, arcs and
// curves of paths, and transformations, against a reference picture.
#include <gtest/gtest.h>

#include "CAD/import/svg/SvgGroups.h"
#include "CAD/import/svg/SvgRoutines.h"
#include "CAD/import/svg/SvgShapes.h"
#include "CAD/import/svg/SvgTexts.h"
#include "tests/CAD/render/RenderScene.h"
#include "tests/support/Golden.h"
#include "tests/support/TestFonts.h"

using namespace ravlin;
using namespace rendertest;

namespace {

// Each test adds finished elements to the scene's model and ends by comparing one whole picture,
// so a change to any element of a test changes its only check.
class SvgDrawingTest : public RoutinesTest {
protected:
    // Hands the element over to the model and returns a plain pointer to it. The pointer is taken
    // before the move, which leaves `element` empty, and Loads runs only once the element is in
    // the model with its colours set.
    template <class T>
    T* AddSvg(TkwOwned<T> element, uint32_t stroke, uint32_t fill) {
        element->SetStrokeColor(stroke);
        element->SetStrokeWidth(1);
        element->SetFillColor(MakeFillColor(fill));
        T* raw = element.get();
        EXPECT_GE(AddOwnedEntity(model, std::move(element)), 0);
        conv->Loads(raw);
        return raw;
    }
    // The layout is made current before its extents are computed, and both come before Draw. The
    // bitmap has 101 pixels a side so that coordinate 100 of the target rectangle still has a
    // pixel.
    Bitmap Picture() {
        image->SetIsWithoutBorder(true);
        image->SetCurrentLayout(model);
        image->GetExtents();
        Bitmap b(101, 101, platform::pf32bit);
        b.Fill(platform::clWhite);
        image->Draw(b.GetCanvas(), {0, 0, 100, 100});
        return b;
    }
};

TEST_F(SvgDrawingTest, ShapesDrawWithTheirStrokesAndFills) {
    auto rect = MakeEntity<TkwSVGRect>();
    rect->SetPoint1({5, 5, 0});
    rect->SetSize({40, 30, 0});
    rect->SetRX(8);
    rect->SetFillOpacity(0.5f);
    AddSvg(std::move(rect), kRed, kBlue);

    auto circle = MakeEntity<TkwSVGCircle>();
    circle->SetPoint1({75, 20, 0});
    circle->SetRadius(15);
    AddSvg(std::move(circle), clSvgNone, kGreen);

    auto ellipse = MakeEntity<TkwSVGEllipse>();
    ellipse->SetPoint1({25, 65, 0});
    ellipse->SetRX(18);
    ellipse->SetRY(8);
    // The centre of the rotation is the ellipse's own centre, (25, 65), so it tilts by 30 degrees
    // in place and does not travel.
    ellipse->SetTransformMatrix(ParseTransformList("rotate(30 25 65)"));
    AddSvg(std::move(ellipse), 0, clSvgNone);

    auto path = MakeEntity<TkwSVGPath>();
    // The arc's ends lie 30 apart, twice its radius of 15, so it is an exact half circle. The Q
    // curve starts and ends at y 90 with its control point at y 70, so its middle reaches y 80,
    // and Z closes the left side.
    ParsePathData(path->Data(), "M 55 50 A 15 15 0 0 1 85 50 L 85 90 Q 70 70 55 90 Z");
    AddSvg(std::move(path), kMagenta, 0x00FFFF);

    auto line = MakeEntity<TkwSVGLine>();
    line->SetPoint1({5, 95, 0});
    line->SetPoint2({45, 85, 0});
    AddSvg(std::move(line), clSvgNone, kRed);

    qeltest::ExpectMatchesReference(Picture(), "svg-shapes");
}

TEST_F(SvgDrawingTest, TextsDrawInTheirFillWithOutlinesInAnotherStroke) {
    qeltest::PinTestFonts();
    // SVG's downward Y, as the outermost svg element turns it: y 0 at the top of the picture.
    auto page = MakeEntity<TkwSVGGroup>();
    // Maps y to 100 - y and leaves x alone: the text placed at (5, 30) lands at (5, 70) in the
    // drawing.
    TFMatrix flip = IdentityMatrix();
    flip.EY = {0, -1, 0};
    flip.E0 = {0, 100, 0};
    page->SetTransformMatrix(flip);
    // The texts below set no font or size of their own; both are given here, on the group that
    // becomes their owner.
    page->SetFontName("Liberation Sans");
    page->SetFontSize(24);
    page->SetStrokeColor(clSvgNone);
    page->SetFillColor(MakeFillColor(0));
    TkwSVGGroup* group = page.get();
    ASSERT_GE(AddOwnedEntity(model, std::move(page)), 0);
    const struct {
        const char* text;
        double x, y;
        uint32_t stroke, fill;
        uint8_t anchor;
    } texts[] = {
        {"SVG", 5, 30, clSvgNone, kBlue, 0},
        {"Ab", 50, 65, kRed, 0, 1},
        {"x", 95, 95, 0, 0, 2},
    };
    for (const auto& t : texts) {
        auto text = MakeEntity<TkwSVGText>();
        text->SetText(t.text);
        text->SetPoint1({t.x, t.y, 0});
        text->SetStrokeColor(t.stroke);
        text->SetFillColor(MakeFillColor(t.fill));
        text->SetTextAnchor(t.anchor);
        TkwSVGText* raw = text.get();
        ASSERT_GE(AddOwnedEntity(group->OwnBlock(), std::move(text)), 0);
        // The owner is set before the text is loaded, and the group itself is loaded last, when
        // its block holds all three texts.
        raw->SetSvgOwner(group);
        conv->Loads(raw);
    }
    conv->Loads(group);
    qeltest::ExpectMatchesReference(Picture(), "svg-texts");
}

}  // namespace
