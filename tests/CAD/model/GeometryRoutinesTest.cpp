/*
 * Checks the free geometry functions: readable text angles, small value helpers, boxes, arcs and
 * ellipses built from points, and the scales, angles and arc parameters read from a matrix. The
 * cases pass literal input and compare exactly where the arithmetic allows it, with a tolerance
 * elsewhere. Angles are in degrees on entities and in insert parameters, but in radians in the arc
 * parameters for a device.
 */
#include "CAD/model/GeometryRoutines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "CAD/base/Matrices.h"
#include "CAD/base/Tolerance.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Circles.h"

using namespace ravlin;

namespace {

TEST(GeometryRoutines, AnglesThatReadUpright) {
    // An angle past 90 and up to 270 is turned by half a circle, so 135 becomes 315 and 270
    // becomes 90, while 90 and 300 stay. A count of 0 or less gives 0 whatever the angle.
    const struct {
        int32_t count;
        double angle, readable;
    } cases[] = {{1, 135, 315}, {1, 270, 90}, {0, 135, 0},   {1, 180, 0},
                 {1, 90, 90},   {1, 45, 45},  {1, 300, 300}, {-1, 10, 0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ReadableAngle(c.count, c.angle), c.readable) << c.count << " " << c.angle;
}

TEST(GeometryRoutines, SmallValueRoutines) {
    // The limit is the largest finite single-precision value.
    EXPECT_DOUBLE_EQ(ClampToSingle(1e39), 3.4028234663852886e38);
    EXPECT_DOUBLE_EQ(ClampToSingle(-1e39), -3.4028234663852886e38);
    EXPECT_DOUBLE_EQ(ClampToSingle(12.5), 12.5);
    EXPECT_DOUBLE_EQ(ArcCosine(1), 0);
    EXPECT_DOUBLE_EQ(ArcCosine(-1), std::numbers::pi);
    EXPECT_NEAR(ArcCosine(1 + 1e-12), 0, 1e-5) << "a rounding error past 1 gives no NaN";
    EXPECT_FALSE(std::isnan(ArcCosine(-1 - 1e-12)));
    // The order is the reverse of the ?: operator: the last argument is the one returned for true.
    EXPECT_EQ(IfThen(true, 1, 2), 2);
    // 0x26 is 0x20 + 6; the flag bit is dropped and the type remains.
    EXPECT_EQ(DimTypeFromFlags(0x26), 6);
    // The tolerance lies between the two cases: 2e-6 on one axis is a difference, 1e-7 is not.
    EXPECT_TRUE(PointsDiffer({0, 0, 0}, {0, 0, 2e-6}));
    EXPECT_FALSE(PointsDiffer({0, 0, 0}, {1e-7, -1e-7, 0}));
    EXPECT_TRUE(IsNonZeroPoint({0, 0, -1}));
    EXPECT_FALSE(IsNonZeroPoint({}));
    EXPECT_EQ(AddOrSubtractPoints({1, 2, 3}, {1, 1, 1}, false), (TFPoint{0, 1, 2}));
    EXPECT_EQ(UnitRect(), (TFRect{0, 1, 0, 1, 0, 0}));
}

TEST(GeometryRoutines, Boxes) {
    std::vector<TFPoint> corners;
    const auto collect = [&](const TFPoint& p) { corners.push_back(p); };
    EnumBoxCorners(EmptyFRect(), true, collect);
    EXPECT_TRUE(corners.empty()) << "the bad box has no corners";
    // The six numbers are two opposite corners, left, top, z and right, bottom, z, so Y goes down
    // from 2 to 1. With false only these two corners are passed on, with true all eight.
    const TFRect box{0, 2, 0, 3, 1, 5};
    EnumBoxCorners(box, false, collect);
    EXPECT_EQ(corners, (std::vector<TFPoint>{{0, 2, 0}, {3, 1, 5}}));
    corners.clear();
    EnumBoxCorners(box, true, collect);
    ASSERT_EQ(corners.size(), 8u);
    EXPECT_EQ(corners[2], (TFPoint{0, 2, 5}));
    EXPECT_EQ(corners[7], (TFPoint{3, 1, 0}));

    TFRect r = box;
    OffsetBox(r, 1, 2, 3);
    EXPECT_EQ(r, (TFRect{1, 4, 3, 4, 3, 8}));
    TFRect flipped{5, 0, 0, 1, 4, 0};
    NormalizeRect(flipped);
    // Left 5 and right 1 change places, and so do top 0 and bottom 4.
    EXPECT_EQ(flipped, (TFRect{1, 4, 0, 5, 0, 0}));
    TFRect grown{0, 1, 0, 1, 0, 0};
    UnionRectWithBox(grown, EmptyFRect());
    EXPECT_EQ(grown, (TFRect{0, 1, 0, 1, 0, 0}));
    UnionRectWithBox(grown, {-1, 3, 0, 0, 2, 0});
    EXPECT_EQ(grown, (TFRect{-1, 3, 0, 1, 0, 0}));

    const TFRect clip{0, 10, 0, 10, 0, 0};
    const TFMatrix identity;
    // The result is 1 for inside, 0 for crossing and -1 for outside. Scaled by 8, the box spans 8
    // to 16 and crosses the edge at 10.
    EXPECT_EQ(BoxRelation({1, 2, 0, 2, 1, 0}, clip, identity), 1);
    EXPECT_EQ(BoxRelation({1, 2, 0, 2, 1, 0}, clip, MakeTranslationMatrixXYZ(100, 0, 0)), -1);
    EXPECT_EQ(BoxRelation({1, 2, 0, 2, 1, 0}, clip, ScaleMatrix(8, 8, 1)), 0);
    EXPECT_EQ(BoxRelation({1, 2, 0, 2, 1, 0}, clip, ScaleMatrix(-1, -1, 1)), -1)
        << "mirrored out of the clip, the corners are put in order first";
    EXPECT_EQ(BoxRelation(EmptyFRect(), clip, identity), -1);
}

TEST(GeometryRoutines, ArcsAndEllipsesFromPoints) {
    TFPointList points;
    // A bulge is the tangent of a quarter of the arc's angle, so 1 means 180 degrees, here
    // counterclockwise from (1, 0) over the top to (-1, 0).
    const TFRect box = CreateBulgeArcPoints({1, 0, 0}, {-1, 0, 0}, points, 16, 1);
    ASSERT_GE(points.Count(), 3);
    EXPECT_EQ(points[0], (TFPoint{1, 0, 0}));
    EXPECT_NEAR(box.Top, 1, 1e-9) << "a half circle bulging upward";
    EXPECT_NEAR(box.Bottom, 0, 1e-9);
    auto arc = MakeEntity<TkwDXFArc>();
    SetArcFromBulge(*arc, {1, 0, 0}, {-1, 0, 0}, 1);
    EXPECT_NEAR(arc->Radius(), 1, 1e-9);
    EXPECT_NEAR(arc->StartAngle(), 0, 1e-9);
    EXPECT_NEAR(arc->EndAngle(), 180, 1e-9);

    // An axis of zero length gives no ellipse.
    EXPECT_EQ(CreateEllipseFromPoints({0, 0, 0}, {0, 0, 0}, {0, 1, 0}, nullptr, nullptr), nullptr);
    const TFPoint start{0, 1, 0};
    // The axes are 1 and 4 long, so the ratio is 0.25. The start point lies a quarter turn from
    // the major axis, and with no other point given the end is 360.
    auto e = CreateEllipseFromPoints({0, 0, 0}, {0, 1, 0}, {4, 0, 0}, nullptr, &start);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->RadPt(), (TFPoint{4, 0, 0})) << "the longer axis is the major one";
    EXPECT_DOUBLE_EQ(e->Ratio(), 0.25);
    EXPECT_NEAR(e->StartAngle(), 90, 1e-9);
    EXPECT_DOUBLE_EQ(e->EndAngle(), 360);
    EXPECT_TRUE(IsDXFEntityObject(e.get()));
    EXPECT_FALSE(IsDXFEntityObject(nullptr));
}

TEST(InsertScales, TakenFromTheMatrixOnlyWhenNotSetYet) {
    struct Case {
        const char* name;
        TFMatrix matrix;
        float presetX, presetY;
        float x, y, angle;
    };
    // The angle is the direction of the transformed x axis, so a mirror in x reads as 180 degrees.
    // In the last case XScale is already 1, and the matrix is left unread: YScale stays 0 even
    // though the matrix scales by 5.
    const Case cases[] = {
        {"scaled", ScaleMatrix(2, 3, 1), 0, 0, 2, 3, 0},
        {"turned a quarter", MatrixRotateZDeg(90), 0, 0, 1, 1, 90},
        {"mirrored in x", ScaleMatrix(-2, 1, 1), 0, 0, -2, 1, 180},
        {"no x axis", ScaleMatrix(0, 1, 1), 0, 0, 0, 1, 0},
        {"already set", ScaleMatrix(5, 5, 1), 1, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        TkwCADIterate params{};
        params.Matrix = c.matrix;
        params.XScale = c.presetX;
        params.YScale = c.presetY;
        ExtractInsertScaleAndAngle(params);
        EXPECT_NEAR(params.XScale, c.x, 1e-6) << c.name;
        EXPECT_NEAR(params.YScale, c.y, 1e-6) << c.name;
        EXPECT_NEAR(params.Angle, c.angle, 1e-4) << c.name;
    }
}

TEST(GeometryRoutines, ArcsForTheDevicesArcPrimitive) {
    auto made = MakeEntity<TkwDXFArc>();
    TkwDXFArc& arc = *made;
    arc.SetArc({{10, 0, 0}, 2, 0, 90});
    arc.AfterLoad(nullptr);
    TkwCADIterate params{};
    params.Matrix = ScaleMatrix(2, 2, 1);
    // Doubling takes the centre from 10 to 20 and the radius from 2 to 4.
    const TkwArcDrawParams p = ArcDrawParams(arc, params);
    ASSERT_TRUE(p.Valid);
    EXPECT_NEAR(p.RadiusX, 4, 1e-9);
    EXPECT_NEAR(p.RadiusY, 4, 1e-9);
    EXPECT_NEAR(p.Center.X, 20, 1e-9);
    EXPECT_NEAR(p.StartAngle, 0, 1e-9);
    EXPECT_NEAR(p.EndAngle, std::numbers::pi / 2, 1e-6);
    TkwCADIterate mirrored{};
    mirrored.Matrix = ScaleMatrix(-1, 1, 1);
    const TkwArcDrawParams m = ArcDrawParams(arc, mirrored);
    ASSERT_TRUE(m.Valid);
    // The arc's ends (12, 0) and (10, 2) are mirrored to (-12, 0) and (-10, 2). Mirroring reverses
    // the direction, so the former end becomes the start.
    EXPECT_NEAR(m.Start.Y, 2, 1e-9) << "a mirror swaps the ends";
    TkwCADIterate flat{};
    flat.Matrix = ScaleMatrix(0, 1, 1);
    EXPECT_FALSE(ArcDrawParams(arc, flat).Valid);
    auto turned = MakeEntity<TkwDXFEllipse>();
    turned->SetRadPt({1, 1, 0});
    turned->SetRatio(0.5);
    TkwCADIterate plain{};
    // The major axis points along (1, 1), and two radii along X and Y cannot describe a tilted
    // ellipse.
    EXPECT_FALSE(ArcDrawParams(*turned, plain).Valid) << "an ellipse off the axes";
}

}  // namespace
