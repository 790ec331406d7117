#include "CAD/render/DrawingPass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "CAD/base/Matrices.h"
#include "CAD/model/Solids.h"
#include "CAD/render/DrawEntities.h"
#include "platform/graphics/Picture.h"
#include "tests/CAD/render/RenderScene.h"
#include "tests/support/Golden.h"

using namespace ravlin;
using namespace rendertest;
using qeltest::ExpectMatchesReference;

namespace {

TEST_F(SceneTest, SheetWithAViewportOfTheModel) {
    BuildModel();
    BuildSheet();
    const Bitmap b = Render(sheet, 220, 160);
    // Hidden layers leave nothing; the model shows only inside the viewport.
    EXPECT_EQ(CountColor(b, kGreen), 0);
    EXPECT_GT(CountColor(b, kRed), 0);
    EXPECT_GT(CountColor(b, kBlue), 0);
    EXPECT_GT(CountColor(b, kMagenta), 0);
    ExpectMatchesReference(b, "sheet-viewport");
}

TEST_F(SceneTest, ModelContentStaysInsideTheViewport) {
    BuildModel();
    TkwDXFViewport* vp = BuildSheet();
    const Bitmap b = Render(sheet, 200, 140);
    const TFRect r = vp->Rect();
    const DevPoint a = image->Pass().GetPoint({r.Left, r.Top, 0});
    const DevPoint c = image->Pass().GetPoint({r.Right, r.Bottom, 0});
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const platform::TColor p = b.Pixel(x, y);
            if (p != kRed && p != kBlue) continue;
            EXPECT_TRUE(x >= a.X && x <= c.X && y >= a.Y && y <= c.Y) << x << "," << y;
        }
    // After the pass the canvas has no clip left behind and the drawing's state is clean.
    EXPECT_FALSE(conv->GetViewportCut(const_cast<TFRect&>(r), image->DrawParams().Matrix));
}

TEST_F(SceneTest, TheViewCentreIsDrawnAtTheSheetCentre) {
    BuildModel();
    TkwDXFViewport* vp = BuildSheet();
    Render(sheet, 200, 140);
    // Model (50, 50) through the viewport lands where the sheet's (100, 70) is drawn.
    const TFPoint onSheet = TransformFPoint({50, 50, 0}, vp->Matrix());
    EXPECT_NEAR(onSheet.X, 100, 1e-9);
    EXPECT_NEAR(onSheet.Y, 70, 1e-9);
}

TEST_F(SceneTest, ARegionBoundaryShowsTheModelOnlyBetweenItsLoops) {
    // The model is blue lines all over.
    for (int y = 0; y <= 100; y += 2)
        AddLine(model, {0, double(y), 0}, {100, double(y), 0}, "0")
            ->SetColorCAD({acIndexColor, 5, {}});
    TkwDXFViewport* vp = BuildSheet();
    TkwOwned<TwoLoopRegion> region = MakeEntity<TwoLoopRegion>();
    region->AddLoop({50, 110, 0, 150, 30, 0});
    region->AddLoop({80, 85, 0, 120, 55, 0});
    vp->SetBoundary(region.get());
    const Bitmap b = Render(sheet, 220, 160);
    const DevPoint innerA = image->Pass().GetPoint({82, 83, 0});
    const DevPoint innerB = image->Pass().GetPoint({118, 57, 0});
    DevPoint outerA = image->Pass().GetPoint({50, 110, 0});
    DevPoint outerB = image->Pass().GetPoint({150, 30, 0});
    outerA = {outerA.X - 1, outerA.Y - 1};
    outerB = {outerB.X + 1, outerB.Y + 1};
    int inHole = 0, inBand = 0, outside = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            if (b.Pixel(x, y) != kBlue) continue;
            const bool inInner = x >= innerA.X && x <= innerB.X && y >= innerA.Y && y <= innerB.Y;
            const bool inOuter = x >= outerA.X && x <= outerB.X && y >= outerA.Y && y <= outerB.Y;
            inHole += inInner;
            inBand += inOuter && !inInner;
            outside += !inOuter;
        }
    EXPECT_EQ(inHole, 0);
    EXPECT_GT(inBand, 100);
    EXPECT_EQ(outside, 0);
    if (HasFailure())
        b.SaveToFile((std::filesystem::temp_directory_path() / "qel-region.png").string());
    vp->SetBoundary(nullptr);
}

