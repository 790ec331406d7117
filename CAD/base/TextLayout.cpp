/*
 * Places a line of text in a drawing and turns its pen strokes into polylines. LayoutSHXText
 * drives the placement: it scales the font metrics to the text height, has AlignText find the
 * start point, then builds one matrix and the transformed box. AlignText and GetTextBase also
 * write fitted height, scale and rotation back into the placement, so values derived from those
 * before the call must be recomputed. The two stroke converters share one walker and differ only
 * in where the points go.
 */
#include "CAD/base/TextLayout.h"

#include <cmath>

#include "CAD/base/Angles.h"
#include "CAD/base/Boxes.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/ShxFontList.h"
#include "CAD/base/VectorMath.h"

namespace ravlin {

namespace {

// The base point of a justified text: the alignment point unless both justifications are 0.
TFPoint JustifiedBase(const TkwTextPlacement& p) {
    return p.HAlign != thaLeft || p.VAlign != tvaBaseline ? p.Point1 : p.Point;
}

bool IsStretched(const TkwTextPlacement& p) {
    return p.HAlign == thaAligned || p.HAlign == thaFit;
}

// Z is ignored, so the span between the two alignment points is measured in the text's own plane.
double PlaneDistance(const TFPoint& a, const TFPoint& b) {
    return std::hypot(b.X - a.X, b.Y - a.Y);
}

}  // namespace

double NormalizeObliqueAngle(double value) {
    // Most texts have no slant; either zero reduces to +0.
    if (value == 0) return 0;
    // Reduces to 0 up to 180, so -15 gives 165 and 200 gives 20. A tiny negative value can round
    // up to exactly 180, hence the a >= 180 test below; 90 has no usable tangent and becomes 0
    // too.
    const double a = value - 180 * std::floor(value / 180);
    return a == 90 || a >= 180 || !std::isfinite(a) ? 0 : a;
}

TkwTextSigns TextSigns(const TkwTextPlacement& p) {
    // Either backward flag makes X negative. S, which multiplies the signed width in AlignText, is
    // positive only when StyleBackward is set without Backward (b == 2).
    const int b = 2 * int(p.StyleBackward) + int(p.Backward);
    TkwTextSigns s;
    s.Y = p.UpsideDown ? -1 : 1;
    s.X = b != 0 ? -1 : 1;
    s.S = b == 2 ? 1 : -1;
    return s;
}

TFMatrix TextBaseMatrix(const TkwTextPlacement& p) {
    TFMatrix m = p.CrossoverMatrix ? IdentityMatrix() : MirrorYMatrix();
    if (p.ObliqueAngle != 0) {
        // Divided by Scale because LayoutSHXText applies the X scale after this matrix: the two
        // cancel and the slant stays at tan of the angle. The matrix must therefore be rebuilt
        // whenever Scale changes.
        const double shear = std::tan(DegreesToRadians(p.ObliqueAngle)) / p.Scale;
        if (!std::isfinite(shear)) return IdentityMatrix();
        m.EY.X = shear;
    }
    return m;
}

// Mirroring in both axes equals a half turn, so the rotation moves by 180: 30 becomes 210 and 270
// becomes 90. Input from 0 to 360 stays in that range.
void NormalizeMirroredRotation(TkwTextPlacement& p) {
    if (!p.WinFont || !p.Backward || !p.UpsideDown) return;
    p.Rotation += p.Rotation > 180 ? -180 : 180;
}

// Here w and h carry the mirror signs, and w is measured before Scale is applied. The result is
// true when Scale was assigned, which tells the caller to rebuild its base matrix.
bool AlignText(TkwTextPlacement& p, double a, double h, double w, TFPoint& start) {
    const TkwTextSigns u = TextSigns(p);
    start = {};
    TFPoint base = JustifiedBase(p);
    bool changed = false;
    if (p.HAlign == thaCenter || p.HAlign == thaMiddle)
        start.X = w * u.S * p.Scale / 2;
    else if (p.HAlign == thaRight && !(w < 0 && u.X > 0))
        start.X = w * u.S * p.Scale;
    // A backward text measures negative: it stretches by its size all the same.
    if (w != 0 && IsStretched(p)) {
        base = p.Point;
        double k = PlaneDistance(p.Point, p.Point1) / std::fabs(w);
        // Coinciding alignment points give no usable factor, so height, scale and rotation then
        // stay as they were.
        if (std::fabs(k) >= 1e-9) {
            if (p.HAlign == thaAligned) {
                p.Height *= k;
                h *= k;
                k = 1;
            } else {
                p.Scale *= k;
                changed = true;
            }
            // On the baseline the factor replaces Scale rather than multiplying it, since w does
            // not include Scale. With points 10 apart and w = 4, a fit text gets Scale 2.5; an
            // aligned one has its height multiplied by 2.5 and gets Scale 1.
            if (p.VAlign == tvaBaseline) {
                p.Rotation = GetAngleOfVector(p.Point, p.Point1, 0, 1, 1, 1e-9);
                p.Scale = k;
                changed = true;
            }
        }
        NormalizeMirroredRotation(p);
        // The glyphs run along the rotation, or against it when mirrored in X; a text that runs
        // from the second point back to the first starts at the second.
        const double r = DegreesToRadians(p.Rotation);
        if (u.X *
                (std::cos(r) * (p.Point1.X - p.Point.X) + std::sin(r) * (p.Point1.Y - p.Point.Y)) <
            0)
            base = p.Point1;
    }
    switch (p.VAlign) {
        case tvaBaseline:
            break;
        case tvaBottom:
            start.Y = h / 3;
            break;
        case tvaMiddle:
            start.Y = -h / 2;
            break;
        default:
            start.Y = -h;
            break;
    }
    // Overrides the vertical case above. Only stretched texts change their height and thaMiddle is
    // not one of them, so a still matches the height here.
    if (p.HAlign == thaMiddle) start.Y = -a / 2;
    // Most texts are not turned: the sine and cosine of a zero of either sign are that zero and 1.
    const double r = DegreesToRadians(p.Rotation);
    const double c = r == 0 ? 1 : std::cos(r), s = r == 0 ? r : std::sin(r);
    // The offset was built along unrotated axes; it is turned by the final rotation before the
    // base is added, so this has to follow the stretching above.
    start = {base.X + start.X * c - start.Y * s, base.Y + start.X * s + start.Y * c, base.Z};
    if (IsNonDefaultExtrusion(p.Extrusion)) OCSPointToWorld(start, p.Extrusion);
    return changed;
}

// Returns the base and an unrotated offset separately. start.X is written only for centre, middle
// and right, and start.Y not for the default vertical case, so the caller must pass start already
// zeroed.
void GetTextBase(TkwTextPlacement& p, double width, double height, TFPoint& base, TFPoint& start) {
    base = JustifiedBase(p);
    if (p.HAlign == thaCenter || p.HAlign == thaMiddle)
        start.X = -width / 2;
    else if (p.HAlign == thaRight)
        start.X = -width;
    if (width > 1e-6 && IsStretched(p)) {
        base = p.Point;
        const double k = PlaneDistance(p.Point, p.Point1) / width;
        if (p.HAlign == thaAligned) {
            p.Height *= k;
            // Scaled together with p.Height so that the vertical offsets below use the fitted
            // height.
            height *= k;
        }
        p.Scale *= k;
        if (p.HAlign == thaFit && p.VAlign == tvaBaseline)
            p.Rotation = GetAngleOfVector(p.Point, p.Point1, 0, 1, 1, 1e-9);
        NormalizeMirroredRotation(p);
    }
    switch (p.VAlign) {
        case tvaBaseline:
            start.Y = 0.8 * height;
            break;
        case tvaBottom:
            start.Y = height;
            break;
        case tvaMiddle:
            start.Y = height / 2;
            break;
        default:
            break;
    }
    if (p.HAlign == thaMiddle) start.Y = height / 2;
}

TkwFontParams ScaledFontParams(const TkwFontParams& metrics, double height) {
    TkwFontParams f = metrics;
    // Above becomes exactly the requested height and the rest follow in proportion: with Above 6
    // and height 3, a Width of 20 becomes 10. The small substitute avoids a division by zero.
    const double k = height / (metrics.Above != 0 ? metrics.Above : 1e-6);
    for (double* v :
         {&f.Above, &f.Below, &f.Width, &f.Height, &f.Left, &f.Bottom, &f.Right, &f.Top, &f.After})
        *v *= k;
    return f;
}

TkwFontParams FontParamsOfSHXBox(const TkwSHXTextBox& box) {
    TkwFontParams f;
    f.Above = box.Above;
    f.Below = box.Below;
    f.Width = box.Width;
    f.Height = box.Height;
    f.Left = box.RealLeft;
    f.Bottom = box.RealBottom;
    f.Right = box.RealRight;
    f.Top = box.RealTop;
    f.After = box.After;
    return f;
}

// Metrics with a zero Above cannot be scaled: the result is false, with p and frame untouched.
// Otherwise p comes back with any fitted height, scale and rotation.
bool LayoutSHXText(TkwTextPlacement& p, const TkwFontParams& metrics, TkwTextFrame& frame) {
    if (metrics.Above == 0) return false;
    double k = p.Height / metrics.Above;
    const double top = metrics.Top * k, bottom = metrics.Bottom * k;
    const TkwTextSigns u = TextSigns(p);
    // The sum of top and bottom is twice the middle of the real extents, which AlignText halves to
    // centre a thaMiddle text on its ink.
    const double a = p.UpsideDown ? 2 * bottom - top : bottom + top;
    TFMatrix m = TextBaseMatrix(p);
    TFPoint start;
    if (AlignText(p, a, p.Height * u.Y, metrics.Width * k * u.X, start)) m = TextBaseMatrix(p);
    // An aligned text's height was fitted to its span.
    k = p.Height / metrics.Above;
    TFRect box{metrics.Left * k, metrics.Top * k, 0, metrics.Right * k, metrics.Bottom * k, 0};
    m = FMatMul(m, ScaleMatrix(p.Scale, 1, 1));
    // The mirror signs are applied after the rotation, and mirroring one axis reverses the sense
    // of a turn. Negating the angle when exactly one sign is negative cancels that; with both
    // negative it stays as it is.
    m = FMatMul(m, GetExtrusionRotationMatrix(p.Extrusion, u.X * u.Y * p.Rotation));
    // Must come last: it carries the translation to start, which is already in final coordinates
    // and must not be scaled or turned again.
    m = FMatMul(m, MakeScaleMatrix({u.X, u.Y, 1}, start));
    TransformFRectBox(box, m);
    frame.Matrix = m;
    frame.StartPoint = start;
    frame.Box = box;
    return true;
}

namespace {

// Walks the strokes as drawn points: point(p) for each point of the current part, close()
// where the pen lifts and at the end.
template <typename Point, typename Close>
void WalkStrokes(const TkwSHXStrokeList& strokes, int circleParts, Point point, Close close) {
    if (strokes.empty()) return;
    const int n = circleParts > 0 ? circleParts : 1;
    point(strokes[0].X, strokes[0].Y);
    for (size_t i = 1; i < strokes.size(); ++i) {
        const TkwSHXStrokePoint& from = strokes[i - 1];
        const TkwSHXStrokePoint& to = strokes[i];
        if (!to.PenDown) {
            close();
            point(to.X, to.Y);
            continue;
        }
        if (to.Bulge != 0) {
            // The bulge is the tangent of a quarter of the arc's angle. The centre lies off the
            // chord's midpoint, along its perpendicular, by f times the half chord. From (0,0) to
            // (2,0) with bulge 1 the sweep is 180 degrees, f is 0 and the centre is (1,0).
            const double sweep = 4 * std::atan(to.Bulge);
            const double hx = (to.X - from.X) / 2, hy = (to.Y - from.Y) / 2;
            const double f = (1 / to.Bulge - to.Bulge) / 2;
            const double cx = from.X + hx - f * hy, cy = from.Y + hy + f * hx;
            const double c = std::cos(sweep / n), s = std::sin(sweep / n);
            double x = from.X, y = from.Y;
            // Emits the n - 1 inner points by turning the previous one a fixed step, so the sine
            // and cosine are taken once. The end point is added from the stroke itself, so
            // rounding never shifts it; with n = 1 the arc is just its chord.
            for (int j = 1; j < n; ++j) {
                const double dx = x - cx, dy = y - cy;
                x = cx + dx * c - dy * s;
                y = cy + dx * s + dy * c;
                point(x, y);
            }
        }
        point(to.X, to.Y);
    }
    close();
}

}  // namespace

void SHXStrokesToParts(const TkwSHXStrokeList& strokes, const TFMatrix& m, int circleParts,
                       std::vector<std::vector<TFPoint>>& parts) {
    std::vector<TFPoint> part;
    WalkStrokes(
        strokes, circleParts,
        [&](double x, double y) {
            part.push_back(TransformFPoint({x, y, 0}, m));
        },
        [&] {
            // Successive pen-up moves leave parts of a single point, which draw nothing and are
            // dropped. The clear afterwards puts the moved-from vector back into a known empty
            // state.
            if (part.size() >= 2) parts.push_back(std::move(part));
            part.clear();
        });
}

void SHXStrokesToDevice(const TkwSHXStrokeList& strokes, const TFMatrix& m, int circleParts,
                        std::vector<TPoint>& points, std::vector<int32_t>& counts) {
    // Both lists are appended to, so parts are counted from the points already present. Each count
    // covers one kept part; a part of one point is cut off again, which keeps the counts in step
    // with the points.
    size_t partStart = points.size();
    WalkStrokes(
        strokes, circleParts,
        [&](double x, double y) {
            points.push_back(FPointToPointClamped({x, y, 0}, m));
        },
        [&] {
            const size_t n = points.size() - partStart;
            if (n < 2)
                points.resize(partStart);
            else
                counts.push_back(static_cast<int32_t>(n));
            partStart = points.size();
        });
}

}  // namespace ravlin
