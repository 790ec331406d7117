/*
 * Checks region algebra, the stack that nests clips, and the exchange of regions with a canvas. A
 * region object may hold no region at all, which means no clip and differs from holding an empty
 * one; many cases turn on that difference. The combining calls answer a state code: in these tests
 * 0 is no region, 1 an empty one, 2 a single rectangle and 3 a more complex shape. Stack tests
 * narrow the top entry in place and rely on Pop to bring back the one below.
 */
#include "CAD/render/ClipRegions.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/graphics/Bitmap.h"

using namespace ravlin;
using platform::Bitmap;
using PixelPoint = platform::TPoint;
using PixelRect = platform::TRect;

namespace {

std::unique_ptr<TkwRegion> ClipRectRegion(const PixelRect& r) {
    auto k = std::make_unique<TkwRegion>();
    k->SetClipRect(r);
    return k;
}

std::vector<PixelRect> RectsOf(TkwRegionStack& stack, const TkwRegion& r) {
    const PixelRect* rects = nullptr;
    int32_t n = stack.GetData(&r, rects);
    // A count of zero or less gives an empty list, so the pointer is not read then.
    return n > 0 ? std::vector<PixelRect>(rects, rects + n) : std::vector<PixelRect>{};
}

}  // namespace

TEST(ClipRegions, ExcludeOfAContainedRegionCutsAHole) {
    auto a = ClipRectRegion({0, 0, 10, 10});
    auto b = ClipRectRegion({3, 3, 6, 6});
    EXPECT_EQ(a->Exclude(b.get()), 3);
    TkwRegionStack stack;
    // The rectangles come in bands from top to bottom, as the device hands out region data.
    std::vector<PixelRect> expected = {{0, 0, 10, 3}, {0, 3, 3, 6}, {6, 3, 10, 6}, {0, 6, 10, 10}};
    EXPECT_EQ(RectsOf(stack, *a), expected);
    EXPECT_FALSE(a->Allocated()->Contains({4, 4}));
    EXPECT_TRUE(a->Allocated()->Contains({1, 4}));
}

TEST(ClipRegions, ExcludeOfOverlappingRegionsKeepsBothOuterParts) {
    auto a = ClipRectRegion({0, 0, 6, 4});
    auto b = ClipRectRegion({4, 0, 10, 4});
    a->Exclude(b.get());
    TkwRegionStack stack;
    // Exclusive or, not difference: the part of B outside A stays too.
    std::vector<PixelRect> expected = {{0, 0, 4, 4}, {6, 0, 10, 4}};
    EXPECT_EQ(RectsOf(stack, *a), expected);
}

TEST(ClipRegions, NestedLoopsAlternateUnderExclusiveOr) {
    TkwRegion fill;
    const std::vector<std::vector<PixelPoint>> loops = {{{0, 0}, {30, 0}, {30, 30}, {0, 30}},
                                                        {{5, 5}, {25, 5}, {25, 25}, {5, 25}},
                                                        {{10, 10}, {20, 10}, {20, 20}, {10, 20}}};
    for (const auto& loop : loops) {
        TkwRegion part;
        part.SetPolygon(loop.data(), int32_t(loop.size()), 1);
        // The first pass meets a fill without a region and takes over the loop; later passes flip
        // what they cover. A point is inside when an odd number of loops contain it: (2, 2) lies
        // in one, (7, 7) in two, (15, 15) in three.
        fill.Exclude(&part);
    }
    const Region* r = fill.Allocated();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->Contains({2, 2}));
    EXPECT_FALSE(r->Contains({7, 7}));
    EXPECT_TRUE(r->Contains({15, 15}));
}

