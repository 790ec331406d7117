#pragma once
// Value types declared with the drawing image and used by the renderer.
#include <cstdint>

namespace ravlin {

enum TkwDXFDrawMode : uint8_t { dmNormal, dmBlack, dmGray };

enum TkwDXFViewDirection : uint8_t {
    vdDefault,
    vdTop,
    vdBottom,
    vdLeft,
    vdRight,
    vdFront,
    vdBack,
    vdSWIsometric,
    vdSEIsometric,
    vdNWIsometric,
    vdNEIsometric,
    vdDecard,
    vdGeodezik
};

enum TkwTTFMode : uint8_t { ttfAuto, ttfGDI, ttfPolyPolyline, ttfPolyPolygon };

enum TkwDistanceUnits : uint8_t { duNone, duInch, duMM };
enum TkwAngularUnits : uint8_t { auNone };

struct TkwMeasurement {
    TkwDistanceUnits DistanceUnits = duNone;
    TkwAngularUnits AngularUnits = auNone;
};

}  // namespace ravlin
