/*
 * Builds SVG shapes one at a time in a drawing and checks which CAD entities land in the shape's
 * block, with their coordinates, colours and order. A test makes a shape, sets its geometry and
 * style, and moves it into Build, which hands back a plain pointer for further checks. Changing a
 * shape afterwards shows in its block once conv->Loads has run on it again. The last test takes
 * another way in: it creates shapes from lists of coded records and checks the fields they fill,
 * not their blocks.
 */
#include "CAD/import/svg/SvgShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CAD/import/svg/SvgRoutines.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Lines.h"
#include "CAD/model/PolyPolygons.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/RasterImages.h"
#include "CAD/model/Vertices.h"
#include "SvgDrawing.h"

namespace ravlin {
namespace {

using testing::SizedPicture;
using testing::SvgDrawing;

// An expected outline point. The bulge belongs to the segment from this vertex to the next: 0 is a
// straight line, otherwise it is the tangent of a quarter of the arc's angle.
struct Vertex {
    double x, y, bulge;
};

// A null entity and one of another type fail alike, since the cast gives null for both. A failed
// ASSERT leaves this helper, not the test that called it, so "what" has to name the case.
void ExpectVertices(const TkwDXFEntity* entity, const std::vector<Vertex>& expected,
                    const std::string& what) {
    const auto* polyline = dynamic_cast<const TkwDXFLWPolyline*>(entity);
    ASSERT_NE(polyline, nullptr) << what;
    // The count is checked first, which keeps GetVertex below within range.
    ASSERT_EQ(polyline->VertexCount(), int32_t(expected.size())) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        const TkwDXFVertex* v = polyline->GetVertex(int32_t(i));
        EXPECT_NEAR(v->Point().X, expected[i].x, 1e-9) << what << " vertex " << i;
        EXPECT_NEAR(v->Point().Y, expected[i].y, 1e-9) << what << " vertex " << i;
        EXPECT_NEAR(v->Bulge(), expected[i].bulge, 1e-9) << what << " vertex " << i;
    }
}

// Stroke colour 0 is black and does draw; only clSvgNone means no stroke. With the fill set to
// none, the outline is the one entity expected in the block. No position is set, so the corners
// are expected from the origin.
TkwOwned<TkwSVGRect> Rect(double w, double h, double rx, double ry) {
    auto rect = MakeEntity<TkwSVGRect>();
    rect->SetSize({w, h, 0});
    rect->SetRX(rx);
    rect->SetRY(ry);
    rect->SetStrokeColor(0);
    rect->SetStrokeWidth(1);
    rect->SetFillColor(MakeFillColor(clSvgNone));
    return rect;
}

// Plain rectangles have four vertices, rounded ones eight: two a corner, with the bulge on the one
// where the corner arc begins. A single radius serves both directions, so rx 2 with ry 0 rounds by
// 2 and 2.
TEST_F(SvgDrawing, RectanglesAndTheirCorners) {
    // A quarter circle turns 90 degrees, so its bulge is tan(22.5), about 0.4142.
    const double q = std::sqrt(2.0) - 1;
    // Unequal radii still give one circular arc a corner, drawn through the corner's two ends with
    // the larger radius: for rx 3 and ry 1 the chord runs from (0, 1) to (3, 0) and the radius is
    // 3.
    const double b31 = ArcBulgeByRadius({0, 1, 0}, {3, 0, 0}, 3);
    // For the 10 by 4 rectangle, radius 8 is cut to half of each side, 5 and 2. The straight sides
    // then shrink to nothing, but their vertices stay as pairs of equal points, so the count is
    // still eight.
    const double b52 = ArcBulgeByRadius({5, 0, 0}, {10, 2, 0}, 5);
    struct Case {
        double w, h, rx, ry;
        std::vector<Vertex> vertices;
    } cases[] = {
        {10, 20, 0, 0, {{0, 0, 0}, {0, 20, 0}, {10, 20, 0}, {10, 0, 0}}},
        {10,
         20,
         2,
         0,
         {{2, 0, 0},
          {8, 0, q},
          {10, 2, 0},
          {10, 18, q},
          {8, 20, 0},
          {2, 20, q},
          {0, 18, 0},
          {0, 2, q}}},
        {10,
         20,
         3,
         1,
         {{3, 0, 0},
          {7, 0, b31},
          {10, 1, 0},
          {10, 19, b31},
          {7, 20, 0},
          {3, 20, b31},
          {0, 19, 0},
          {0, 1, b31}}},
        // Radii beyond half a side are limited, so the outline never crosses itself.
        {10,
         4,
         8,
         0,
         {{5, 0, 0},
          {5, 0, b52},
          {10, 2, 0},
          {10, 2, b52},
          {5, 4, 0},
          {5, 4, b52},
          {0, 2, 0},
          {0, 2, b52}}},
    };
    for (const Case& c : cases) {
        const std::string what = "rx " + std::to_string(c.rx) + " ry " + std::to_string(c.ry) +
                                 " w " + std::to_string(c.w);
        TkwSVGRect* rect = Build(Rect(c.w, c.h, c.rx, c.ry));
        const std::vector<TkwDXFEntity*> block = BlockEntities(*rect);
        ASSERT_EQ(block.size(), 1u) << what;
        ExpectVertices(block[0], c.vertices, what);
        EXPECT_TRUE(static_cast<TkwDXFLWPolyline*>(block[0])->Closed()) << what;
    }
    // The radius changes after the shape is in the drawing. Loads builds from the values set at
    // that time, now 0 and 0, so four square corners are left.
    TkwSVGRect* rect = Add(Rect(10, 20, 2, 0));
    rect->SetRX(0);
    EXPECT_EQ(rect->RX(), 0);
    conv->Loads(rect);
    EXPECT_EQ(static_cast<TkwDXFLWPolyline*>(BlockEntities(*rect)[0])->VertexCount(), 4);
}

// Round shapes become true circle and ellipse entities, not polylines, and a point becomes a point
// entity.
TEST_F(SvgDrawing, CirclesEllipsesAndPoints) {
    auto circle = MakeEntity<TkwSVGCircle>();
    circle->SetPoint1({5, 6, 0});
    circle->SetRadius(3);
    circle->SetStrokeColor(0);
    circle->SetFillColor(MakeFillColor(clSvgNone));
    TkwSVGCircle* c = Build(std::move(circle));
    ASSERT_EQ(BlockEntities(*c).size(), 1u);
    auto* made = dynamic_cast<TkwDXFCircle*>(BlockEntities(*c)[0]);
    ASSERT_NE(made, nullptr);
    EXPECT_DOUBLE_EQ(made->Radius(), 3);
    EXPECT_EQ(made->Point(), (TFPoint{5, 6, 0}));

    auto ellipse = MakeEntity<TkwSVGEllipse>();
    ellipse->SetRX(4);
    ellipse->SetRY(0);
    // An ellipse takes no single radius: this call leaves Radius at 0 and RX at 4.
    ellipse->SetRadius(9);
    EXPECT_EQ(ellipse->Radius(), 0);
    EXPECT_EQ(ellipse->RX(), 4);
    ellipse->SetStrokeColor(0);
    ellipse->SetFillColor(MakeFillColor(clSvgNone));
    TkwSVGEllipse* e = Build(std::move(ellipse));
    EXPECT_TRUE(BlockEntities(*e).empty()) << "no ellipse without a second radius";
    // The same element gets its ellipse once both radii are set and it is loaded again.
    e->SetRY(2);
    conv->Loads(e);
    ASSERT_EQ(BlockEntities(*e).size(), 1u);
    EXPECT_EQ(BlockEntities(*e)[0]->EntType(), ceEllipse);

    auto point = MakeEntity<TkwSVGPoint>();
    point->SetPoint1({1, 2, 0});
    point->SetStrokeColor(0);
    point->SetFillColor(MakeFillColor(clSvgNone));
    TkwSVGPoint* p = Build(std::move(point));
    ASSERT_EQ(BlockEntities(*p).size(), 1u);
    EXPECT_EQ(BlockEntities(*p)[0]->EntType(), cePoint);
}

// A line has no area to fill, so without a stroke its fill colour is used for the line itself.
// With a stroke the fill is ignored, and with neither nothing is made.
TEST_F(SvgDrawing, AnUnstrokedLineTakesItsFillColour) {
    struct Case {
        uint32_t stroke, fill;
        bool made;
        uint32_t color;
        double weight;
    } cases[] = {
        {clSvgNone, 0x0000FF, true, 0x0000FF, 1.0},
        {clSvgNone, clSvgNone, false, 0, 0},
        {0x00FF00, 0x0000FF, true, 0x00FF00, 2.0},
    };
    for (const Case& c : cases) {
        auto line = MakeEntity<TkwSVGLine>();
        line->SetPoint2({10, 0, 0});
        line->SetStrokeColor(c.stroke);
        // Set to 2 in all three cases, so the weight 1.0 expected of the unstroked line shows that
        // this width is not used there.
        line->SetStrokeWidth(2);
        line->SetFillColor(MakeFillColor(c.fill));
        TkwSVGLine* l = Build(std::move(line));
        const std::vector<TkwDXFEntity*> block = BlockEntities(*l);
        ASSERT_EQ(block.size(), c.made ? 1u : 0u) << c.stroke;
        // Nothing was made, so there is no entity to look at.
        if (!c.made) continue;
        EXPECT_EQ(block[0]->EntType(), ceLWPolyline);
        EXPECT_EQ(block[0]->ColorCAD(), TkwSVGContainer::svgConvertARGBToColorCAD(c.color));
        EXPECT_DOUBLE_EQ(block[0]->LineWeight(), c.weight);
    }
}

TEST_F(SvgDrawing, AnImageStandsOnItsCorner) {
    auto image = MakeEntity<TkwSVGImageEnt>();
    EXPECT_EQ(image->StrokeColor(), 0u);
    // SVG places an image by its upper left corner with y growing downwards, while the CAD image
    // starts from the opposite edge: y 20 plus height 50 is 70. The V vector of -50 leads from
    // there back to y 20.
    image->SetPoint1({10, 20, 0});
    image->SetSize({100, 50, 0});
    SizedPicture picture(64, 32);
    image->SetImage(&picture);
    TkwSVGImageEnt* i = Build(std::move(image));
    const std::vector<TkwDXFEntity*> block = BlockEntities(*i);
    ASSERT_EQ(block.size(), 1u);
    auto* made = dynamic_cast<TkwDXFImageEnt*>(block[0]);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Point(), (TFPoint{10, 70, 0}));
    // U and V span the whole image, 100 by 50, and do not depend on the picture's 64 by 32 pixels.
    EXPECT_EQ(made->UVector(), (TFPoint{100, 0, 0}));
    EXPECT_EQ(made->VVector(), (TFPoint{0, -50, 0}));
    ASSERT_NE(made->Picture(), nullptr);
    EXPECT_EQ(made->Picture()->Width(), 64);

