#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "CAD/base/Angles.h"
#include "CAD/model/Ole2Frame.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/RasterImages.h"
#include "CAD/model/Text.h"
#include "CAD/render/EntityIterator.h"
#include "CAD/render/SelectionMatrix.h"
#include "CAD/render/SnapMatrix.h"
#include "RenderScene.h"

namespace rendertest {
namespace {

// ----- the grid alone

TEST(SnapMatrix, SizesCellsAndTheirRecords) {
    TkwSnapMatrix grid;
    EXPECT_EQ(grid.ColsCount(), 1);
    EXPECT_EQ(grid.RowsCount(), 1);
    EXPECT_EQ(grid.GetCell(0, 0), nullptr);
    grid.Resize(0, 5);
    EXPECT_EQ(grid.ColsCount(), 1);
    EXPECT_EQ(grid.RowsCount(), 5);
    grid.Resize(10, 8);
    TSnapData* d = grid.CreateNewData();
    *d = {};
    grid.SetCell(3, 4, d);
    grid.SetCell(10, 4, d);  // outside: ignored
    EXPECT_EQ(grid.GetCell(3, 4), d);
    EXPECT_EQ(grid.GetCell(10, 4), nullptr);
    EXPECT_EQ(grid.GetCell(-1, 0), nullptr);
    // The rectangle is normalised and cut to the grid; its edges are inside.
    grid.SetCell(9, 7, d);
    grid.ClearRect({12, 9, 9, 7});
    EXPECT_EQ(grid.GetCell(9, 7), nullptr);
    EXPECT_EQ(grid.GetCell(3, 4), d);
    grid.ClearRect({3, 4, 3, 4});
    EXPECT_EQ(grid.GetCell(3, 4), nullptr);
}

TEST(SnapMatrix, ARecordOnAnotherEntitysPixelNamesThatEntity) {
    TkwSnapMatrix grid;
    grid.Resize(4, 4);
    auto* first = reinterpret_cast<TkwDXFEntity*>(0x10);  // only compared
    auto* second = reinterpret_cast<TkwDXFEntity*>(0x20);
    auto record = [&](TkwDXFEntity* e) {
        TSnapData* d = grid.CreateNewData();
        *d = {};
        d->Entity = e;
        return d;
    };
    grid.SetCell(1, 1, record(first));
    TSnapData* again = record(first);
    grid.SetCell(1, 1, again);  // the same entity twice is no intersection
    EXPECT_EQ(again->EntityIntersected, nullptr);
    TSnapData* other = record(second);
    grid.SetCell(1, 1, other);
    EXPECT_EQ(other->EntityIntersected, first);
    // The first entity again: the one it met before is kept.
    TSnapData* back = record(first);
    grid.SetCell(1, 1, back);
    EXPECT_EQ(back->EntityIntersected, second);
}

TEST(SnapMatrix, MoreThanABlockOfRecordsOpensASecondBlockThatClearReuses) {
    TkwSnapMatrix grid;
    TSnapData* first = nullptr;
    for (int i = 0; i <= TkwSnapMatrix::BlockSize; ++i) {
        TSnapData* d = grid.CreateNewData();
        if (i == 0) first = d;
    }
    EXPECT_EQ(grid.Count(), TkwSnapMatrix::BlockSize + 1);
    EXPECT_EQ(grid.BlocksCount(), 2);
    grid.Clear();
    EXPECT_EQ(grid.Count(), 0);
    EXPECT_EQ(grid.CreateNewData(), first);
    for (int i = 0; i < TkwSnapMatrix::BlockSize + 5; ++i) grid.CreateNewData();
    EXPECT_EQ(grid.BlocksCount(), 2);
}

// ----- the grid filled by the drawing

class ObjectSnapsTest : public SceneTest {
protected:
    static constexpr int kSnapSide = 101;