// Primitive output goes to an exporter's hooks instead of the canvas.
TEST_F(SceneTest, HooksTakeThePrimitives) {
    BuildModel();
    int polylines = 0, pixels = 0;
    image->Pass().Exp.ExpPolyline = [&](const DevPoint*, int32_t n) {
        ++polylines;
        EXPECT_GE(n, 2);
    };
    image->Pass().Exp.ExpPixel = [&](DevPoint, uint32_t) { ++pixels; };
    const Bitmap b = Render(model, 100, 100);
    EXPECT_EQ(polylines, 2);  // the wall line and the circle; the hidden ones never come
    EXPECT_EQ(pixels, 0);
    EXPECT_EQ(CountColor(b, kRed) + CountColor(b, kBlue), 0);
}

// Entities outside the view never reach the primitive output; on a recording they all do.
TEST_F(SceneTest, CullingByBoxesAndTheMetafileException) {
    AddLine(model, {0, 0, 0}, {10, 10, 0}, "WALLS");
    AddLine(model, {1000, 1000, 0}, {1010, 1010, 0}, "WALLS");
    image->SetCurrentLayout(model);
    image->GetExtents();
    image->SetClippingRectExt({0, 10, 0, 10, 0, 0});
    int polylines = 0;
    image->Pass().Exp.ExpPolyline = [&](const DevPoint*, int32_t) { ++polylines; };
    Bitmap b(100, 100, platform::pf32bit);
    image->Draw(b.GetCanvas(), {0, 0, 100, 100});
    EXPECT_EQ(polylines, 1);
    polylines = 0;
    platform::RecordingCanvas recording({100, 100});
    image->Draw(recording, {0, 0, 100, 100});
    EXPECT_EQ(polylines, 2);
}

// The pass remembers what it found of each layer for one walk only: a layer switched off,
// frozen or given back between two draws shows so in the next.
TEST_F(SceneTest, ALayerChangedBetweenDrawsShowsTheChange) {
    AddLine(model, {0, 0, 0}, {100, 100, 0}, "WALLS");
    auto* walls = dynamic_cast<TkwDXFLayer*>(Layer("WALLS", 1));
    ASSERT_NE(walls, nullptr);
    EXPECT_GT(CountColor(Render(model, 100, 100), kRed), 0);
    walls->SetVisible(false);
    EXPECT_EQ(CountColor(Render(model, 100, 100), kRed), 0);
    walls->SetVisible(true);
    walls->SetFrozen(true);
    EXPECT_EQ(CountColor(Render(model, 100, 100), kRed), 0);
    walls->SetFrozen(false);
    EXPECT_GT(CountColor(Render(model, 100, 100), kRed), 0);
}

// Tiny entities are one pixel each, and a repeat at the same pixel in the same colour is skipped.
TEST_F(SceneTest, TinyEntitiesAreSinglePixels) {
    AddLine(model, {0, 0, 0}, {1000, 1000, 0}, "WALLS");
    AddCircle(model, {500, 500, 0}, 0.5, 5);
    AddCircle(model, {500.2, 500, 0}, 0.5, 5);
    AddCircle(model, {100, 900, 0}, 0.5, 1);
    std::vector<uint32_t> colors;
    image->Pass().Exp.ExpPixel = [&](DevPoint, uint32_t c) { colors.push_back(c); };
    Render(model, 100, 100);
    EXPECT_EQ(colors, (std::vector<uint32_t>{kBlue, kRed}));
    // Under an exclusive-or pen every one is drawn in full.
    colors.clear();
    image->Pass().Exp.ExpPixel = nullptr;
    int polylines = 0;
    image->Pass().Exp.ExpPolyline = [&](const DevPoint*, int32_t) { ++polylines; };
    image->SetCurrentLayout(model);
    Bitmap b(100, 100, platform::pf32bit);
    b.GetCanvas().SetPenMode(platform::pmXor);
    image->Draw(b.GetCanvas(), {0, 0, 100, 100});
    EXPECT_EQ(polylines, 4);
}

