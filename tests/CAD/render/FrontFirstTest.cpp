#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "CAD/model/Circles.h"
#include "CAD/model/Lines.h"
#include "CAD/render/CADImage.h"
#include "tests/CAD/render/RenderScene.h"

using namespace ravlin;
using namespace rendertest;

namespace {

// A drawing's own image, as the DWG and DXF images are, that counts the entities it draws.
class CountingImage : public TkwCADImage {
public:
    bool IsNativeCADFormat() const override { return true; }
    int32_t DrawEntityByType(TkwDXFEntity* AEntity) override {
        ++drawn;
        return TkwCADImage::DrawEntityByType(AEntity);
    }
    int drawn = 0;
};

// A model of thousands of lines and small circles in many colours over 100 x 100 pixels, with
// entities drawn as one pixel among them: repeats of a pixel right after it and after a line
// over it, and some at the run's start.
class FrontFirstTest : public SceneTest {
protected:
    std::unique_ptr<TkwCADImage> MakeImage() override { return std::make_unique<CountingImage>(); }
    CountingImage& Counting() { return static_cast<CountingImage&>(*image); }

    double Next(double range) {
        seed = seed * 1103515245u + 12345u;
        return double((seed >> 8) % 100000u) / 100000.0 * range;
    }
    // A line shorter than a pixel at x, y, on layer 0 in colour index c.
    void Dot(double x, double y, int32_t c) { AddLine(model, {x, y, 0}, {x + 0.2, y, 0}, "0", c); }
    void Mix(int count) {
        for (int i = 0; i < count; ++i) {
            const int32_t colour = 1 + i % 200;
            const double x = Next(100), y = Next(100);
            switch (i % 10) {
                case 0:
                    // A pixel, a line over it, the pixel again: the repeat is left out, so the
                    // line shows there.
                    Dot(x, y, colour);
                    AddLine(model, {x - 5, y + 0.1, 0}, {x + 5, y + 0.1, 0}, "0", colour + 1);
                    Dot(x, y, colour);
                    break;
                case 1:
                    Dot(x, y, colour);
                    Dot(x, y, colour);
                    break;
                case 2:
                case 3:
                    AddCircle(model, {x, y, 0}, Next(6), colour);
                    break;
                default:
                    AddLine(model, {x, y, 0}, {x + Next(30) - 15, y + Next(30) - 15, 0},
                            i % 3 ? "0" : "WALLS", colour);
                    break;
            }
        }
    }
    // Entities, then rows over every pixel, then entities over the rows: the first ones are
    // all under later ones. A pixel right before the rows is repeated right after them, where
    // nothing later reaches: the repeat is left out, though the first is under the rows.
    void Build(const std::function<void()>& AUnderRows = {}) {
        AddLine(model, {0, 0, 0}, {0, 0, 0}, "0");
        AddLine(model, {100, 100, 0}, {100, 100, 0}, "0");
        Dot(10.5, 10.5, 3);
        Dot(10.5, 10.5, 3);
        Mix(2000);
        if (AUnderRows) AUnderRows();
        Dot(125.5, 125.5, 5);
        for (int row = -60; row <= 260; ++row)
            AddLine(model, {-30, row / 2.0, 0}, {130, row / 2.0, 0}, "0", 1 + (row + 60) % 100);
        Dot(125.5, 125.5, 5);
        Mix(600);
        // Every entity names the line type of its layer, as a drawing's usually do.
        TkwDXFEntity* byLayer = conv->AddStandardLineType("BYLAYER", false, -1, {});
        const TkwDXFEntity* block = model->AssignedPaperSpaceBlock();
        for (int32_t i = 0; i < block->Count(); ++i) block->GetEntity(i)->SetLineType(byLayer);
    }
    // The picture with the walk in its order (snapping on keeps every entity in it) and the
    // picture the pass draws from the front, each in a 100 x 100 bitmap clipped as given, are the
    // same; the entities drawn by each.
    std::pair<int, int> ExpectSamePictures(const platform::TRect& clip) {
        Bitmap pictures[2] = {Bitmap(100, 100, platform::pf32bit),
                              Bitmap(100, 100, platform::pf32bit)};
        int drawn[2] = {0, 0};
        image->SetCurrentLayout(model);
        image->GetExtents();
        image->SetIsWithoutBorder(true);
        for (int front = 0; front < 2; ++front) {
            image->SetObjectSnapMask(front ? TObjectSnapState{} : TObjectSnapState{osEndPt});
            pictures[front].Fill(platform::clWhite);
            pictures[front].GetCanvas().IntersectClipRect(clip);
            Counting().drawn = 0;
            image->Draw(pictures[front].GetCanvas(), {0, 0, 99, 99});
            drawn[front] = Counting().drawn;
        }
        int differing = 0, inked = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                differing += pictures[0].Pixel(x, y) != pictures[1].Pixel(x, y);
                inked += pictures[0].Pixel(x, y) != platform::clWhite;
            }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(inked, 100);
        return {drawn[0], drawn[1]};
    }

    uint32_t seed = 17;
};

}  // namespace

// The leading run of lines and circles drawn from its front, entities under later ones passed
// over, shows what the walk in its order shows, whole and clipped, also with other kinds after
// the run and lines after them.
TEST_F(FrontFirstTest, ARunDrawnFromTheFrontShowsWhatTheWalksOrderShows) {
    Build();
    for (const platform::TRect& clip : {platform::TRect{0, 0, 100, 100}, {13, 7, 71, 90}}) {
        const auto [inOrder, fromFront] = ExpectSamePictures(clip);
        EXPECT_LT(fromFront, inOrder / 2);
    }
    auto point = MakeEntity<TkwDXFPoint>();
    point->SetPoint({50, 50, 0});
    Add(model, std::move(point), "0", 5);
    for (int i = 0; i < 50; ++i)
        AddLine(model, {Next(100), Next(100), 0}, {Next(100), Next(100), 0}, "0", 1 + i);
    const auto [inOrder, fromFront] = ExpectSamePictures({0, 0, 100, 100});
    EXPECT_LT(fromFront, inOrder / 2);
}

// A line the canvas cannot write straight (a wide line weight) fails the run drawn from the
// front, also under the rows, where a thin one would be passed over: the frame is drawn again
// in the walk's order, and the next frames are drawn so at once.
TEST_F(FrontFirstTest, ARunTheCanvasCannotDrawFromTheFrontIsDrawnInOrder) {
    Build([this] {
        AddLine(model, {0, 30, 0}, {100, 32, 0}, "0", 1);
        AddLine(model, {0, 40, 0}, {100, 42, 0}, "0", 1)->SetLineWeight(0.8);
    });
    for (int i = 0; i < 50; ++i)
        AddLine(model, {Next(100), Next(100), 0}, {Next(100), Next(100), 0}, "0", 1 + i);
    const auto [inOrder, failed] = ExpectSamePictures({0, 0, 100, 100});
    EXPECT_GT(failed, inOrder);
    const auto [again, notTried] = ExpectSamePictures({0, 0, 100, 100});
    EXPECT_EQ(notTried, again);
}