    Bitmap Draw() {
        image->SetVisibleArea({kSnapSide, kSnapSide});
        return Render(model, kSnapSide, kSnapSide);
    }
    TSnapData* At(TFPoint p) const {
        const TPoint d = image->GetPoint(p);
        return image->GetSnapData(d);
    }
};

TEST_F(ObjectSnapsTest, TwoLinesEndingOnOnePixelMeetInTheSecondsRecord) {
    TkwDXFLine* first = AddLine(model, {0, 0, 0}, {50, 50, 0}, "0", 7);
    TkwDXFLine* second = AddLine(model, {50, 50, 0}, {100, 0, 0}, "0", 7);
    image->SetObjectSnapMask(TObjectSnapState{osEndPt});
    Draw();
    TSnapData* d = At({50, 50, 0});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Entity, second);
    EXPECT_EQ(d->EntityIntersected, first);
    EXPECT_EQ(d->SnapType, osEndPt);
    EXPECT_EQ(d->CADPoint, (TFPoint{50, 50, 0}));
    ASSERT_NE(At({0, 0, 0}), nullptr);
    EXPECT_EQ(At({0, 0, 0})->Entity, first);
    EXPECT_EQ(At({0, 0, 0})->EntityIntersected, nullptr);
}

TEST_F(ObjectSnapsTest, OnlyTheModesOfTheMaskArePut) {
    AddCircle(model, {50, 50, 0}, 30, 5);
    AddLine(model, {0, 0, 0}, {100, 100, 0}, "0", 7);
    struct Case {
        TObjectSnapState mask;
        bool centre, quadrant, end;
    } cases[] = {
        {TObjectSnapState{osEndPt}, false, false, true},
        {TObjectSnapState{osCenter, osQuadrant}, true, true, false},
        {TObjectSnapState{osCenter, osEndPt, osDisabled}, false, false, false},
        {TObjectSnapState{}, false, false, false},
    };
    for (const Case& c : cases) {
        image->SetObjectSnapMask(c.mask);
        Draw();
        EXPECT_EQ(At({50, 50, 0}) != nullptr, c.centre);
        EXPECT_EQ(At({80, 50, 0}) != nullptr, c.quadrant);
        EXPECT_EQ(At({100, 100, 0}) != nullptr, c.end);
    }
}

TEST_F(ObjectSnapsTest, InsertionPointsOnlyWithTheirMode) {
    auto text = MakeEntity<TkwDXFText>();
    text->SetText("A");
    text->SetPoint({20, 30, 0});
    text->SetHeight(5);
    Add(model, std::move(text), "0", 7);
    AddLine(model, {0, 0, 0}, {100, 100, 0}, "0", 7);
    image->SetObjectSnapMask(TObjectSnapState{osEndPt});
    Draw();
    EXPECT_EQ(At({20, 30, 0}), nullptr);
    image->SetObjectSnapMask(TObjectSnapState{osEndPt, osInsert});
    Draw();
    ASSERT_NE(At({20, 30, 0}), nullptr);
    EXPECT_EQ(At({20, 30, 0})->SnapType, osInsert);
}

TEST_F(ObjectSnapsTest, FramesAndBulgedSegmentsGiveTheirPoints) {
    auto picture = MakeEntity<TkwDXFImageEnt>();
    picture->SetSize({20, 10, 0});
    picture->SetPoint({10, 60, 0});
    TkwDXFImageEnt* shown = Add(model, std::move(picture), "0", 7);
    auto ole = MakeEntity<TkwDXFOle2Frame>();
    ole->SetPoint({60, 90, 0});
    ole->SetPoint1({90, 70, 0});
    TkwDXFOle2Frame* frame = Add(model, std::move(ole), "0", 7);
    // A half circle from (10, 10) to (50, 10) running clockwise through (30, 30).
    auto bulged = MakeEntity<TkwDXFLWPolyline>();
    AddVertex(*bulged, {10, 10, 0})->SetBulge(-1);
    AddVertex(*bulged, {50, 10, 0});
    TkwDXFPolyline* arc = Add(model, TkwOwned<TkwDXFPolyline>(bulged.release()), "0", 7);
    AddLine(model, {0, -20, 0}, {100, 100, 0}, "0", 7);
    image->SetObjectSnapMask(TObjectSnapState{osEndPt, osCenter, osQuadrant});
    Draw();
    struct Case {
        TFPoint at;
        const TkwDXFEntity* entity;
        TObjectSnapMode mode;
    } cases[] = {
        {{10, 60, 0}, shown, osEndPt}, {{30, 70, 0}, shown, osEndPt},
        {{60, 90, 0}, frame, osEndPt}, {{90, 70, 0}, frame, osEndPt},
        {{30, 10, 0}, arc, osCenter},  {{30, 30, 0}, arc, osQuadrant},
    };
    for (const Case& c : cases) {
        const TSnapData* d = At(c.at);
        ASSERT_NE(d, nullptr) << c.at.X << ", " << c.at.Y;
        EXPECT_EQ(d->Entity, c.entity) << c.at.X << ", " << c.at.Y;
        EXPECT_EQ(d->SnapType, c.mode) << c.at.X << ", " << c.at.Y;
    }
    EXPECT_EQ(At({30, -10, 0}), nullptr) << "the quadrant off the arc";
}

TEST_F(ObjectSnapsTest, ANewMaskFillsTheGridWithoutTouchingTheLastCanvas) {
    AddCircle(model, {50, 50, 0}, 30, 5);
    AddLine(model, {0, 0, 0}, {100, 100, 0}, "0", 7);
    const Bitmap shown = Draw();  // the canvas of this pass is gone with its bitmap
    const Bitmap before = shown;
    EXPECT_EQ(image->SnapMatrix().Count(), 0);
    image->SetObjectSnapMask(TObjectSnapState{osCenter, osEndPt});
    ASSERT_NE(At({50, 50, 0}), nullptr);
    EXPECT_EQ(At({50, 50, 0})->SnapType, osCenter);
    ASSERT_NE(At({100, 100, 0}), nullptr);
    EXPECT_FALSE(image->SnapOnlyIterate());
    for (int y = 0; y < kSnapSide; ++y)
        for (int x = 0; x < kSnapSide; ++x) ASSERT_EQ(shown.Pixel(x, y), before.Pixel(x, y));
    // The next pass still draws as before.
    const Bitmap again = Draw();
    EXPECT_GT(CountColor(again, kBlue), 100);
}

// ----- the pick bitmap

TEST_F(ObjectSnapsTest, APickBitmapOutOfColoursIsDrawnAgainAlone) {
    TkwDXFLine* lines[3];
    for (int i = 0; i < 3; ++i)
        lines[i] = AddLine(model, {0, 20.0 + 30 * i, 0}, {100, 20.0 + 30 * i, 0}, "0", 7);
    image->SetSelectionMatrix(std::make_unique<TkwSelectionMatrix>());
    image->SetMatrixMode(1);
    image->SetObjectSnapMask(TObjectSnapState{osEndPt});
    TkwSelectionMatrix& pick = *image->SelectionMatrix();
    pick.SetOverflowLimit(4);
    pick.SetPrecision(0);
    Draw();
    ASSERT_EQ(pick.CurrColor(), 3);
    // A pass over part of the view keeps the colours of the rest: three more run them out.
    Bitmap part(kSnapSide, kSnapSide, platform::pf32bit);
    part.Fill(platform::clWhite);
    part.GetCanvas().IntersectClipRect({0, 0, 40, kSnapSide});
    image->Draw(part.GetCanvas(), {0, 0, kSnapSide - 1, kSnapSide - 1});
    EXPECT_FALSE(pick.IsOverflow());
    EXPECT_EQ(pick.CurrColor(), 3);
    for (int i = 0; i < 3; ++i) {
        const TPoint d = image->GetPoint({80, 20.0 + 30 * i, 0});
        EXPECT_EQ(pick.GetElementInMatrix(d.X, d.Y).Entity, lines[i]) << i;
    }
    // Nothing of the pick-only pass reached the canvas beyond the part drawn.
    for (int y = 0; y < kSnapSide; ++y)
        for (int x = 41; x < kSnapSide; ++x) ASSERT_EQ(part.Pixel(x, y), platform::clWhite);
    EXPECT_EQ(image->SelectionMode(), smEnabled);
    EXPECT_EQ(image->ObjectSnapMask(), TObjectSnapState{osEndPt});
}

// ----- the rotation pass

class ImageRotationTest : public SceneTest {
protected:
    TkwDXFImageEnt* AddTurnedImage(double angle) {
        auto e = MakeEntity<TkwDXFImageEnt>();
        e->SetSize({20, 10, 0});
        const double a = angle * M_PI / 180;
        e->SetUVector({std::cos(a), std::sin(a), 0});
        e->SetVVector({-std::sin(a), std::cos(a), 0});
        e->SetPoint({10, 10, 0});
        return Add(model, std::move(e), "0", 7);
    }
    static double UAngle(const TkwDXFImageEnt* e) {
        return GetAngleOfVector(e->Point(), e->Point1(), 0);
    }
};

TEST_F(ImageRotationTest, QuarterTurnedImagesAreTurnedBackOthersLeftAlone) {
    TkwDXFImageEnt* quarter = AddTurnedImage(90);
    TkwDXFImageEnt* oblique = AddTurnedImage(45);
    TkwDXFImageEnt* upright = AddTurnedImage(0);
    const TFPoint obliqueU = oblique->UVector();
    image->SetCurrentLayout(model);
    TkwCADIterate* before = conv->Params();
    image->RotateImages();
    EXPECT_EQ(conv->Params(), before);
    EXPECT_NEAR(UAngle(quarter), 0, 1e-9);
    EXPECT_NEAR(quarter->Size().X, 10, 1e-9);  // the frame turned with the picture
    EXPECT_EQ(oblique->UVector(), obliqueU);
    EXPECT_NEAR(UAngle(upright), 0, 1e-9);
    EXPECT_NEAR(upright->Size().X, 20, 1e-9);
}

TEST_F(ImageRotationTest, AnIteratorNeedsAProcedureAndAnImage) {
    TkwIteratorBase none(nullptr);
    EXPECT_FALSE(none.Iterate(image.get()));
    TkwIteratorProc proc;
    TkwIteratorBase iterator(&proc);
    EXPECT_FALSE(iterator.Iterate(nullptr));
    EXPECT_EQ(proc.Converter(), nullptr);
    EXPECT_TRUE(iterator.Iterate(image.get()));
}

}  // namespace
}  // namespace rendertest