// The pen width is the line weight in pixels, or the host's width for the pen's colour.
TEST_F(SceneTest, LineWeightsAndTheColourMap) {
    TkwDXFLine* wall = AddLine(model, {0, 0, 0}, {100, 100, 0}, "WALLS");
    wall->SetLineWeight(0.53);
    AddLine(model, {0, 100, 0}, {100, 0, 0}, "0", 5);  // blue, no weight
    std::vector<double> widths;
    image->Pass().Pens.Hooks.ExpSetPenWidth = [&](double w) { widths.push_back(w); };
    Render(model, 100, 100);
    const double mm = 25.4 / 96;
    ASSERT_GE(widths.size(), 3u);
    EXPECT_NEAR(widths[widths.size() - 2], 0.53 / mm, 1e-9);
    EXPECT_DOUBLE_EQ(widths.back(), image->NullWidth);

    widths.clear();
    image->Pass().Pens.Hooks.ExpSetPenWidth = nullptr;
    image->ColorToLineWeight() = {"255=0.5"};
    image->SetLineWeightScale(2);
    std::vector<int32_t> drawn;
    Bitmap b(100, 100, platform::pf32bit);
    image->Pass().Exp.ExpPolyline = [&](const DevPoint*, int32_t) {
        drawn.push_back(image->Pass().Pens.FPenWidth);
    };
    image->Draw(b.GetCanvas(), {0, 0, 99, 99});
    // Red gets round(0.5 mm in pixels) times the scale; blue keeps what its weight gives.
    EXPECT_EQ(drawn, (std::vector<int32_t>{int32_t(std::round(0.5 / mm)) * 2, 0}));
}

// Entities of one layer that give a colour or weight of their own between ones that take the
// layer's draw each with their own: what the pass keeps for the layer serves only the value it
// was found for.
TEST_F(SceneTest, OwnAndByLayerValuesOnOneLayerEachDrawWithTheirOwn) {
    Layer("WALLS", 1)->SetLineWeight(0.53);
    const double mm = 25.4 / 96;
    const double layerWidth = 0.53 / mm, nullWidth = image->NullWidth;
    struct Case {
        int32_t color;
        double weight;
        uint32_t drawn;
        double width;
    } cases[] = {
        {256, fLineWeightByLayer, kRed, layerWidth},  // the layer's
        {5, 0.25, kBlue, 0.25 / mm},                  // its own
        {256, fLineWeightByLayer, kRed, layerWidth},  // the layer's again
        {3, fLineWeightByBlock, kGreen, nullWidth},   // by block outside any insert: none
        {256, fLineWeightByLayer, kRed, layerWidth},
    };
    double y = 10;
    for (const Case& c : cases) {
        AddLine(model, {0, y, 0}, {100, y, 0}, "WALLS", c.color)->SetLineWeight(c.weight);
        y += 20;
    }
    double width = -1;
    std::vector<std::pair<uint32_t, double>> drawn;
    image->Pass().Pens.Hooks.ExpSetPenWidth = [&](double w) { width = w; };
    image->Pass().Exp.ExpPolyline = [&](const DevPoint*, int32_t) {
        drawn.emplace_back(image->Pass().Pens.FColorPen, width);
    };
    Render(model, 100, 100);
    ASSERT_EQ(drawn.size(), std::size(cases));
    for (size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn[i].first, cases[i].drawn);
        EXPECT_NEAR(drawn[i].second, cases[i].width, 1e-9);
    }
}

// ----- the routines of points, lines and curves

TEST_F(RoutinesTest, LinesGetTheirLastPixelAndAZeroLengthLineIsAPixel) {
    AddLine(model, {10, 10, 0}, {40, 10, 0}, "WALLS");
    AddLine(model, {60, 60, 0}, {60, 60, 0}, "WALLS");
    Draw();
    ASSERT_EQ(out.polylines.size(), 1u);
    EXPECT_EQ(out.polylines[0], (std::vector<DevPoint>{{10, 90}, {40, 90}, {40, 91}}));
    EXPECT_EQ(out.pixels, (std::vector<DevPoint>{{60, 40}}));
}

