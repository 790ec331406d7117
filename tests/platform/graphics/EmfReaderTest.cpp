/*
 * Checks the metafile reader on files that EmfWriter makes in memory: a record is right when its
 * typed reader returns the value that was written. AllKinds pairs values with the calls that write
 * and check them, and one test reads them all from a single file. Other tests patch fields of a
 * sound file with Put32 and check how much survives. A damaged record is marked and the rest still
 * read, broken framing ends the read with the records so far, and an unusable header makes the
 * constructor throw.
 */
#include "platform/graphics/base/EmfReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "platform/graphics/base/DrawingTools.h"
#include "platform/graphics/base/EmfWriter.h"

using namespace platform;

namespace {

// One record kind written by the writer and expected back field for field.
struct RoundTrip {
    uint32_t type;
    std::function<void(EmfWriter&)> write;
    std::function<void(const EmfRecord&)> check;
};

// Ties a value to the call that writes it and the reader that returns it. The lambdas capture by
// copy, so an entry stays usable after the locals of AllKinds are gone. Values are compared whole,
// so a field that the record kind does not store must have its default here.
template <typename T, typename Write, typename Read>
RoundTrip Case(uint32_t type, T value, Write write, Read read) {
    return {type, [=](EmfWriter& w) { write(w, type, value); },
            [=](const EmfRecord& r) { EXPECT_TRUE(read(r) == value) << EmfRecordName(type); }};
}

// Describes 2 x 1 pixels at 24 bits with an image size of 8: 6 bytes of colour padded to a
// multiple of four, as kBits holds them.
const std::vector<uint8_t> kInfo = {40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,
                                    8,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0};
const std::vector<uint8_t> kBits = {1, 2, 3, 4, 5, 6, 0, 0};
// Six bytes are not a multiple of four, so the record needs padding while its data size must still
// read back as 6. The first four, low byte first, form the identifier 0x2B464D45 expected below.
const std::vector<uint8_t> kComment = {'E', 'M', 'F', '+', 9, 9};

std::vector<RoundTrip> AllKinds() {
    // These adapters give the writer methods one shape, so that Case can call them with writer,
    // type and value. They pass the type on because one method serves several record kinds, such
    // as those with 16-bit and 32-bit points.
    auto poly = [](EmfWriter& w, uint32_t t, const EmfPoly& v) { w.Poly(t, v); };
    auto polyPoly = [](EmfWriter& w, uint32_t t, const EmfPolyPoly& v) { w.PolyPoly(t, v); };
    auto polyDraw = [](EmfWriter& w, uint32_t t, const EmfPolyDraw& v) { w.PolyDraw(t, v); };
    auto value = [](EmfWriter& w, uint32_t t, uint32_t v) { w.Value(t, v); };
    auto point = [](EmfWriter& w, uint32_t t, TPoint v) { w.Point(t, v); };
    auto rect = [](EmfWriter& w, uint32_t t, TRect v) { w.Rect(t, v); };
    auto none = [](EmfWriter& w, uint32_t t, int) { w.Empty(t); };
    auto arc = [](EmfWriter& w, uint32_t t, const EmfArc& v) { w.Arc(t, v); };
    auto scale = [](EmfWriter& w, uint32_t t, const EmfScaleExtent& v) { w.ScaleExtent(t, v); };
    auto palette = [](EmfWriter& w, uint32_t t, const EmfPalette& v) { w.Palette(t, v); };
    auto paint = [](EmfWriter& w, uint32_t t, const EmfRegionPaint& v) { w.RegionPaint(t, v); };
    auto blit = [](EmfWriter& w, uint32_t t, const EmfBlit& v) { w.Blit(t, v); };
    auto text = [](EmfWriter& w, uint32_t t, const EmfExtTextOut& v) { w.ExtTextOut(t, v); };
    auto polyText = [](EmfWriter& w, uint32_t t, const EmfPolyTextOut& v) { w.PolyTextOut(t, v); };
    auto dibBrush = [](EmfWriter& w, uint32_t t, const EmfCreateDibBrush& v) {
        w.CreateDibBrush(t, v);
    };
    // For writer methods that take the value alone. The type is dropped here, but the record found
    // in the file is still compared with it.
    auto noArg = [](auto method) {
        return [method](EmfWriter& w, uint32_t, const auto& v) { (w.*method)(v); };
    };
    // A record without data is just its type and size, 8 bytes. Another length gives 1, which
    // fails against the 0 that such entries use as their value.
    auto readNone = [](const EmfRecord& r) { return int(r.Size() == 8 ? 0 : 1); };

    // 70000 does not fit in 16 bits, so this value goes to the 32-bit kinds alone, and small stays
    // at 30000 for the others. The negative coordinates show whether the sign survives in both
    // widths.
    EmfPoly wide{{-5, -6, 70000, 8}, {{-5, 8}, {70000, -6}, {3, 4}, {9, 9}}};
    EmfPoly small{{-5, -6, 30000, 8}, {{-5, 8}, {30000, -6}, {3, 4}, {9, 9}}};
    // The counts 2 and 3 must add up to the five points, which follow in one array without
    // separators.
    EmfPolyPoly parts{{0, 0, 90000, 9}, {2, 3}, {{0, 0}, {1, 1}, {2, 2}, {90000, 9}, {4, 4}}};
    EmfPolyPoly parts16{{0, 0, 9, 9}, {3, 2}, {{0, 0}, {1, 1}, {2, 2}, {9, 9}, {4, 4}}};
    EmfPolyDraw draw{{1, 2, 3, 4}, {{1, 2}, {3, 4}, {5, 6}}, {6, 2, 3}};
    // The second field is the size of the rectangles in bytes: two of 16 bytes make 32.
    EmfRegionData region{{1, 2, 30, 40}, 32, {{1, 2, 10, 20}, {11, 22, 30, 40}}};
    EmfRegionPaint fill{{1, 2, 30, 40}, 7, {}, region};
    EmfRegionPaint frame{{1, 2, 30, 40}, 7, {2, 3}, region};
    // Inverting and painting records store neither a brush nor a frame size, so both stay zero to
    // match what is read back.
    EmfRegionPaint invert{{1, 2, 30, 40}, 0, {}, region};
    // unclip has no region at all, which must read back as false and not as a region with no
    // rectangles.
    EmfSelectClipRegion clip{1, true, region}, unclip{5, false, {}};

    EmfBlit bitblt;
    bitblt.Bounds = {10, 20, 12, 21};
    bitblt.Dest = {10, 20};
    // This kind stores a single size, so source and destination have to be equal to read back the
    // same. The stretching kinds below use different ones.
    bitblt.DestSize = bitblt.SrcSize = {2, 1};
    bitblt.Rop = 0xCC0020;
    bitblt.SrcTransform = {2, 0, 0, 2, 1, 1};
    bitblt.SrcBkColor = 0x123456;
    bitblt.Bitmap = {kInfo, kBits};
    // A blit without a source: the bitmap stays empty, and the negative width must keep its sign.
    EmfBlit patblt;
    patblt.Dest = {1, 1};
    patblt.DestSize = patblt.SrcSize = {-4, 5};
    patblt.Rop = 0xF00021;
    EmfBlit stretch = bitblt;
    stretch.SrcSize = {2, 1};
    stretch.DestSize = {20, -10};
    EmfBlit mask = bitblt;
    mask.Mask = {3, 4};
    mask.MaskUsage = 1;
    mask.MaskBitmap = {kInfo, kBits};
    // The target here is three corners of a parallelogram. The record has no destination rectangle
    // or raster operation, so the ones copied from stretch are cleared before the comparison.
    EmfBlit plg = stretch;
    plg.Dest = {};
    plg.DestSize = {};
    plg.Rop = 0;
    plg.Parallelogram[0] = {1, 2};
    plg.Parallelogram[1] = {30, 4};
    plg.Parallelogram[2] = {5, 60};
    plg.Mask = {7, 8};
    EmfBlit toDevice;
    toDevice.Dest = {4, 5};
    toDevice.Src = {0, 0};
    toDevice.SrcSize = toDevice.DestSize = {2, 1};
    toDevice.Bitmap = {kInfo, kBits};
    toDevice.StartScan = 0;
    toDevice.Scans = 1;
    EmfBlit dibits;
    dibits.Bounds = {1, 1, 40, 40};
    dibits.Dest = {1, 1};
    dibits.DestSize = {-40, 40};
    dibits.Src = {1, 0};
    dibits.SrcSize = {1, 1};
    dibits.Rop = 0x8800C6;
    dibits.Usage = DIB_PAL_COLORS;
    dibits.Bitmap = {kInfo, kBits};
    // This kind and the next use the place of the raster operation for something else, the blend
    // settings and the transparent colour. Rop carries those 32 bits unchanged.
    EmfBlit blend = stretch;
    blend.Rop = 0x01800000;
    EmfBlit transparent = stretch;
    transparent.Rop = 0x00FF00FF;

    EmfText plain{{10, 20}, 3, ETO_NO_RECT, {}, "Abc", {}};
    // The count is in UTF-16 units, not in bytes of the UTF-8 string: here 5 units against 7
    // bytes. There is one advance for each character, or two with ETO_PDY, so pairs has 4 values
    // for 2 characters.
    EmfText spaced{{-3, 4}, 5, ETO_OPAQUE | ETO_CLIPPED, {1, 2, 3, 4}, "Grüße", {5, 6, 7, 8, 9}};
    EmfText pairs{{0, 0}, 2, ETO_PDY, {}, "xy", {1, 2, 3, 4}};
    // The second character lies beyond the 16-bit range and takes two units. The count is
    // therefore 3, but there are 2 advances, one for each whole character.
    EmfText astral{{0, 0}, 3, 0, {}, "a\xF0\x9F\x98\x80", {4, 11}};
    // The explicit length keeps the zero byte and the c after it; a plain literal would end the
    // string at ab.
    EmfText zero{{0, 0}, 4, 0, {}, std::string("ab\0c", 4), {1, 1, 1, 1}};
    // Without text the rectangle can still be filled, so it has to survive a count of zero.
    EmfText empty{{0, 0}, 0, ETO_OPAQUE, {0, 0, 9, 9}, "", {}};
    EmfExtTextOut textW{{1, 2, 3, 4}, GM_ADVANCED, 1.5f, 2.5f, spaced};
    EmfExtTextOut textA{{1, 2, 3, 4}, GM_COMPATIBLE, 0, 0, plain};

    EmfLogFont logFont{-20, 3, 450, 450, 700, 1, 1, 0, 204, 3, 2, 5, 34, "Liberation Sans"};
    EmfExtCreatePen extPen{4, PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 7, {BS_SOLID, 0xFF, 0}, {},
                           {}};
    // A pen can end in dash lengths or in a pattern bitmap. This one has just the dashes and
    // patternPen just the bitmap, so each tail is tested on its own.
    EmfExtCreatePen userPen{5, PS_GEOMETRIC | 7, 3, {BS_HATCHED, 0xFF00, HS_CROSS}, {4, 2, 1, 2},
                            {}};
    EmfExtCreatePen patternPen{6, PS_GEOMETRIC, 9, {BS_DIBPATTERNPT, 0, 0}, {}, {kInfo, kBits}};
    // Indexes come in pairs for rectangles and in threes for triangles: one rectangle between two
    // corners here, two triangles over the same three vertices in tris.
    EmfGradientFill rects{{0, 0, 9, 9},
                          GRADIENT_FILL_RECT_V,
                          {{0, 0, 0xFF00, 0, 0, 0}, {9, 9, 0, 0, 0xFF00, 0}},
                          {0, 1}};
    EmfGradientFill tris{{0, 0, 9, 9},
                         GRADIENT_FILL_TRIANGLE,
                         {{0, 0, 1, 2, 3, 4}, {9, 0, 5, 6, 7, 8}, {0, 9, 9, 9, 9, 9}},
                         {0, 1, 2, 2, 1, 0}};

    // Entries do not depend on each other, because the records are read and never played. That is
    // why EMR_RESTOREDC can ask for level -2 after a single EMR_SAVEDC, and why object indexes may
    // repeat.
    std::vector<RoundTrip> all = {
        Case(EMR_POLYBEZIER, wide, poly, ReadEmfPoly),
        Case(EMR_POLYGON, wide, poly, ReadEmfPoly),
        Case(EMR_POLYLINE, wide, poly, ReadEmfPoly),
        Case(EMR_POLYBEZIERTO, wide, poly, ReadEmfPoly),
        Case(EMR_POLYLINETO, wide, poly, ReadEmfPoly),
        Case(EMR_POLYBEZIER16, small, poly, ReadEmfPoly),
        Case(EMR_POLYGON16, small, poly, ReadEmfPoly),
        Case(EMR_POLYLINE16, small, poly, ReadEmfPoly),
        Case(EMR_POLYBEZIERTO16, small, poly, ReadEmfPoly),
        Case(EMR_POLYLINETO16, small, poly, ReadEmfPoly),
        Case(EMR_POLYPOLYLINE, parts, polyPoly, ReadEmfPolyPoly),
        Case(EMR_POLYPOLYGON, parts, polyPoly, ReadEmfPolyPoly),
        Case(EMR_POLYPOLYLINE16, parts16, polyPoly, ReadEmfPolyPoly),
        Case(EMR_POLYPOLYGON16, parts16, polyPoly, ReadEmfPolyPoly),
        Case(EMR_POLYDRAW, draw, polyDraw, ReadEmfPolyDraw),
        Case(EMR_POLYDRAW16, draw, polyDraw, ReadEmfPolyDraw),
        Case(EMR_SETWINDOWEXTEX, TPoint{1000, -800}, point, ReadEmfPoint),
        Case(EMR_SETWINDOWORGEX, TPoint{-5, 7}, point, ReadEmfPoint),
        Case(EMR_SETVIEWPORTEXTEX, TPoint{640, 480}, point, ReadEmfPoint),
        Case(EMR_SETVIEWPORTORGEX, TPoint{3, 4}, point, ReadEmfPoint),
        Case(EMR_SETBRUSHORGEX, TPoint{1, 2}, point, ReadEmfPoint),
        Case(EMR_SETPIXELV, EmfPixel{{5, 6}, 0x00112233}, noArg(&EmfWriter::Pixel), ReadEmfPixel),
        Case(EMR_SETMAPPERFLAGS, 1u, value, ReadEmfValue),
        Case(EMR_SETMAPMODE, MM_ANISOTROPIC, value, ReadEmfValue),
        Case(EMR_SETBKMODE, TRANSPARENT, value, ReadEmfValue),
        Case(EMR_SETPOLYFILLMODE, 2u, value, ReadEmfValue),
        Case(EMR_SETROP2, 7u, value, ReadEmfValue),
        Case(EMR_SETSTRETCHBLTMODE, 3u, value, ReadEmfValue),
        Case(EMR_SETTEXTALIGN, 24u | TA_UPDATECP, value, ReadEmfValue),
        Case(EMR_SETTEXTCOLOR, 0x0000FFu, value, ReadEmfValue),
        Case(EMR_SETBKCOLOR, 0xFF0000u, value, ReadEmfValue),
        Case(EMR_OFFSETCLIPRGN, TPoint{-10, 20}, point, ReadEmfPoint),
        Case(EMR_MOVETOEX, TPoint{11, 12}, point, ReadEmfPoint),
        Case(EMR_EXCLUDECLIPRECT, TRect{1, 2, 3, 4}, rect, ReadEmfRect),
        Case(EMR_INTERSECTCLIPRECT, TRect{-1, -2, 30, 40}, rect, ReadEmfRect),
        Case(EMR_SCALEVIEWPORTEXTEX, EmfScaleExtent{2, 3, -4, 5}, scale, ReadEmfScaleExtent),
        Case(EMR_SCALEWINDOWEXTEX, EmfScaleExtent{1, 2, 3, 4}, scale, ReadEmfScaleExtent),
        Case(EMR_SAVEDC, 0, none, readNone),
        Case(EMR_RESTOREDC, uint32_t(-2), value, ReadEmfValue),
        Case(EMR_SETWORLDTRANSFORM, EmfXForm{0.5f, 0.25f, -0.25f, 0.5f, 10, -20},
             noArg(&EmfWriter::SetWorldTransform), ReadEmfSetWorldTransform),
        Case(EMR_MODIFYWORLDTRANSFORM,
             EmfModifyWorldTransform{{2, 0, 0, 2, 1, 1}, MWT_RIGHTMULTIPLY},
             noArg(&EmfWriter::ModifyWorldTransform), ReadEmfModifyWorldTransform),
        Case(EMR_SELECTOBJECT, 0x80000007u, value, ReadEmfValue),
        Case(EMR_CREATEPEN, EmfCreatePen{1, PS_DOT, {61, 0}, 0x00FF00},
             noArg(&EmfWriter::CreatePen), ReadEmfCreatePen),
        Case(EMR_CREATEBRUSHINDIRECT, EmfCreateBrush{2, {BS_HATCHED, 0x0000FF, HS_DIAGCROSS}},
             noArg(&EmfWriter::CreateBrush), ReadEmfCreateBrush),
        Case(EMR_DELETEOBJECT, 2u, value, ReadEmfValue),
        Case(EMR_ANGLEARC, EmfAngleArc{{50, 60}, 25, 30.5f, -90.f}, noArg(&EmfWriter::AngleArc),
             ReadEmfAngleArc),
        Case(EMR_ELLIPSE, TRect{0, 0, 40, 20}, rect, ReadEmfRect),
        Case(EMR_RECTANGLE, TRect{5, 5, 15, 25}, rect, ReadEmfRect),
        Case(EMR_ROUNDRECT, EmfRoundRect{{0, 0, 30, 20}, {8, 6}}, noArg(&EmfWriter::RoundRect),
             ReadEmfRoundRect),
        Case(EMR_ARC, EmfArc{{0, 0, 40, 40}, {40, 20}, {0, 20}}, arc, ReadEmfArc),
        Case(EMR_CHORD, EmfArc{{0, 0, 40, 40}, {40, 20}, {20, 0}}, arc, ReadEmfArc),
        Case(EMR_PIE, EmfArc{{0, 0, 40, 40}, {20, 40}, {40, 20}}, arc, ReadEmfArc),
        Case(EMR_ARCTO, EmfArc{{-9, -9, 9, 9}, {9, 0}, {0, 9}}, arc, ReadEmfArc),
        Case(EMR_SELECTPALETTE, 3u, value, ReadEmfValue),
        Case(EMR_CREATEPALETTE, EmfPalette{3, 0, 0x300, {0x00010203, 0x04050607}}, palette,
             ReadEmfPalette),
        Case(EMR_SETPALETTEENTRIES, EmfPalette{3, 1, 0x300, {0x00FFFFFF}}, palette, ReadEmfPalette),
        Case(EMR_RESIZEPALETTE, EmfPalette{3, 0, 0x300, std::vector<uint32_t>(4)},
             noArg(&EmfWriter::ResizePalette), ReadEmfResizePalette),
        Case(EMR_REALIZEPALETTE, 0, none, readNone),
        Case(EMR_EXTFLOODFILL, EmfFloodFill{{3, 4}, 0x0000FF, 1}, noArg(&EmfWriter::FloodFill),
             ReadEmfFloodFill),
        Case(EMR_LINETO, TPoint{100, -100}, point, ReadEmfPoint),
        Case(EMR_SETARCDIRECTION, AD_CLOCKWISE, value, ReadEmfValue),
        Case(EMR_SETMITERLIMIT, 4u, value, ReadEmfValue),
        Case(EMR_BEGINPATH, 0, none, readNone),
        Case(EMR_ENDPATH, 0, none, readNone),
        Case(EMR_CLOSEFIGURE, 0, none, readNone),
        Case(EMR_FILLPATH, TRect{0, 0, 9, 9}, rect, ReadEmfRect),
        Case(EMR_STROKEANDFILLPATH, TRect{0, 0, 9, 9}, rect, ReadEmfRect),
        Case(EMR_STROKEPATH, TRect{0, 0, 9, 9}, rect, ReadEmfRect),
        Case(EMR_FLATTENPATH, 0, none, readNone),
        Case(EMR_WIDENPATH, 0, none, readNone),
        Case(EMR_SELECTCLIPPATH, 1u, value, ReadEmfValue),
        Case(EMR_ABORTPATH, 0, none, readNone),
        Case(
            EMR_GDICOMMENT, EmfComment{0x2B464D45, kComment},
            [](EmfWriter& w, uint32_t, const EmfComment& c) { w.Comment(c.Data); }, ReadEmfComment),
        Case(EMR_FILLRGN, fill, paint, ReadEmfRegionPaint),
        Case(EMR_FRAMERGN, frame, paint, ReadEmfRegionPaint),
        Case(EMR_INVERTRGN, invert, paint, ReadEmfRegionPaint),
        Case(EMR_PAINTRGN, invert, paint, ReadEmfRegionPaint),
        Case(EMR_EXTSELECTCLIPRGN, clip, noArg(&EmfWriter::SelectClipRegion),
             ReadEmfSelectClipRegion),
        Case(EMR_EXTSELECTCLIPRGN, unclip, noArg(&EmfWriter::SelectClipRegion),
             ReadEmfSelectClipRegion),
        Case(EMR_BITBLT, bitblt, blit, ReadEmfBlit),
        Case(EMR_BITBLT, patblt, blit, ReadEmfBlit),
        Case(EMR_STRETCHBLT, stretch, blit, ReadEmfBlit),
        Case(EMR_MASKBLT, mask, blit, ReadEmfBlit),
        Case(EMR_PLGBLT, plg, blit, ReadEmfBlit),
        Case(EMR_SETDIBITSTODEVICE, toDevice, blit, ReadEmfBlit),
        Case(EMR_STRETCHDIBITS, dibits, blit, ReadEmfBlit),
        Case(EMR_ALPHABLEND, blend, blit, ReadEmfBlit),
        Case(EMR_TRANSPARENTBLT, transparent, blit, ReadEmfBlit),
        Case(EMR_EXTCREATEFONTINDIRECTW, EmfCreateFont{3, logFont}, noArg(&EmfWriter::CreateFont),
             ReadEmfCreateFont),
        Case(EMR_EXTTEXTOUTA, textA, text, ReadEmfExtTextOut),
        Case(EMR_EXTTEXTOUTW, textW, text, ReadEmfExtTextOut),
        Case(EMR_EXTTEXTOUTW, EmfExtTextOut{{}, GM_COMPATIBLE, 0, 0, pairs}, text,
             ReadEmfExtTextOut),
        Case(EMR_EXTTEXTOUTW, EmfExtTextOut{{}, GM_COMPATIBLE, 0, 0, astral}, text,
             ReadEmfExtTextOut),
        Case(EMR_EXTTEXTOUTW, EmfExtTextOut{{}, GM_COMPATIBLE, 0, 0, zero}, text,
             ReadEmfExtTextOut),
        Case(EMR_EXTTEXTOUTW, EmfExtTextOut{{}, GM_COMPATIBLE, 0, 0, empty}, text,
             ReadEmfExtTextOut),
        Case(EMR_CREATEMONOBRUSH, EmfCreateDibBrush{8, DIB_PAL_COLORS, {kInfo, kBits}}, dibBrush,
             ReadEmfCreateDibBrush),
        Case(EMR_CREATEDIBPATTERNBRUSHPT, EmfCreateDibBrush{9, DIB_RGB_COLORS, {kInfo, kBits}},
             dibBrush, ReadEmfCreateDibBrush),
        Case(EMR_EXTCREATEPEN, extPen, noArg(&EmfWriter::ExtCreatePen), ReadEmfExtCreatePen),
        Case(EMR_EXTCREATEPEN, userPen, noArg(&EmfWriter::ExtCreatePen), ReadEmfExtCreatePen),
        Case(EMR_EXTCREATEPEN, patternPen, noArg(&EmfWriter::ExtCreatePen), ReadEmfExtCreatePen),
        Case(EMR_POLYTEXTOUTA, EmfPolyTextOut{{0, 0, 9, 9}, GM_COMPATIBLE, 1, 1, {plain, plain}},
             polyText, ReadEmfPolyTextOut),
        Case(EMR_POLYTEXTOUTW,
             EmfPolyTextOut{{0, 0, 9, 9}, GM_ADVANCED, 1, 1, {spaced, plain, pairs}}, polyText,
             ReadEmfPolyTextOut),
        Case(EMR_SETICMMODE, 2u, value, ReadEmfValue),
        Case(EMR_SETLAYOUT, 1u, value, ReadEmfValue),
        Case(EMR_GRADIENTFILL, rects, noArg(&EmfWriter::GradientFill), ReadEmfGradientFill),
        Case(EMR_GRADIENTFILL, tris, noArg(&EmfWriter::GradientFill), ReadEmfGradientFill),
    };
    return all;
}

// The bytes of a file in a buffer of exactly their size, so that the sanitizer sees any read past
// the end.
struct ExactBuffer {
    std::unique_ptr<uint8_t[]> data;
    size_t size;
    explicit ExactBuffer(const std::vector<uint8_t>& v)
        : data(new uint8_t[v.size()]), size(v.size()) {
        std::memcpy(data.get(), v.data(), v.size());
    }
    // The span points into this buffer, so the buffer must outlive whatever reads through it.
    std::span<const uint8_t> Span() const { return {data.get(), size}; }
};

// Overwrites four bytes in the machine's own byte order. There is no range check: at + 4 must not
// pass the end of v.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t value) {
    std::memcpy(v.data() + at, &value, 4);
}

