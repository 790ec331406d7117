/*
 * Checks the geometry of lines and points: writing a line's length and angle, the boxes of both,
 * their loading, and the figure a point is shown with. A figure is a list of strokes built from a
 * mode, a size and a number of circle parts, either directly through BuildFigure or by AfterLoad
 * from the converter's settings. The point's box then follows the figure, or the bare point and
 * its thickness when there is none. Fake converters supply the settings and the current insert,
 * which decides whether a point keeps its figure while it is walked.
 */
#include "CAD/model/Lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>

#include "CAD/base/Tolerance.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Inserts.h"
#include "ModelFakes.h"

namespace ravlin {
namespace {

using testing::FakeConverter;

// Compares within 1e-9 on each axis, for results that went through a division, a root or a sine
// and may be off in the last digits.
void ExpectLineNear(const TFPoint& a, const TFPoint& b, const char* what = "") {
    EXPECT_NEAR(a.X, b.X, 1e-9) << what;
    EXPECT_NEAR(a.Y, b.Y, 1e-9) << what;
    EXPECT_NEAR(a.Z, b.Z, 1e-9) << what;
}

TkwOwned<TkwDXFLine> MakeTestLine(const TFPoint& a, const TFPoint& b) {
    auto line = MakeEntity<TkwDXFLine>();
    line->SetLine({a, b});
    return line;
}

// Writing a length keeps the first point and moves the second along the present direction. From
// (1,1,1) to (4,5,1) the direction is (0.6, 0.8, 0), so length 10 ends at (7,9,1). A line too
// short to have a direction collapses onto its first point whatever length is asked for.
TEST(Line, LengthWrite) {
    struct Case {
        const char* what;
        TFPoint a, b;
        double length;
        TFPoint end;
    } cases[] = {
        {"direction kept", {1, 1, 1}, {4, 5, 1}, 10, {7, 9, 1}},
        {"3-D direction", {0, 0, 0}, {0, 0, 2}, 1, {0, 0, 1}},
        {"zero length collapses", {1, 1, 0}, {4, 5, 0}, 0, {1, 1, 0}},
        {"a point stays a point", {2, 2, 2}, {2, 2, 2}, 5, {2, 2, 2}},
        {"too short to have a direction", {0, 0, 0}, {1e-7, 0, 0}, 5, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto line = MakeTestLine(c.a, c.b);
        line->SetLength(c.length);
        ExpectLineNear(line->Point1(), c.end, c.what);
        // Compared exactly, since the first point is not to be recomputed.
        EXPECT_EQ(line->Point(), c.a) << c.what;
    }
    EXPECT_EQ(MakeTestLine({0, 0, 0}, {3, 4, 0})->Length(), 5);
    EXPECT_EQ(MakeTestLine({0, 0, 0}, {1e-5, 0, 0})->Length(), 0);  // square below 1e-9
}

TEST(Line, AngleReadAndWrite) {
    EXPECT_DOUBLE_EQ(MakeTestLine({0, 0, 0}, {0, -2, 0})->Angle(), 270);
    EXPECT_DOUBLE_EQ(MakeTestLine({0, 0, 0}, {-1, 0, 0})->Angle(), 180);
    // The angle is measured in the XY plane in degrees; the rise of 9 in Z does not change the 45.
    EXPECT_DOUBLE_EQ(MakeTestLine({1, 1, 0}, {2, 2, 9})->Angle(), 45);

    auto line = MakeTestLine({0, 0, 5}, {3, 4, 9});
    // Turning keeps the extent in XY and the Z of each end: (3,4) has length 5, so at 90 degrees
    // the end is (0,5) with Z still 9. The next angle, 540, is a full turn more than 180 and gives
    // (-5,0).
    line->SetAngle(90);
    ExpectLineNear(line->Point1(), {0, 5, 9});
    line->SetAngle(360 + 180);
    ExpectLineNear(line->Point1(), {-5, 0, 9});
    line->SetAngle(3e9);  // refused
    ExpectLineNear(line->Point1(), {-5, 0, 9});

    auto vertical = MakeTestLine({0, 0, 0}, {0, 0, 7});
    vertical->SetAngle(30);  // no extent in XY: nothing to turn
    ExpectLineNear(vertical->Point1(), {0, 0, 7});
}

// Top is the larger Y and Bottom the smaller, so the box has Top 3 and Bottom 1 although the line
// runs downwards.
TEST(Line, BoxAndBoxPoints) {
    auto line = MakeTestLine({0, 3, 1}, {2, 1, 1});
    TFRect box = line->Box();
    EXPECT_EQ(box.Left, 0);
    EXPECT_EQ(box.Right, 2);
    EXPECT_EQ(box.Top, 3);
    EXPECT_EQ(box.Bottom, 1);
    EXPECT_EQ(box.Z2, 1);
    std::vector<TFPoint> points;
    EXPECT_TRUE(line->GetBoxPoints([&](const TFPoint& p) { points.push_back(p); }, true));
    EXPECT_EQ(points, (std::vector<TFPoint>{{0, 3, 1}, {2, 1, 1}}));

    // A negative thickness extends the box below the line: from Z 1 by -2 gives Z1 = -1 and Z2 =
    // 1, with the two limits still in ascending order.
    line->SetZThick(-2);
    box = line->Box();
    EXPECT_EQ(box.Z1, -1);
    EXPECT_EQ(box.Z2, 1);
    points.clear();
    line->GetBoxPoints([&](const TFPoint& p) { points.push_back(p); }, true);
    EXPECT_EQ(points.size(), 8u);  // the corners of the thick box
}

TEST(Line, AfterLoadGivesLayerZeroButNoLineType) {
    FakeConverter conv;
    auto line = MakeTestLine({0, 0, 0}, {1, 0, 0});
    line->SetExtrusion({0, 0, -1});
    line->AfterLoad(&conv);
    ASSERT_NE(line->Layer(), nullptr);
    EXPECT_EQ(line->Layer()->Name(), "0");
    EXPECT_EQ(line->LineType(), nullptr);
    EXPECT_EQ(line->Point(), (TFPoint{0, 0, 0}));  // not taken through the extrusion
}

TEST(Line, XmlAndAssign) {
    auto line = MakeTestLine({0, 0, 0}, {0, 2, 0});
    TkwNode parent;
    TkwNode* n = line->ToXML(&parent, {});
    EXPECT_EQ(n->GetAttributeByName("Length")->ValueAsStr(), "2");
    EXPECT_EQ(n->GetAttributeByName("Angle")->ValueAsStr(), "90");
    EXPECT_NE(n->GetAttributeByName("Point1"), nullptr);
    // The line now runs along X, so its angle is 0, and a zero angle is left out of the XML rather
    // than written as "0".
    line->SetPoint1({5, 0, 0});
    n = line->ToXML(&parent, {});
    EXPECT_EQ(n->GetAttributeByName("Angle"), nullptr);
    auto copy = MakeEntity<TkwDXFLine>();
    copy->AssignEntity(line.get());
    EXPECT_EQ(copy->Line(), line->Line());
}

// Points with a display figure.
struct FigureCase {
    const char* what;
    int32_t mode;
    double size;
    double thickness;
    std::vector<size_t> strokeSizes;
    TFRect box;  // Left, Top, Z1, Right, Bottom, Z2 around the point (10, 20, 0)
};

// The low bits of the mode choose the inner mark, 32 adds a circle and 64 a square. A plus or
// cross reaches the full size from the point, while the tick, the circle's radius and the square's
// half side take half of it: size 4 gives a square from 8 to 12 around X 10. Circle and square
// repeat their first corner or angle to close, hence 49 points for 48 parts and 5 for the square.
TEST(Point, DisplayFigures) {
    // The reach of a cross of size 2 along each axis: its arms are 2 long at 45 degrees, so about
    // 1.414. The loops below have their own k.
    const double k = 2 * 0.7071067811865476;
    const FigureCase cases[] = {
        {"plus", 2, 1, 0, {2, 2}, {9, 21, 0, 11, 19, 0}},
        {"cross", 3, 2, 0, {2, 2}, {10 - k, 20 + k, 0, 10 + k, 20 - k, 0}},
        {"tick", 4, 2, 0, {2}, {10, 21, 0, 10, 20, 0}},
        {"dot and circle", 32, 2, 0, {1, 49}, {9, 21, 0, 11, 19, 0}},
        {"square", 65, 4, 0, {5}, {8, 22, 0, 12, 18, 0}},
        {"plus raised", 2, 1, 3, {2, 2, 2, 2}, {9, 21, 0, 11, 19, 3}},
        {"unknown kind draws nothing", 5, 1, 0, {}, EmptyFRect()},
    };
    for (const FigureCase& c : cases) {
        auto p = MakeEntity<TkwDXFPoint>();
        p->SetPoint({10, 20, 0});
        p->SetZThick(c.thickness);
        p->BuildFigure(c.mode, c.size, 48);
        ASSERT_NE(p->Figure(), nullptr) << c.what;
        const TkwPointFigure& f = *p->Figure();
        std::vector<size_t> sizes;
        for (size_t k = 0; k < f.StrokeCount(); ++k) sizes.push_back(f.Stroke(k).size());
        EXPECT_EQ(sizes, c.strokeSizes) << c.what;
        // Ends holds, for each stroke, the index just past its last point in Points, so the last
        // entry equals the number of points.
        EXPECT_EQ(f.Points.size(), f.StrokeCount() == 0 ? 0 : f.Ends[f.StrokeCount() - 1]);
        // A raised stroke is its base stroke moved up by the thickness, point for point.
        const size_t half = c.thickness != 0 ? f.StrokeCount() / 2 : 0;
        for (size_t k = 0; k < half; ++k)
            for (size_t i = 0; i < f.Stroke(k).size(); ++i) {
                const TFPoint low = f.Stroke(k)[i], high = f.Stroke(half + k)[i];
                EXPECT_EQ(high, (TFPoint{low.X, low.Y, low.Z + c.thickness})) << c.what << k;
            }
        const TFRect b = p->Box();
        EXPECT_NEAR(b.Left, c.box.Left, 1e-9) << c.what;
        EXPECT_NEAR(b.Top, c.box.Top, 1e-9) << c.what;
        EXPECT_NEAR(b.Right, c.box.Right, 1e-9) << c.what;
        EXPECT_NEAR(b.Bottom, c.box.Bottom, 1e-9) << c.what;
        EXPECT_NEAR(b.Z2, c.box.Z2, 1e-9) << c.what;
    }
}

// A circle's points stand at 2 pi k / n from the first, whether its count keeps a table of its
// angles or not, and the same for a second point of that count.
TEST(Point, CircleFiguresStandAtTheirAngles) {
    for (int32_t parts : {48, 7, 1, 4096, 4097}) {
        for (int round = 0; round < 2; ++round) {
            auto p = MakeEntity<TkwDXFPoint>();
            p->SetPoint({10, 20, 0});
            p->BuildFigure(32, 3, parts);
            ASSERT_NE(p->Figure(), nullptr);
            const TkwPointFigure& f = *p->Figure();
            // The circle comes after the inner mark, so it is the last stroke.
            const std::span<const TFPoint> circle = f.Stroke(f.StrokeCount() - 1);
            ASSERT_EQ(circle.size(), size_t(parts) + 1) << parts;
            for (int32_t k = 0; k <= parts; ++k) {
                const double a = 2 * std::numbers::pi * k / parts;
                // Compared for exact equality, so the figure must compute each angle directly in
                // this form. Adding up a step angle or turning the previous point would drift in
                // the last bits and fail here.
                EXPECT_EQ(circle[size_t(k)].X, 1.5 * std::cos(a) + 10) << parts << " " << k;
                EXPECT_EQ(circle[size_t(k)].Y, 1.5 * std::sin(a) + 20) << parts << " " << k;
            }
        }
    }
}

// Points made one after another with other settings each get the figure of their own settings,
// bit for bit the one made on a thread that made no figure before; and a dot or a tick starts
// at the point itself, its -0 coordinates and all.
TEST(Point, EachFigureHasItsOwnSettings) {
    struct Case {
        int32_t mode;
        double size;
        int32_t parts;
    };
    // Neighbours may differ only in the parts (7, then 9), in the sign of the size, or in the sign
    // of a zero, and one case comes twice in a row. A figure wrongly reused from the previous
    // point would show, also where 0.0 == -0.0 hides the difference.
    const Case cases[] = {{34, 3, 7},   {34, 3, 9},    {34, -3, 9},   {35, 3, 9},
                          {2, 0.0, 48}, {2, -0.0, 48}, {66, 4, 48},   {32, 2, 0},
                          {4, 2, 48},   {4, 2, 48},    {96, 2, 5000}, {32, 2, 48}};
    // Adding 0.0 to -0.0 gives +0.0, so a first point computed as position plus zero offset would
    // lose its sign.
    const TFPoint at{-0.0, -0.0, -0.0};
    // Returns the figure by value, because the point that owns it ends with the call.
    const auto figureOf = [&](const Case& c) {
        auto p = MakeEntity<TkwDXFPoint>();
        p->SetPoint(at);
        p->BuildFigure(c.mode, c.size, c.parts);
        return *p->Figure();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mode << " " << c.size << " " << c.parts);
        const TkwPointFigure made = figureOf(c);
        TkwPointFigure fresh;
        // A new thread starts with no thread-local state from earlier figures. The join comes
        // before the comparison, so the result is complete and the captured references are still
        // alive.
        std::thread([&] { fresh = figureOf(c); }).join();
        EXPECT_EQ(made.Ends, fresh.Ends);
        ASSERT_EQ(made.Points.size(), fresh.Points.size());
        // Compares bytes because == treats 0.0 and -0.0 as equal. The size check above must stop
        // the test on a mismatch, or this would read past the shorter array.
        EXPECT_EQ(std::memcmp(made.Points.data(), fresh.Points.data(),
                              made.Points.size() * sizeof(TFPoint)),
                  0);
        // The low three bits are 0 for the dot and 4 for the tick, also with a circle or square
        // added: 96 & 7 is 0.
        if ((c.mode & 7) == 0 || (c.mode & 7) == 4) {
            const TFPoint first = made.Stroke(0)[0];
            EXPECT_TRUE(std::signbit(first.X) && std::signbit(first.Y) && std::signbit(first.Z));
        }
    }
}

// A database that answers point display settings.
class PointConverter : public FakeConverter {
public:
    int32_t Mode = 0;
    double Size = 0;
    int32_t PointDisplayMode() const override { return Mode; }
    double PointDisplaySize() const override { return Size; }
};

TEST(Point, AfterLoadReadsTheDrawingSettings) {
    PointConverter conv;
    // The low byte is 66, a plus (2) inside a square (64). With size 1 the square reaches 0.5 and
    // the plus 1, which sets the box's right side.
    conv.Mode = 0x100 | 66;  // only the low byte counts
    conv.Size = 0;           // taken as 1
    auto p = MakeEntity<TkwDXFPoint>();
    p->AfterLoad(&conv);
    ASSERT_NE(p->Figure(), nullptr);
    EXPECT_NEAR(p->Box().Right, 1, 1e-12);  // the plus of size 1 reaches past the square

    // Loading again on this layer must also remove the figure the first load made.
    p->SetLayer(conv.AddLayer("DEFPOINTS"));
    p->AfterLoad(&conv);
    EXPECT_EQ(p->Figure(), nullptr);

    // Mode 1 shows nothing, and loading then leaves no figure object at all. The box falls back to
    // the point and its thickness, Z 3 to 3 + 2 = 5.
    conv.Mode = 1;
    auto plain = MakeEntity<TkwDXFPoint>();
    plain->SetPoint({1, 2, 3});
    plain->SetZThick(2);
    plain->AfterLoad(&conv);
    EXPECT_EQ(plain->Figure(), nullptr);
    EXPECT_EQ(plain->Box().Z1, 3);
    EXPECT_EQ(plain->Box().Z2, 5);
    std::vector<TFPoint> points;
    plain->GetBoxPoints([&](const TFPoint& q) { points.push_back(q); }, false);
    EXPECT_EQ(points, (std::vector<TFPoint>{{1, 2, 3}, {1, 2, 5}}));
}

// The insert a dimension draws its definition points through.
class DimensionLike : public TkwDXFInsert {
public:
    // Apart from this answer the class behaves as an ordinary insert, so the entity type alone
    // separates the last two cases of the test below.
    TkwCADEntities EntType() const override { return ceDimension; }
};

// A point walked inside a dimension loses its figure; elsewhere it keeps it.
TEST(Point, InsideADimensionAPointIsPlain) {
    PointConverter conv;
    TkwCADIterate params{};
    conv.SetParams(&params);
    auto dimension = MakeEntity<DimensionLike>();
    auto insert = MakeEntity<TkwDXFInsert>();
    struct Case {
        const char* what;
        TkwDXFEntity* insert;
        bool figure;
    };
    const Case cases[] = {{"model space", nullptr, true},
                          {"an insert", insert.get(), true},
                          {"a dimension", dimension.get(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = MakeEntity<TkwDXFPoint>();
        p->BuildFigure(3, 2, 48);
        // The walk's current insert is what the point looks at; null stands for model space.
        params.Insert = c.insert;
        int visits = 0;
        p->IterateFiltered(&conv, [&](TkwDXFEntity* e) { return ++visits, e == p.get() ? 1 : 0; },
                           {});
        // The point is still visited once when its figure is taken away.
        EXPECT_EQ(visits, 1);
        EXPECT_EQ(p->Figure() != nullptr, c.figure);
    }
    // The params are destroyed before the converter, as they were declared after it, so the
    // pointer to them is withdrawn first.
    conv.SetParams(nullptr);
}

TEST(Point, FigureFollowsTheExtrusion) {
    auto p = MakeEntity<TkwDXFPoint>();
    // For this extrusion the arbitrary axis rule gives X = (-1,0,0) and Y = (0,1,0). The tick of
    // size 2 goes 1 up along Y and so stays at (0,1,0), while thickness 1 moves the second stroke
    // to Z -1.
    p->SetExtrusion({0, 0, -1});
    p->SetZThick(1);
    p->BuildFigure(4, 2, 48);
    ASSERT_NE(p->Figure(), nullptr);
    const TkwPointFigure& f = *p->Figure();
    ASSERT_EQ(f.StrokeCount(), 2u);
    ExpectLineNear(f.Stroke(0)[1], {0, 1, 0});   // Y is kept by the arbitrary axes of (0,0,-1)
    ExpectLineNear(f.Stroke(1)[0], {0, 0, -1});  // thickness goes along the extrusion
}

}  // namespace
}  // namespace ravlin
