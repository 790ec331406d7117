// Points, lines, curves, polylines, solids and paper-space viewports as drawn: one reference
// picture per kind, and what the primitive hooks receive where the exact points matter.
#include "CAD/render/DrawEntities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "CAD/model/Solids.h"
#include "CAD/render/ImageTypes.h"
#include "tests/CAD/render/RenderScene.h"
#include "tests/support/Golden.h"

using namespace ravlin;
using namespace rendertest;

namespace {

class EntityDrawingTest : public RoutinesTest {
protected:
    // A new drawing, for the next case of a table.
    void Reset() {
        TearDown();
        SetUp();
        out = {};
    }
    // The model on a white picture, 1:1 with Y up, without the hooks.
    Bitmap Picture() {
        image->SetIsWithoutBorder(true);
        image->SetCurrentLayout(model);
        image->GetExtents();
        Bitmap b(101, 101, platform::pf32bit);
        b.Fill(platform::clWhite);
        image->Draw(b.GetCanvas(), {0, 0, 100, 100});
        return b;
    }
    TkwDXFPoint* AddPoint(TFPoint p, int32_t mode = 0, double thick = 0) {
        auto point = MakeEntity<TkwDXFPoint>();
        point->SetPoint(p);
        point->SetZThick(thick);
        TkwDXFPoint* raw = Add(model, std::move(point), "0", 5);
        raw->BuildFigure(mode, 16, 24);
        return raw;
    }
    TkwDXFPolyline* AddPolyline(std::vector<TFPoint> points, bool closed, double thick = 0,
                                double width = 0, TFPoint extrusion = {0, 0, 1}) {
        auto polyline = MakeEntity<TkwDXFLWPolyline>();
        for (const TFPoint& p : points) AddVertex(*polyline, p);
        polyline->SetClosed(closed);
        polyline->SetZThick(thick);
        polyline->SetGlobalWidth(width);
        polyline->SetExtrusion(extrusion);
        return Add(model, TkwOwned<TkwDXFPolyline>(std::move(polyline)), "0", 5);
    }
    // The box (20,20)-(60,50), its corners stored as files store them: the far pair last.
    template <class T = TkwDXFSolid>
    T* AddSolid(double thick, TFPoint extrusion) {
        auto solid = MakeEntity<T>();
        solid->SetPoint({20, 20, 0});
        solid->SetPoint1({60, 20, 0});
        solid->SetPoint2({20, 50, 0});
        solid->SetPoint3({60, 50, 0});
        solid->SetZThick(thick);
        solid->SetExtrusion(extrusion);
        return Add(model, TkwOwned<T>(std::move(solid)), "0", 3);
    }
    TkwDXFArc* AddArc(TFPoint c, double r, double start, double end) {
        auto arc = MakeEntity<TkwDXFArc>();
        arc->SetPoint(c);
        arc->SetRadius(r);
        arc->SetStartAngle(start);
        arc->SetEndAngle(end);
        return Add(model, std::move(arc), "0", 1);
    }
    TkwDXFEllipse* AddEllipse(TFPoint c, TFPoint major, double ratio, double end = 360) {
        auto ellipse = MakeEntity<TkwDXFEllipse>();
        ellipse->SetPoint(c);
        ellipse->SetRadPt(major);
        ellipse->SetRatio(ratio);
        ellipse->SetStartAngle(0);
        ellipse->SetEndAngle(end);
        return Add(model, std::move(ellipse), "0", 6);
    }
};

// ----- one reference picture per kind

struct KindCase {
    const char* name;
    std::function<void(EntityDrawingTest&)> build;
};

class KindPictureTest : public EntityDrawingTest, public ::testing::WithParamInterface<KindCase> {
public:
    // Lets the cases reach the fixture's helpers.
    friend struct KindScenes;
};

struct KindScenes {
    static std::vector<KindCase> All();
};

std::vector<KindCase> KindScenes::All() {
    using T = EntityDrawingTest;
    auto self = [](T& t) -> KindPictureTest& { return static_cast<KindPictureTest&>(t); };
    return {
        {"kind-points",
         [self](T& t) {
             auto& s = self(t);
             s.AddPoint({15, 85, 0});                                   // a dot
             s.AddPoint({50, 80, 0}, 2 | 32);                           // a cross in a circle
             s.AddPoint({80, 80, 0}, 3 | 64);                           // an X in a square
             s.AddPoint({25, 30, 0}, 64, 10)->SetExtrusion({0, 1, 0});  // a thick square
             s.AddPoint({70, 30, 0}, 0, 15)->SetExtrusion({0, 1, 0});   // a thick dot
         }},
        {"kind-lines",
         [self](T& t) {
             auto& s = self(t);
             const double dashes[] = {8, -4};
             TkwDXFEntity* dashed = s.conv->AddStandardLineType("DASH8", false, 1, dashes);
             s.AddLine(s.model, {10, 90, 0}, {90, 90, 0}, "WALLS");
             s.AddLine(s.model, {10, 75, 0}, {90, 75, 0}, "WALLS")->SetLineType(dashed);
             s.AddLine(s.model, {10, 10, 0}, {90, 60, 0}, "0", 5);
             TkwDXFLine* thick = s.AddLine(s.model, {20, 20, 0}, {60, 20, 0}, "0", 3);
             thick->SetZThick(10);
             thick->SetExtrusion({0, 1, 0});
             TkwDXFLine* thickDashed = s.AddLine(s.model, {20, 45, 0}, {80, 45, 0}, "0", 6);
             thickDashed->SetZThick(8);
             thickDashed->SetExtrusion({0, 1, 0});
             thickDashed->SetLineType(dashed);
         }},
        {"kind-curves",
         [self](T& t) {
             auto& s = self(t);
             s.AddCircle(s.model, {30, 70, 0}, 20, 5);
             s.AddArc({70, 70, 0}, 20, 0, 135);
             s.AddEllipse({50, 25, 0}, {35, 0, 0}, 0.4);
         }},
        {"kind-polylines",
         [self](T& t) {
             auto& s = self(t);
             s.AddPolyline({{10, 60, 0}, {40, 60, 0}, {40, 90, 0}, {10, 90, 0}}, true);
             s.AddPolyline({{55, 65, 0}, {90, 65, 0}, {90, 90, 0}}, false, 0, 4);
             // A thick polyline seen from the side of its extrusion.
             s.AddPolyline({{10, 10, 0}, {40, 10, 0}, {40, 30, 0}}, true, 15, 0, {0, 1, 0});
             s.AddPolyline({{55, 10, 0}, {90, 10, 0}}, false, 12, 3, {0, 1, 0});
         }},
        {"kind-wide-dashed-polylines",
         [self](T& t) {
             auto& s = self(t);
             const double dashes[] = {8, -4};
             TkwDXFEntity* dashed = s.conv->AddStandardLineType("DASH8", false, 1, dashes);
             s.AddPolyline({{10, 85, 0}, {90, 85, 0}}, false, 0, 5);
             s.AddPolyline({{10, 65, 0}, {90, 65, 0}}, false, 0, 5)->SetLineType(dashed);
             s.AddPolyline({{10, 10, 0}, {45, 10, 0}, {45, 45, 0}, {10, 45, 0}}, true, 0, 3)
                 ->SetLineType(dashed);
         }},
        {"kind-solids",
         [self](T& t) {
             auto& s = self(t);
             s.AddSolid(0, {0, 0, 1});
             // Thick and seen from the side: top face and side edges show.
             TkwDXFSolid* thick = s.AddSolid(20, {0, 1, 0});
             thick->SetColorCAD({acIndexColor, 1, {}});
             auto face = MakeEntity<TkwDXF3dFace>();
             face->SetPoint({65, 65, 0});
             face->SetPoint1({95, 65, 0});
             face->SetPoint2({95, 95, 0});
             face->SetPoint3({65, 95, 0});
             face->SetFlags(5);
             s.Add(s.model, std::move(face), "0", 5);
         }},
    };
}

TEST_P(KindPictureTest, MatchesItsReference) {
    GetParam().build(*this);
    qeltest::ExpectMatchesReference(Picture(), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KindPictureTest, ::testing::ValuesIn(KindScenes::All()),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             std::erase(n, '-');
                             return n;
                         });

// ----- points

TEST_F(EntityDrawingTest, APointFigureIsDrawnStrokeByStroke) {
    AddPoint({50, 50, 0}, 2);                       // a cross
    AddPoint({20, 20, 0})->BuildFigure(32, 16, 4);  // a dot in a circle of four sides
    Draw();
    ASSERT_EQ(out.polylines.size(), 4u);
    EXPECT_EQ(out.polylines[0], (std::vector<DevPoint>{{50, 34}, {50, 66}}));
    EXPECT_EQ(out.polylines[1], (std::vector<DevPoint>{{66, 50}, {34, 50}}));
    // A stroke of one point is that pixel and the one beside it.
    EXPECT_EQ(out.polylines[2], (std::vector<DevPoint>{{20, 80}, {21, 80}}));
    EXPECT_EQ(out.polylines[3].size(), 5u);
    EXPECT_TRUE(out.polyPolylines.empty());
}

TEST_F(EntityDrawingTest, APointsThicknessShowsAsVerticalEdges) {
    struct Case {
        int32_t mode;
        TFPoint extrusion;
        std::vector<DevPoint> line;  // a plain point's two device points; none for a pixel
        size_t edges;                // vertical edges of a figure
    };
    const Case cases[] = {
        // Seen along the thickness: one pixel, by the pass's shortcut for tiny entities.
        {0, {0, 0, 1}, {}, 0},
        // Seen from the side: the base and the raised point.
        {0, {0, 1, 0}, {{50, 50}, {50, 40}}, 0},
        // A cross of two strokes of two points: four edges, one per point.
        {2, {0, 1, 0}, {{0, 0}}, 4},
    };
    for (const Case& c : cases) {
        Reset();
        TkwDXFPoint* p = AddPoint({50, 50, 0}, 0, 10);
        p->SetExtrusion(c.extrusion);
        p->BuildFigure(c.mode, 16, 24);
        Draw();
        if (c.line.empty()) {
            EXPECT_TRUE(out.polylines.empty());
            EXPECT_EQ(out.pixels, (std::vector<DevPoint>{{50, 50}}));
        } else if (c.edges == 0) {
            ASSERT_EQ(out.polylines.size(), 1u) << c.mode;
            EXPECT_EQ(out.polylines[0], c.line);
        } else {
            EXPECT_EQ(out.polylines.size(), 4u);  // two strokes at the base, two raised
            ASSERT_EQ(out.polyPolylines.size(), 1u);
            EXPECT_EQ(out.polyPolylines[0].size(), c.edges);
            for (const auto& edge : out.polyPolylines[0]) {
                ASSERT_EQ(edge.size(), 2u);
                EXPECT_EQ(edge[0].X, edge[1].X);
                EXPECT_EQ(edge[0].Y - edge[1].Y, 10);
            }
        }
    }
}

// ----- polylines

TEST_F(EntityDrawingTest, ATwoPointPolylineGetsItsExtraPixelOnlyOnAThinPen) {
    struct Case {
        double weight;
        std::vector<DevPoint> expected;
    };
    // At 96 dots an inch 0.25 mm is a pen of one pixel, 0.5 mm one of two.
    const Case cases[] = {{0.25, {{10, 90}, {40, 90}, {40, 91}}}, {0.5, {{10, 90}, {40, 90}}}};
    for (const Case& c : cases) {
        Reset();
        TkwDXFPolyline* p = AddPolyline({{10, 10, 0}, {40, 10, 0}}, false);
        p->SetLineWeight(c.weight);
        Draw();
        ASSERT_EQ(out.polylines.size(), 1u) << c.weight;
        EXPECT_EQ(out.polylines[0], c.expected) << c.weight;
    }
}

TEST_F(EntityDrawingTest, AThickPolylineIsTwoRowsJoinedAtEachPoint) {
    AddPolyline({{10, 10, 0}, {40, 10, 0}, {40, 30, 0}}, true, 15, 0, {0, 1, 0});
    Draw();
    ASSERT_EQ(out.polyPolylines.size(), 1u);
    const auto& parts = out.polyPolylines[0];
    ASSERT_EQ(parts.size(), 5u);  // base row, raised row, three edges
    // Closed rows end where they start; nothing joins the last base point to the first raised.
    EXPECT_EQ(parts[0].size(), 4u);
    EXPECT_EQ(parts[0].front(), parts[0].back());
    EXPECT_EQ(parts[1].size(), 4u);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(parts[2 + k], (std::vector<DevPoint>{parts[0][k], parts[1][k]}));
    EXPECT_TRUE(out.polylines.empty());
}

TEST_F(EntityDrawingTest, AThickWidePolylineIsTheBoxesOfItsQuads) {
    AddPolyline({{10, 10, 0}, {50, 10, 0}}, false, 12, 4, {0, 1, 0});
    Draw();
    EXPECT_TRUE(out.polygons.empty());   // not filled
    EXPECT_TRUE(out.polylines.empty());  // no centre line
    ASSERT_EQ(out.polyPolylines.size(), 1u);
    const auto& parts = out.polyPolylines[0];
    ASSERT_EQ(parts.size(), 6u);  // base and raised outlines, four edges
    EXPECT_EQ(parts[0].size(), 5u);
    EXPECT_EQ(parts[1].size(), 5u);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(parts[2 + k], (std::vector<DevPoint>{parts[0][k], parts[1][k]}));
}

// ----- solids

TEST_F(EntityDrawingTest, AThickSolidShowsItsTopOnlyWhenSeenFromTheSide) {
    struct Case {
        TFPoint extrusion;
        size_t edgeParts;
    };
    const Case cases[] = {{{0, 0, 1}, 0}, {{0, 1, 0}, 6}};
    for (const Case& c : cases) {
        Reset();
        AddSolid(10, c.extrusion);
        Draw();
        EXPECT_EQ(out.polygons.size(), 1u);
        if (c.edgeParts == 0) {
            EXPECT_TRUE(out.polyPolylines.empty());
        } else {
            ASSERT_EQ(out.polyPolylines.size(), 1u);
            EXPECT_EQ(out.polyPolylines[0].size(), c.edgeParts);
        }
    }
}

// The corners of a solid or a trace go two by two: the outline runs 1, 2, 4, 3, so the box is
// filled whole and not as two triangles meeting in its middle.
TEST_F(EntityDrawingTest, ASolidsOutlineRunsThroughItsFarPairReversed) {
    const std::vector<DevPoint> ring{{20, 80}, {60, 80}, {60, 50}, {20, 50}};
    for (const bool trace : {false, true}) {
        SCOPED_TRACE(trace ? "trace" : "solid");
        Reset();
        if (trace)
            AddSolid<TkwDXFTrace>(0, {0, 0, 1});
        else
            AddSolid(0, {0, 0, 1});
        Draw();
        ASSERT_EQ(out.polygons.size(), 1u);
        std::vector<DevPoint> closed = ring;
        closed.push_back(ring.front());
        EXPECT_EQ(out.polygons[0], closed);

        Reset();
        if (trace)
            AddSolid<TkwDXFTrace>(0, {0, 0, 1});
        else
            AddSolid(0, {0, 0, 1});
        const Bitmap b = Picture();
        // Middles of the left and right edges: outside a bow-tie, inside the box.
        EXPECT_NE(b.Pixel(23, 65), platform::clWhite);
        EXPECT_NE(b.Pixel(57, 65), platform::clWhite);
    }
}

// Top and base of a thick solid seen from the side follow the same outline.
TEST_F(EntityDrawingTest, AThickSolidsTopAndBaseRunThroughItsFarPairReversed) {
    AddSolid(10, {0, 0, 1})->SetExtrusion({0, 1, 0});
    Draw();
    ASSERT_EQ(out.polyPolylines.size(), 1u);
    const auto& parts = out.polyPolylines[0];
    ASSERT_EQ(parts.size(), 6u);
    for (size_t q = 0; q < 2; ++q) {
        // Seen from the side the box is a line: its outline goes out to the far end and back,
        // not to and fro across it.
        const auto& p = parts[q];
        ASSERT_EQ(p.size(), 5u);
        EXPECT_NE(p[0].X, p[1].X) << q;
        EXPECT_EQ(p[1].X, p[2].X) << q;
        EXPECT_EQ(p[3].X, p[0].X) << q;
    }
}

// ----- lines

// The outline of a wide dashed polyline is cut like its centre line: the dashes of both end
// where the pattern has its gaps.
TEST_F(EntityDrawingTest, AWideDashedPolylineDrawsOnlyItsDashes) {
    const double dashes[] = {8, -4};
    TkwDXFEntity* dashed = conv->AddStandardLineType("DASH8", false, 1, dashes);
    TkwDXFPolyline* solid = AddPolyline({{10, 70, 0}, {90, 70, 0}}, false, 0, 5);
    TkwDXFPolyline* cut = AddPolyline({{10, 30, 0}, {90, 30, 0}}, false, 0, 5);
    cut->SetLineType(dashed);
    const Bitmap b = Picture();
    // A row on the outline's edge, away from the centre line.
    const auto count = [&b](int y) {
        int n = 0;
        for (int x = 0; x < b.Width(); ++x) n += b.Pixel(x, y) != platform::clWhite;
        return n;
    };
    const int solidRow = count(100 - 72), cutRow = count(100 - 32);
    EXPECT_GE(solidRow, 79);
    // Dashes of 8 with gaps of 4: about two thirds of the length.
    EXPECT_GT(cutRow, solidRow / 2);
    EXPECT_LT(cutRow, solidRow * 5 / 6);
    ASSERT_NE(solid->Arrows(), nullptr);
    EXPECT_EQ(solid->Arrows()->Count(), 4);
    ASSERT_NE(cut->Arrows(), nullptr);
    EXPECT_EQ(cut->Arrows()->Count(), 4 * 7);  // one quad a dash
}

TEST_F(EntityDrawingTest, EachDashOfAThickLineSweepsItsOutline) {
    const double dashes[] = {10, -5};
    TkwDXFEntity* dashed = conv->AddStandardLineType("DASH10", false, 1, dashes);
    TkwDXFLine* line = AddLine(model, {10, 10, 0}, {70, 10, 0}, "WALLS");
    line->SetLineType(dashed);
    line->SetZThick(5);
    line->SetExtrusion({0, 1, 0});
    Draw();
    ASSERT_EQ(out.polyPolylines.size(), 1u);
    EXPECT_GE(out.polyPolylines[0].size(), 4u);
    for (const auto& dash : out.polyPolylines[0]) {
        ASSERT_EQ(dash.size(), 5u);
        EXPECT_EQ(dash.front(), dash.back());
        EXPECT_EQ(dash[1].Y - dash[2].Y, 5);
    }
}

// ----- curves as the device's ellipses and arcs

TEST_F(EntityDrawingTest, CurvesGoToTheDeviceWhenTheViewAllows) {
    image->SetUseWinEllipse(true);
    std::vector<std::array<int32_t, 8>> arcs;
    AddCircle(model, {50, 50, 0}, 20, 5);
    AddArc({50, 50, 0}, 30, 0, 90);
    AddEllipse({50, 50, 0}, {40, 0, 0}, 0.25, 180);
    AddEllipse({50, 50, 0}, {30, 30, 0}, 0.5);  // turned: from its points
    Draw();
    EXPECT_EQ(out.polylines.size(), 1u);  // only the turned ellipse
    out = {};
    image->Pass().Exp.ExpArc = [&](const std::array<int32_t, 8>& c) { arcs.push_back(c); };
    const Bitmap b = Picture();
    image->Pass().Exp.ExpArc = nullptr;
    // The circle, drawn by the device: its four extremes.
    for (DevPoint p : {DevPoint{30, 50}, DevPoint{70, 50}, DevPoint{50, 30}, DevPoint{50, 70}})
        EXPECT_EQ(b.Pixel(p.X, p.Y), kBlue) << p.X << "," << p.Y;
    ASSERT_EQ(arcs.size(), 2u);
    // Y runs down on the device, so the arc from 0 to 90 degrees runs from its end to its start
    // there, counter-clockwise as seen.
    EXPECT_EQ(arcs[0], (std::array<int32_t, 8>{20, 20, 81, 81, 50, 20, 80, 50}));
    EXPECT_EQ(arcs[1], (std::array<int32_t, 8>{10, 40, 91, 61, 10, 50, 90, 50}));
}

TEST_F(EntityDrawingTest, CurvesStayPointsInATurnedView) {
    image->SetUseWinEllipse(true);
    AddCircle(model, {50, 50, 0}, 20, 5);
    image->SetCurrentLayout(model);
    image->Rotate(axisZ, 30);
    image->GetExtents();
    out.Hook(image->Pass());
    int arcs = 0;
    image->Pass().Exp.ExpArc = [&](const std::array<int32_t, 8>&) { ++arcs; };
    Bitmap b(101, 101, platform::pf32bit);
    b.Fill(platform::clWhite);
    image->Draw(b.GetCanvas(), {0, 0, 100, 100});
    EXPECT_EQ(arcs, 0);
    EXPECT_EQ(out.polylines.size(), 1u);
}

// ----- paper-space viewports

class SheetViewportTest : public SceneTest {
protected:
    // A viewport at (cx, cy) on the sheet, w x h, showing the model around (50, 50) at 1:1.
    TkwDXFViewport* AddViewport(double cx, double cy, double w, double h,
                                std::string_view layer = "0") {
        auto vp = MakeEntity<TkwDXFViewport>();
        vp->SetPSpaceCenter({cx, cy, 0});
        vp->SetPSpaceWidth(w);
        vp->SetPSpaceHeight(h);
        vp->SetMSpaceCenter({50, 50, 0});
        vp->SetMSpaceHeight(h);
        vp->SetOrdIndex(++viewports);
        return Add(sheet, std::move(vp), layer, 7);
    }
    // The model: blue lines all over, a red circle in the middle.
    void FillModel() {
        for (int y = -50; y <= 150; y += 4)
            AddLine(model, {-50, double(y), 0}, {150, double(y), 0}, "0", 5);
        AddCircle(model, {50, 50, 0}, 25, 1);
    }
    // The sheet's corners fix its extents to 0..200 x 0..140.
    void SheetCorners() {
        AddLine(sheet, {0, 0, 0}, {0, 0, 0}, "0", 6);
        AddLine(sheet, {200, 140, 0}, {200, 140, 0}, "0", 6);
    }
    int32_t viewports = 0;
};

TEST_F(SheetViewportTest, ARectangleAndATwoLoopRegionViewport) {
    FillModel();
    SheetCorners();
    // The plain one first: the clip it drops must not keep the second from clipping.
    AddViewport(50, 70, 80, 100);
    TkwDXFViewport* holed = AddViewport(145, 70, 90, 120);
    TkwOwned<TwoLoopRegion> region = MakeEntity<TwoLoopRegion>();
    region->AddLoop({105, 125, 0, 185, 15, 0});
    region->AddLoop({125, 95, 0, 165, 45, 0});
    holed->SetBoundary(region.get());
    const Bitmap b = Render(sheet, 201, 141);
    qeltest::ExpectMatchesReference(b, "sheet-region-viewports");
    holed->SetBoundary(nullptr);
}

TEST_F(SheetViewportTest, WhatAViewportDrawsFollowsItsFrameAndItsState) {
    struct Case {
        const char* what;
        bool off;          // the viewport is switched off
        bool frameHidden;  // its layer is off: no frame
        bool content, frame;
    };
    const Case cases[] = {
        {"on with a frame", false, false, true, true},
        {"on without a frame", false, true, true, false},
        {"off with a frame", true, false, false, true},
        {"off without a frame: nothing at all", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        FillModel();
        SheetCorners();
        TkwDXFViewport* vp = AddViewport(100, 70, 100, 100, c.frameHidden ? "OFF" : "0");
        vp->SetViewportOff(c.off);
        const Bitmap b = Render(sheet, 201, 141);
        EXPECT_EQ(CountColor(b, kBlue) > 0, c.content);
        // The frame's left side, in black, away from any model line.
        const DevPoint left = image->Pass().GetPoint({50, 71, 0});
        EXPECT_EQ(b.Pixel(left.X, left.Y) == 0, c.frame) << left.X << "," << left.Y;
    }
}

// The canvas comes back from a viewport as it was: an entity after it, in the colour the pen
// last had before the viewport, is drawn in that colour and not in one the model left behind.
TEST_F(SheetViewportTest, TheSheetAfterAViewportKeepsItsColours) {
    AddCircle(model, {50, 50, 0}, 25, 1);  // red in the viewport
    SheetCorners();
    AddLine(sheet, {10, 130, 0}, {190, 130, 0}, "0", 5);  // blue before
    AddViewport(100, 70, 100, 100);
    AddLine(sheet, {10, 10, 0}, {190, 10, 0}, "0", 1);  // red after
    AddLine(sheet, {10, 5, 0}, {190, 5, 0}, "0", 5);    // blue after
    const Bitmap b = Render(sheet, 201, 141);
    const DevPoint red = image->Pass().GetPoint({100, 10, 0});
    const DevPoint blue = image->Pass().GetPoint({100, 5, 0});
    EXPECT_EQ(b.Pixel(red.X, red.Y), kRed);
    EXPECT_EQ(b.Pixel(blue.X, blue.Y), kBlue);
}

}  // namespace

// A circle drawn before its points are made draws the pixels it draws once they are.
TEST_F(EntityDrawingTest, ACircleDrawsThePixelsOfItsMadePoints) {
    TkwDXFCircle* big = AddCircle(model, {50, 50, 0}, 40, 5);
    TkwDXFCircle* small = AddCircle(model, {30, 60, 0}, 6.5, 1);
    const Bitmap putOff = Picture();
    ASSERT_GT(CountColor(putOff, kBlue), 100);
    big->PolyPoints();
    small->PolyPoints();
    const Bitmap made = Picture();
    for (int32_t y = 0; y < made.Height(); ++y)
        for (int32_t x = 0; x < made.Width(); ++x)
            ASSERT_EQ(putOff.Pixel(x, y), made.Pixel(x, y)) << x << "," << y;
}
