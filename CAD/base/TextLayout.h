#pragma once
// The geometry of one line of text: where a measured string goes for its justification,
// aligned and fitted texts, width factor, slant, mirroring and rotation, as a matrix from text
// units to world, a start point and a world box. Fonts only measure; this places.
#include <cstdint>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/ShxFont.h"
#include "CAD/base/ShxFontList.h"
#include "CAD/base/Tolerance.h"

namespace ravlin {

// Horizontal justification.
enum : uint8_t { thaLeft, thaCenter, thaRight, thaAligned, thaMiddle, thaFit };
// Vertical justification.
enum : uint8_t { tvaBaseline, tvaBottom, tvaMiddle, tvaTop };

// What a layout reads. Aligned and fitted texts change Height, Scale and Rotation, and the
// change stays with the text.
struct TkwTextPlacement {
    TFPoint Point{};
    TFPoint Point1{};
    uint8_t HAlign = thaLeft;
    uint8_t VAlign = tvaBaseline;
    double Height = 0;
    double Scale = 1;  // width factor
    double ObliqueAngle = 0;
    double Rotation = 0;  // degrees
    TFPoint Extrusion{0, 0, 1};
    bool Backward = false;       // the text's own generation flag
    bool StyleBackward = false;  // its named style's
    bool UpsideDown = false;
    bool WinFont = false;
    bool CrossoverMatrix = true;  // Y grows upwards in the drawing's matrices
};

// What a layout gives.
struct TkwTextFrame {
    TFMatrix Matrix{};  // text units to world
    TFPoint StartPoint{};
    TFRect Box = EmptyFRect();
};

// A slant as texts keep it: reduced to 0 <= a < 180, a right angle being none.
double NormalizeObliqueAngle(double value);

// The mirror signs of a placement: uX and uS from the backward flags, uY from upside down.
struct TkwTextSigns {
    double X = 1, Y = 1, S = -1;
};
TkwTextSigns TextSigns(const TkwTextPlacement& p);

// The unscaled matrix: the drawing's Y direction and the slant. A slant the width factor
// cannot carry (factor 0) leaves no slant at all.
TFMatrix TextBaseMatrix(const TkwTextPlacement& p);
// The start point for a string of signed width w and signed height h; a is the height the
// middle justification centres on. True when the width factor or rotation changed, so that
// the matrix must be built again.
bool AlignText(TkwTextPlacement& p, double a, double h, double w, TFPoint& start);
// A TrueType text both backward and upside down turns round instead.
void NormalizeMirroredRotation(TkwTextPlacement& p);
// The alignment of a box of the given size: the base point and the start offset from it.
void GetTextBase(TkwTextPlacement& p, double width, double height, TFPoint& base, TFPoint& start);

// Places a string measured in an SHX font (font units; Above its height). False, with the
// frame left as it was, when the metrics have no height.
bool LayoutSHXText(TkwTextPlacement& p, const TkwFontParams& metrics, TkwTextFrame& frame);
// SHX metrics in font units as drawing units at a text height; an SHX font without height
// scales as if it were a millionth of a unit high.
TkwFontParams ScaledFontParams(const TkwFontParams& metrics, double height);
// The metrics of an SHX text box.
TkwFontParams FontParamsOfSHXBox(const TkwSHXTextBox& box);

// SHX strokes (font units) mapped through m into drawn parts: pen-down runs of two points or
// more, arcs of a bulge cut into circleParts pieces whatever their sweep.
void SHXStrokesToParts(const TkwSHXStrokeList& strokes, const TFMatrix& m, int circleParts,
                       std::vector<std::vector<TFPoint>>& parts);
// The same as device points rounded to integers, with the point count of each part.
void SHXStrokesToDevice(const TkwSHXStrokeList& strokes, const TFMatrix& m, int circleParts,
                        std::vector<TPoint>& points, std::vector<int32_t>& counts);

}  // namespace ravlin