TEST_F(RoutinesTest, AThickLineIsTheOutlineItSweeps) {
    TkwDXFLine* line = AddLine(model, {10, 10, 0}, {40, 10, 0}, "WALLS");
    line->SetZThick(5);
    line->SetExtrusion({0, 1, 0});  // sweeps up the sheet in this view
    Draw();
    ASSERT_EQ(out.polylines.size(), 1u);
    EXPECT_EQ(out.polylines[0],
              (std::vector<DevPoint>{{10, 90}, {40, 90}, {40, 85}, {10, 85}, {10, 90}, {10, 91}}));
}

// Geometry far outside the view maps to the ends of the device range; nothing there overflows.
TEST_F(RoutinesTest, FarOffGeometryStaysInRange) {
    AddLine(model, {-1e15, -1e15, 0}, {1e15, 1e15, 0}, "WALLS");
    AddLine(model, {1e15, 50, 0}, {1e15, 50, 0}, "WALLS");
    AddLine(model, {50, 1e300, 0}, {60, 1e300, 0}, "WALLS");
    image->IsPlotting = true;
    Draw();
    image->IsPlotting = false;
    EXPECT_FALSE(out.polylines.empty());
}

TEST_F(RoutinesTest, AWidePenGetsNoExtraPixel) {
    TkwDXFLine* line = AddLine(model, {10, 10, 0}, {40, 10, 0}, "WALLS");
    line->SetLineWeight(1.0);  // about four pixels
    Draw();
    ASSERT_EQ(out.polylines.size(), 1u);
    EXPECT_EQ(out.polylines[0], (std::vector<DevPoint>{{10, 90}, {40, 90}}));
}

TEST_F(RoutinesTest, FaceEdgesFollowTheirInvisibleBits) {
    auto face = MakeEntity<TkwDXF3dFace>();
    face->SetPoint({10, 10, 0});
    face->SetPoint1({50, 10, 0});
    face->SetPoint2({50, 50, 0});
    face->SetPoint3({10, 50, 0});
    face->SetFlags(5);  // P0-P1 and P2-P3 hidden
    Add(model, std::move(face), "WALLS", 256);
    auto hidden = MakeEntity<TkwDXF3dFace>();
    hidden->SetPoint({10, 10, 0});
    hidden->SetPoint1({50, 10, 0});
    hidden->SetPoint2({50, 50, 0});
    hidden->SetFlags(15);
    Add(model, std::move(hidden), "WALLS", 256);
    Draw();
    EXPECT_EQ(out.polylines,
              (std::vector<std::vector<DevPoint>>{{{50, 90}, {50, 50}}, {{10, 50}, {10, 90}}}));
}

TEST_F(RoutinesTest, DashesOnlyWhereTheyShow) {
    const double big[] = {10, -5}, tiny[] = {0.5, -0.25};
    TkwDXFEntity* dashed = conv->AddStandardLineType("BIGDASH", false, 1, big);
    TkwDXFEntity* fine = conv->AddStandardLineType("FINEDASH", false, 1, tiny);
    ASSERT_NE(dashed, nullptr);
    ASSERT_NE(fine, nullptr);
    AddLine(model, {10, 10, 0}, {70, 10, 0}, "WALLS")->SetLineType(dashed);
    AddLine(model, {10, 30, 0}, {70, 30, 0}, "WALLS")->SetLineType(fine);
    Draw();
    // The fine pattern is under 1.5 pixels: one solid line with its extra pixel.
    ASSERT_EQ(out.polylines.size(), 1u);
    EXPECT_EQ(out.polylines[0].front(), (DevPoint{10, 70}));
    // The big one is cut: 60 units of 15-unit periods give four whole dashes or more, each a
    // part of its own on the line.
    ASSERT_EQ(out.polyPolylines.size(), 1u);
    EXPECT_GE(out.polyPolylines[0].size(), 4u);
    for (const auto& part : out.polyPolylines[0])
        for (DevPoint p : part) {
            EXPECT_GE(p.X, 10);
            EXPECT_LE(p.X, 70);
            EXPECT_TRUE(p.Y == 90 || p.Y == 91) << p.Y;
        }
}

