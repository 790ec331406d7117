/*
 * Checks the per-pixel grid of snap records, first by itself and then as drawing passes fill it.
 * Most scene tests take one path: entities go into the model, a snap mask is set, Draw renders to
 * a square bitmap, and At turns a drawing point into a pixel and reads the record there. A Draw
 * must come before a lookup, because the pixel is found through the view it sets up; a mask set
 * afterwards refills the grid for that same view. The last tests use the scene for the pick bitmap
 * and for turning images.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "CAD/base/Angles.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Ole2Frame.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/RasterImages.h"
#include "CAD/model/Text.h"
#include "CAD/render/EntityIterator.h"
#include "CAD/render/SelectionMatrix.h"
#include "CAD/render/SnapMatrix.h"
#include "RenderScene.h"
#include "platform/graphics/Metafile.h"

namespace rendertest {
namespace {

// ----- the grid alone

TEST(SnapMatrix, SizesCellsAndTheirRecords) {
    // A new grid is one empty cell, not zero cells, so a lookup at (0, 0) is valid before the
    // first Resize.
    TkwSnapMatrix grid;
    EXPECT_EQ(grid.ColsCount(), 1);
    EXPECT_EQ(grid.RowsCount(), 1);
    EXPECT_EQ(grid.GetCell(0, 0), nullptr);
    // A width of zero is raised to one column, while the height of 5 is taken as given.
    grid.Resize(0, 5);
    EXPECT_EQ(grid.ColsCount(), 1);
    EXPECT_EQ(grid.RowsCount(), 5);
    grid.Resize(10, 8);
    // The record lives in the grid's own storage, so the test never frees it. The same record may
    // stand in several cells, as it does below in (3, 4) and (9, 7).
    TSnapData* d = grid.CreateNewData();
    *d = {};
    grid.SetCell(3, 4, d);
    grid.SetCell(10, 4, d);  // outside: ignored
    EXPECT_EQ(grid.GetCell(3, 4), d);
    // Ten columns run from 0 to 9, so column 10 is the first one outside. Reading there or at -1
    // gives null, the same answer as an empty cell.
    EXPECT_EQ(grid.GetCell(10, 4), nullptr);
    EXPECT_EQ(grid.GetCell(-1, 0), nullptr);
    // The rectangle is normalised and cut to the grid; its edges are inside.
    grid.SetCell(9, 7, d);
    // Put in order, the edges are 9 to 12 across and 7 to 9 down; cut to the 10 by 8 grid, that
    // leaves the single cell (9, 7). The record in (3, 4) must survive.
    grid.ClearRect({12, 9, 9, 7});
    EXPECT_EQ(grid.GetCell(9, 7), nullptr);
    EXPECT_EQ(grid.GetCell(3, 4), d);
    // Equal edges still cover one cell, because both edges belong to the rectangle.
    grid.ClearRect({3, 4, 3, 4});
    EXPECT_EQ(grid.GetCell(3, 4), nullptr);
}

TEST(SnapMatrix, ARecordOnAnotherEntitysPixelNamesThatEntity) {
    TkwSnapMatrix grid;
    grid.Resize(4, 4);
    auto* first = reinterpret_cast<TkwDXFEntity*>(0x10);  // only compared
    auto* second = reinterpret_cast<TkwDXFEntity*>(0x20);
    // Makes a blank record that names only its entity. EntityIntersected therefore starts out
    // null, and a value found in it later was written by SetCell.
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
    // SetCell links the incoming record to the entity it displaces. The newer record takes the
    // cell, and the older entity stays reachable only through that link.
    TSnapData* other = record(second);
    grid.SetCell(1, 1, other);
    EXPECT_EQ(other->EntityIntersected, first);
    // The first entity again: the one it met before is kept.
    TSnapData* back = record(first);
    // The cell holds second's record, which in turn names first. The incoming record belongs to
    // first, so it must come out naming second and not itself.
    grid.SetCell(1, 1, back);
    EXPECT_EQ(back->EntityIntersected, second);
}

TEST(SnapMatrix, MoreThanABlockOfRecordsOpensASecondBlockThatClearReuses) {
    TkwSnapMatrix grid;
    TSnapData* first = nullptr;
    // The bound is inclusive: the loop takes BlockSize + 1 records, one more than a block holds.
    for (int i = 0; i <= TkwSnapMatrix::BlockSize; ++i) {
        TSnapData* d = grid.CreateNewData();
        if (i == 0) first = d;
    }
    EXPECT_EQ(grid.Count(), TkwSnapMatrix::BlockSize + 1);
    EXPECT_EQ(grid.BlocksCount(), 2);
    // Clear sets the count back but keeps the blocks, so the next record has the address of the
    // very first one. A record pointer must not be used after a Clear, as its storage is handed
    // out again.
    grid.Clear();
    EXPECT_EQ(grid.Count(), 0);
    EXPECT_EQ(grid.CreateNewData(), first);
    // Together with the record taken just above, this makes BlockSize + 6. They need the second
    // block again but no third one.
    for (int i = 0; i < TkwSnapMatrix::BlockSize + 5; ++i) grid.CreateNewData();
    EXPECT_EQ(grid.BlocksCount(), 2);
}

// ----- the grid filled by the drawing

class ObjectSnapsTest : public SceneTest {
protected:
    // Render draws into a rectangle that ends at side - 1, here 100. A drawing that spans 0 to 100
    // thus comes out at one pixel a unit.
    static constexpr int kSnapSide = 101;

    // Runs one full pass over the model. Render asks for the extents on each call, so an entity
    // outside the earlier ones changes the scale; many tests add a long diagonal line to hold the
    // view still.
    Bitmap Draw() {
        image->SetVisibleArea({kSnapSide, kSnapSide});
        return Render(model, kSnapSide, kSnapSide);
    }
    // Finds the pixel through the image's current view, so it needs a pass to have run. Null means
    // that no record stands on that pixel. Tests look a point up again after each pass and do not
    // keep the pointer, since the grid reuses its records.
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
    // The lines are drawn in the order they were added, so the second one's record is put last,
    // takes the shared pixel and names the first as the entity it met.
    EXPECT_EQ(d->Entity, second);
    EXPECT_EQ(d->EntityIntersected, first);
    EXPECT_EQ(d->SnapType, osEndPt);
    EXPECT_EQ(d->CADPoint, (TFPoint{50, 50, 0}));
    // Only the first line reaches its start point, so its record there has no partner.
    ASSERT_NE(At({0, 0, 0}), nullptr);
    EXPECT_EQ(At({0, 0, 0})->Entity, first);
    EXPECT_EQ(At({0, 0, 0})->EntityIntersected, nullptr);
}

TEST_F(ObjectSnapsTest, OnlyTheModesOfTheMaskArePut) {
    AddCircle(model, {50, 50, 0}, 30, 5);
    AddLine(model, {0, 0, 0}, {100, 100, 0}, "0", 7);
    // The circle's centre is (50, 50) and its right quadrant 50 + 30 = 80 along X; the line
    // supplies the end at (100, 100). In the third case osDisabled overrides the two modes set
    // beside it, and an empty mask gives the same result.
    struct Case {
        TObjectSnapState mask;
        bool centre, quadrant, end;
    } cases[] = {
        {TObjectSnapState{osEndPt}, false, false, true},
        {TObjectSnapState{osCenter, osQuadrant}, true, true, false},
        {TObjectSnapState{osCenter, osEndPt, osDisabled}, false, false, false},
        {TObjectSnapState{}, false, false, false},
    };
    // One image serves all four masks, so a case also fails if records of the previous mask stay
    // behind: the first leaves an end at (100, 100) that the second expects to be gone.
    for (const Case& c : cases) {
        image->SetObjectSnapMask(c.mask);
        Draw();
        EXPECT_EQ(At({50, 50, 0}) != nullptr, c.centre);
        EXPECT_EQ(At({80, 50, 0}) != nullptr, c.quadrant);
        EXPECT_EQ(At({100, 100, 0}) != nullptr, c.end);
    }
}

// The ends of a block's line show through every kind the pass enters as an insert; a dimension's
// only while dimensions are shown.
TEST_F(ObjectSnapsTest, TheBlocksOfInsertLikeKindsAreEntered) {
    auto* block = dynamic_cast<TkwDXFBlock*>(
        conv->NewNamedEntity(conv->GetSection(csBlocks), "TkwDXFBlock", "B"));
    ASSERT_NE(block, nullptr);
    auto line = MakeEntity<TkwDXFLine>();
    line->SetLine({{0, 0, 0}, {10, 0, 0}});
    AddOwnedEntity(block, std::move(line));
    conv->Loads(block);
    // The insert at (40, 50) moves the block's line from 0..10 to 40..50 along X, so its far end
    // comes to (50, 50), the point looked up below. The lambda takes its kind as a template
    // argument that cannot be deduced, hence the spelled-out operator() calls.
    auto place = [&]<TkwCADEntities Kind>() -> TkwDXFEntity* {
        auto insert = MakeEntity<InsertOfKind<Kind>>();
        insert->SetBlock(block);
        insert->SetPoint({40, 50, 0});
        return Add(model, std::move(insert), "0", 7);
    };
    // The insert is made by a function and not stored, so that each case adds its own entity to
    // the model only when its turn comes.
    struct Case {
        std::function<TkwDXFEntity*()> place;
        bool dimensionsShown;
        bool entered;
    };
    const Case cases[] = {
        {[&] { return place.operator()<ceInsert>(); }, true, true},
        {[&] { return place.operator()<ceTolerance>(); }, true, true},
        {[&] { return place.operator()<ceMText>(); }, true, true},
        {[&] { return place.operator()<ceACADTable>(); }, true, true},
        {[&] { return place.operator()<ceMLine>(); }, true, true},
        {[&] { return place.operator()<ceDimension>(); }, true, true},
        {[&] { return place.operator()<ceDimension>(); }, false, false},
    };
    // Far from the block, so that the view is the same for every case.
    AddLine(model, {0, 0, 0}, {100, 100, 0}, "0", 7);
    image->SetObjectSnapMask(TObjectSnapState{osEndPt});
    for (const Case& c : cases) {
        TkwDXFEntity* insert = c.place();
        SCOPED_TRACE(int(insert->EntType()));
        image->SetDimensionsVisible(c.dimensionsShown);
        // Looks the pixel up anew on each call, because the grid is filled twice per case: once by
        // the drawing and once by the new mask.
        auto endShown = [&] {
            TSnapData* end = At({50, 50, 0});
            return end != nullptr && end->SnapType == osEndPt;
        };
        Draw();
        EXPECT_EQ(endShown(), c.entered) << "drawn";
        // A new mask walks the drawing again for the snaps alone.
        image->SetObjectSnapMask(TObjectSnapState{osEndPt});
        EXPECT_EQ(endShown(), c.entered) << "snaps alone";
        // The last case expects no end at (50, 50), and an insert of an earlier case left visible
        // would supply one.
        insert->SetVisibility(false);  // out of the next case's way
    }
}

TEST_F(ObjectSnapsTest, InsertionPointsOnlyWithTheirMode) {
    auto text = MakeEntity<TkwDXFText>();
    text->SetText("A");
    text->SetPoint({20, 30, 0});
    text->SetHeight(5);
    Add(model, std::move(text), "0", 7);
    // At X 20 the diagonal is at Y 20, clear of the text's point at (20, 30), so a record there
    // can only come from the text.
    AddLine(model, {0, 0, 0}, {100, 100, 0}, "0", 7);
    image->SetObjectSnapMask(TObjectSnapState{osEndPt});
    Draw();
    EXPECT_EQ(At({20, 30, 0}), nullptr);
    // osEndPt stays in the mask, which leaves osInsert as the only difference between the two
    // passes.
    image->SetObjectSnapMask(TObjectSnapState{osEndPt, osInsert});
    Draw();
    ASSERT_NE(At({20, 30, 0}), nullptr);
    EXPECT_EQ(At({20, 30, 0})->SnapType, osInsert);
}

TEST_F(ObjectSnapsTest, FramesAndBulgedSegmentsGiveTheirPoints) {
    auto picture = MakeEntity<TkwDXFImageEnt>();
    // A 20 by 10 picture placed at (10, 60) has its opposite corner at (30, 70); both corners are
    // looked up as end points.
    picture->SetSize({20, 10, 0});
    picture->SetPoint({10, 60, 0});
    TkwDXFImageEnt* shown = Add(model, std::move(picture), "0", 7);
    auto ole = MakeEntity<TkwDXFOle2Frame>();
    ole->SetPoint({60, 90, 0});
    // The OLE frame is given by two opposite corners instead of a corner and a size.
    ole->SetPoint1({90, 70, 0});
    TkwDXFOle2Frame* frame = Add(model, std::move(ole), "0", 7);
    // A half circle from (10, 10) to (50, 10) running clockwise through (30, 30).
    auto bulged = MakeEntity<TkwDXFLWPolyline>();
    // A bulge is the tangent of a quarter of the arc's angle, negative for clockwise, so -1 is a
    // half circle. The chord from X 10 to X 50 makes the radius 20 and the centre (30, 10).
    AddVertex(*bulged, {10, 10, 0})->SetBulge(-1);
    AddVertex(*bulged, {50, 10, 0});
    TkwDXFPolyline* arc = Add(model, TkwOwned<TkwDXFPolyline>(std::move(bulged)), "0", 7);
    // The line starts at Y -20 so that the view takes in (30, -10), the bottom of the full circle.
    // The null expected there at the end then means that no quadrant was put, not that the pixel
    // is outside the grid.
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

TEST_F(ObjectSnapsTest, OfWhatShrinksToOnePixelOnlyAPointHasItsSnapPoint) {
    AddLine(model, {0, 0, 0}, {100, 100, 0}, "0", 7);
    // The circle is 0.4 units across, less than a pixel at one pixel a unit.
    TkwDXFCircle* speck = AddCircle(model, {30, 70, 0}, 0.2, 5);
    auto dot = MakeEntity<TkwDXFPoint>();
    dot->SetPoint({70, 30, 0});
    TkwDXFPoint* point = Add(model, std::move(dot), "0", 7);
    const TObjectSnapState mask{osEndPt, osCenter, osQuadrant};
    image->SetObjectSnapMask(mask);
    Draw();
    // Then the same from the pass that fills the grid alone.
    for (const char* pass : {"drawing", "snap only"}) {
        SCOPED_TRACE(pass);
        const TSnapData* d = At({30, 70, 0});
        // The pixel may be empty or hold a record of another entity; only one that names the small
        // circle is wrong.
        EXPECT_TRUE(!d || d->Entity != speck);
        ASSERT_NE(At({70, 30, 0}), nullptr);
        EXPECT_EQ(At({70, 30, 0})->Entity, point);
        // Setting the mask starts the pass that fills the grid alone, so the second round of the
        // loop reads what that pass has put.
        image->SetObjectSnapMask(mask);
    }
}

TEST_F(ObjectSnapsTest, WithoutSnappingAPassLeavesTheGridOneCell) {
    AddLine(model, {0, 0, 0}, {100, 100, 0}, "0", 7);
    image->SetObjectSnapMask(TObjectSnapState{osEndPt});
    Draw();
    // With snapping on, the grid has a column for each pixel of the view.
    EXPECT_EQ(image->SnapMatrix().ColsCount(), kSnapSide);
    ASSERT_NE(At({100, 100, 0}), nullptr);
    image->SetObjectSnapMask(TObjectSnapState{});
    Draw();
    EXPECT_EQ(image->SnapMatrix().ColsCount(), 1);
    EXPECT_EQ(image->SnapMatrix().RowsCount(), 1);
    // The drawing's origin lies at the bottom left of the view, well outside the one cell that is
    // left, and the lookup still has to answer null.
    EXPECT_EQ(At({0, 0, 0}), nullptr);
    // A metafile as large as a fill's picture: a pointer a pixel would take gigabytes.
    image->SetVisibleArea({0, 0});
    // The mask is still empty here, so the size of the export must not reach the grid.
    ASSERT_NE(image->ExportToMetafile(4096000, 4096000), nullptr);
    EXPECT_EQ(image->SnapMatrix().ColsCount(), 1);
    EXPECT_EQ(image->SnapMatrix().RowsCount(), 1);
}

TEST_F(ObjectSnapsTest, ANewMaskFillsTheGridWithoutTouchingTheLastCanvas) {
    AddCircle(model, {50, 50, 0}, 30, 5);
    AddLine(model, {0, 0, 0}, {100, 100, 0}, "0", 7);
    const Bitmap shown = Draw();  // the canvas of this pass is gone with its bitmap
    const Bitmap before = shown;
    // No mask has been set yet, so the pass drew the scene without making a single record.
    EXPECT_EQ(image->SnapMatrix().Count(), 0);
    // There is no Draw between this call and the lookups: the mask alone fills the grid, using the
    // view of the last pass.
    image->SetObjectSnapMask(TObjectSnapState{osCenter, osEndPt});
    ASSERT_NE(At({50, 50, 0}), nullptr);
    EXPECT_EQ(At({50, 50, 0})->SnapType, osCenter);
    ASSERT_NE(At({100, 100, 0}), nullptr);
    // The snap-only state has to end with its pass; left on, it would keep the next Draw from
    // reaching the canvas.
    EXPECT_FALSE(image->SnapOnlyIterate());
    for (int y = 0; y < kSnapSide; ++y)
        for (int x = 0; x < kSnapSide; ++x) ASSERT_EQ(shown.Pixel(x, y), before.Pixel(x, y));
    // The next pass still draws as before.
    const Bitmap again = Draw();
    // The outline of a circle of radius 30 covers roughly 170 pixels. More than 100 blue ones show
    // that it was drawn without tying the test to the exact raster.
    EXPECT_GT(CountColor(again, kBlue), 100);
}

// Each case draws one entity beside a diagonal from (0, 0) to (100, 100) that fixes the view
// at one pixel a unit, and finds its records where it is drawn (CADPoint exact) and none of
// the modes that must not be there (a pixel may hold another point of the entity). An extrusion of
// (0, 1, 0) stands a curve upright: its object X runs along -X, its Y along Z and its Z (elevation,
// thickness) along Y.
class SnapRecordTest;

// The entity is described by a function because it can only be built once the fixture has its
// model. Points in both lists are in drawing coordinates, after extrusion and elevation have been
// applied.
struct SnapRecordCase {
    const char* name;
    std::function<TkwDXFEntity*(SnapRecordTest&)> build;
    std::vector<std::pair<TFPoint, TObjectSnapMode>> records;
    std::vector<std::pair<TFPoint, TObjectSnapMode>> none;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name;
// without it, a failure would show the raw bytes of the struct.
void PrintTo(const SnapRecordCase& c, std::ostream* os) {
    *os << c.name;
}

class SnapRecordTest : public ObjectSnapsTest,
                       public ::testing::WithParamInterface<SnapRecordCase> {
public:
    // Public because the builders in the case table are free functions, which cannot call the
    // protected Add or reach the model.
    template <class T>
    T* Put(TkwOwned<T> e) {
        return Add(model, std::move(e), "0", 7);
    }
};

TEST_P(SnapRecordTest, PointsStandWhereTheEntityIsDrawn) {
    const SnapRecordCase& c = GetParam();
    AddLine(model, {0, 0, 0}, {100, 100, 0}, "0", 7);
    const TkwDXFEntity* entity = c.build(*this);
    image->SetObjectSnapMask(TObjectSnapState{osEndPt, osCenter, osQuadrant});
    Draw();
    for (const auto& [at, mode] : c.records) {
        SCOPED_TRACE(std::to_string(at.X) + ", " + std::to_string(at.Y) + ", " +
                     std::to_string(at.Z));
        const TSnapData* d = At(at);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Entity, entity);
        EXPECT_EQ(d->SnapType, mode);
        // The bound applies to the squared distance, so the stored point has to lie within 1e-9
        // units of the expected one, Z included.
        EXPECT_NEAR(SquaredDistanceFPoint(d->CADPoint, at), 0, 1e-18);
    }
    for (const auto& [at, mode] : c.none) {
        const TSnapData* d = At(at);
        // An empty pixel, another entity's record or another mode of the same entity all pass;
        // only the exact unwanted pair fails.
        EXPECT_TRUE(!d || d->Entity != entity || d->SnapType != mode) << at.X << ", " << at.Y;
    }
}

// An ellipse about (50, 50) whose minor axis is half its major one.
TkwDXFEntity* PutEllipse(SnapRecordTest& t, TFPoint major, double start, double end) {
    auto ellipse = MakeEntity<TkwDXFEllipse>();
    ellipse->SetPoint({50, 50, 0});
    // The major axis is a vector from the centre, not a point: (40, 0, 0) ends at (90, 50). With
    // the ratio of 0.5 the minor axis is 20 long and ends at (50, 70) and (50, 30).
    ellipse->SetRadPt(major);
    ellipse->SetRatio(0.5);
    ellipse->SetStartAngle(start);
    ellipse->SetEndAngle(end);
    return t.Put(std::move(ellipse));
}

const SnapRecordCase kSnapRecordCases[] = {
    {"PolylineAtItsElevation",
     [](SnapRecordTest& t) -> TkwDXFEntity* {
         auto p = MakeEntity<TkwDXFLWPolyline>();
         AddVertex(*p, {20, 60, 0});
         AddVertex(*p, {70, 90, 0});
         // The vertices have Z 0, so the 5 in the expected points comes from the elevation alone.
         p->SetElevation(5);
         return t.Put(TkwOwned<TkwDXFPolyline>(std::move(p)));
     },
     {{{20, 60, 5}, osEndPt}, {{70, 90, 5}, osEndPt}},
     {}},
    {"UprightPolylineAndItsThicknessCopy",
     [](SnapRecordTest& t) -> TkwDXFEntity* {
         // A 2-D polyline, its vertices as its file gives them; a spline frame point is no
         // drawn point.
         auto p = MakeEntity<TkwDXFPolyline>();
         // With this extrusion an object point (x, y) is drawn at (-x, elevation, y): (-50, 40) at
         // elevation 20 goes to (50, 20, 40).
         AddVertex(*p, {-10, 0, 0});
         // Were it drawn, this vertex would stand at (30, 20, 60), with its thickness copy at (30,
         // 50, 60); both are in the list of points that must be missing.
         AddVertex(*p, {-30, 60, 0}, TkwDXFVertex::FlagSplineFrame);
         AddVertex(*p, {-50, 40, 0});
         AddVertex(*p, {-90, 80, 0});
         p->SetExtrusion({0, 1, 0});
         p->SetElevation(20);
         // The thickness runs along the object's Z, which is the drawing's Y here, so the copy of
         // each vertex moves from Y 20 to Y 50.
         p->SetZThick(30);
         return t.Put(std::move(p));
     },
     {{{10, 20, 0}, osEndPt},
      {{50, 20, 40}, osEndPt},
      {{90, 20, 80}, osEndPt},
      {{10, 50, 0}, osEndPt},
      {{50, 50, 40}, osEndPt},
      {{90, 50, 80}, osEndPt}},
     {{{30, 20, 60}, osEndPt}, {{30, 50, 60}, osEndPt}}},
    {"BulgeOfAMirroredPolyline",
     [](SnapRecordTest& t) -> TkwDXFEntity* {
         // Seen from below: the half circle running counter-clockwise from (-10, 40) to
         // (-50, 40) about (-30, 40) bulges up to (-30, 60).
         auto p = MakeEntity<TkwDXFLWPolyline>();
         AddVertex(*p, {-10, 40, 0})->SetBulge(1);
         AddVertex(*p, {-50, 40, 0});
         // An extrusion along -Z negates X and keeps Y, which brings the arc's top from (-30, 60)
         // to (30, 60). The quadrant at (30, 20) is on the half of the circle that is not drawn.
         p->SetExtrusion({0, 0, -1});
         return t.Put(TkwOwned<TkwDXFPolyline>(std::move(p)));
     },
     {{{30, 40, 0}, osCenter}, {{30, 60, 0}, osQuadrant}},
     {{{30, 20, 0}, osQuadrant}}},
    {"BulgeOfAnUprightPolylineHasNoQuadrants",
     [](SnapRecordTest& t) -> TkwDXFEntity* {
         auto p = MakeEntity<TkwDXFLWPolyline>();
         AddVertex(*p, {-10, 40, 0})->SetBulge(1);
         AddVertex(*p, {-50, 40, 0});
         // Standing upright, the half circle is seen edge on from above. Its top at (30, 70, 60)
         // would share a pixel with the centre at (30, 70, 40), and the centre's record is the one
         // expected there.
         p->SetExtrusion({0, 1, 0});
         p->SetElevation(70);
         return t.Put(TkwOwned<TkwDXFPolyline>(std::move(p)));
     },
     {{{30, 70, 40}, osCenter}, {{10, 70, 40}, osEndPt}, {{50, 70, 40}, osEndPt}},
     {{{30, 70, 60}, osQuadrant}}},
    {"MirroredCircle",
     [](SnapRecordTest& t) -> TkwDXFEntity* {
         auto circle = MakeEntity<TkwDXFCircle>();
         // The centre is in object coordinates: X -50 is mirrored to 50, and the quadrants lie 30
         // to each side of that.
         circle->SetPoint({-50, 50, 0});
         circle->SetRadius(30);
         circle->SetExtrusion({0, 0, -1});
         return t.Put(std::move(circle));
     },
     {{{50, 50, 0}, osCenter},
      {{20, 50, 0}, osQuadrant},
      {{80, 50, 0}, osQuadrant},
      {{50, 20, 0}, osQuadrant},
      {{50, 80, 0}, osQuadrant}},
     {}},
    {"UprightCircleHasNoQuadrants",
     [](SnapRecordTest& t) -> TkwDXFEntity* {
         auto circle = MakeEntity<TkwDXFCircle>();
         // Here the third coordinate is the object's Z, so the centre (-50, 50, 20) is drawn at
         // (50, 20, 50).
         circle->SetPoint({-50, 50, 20});
         circle->SetRadius(30);
         circle->SetExtrusion({0, 1, 0});
         return t.Put(std::move(circle));
     },
     {{{50, 20, 50}, osCenter}},
     {{{20, 20, 50}, osQuadrant}, {{80, 20, 50}, osQuadrant}}},
    {"MirroredArc",
     [](SnapRecordTest& t) -> TkwDXFEntity* {
         auto arc = MakeEntity<TkwDXFArc>();
         arc->SetPoint({-50, 50, 0});
         arc->SetRadius(30);
         // Of the four quadrant angles only 90 lies between 45 and 135. Mirroring X maps this
         // range onto itself, so the top at (50, 80) is the one quadrant left.
         arc->SetStartAngle(45);
         arc->SetEndAngle(135);
         arc->SetExtrusion({0, 0, -1});
         return t.Put(std::move(arc));
     },
     {{{50, 50, 0}, osCenter}, {{50, 80, 0}, osQuadrant}},
     {{{20, 50, 0}, osQuadrant}, {{80, 50, 0}, osQuadrant}, {{50, 20, 0}, osQuadrant}}},
    {"EllipticArcQuadrantsWithinItsParameters",
     [](SnapRecordTest& t) {
         // The range from 45 to 200 holds the parameters 90 and 180, which are (50, 70) and (10,
         // 50), but neither 0 nor 270.
         return PutEllipse(t, {40, 0, 0}, 45, 200);
     },
     {{{50, 50, 0}, osCenter}, {{50, 70, 0}, osQuadrant}, {{10, 50, 0}, osQuadrant}},
     {{{90, 50, 0}, osQuadrant}, {{50, 30, 0}, osQuadrant}}},
    {"EllipticArcOverItsZeroParameter",
     [](SnapRecordTest& t) {
         // The major axis points up: parameter 0 at the top, 90 to the left.
         return PutEllipse(t, {0, 40, 0}, 300, 60);
     },
     {{{50, 90, 0}, osQuadrant}},
     {{{30, 50, 0}, osQuadrant}, {{50, 10, 0}, osQuadrant}, {{70, 50, 0}, osQuadrant}}},
    {"FullEllipseHasAllFourQuadrants",
     [](SnapRecordTest& t) {
         // Start and end meet in the same point, which has to count as the whole ellipse and not
         // as an empty arc.
         return PutEllipse(t, {40, 0, 0}, 0, 360);
     },
     {{{90, 50, 0}, osQuadrant},
      {{50, 70, 0}, osQuadrant},
      {{10, 50, 0}, osQuadrant},
      {{50, 30, 0}, osQuadrant}},
     {}},
};

// The case's name replaces the index in the test's name, so the names in the table must be unique
// and made of letters, digits or underscores only.
INSTANTIATE_TEST_SUITE_P(Entities, SnapRecordTest, ::testing::ValuesIn(kSnapRecordCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ----- the pick bitmap

TEST_F(ObjectSnapsTest, APickBitmapOutOfColoursIsDrawnAgainAlone) {
    TkwDXFLine* lines[3];
    for (int i = 0; i < 3; ++i)
        lines[i] = AddLine(model, {0, 20.0 + 30 * i, 0}, {100, 20.0 + 30 * i, 0}, "0", 7);
    // The image takes ownership of the matrix, so the test reaches it through a reference fetched
    // after the handover.
    image->SetSelectionMatrix(std::make_unique<TkwSelectionMatrix>());
    image->SetMatrixMode(1);
    image->SetObjectSnapMask(TObjectSnapState{osEndPt});
    TkwSelectionMatrix& pick = *image->SelectionMatrix();
    // Three lines bring the colour counter to 3. Three more in a second pass would bring it to 6,
    // past the limit of 4, which is what forces the pick bitmap to be redrawn.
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
    // A counter back at 3 shows that the colours were handed out from the start again instead of
    // being continued.
    EXPECT_EQ(pick.CurrColor(), 3);
    for (int i = 0; i < 3; ++i) {
        // X 80 lies outside the clipped strip, so the lines are found here only if the pick bitmap
        // is right for the whole view and not just for the part drawn.
        const TPoint d = image->GetPoint({80, 20.0 + 30 * i, 0});
        EXPECT_EQ(pick.GetElementInMatrix(d.X, d.Y).Entity, lines[i]) << i;
    }
    // Nothing of the pick-only pass reached the canvas beyond the part drawn.
    for (int y = 0; y < kSnapSide; ++y)
        for (int x = 41; x < kSnapSide; ++x) ASSERT_EQ(part.Pixel(x, y), platform::clWhite);
    // The pass for the pick bitmap alone must leave the image's selection mode and snap mask as
    // the caller set them.
    EXPECT_EQ(image->SelectionMode(), smEnabled);
    EXPECT_EQ(image->ObjectSnapMask(), TObjectSnapState{osEndPt});
}

// ----- the rotation pass

class ImageRotationTest : public SceneTest {
protected:
    // U and V are unit vectors at right angles, both turned counter-clockwise by the angle in
    // degrees. At 90 the cosine is not exactly zero in floating point, so the pass has to
    // recognise a quarter turn within a tolerance.
    TkwDXFImageEnt* AddTurnedImage(double angle) {
        auto e = MakeEntity<TkwDXFImageEnt>();
        e->SetSize({20, 10, 0});
        const double a = angle * M_PI / 180;
        e->SetUVector({std::cos(a), std::sin(a), 0});
        e->SetVVector({-std::sin(a), std::cos(a), 0});
        e->SetPoint({10, 10, 0});
        return Add(model, std::move(e), "0", 7);
    }
    // Measures the direction between two points of the placed image instead of reading the U
    // vector.
    static double UAngle(const TkwDXFImageEnt* e) {
        return GetAngleOfVector(e->Point(), e->Point1(), 0);
    }
};

TEST_F(ImageRotationTest, QuarterTurnedImagesAreTurnedBackOthersLeftAlone) {
    TkwDXFImageEnt* quarter = AddTurnedImage(90);
    TkwDXFImageEnt* oblique = AddTurnedImage(45);
    TkwDXFImageEnt* upright = AddTurnedImage(0);
    // A copy taken beforehand, because RotateImages changes the entities in place.
    const TFPoint obliqueU = oblique->UVector();
    image->SetCurrentLayout(model);
    TkwCADIterate* before = conv->Params();
    image->RotateImages();
    // The converter must have the same iteration parameters after the pass as before it.
    EXPECT_EQ(conv->Params(), before);
    EXPECT_NEAR(UAngle(quarter), 0, 1e-9);
    EXPECT_NEAR(quarter->Size().X, 10, 1e-9);  // the frame turned with the picture
    // Compared exactly: an oblique image must not be touched at all, not even by rounding.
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
    // The refused call must not leave the procedure attached to a converter.
    EXPECT_EQ(proc.Converter(), nullptr);
    EXPECT_TRUE(iterator.Iterate(image.get()));
}

}  // namespace
}  // namespace rendertest