EmfHeader SomeHeader() {
    return EmfPictureHeader({100, 50});
}

}  // namespace

TEST(EmfReader, EveryRecordKindReadsBackFieldForField) {
    std::vector<RoundTrip> kinds = AllKinds();
    EmfWriter w;
    for (const RoundTrip& k : kinds) k.write(w);
    EmfEof eof{{0x00102030, 0x00405060}};
    ExactBuffer file(w.Finish(SomeHeader(), eof));
    EmfReader r(file.Span());
    EXPECT_EQ(r.Error(), "");
    EXPECT_EQ(r.DamagedCount(), 0u);
    // The header comes first and the end record last, so n entries give n + 2 records, and entry i
    // is record i + 1.
    ASSERT_EQ(r.Records().size(), kinds.size() + 2);
    for (size_t i = 0; i < kinds.size(); ++i) {
        const EmfRecord& rec = r.Records()[i + 1];
        // Asserted before the check, because a typed reader throws when it gets a record of
        // another kind.
        ASSERT_EQ(rec.Type, kinds[i].type) << i;
        EXPECT_EQ(rec.Problem, "") << EmfRecordName(rec.Type);
        kinds[i].check(rec);
    }
    EXPECT_EQ(ReadEmfEof(r.Records().back()), eof);
    // These totals come from the writer, as SomeHeader knows nothing of the records. Brush 9 is
    // the highest object made, hence 10 handles; the large value given to EMR_SELECTOBJECT creates
    // nothing and does not count.
    EXPECT_EQ(r.Header().Records, kinds.size() + 2);
    EXPECT_EQ(r.Header().Bytes, file.size);
    EXPECT_EQ(r.Header().Handles, 10) << "the highest object index made, plus one";
}