TEST(ClipRegions, CombiningWithNoRegion) {
    auto a = ClipRectRegion({0, 0, 4, 4});
    TkwRegion none;
    EXPECT_EQ(a->Intersect(&none), 2);  // unchanged, answers its own state
    EXPECT_EQ(a->ClipRect(), (PixelRect{0, 0, 4, 4}));
    TkwRegion empty;
    EXPECT_EQ(empty.Intersect(a.get()), 2);  // no region yet: becomes a copy
    EXPECT_EQ(empty.ClipRect(), (PixelRect{0, 0, 4, 4}));
    TkwRegion fresh;
    EXPECT_EQ(fresh.GetState(), 0);
    // Without a region the rectangle starts at the largest integer, so it cannot be mistaken for a
    // real clip at 0.
    EXPECT_EQ(fresh.ClipRect().Left, std::numeric_limits<int32_t>::max());
    auto far = ClipRectRegion({10, 10, 12, 12});
    EXPECT_EQ(a->Intersect(far.get()), 1);  // disjoint: an empty region, still held
    EXPECT_TRUE(a->HandleAllocated());
}

TEST(ClipRegions, StackPushAndPop) {
    TkwRegionStack stack;
    EXPECT_EQ(stack.Pop(), -1);
    EXPECT_EQ(stack.Top(), nullptr);
    auto a = ClipRectRegion({0, 0, 4, 4});
    EXPECT_EQ(stack.Push(a.get()), 0);
    // The first region pushed copies nothing: no clip.
    EXPECT_EQ(stack.Top()->GetState(), 0);
    EXPECT_EQ(stack.Handle(), nullptr);
    // The top holds no region yet, so this makes it a copy of A instead of leaving it without a
    // clip.
    stack.Top()->Intersect(a.get());
    // Pushing the top onto itself starts the new level with the same clip. Narrowing that level to
    // {2, 2, 4, 4} must leave the entry below at {0, 0, 4, 4}.
    EXPECT_EQ(stack.Push(stack.Top()), 1);
    EXPECT_EQ(stack.Top()->ClipRect(), (PixelRect{0, 0, 4, 4}));
    auto b = ClipRectRegion({2, 2, 8, 8});
    stack.Top()->Intersect(b.get());
    EXPECT_EQ(stack.Top()->ClipRect(), (PixelRect{2, 2, 4, 4}));
    // Pop answers the index of the entry it removed, and -1 once the stack is empty.
    EXPECT_EQ(stack.Pop(), 1);
    EXPECT_EQ(stack.Top()->ClipRect(), (PixelRect{0, 0, 4, 4}));
    EXPECT_EQ(stack.Pop(), 0);
    EXPECT_EQ(stack.Pop(), -1);
    // A pointer that is not null to begin with, so the check below proves that GetData resets it.
    const PixelRect* rects = reinterpret_cast<const PixelRect*>(1);
    TkwRegion none;
    EXPECT_EQ(stack.GetData(&none, rects), 0);
    EXPECT_EQ(rects, nullptr);
}

TEST(ClipRegions, SelectUpdateOffsetAndPaintOnACanvas) {
    Bitmap b(10, 10);
    b.Fill(platform::clWhite);
    Canvas& c = b.GetCanvas();
    auto a = ClipRectRegion({2, 2, 5, 5});
    EXPECT_EQ(a->Select(c), 2);
    TkwRegion read;
    EXPECT_EQ(read.Update(c), 1);
    EXPECT_EQ(read.ClipRect(), (PixelRect{2, 2, 5, 5}));
    TkwRegion none;
    // Selecting no region takes the canvas clip away, and the following Update drops the region
    // that was read before.
    none.Select(c);
    EXPECT_EQ(read.Update(c), 0);
    EXPECT_FALSE(read.HandleAllocated());

    c.SetViewportOrg({3, 1});
    PixelPoint p;
    // Moves the region by the viewport origin and reports that shift in p: {2, 2, 5, 5} plus (3,
    // 1) is {5, 3, 8, 6}.
    a->Offset(c, p);
    EXPECT_EQ(p, (PixelPoint{3, 1}));
    EXPECT_EQ(a->ClipRect(), (PixelRect{5, 3, 8, 6}));

    c.SetViewportOrg({0, 0});
    c.SetBrushColor(platform::RGBColor(0, 0, 255));
    EXPECT_EQ(a->Paint(c), 1);
    EXPECT_EQ(none.Paint(c), 0);
    EXPECT_EQ(b.Pixel(5, 3), platform::RGBColor(0, 0, 255));
    EXPECT_EQ(b.Pixel(4, 3), platform::clWhite);
}
