/*
 * Checks the arithmetic that carries drawing coordinates to a device rectangle and back, with
 * numbers small enough to work out by hand. The path starts with rotations, which the standard
 * views combine, goes on to the matrix fitting the extents into the target, and ends with the way
 * back from a device fraction to a drawing point. Rectangles are written left, top, Z, right,
 * bottom, Z. In extents the top is the larger Y, while device rectangles and clipping boxes count
 * downward. Degenerate boxes are tried as well, since the functions divide by widths and heights.
 */
#include "CAD/render/ViewTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "CAD/base/Matrices.h"

using namespace ravlin;

namespace {

// A default-made matrix is the identity, which Turns relies on too as its starting value.
const TFMatrix kIdentityTransform;

// Multiplies the turns in list order, so the first one listed acts on the drawing first. An empty
// list gives the identity.
TFMatrix Turns(std::span<const TkwAxisTurn> turns) {
    TFMatrix m;
    for (const TkwAxisTurn& t : turns) m = FMatMul(m, AxisRotationDeg(t.Axis, t.Angle));
    return m;
}

}  // namespace

// The drawing is 10 by 10, so the sides would allow factors of 20 and 10. The smaller one serves
// both, the drawing becomes 100 wide, and (200 - 100) / 2 leaves 50 free on the left.
TEST(FitDrawMatrix, StretchOffKeepsTheAspectAndCentresTheDrawing) {
    const TFRect e{0, 10, 0, 10, 0, 0};
    const TFMatrix m = FitDrawMatrix(kIdentityTransform, e, {5, 5, 0}, 0, 0, 200, 100, false, true);
    EXPECT_DOUBLE_EQ(std::fabs(m.EX.X), 10);
    EXPECT_DOUBLE_EQ(std::fabs(m.EY.Y), 10);
    // The drawing's centre lands on the rectangle's centre, its top-left at x 50, y 0.
    const TFPoint c = TransformFPoint({5, 5, 0}, m);
    EXPECT_DOUBLE_EQ(c.X, 100);
    EXPECT_DOUBLE_EQ(c.Y, 50);
    const TFPoint tl = TransformFPoint({0, 10, 0}, m);
    EXPECT_DOUBLE_EQ(tl.X, 50);
    EXPECT_DOUBLE_EQ(tl.Y, 0);
}

// The extents are 20 wide and 10 high, so both factors are 10: 200 / 20 and 100 / 10. The last
// argument changes only the sign of Y.
TEST(FitDrawMatrix, StretchFillsEachSideAndYTurnsDownOnlyWhenAsked) {
    const TFRect e{0, 10, 0, 20, 0, 0};
    const TFMatrix down =
        FitDrawMatrix(kIdentityTransform, e, {10, 5, 0}, 0, 0, 200, 100, true, true);
    EXPECT_DOUBLE_EQ(down.EX.X, 10);
    EXPECT_DOUBLE_EQ(down.EY.Y, -10);
    const TFMatrix up =
        FitDrawMatrix(kIdentityTransform, e, {10, 5, 0}, 0, 0, 200, 100, true, false);
    EXPECT_DOUBLE_EQ(up.EY.Y, 10);
}

TEST(FitDrawMatrix, DegenerateDeviceOrExtentsNeverDivideByZero) {
    // A flat drawing on an empty rectangle: both sides fall back to factor 1.
    const TFRect flat{3, 4, 0, 3, 4, 0};
    const TFMatrix m =
        FitDrawMatrix(kIdentityTransform, flat, {3, 4, 0}, 10, 10, 10, 5, true, true);
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(std::isfinite(m.V(i))) << i;
    EXPECT_DOUBLE_EQ(m.EX.X, 1);
    EXPECT_DOUBLE_EQ(m.EY.Y, -1);
}

// Reduction keeps the sign: -270 stays and does not become 90. About Z a step may be slightly off
// a quarter turn, so 89.6 passes while 30 is bad. About X or Y even 90 and 180 are bad, and 360
// passes because it reduces to 0 first.
TEST(Rotation, WholeTurnsAreDroppedAndOffQuarterTurnsAreBad) {
    struct Case {
        TkwAxes axis;
        double angle;
        double reduced;
        bool bad;
    };
    const Case cases[] = {
        {axisZ, 450, 90, false}, {axisZ, 30, 30, true},      {axisZ, -270, -270, false},
        {axisZ, 720, 0, false},  {axisZ, 89.6, 89.6, false}, {axisX, 360, 0, false},
        {axisX, 90, 90, true},   {axisY, -180, -180, true},
    };
    for (const Case& c : cases) {
        const double r = ReduceByWholeTurns(c.angle);
        EXPECT_DOUBLE_EQ(r, c.reduced) << c.angle;
        EXPECT_EQ(IsBadRotationStep(c.axis, r), c.bad) << int(c.axis) << " " << c.angle;
    }
}