TEST(EmfReader, HeadersOfEveryLengthReadWithTheirMissingFieldsZero) {
    EmfHeader full = SomeHeader();
    // Made nonzero so that the short headers can be seen to drop it; with zero here, a value
    // ignored and a value read would look alike.
    full.PixelFormatSize = 40;
    full.PixelFormatOffset = 0;
    full.OpenGL = 1;
    // The first extension adds three 4-byte fields, 88 + 12 = 100, and the second adds one size of
    // 8 bytes, which makes 108.
    struct {
        uint32_t size;
        bool extension1, extension2;
    } cases[] = {{88, false, false}, {100, true, false}, {108, true, true}};
    for (const auto& c : cases) {
        EmfHeader h = full;
        h.HeaderSize = c.size;
        h.Description = "QEL\0picture\0";
        EmfWriter w;
        w.Empty(EMR_SAVEDC);
        ExactBuffer file(w.Finish(h));
        EmfReader r(file.Span());
        const EmfHeader& got = r.Header();
        SCOPED_TRACE(c.size);
        EXPECT_EQ(got.HeaderSize, c.size);
        EXPECT_EQ(got.Bounds, full.Bounds);
        EXPECT_EQ(got.Frame, full.Frame);
        EXPECT_EQ(got.Device, full.Device);
        EXPECT_EQ(got.Millimeters, full.Millimeters);
        EXPECT_EQ(got.Description, h.Description);
        EXPECT_EQ(got.OpenGL, c.extension1 ? 1u : 0u);
        EXPECT_EQ(got.PixelFormatSize, c.extension1 ? 40u : 0u);
        EXPECT_EQ(got.Micrometers, c.extension2 ? full.Micrometers : TSize{});
        EXPECT_EQ(r.Records().size(), 3u);
    }
}

