#pragma once
// What the tests of the area entities build their inputs from.
#include <vector>

#include "CAD/model/Polylines.h"

namespace ravlin::testing {

// A light-weight polyline through the points, not yet loaded.
inline TkwOwned<TkwDXFLWPolyline> MakeLWPolyline(const std::vector<TFPoint>& points, bool closed) {
    auto poly = MakeEntity<TkwDXFLWPolyline>();
    for (const TFPoint& p : points) {
        auto v = MakeEntity<TkwDXFVertex>();
        v->SetPoint(p);
        AddOwnedEntity(poly.get(), std::move(v));
    }
    poly->SetClosed(closed);
    return poly;
}

}  // namespace ravlin::testing
