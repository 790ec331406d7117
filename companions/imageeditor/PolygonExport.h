#pragma once
// Polygons traced on a picture, collected across selections and written as closed polylines
// of a DXF file holding nothing but its ENTITIES section: each polygon thinned by
// Douglas-Peucker with a tolerance of one pixel, its y axis turned upwards.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace rastiv {

struct TPolyPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const TPolyPoint&) const = default;
};
using TPolygon = std::vector<TPolyPoint>;
using TPolygonBuffer = std::vector<TPolygon>;

// Douglas-Peucker on points[0..last]: the kept points, in order, go to the start of `out`
// (which has room for all); returns how many. Fewer than two points keep none.
int32_t SimplifyPolyline(std::span<const TPolyPoint> points, int32_t last,
                         std::span<TPolyPoint> out, double tolerance);
// The recursive step between points i and j, marking kept points in `keep`.
void SimplifySegment(double tolerance2, std::span<const TPolyPoint> points, int32_t j, int32_t i,
                     std::vector<bool>& keep);

// Appends the polygons of a selection (polygons apart by points whose x is `separator`) to the
// buffer. A polygon of fewer than two points is left out: it would make a polyline without
// vertices, which CAD programs refuse.
void AddSelection(TPolygonBuffer& buffer, std::span<const TPolyPoint> selection, int32_t separator);

// The DXF text of the buffer for a picture `imageHeight` pixels high, CR LF line ends.
std::string PolygonsDxf(const TPolygonBuffer& buffer, int32_t imageHeight);

}  // namespace rastiv
