#include "CAD/render/StretchToBitmap.h"

#include <gtest/gtest.h>

#include <memory>

#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/render/CADImage.h"
#include "platform/graphics/Canvas.h"

using namespace ravlin;
using platform::Bitmap;

namespace {

// A graphic of a fixed size that remembers where it was asked to draw.
class SizedGraphic : public platform::TGraphic {
public:
    SizedGraphic(int32_t w, int32_t h, bool empty = false) : w_(w), h_(h), empty_(empty) {}
    void Draw(platform::Canvas&, const platform::TRect& Rect) override {
        ++draws;
        drawn = Rect;
    }
    void LoadFromStream(platform::TStream&) override {}
    void SaveToStream(platform::TStream&) override {}
    int draws = 0;
    platform::TRect drawn;

protected:
    bool GetEmpty() const override { return empty_; }
    int32_t GetWidth() const override { return w_; }
    int32_t GetHeight() const override { return h_; }

private:
    int32_t w_, h_;
    bool empty_;
};

TEST(StretchToBitmap, TargetSizeFollowsTheGraphicWhereNotGiven) {
    struct Case {
        int32_t gw, gh;  // the graphic's size
        int32_t w, h;    // the target's size asked for
        platform::TSize size;
    } cases[] = {
        {200, 100, 0, 0, {200, 100}},  // both sides the graphic's
        {200, 100, 50, 0, {50, 25}},   // height in the graphic's proportions
        {200, 100, 0, 50, {100, 50}},  // width likewise
        {200, 100, 30, 40, {30, 40}},  // both given: stretched, proportions not kept
        {200, 100, 1, 0, {1, 1}},      // never a side of no pixels
        {401, 200, 0, 3, {6, 3}},      // 6.015 rounds to the nearest
        {199, 200, 0, 3, {3, 3}},      // 2.985 likewise
        // Past the bitmap's limit it stays past it, so sizing the bitmap raises instead of
        // wrapping round to some other size.
        {1, 32767, 100, 0, {100, Bitmap::MaxSide + 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.gw << " x " << c.gh << " into " << c.w << " x " << c.h);
        EXPECT_EQ(StretchTargetSize(SizedGraphic(c.gw, c.gh), c.w, c.h), c.size);
    }
}

TEST(StretchToBitmap, DrawsOverTheWholeTarget) {
    struct Case {
        int32_t targetW, targetH, w, h;
    } cases[] = {{0, 0, 200, 100}, {30, 40, 30, 40}};
    for (const Case& c : cases) {
        SizedGraphic g(200, 100);
        Bitmap target(c.targetW, c.targetH);
        StretchGraphicToBitmap(g, target);
        EXPECT_EQ(target.Width(), c.w);
        EXPECT_EQ(target.Height(), c.h);
        EXPECT_EQ(g.draws, 1);
        EXPECT_EQ(g.drawn.Left, 0);
        EXPECT_EQ(g.drawn.Top, 0);
        EXPECT_EQ(g.drawn.Right, c.w);
        EXPECT_EQ(g.drawn.Bottom, c.h);
    }
}

TEST(StretchToBitmap, NothingToDrawEmptiesTheTarget) {
    struct Case {
        int32_t w, h;
        bool empty;
    } cases[] = {{200, 100, true}, {0, 100, false}, {200, 0, false}};
    for (const Case& c : cases) {
        SizedGraphic g(c.w, c.h, c.empty);
        Bitmap target(40, 30);
        EXPECT_FALSE(PrepareStretchTarget(g, target));
        EXPECT_TRUE(target.Empty());
        target = Bitmap(40, 30);
        StretchGraphicToBitmap(g, target);
        EXPECT_TRUE(target.Empty());
        EXPECT_EQ(g.draws, 0);
    }
}

// A drawing image fitted into a wider bitmap without stretching: white around the drawing, the
// drawing itself centred.
TEST(StretchToBitmap, DrawingImageKeepsItsProportionsWhenNotStretched) {
    FreeEntityClassRegistry();
    RegisterModelClasses();
    {
        TkwCADImage image;
        TkwDXFConverter* conv = image.Converter();
        conv->InitializeSectionsBegin();
        auto* model = dynamic_cast<TkwDXFLayout*>(conv->GetLayout(0));
        ASSERT_NE(model, nullptr);
        // A square outline 100 units wide.
        const TFPoint corners[] = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
        for (int i = 0; i < 4; ++i) {
            auto line = MakeEntity<TkwDXFLine>();
            line->SetLine({corners[i], corners[(i + 1) % 4]});
            TkwDXFLine* raw = line.get();
            ASSERT_GE(AddOwnedEntity(model, std::move(line)), 0);
            conv->Loads(raw);
        }
        image.GetExtents();
        image.SetStretch(false);
        Bitmap b(300, 100);
        b.Fill(0x123456);  // the image's own background must cover this
        StretchGraphicToBitmap(image, b);
        int left = 300, right = -1, top = 100, bottom = -1, other = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 300; ++x) {
                const platform::TColor c = b.Pixel(x, y);
                if (c == platform::clWhite) continue;
                if (c != platform::clBlack) ++other;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        EXPECT_EQ(other, 0);
        // 100 units plus a margin of an eighth each side in 100 pixels: the square is 80 pixels
        // wide and high, and centred across 300.
        EXPECT_NEAR(right - left, 80, 1);
        EXPECT_NEAR(bottom - top, 80, 1);
        EXPECT_NEAR((left + right) / 2.0, 150, 1);
        EXPECT_NEAR((top + bottom) / 2.0, 50, 1);
    }
    FreeEntityClassRegistry();
}

}  // namespace
