#include "CAD/render/DrawingPass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include "CAD/base/Colors.h"
#include "CAD/base/Matrices.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Layer.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Viewport.h"
#include "CAD/render/CADImage.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Picture.h"

using namespace ravlin;
using platform::Bitmap;
using DevPoint = platform::TPoint;

namespace {

// Channels may differ by this much, and this many pixels may differ at all: antialiasing is
// off, so only rounding at the ends of lines can move.
constexpr int kChannelTolerance = 8;
constexpr int kPixelTolerance = 12;

int ChannelDifference(platform::TColor a, platform::TColor b) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

// Compares with tests/data/render/<name>.png. A missing or differing reference makes the test
// write the new picture to QEL_RENDER_OUT (or a temporary folder) and say where.
void ExpectMatchesReference(const Bitmap& image, const std::string& name) {
    const std::string refPath = std::string(QEL_TEST_DATA) + "/render/" + name + ".png";
    Bitmap ref;
    std::string problem;
    if (!ref.LoadFromFile(refPath)) {
        problem = "no reference " + refPath;
    } else if (ref.Width() != image.Width() || ref.Height() != image.Height()) {
        problem = "reference " + refPath + " has another size";
    } else {
        int bad = 0;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                bad += ChannelDifference(image.Pixel(x, y), ref.Pixel(x, y)) > kChannelTolerance;
        if (bad > kPixelTolerance) problem = std::to_string(bad) + " pixels differ from " + refPath;
    }
    if (problem.empty()) return;
    const char* env = std::getenv("QEL_RENDER_OUT");
    const std::filesystem::path dir =
        env && *env ? std::filesystem::path(env)
                    : std::filesystem::temp_directory_path() / "qel-render-references";
    std::filesystem::create_directories(dir);
    const std::string out = (dir / (name + ".png")).string();
    image.SaveToFile(out);
    std::cout << "new picture for " << name << " written to " << out << "\n";
    ADD_FAILURE() << problem << "; the new picture is " << out;
}

int CountColor(const Bitmap& b, platform::TColor c) {
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) n += b.Pixel(x, y) == c;
    return n;
}

constexpr platform::TColor kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00,
                           kMagenta = 0xFF00FF;

// A drawing built in code: a model with two shown and two hidden entities, and a sheet showing
// the model through a viewport.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeEntityClassRegistry();
        RegisterModelClasses();
        image = std::make_unique<TkwCADImage>();
        conv = image->Converter();
        conv->InitializeSectionsBegin();
        model = dynamic_cast<TkwDXFLayout*>(conv->GetLayout(0));
        sheet = dynamic_cast<TkwDXFLayout*>(conv->GetLayout(1));
        ASSERT_NE(model, nullptr);
        ASSERT_NE(sheet, nullptr);
        Layer("WALLS", 1);
        Layer("OFF", 3)->SetVisible(false);
        dynamic_cast<TkwDXFLayer*>(Layer("FROZEN", 3))->SetFrozen(true);
    }
    void TearDown() override {
        image.reset();
        FreeEntityClassRegistry();
    }

    TkwDXFEntity* Layer(std::string_view name, int32_t color = 7) {
        TkwDXFEntity* layer = conv->LayerByName(name);
        layer->SetColorCAD({acIndexColor, static_cast<uint32_t>(color), {}});
        return layer;
    }
    template <class T>
    T* Add(TkwDXFLayout* layout, TkwOwned<T> e, std::string_view layer, int32_t color) {
        e->SetLayer(Layer(layer, layer == "WALLS" ? 1 : (layer == "0" ? 7 : 3)));
        e->SetColorCAD({acIndexColor, static_cast<uint32_t>(color), {}});
        T* raw = e.release();
        EXPECT_GE(layout->AddEntity(raw), 0);
        conv->Loads(raw);
        return raw;
    }
    TkwDXFLine* AddLine(TkwDXFLayout* layout, TFPoint a, TFPoint b, std::string_view layer,
                        int32_t color = 256) {
        auto line = MakeEntity<TkwDXFLine>();
        line->SetLine({a, b});
        return Add(layout, std::move(line), layer, color);
    }
    TkwDXFCircle* AddCircle(TkwDXFLayout* layout, TFPoint c, double r, int32_t color) {
        auto circle = MakeEntity<TkwDXFCircle>();
        circle->SetPoint(c);
        circle->SetRadius(r);
        return Add(layout, std::move(circle), "0", color);
    }
    void BuildModel() {
        AddLine(model, {0, 0, 0}, {100, 100, 0}, "WALLS");      // red, by layer
        AddCircle(model, {50, 50, 0}, 30, 5);                   // blue
        AddLine(model, {0, 100, 0}, {100, 0, 0}, "OFF", 3);     // hidden: layer off
        AddLine(model, {0, 50, 0}, {100, 50, 0}, "FROZEN", 3);  // hidden: layer frozen
    }
    TkwDXFViewport* BuildSheet() {
        auto vp = MakeEntity<TkwDXFViewport>();
        vp->SetPSpaceCenter({100, 70, 0});
        vp->SetPSpaceWidth(120);
        vp->SetPSpaceHeight(100);
        vp->SetMSpaceCenter({50, 50, 0});
        vp->SetMSpaceHeight(80);  // the circle and the diagonal run past the frame
        vp->SetOrdIndex(1);
        TkwDXFViewport* viewport = Add(sheet, std::move(vp), "0", 7);
        // The sheet's border, outside the viewport, in magenta.
        AddLine(sheet, {0, 0, 0}, {200, 0, 0}, "0", 6);
        AddLine(sheet, {200, 0, 0}, {200, 140, 0}, "0", 6);
        AddLine(sheet, {200, 140, 0}, {0, 140, 0}, "0", 6);
        AddLine(sheet, {0, 140, 0}, {0, 0, 0}, "0", 6);
        return viewport;
    }
    Bitmap Render(TkwDXFLayout* layout, int w, int h) {
        image->SetCurrentLayout(layout);
        image->GetExtents();
        image->SetIsWithoutBorder(true);
        Bitmap b(w, h, platform::pf32bit);
        b.Fill(platform::clWhite);
        // Lines end short of their last pixel: the rectangle stops one short so the right and
        // bottom edges of the drawing show.
        image->Draw(b.GetCanvas(), {0, 0, w - 1, h - 1});
        return b;
    }

    std::unique_ptr<TkwCADImage> image;
    TkwDXFConverter* conv = nullptr;
    TkwDXFLayout* model = nullptr;
    TkwDXFLayout* sheet = nullptr;
};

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
    EXPECT_EQ(conv->Transform3D, IdentityMatrix());
}

}  // namespace
