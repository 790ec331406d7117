/*
 * Checks how an entity's clip region is combined with the clip in force and then undone, with a
 * bitmap canvas, with none set, and through recorded exporter hooks. The sequence is PushClip,
 * IntersectClip, drawing, PopClip, and PopClip needs the value PushClip answered. The canvas
 * state, FDrawRect and FRegionStack have to go back together. Bitmap tests read pixels on both
 * sides of a clip edge to see what was really painted.
 */
#include "CAD/render/ClipOperations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/Bitmap.h"

using namespace ravlin;
using platform::Bitmap;
using platform::RGBColor;
using PixelPoint = platform::TPoint;
using PixelRect = platform::TRect;

namespace {

// Entities are only passed through; any address stands for one.
const int kEntityTag = 0;
const TkwDXFEntity* const kEntity = reinterpret_cast<const TkwDXFEntity*>(&kEntityTag);

std::unique_ptr<TkwRegion> RectRegion(const PixelRect& r) {
    auto k = std::make_unique<TkwRegion>();
    k->SetClipRect(r);
    return k;
}

}  // namespace

TEST(ClipOperations, AnEntityNarrowsTheClipAndGivesItBack) {
    Bitmap b(20, 20);
    b.Fill(platform::clWhite);
    TkwClipOperations ops;
    ops.FCanvas = &b.GetCanvas();
    auto pass = RectRegion({0, 0, 20, 20});
    pass->Select(*ops.FCanvas);
    EXPECT_TRUE(ops.IntersectClip(nullptr, pass.get()));  // the pass's own clip: selected already

    int32_t saved = ops.PushClip(kEntity);
    // With a canvas the answer is a saved state and positive; the exporter path further down
    // answers 0 instead.
    EXPECT_GT(saved, 0);
    auto own = RectRegion({5, 5, 10, 10});
    EXPECT_TRUE(ops.IntersectClip(kEntity, own.get()));
    EXPECT_EQ(ops.FDrawRect, (PixelRect{5, 5, 10, 10}));
    ops.FCanvas->SetBrushColor(RGBColor(0, 0, 255));
    ops.FCanvas->FillRect({0, 0, 20, 20});
    EXPECT_EQ(b.Pixel(5, 5), RGBColor(0, 0, 255));
    EXPECT_EQ(b.Pixel(4, 4), platform::clWhite);
    ops.PopClip(kEntity, saved);
    EXPECT_EQ(ops.FDrawRect, (PixelRect{0, 0, 20, 20}));
    EXPECT_EQ(ops.FCanvas->Brush().Color, platform::clWhite);  // the saved state came back whole
    // The restore also undid the blue brush, so it has to be set again before the second fill can
    // prove anything.
    ops.FCanvas->SetBrushColor(RGBColor(0, 0, 255));
    ops.FCanvas->FillRect({0, 0, 20, 20});
    EXPECT_EQ(b.Pixel(4, 4), RGBColor(0, 0, 255));
    // One entry is left for the pass; the entity's own was popped.
    EXPECT_EQ(ops.FRegionStack->Count(), 1);
}

TEST(ClipOperations, NoRegionLeavesTheClipAlone) {
    TkwClipOperations ops;
    TkwRegion none;
    EXPECT_FALSE(ops.IntersectClip(kEntity, &none));
    EXPECT_FALSE(ops.IntersectClip(kEntity, nullptr));
    EXPECT_EQ(ops.FRegionStack->Count(), 0);
}

TEST(ClipOperations, RegionsAreMovedByTheCanvasOriginAndKeptInsideItsClip) {
    Bitmap b(30, 30);
    TkwClipOperations ops;
    ops.FCanvas = &b.GetCanvas();
    // Set while the origin is still zero, so these are device pixels.
    ops.FCanvas->IntersectClipRect({0, 0, 12, 30});
    ops.FCanvas->SetViewportOrg({2, 3});
    // The origin (2, 3) moves this region to device {7, 8, 22, 11}, and the older clip's right
    // edge 12 cuts it to {7, 8, 12, 11}. Taking the origin off again gives the logical {5, 5, 10,
    // 8} in FDrawRect.
    auto r = RectRegion({5, 5, 20, 8});
    ops.SelectClipRegion(kEntity, r.get());
    platform::Region clip;
    ASSERT_EQ(ops.FCanvas->GetClipRegion(clip), 1);
    EXPECT_EQ(clip.Box(), (PixelRect{7, 8, 12, 11}));
    EXPECT_EQ(ops.FDrawRect, (PixelRect{5, 5, 10, 8}));  // logical
}

TEST(ClipOperations, ExportersGetSaveRestoreAndRectangles) {
    TkwClipOperations ops;
    ops.FIsIterator = true;
    std::vector<std::string> calls;
    ops.ExpSaveDC = [&] { calls.push_back("save"); };
    ops.ExpRestoreDC = [&] { calls.push_back("restore"); };
    ops.ExpClipRgn = [&](const PixelRect* r, int32_t n) {
        calls.push_back("clip " + std::to_string(n) + " " + std::to_string(r[0].Right));
    };
    ops.ExpFillRgn = [&](const PixelRect*, int32_t n) {
        calls.push_back("fill " + std::to_string(n));
    };
    EXPECT_EQ(ops.PushClip(kEntity), 0);
    auto a = RectRegion({0, 0, 10, 10});
    auto hole = RectRegion({3, 3, 6, 6});
    a->Exclude(hole.get());
    ops.IntersectClip(kEntity, a.get());
    ops.FillRegion(kEntity, a.get());
    ops.PopClip(kEntity, 0);
    // The square less its hole is four rectangles. The first is the full-width band above the
    // hole, hence the right edge 10.
    std::vector<std::string> expected = {"save", "clip 4 10", "fill 4", "restore"};
    EXPECT_EQ(calls, expected);

    // Without both state hooks neither is called.
    calls.clear();
    ops.ExpRestoreDC = nullptr;
    ops.PushClip(kEntity);
    ops.PopClip(kEntity, 0);
    EXPECT_TRUE(calls.empty());
}

TEST(ClipOperations, FillRegionPaintsCanvasAndPickBitmap) {
    Bitmap canvas(10, 10), pick(10, 10);
    canvas.Fill(platform::clWhite);
    pick.Fill(platform::clWhite);
    TkwClipOperations ops;
    ops.FCanvas = &canvas.GetCanvas();
    ops.FPickCanvas = &pick.GetCanvas();
    // Unlike the canvas brush, so a pick bitmap painted with the drawing's colour would show.
    ops.PickColor = [](const TkwDXFEntity*) { return RGBColor(0, 0, 7); };
    ops.FCanvas->SetBrushColor(RGBColor(200, 0, 0));
    auto r = RectRegion({2, 2, 4, 4});
    ops.FillRegion(kEntity, r.get());
    EXPECT_EQ(canvas.Pixel(3, 3), RGBColor(200, 0, 0));
    EXPECT_EQ(pick.Pixel(3, 3), RGBColor(0, 0, 7));
    EXPECT_EQ(pick.GetCanvas().Brush().Style, platform::bsSolid);
    EXPECT_EQ(canvas.Pixel(4, 4), platform::clWhite);
}