    // Without a picture it is a rectangle, and never filled.
    i->SetImage(nullptr);
    // A fill that took effect would add a second entity; the block is expected to hold just the
    // outline.
    i->SetFillColor(MakeFillColor(0xFF));
    conv->Loads(i);
    ASSERT_EQ(BlockEntities(*i).size(), 1u);
    EXPECT_EQ(BlockEntities(*i)[0]->EntType(), ceLWPolyline);
}

// An open or closed point list gives one polyline. A filled path gives one fill that holds its
// subpaths as boundaries, followed by an outline for each subpath.
TEST_F(SvgDrawing, PolylinesAndPaths) {
    auto poly = MakeEntity<TkwSVGPoly>();
    poly->AddPointCoords(0, 0);
    poly->AddPointCoords(5, 5);
    poly->AddPoint({10, 0, 0});
    poly->SetClosed(true);
    poly->SetStrokeColor(0);
    poly->SetFillColor(MakeFillColor(clSvgNone));
    TkwSVGPoly* p = Build(std::move(poly));
    ASSERT_EQ(BlockEntities(*p).size(), 1u);
    ExpectVertices(BlockEntities(*p)[0], {{0, 0, 0}, {5, 5, 0}, {10, 0, 0}}, "poly");
    EXPECT_TRUE(static_cast<TkwDXFLWPolyline*>(BlockEntities(*p)[0])->Closed());

    auto path = MakeEntity<TkwSVGPath>();
    ParsePathData(path->Data(), "M 0 0 L 10 0 L 10 10 Z M 20 0 l 5 0 l 0 5 z");
    path->SetFillColor(MakeFillColor(0x0000FF));
    path->SetStrokeColor(0);
    TkwSVGPath* d = Build(std::move(path));
    const std::vector<TkwDXFEntity*> block = BlockEntities(*d);
    // One fill with two boundaries, then two outlines.
    ASSERT_EQ(block.size(), 3u);
    auto* fill = dynamic_cast<TkwCADPolyPolygon*>(block[0]);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->Boundaries().size(), 2u);
    // Each segment brings its own start and end, so the point between two lines stands twice, here
    // (10, 0). The closing Z adds no vertex.
    ExpectVertices(block[1], {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 10, 0}}, "first subpath");
    // Lower-case letters count from the current point: 20 plus 5 is 25, then 0 plus 5 gives y 5.
    ExpectVertices(block[2], {{20, 0, 0}, {25, 0, 0}, {25, 0, 0}, {25, 5, 0}}, "second subpath");

    // Loading again builds the same block afresh.
    conv->Loads(d);
    // Three again and not six: the earlier entities are gone.
    EXPECT_EQ(BlockEntities(*d).size(), 3u);
}