// The results are compared with whole numbers, although std::cos of a quarter turn in doubles
// gives about 6e-17 and not 0.
TEST(Rotation, QuarterTurnsAreExact) {
    const TFMatrix z = AxisRotationDeg(axisZ, 90);
    EXPECT_EQ(z.EX, (TFPoint{0, 1, 0}));
    EXPECT_EQ(z.EY, (TFPoint{-1, 0, 0}));
    const TFMatrix y = AxisRotationDeg(axisY, 180);
    EXPECT_EQ(y.EX, (TFPoint{-1, 0, 0}));
    EXPECT_EQ(y.EZ, (TFPoint{0, 0, -1}));
}

TEST(StandardViews, IsometricViewsTurnAboutZThenTiltAboutX) {
    // The tilt's cosine is 1 / sqrt(3), about 0.577, which makes all three drawing axes equally
    // steep to the line of sight.
    const double tilt = -54.735610317245345688 * std::numbers::pi / 180;
    const double ct = std::cos(tilt), st = std::sin(tilt);
    struct Case {
        TkwDXFViewDirection view;
        double z;
    };
    for (const Case& c : {Case{vdSWIsometric, 45}, Case{vdSEIsometric, -45},
                          Case{vdNWIsometric, 135}, Case{vdNEIsometric, -135}}) {
        const double a = c.z * std::numbers::pi / 180;
        const double ca = std::cos(a), sa = std::sin(a);
        // Z turn: EX = (ca, sa, 0), EY = (-sa, ca, 0); the X tilt then turns Y into Z.
        const TFMatrix m = Turns(StandardViewTurns(c.view));
        EXPECT_EQ(m.EX, (TFPoint{ca, sa * ct, sa * st})) << int(c.view);
        EXPECT_EQ(m.EY, (TFPoint{-sa, ca * ct, ca * st})) << int(c.view);
        EXPECT_EQ(m.EZ, (TFPoint{0, -st, ct})) << int(c.view);
    }
    // The isometric line of sight is the cube diagonal.
    const TFMatrix sw = Turns(StandardViewTurns(vdSWIsometric));
    EXPECT_NEAR(std::fabs(sw.EX.Z), 1 / std::sqrt(3.0), 1e-15);
    EXPECT_NEAR(std::fabs(sw.EZ.Z), 1 / std::sqrt(3.0), 1e-15);
}

