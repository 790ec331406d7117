#pragma once
// A drawing built in code for the renderer's tests: a model and a sheet, layers shown, off and
// frozen, helpers to add entities, and a record of what reached the primitive hooks.
#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

#include "CAD/base/Colors.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Circles.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Group.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Layer.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Vertices.h"
#include "CAD/model/Viewport.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/DrawingPass.h"
#include "platform/graphics/Bitmap.h"

namespace rendertest {

using namespace ravlin;
using platform::Bitmap;
using DevPoint = platform::TPoint;

inline int CountColor(const Bitmap& b, platform::TColor c) {
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) n += b.Pixel(x, y) == c;
    return n;
}

inline constexpr platform::TColor kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00,
                                  kMagenta = 0xFF00FF;

// A block-backed kind the model has no class for yet, made from a plain insert.
template <TkwCADEntities Kind>
class InsertOfKind : public TkwDXFInsert {
public:
    TkwCADEntities EntType() const override { return Kind; }
};

// A drawing built in code: a model with two shown and two hidden entities, and a sheet showing
// the model through a viewport.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeEntityClassRegistry();
        RegisterModelClasses();
        image = MakeImage();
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
    virtual std::unique_ptr<TkwCADImage> MakeImage() { return std::make_unique<TkwCADImage>(); }

    TkwDXFEntity* Layer(std::string_view name, int32_t color = 7) {
        TkwDXFEntity* layer = conv->LayerByName(name);
        layer->SetColorCAD({acIndexColor, static_cast<uint32_t>(color), {}});
        return layer;
    }
    template <class T>
    T* Add(TkwDXFLayout* layout, TkwOwned<T> e, std::string_view layer, int32_t color) {
        e->SetLayer(Layer(layer, layer == "WALLS" ? 1 : (layer == "0" ? 7 : 3)));
        e->SetColorCAD({acIndexColor, static_cast<uint32_t>(color), {}});
        T* raw = e.get();
        EXPECT_GE(AddOwnedEntity(layout, std::move(e)), 0);
        conv->Loads(raw);
        return raw;
    }
    TkwDXFLine* AddLine(TkwDXFLayout* layout, TFPoint a, TFPoint b, std::string_view layer,
                        int32_t color = 256) {
        auto line = MakeEntity<TkwDXFLine>();
        line->SetLine({a, b});
        return Add(layout, std::move(line), layer, color);
    }
    // A block of that name holding one line.
    TkwDXFBlock* LineBlock(std::string_view name) {
        auto* block = dynamic_cast<TkwDXFBlock*>(
            conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", name));
        auto line = MakeEntity<TkwDXFLine>();
        line->SetLine({{0, 0, 0}, {1, 1, 0}});
        TkwDXFLine* raw = line.get();
        AddOwnedEntity(block, std::move(line));
        conv->Loads(raw);
        conv->Loads(block);
        return block;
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

// A region boundary of two loops: parts joined into loops, a part of the root kind between them.
class TwoLoopRegion : public TkwDXFGroup {
public:
    TkwCADEntities EntType() const override { return ceRegion; }
    void AddLoop(const TFRect& r) {
        if (Count() > 0) AddOwnedEntity(this, MakeEntity<TkwDXFObjectEntity>());
        const TFPoint c[4] = {
            {r.Left, r.Top, 0}, {r.Right, r.Top, 0}, {r.Right, r.Bottom, 0}, {r.Left, r.Bottom, 0}};
        for (int i = 0; i < 4; ++i) {
            auto line = MakeEntity<TkwDXFLine>();
            line->SetLine({c[i], c[(i + 1) % 4]});
            AddOwnedEntity(this, std::move(line));
        }
    }
};

// What the primitive hooks received.
struct Outputs {
    std::vector<std::vector<DevPoint>> polylines;
    std::vector<std::vector<std::vector<DevPoint>>> polyPolylines;
    std::vector<std::vector<DevPoint>> polygons;
    std::vector<DevPoint> pixels;

    void Hook(TkwDrawingPass& pass) {
        pass.Exp.ExpPolyline = [this](const DevPoint* p, int32_t n) {
            polylines.emplace_back(p, p + n);
        };
        pass.Exp.ExpPolyPolyline = [this](const DevPoint* p, const int32_t* c, int32_t n) {
            auto& parts = polyPolylines.emplace_back();
            for (int32_t i = 0; i < n; p += c[i], ++i) parts.emplace_back(p, p + c[i]);
        };
        pass.Exp.ExpPolygon = [this](const DevPoint* p, int32_t n) {
            polygons.emplace_back(p, p + n);
        };
        pass.Exp.ExpPixel = [this](DevPoint p, uint32_t) { pixels.push_back(p); };
    }
};

// A model drawn 1:1 onto 100 x 100 pixels, Y up.
class RoutinesTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Two dots at far corners fix the extents to 0..100; Draw leaves them out.
        AddLine(model, {0, 0, 0}, {0, 0, 0}, "0");
        AddLine(model, {100, 100, 0}, {100, 100, 0}, "0");
    }
    void Draw() {
        out.Hook(image->Pass());
        image->SetIsWithoutBorder(true);
        image->SetCurrentLayout(model);
        image->GetExtents();
        Bitmap b(101, 101, platform::pf32bit);
        image->Draw(b.GetCanvas(), {0, 0, 100, 100});
        std::erase_if(out.pixels, [](DevPoint p) {
            return (p.X == 0 && p.Y == 100) || (p.X == 100 && p.Y == 0);
        });
    }
    Outputs out;
};

inline TkwDXFVertex* AddVertex(TkwDXFPolyline& owner, TFPoint p, int32_t flags = 0) {
    auto v = MakeEntity<TkwDXFVertex>();
    v->SetPoint(p);
    v->SetFlags(flags);
    TkwDXFVertex* raw = v.get();
    EXPECT_GE(AddOwnedEntity(&owner, std::move(v)), 0);
    return raw;
}

}  // namespace rendertest