// The path comes in as wrapped records, the polyline and the ellipse as plain ones with the code
// on the value itself. The same code can differ by shape: 73 is a command in a path and the closed
// flag in a polyline.
TEST_F(SvgDrawing, ShapesReadTheirRecords) {
    TkwCADExtendedData data;
    // In the wrapped form a code is itself written as a 1070 number, and the entry after it holds
    // the value. The two must stay in this order.
    auto code = [&](int16_t c) { data.AddInt16(1070, c); };
    data.AddString(1002, "{");
    code(73);
    data.AddInt16(1070, pcMoveTo);
    code(130);
    data.AddDouble(1040, 1);
    code(130);
    data.AddDouble(1040, 2);
    code(73);
    data.AddInt16(1070, pcArc);
    code(74);
    data.AddInt16(1070, 2);
    code(130);
    data.AddDouble(1040, 0);
    code(16);
    data.AddPoint(1010, {11, 2, 0});
    code(17);
    data.AddPoint(1010, {5, 5, 0});
    code(73);
    data.AddInt16(1070, pcClose);
    code(472);
    data.AddString(1000, "p");
    data.AddString(1002, "}");
    TkwOwned<> made = CreateRegisteredEntity("SVG", svgPath, conv.get(), &data);
    auto* path = dynamic_cast<TkwSVGPath*>(made.get());
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->ID(), "p");
    // The move gives 2 1 2. The arc gives 10, flags 2, rotation 0, end point 11 2 and radii 5 5,
    // though the records bring them under different codes. The final 1 closes.
    EXPECT_EQ(path->Data().Cells(), (std::vector<float>{2, 1, 2, 10, 2, 0, 11, 2, 5, 5, 1}));

    TkwCADExtendedData polyData;
    polyData.AddInt16(73, 1);
    // However large this number is, the points come from the two records of code 16 that follow.
    polyData.AddInt(444, 1 << 30);
    polyData.AddPoint(16, {1, 2, 3});
    polyData.AddPoint(16, {4, 5, 6});
    TkwOwned<> polyMade = CreateRegisteredEntity("SVG", svgPolyline, conv.get(), &polyData);
    auto* poly = dynamic_cast<TkwSVGPoly*>(polyMade.get());
    ASSERT_NE(poly, nullptr);
    EXPECT_TRUE(poly->Closed());
    ASSERT_EQ(poly->Points().size(), 2u);
    EXPECT_EQ(poly->Points()[1].Y, 5);

    TkwCADExtendedData circleData;
    // Code 16 is the centre here, 130 and 131 the two radii.
    circleData.AddPoint2D(16, {3, 4});
    circleData.AddDouble(130, 6);
    circleData.AddDouble(131, 7);
    TkwOwned<> ellipseMade = CreateRegisteredEntity("SVG", svgEllipse, conv.get(), &circleData);
    auto* ellipse = dynamic_cast<TkwSVGEllipse*>(ellipseMade.get());
    ASSERT_NE(ellipse, nullptr);
    EXPECT_EQ(ellipse->RX(), 6);
    EXPECT_EQ(ellipse->RY(), 7);
    EXPECT_EQ(ellipse->Y1(), 4);
}

}  // namespace
}  // namespace ravlin
