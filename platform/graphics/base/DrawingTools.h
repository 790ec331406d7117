#pragma once
// Pen, brush and font: the drawing state a canvas remembers between calls.
#include <cstdint>
#include <string>

#include "platform/core/Set.h"
#include "platform/graphics/base/GraphicsTypes.h"

namespace platform {

enum TPenStyle : uint8_t {
    psSolid,
    psDash,
    psDot,
    psDashDot,
    psDashDotDot,
    psClear,
    psInsideFrame
};
// Binary raster operations of the pen (and of fills), in the order of their device codes 1..16.
enum TPenMode : uint8_t {
    pmBlack,
    pmNotMerge,
    pmMaskNotPen,
    pmNotCopy,
    pmMaskPenNot,
    pmNot,
    pmXor,
    pmNotMask,
    pmMask,
    pmNotXor,
    pmNop,
    pmMergeNotPen,
    pmCopy,
    pmMergePenNot,
    pmMerge,
    pmWhite
};
enum TPenEndCap : uint8_t { pecRound, pecSquare, pecFlat };
enum TPenJoin : uint8_t { pjRound, pjBevel, pjMiter };

// Pen style bits of the device call that makes geometric pens.
constexpr uint32_t PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4,
                   PS_NULL = 5, PS_INSIDEFRAME = 6, PS_STYLE_MASK = 0xF;
constexpr uint32_t PS_ENDCAP_ROUND = 0, PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200,
                   PS_ENDCAP_MASK = 0xF00;
constexpr uint32_t PS_JOIN_ROUND = 0, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000,
                   PS_JOIN_MASK = 0xF000;
constexpr uint32_t PS_COSMETIC = 0, PS_GEOMETRIC = 0x10000;

struct TPen {
    TColor Color = clBlack;
    int32_t Width = 1;  // device pixels; 0 and 1 both draw one pixel wide
    TPenStyle Style = psSolid;
    TPenMode Mode = pmCopy;
    // Geometric pens honour their caps and joins at every width; cosmetic ones are thin lines.
    bool Geometric = false;
    TPenEndCap EndCap = pecRound;
    TPenJoin Join = pjRound;
    float MiterLimit = 10.0f;
    bool operator==(const TPen&) const = default;
};

// A pen as the geometric-pen device call describes it (style bits, width and colour).
TPen MakeGeometricPen(uint32_t styleBits, int32_t width, TColor color);

enum TBrushStyle : uint8_t {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};

// What a flood fill fills: the area of one colour (surface) or up to a border colour (border).
enum TFillStyle : uint8_t { fsSurface, fsBorder };

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
    bool operator==(const TBrush&) const = default;
};

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = Set<TFontStyle>;

// The font of a canvas, in device units. Height follows the device convention: positive is the
// cell height (ascent plus descent), negative the character height; 0 takes a default.
struct TFont {
    std::string Name = "DejaVu Sans";
    int32_t Height = -13;
    int32_t Width = 0;       // average character width; 0 keeps the font's own proportions
    int32_t Escapement = 0;  // baseline angle in tenths of a degree, counter-clockwise
    TFontStyles Style;
    TColor Color = clBlack;
    int32_t PixelsPerInch = 96;
    uint8_t Charset = 1;  // default character set
    // Drawn without smoothed edges, in exact colours only (a bitmap whose colours are codes).
    bool NoAntialias = false;
    bool operator==(const TFont& o) const {
        return Name == o.Name && Height == o.Height && Width == o.Width &&
               Escapement == o.Escapement && Style.Bits() == o.Style.Bits() && Color == o.Color &&
               PixelsPerInch == o.PixelsPerInch && Charset == o.Charset &&
               NoAntialias == o.NoAntialias;
    }
    // Size in points, as the class library reports it from Height and PixelsPerInch.
    int32_t Size() const;
    void SetSize(int32_t points);
};

// Text alignment flags of the device (TA_*).
constexpr uint32_t TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8,
                   TA_BASELINE = 24;
constexpr uint32_t TA_HMASK = 6, TA_VMASK = 24;
// Extended text output options.
constexpr uint32_t ETO_OPAQUE = 2, ETO_CLIPPED = 4;

}  // namespace platform