TEST(EmfReader, HostileRecordsAreRefusedOneByOne) {
    // A file of sound records; each case damages one field of one of them and expects exactly
    // that record refused, the others read.
    EmfWriter w;
    // The number behind each record is its index in the file, with the header as 0, and the cases
    // below refer to it. A new record in the middle would shift those that follow.
    w.Poly(EMR_POLYLINE16, {{}, {{0, 0}, {5, 5}}});                       // 1
    w.PolyPoly(EMR_POLYPOLYGON, {{}, {2, 1}, {{0, 0}, {1, 1}, {2, 2}}});  // 2
    EmfExtTextOut text{{}, GM_COMPATIBLE, 0, 0, {{1, 1}, 2, 0, {}, "hi", {5, 5}}};
    w.ExtTextOut(EMR_EXTTEXTOUTW, text);  // 3
    EmfBlit dib;
    dib.SrcSize = dib.DestSize = {2, 1};
    dib.Bitmap = {kInfo, kBits};
    w.Blit(EMR_STRETCHDIBITS, dib);                                               // 4
    w.SelectClipRegion({1, true, {{0, 0, 9, 9}, 16, {{0, 0, 9, 9}}}});            // 5
    w.Comment(kComment);                                                          // 6
    w.GradientFill({{}, GRADIENT_FILL_RECT_H, {{}, {}}, {0, 1}});                 // 7
    w.ExtCreatePen({1, PS_GEOMETRIC, 2, {}, {3, 3}, {}});                         // 8
    w.Palette(EMR_CREATEPALETTE, {2, 0, 0x300, {1, 2}});                          // 9
    w.Rect(EMR_ELLIPSE, {0, 0, 4, 4});                                            // 10
    w.RegionPaint(EMR_FILLRGN, {{}, 1, {}, {{0, 0, 9, 9}, 16, {{0, 0, 9, 9}}}});  // 11
    const std::vector<uint8_t> sound = w.Finish(SomeHeader());
    std::vector<size_t> at;
    // Reads the undamaged file just to learn where each record starts. Patches never change the
    // length, so these offsets hold for all the cases.
    EmfReader framed(sound);
    for (const EmfRecord& r : framed.Records()) at.push_back(r.Offset);

    // Each case overwrites one field. In a polyline, type and size take 8 bytes and the bounds 16,
    // so the point count is at 24. In the gradient, three more fields take 12 bytes and two
    // vertices 32, so the second index is at 24 + 12 + 32 + 4 = 72, and its new value 9 exceeds
    // the last vertex, 1.
    struct Hostile {
        const char* what;
        size_t record;
        size_t field;  // offset in the record
        // Four bytes are written even where the field has two. The palette count at 14 becomes
        // 256, and the first two bytes of the colour after it become 0.
        uint32_t value;
    } cases[] = {
        {"point count beyond the record", 1, 24, 1000},
        {"point count that cannot be a size", 1, 24, 0xFFFFFFFF},
        {"part counts that do not add up", 2, 32, 5},
        {"a part count that is negative", 2, 32, 0x80000000},
        {"a polygon count beyond the record", 2, 24, 0x40000000},
        {"text offset outside the record", 3, 48, 4000},
        {"text count beyond the record", 3, 44, 1000},
        {"advances outside the record", 3, 72, 0xFFFFFFF0},
        {"bitmap header offset outside the record", 4, 48, 0x7FFFFFF0},
        {"bitmap bits beyond the record", 4, 60, 4096},
        {"bitmap header larger than its size", 4, 52, 12},
        {"negative source width", 4, 40, uint32_t(-2)},
        {"negative source height", 4, 44, uint32_t(-1)},
        {"region data size beyond the record", 5, 8, 4096},
        {"region rectangles beyond the data", 5, 24, 1000},
        {"region header size beyond the data", 5, 16, 400},
        {"region not made of rectangles", 5, 20, 2},
        {"comment size beyond the record", 6, 8, 100},
        {"gradient vertex index out of range", 7, 24 + 12 + 32 + 4, 9},
        {"gradient vertices beyond the record", 7, 24, 100},
        {"dash entries beyond the record", 8, 48, 50},
        {"palette entries beyond the record", 9, 14, 0x0100},
        {"record shorter than its fixed fields", 10, 4, 16},
        {"fill region brush data size beyond", 11, 24, 500},
    };
    for (const Hostile& h : cases) {
        SCOPED_TRACE(h.what);
        std::vector<uint8_t> bytes = sound;
        Put32(bytes, at[h.record] + h.field, h.value);
        // An ellipse record has 24 bytes. Declared as 16 it leaves 8, just enough for the type and
        // size of an empty record. Without this the reader would take two coordinates for a type
        // and size, and the framing would break as well.
        if (h.field == 4) {
            // A record made shorter leaves its tail as a record of its own: an empty one.
            Put32(bytes, at[h.record] + 16, EMR_SAVEDC);
            Put32(bytes, at[h.record] + 20, 8);
        }
        ExactBuffer file(bytes);
        EmfReader r(file.Span());
        // The size field still leads to the next record, so damage inside one record is not an
        // error of the whole file.
        EXPECT_EQ(r.Error(), "");
        size_t damaged = 0;
        for (const EmfRecord& rec : r.Records()) {
            if (!rec.Damaged()) continue;
            ++damaged;
            EXPECT_EQ(rec.Offset, at[h.record]) << rec.Problem;
        }
        EXPECT_EQ(damaged, 1u);
        // Finding the end record shows that the read went on past the damage.
        EXPECT_EQ(r.Records().back().Type, EMR_EOF);
    }
}

