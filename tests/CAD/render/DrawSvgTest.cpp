// SVG elements built in code and drawn: outlines, fills with opacity, rounded corners, arcs and
// curves of paths, and transformations, against a reference picture.
#include <gtest/gtest.h>

#include "CAD/import/svg/SvgRoutines.h"
#include "CAD/import/svg/SvgShapes.h"
#include "tests/CAD/render/RenderScene.h"
#include "tests/support/Golden.h"

using namespace ravlin;
using namespace rendertest;

namespace {

class SvgDrawingTest : public RoutinesTest {
protected:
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
    ellipse->SetTransformMatrix(ParseTransformList("rotate(30 25 65)"));
    AddSvg(std::move(ellipse), 0, clSvgNone);

    auto path = MakeEntity<TkwSVGPath>();
    ParsePathData(path->Data(), "M 55 50 A 15 15 0 0 1 85 50 L 85 90 Q 70 70 55 90 Z");
    AddSvg(std::move(path), kMagenta, 0x00FFFF);

    auto line = MakeEntity<TkwSVGLine>();
    line->SetPoint1({5, 95, 0});
    line->SetPoint2({45, 85, 0});
    AddSvg(std::move(line), clSvgNone, kRed);

    qeltest::ExpectMatchesReference(Picture(), "svg-shapes");
}

}  // namespace
