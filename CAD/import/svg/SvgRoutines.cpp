/*
 * Turns SVG attribute text into numbers, matrices and ids, and does the arithmetic for arcs, fonts
 * and colours. List values pass through SplitSvgList, and its items become the arguments of
 * transform functions or the numbers of a view box. ParseAspectRatio encodes alignment and slicing
 * in one small number, which ViewBoxMatrix takes apart again to place content. No function keeps
 * state between calls; those that return a string_view hand back a part of the caller's text, so
 * that text must outlive the result.
 */
#include "CAD/import/svg/SvgRoutines.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "CAD/base/Angles.h"
#include "CAD/base/Boxes.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/TextUtils.h"
#include "CAD/base/XmlValues.h"

namespace ravlin {

namespace {

bool IsListSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',';
}

// The matrix of one transform function, or none for an unknown name or argument count.
std::optional<TFMatrix> TransformFunction(std::string_view name,
                                          const std::vector<std::string_view>& items) {
    std::vector<double> a;
    a.reserve(items.size());
    for (std::string_view item : items) a.push_back(StrToFloatDot(item));
    const size_t n = a.size();
    // The names compared here are all lower case because ParseTransformList lowers them first; a
    // new function must be added in lower case too.
    if (name == "matrix" && n == 6) return MakeAffineMatrix2D(a[0], a[1], a[2], a[3], a[4], a[5]);
    if (name == "translate" && (n == 1 || n == 2))
        return MakeTranslationMatrixXYZ(a[0], n == 2 ? a[1] : 0, 0);
    if (name == "scale" && n == 1) return ScaleMatrix(a[0], a[0], a[0]);
    if (name == "scale" && n == 2) return ScaleMatrix(a[0], a[1], 1);
    if (name == "rotate" && n == 1) return MatrixRotateZDeg(a[0]);
    // Rotation about a point: move the point to the origin, turn, move back. FMatMul applies its
    // left matrix first, so with "rotate(90,10,0)" the point (10,0) goes to (0,0), stays there in
    // the turn and returns to (10,0).
    if (name == "rotate" && n == 3) {
        const TFMatrix there = MakeTranslationMatrixXYZ(-a[1], -a[2], 0);
        const TFMatrix back = MakeTranslationMatrixXYZ(a[1], a[2], 0);
        return FMatMul(FMatMul(there, MatrixRotateZDeg(a[0])), back);
    }
    if (name == "skewx" && n == 1) return MakeSkewMatrix2D(a[0], 0);
    if (name == "skewy" && n == 1) return MakeSkewMatrix2D(0, a[0]);
    return std::nullopt;
}

}  // namespace

bool IsXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view TrimXml(std::string_view s) {
    while (!s.empty() && IsXmlSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsXmlSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> SplitSvgList(std::string_view text) {
    std::vector<std::string_view> items;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsListSeparator(text[i])) ++i;
        const size_t start = i;
        while (i < text.size() && !IsListSeparator(text[i])) ++i;
        // Empty items are never stored, so "10,,20" gives two items; the test matters for
        // separators at the end of the text, where start already equals the size.
        if (i > start) items.push_back(text.substr(start, i - start));
    }
    return items;
}

// For "translate(10,0) scale(2)" the point (1,0) is first scaled to (2,0) and then moved to
// (12,0). Each new matrix therefore goes on the left of the product.
TFMatrix ParseTransformList(std::string_view text) {
    TFMatrix result = IdentityMatrix();
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t close = text.find(')', pos);
        if (close == std::string_view::npos) break;
        const std::string_view function = text.substr(pos, close - pos);
        pos = close + 1;
        const size_t open = function.find('(');
        // A piece without an opening bracket is dropped, and the scan goes on after its closing
        // bracket, as pos has already moved past it.
        if (open == std::string_view::npos) continue;
        const std::string name = LowerCaseAscii(TrimXml(function.substr(0, open)));
        const std::optional<TFMatrix> f =
            TransformFunction(name, SplitSvgList(function.substr(open + 1)));
        // The later function applies first.
        if (f) result = FMatMul(*f, result);
    }
    return result;
}

// The alignment mode is not read here; SetViewBoxFromText copies the four numbers one by one so
// that a mode set earlier survives.
TkwViewBox ParseViewBoxValues(std::string_view text) {
    TkwViewBox box;
    const std::vector<std::string_view> items = SplitSvgList(text);
    if (items.size() == 4) {
        box.X = StrToFloatDot(items[0]);
        box.Y = StrToFloatDot(items[1]);
        box.Width = StrToFloatDot(items[2]);
        box.Height = StrToFloatDot(items[3]);
    } else if (items.size() == 2) {
        box.Width = StrToFloatDot(items[0]);
        box.Height = StrToFloatDot(items[1]);
    }
    return box;
}