TEST_F(RoutinesTest, SolidsAreFilledPolygons) {
    auto solid = MakeEntity<TkwDXFSolid>();
    solid->SetPoint({10, 10, 0});
    solid->SetPoint1({30, 10, 0});
    solid->SetPoint2({10, 30, 0});
    solid->SetPoint3({10, 30, 0});  // a triangle
    Add(model, std::move(solid), "WALLS", 256);
    Draw();
    ASSERT_EQ(out.polygons.size(), 1u);
    EXPECT_EQ(out.polygons[0].size(), 4u);  // three corners, closed
}

TEST_F(RoutinesTest, MeshesAndPolyfacesAreDrawnByTheirEdges) {
    auto mesh = MakeEntity<TkwDXFPolyline>();
    mesh->SetFlags(TkwDXFPolyline::FlagMesh);
    mesh->SetMeshM(2);
    mesh->SetMeshN(3);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) AddVertex(*mesh, {10.0 + col * 20, 10.0 + row * 20, 0});
    Add(model, std::move(mesh), "WALLS", 256);

    auto faces = MakeEntity<TkwDXFPolyline>();
    faces->SetFlags(TkwDXFPolyline::FlagPolyFace);
    faces->SetMeshM(3);
    faces->SetMeshN(1);
    for (TFPoint p : {TFPoint{70, 70, 0}, TFPoint{90, 70, 0}, TFPoint{80, 90, 0}})
        AddVertex(*faces, p, 64 | 128);
    TkwDXFVertex* face = AddVertex(*faces, {}, TkwDXFVertex::FlagPolyFaceRecord);
    face->SetPolyFaceVertexIndex(1, 1);
    face->SetPolyFaceVertexIndex(2, -2);  // an invisible edge still closes the face
    face->SetPolyFaceVertexIndex(3, 3);
    TkwDXFVertex* broken = AddVertex(*faces, {}, TkwDXFVertex::FlagPolyFaceRecord);
    broken->SetPolyFaceVertexIndex(1, 1);
    broken->SetPolyFaceVertexIndex(2, 99);  // past the vertices: the face ends at 1
    Add(model, std::move(faces), "WALLS", 256);
    Draw();

    ASSERT_EQ(out.polyPolylines.size(), 2u);
    const auto& grid = out.polyPolylines[0];
    ASSERT_EQ(grid.size(), 5u);  // two rows of three, three columns of two
    EXPECT_EQ(grid[0], (std::vector<DevPoint>{{10, 90}, {30, 90}, {50, 90}}));
    EXPECT_EQ(grid[4], (std::vector<DevPoint>{{50, 90}, {50, 70}}));
    const auto& edges = out.polyPolylines[1];
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_EQ(edges[2], (std::vector<DevPoint>{{80, 10}, {70, 30}}));
}

TEST_F(RoutinesTest, APolyfaceWithoutFaceRecordsDrawsNothing) {
    // Its vertices are no chain: only faces would be drawn, and it has none.
    for (const int32_t flags : {TkwDXFPolyline::FlagPolyFace, TkwDXFPolyline::FlagPolyFace | 128}) {
        SCOPED_TRACE(flags);
        TearDown();
        SetUp();
        out = {};
        auto faces = MakeEntity<TkwDXFPolyline>();
        faces->SetFlags(flags);
        faces->SetMeshM(4);
        faces->SetMeshN(2);
        for (TFPoint p :
             {TFPoint{10, 10, 0}, TFPoint{90, 10, 0}, TFPoint{10, 90, 0}, TFPoint{90, 90, 0}})
            AddVertex(*faces, p, 64 | 128);
        Add(model, std::move(faces), "WALLS", 256);
        Draw();
        EXPECT_TRUE(out.polylines.empty());
        EXPECT_TRUE(out.polyPolylines.empty());
        EXPECT_TRUE(out.polygons.empty());
    }
}

