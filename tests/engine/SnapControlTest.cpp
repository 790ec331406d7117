// Object snaps of the navigator: the grid around the mouse, the points computed on the object
// under it, the glyph that shows the snap, and tracking points taken by resting on a snap.
#include "engine/SnapControl.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <vector>

#include "CAD/model/Circles.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Vertices.h"
#include "CAD/pictures/DxfImage.h"
#include "CAD/render/SelectionMatrix.h"
#include "NavigatorFixtures.h"
#include "engine/Tracers.h"
#include "tests/support/Corpus.h"

using namespace navtest;

namespace {

// A 100 x 50 box drawn as four lines, with what a test adds, in a 300 x 200 navigator; moving
// the mouse asks the navigator for the drawing point, which snaps.
class SnapControlTest : public NavigatorTest {
protected:
    // Builds the box but does not show it, so that a test can add its entities first. Show then
    // moves the drawing into the navigator, while image and model go on pointing into it. From
    // there each test runs the same way: Mask chooses the snaps, Move or MoveTo sends a mouse
    // move, the navigator's handler leaves the snapped point in point, and the snap record comes
    // back as the result.
    void SetUp() override {
        NavigatorTest::SetUp();
        drawing = BoxDrawing(100, 50);
        image = drawing.get();
        model = dynamic_cast<TkwDXFLayout*>(image->GetLayout(0));
    }
    template <class T>
    T* Add(TkwOwned<T> e) {
        // The layer is set and the entity is in the layout before Loads runs on it. The raw
        // pointer is taken before the move empties e.
        e->SetLayer(image->Converter()->LayerByName("0"));
        T* raw = e.get();
        AddOwnedEntity(model, std::move(e));
        image->Converter()->Loads(raw);
        return raw;
    }
    TkwDXFLine* AddLine(TFPoint a, TFPoint b) {
        auto line = MakeEntity<TkwDXFLine>();
        line->SetLine({a, b});
        return Add(std::move(line));
    }
    TkwDXFPolyline* AddPolyline(const std::vector<TFPoint>& points) {
        // The vertices go in first, because Add loads the polyline with what it holds at that
        // moment.
        auto poly = MakeEntity<TkwDXFPolyline>();
        for (const TFPoint& p : points) {
            auto v = MakeEntity<TkwDXFVertex>();
            v->SetPoint(p);
            AddOwnedEntity(poly.get(), std::move(v));
        }
        return Add(std::move(poly));
    }
    // Can be called once in a test, as it moves drawing away. Entities added before it are part of
    // the extents and of the first frame. Mask comes last because it repaints, which needs the
    // drawing shown.
    void Show(TObjectSnapState mask) {
        image->GetExtents();
        image->SetSelectionMatrix(std::make_unique<TkwSelectionMatrix>());
        image->SetMatrixMode(1);
        nav->SetDoubleBuffered(true);
        nav->Picture().SetGraphic(std::move(drawing));
        nav->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(nav.get()));
        // Resting times are measured with the test's own clock, so they follow from the numbers
        // given to Move and not from how fast the test runs.
        snap().SetTickCount([this] { return now; });
        nav->OnMouseMove = [this](TkwDrawingNavigator*, TShiftState, int32_t X, int32_t Y) {
            point = nav->GetDrawingInternalCoords(X, Y);
        };
        Mask(mask);
    }
    TSnapControl& snap() { return nav->SnapControl(); }
    void Mask(TObjectSnapState mask) {
        snap().SetSnapMask(mask);
        nav->Repaint();
        // As the first move after a frame would: the pick bitmap drawn for the view fills the
        // snap grid again, and records a test adds after this stay.
        image->SelectionMatrix();
    }
    QPoint PixelOf(TFPoint p) const {
        const TPoint d = image->GetPoint(p);
        return {d.X, d.Y};
    }
    // The mouse moved to a pixel, at a time of the injected clock.
    TSnapData MoveTo(QPoint pixel, uint32_t at = 0) {
        // Set before the event goes out, since the clock is read while the move is handled.
        now = at;
        // Sent straight to the widget: Qt drops a move to where it believes the mouse is.
        QMouseEvent move(QEvent::MouseMove, pixel, nav->mapToGlobal(pixel), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // Handled before the call returns, so both point and the snap record belong to this move.
        QApplication::sendEvent(nav.get(), &move);
        return snap().SnapData();
    }
    // The offsets are in pixels, with dy counted downwards. They keep the mouse beside the target,
    // so that a result exactly on the target can only come from a snap.
    TSnapData Move(TFPoint p, int dx = 0, int dy = 0, uint32_t at = 0) {
        return MoveTo(PixelOf(p) + QPoint(dx, dy), at);
    }
    // The conversion without any snap, used to show that a point was left alone.
    TFPoint Plain(QPoint pixel) { return nav->GetRealPoint(pixel.x(), pixel.y()); }
    // A record of the snap grid put into a cell by hand.
    void Record(TPoint cell, TFPoint at, TObjectSnapState modes) {
        TSnapData* d = image->SnapMatrix().CreateNewData();
        *d = {};
        // The first line of the box serves as the owner of all records made by hand; these tests
        // look only at the mode and the point.
        d->Entity = image->GetLayout(0)->GetEntity(0);
        d->SnapMode = modes;
        d->CADPoint = d->CADPointInUCS = at;
        // The cell need not be the pixel of the point. The grid test uses this to tell the
        // distance of the cell from that of the point.
        image->SnapMatrix().SetCell(cell.X, cell.Y, d);
    }
    // Asks the snap control without a mouse event, so point keeps its value from the last move.
    TSnapData At(TPoint pixel) {
        TFPoint ucs;
        return snap().GetMouseCoordUCS(pixel.X, pixel.Y, ucs);
    }

    // Empty once Show has run; after that the drawing is reached through image.
    std::unique_ptr<TkwCADImage> drawing;
    TkwCADImage* image = nullptr;
    TkwDXFLayout* model = nullptr;
    uint32_t now = 0;
    TFPoint point;
};

// Compares X and Y only; Z is not looked at.
void ExpectPoint(const TFPoint& got, const TFPoint& want, double tol = 1e-9) {
    EXPECT_NEAR(got.X, want.X, tol);
    EXPECT_NEAR(got.Y, want.Y, tol);
}

TEST_F(SnapControlTest, DisabledOrEmptyMaskGivesThePlainPoint) {
    Show({osEndPt});
    const QPoint nearCorner = PixelOf({100, 0, 0}) + QPoint(-2, 1);
    TSnapData s = MoveTo(nearCorner);
    EXPECT_EQ(s.SnapType, osEndPt);
    ExpectPoint(point, {100, 0, 0});
    // INT_MAX in the marker's X stands for no glyph, so any other value here means that one is
    // shown.
    EXPECT_NE(snap().SnapMarker().Point().X, INT_MAX);
    for (const TObjectSnapState mask : {TObjectSnapState{osDisabled}, TObjectSnapState{},
                                        TObjectSnapState{osEndPt, osDisabled}}) {
        // The last of the three masks holds both osEndPt and osDisabled: osDisabled wins over the
        // other modes in the set.
        Mask(mask);
        s = MoveTo(nearCorner);
        EXPECT_EQ(s.SnapType, osDisabled);
        EXPECT_EQ(s.Entity, nullptr);
        // Compared exactly, not within a tolerance: with nothing to snap to, the result has to be
        // the plain conversion itself.
        EXPECT_EQ(point, Plain(nearCorner));
        EXPECT_EQ(snap().SnapMarker().Point().X, INT_MAX);
    }
}

TEST_F(SnapControlTest, GridRecordsAroundTheMouse) {
    Show({osEndPt, osInsert});
    const TPoint m = image->GetPoint({50, 25, 0});
    const auto pixelPoint = [&](int dx, int dy) { return nav->GetRealPoint(m.X + dx, m.Y + dy); };
    struct Case {
        const char* name;
        std::vector<std::pair<TPoint, TPoint>> records;  // cell and the pixel of its point
        int want;                                        // index of the record taken, -1 none
    };
    // The cells searched reach 10 each way from the mouse: 10,10 is found, 11 is not. The point
    // recorded may lie further off than its cell, 20 pixels being taken and 22 not. Of several
    // records the nearest point wins, 4 before 6. Among equals it is the one a scan by rows from
    // the top, left to right, meets first: -3,0 before 3,0, and 0,-3 before both others.
    const Case cases[] = {
        {"corner of the square", {{{10, 10}, {10, 10}}}, 0},
        {"one cell beyond", {{{11, 0}, {11, 0}}, {{0, -11}, {0, -11}}}, -1},
        {"point 20 pixels off", {{{5, 0}, {20, 0}}}, 0},
        {"point 22 pixels off", {{{5, 0}, {22, 0}}}, -1},
        {"nearest wins", {{{6, 0}, {6, 0}}, {{0, 4}, {0, 4}}}, 1},
        {"left wins a tie", {{{3, 0}, {3, 0}}, {{-3, 0}, {-3, 0}}}, 1},
        {"upper row wins a tie", {{{0, 3}, {0, 3}}, {{3, 0}, {3, 0}}, {{0, -3}, {0, -3}}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the records of the case before and those the repaint wrote, either of which
        // could win.
        image->SnapMatrix().Clear();
        for (const auto& [cell, at] : c.records)
            Record({m.X + cell.X, m.Y + cell.Y}, pixelPoint(at.X, at.Y), {osEndPt});
        const TSnapData s = At(m);
        if (c.want < 0) {
            EXPECT_EQ(s.SnapType, osDisabled);
            // When no record is taken, CADPoint still holds a usable value, the plain point.
            EXPECT_EQ(s.CADPoint, nav->GetRealPoint(m.X, m.Y));
        } else {
            const TPoint at = c.records[size_t(c.want)].second;
            EXPECT_EQ(s.SnapType, osEndPt);
            EXPECT_EQ(s.CADPoint, pixelPoint(at.X, at.Y));
        }
    }
    // A record that is an insertion point and an end point shows as an end point.
    image->SnapMatrix().Clear();
    Record(m, pixelPoint(0, 0), {osInsert, osEndPt});
    EXPECT_EQ(At(m).SnapType, osEndPt);
    EXPECT_EQ(snap().SnapMarker().DestinationSnap(), osEndPt);
    image->SnapMatrix().Clear();
    Record(m, pixelPoint(0, 0), {osInsert});
    EXPECT_EQ(At(m).SnapType, osInsert);
    EXPECT_EQ(snap().SnapMarker().DestinationSnap(), osInsert);
    // The modes found are cut to the mask.
    Mask({osEndPt});
    // Has to come after Mask, which draws the pick bitmap and so fills the grid again.
    image->SnapMatrix().Clear();
    Record(m, pixelPoint(0, 0), {osInsert});
    EXPECT_EQ(At(m).SnapType, osDisabled);
}

TEST_F(SnapControlTest, MiddleHalfOfALineSnapsToItsMiddleTheRestToTheNearestPoint) {
    Show({osMiddle, osNearest});
    // The bottom line runs from 0 to 100, so its middle half is 25 to 75. At 57 the middle wins
    // over the nearest point, which would be about 57,0.
    TSnapData s = Move({57, 0, 0}, 0, 3);
    EXPECT_EQ(s.SnapType, osMiddle);
    // SnapMode lists all the modes that apply here, SnapType the one chosen from them.
    EXPECT_EQ(s.SnapMode, (TObjectSnapState{osMiddle, osNearest}));
    ExpectPoint(point, {50, 0, 0});
    EXPECT_EQ(s.Entity, model->GetEntity(0));
    // 10 lies in the outer quarter. The foot on the line is exact in Y, while X follows the
    // mouse's whole pixel and gets a wider tolerance.
    s = Move({10, 0, 0}, 0, 3);
    EXPECT_EQ(s.SnapType, osNearest);
    EXPECT_NEAR(point.Y, 0, 1e-9);
    EXPECT_NEAR(point.X, 10, 2);
    KeepGrab(*nav, "snap-nearest");
    // Without the nearest snap the outer quarters keep the plain point.
    Mask({osMiddle});
    const QPoint outer = PixelOf({10, 0, 0}) + QPoint(0, 3);
    s = MoveTo(outer);
    EXPECT_EQ(s.SnapType, osDisabled);
    EXPECT_EQ(point, Plain(outer));
}

TEST_F(SnapControlTest, PerpendicularFromTheBasePointBeatsTheMiddle) {
    Show({osMiddle, osNormal});
    // The foot from 48,20 on the line y = 0 is 48,0. The mouse is next to the middle at 50,0, and
    // still the foot is taken.
    snap().SetBasePoint(TFPoint{48, 20, 0});
    TSnapData s = Move({50, 0, 0}, 0, 3);
    EXPECT_EQ(s.SnapType, osNormal);
    ExpectPoint(point, {48, 0, 0});
    // A foot outside the box around the mouse leaves the middle.
    snap().SetBasePoint(TFPoint{20, 20, 0});
    s = Move({50, 0, 0}, 0, 3);
    EXPECT_EQ(s.SnapType, osMiddle);
    ExpectPoint(point, {50, 0, 0});
}

TEST_F(SnapControlTest, ThreeDimensionalLayoutGetsNoSegmentSnaps) {
    // One end at Z 10 is enough to make the whole layout count as three-dimensional, the flat box
    // lines included.
    AddLine({0, 0, 0}, {10, 10, 10});
    Show({osMiddle, osEndPt});
    const QPoint mid = PixelOf({50, 0, 0}) + QPoint(0, 3);
    TSnapData s = MoveTo(mid);
    EXPECT_EQ(s.SnapType, osDisabled);
    EXPECT_EQ(point, Plain(mid));
    // End points come from the records of the snap grid, not from computing on a segment, so they
    // go on working here.
    s = Move({100, 50, 0}, 2, 2);
    EXPECT_EQ(s.SnapType, osEndPt);
    ExpectPoint(point, {100, 50, 0});
}

TEST_F(SnapControlTest, CircleSnapsBetweenThreeAndFiveQuartersOfItsRadius) {
    auto circle = MakeEntity<TkwDXFCircle>();
    circle->SetPoint({50, 25, 0});
    circle->SetRadius(10);
    TkwDXFCircle* c = Add(std::move(circle));
    Show({osNearest});
    // The pick bitmap keeps the circle as drawn; a changed radius measures the mouse against it.
    for (const auto& [radius, snaps] :
         {std::pair{10.0, true}, {13.2, true}, {13.4, false}, {8.1, true}, {7.9, false}}) {
        SCOPED_TRACE(radius);
        // Only the radius changes. There is no repaint, so the mouse still hits the circle as
        // drawn with radius 10.
        c->SetRadius(radius);
        // The mouse is about 10 from the centre. 10 / 13.2 is 0.76 and 10 / 8.1 is 1.23, both
        // between 0.75 and 1.25; 10 / 13.4 is 0.746 and 10 / 7.9 is 1.27, both outside.
        const TSnapData s = Move({60, 25, 0}, 1, 0);
        EXPECT_EQ(s.SnapType, snaps ? osNearest : osDisabled);
        if (snaps) {
            // The snapped point lies on the circle with the changed radius, not on the one drawn.
            EXPECT_NEAR(std::hypot(point.X - 50, point.Y - 25), radius, 1e-9);
        }
    }
}

TEST_F(SnapControlTest, PolylineOf4096VerticesGetsNoSegmentSnaps) {
    // Spreads n points evenly from x 10 to x 90 at height y. n must be at least 2, as the step
    // divides by n - 1.
    const auto row = [](int n, double y) {
        std::vector<TFPoint> points;
        for (int i = 0; i < n; ++i) points.push_back({10 + 80.0 * i / (n - 1), y, 0});
        return points;
    };
    // The two sides of the limit: 4095 vertices still get segment snaps, 4096 do not.
    AddPolyline(row(4095, 15));
    AddPolyline(row(4096, 35));
    Show({osNearest});
    EXPECT_EQ(Move({50, 15, 0}, 0, 2).SnapType, osNearest);
    EXPECT_NEAR(point.Y, 15, 1e-9);
    EXPECT_EQ(Move({50, 35, 0}, 0, 2).SnapType, osDisabled);
}

TEST_F(SnapControlTest, CrossingOfTwoLines) {
    // The lines are y = x - 10 and y = 50 - x, which meet at x = 30, y = 20.
    TkwDXFLine* a = AddLine({20, 10, 0}, {40, 30, 0});
    TkwDXFLine* b = AddLine({20, 30, 0}, {40, 10, 0});
    Show({osIntersection});
    const TSnapData s = Move({31, 20, 0}, 0, 1);
    EXPECT_EQ(s.SnapType, osIntersection);
    ExpectPoint(point, {30, 20, 0});
    // Which of the two lines is found first is left open; only the pair matters.
    EXPECT_TRUE((s.Entity == a && s.EntityIntersected == b) ||
                (s.Entity == b && s.EntityIntersected == a));
    KeepGrab(*nav, "snap-intersection");
}

TEST_F(SnapControlTest, RestingOnAnEndPointTakesATrackingPoint) {
    AddLine({20, 10, 0}, {40, 30, 0});
    Show({osEndPt, osTrace});
    const TFPoint away{60, 40, 0};
    Move(away, 0, 0, 0);
    // Resting too short takes nothing.
    EXPECT_EQ(Move({40, 30, 0}, 1, 1, 1000).SnapType, osEndPt);
    Move(away, 0, 0, 1200);
    EXPECT_EQ(snap().Tracers().Count(), 0);
    // Resting long enough and then leaving takes the point, with its two lines across the view.
    Move({40, 30, 0}, 1, 1, 2000);
    // A second move on the same end point, 350 ticks after the first and one pixel beside it. The
    // tracking point is taken with the move away at 2400.
    Move({40, 30, 0}, 0, 1, 2350);
    Move(away, 0, 0, 2400);
    ASSERT_EQ(snap().Tracers().Count(), 1);
    const TSnapMarkerTrace& t = *snap().Tracers().GetTrace(0);
    // The exact end of the line is kept, not the point under the mouse, which was a pixel off.
    EXPECT_EQ(t.RealPoint(), (TFPoint{40, 30, 0}));
    ASSERT_EQ(t.Lines().size(), 2u);
    const TkwLine h = t.Lines()[0]->Line();
    EXPECT_EQ(h.Point1.Y, 30);
    // The horizontal tracking line runs from the left edge of the view to the right one, so its
    // ends depend on the view at that time.
    EXPECT_EQ(h.Point1.X, nav->GetRealPoint(0, 0).X);
    EXPECT_EQ(h.Point2.X, nav->GetRealPoint(nav->width(), 0).X);
    // The tracking line snaps where no object is, shown without a glyph.
    const TSnapData onLine = Move({75, 30, 0}, 0, 2, 2500);
    EXPECT_EQ(onLine.SnapType, osDisabled);
    EXPECT_NEAR(point.Y, 30, 1e-9);
    // The snap type is osDisabled although the point was moved, so code that looks at the type
    // alone misses this case; the entity tells it.
    EXPECT_NE(dynamic_cast<TkwDXFLineTrace*>(onLine.Entity), nullptr);
    KeepGrab(*nav, "snap-tracking");
    // Passing over the point again and leaving takes it away.
    Move({40, 30, 0}, 1, 1, 3000);
    Move(away, 0, 0, 3100);
    EXPECT_EQ(snap().Tracers().Count(), 0);
}

TEST_F(SnapControlTest, ExtensionAddsTheSnappedLinesOwnTrackingLine) {
    AddLine({20, 10, 0}, {40, 30, 0});
    Show({osEndPt, osTrace, osExtension});
    Move({60, 40, 0});
    Move({40, 30, 0}, 1, 1, 1000);
    // 400 ticks after arriving, which is long enough for the point to be taken on leaving.
    Move({40, 30, 0}, 0, 1, 1400);
    Move({60, 40, 0}, 0, 0, 1500);
    ASSERT_EQ(snap().Tracers().Count(), 1);
    const auto& lines = snap().Tracers().GetTrace(0)->Lines();
    ASSERT_EQ(lines.size(), 3u);
    // The extension follows the two lines that osTrace gives, so their places in the list do not
    // change.
    EXPECT_EQ(lines[2]->SnapType(), osExtension);
    const TkwLine e = lines[2]->Line();
    // The snapped line rises 20 over 20, so its extension must rise as much as it runs.
    EXPECT_NEAR(e.Point2.Y - e.Point1.Y, e.Point2.X - e.Point1.X, 1e-9);
}

TEST_F(SnapControlTest, BindingAnotherWidgetRaises) {
    Show({osEndPt});
    QWidget other;
    try {
        // The error has to come before anything is changed: the checks below want the navigator
        // still bound and still snapping.
        snap().SetControl(&other);
        FAIL() << "no error";
    } catch (const EInvalidCast& e) {
        EXPECT_STREQ(e.what(), "Invalid image type");
    }
    EXPECT_EQ(snap().Control(), nav.get());
    EXPECT_EQ(Move({100, 0, 0}, -1, 1).SnapType, osEndPt);
}

TEST(SnapMarker, Glyphs) {
    using Stroke = TSnapMarker::TGlyphStroke;
    // Gives the points of a stroke relative to the centre 100,100, with y downwards as on the
    // screen.
    const auto points = [](const std::vector<Stroke>& strokes, size_t i) {
        std::vector<std::pair<int, int>> v;
        for (const TPoint& p : strokes[i].Points) v.emplace_back(p.X - 100, p.Y - 100);
        return v;
    };
    using V = std::vector<std::pair<int, int>>;
    const TPoint c{100, 100};
    // The first point is repeated at the end to close the triangle; its tip is 11 pixels above the
    // centre.
    EXPECT_EQ(points(TSnapMarker::Glyph(osMiddle, c), 0), (V{{0, -11}, {9, 5}, {-9, 5}, {0, -11}}));
    EXPECT_EQ(points(TSnapMarker::Glyph(osInsert, c), 0),
              (V{{-8, -8}, {-8, 2}, {0, 2}, {0, 8}, {8, 8}, {8, -2}, {0, -2}, {0, -8}, {-8, -8}}));
    const std::vector<Stroke> cross = TSnapMarker::Glyph(osIntersection, c);
    ASSERT_EQ(cross.size(), 2u);
    EXPECT_EQ(cross[0].Width, 3);
    const std::vector<Stroke> tangent = TSnapMarker::Glyph(osTangent, c);
    // A tangent glyph is a bar 9 pixels above the centre and a circle, which is marked by a flag
    // on its stroke.
    ASSERT_EQ(tangent.size(), 2u);
    EXPECT_EQ(points(tangent, 0), (V{{-8, -9}, {8, -9}}));
    EXPECT_TRUE(tangent[1].Circle);
    EXPECT_TRUE(TSnapMarker::Glyph(osDisabled, c).empty());
    // An extension snap has a type of its own but no glyph, just as no snap at all has none.
    EXPECT_TRUE(TSnapMarker::Glyph(osExtension, c).empty());
}

// Uses the navigator of the base fixture with a drawing from a file, without the box and the
// injected clock.
class SnapCorpus : public NavigatorTest {};

TEST_F(SnapCorpus, MouseOnALineEndSnapsToIt) {
    const std::filesystem::path file =
        qeltest::CorpusFolder() / "acadsharp" / "sample_AC1015_ascii.dxf";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << file << " is not there";
    RegisterDxfImageFormat();
    nav->resize(800, 600);
    nav->LoadFromFile(file.string());
    TkwCADImage* image = nav->CADImage();
    ASSERT_NE(image, nullptr);
    image->SetSelectionMatrix(std::make_unique<TkwSelectionMatrix>());
    image->SetMatrixMode(1);
    nav->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(nav.get()));
    // Set before the repaint, so that the frame is drawn with this mask in force.
    nav->SnapControl().SetSnapMask({osEndPt});
    nav->Repaint();
    TkwDXFEntity* model = image->GetLayout(0);
    const TkwDXFLine* line = nullptr;
    // Takes the first entity that is a LINE by its type code as well as by its class. Both Z
    // values must be 0, since a drawing with depth gets other snaps.
    for (int32_t i = 0; model && !line && i < model->Count(); ++i)
        if (auto* l = dynamic_cast<const TkwDXFLine*>(model->GetEntity(i));
            l && l->EntType() == ceLine && l->Box().Z1 == 0 && l->Box().Z2 == 0)
            line = l;
    if (!line) GTEST_SKIP() << "no flat LINE in the model";
    // Close enough that no other end point shares the pixel.
    const TFPoint e = line->Point();
    // Left, top, right and bottom of a window 0.4 units wide and high around the end of the line.
    // The repaint after it redraws the view, from which the pixel is then worked out.
    nav->ShowRect({e.X - 0.2, e.Y + 0.2, 0, e.X + 0.2, e.Y - 0.2, 0});
    nav->Repaint();
    const TPoint at = image->GetPoint(e);
    // Called directly, with no mouse event; asking for the point is what runs the snap and fills
    // SnapData.
    const TFPoint p = nav->GetDrawingInternalCoords(at.X, at.Y);
    EXPECT_EQ(nav->SnapControl().SnapData().SnapType, osEndPt);
    // The end went through whole pixels on its way here, so only a snap can bring it back this
    // closely.
    EXPECT_NEAR(p.X, line->Point().X, 1e-9);
    EXPECT_NEAR(p.Y, line->Point().Y, 1e-9);
}

}  // namespace