TEST(EmfReader, FramingThatCannotBeTrustedEndsTheReadKeepingWhatCameBefore) {
    EmfWriter w;
    w.Rect(EMR_ELLIPSE, {0, 0, 4, 4});
    w.Rect(EMR_RECTANGLE, {0, 0, 4, 4});
    w.Empty(EMR_SAVEDC);
    const std::vector<uint8_t> sound = w.Finish(SomeHeader());
    std::vector<size_t> at;
    EmfReader framed(sound);
    for (const EmfRecord& r : framed.Records()) at.push_back(r.Offset);

    struct {
        const char* what;
        // The last value is a multiple of four, and added to an offset in 32 bits it would step 4
        // bytes back. It is caught only if the size is compared without wrapping.
        uint32_t size;  // of record 2, or the file cut after it when 0
        size_t kept;    // records read
    } cases[] = {
        {"size zero", 0, 2},
        {"size not a multiple of four", 26, 2},
        {"size beyond the file", 1 << 20, 2},
        {"size that wraps", 0xFFFFFFFC, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = sound;
        // Patches the size of the rectangle record. That size is the only way to the next record,
        // so nothing behind it can be found, and the header and the ellipse are what remains.
        Put32(bytes, at[2] + 4, c.size);
        ExactBuffer file(bytes);
        EmfReader r(file.Span());
        EXPECT_NE(r.Error(), "");
        EXPECT_EQ(r.Records().size(), c.kept);
    }
    // A last record cut short by the end of the file.
    std::vector<uint8_t> cut(sound.begin(), sound.begin() + at[2] + 12);
    ExactBuffer file(cut);
    EmfReader r(file.Span());
    // The rectangle needs 24 bytes and has 12. Its type and size are among those, so the message
    // can still name the kind.
    EXPECT_NE(r.Error().find("EMR_RECTANGLE"), std::string::npos) << r.Error();
    EXPECT_EQ(r.Records().size(), 2u);
}

TEST(EmfReader, HeadersThatCannotBeTrustedRefuseTheFile) {
    EmfWriter w;
    w.Empty(EMR_SAVEDC);
    EmfHeader h = SomeHeader();
    h.HeaderSize = 88;
    const std::vector<uint8_t> sound = w.Finish(h);
    struct {
        const char* what;
        // Pairs of header offset and new value: 4 is the record size, 40 the signature, 60 the
        // length of the description and 64 its offset. With an 88-byte header, a description at 88
        // would lie in the next record, and one at 40 on the signature.
        std::vector<std::pair<size_t, uint32_t>> patches;
    } cases[] = {
        {"an 88-byte header with a description beyond it", {{60, 10}, {64, 88}}},
        {"a description overlapping the header", {{60, 10}, {64, 40}}},
        {"a description longer than any record", {{60, 0x7FFFFFFF}, {64, 88}}},
        {"a header shorter than 88 bytes", {{4, 84}}},
        {"a wrong signature", {{40, 0x12345678}}},
    };
    // The unpatched file has to load first, or the refusals below would prove nothing. At offset
    // 88, where a longer header keeps its pixel format size, this file already has the type of the
    // next record.
    EmfReader plain(sound);
    EXPECT_EQ(plain.Header().HeaderSize, 88u);
    EXPECT_EQ(plain.Header().PixelFormatSize, 0u) << "the next record is no pixel format";
    EXPECT_EQ(plain.Header().Micrometers, TSize{});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = sound;
        for (auto [at, value] : c.patches) Put32(bytes, at, value);
        ExactBuffer file(bytes);
        // Nothing can be kept without a usable header, so the constructor throws instead of
        // setting Error.
        EXPECT_THROW(EmfReader{file.Span()}, EMetafileError);
    }
}

