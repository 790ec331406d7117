#pragma once
// The records of enhanced metafiles (EMF): type numbers, and the typed form of every record that
// is drawn or converted. Records are plain values: points, sizes and rectangles in the record's
// own (logical) units, colours as COLORREF values, texts in UTF-8. Free of Qt, so that readers
// built without the GUI can use it.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/graphics/base/GraphicsTypes.h"

namespace platform {

// Record types.
constexpr uint32_t EMR_HEADER = 1, EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4,
                   EMR_POLYBEZIERTO = 5, EMR_POLYLINETO = 6, EMR_POLYPOLYLINE = 7,
                   EMR_POLYPOLYGON = 8, EMR_SETWINDOWEXTEX = 9, EMR_SETWINDOWORGEX = 10,
                   EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_SETBRUSHORGEX = 13,
                   EMR_EOF = 14, EMR_SETPIXELV = 15, EMR_SETMAPPERFLAGS = 16, EMR_SETMAPMODE = 17,
                   EMR_SETBKMODE = 18, EMR_SETPOLYFILLMODE = 19, EMR_SETROP2 = 20,
                   EMR_SETSTRETCHBLTMODE = 21, EMR_SETTEXTALIGN = 22, EMR_SETCOLORADJUSTMENT = 23,
                   EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25, EMR_OFFSETCLIPRGN = 26,
                   EMR_MOVETOEX = 27, EMR_SETMETARGN = 28, EMR_EXCLUDECLIPRECT = 29,
                   EMR_INTERSECTCLIPRECT = 30, EMR_SCALEVIEWPORTEXTEX = 31,
                   EMR_SCALEWINDOWEXTEX = 32, EMR_SAVEDC = 33, EMR_RESTOREDC = 34,
                   EMR_SETWORLDTRANSFORM = 35, EMR_MODIFYWORLDTRANSFORM = 36, EMR_SELECTOBJECT = 37,
                   EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40,
                   EMR_ANGLEARC = 41, EMR_ELLIPSE = 42, EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44,
                   EMR_ARC = 45, EMR_CHORD = 46, EMR_PIE = 47, EMR_SELECTPALETTE = 48,
                   EMR_CREATEPALETTE = 49, EMR_SETPALETTEENTRIES = 50, EMR_RESIZEPALETTE = 51,
                   EMR_REALIZEPALETTE = 52, EMR_EXTFLOODFILL = 53, EMR_LINETO = 54, EMR_ARCTO = 55,
                   EMR_POLYDRAW = 56, EMR_SETARCDIRECTION = 57, EMR_SETMITERLIMIT = 58,
                   EMR_BEGINPATH = 59, EMR_ENDPATH = 60, EMR_CLOSEFIGURE = 61, EMR_FILLPATH = 62,
                   EMR_STROKEANDFILLPATH = 63, EMR_STROKEPATH = 64, EMR_FLATTENPATH = 65,
                   EMR_WIDENPATH = 66, EMR_SELECTCLIPPATH = 67, EMR_ABORTPATH = 68,
                   EMR_GDICOMMENT = 70, EMR_FILLRGN = 71, EMR_FRAMERGN = 72, EMR_INVERTRGN = 73,
                   EMR_PAINTRGN = 74, EMR_EXTSELECTCLIPRGN = 75, EMR_BITBLT = 76,
                   EMR_STRETCHBLT = 77, EMR_MASKBLT = 78, EMR_PLGBLT = 79,
                   EMR_SETDIBITSTODEVICE = 80, EMR_STRETCHDIBITS = 81,
                   EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84,
                   EMR_POLYBEZIER16 = 85, EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87,
                   EMR_POLYBEZIERTO16 = 88, EMR_POLYLINETO16 = 89, EMR_POLYPOLYLINE16 = 90,
                   EMR_POLYPOLYGON16 = 91, EMR_POLYDRAW16 = 92, EMR_CREATEMONOBRUSH = 93,
                   EMR_CREATEDIBPATTERNBRUSHPT = 94, EMR_EXTCREATEPEN = 95, EMR_POLYTEXTOUTA = 96,
                   EMR_POLYTEXTOUTW = 97, EMR_SETICMMODE = 98, EMR_CREATECOLORSPACE = 99,
                   EMR_SETCOLORSPACE = 100, EMR_DELETECOLORSPACE = 101, EMR_GLSRECORD = 102,
                   EMR_GLSBOUNDEDRECORD = 103, EMR_PIXELFORMAT = 104, EMR_DRAWESCAPE = 105,
                   EMR_EXTESCAPE = 106, EMR_SMALLTEXTOUT = 108, EMR_FORCEUFIMAPPING = 109,
                   EMR_NAMEDESCAPE = 110, EMR_COLORCORRECTPALETTE = 111, EMR_SETICMPROFILEA = 112,
                   EMR_SETICMPROFILEW = 113, EMR_ALPHABLEND = 114, EMR_SETLAYOUT = 115,
                   EMR_TRANSPARENTBLT = 116, EMR_GRADIENTFILL = 118, EMR_SETLINKEDUFIS = 119,
                   EMR_SETTEXTJUSTIFICATION = 120, EMR_COLORMATCHTOTARGETW = 121,
                   EMR_CREATECOLORSPACEW = 122;
constexpr uint32_t EMR_LAST = 122;

// The header's signature (" EMF") and the identifier that marks EMF+ comments ("EMF+").
constexpr uint32_t ENHMETA_SIGNATURE = 0x464D4520;
constexpr uint32_t EMR_COMMENT_EMFPLUS = 0x2B464D45;
// Stock objects are selected by their number with this bit set.
constexpr uint32_t ENHMETA_STOCK_OBJECT = 0x80000000;

// Mapping modes, background modes, graphics modes and region modes of the records.
constexpr uint32_t MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4,
                   MM_HIENGLISH = 5, MM_TWIPS = 6, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;
constexpr uint32_t TRANSPARENT = 1, OPAQUE = 2;
constexpr uint32_t GM_COMPATIBLE = 1, GM_ADVANCED = 2;
constexpr uint32_t MWT_IDENTITY = 1, MWT_LEFTMULTIPLY = 2, MWT_RIGHTMULTIPLY = 3, MWT_SET = 4;
constexpr uint32_t AD_COUNTERCLOCKWISE = 1, AD_CLOCKWISE = 2;
// Brush styles and hatches of LOGBRUSH.
constexpr uint32_t BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2, BS_PATTERN = 3, BS_DIBPATTERN = 5,
                   BS_DIBPATTERNPT = 6;
constexpr uint32_t HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3,
                   HS_CROSS = 4, HS_DIAGCROSS = 5;
// Colour usage of bitmaps: colour entries, or 16-bit indexes into the selected palette.
constexpr uint32_t DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1;
// Text options beyond ETO_OPAQUE and ETO_CLIPPED.
constexpr uint32_t ETO_GLYPH_INDEX = 0x10, ETO_NO_RECT = 0x100, ETO_SMALL_CHARS = 0x200,
                   ETO_PDY = 0x2000;
constexpr uint32_t TA_UPDATECP = 1;
constexpr uint32_t GRADIENT_FILL_RECT_H = 0, GRADIENT_FILL_RECT_V = 1, GRADIENT_FILL_TRIANGLE = 2;

// The name of a record type ("EMR_POLYLINE"); "EMR_UNKNOWN" for types outside the table.
const char* EmfRecordName(uint32_t type);
// The smallest size a record of the type can have; 8 for types outside the table.
uint32_t EmfRecordMinSize(uint32_t type);

// The world transform of the records, as the file keeps it (single precision).
struct EmfXForm {
    float M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
    bool operator==(const EmfXForm&) const = default;
};

// EMR_HEADER. Fields that the record is too short to hold are zero.
struct EmfHeader {
    TRect Bounds;  // inclusive, device units
    TRect Frame;   // inclusive, 0.01 mm
    uint32_t Signature = ENHMETA_SIGNATURE;
    uint32_t Version = 0x10000;
    uint32_t Bytes = 0;
    uint32_t Records = 0;
    uint16_t Handles = 0;
    uint16_t Reserved = 0;
    uint32_t DescriptionChars = 0;
    uint32_t DescriptionOffset = 0;
    uint32_t PaletteEntries = 0;
    TSize Device;       // reference device, pixels
    TSize Millimeters;  // reference device, millimetres
    uint32_t PixelFormatSize = 0;
    uint32_t PixelFormatOffset = 0;
    uint32_t OpenGL = 0;
    TSize Micrometers;
    // How many bytes of fixed fields the record holds: 88, 100 or 108.
    uint32_t HeaderSize = 0;
    std::string Description;  // UTF-8; its zero separators kept
    bool operator==(const EmfHeader&) const = default;
};

// Polygons, polylines and Bézier runs; the 16-bit forms are widened.
struct EmfPoly {
    TRect Bounds;
    std::vector<TPoint> Points;
    bool operator==(const EmfPoly&) const = default;
};

struct EmfPolyPoly {
    TRect Bounds;
    std::vector<int32_t> Counts;  // points of each part; they add up to Points.size()
    std::vector<TPoint> Points;
    bool operator==(const EmfPolyPoly&) const = default;
};

struct EmfPolyDraw {
    TRect Bounds;
    std::vector<TPoint> Points;
    std::vector<uint8_t> Types;  // one per point
    bool operator==(const EmfPolyDraw&) const = default;
};

struct EmfPixel {
    TPoint Point;
    TColor Color = 0;
    bool operator==(const EmfPixel&) const = default;
};

struct EmfRoundRect {
    TRect Box;
    TSize Corner;
    bool operator==(const EmfRoundRect&) const = default;
};

// EMR_ARC, EMR_ARCTO, EMR_CHORD, EMR_PIE.
struct EmfArc {
    TRect Box;
    TPoint Start, End;
    bool operator==(const EmfArc&) const = default;
};

struct EmfAngleArc {
    TPoint Center;
    uint32_t Radius = 0;
    float StartAngle = 0, SweepAngle = 0;
    bool operator==(const EmfAngleArc&) const = default;
};

struct EmfScaleExtent {
    int32_t XNum = 1, XDenom = 1, YNum = 1, YDenom = 1;
    bool operator==(const EmfScaleExtent&) const = default;
};

struct EmfModifyWorldTransform {
    EmfXForm Transform;
    uint32_t Mode = MWT_IDENTITY;
    bool operator==(const EmfModifyWorldTransform&) const = default;
};

struct EmfCreatePen {
    uint32_t Index = 0;
    uint32_t Style = 0;
    TPoint Width;  // X is the width; Y is not used
    TColor Color = 0;
    bool operator==(const EmfCreatePen&) const = default;
};

struct EmfLogBrush {
    uint32_t Style = BS_SOLID;
    TColor Color = 0;
    uint32_t Hatch = 0;
    bool operator==(const EmfLogBrush&) const = default;
};

struct EmfCreateBrush {
    uint32_t Index = 0;
    EmfLogBrush Brush;
    bool operator==(const EmfCreateBrush&) const = default;
};

// A device-independent bitmap inside a record: its BITMAPINFO and its bits, both views into the
// record (empty when the record has none).
struct EmfBitmap {
    std::span<const uint8_t> Info;
    std::span<const uint8_t> Bits;
    bool Empty() const { return Info.empty(); }
    bool operator==(const EmfBitmap& o) const;
};

struct EmfExtCreatePen {
    uint32_t Index = 0;
    uint32_t Style = 0;
    uint32_t Width = 0;
    EmfLogBrush Brush;
    std::vector<uint32_t> StyleEntries;  // dash and gap lengths of PS_USERSTYLE
    EmfBitmap Pattern;
    bool operator==(const EmfExtCreatePen&) const = default;
};

// EMR_CREATEMONOBRUSH and EMR_CREATEDIBPATTERNBRUSHPT.
struct EmfCreateDibBrush {
    uint32_t Index = 0;
    uint32_t Usage = DIB_RGB_COLORS;
    EmfBitmap Bitmap;
    bool operator==(const EmfCreateDibBrush&) const = default;
};

struct EmfLogFont {
    int32_t Height = 0, Width = 0, Escapement = 0, Orientation = 0, Weight = 0;
    uint8_t Italic = 0, Underline = 0, StrikeOut = 0, CharSet = 0, OutPrecision = 0,
            ClipPrecision = 0, Quality = 0, PitchAndFamily = 0;
    std::string FaceName;  // UTF-8, at most 32 UTF-16 units in the file
    bool operator==(const EmfLogFont&) const = default;
};

struct EmfCreateFont {
    uint32_t Index = 0;
    EmfLogFont Font;
    bool operator==(const EmfCreateFont&) const = default;
};

// EMR_CREATEPALETTE and EMR_SETPALETTEENTRIES; entries are red, green, blue and flags bytes.
struct EmfPalette {
    uint32_t Index = 0;
    uint32_t Start = 0;        // EMR_SETPALETTEENTRIES only
    uint16_t Version = 0x300;  // EMR_CREATEPALETTE only
    std::vector<uint32_t> Entries;
    bool operator==(const EmfPalette&) const = default;
};

// RGNDATA: a header and rectangles in device order.
struct EmfRegionData {
    TRect Bound;
    uint32_t RegionSize = 0;  // as the header states it; GDI expects Rects.size() x 16
    std::vector<TRect> Rects;
    bool operator==(const EmfRegionData&) const = default;
};

// EMR_FILLRGN, EMR_FRAMERGN, EMR_INVERTRGN, EMR_PAINTRGN.
struct EmfRegionPaint {
    TRect Bounds;
    uint32_t BrushIndex = 0;  // FILLRGN and FRAMERGN
    TSize Stroke;             // FRAMERGN
    EmfRegionData Region;
    bool operator==(const EmfRegionPaint&) const = default;
};

struct EmfSelectClipRegion {
    uint32_t Mode = 5;       // RGN_COPY
    bool HasRegion = false;  // without region data, RGN_COPY removes the clip
    EmfRegionData Region;
    bool operator==(const EmfSelectClipRegion&) const = default;
};

// The bit-block records: EMR_BITBLT, EMR_STRETCHBLT, EMR_MASKBLT, EMR_PLGBLT,
// EMR_SETDIBITSTODEVICE, EMR_STRETCHDIBITS, EMR_ALPHABLEND and EMR_TRANSPARENTBLT. Fields a type
// lacks are zero; source sizes are never negative.
struct EmfBlit {
    TRect Bounds;
    TPoint Dest;
    TSize DestSize;
    TPoint Src;
    TSize SrcSize;
    // BITBLT, STRETCHBLT, MASKBLT, STRETCHDIBITS: the raster operation; ALPHABLEND: the
    // BLENDFUNCTION; TRANSPARENTBLT: the transparent colour.
    uint32_t Rop = 0;
    EmfXForm SrcTransform;
    TColor SrcBkColor = 0;
    uint32_t Usage = DIB_RGB_COLORS;
    EmfBitmap Bitmap;
    TPoint Parallelogram[3];  // PLGBLT
    TPoint Mask;              // MASKBLT, PLGBLT
    uint32_t MaskUsage = 0;
    EmfBitmap MaskBitmap;
    uint32_t StartScan = 0, Scans = 0;  // SETDIBITSTODEVICE
    bool operator==(const EmfBlit&) const = default;
};

// The text part of the text records.
struct EmfText {
    TPoint Reference;
    uint32_t Chars = 0;  // units in the file: bytes (ANSI) or UTF-16 units
    uint32_t Options = 0;
    TRect Rect;        // zero with ETO_NO_RECT
    std::string Text;  // UTF-8, every unit of the file (zeros included)
    // Advances (with ETO_PDY, x and y pairs), one per code point of Text; empty when the record
    // has none.
    std::vector<int32_t> Dx;
    bool operator==(const EmfText&) const = default;
};

struct EmfExtTextOut {
    TRect Bounds;
    uint32_t GraphicsMode = GM_COMPATIBLE;
    float ExScale = 0, EyScale = 0;
    EmfText Text;
    bool operator==(const EmfExtTextOut&) const = default;
};

struct EmfPolyTextOut {
    TRect Bounds;
    uint32_t GraphicsMode = GM_COMPATIBLE;
    float ExScale = 0, EyScale = 0;
    std::vector<EmfText> Texts;
    bool operator==(const EmfPolyTextOut&) const = default;
};

struct EmfComment {
    uint32_t Identifier = 0;  // the first four data bytes; 0 when fewer
    std::span<const uint8_t> Data;
    bool IsEmfPlus() const { return Identifier == EMR_COMMENT_EMFPLUS; }
    bool operator==(const EmfComment& o) const;
};

struct EmfTriVertex {
    int32_t X = 0, Y = 0;
    uint16_t Red = 0, Green = 0, Blue = 0, Alpha = 0;
    bool operator==(const EmfTriVertex&) const = default;
};

struct EmfGradientFill {
    TRect Bounds;
    uint32_t Mode = GRADIENT_FILL_RECT_H;
    std::vector<EmfTriVertex> Vertices;
    // Vertex indexes: two per rectangle, three per triangle.
    std::vector<uint32_t> Indices;
    bool operator==(const EmfGradientFill&) const = default;
};

struct EmfFloodFill {
    TPoint Start;
    TColor Color = 0;
    uint32_t Mode = 0;
    bool operator==(const EmfFloodFill&) const = default;
};

struct EmfEof {
    std::vector<uint32_t> Palette;
    bool operator==(const EmfEof&) const = default;
};

}  // namespace platform