TEST_F(RoutinesTest, AWidePolylineFillsItsOutline) {
    auto wide = MakeEntity<TkwDXFPolyline>();
    AddVertex(*wide, {10, 10, 0});
    AddVertex(*wide, {50, 10, 0});
    wide->SetGlobalWidth(4);
    Add(model, std::move(wide), "WALLS", 256);
    Draw();
    ASSERT_EQ(out.polygons.size(), 1u);
    int top = 1000, bottom = -1000;
    for (DevPoint p : out.polygons[0]) {
        top = std::min(top, p.Y);
        bottom = std::max(bottom, p.Y);
    }
    EXPECT_EQ(top, 88);
    EXPECT_EQ(bottom, 92);
}

TEST_F(RoutinesTest, AChainWithinHalfAPixelIsItsFirstPointAndTheExtraPixel) {
    Draw();
    out = {};
    out.Hook(image->Pass());
    image->DrawParams().Matrix = image->DrawMatrix();
    std::vector<TFPoint> points;
    for (int i = 0; i < 1000; ++i) points.push_back({20 + (i % 7) * 0.05, 20, 0});
    DrawPointList(image->Pass(), nullptr, points, false);
    ASSERT_EQ(out.polylines.size(), 1u);
    EXPECT_EQ(out.polylines[0], (std::vector<DevPoint>{{20, 80}, {20, 81}}));
    image->Pass().AddOnePixel = false;
    DrawPointList(image->Pass(), nullptr, points, false);
    EXPECT_EQ(out.polylines.size(), 1u);  // nothing more
}

TEST_F(RoutinesTest, TheExportersPassHearsBlackFirstAndGetsDrawingUnits) {
    AddLine(model, {10, 10, 0}, {40, 10, 0}, "WALLS");
    AddLine(model, {5000, 5000, 0}, {5100, 5000, 0}, "WALLS");  // far off: an exporter gets it
    Draw();
    out = {};
    out.Hook(image->Pass());
    std::vector<std::pair<uint32_t, TkwColorType>> colors;
    image->Pass().Pens.Hooks.ExpSetColor = [&](uint32_t c, TkwColorType t) {
        colors.emplace_back(c, t);
    };
    image->SetIsIterator(true);
    image->Pass().DrawRectInt({0, 0, 100, 100}, 1);
    image->SetIsIterator(false);
    ASSERT_GE(colors.size(), 2u);
    EXPECT_EQ(colors[0], (std::pair<uint32_t, TkwColorType>{0, ctPen}));
    EXPECT_EQ(colors[1], (std::pair<uint32_t, TkwColorType>{0, ctBrush}));
    ASSERT_EQ(out.polylines.size(), 2u);
    EXPECT_EQ(out.polylines[0], (std::vector<DevPoint>{{10, 10}, {40, 10}}));
    EXPECT_EQ(out.polylines[1], (std::vector<DevPoint>{{5000, 5000}, {5100, 5000}}));
}

TEST_F(SceneTest, DrawRectShowsOnePartOfTheDrawing) {
    AddLine(model, {0, 0, 0}, {100, 100, 0}, "WALLS");
    AddLine(model, {0, 100, 0}, {100, 0, 0}, "0", 5);
    image->SetIsWithoutBorder(true);
    image->SetCurrentLayout(model);
    image->GetExtents();
    Bitmap b(101, 101, platform::pf32bit);
    b.Fill(platform::clWhite);
    // The lower left quarter fills the picture: only the red diagonal crosses it whole.
    image->DrawRect(b.GetCanvas(), {0, 50, 0, 50, 0, 0}, {0, 0, 100, 100});
    EXPECT_EQ(b.Pixel(50, 50), kRed);
    EXPECT_EQ(b.Pixel(10, 90), kRed);
    EXPECT_EQ(image->ClippingRect(), nullptr);
}