uint8_t ParseAspectRatio(std::string_view text) {
    const std::string value = LowerCaseAscii(TrimXml(text));
    if (value.empty()) return 5;
    // The position in this table is the returned value, so the order must stay: 1 + column + 3 *
    // row, with "none" at 0. ViewBoxMatrix relies on it to get column and row back.
    static constexpr std::array<std::string_view, 10> kAligns = {
        "none",     "xminymin", "xmidymin", "xmaxymin", "xminymid",
        "xmidymid", "xmaxymid", "xminymax", "xmidymax", "xmaxymax"};
    uint8_t align = 5;
    for (size_t i = 0; i < kAligns.size(); ++i)
        if (value.find(kAligns[i]) != std::string::npos) {
            align = uint8_t(i);
            break;
        }
    const bool slice =
        value.find("slice") != std::string::npos && value.find("meet") == std::string::npos;
    // "xMaxYMin slice" becomes 3 + 10 = 13. A value that names both words counts as meet.
    return slice ? uint8_t(align + kAspectSlice) : align;
}

void SetViewBoxFromText(std::optional<TkwViewBox>& box, std::string_view text) {
    const TkwViewBox parsed = ParseViewBoxValues(text);
    // Written as a negated comparison so that a NaN counts as absent as well.
    if (!(parsed.Width > 0) || !(parsed.Height > 0)) {
        box.reset();
        return;
    }
    if (!box) box = TkwViewBox{5, 0, 0, 0, 0};
    box->X = parsed.X;
    box->Y = parsed.Y;
    box->Width = parsed.Width;
    box->Height = parsed.Height;
}

TFMatrix ViewBoxMatrix(const TkwViewBox* viewBox, const TF2DPoint* point, const TF2DPoint* size,
                       const TFRect& box) {
    if (IsBadFRect(box)) return IdentityMatrix();
    TFPoint origin{point ? point->X : 0, point ? point->Y : 0, 0};
    // Without a target size there is nothing to fit, so the content is only moved.
    if (!size) return MakeScaleMatrix({1, 1, 1}, origin);
    const double contentW = viewBox ? viewBox->Width : box.Right - box.Left;
    const double contentH = viewBox ? viewBox->Height : box.Top - box.Bottom;
    const double sx = ScaleRatio(contentW, size->X), sy = ScaleRatio(contentH, size->Y);
    const uint8_t mode = viewBox ? viewBox->Mode : 5;
    const int align = mode % kAspectSlice;
    // Alignment none stretches each axis by its own factor and so may distort; the slice flag has
    // no effect then.
    if (align == 0 || align > 9) return MakeScaleMatrix({sx, sy, 1}, origin);
    // Meet takes the smaller factor so all the content fits; slice takes the larger so the area is
    // covered.
    const double s = mode >= kAspectSlice ? std::max(sx, sy) : std::min(sx, sy);
    // Alignment 1..9 counts x min, mid, max across and y min, mid, max down.
    const double spareX = size->X - contentW * s, spareY = size->Y - contentH * s;
    // The spare room is shared out by column and row: 0, half or all of it. A 100 by 50 view box
    // in a 200 by 200 size with mode 5 gets s = 2, spare 0 and 100, and moves down by 50. With
    // slice s is 4, spareX is -200 and the content starts 100 further left.
    origin.X += spareX * ((align - 1) % 3) / 2;
    origin.Y += spareY * ((align - 1) / 3) / 2;
    return MakeScaleMatrix({s, s, s}, origin);
}

std::string ParseUrlRef(std::string_view text) {
    const size_t url = text.find("url");
    if (url == std::string_view::npos) return {};
    const size_t open = text.find('(', url);
    if (open == std::string_view::npos) return {};
    const size_t close = text.find(')', open);
    if (close == std::string_view::npos) return {};
    return std::string(StripHash(TrimXml(text.substr(open + 1, close - open - 1))));
}

std::string_view StripHash(std::string_view text) {
    return !text.empty() && text[0] == '#' ? text.substr(1) : text;
}

std::string_view StripDoubleQuotes(std::string_view text) {
    text = TrimXml(text);
    while (!text.empty() && text.front() == '"') text = TrimXml(text.substr(1));
    while (!text.empty() && text.back() == '"') text = TrimXml(text.substr(0, text.size() - 1));
    return text;
}

double ScaleRatio(double a, double b) {
    // A zero extent cannot be scaled to anything, and the 1 avoids the division by zero.
    return IsZeroEps(a, 1e-9) ? 1.0 : std::fabs(b / a);
}

void SetOptionalDouble(std::optional<double>& value, double number) {
    if (number != 0)
        value = number;
    else
        value.reset();
}

double OptionalPointCoord(const std::optional<TF2DPoint>& point, int index) {
    if (!point) return 0;
    return index == 0 ? point->X : point->Y;
}

TFPoint OptionalPointToFPoint(const std::optional<TF2DPoint>& point) {
    return point ? TFPoint{point->X, point->Y, 0} : TFPoint{0, 0, 0};
}

void SetOptionalPointCoord(std::optional<TF2DPoint>& point, int index, double number) {
    if (number != 0) {
        if (!point) point = TF2DPoint{0, 0};
        (index == 0 ? point->X : point->Y) = number;
    } else if (point && (index == 0 ? point->Y : point->X) == 0) {
        point.reset();
    }
}