TEST(EmfReader, AnEndRecordWithAPaletteButNoOffsetIsRefused) {
    EmfWriter w;
    std::vector<uint8_t> bytes = w.Finish(SomeHeader(), {{0x00FF0000}});
    EmfReader sound(bytes);
    ASSERT_EQ(sound.DamagedCount(), 0u);
    EXPECT_EQ(ReadEmfEof(sound.Records().back()).Palette.size(), 1u);
    // The palette offset is 12 bytes into the end record. With a count of 1 and an offset of 0,
    // the record's own type would be taken for a colour.
    Put32(bytes, sound.Records().back().Offset + 12, 0);
    ExactBuffer file(bytes);
    EmfReader r(file.Span());
    EXPECT_TRUE(r.Records().back().Damaged());
}

TEST(EmfReader, PictureHeadersOfAnySizeKeepTheirFieldsInRange) {
    // A unit is about 26.46 hundredths of a millimetre, so 2^30 units make some 28 billion, far
    // beyond 32 bits. A product that wrapped could come out negative, which the next two checks
    // would show.
    EmfHeader h = EmfPictureHeader({1 << 30, 1 << 30});
    EXPECT_GT(h.Frame.Right, 0);
    EXPECT_GT(h.Micrometers.cx, 0);
    EXPECT_EQ(h.Device, (TSize{1 << 30, 1 << 30}));
    // Sides of zero or less are raised to 1, so the picture is never empty.
    EXPECT_EQ(EmfPictureHeader({0, -5}).Device, (TSize{1, 1}));
}

