#pragma once
// Checks on the edges of hatch boundaries that the DWG and DXF reader tests share.
#include <gtest/gtest.h>

#include "CAD/model/BoundaryCurves.h"

namespace ravlin::hatchtest {

// The edge flattened, then its first and last points; the edge must give more than its ends.
inline void ExpectFlattenedEnds(Tkw2DCurve& edge, TF2DPoint first, TF2DPoint last) {
    edge.CalcPoints();
    ASSERT_GT(edge.Count(), 2);
    const TF2DPoint start = edge.GetPoints(0), end = edge.GetPoints(edge.Count() - 1);
    EXPECT_NEAR(start.X, first.X, 1e-6);
    EXPECT_NEAR(start.Y, first.Y, 1e-6);
    EXPECT_NEAR(end.X, last.X, 1e-6);
    EXPECT_NEAR(end.Y, last.Y, 1e-6);
}

}  // namespace ravlin::hatchtest
