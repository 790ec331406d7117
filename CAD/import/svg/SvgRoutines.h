#pragma once
// The value syntaxes and small routines the SVG model and the SVG reader share: transform
// lists, view boxes and their alignment, paint references, optional values, elliptical arcs
// and corner bulges, colours with opacity and font sizes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/import/svg/SvgProperties.h"

namespace ravlin {

bool IsXmlSpace(char c);
// Without XML white space at either end.
std::string_view TrimXml(std::string_view s);

// The items of a list value, split at every run of XML white space and commas.
std::vector<std::string_view> SplitSvgList(std::string_view text);

// The matrix of a transform list such as "translate(10,0) scale(2)": the functions apply from
// the last to the first, as SVG defines. Unknown functions and wrong argument counts are
// passed over; text after the last ")" is ignored.
TFMatrix ParseTransformList(std::string_view text);

// Four numbers give X, Y, Width and Height, two give Width and Height; anything else zeros.
TkwViewBox ParseViewBoxValues(std::string_view text);
// The alignment (0 none, 1 xMinYMin .. 9 xMaxYMax, 5 when none is named), plus 10 for slice.
uint8_t ParseAspectRatio(std::string_view text);
inline constexpr uint8_t kAspectSlice = 10;
// A view box with a width or height not above 0 counts as absent; a new one aligns xMidYMid
// and an existing one keeps its mode.
void SetViewBoxFromText(std::optional<TkwViewBox>& box, std::string_view text);
// Scales the view box (or, without one, the box) into the size and moves it to the point,
// aligned and met or sliced as the view box's mode says. The identity for a bad box.
TFMatrix ViewBoxMatrix(const TkwViewBox* viewBox, const TF2DPoint* point, const TF2DPoint* size,
                       const TFRect& box);

// The id of "url(#id)"; empty without "url" or either bracket.
std::string ParseUrlRef(std::string_view text);
std::string_view StripHash(std::string_view text);
// Double quotes around a font family name go; single quotes stay.
std::string_view StripDoubleQuotes(std::string_view text);

// |b / a|, or 1 when a is zero.
double ScaleRatio(double a, double b);
inline TkwFillColor MakeFillColor(uint32_t color) {
    return {false, color, nullptr};
}

// Optional values: absent reads 0, and writing 0 removes the value.
void SetOptionalDouble(std::optional<double>& value, double number);
double OptionalPointCoord(const std::optional<TF2DPoint>& point, int index);
TFPoint OptionalPointToFPoint(const std::optional<TF2DPoint>& point);
// The point goes when both coordinates are then 0.
void SetOptionalPointCoord(std::optional<TF2DPoint>& point, int index, double number);
void SetOptionalPoint(std::optional<TF2DPoint>& point, const TF2DPoint& value);

// Arc flags: large arc in bit 0, sweep in bit 1.
inline uint8_t GetArcFlags(bool largeArc, bool sweep) {
    return uint8_t((sweep ? 2 : 0) | (largeArc ? 1 : 0));
}
// The centre of an SVG elliptical arc from its end points (angle in degrees). Negative radii
// are made positive and radii too small to span the chord are scaled up until they just do,
// so the arc always ends on its end point. False when a radius is zero or the points meet.
bool SvgArcCenter(uint8_t arcFlags, TFPoint& center, double angle, double& rx, double& ry,
                  const TFPoint& start, const TFPoint& end);
// The bulge of the arc of radius r from p1 to p2; 0 when the radius cannot span them.
double ArcBulgeByRadius(const TFPoint& p1, const TFPoint& p2, double r);

inline bool IsBadPathCommand(int32_t code) {
    return code < 1 || code > 19;
}
// a when above 2; else b, at least 3.
inline int32_t ClampSegments(int32_t a, int32_t b) {
    return a > 2 ? a : (b < 3 ? 3 : b);
}

// Underline (bit 0) to the underline style, overline or line-through to strike-out.
TmvFontStyles DecorationToFontStyles(uint8_t decoration);
// Font sizes in points and text heights in drawing units, at 96 pixels an inch.
double FontSizeToHeight(std::string_view fontName, double size);
double FontHeightToSize(std::string_view fontName, double height);

// The colour with the opacity as a transparency in its top byte (0 opaque, 255 invisible).
// The words that mean no paint, by layer and by block are never produced for a real colour;
// by layer and by block stay what they are.
uint32_t ApplyAlphaToColor(uint32_t color, double opacity);

}  // namespace ravlin