TEST(StandardViews, OrthographicViewsLookAlongAnAxis) {
    struct Case {
        TkwDXFViewDirection view;
        TFPoint sight;  // the drawing direction that ends up along the screen's Z
    };
    const Case cases[] = {
        {vdTop, {0, 0, 1}},   {vdDefault, {0, 0, 1}}, {vdBottom, {0, 0, -1}}, {vdLeft, {-1, 0, 0}},
        {vdRight, {1, 0, 0}}, {vdFront, {0, -1, 0}},  {vdBack, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        const TFMatrix m = Turns(StandardViewTurns(c.view));
        // The Z parts of the three axes together form the drawing direction that maps to the
        // screen's Z. For the front view that is (0, -1, 0).
        EXPECT_EQ((TFPoint{m.EX.Z, m.EY.Z, m.EZ.Z}), c.sight) << int(c.view);
    }
}

TEST(ClippedDeviceRect, TheClippingBoxFillsTheTarget) {
    const TRect t{0, 0, 100, 50};
    const TFRect e{0, 20, 0, 40, 0, 0};  // 40 wide, 20 high
    EXPECT_EQ(ClippedDeviceRect(t, e, nullptr), t);
    // The right half of the drawing: the whole drawing spans twice the target, shifted left.
    const TFRect c{20, 0, 0, 40, 20, 0};
    // The clipping box is 20 by 20, so the factors are 100 / 20 = 5 and 50 / 20 = 2.5. The whole
    // drawing becomes 200 by 50, and the box's left of 20 moves it by -100.
    EXPECT_EQ(ClippedDeviceRect(t, e, &c), (TRect{-100, 0, 100, 50}));
    // A box of no width or height keeps the factors finite.
    const TFRect line{10, 5, 0, 10, 5, 0};
    const TRect r = ClippedDeviceRect(t, e, &line);
    // With both factors at 1, the offsets are just the box's left 10 and top 5, negated.
    EXPECT_EQ(r.Left, -10);
    EXPECT_EQ(r.Top, -5);
}

TEST(ClippingBoxFromDevice, CountsFromTheExtentsTopLeftDownward) {
    // Extents with Left 0 and Top 10; a device box 5..15 across and 12..20 down.
    const TFRect device{5, 20, 0, 15, 12, 0};
    const TFRect extents{0, 10, 0, 40, -10, 0};
    // The extents' top of 10 is taken off both heights, 12 - 10 = 2 and 20 - 10 = 10, and the
    // smaller one becomes the top, as the result counts downward.
    EXPECT_EQ(ClippingBoxFromDevice(device, extents), (TFRect{5, 2, 0, 15, 10, 0}));
}

TEST(CADCoordsAt, FractionsOfThePlanViewGiveDrawingPoints) {
    const TFRect box{0, 40, 0, 100, 0, 0};
    struct Case {
        double x, y;
        TFPoint want;
    };
    // The Y fraction grows from the bottom of the box: 0.25 of the height 40 gives 10.
    const Case cases[] = {{0, 0, {0, 0, 0}}, {1, 1, {100, 40, 0}}, {0.5, 0.25, {50, 10, 0}}};
    for (const Case& c : cases)
        EXPECT_EQ(CADCoordsAt(box, kIdentityTransform, {}, c.x, c.y), c.want) << c.x << "," << c.y;
    // With a margin of 12.5 % each side, the device corners lie outside the box.
    const TFPoint corner = CADCoordsAt(box, kIdentityTransform, {0.125, 0.125}, 0, 0);
    // Fraction 0 lies an eighth of the box outside it: -0.125 * 100 = -12.5 across and -0.125 * 40
    // = -5 up.
    EXPECT_DOUBLE_EQ(corner.X, -12.5);
    EXPECT_DOUBLE_EQ(corner.Y, -5);
}

// The turn takes (x, y) to (-y, x), so the turned box spans X -40 to 0 and Y 0 to 100. Its lower
// left (-40, 0) comes from (0, 40), its upper right (0, 100) from (100, 0).
TEST(CADCoordsAt, QuarterTurnedPlanMapsBack) {
    const TFRect box{0, 40, 0, 100, 0, 0};
    // Turned a quarter to the left: the drawing's top-left corner is now bottom-left.
    const TFPoint p = CADCoordsAt(box, AxisRotationDeg(axisZ, 90), {}, 0, 0);
    EXPECT_NEAR(p.X, 0, 1e-9);
    EXPECT_NEAR(p.Y, 40, 1e-9);
    const TFPoint q = CADCoordsAt(box, AxisRotationDeg(axisZ, 90), {}, 1, 1);
    EXPECT_NEAR(q.X, 100, 1e-9);
    EXPECT_NEAR(q.Y, 0, 1e-9);
}

TEST(CADCoordsAt, SideViewsDropTheAxisAlongTheLineOfSight) {
    const TFRect box{0, 40, 0, 100, 0, 10};
    const TFMatrix front = Turns(StandardViewTurns(vdFront));
    const TFPoint f = CADCoordsAt(box, front, {}, 0.5, 1);
    EXPECT_NEAR(f.X, 50, 1e-9);
    // The coordinate along the line of sight is set to 0, not to the middle of the box, which
    // would be 20 here.
    EXPECT_EQ(f.Y, 0);
    EXPECT_NEAR(f.Z, 10, 1e-9);
    const TFMatrix left = Turns(StandardViewTurns(vdLeft));
    const TFPoint l = CADCoordsAt(box, left, {}, 0.5, 0.5);
    EXPECT_EQ(l.X, 0);
    EXPECT_NEAR(l.Y, 20, 1e-9);
    EXPECT_NEAR(l.Z, 5, 1e-9);
}

// The first box has left and right as well as top and bottom reversed. The second has a width but
// no height, and it too gives the origin, not (50, 0).
TEST(CADCoordsAt, BadOrFlatBoxesGiveTheOrigin) {
    const TFRect bad{10, 0, 0, 0, 10, 0};
    EXPECT_EQ(CADCoordsAt(bad, kIdentityTransform, {}, 0.5, 0.5), (TFPoint{}));
    const TFRect flat{0, 0, 0, 100, 0, 0};
    EXPECT_EQ(CADCoordsAt(flat, kIdentityTransform, {}, 0.5, 0.5), (TFPoint{}));
}

// A half turn gives 180, not -180; on either side of zero the sign follows the direction of the
// turn.
TEST(ViewTwistAngle, SignFollowsTheFirstAxis) {
    EXPECT_DOUBLE_EQ(ViewTwistAngle(kIdentityTransform), 0);
    EXPECT_DOUBLE_EQ(ViewTwistAngle(AxisRotationDeg(axisZ, 180)), 180);
    EXPECT_NEAR(ViewTwistAngle(AxisRotationDeg(axisZ, 30)), 30, 1e-12);
    EXPECT_NEAR(ViewTwistAngle(AxisRotationDeg(axisZ, -30)), -30, 1e-12);
}
