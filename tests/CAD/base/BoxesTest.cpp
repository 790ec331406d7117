/*
 * Checks the box helpers on boxes written as Left, Top, Z1, Right, Bottom, Z2, where Top is the
 * larger Y; the integer TRect has Top as the smaller one. A union starts from the inverted empty
 * box and grows point by point, so the first point sets both corners.
 */
#include "CAD/base/Boxes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace ravlin;

TEST(Boxes, UnionStartsFromTheEmptyBox) {
    TFRect r = EmptyFRect();
    EXPECT_TRUE(IsBadFRect(r));
    ExpandFRect(r, {1, 2, 3});
    EXPECT_EQ(r, (TFRect{1, 2, 3, 1, 2, 3}));
    ExpandFRect(r, {-1, 5, 0});
    EXPECT_EQ(r, (TFRect{-1, 5, 0, 1, 2, 3}));
    EXPECT_FALSE(IsBadFRect(r));

    TFRect xy = EmptyFRect();
    ExpandFRectXY(xy, {1, 2, 3});
    // The XY variant ignores the point's Z of 3, so Z1 keeps the start value of the empty box.
    EXPECT_EQ(xy.Z1, 1e20);

    const std::vector<TFPoint> pts{{0, 0, 0}, {2, -1, 1}, {1, 3, -2}};
    GetFPointListBox(pts, r);
    EXPECT_EQ(r, (TFRect{0, 3, -2, 2, -1, 1}));
    // The list version replaces what r held instead of growing it, so an empty list gives the
    // empty box.
    GetFPointListBox({}, r);
    EXPECT_EQ(r, EmptyFRect());
}

TEST(Boxes, BadBoxes) {
    EXPECT_TRUE(IsBadFRect({0, 1, 0, 1, 0, std::nan("")}));
    EXPECT_TRUE(IsBadFRect({0, 0, 0, 1, 1, 0}));  // Top below Bottom
    EXPECT_FALSE(IsBadFRect({0, 1, 0, 1, 0, 0}));
    EXPECT_TRUE(IsBadRect({0, 5, 5, 0}));
    EXPECT_FALSE(IsBadRect({0, 0, 5, 5}));
}

TEST(Boxes, IntegerBoxFlipsToScreenOrder) {
    EXPECT_EQ(F2DRectToRect({0, 10, 5, 0}), (TRect{0, 0, 5, 10}));
    // Swapped corners are sorted, and halves go to the even neighbour: 0.5 becomes 0, 5.5 becomes
    // 6 and 2.5 becomes 2.
    EXPECT_EQ(F2DRectToRect({5.5, 0, 0.5, 2.5}), (TRect{0, 0, 6, 2}));
}

TEST(Boxes, Relation) {
    const TFRect a{0, 10, 0, 10, 0, 0};
    // The result is 1 when the second box lies within the first, 0 when they only touch or
    // overlap, and -1 when they are apart. The order of arguments matters, as the last two checks
    // show.
    EXPECT_EQ(GetFRectsRelation(a, a), 1);
    EXPECT_EQ(GetFRectsRelation(a, {10, 10, 0, 20, 0, 0}), 0);          // shared edge
    EXPECT_EQ(GetFRectsRelation(a, {10 + 1e-8, 10, 0, 20, 0, 0}), -1);  // 1e-8 apart
    EXPECT_EQ(GetFRectsRelation(a, {2, 8, 0, 4, 1, 0}), 1);
    EXPECT_EQ(GetFRectsRelation({2, 8, 0, 4, 1, 0}, a), 0);
}

TEST(Boxes, Intersect2D) {
    TF2DRect r;
    EXPECT_TRUE(IntersectF2DRect({0, 10, 10, 0}, {5, 20, 20, 5}, &r));
    EXPECT_EQ(r, (TF2DRect{5, 10, 10, 5}));
    EXPECT_FALSE(IntersectF2DRect({0, 10, 10, 0}, {11, 20, 20, 11}, &r));
    // The output is written even without an overlap: the larger Left, 11, meets the smaller Right,
    // 10, which leaves an inverted box.
    EXPECT_EQ(r, (TF2DRect{11, 10, 10, 11}));
    EXPECT_TRUE(IntersectF2DRect({0, 10, 10, 0}, {10, 20, 20, 10}));
}

TEST(Boxes, TransformedBoxHoldsTheTransformedCorners) {
    const TFRect r{0, 2, 0, 4, 0, 1};
    const TFMatrix m = FMatMul(MatrixRotateZDeg(30), MakeTranslationMatrixXYZ(1, 2, 3));
    const TFRect t = GetTransformedFRect(r, m);
    TFRect corners = EmptyFRect();
    for (double x : {r.Left, r.Right})
        for (double y : {r.Bottom, r.Top})
            for (double z : {r.Z1, r.Z2}) ExpandFRect(corners, TransformFPoint({x, y, z}, m));
    EXPECT_TRUE(IsEqualFRects(t, corners));
    // A quarter turn takes the corner (4, 2) to (-2, 4), so width and height change places.
    EXPECT_EQ(GetTransformedFRect(r, MatrixRotateZDeg(90)), (TFRect{-2, 4, 0, 0, 0, 1}));
}

TEST(Boxes, PointInBoxWithTolerance) {
    const TFRect r{10, 0, 0, 0, 10, 0};  // given in any corner order
    EXPECT_TRUE(IsPointInFRectXY(r, {0, 0, 0}, 0));
    EXPECT_TRUE(IsPointInFRectXY(r, {-0.5, 10.5, 0}, 1));
    EXPECT_FALSE(IsPointInFRectXY(r, {-1, 5, 0}, 1));  // outside by exactly Eps
    EXPECT_TRUE(IsPointInRect({5, 5, 0, 0}, {5, 0}));
    EXPECT_FALSE(IsPointInRect({0, 0, 5, 5}, {6, 0}));
}

TEST(Boxes, SizesAndCentre) {
    const TFRect r{1, 5, 0, 4, 1, 2};
    EXPECT_EQ(GetFRectCenter(r), FPoint(2.5, 3, 1));
    EXPECT_EQ(GetFRectSize(r), F2DPoint(3, 4));
    EXPECT_EQ(GetFRectArea(r), 12);
    TFRect i = r;
    InflateFRect(i, 1, 2, 3);
    EXPECT_EQ(i, (TFRect{0, 7, -3, 5, -1, 5}));
    EXPECT_EQ(GetSegmentBoxXY({{3, 1, 7}, {1, 4, 9}}), (TFRect{1, 4, 0, 3, 1, 0}));
}
