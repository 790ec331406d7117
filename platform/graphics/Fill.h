#pragma once
// Area fills of the antialiased path: solid colours with alpha, linear gradients and elliptic
// path gradients, and the float paths they fill.
#include <cstdint>
#include <vector>

#include "platform/graphics/base/GraphicsTypes.h"

namespace platform {

struct TGradientStop {
    double Position = 0;  // 0..1
    TARGB Color = 0;
    bool operator==(const TGradientStop&) const = default;
};

enum class TFillKind : uint8_t { Solid, Linear, Path };

struct TFill {
    TFillKind Kind = TFillKind::Solid;
    TARGB Color = 0xFF000000;  // Solid
    // Linear: colours along P1 -> P2; beyond the ends the gradient repeats (Repeat) or keeps its
    // end colours. Path: the ellipse Bounds is the boundary, Center the point of position 0; Stops
    // run from the centre (0) to the boundary (1); nothing is painted outside the ellipse.
    TPointF P1, P2;
    TRectF Bounds;
    TPointF Center;
    std::vector<TGradientStop> Stops;
    bool Repeat = true;
    TAffine Transform;  // maps the gradient geometry before use

    static TFill Solid(TARGB color) {
        TFill f;
        f.Color = color;
        return f;
    }
    static TFill Linear(TPointF p1, TPointF p2, std::vector<TGradientStop> stops,
                        bool repeat = true) {
        TFill f;
        f.Kind = TFillKind::Linear;
        f.P1 = p1;
        f.P2 = p2;
        f.Stops = std::move(stops);
        f.Repeat = repeat;
        return f;
    }
    static TFill Path(TRectF ellipse, TPointF center, std::vector<TGradientStop> stops) {
        TFill f;
        f.Kind = TFillKind::Path;
        f.Bounds = ellipse;
        f.Center = center;
        f.Stops = std::move(stops);
        return f;
    }
    bool operator==(const TFill&) const = default;
};

// A float path: polygons and ellipses filled together under one fill mode.
struct TPathF {
    struct Figure {
        bool IsEllipse = false;
        std::vector<TPointF> Points;  // a closed polygon
        TRectF Ellipse;
        bool operator==(const Figure&) const = default;
    };
    std::vector<Figure> Figures;
    TPolyFillMode FillMode = pfmAlternate;

    void AddPolygon(std::vector<TPointF> points) {
        Figures.push_back({false, std::move(points), {}});
    }
    void AddEllipse(TRectF r) { Figures.push_back({true, {}, r}); }
    bool operator==(const TPathF&) const = default;
};

// Options of image output through an affine transform.
struct TImageOptions {
    // Colour key: source pixels whose red, green and blue each lie between those of KeyLow and
    // KeyHigh (ARGB values; alpha ignored) are not drawn.
    bool UseColorKey = false;
    TARGB KeyLow = 0;
    TARGB KeyHigh = 0;
    bool Smooth = false;  // bilinear instead of nearest-neighbour sampling
    bool operator==(const TImageOptions&) const = default;
};

}  // namespace platform