void SetOptionalPoint(std::optional<TF2DPoint>& point, const TF2DPoint& value) {
    if (IsZeroEps(value.X, 1e-9) && IsZeroEps(value.Y, 1e-9))
        point.reset();
    else
        point = value;
}

// Moves the chord's half vector into the ellipse's own axes, finds the centre there, then turns it
// back and adds the chord's midpoint. The radii are changed in place, even when the result is
// false, so callers should go on with the values handed back.
bool SvgArcCenter(uint8_t arcFlags, TFPoint& center, double angle, double& rx, double& ry,
                  const TFPoint& start, const TFPoint& end) {
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (!(rx > 1e-9) || !(ry > 1e-9)) return false;
    const double a = DegreesToRadians(angle);
    const double c = std::cos(a), s = std::sin(a);
    const double dx = (start.X - end.X) / 2, dy = (start.Y - end.Y) / 2;
    const double x1 = c * dx + s * dy, y1 = -s * dx + c * dy;
    // Radii too small to reach from one end to the other grow until they just do.
    const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    // From (0,0) to (2,0) with both radii 0.5, lambda is 4, so the radii double to 1 and the
    // centre is the midpoint (1,0).
    if (lambda > 1) {
        const double k = std::sqrt(lambda);
        rx *= k;
        ry *= k;
    }
    const double d = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    if (IsZeroEps(d, 1e-9)) return false;
    // After the radii have grown, the value under the root is 0 but for rounding and may come out
    // slightly negative, which a plain square root would turn into NaN.
    double k = SafeSqrt((rx * rx * ry * ry - d) / d);
    // Two centres fit the chord. Flags 1 and 2, where large arc and sweep differ, take the
    // positive root; 0 and 3 take the other.
    if (arcFlags != 1 && arcFlags != 2) k = -k;
    const double cx = k * rx * y1 / ry, cy = -k * ry * x1 / rx;
    center = {c * cx - s * cy + (start.X + end.X) / 2, s * cx + c * cy + (start.Y + end.Y) / 2, 0};
    return std::isfinite(center.X) && std::isfinite(center.Y) && std::isfinite(rx) &&
           std::isfinite(ry);
}

double ArcBulgeByRadius(const TFPoint& p1, const TFPoint& p2, double r) {
    const double a = std::hypot(p2.X - p1.X, p2.Y - p1.Y) / 2;
    const double R = std::fabs(r);
    if (!(a > 1e-6) || !(R > a + 1e-6)) return 0;
    // The arc's height over half the chord, always for the shorter arc and never negative. A chord
    // of 8 with radius 5 gives a = 4 and (5 - 3) / 4 = 0.5.
    return (R - std::sqrt(R * R - a * a)) / a;
}

TmvFontStyles DecorationToFontStyles(uint8_t decoration) {
    TmvFontStyles styles;
    if (decoration & 1) styles.Include(fmUnderline);
    if (decoration & 6) styles.Include(fmStrikeOut);
    return styles;
}

namespace {

// Screen pixels an inch the sizes are converted at.
constexpr double kPixelsPerInch = 96;

// a * b / c rounded half away from zero, as the platform's MulDiv.
double MulDivRounded(double a, double b, double c) {
    return std::round(a * b / c);
}

}  // namespace

// The size is rounded to whole points first, then to whole pixels; the height is half the pixels.
// Size 12 gives 16 pixels and height 8. FontHeightToSize brings whole sizes back unchanged: 11
// gives 15 pixels and 7.5, which returns 11.25, rounded to 11.
double FontSizeToHeight(std::string_view, double size) {
    // A font's pixel height follows from its size in points alone.
    const double pixels = MulDivRounded(std::round(size), kPixelsPerInch, 72);
    return std::fabs(pixels) * (96 / kPixelsPerInch) * 0.5;
}

double FontHeightToSize(std::string_view, double height) {
    const double pixels = std::round(height * 2 / (96 / kPixelsPerInch));
    return std::fabs(MulDivRounded(pixels, 72, kPixelsPerInch));
}

uint32_t ApplyAlphaToColor(uint32_t color, double opacity) {
    // A colour by layer or by block has no RGB value to carry a transparency: its low bits
    // would read as white.
    if (color == clSvgByLayer || color == clSvgByBlock) return color;
    // Opacity 0.5 gives 127, as 127.5 is cut down. A NaN opacity fails the first test and counts
    // as invisible.
    uint32_t transparency;
    if (!(opacity > 0))
        transparency = 255;
    else if (opacity >= 1)
        transparency = 0;
    else
        transparency = uint32_t(std::floor((1 - opacity) * 255));
    // Whatever the top byte held before is replaced, not combined with the new transparency.
    uint32_t result = (color & 0xFFFFFF) | transparency << 24;
    // The three special words would turn a paint into no paint or a by-layer or by-block
    // colour: one step more opaque keeps it the colour it is.
    if (result == clSvgNone || result == clSvgByLayer || result == clSvgByBlock)
        result -= 0x01000000;
    return result;
}

}  // namespace ravlin