TEST_F(SceneTest, TheCanvasStateComesBackAlsoWhenAnEntityThrows) {
    BuildModel();
    BuildSheet();
    Bitmap b(200, 140, platform::pf32bit);
    platform::Canvas& canvas = b.GetCanvas();
    canvas.SetPenColor(0x123456);
    canvas.SetBrush({0x654321, platform::bsSolid});
    const platform::TPen pen = canvas.Pen();
    image->SetCurrentLayout(sheet);
    image->GetExtents();
    image->Draw(canvas, {0, 0, 200, 140});
    EXPECT_EQ(canvas.Pen(), pen);
    EXPECT_EQ(canvas.Brush().Color, 0x654321u);
    EXPECT_FALSE(canvas.HasClipRegion());

    image->Pass().Exp.ExpPolyline = [](const DevPoint*, int32_t) {
        throw std::runtime_error("exporter failed");
    };
    EXPECT_THROW(image->Draw(canvas, {0, 0, 200, 140}), std::runtime_error);
    EXPECT_EQ(canvas.Pen(), pen);
    EXPECT_FALSE(canvas.HasClipRegion());
    EXPECT_EQ(conv->Params(), nullptr);
    EXPECT_EQ(conv->Transform3D(), IdentityMatrix());
}

}  // namespace

// A view that leaves most of the drawing out (the strip a pan uncovers) culls lines and circles
// by their world boxes before mapping them: whatever reaches into it by a fraction of a pixel, on
// any side, still shows as in a whole view.
TEST_F(SceneTest, AStripShowsWhatAWholeViewShowsThere) {
    // Short lines and small circles just inside and just outside each side of the strip
    // (80..120 across, 0..200 down), in quarter-pixel steps.
    for (int i = -12; i <= 12; ++i) {
        const double d = i / 4.0, s = i * 8.0 + 100, x = i + 90.0;
        AddLine(model, {80 + d, s, 0}, {80 + d - 3, s + 4, 0}, "WALLS");
        AddLine(model, {120 + d, s, 0}, {120 + d + 3, s + 4, 0}, "WALLS");
        AddLine(model, {x, 200 + d, 0}, {x + 2, 203 + d, 0}, "WALLS");
        AddLine(model, {x, d, 0}, {x + 2, d - 3, 0}, "WALLS");
        AddCircle(model, {78 + d, s + 2, 0}, 1.5, 5);
        AddCircle(model, {122 + d, s + 2, 0}, 1.5, 5);
    }
    AddLine(model, {0, 0, 0}, {0, 0, 0}, "0");
    AddLine(model, {200, 200, 0}, {200, 200, 0}, "0");
    const Bitmap whole = Render(model, 201, 201);
    Bitmap strip(201, 201, platform::pf32bit);
    strip.Fill(platform::clWhite);
    strip.GetCanvas().IntersectClipRect({80, 0, 121, 201});
    image->Draw(strip.GetCanvas(), {0, 0, 200, 200});
    int inked = 0, differ = 0;
    for (int y = 0; y < 201; ++y)
        for (int x = 0; x < 201; ++x) {
            const bool inside = x >= 80 && x < 121;
            inked += inside && whole.Pixel(x, y) != platform::clWhite;
            differ += strip.Pixel(x, y) != (inside ? whole.Pixel(x, y) : platform::clWhite);
        }
    EXPECT_GT(inked, 200);
    EXPECT_EQ(differ, 0);
}

namespace {

// The view the pan-strip tests move.
TFMatrix PanView() {
    TFMatrix view;
    view.EX = {1.37, 0, 0};
    view.EY = {0, -1.37, 0};
    view.E0 = {-40.3, 250.6, 0};
    return view;
}

// One pass into a white 200 x 200 picture clipped to `clip`, as a pan's strip when `strip` is set.
Bitmap DrawPanPicture(TkwCADImage& image, bool strip, const platform::TRect& clip) {
    Bitmap b(200, 200, platform::pf32bit);
    b.Fill(platform::clWhite);
    b.GetCanvas().IntersectClipRect(clip);
    image.Pass().DrawsPanStrip = strip;
    image.Draw(b.GetCanvas(), {0, 0, 200, 200});
    image.Pass().DrawsPanStrip = false;
    return b;
}

}  // namespace

