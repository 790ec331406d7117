#pragma once
// What the drawing tests of this folder share: parts of a scene that touch lines, pixels,
// filled and hatched areas, geometric pens, arcs, clipping with saved states, paths, regions and
// raster operations, and the count of pixels in which two pictures differ.
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/base/DrawingTools.h"

namespace scenes {

using namespace platform;

inline void DrawShapes(Canvas& c) {
    c.SetPenColor(RGBColor(200, 0, 0));
    c.MoveTo(2, 2);
    c.LineTo(60, 30);
    c.SetPixel(5, 50, RGBColor(0, 128, 0));
    c.SetBrushColor(RGBColor(0, 0, 200));
    std::vector<TPoint> tri{{10, 60}, {40, 90}, {5, 95}};
    c.Polygon(tri);
    c.SetBrush({RGBColor(0, 120, 0), bsDiagCross});
    c.Ellipse({50, 50, 90, 80});
    c.SetPen(MakeGeometricPen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 3, RGBColor(90, 40, 10)));
    c.Arc(60, 5, 110, 45, 110, 25, 60, 25);
    c.SaveDC();
    c.IntersectClipRect({0, 0, 70, 70});
    c.SetViewportOrg({4, 3});
    c.SetPenColor(RGBColor(10, 10, 10));
    c.SetPenWidth(1);
    c.SetPenStyle(psSolid);
    TPoint pp[] = {{0, 40}, {100, 40}, {0, 44}, {100, 44}};
    int32_t n[] = {2, 2};
    c.PolyPolyline(pp, n, 2);
    c.RestoreDC(-1);
}

// A closed path stroked and filled, and a region filled with the brush.
inline void DrawPathAndRegion(Canvas& c) {
    c.BeginPath();
    c.MoveTo(30, 30);
    c.LineTo(45, 30);
    c.LineTo(45, 45);
    c.CloseFigure();
    c.EndPath();
    c.SetBrush({RGBColor(250, 200, 0), bsSolid});
    c.StrokeAndFillPath();
    Region r(TRect{0, 112, 10, 120});
    c.FillRegion(r);
}

// A line drawn with the exclusive-or pen, and an inverted rectangle.
inline void DrawXorAndInverted(Canvas& c) {
    c.SetPenMode(pmXor);
    c.SetPenColor(RGBColor(255, 255, 255));
    c.MoveTo(0, 70);
    c.LineTo(120, 70);
    c.InvertRect({112, 0, 120, 8});
}

inline int CountDifferences(const Bitmap& a, const Bitmap& b) {
    int d = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) d += a.Pixel(x, y) != b.Pixel(x, y);
    return d;
}

}  // namespace scenes