TEST(EmfReader, TypedReadersRefuseRecordsOfOtherKinds) {
    EmfWriter w;
    w.Rect(EMR_ELLIPSE, {0, 0, 4, 4});
    std::vector<uint8_t> bytes = w.Finish(SomeHeader());
    EmfReader r(bytes);
    const EmfRecord& ellipse = r.Records()[1];
    EXPECT_EQ(ReadEmfRect(ellipse), (TRect{0, 0, 4, 4}));
    // The readers have to look at the type and not just at the length: the 16 bytes of this
    // rectangle would be enough for ReadEmfValue to return the first 4.
    EXPECT_THROW(ReadEmfPoly(ellipse), EMetafileError);
    EXPECT_THROW(ReadEmfBlit(ellipse), EMetafileError);
    EXPECT_THROW(ReadEmfValue(ellipse), EMetafileError);
}

TEST(EmfReader, DataThatIsNoMetafileIsRefused) {
    // The text is longer than the largest fixed header of 108 bytes, so it is refused for what it
    // contains and not for its length.
    std::vector<uint8_t> nothing, text(200, 'x');
    EXPECT_THROW(EmfReader{nothing}, EMetafileError);
    EXPECT_THROW(EmfReader{text}, EMetafileError);
    EXPECT_FALSE(IsEmfData(text));
}

TEST(EmfReader, PictureBoxIsTheFrameInDeviceUnits) {
    EmfHeader h = SomeHeader();
    EXPECT_EQ(EmfPictureBox(h), (TRect{0, 0, 100, 50}));
    h.Frame = {1000, 500, 2000, 1500};  // 10 mm at 100 device units per 26.458 mm
    // 1000 hundredths of a millimetre out of 2645.8 for 100 units give 37.8, rounded to 38. In the
    // same way 500 gives 19, 2000 gives 76 and 1500 gives 57.
    EXPECT_EQ(EmfPictureBox(h), (TRect{38, 19, 76, 57}));
    h.Frame = {};
    h.Bounds = {5, 6, 14, 25};
    EXPECT_EQ(EmfPictureBox(h), (TRect{5, 6, 15, 26})) << "inclusive bounds without a frame";
    // Inclusive bounds need 1 added to their right edge, which would overflow at INT32_MAX. The
    // box must still come out wider than zero.
    h.Bounds = {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX};
    TRect box = EmfPictureBox(h);
    EXPECT_GT(box.Right, box.Left);
}