// The first strip a pan uncovers records where each entity lies; the strips of the same view
// moved by whole pixels walk only the entities whose moved box meets them, and show there what a
// whole pass shows. A move of part of a pixel records anew.
TEST_F(SceneTest, AStripOfAMovedViewShowsWhatAWholePassShowsThere) {
    uint32_t seed = 7;
    const auto next = [&seed](double from, double to) {
        seed = seed * 1103515245u + 12345u;
        return from + (to - from) * double((seed >> 8) % 10000) / 10000.0;
    };
    for (int i = 0; i < 150; ++i) {
        const double x = next(-60, 260), y = next(-30, 230);
        AddLine(model, {x, y, 0}, {x + next(-40, 40), y + next(-40, 40), 0}, "WALLS");
    }
    for (int i = 0; i < 60; ++i)
        AddCircle(model, {next(-60, 260), next(-30, 230), 0}, next(1, 9), 5);
    image->SetCurrentLayout(model);
    image->GetExtents();
    image->SetCustomDraw(false);
    const TFMatrix view = PanView();
    const auto draw = [&](bool strip, const platform::TRect& clip) {
        return DrawPanPicture(*image, strip, clip);
    };
    const struct {
        std::vector<std::pair<double, double>> moves;
        platform::TRect strip;
    } cases[] = {{{{24, 0}}, {0, 0, 24, 200}},
                 {{{0, -17}, {-30, 12}}, {170, 0, 200, 200}},
                 {{{0, 33}}, {0, 0, 200, 33}},
                 {{{0.5, 0}}, {0, 0, 4, 200}},
                 {{{-8, 0}}, {192, 0, 200, 200}}};
    // The whole passes first: each forgets what the strips keep.
    image->SetDrawMatrix(view);
    std::vector<Bitmap> wholes;
    for (const auto& c : cases) {
        for (const auto& [dx, dy] : c.moves) image->TranslateDrawMatrix(dx, dy, 0);
        wholes.push_back(draw(false, {0, 0, 200, 200}));
    }
    image->SetDrawMatrix(view);
    draw(true, {0, 0, 1, 1});
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        for (const auto& [dx, dy] : c.moves) image->TranslateDrawMatrix(dx, dy, 0);
        const Bitmap strip = draw(true, c.strip);
        int inked = 0, differ = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                const bool inside = x >= c.strip.Left && x < c.strip.Right && y >= c.strip.Top &&
                                    y < c.strip.Bottom;
                inked += inside && wholes[i].Pixel(x, y) != platform::clWhite;
                differ += strip.Pixel(x, y) != (inside ? wholes[i].Pixel(x, y) : platform::clWhite);
            }
        EXPECT_GT(inked, 20) << i;
        EXPECT_EQ(differ, 0) << i;
    }
}

// An entity taken out of the drawing after a strip recorded it is not drawn by the next strip: a
// changed list leaves the record unused.
TEST_F(SceneTest, AStripAfterTheDrawingChangedWalksItAgain) {
    AddLine(model, {20, 20, 0}, {30, 120, 0}, "WALLS");
    TkwDXFLine* gone = AddLine(model, {-10, 20, 0}, {-10, 120, 0}, "WALLS");
    AddLine(model, {-15, 20, 0}, {-15, 120, 0}, "0", 5);
    image->SetCurrentLayout(model);
    image->GetExtents();
    image->SetCustomDraw(false);
    const TFMatrix view = PanView();
    image->SetDrawMatrix(view);
    const auto draw = [&](bool strip, const platform::TRect& clip) {
        return DrawPanPicture(*image, strip, clip);
    };
    draw(true, {0, 0, 1, 1});
    const TkwOwned<> taken(model->DeleteEntity(model->IndexOfEntity(gone)));
    ASSERT_EQ(taken.get(), gone);
    image->TranslateDrawMatrix(80, 0, 0);
    const Bitmap strip = draw(true, {0, 0, 40, 200});
    const Bitmap whole = draw(false, {0, 0, 200, 200});
    int blue = 0, differ = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 40; ++x) {
            blue += whole.Pixel(x, y) == rendertest::kBlue;
            differ += strip.Pixel(x, y) != whole.Pixel(x, y);
        }
    EXPECT_GT(blue, 50);
    EXPECT_EQ(differ, 0);
}
