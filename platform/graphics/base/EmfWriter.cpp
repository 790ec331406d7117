/*
 * Builds an enhanced metafile in memory, record by record. A record method calls Begin, appends
 * its fields to the shared buffer body_ and calls End, which pads the record and fills in its
 * size. Since start_ remembers a single record, one must be ended before the next begins. Bitmaps
 * and strings of varying length go behind the fixed fields, and their offsets are patched in
 * afterwards. Finish comes last: it adds EMR_EOF and puts the header in front, because the file
 * size, record count and handle count are known only then.
 */
#include "platform/graphics/base/EmfWriter.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/core/StreamErrors.h"
#include "platform/core/TextConversion.h"
#include "platform/graphics/base/EmfFields.h"

namespace platform {

namespace {

// Relies on the 16-bit point records having consecutive numbers, 85 to 92.
bool IsRecord16(uint32_t type) {
    return type >= EMR_POLYBEZIER16 && type <= EMR_POLYDRAW16;
}

// With `wide` the points are written as 32-bit pairs, otherwise as 16-bit pairs. The caller
// chooses by record type, so a 16-bit type only suits small coordinates.
void PutPoints(EmfFieldOut& out, const std::vector<TPoint>& points, bool wide) {
    for (TPoint p : points) {
        if (wide) {
            out(p);
        } else {
            // A plain cast would wrap: 40000 would be stored as -25536 and the point would land
            // elsewhere, so the write is refused instead.
            if (p.X < SHRT_MIN || p.X > SHRT_MAX || p.Y < SHRT_MIN || p.Y > SHRT_MAX)
                throw EWriteError("A point does not fit a 16-bit metafile record");
            out.I16(int16_t(p.X));
            out.I16(int16_t(p.Y));
        }
    }
}

// Writes 32 bytes of header (four 32-bit values and the bound), then 16 bytes per rectangle.
// Callers that state the data size in front compute the same 32 + 16 x n. RegionSize is written as
// given, not derived from the rectangles.
void PutRegionData(EmfFieldOut& out, const EmfRegionData& d) {
    out.U32(32);
    out.U32(1);
    out.U32(uint32_t(d.Rects.size()));
    out.U32(d.RegionSize);
    out(d.Bound);
    for (const TRect& r : d.Rects) out(r);
}

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
size_t Padded(size_t n) {
    return (n + 3) & ~size_t(3);
}

// The UTF-16 units (or ANSI bytes) of a text, and its advances spread over them: a character of
// two units takes its advance on the first.
struct EncodedText {
    std::vector<uint8_t> bytes;
    uint32_t units = 0;
    // One entry per unit, or two with ETO_PDY; empty when the text has no advances.
    std::vector<int32_t> dx;
};

// Dx counts code points while the file counts units, so the text is converted one code point at a
// time to learn how many units each takes. A character of two UTF-16 units with advance 12 gives
// 12, 0; with ETO_PDY and the pair 12, 3 it gives 12, 3, 0, 0.
EncodedText EncodeText(const EmfText& t, bool wide) {
    EncodedText e;
    size_t perChar = (t.Options & ETO_PDY) ? 2 : 1;
    size_t ch = 0;
    for (size_t i = 0; i < t.Text.size(); ++ch) {
        size_t from = i;
        // Moves i past one code point, so from..i covers exactly its UTF-8 bytes.
        NextCodePoint(t.Text, i);
        std::string one = t.Text.substr(from, i - from);
        size_t units;
        if (wide) {
            std::u16string u = Utf8ToUtf16(one);
            for (char16_t c : u) {
                // Low byte first, the byte order of the file.
                e.bytes.push_back(uint8_t(c));
                e.bytes.push_back(uint8_t(c >> 8));
            }
            units = u.size();
        } else {
            // A character can take more than one byte in a double-byte code page, so the unit
            // count comes from the converted length.
            std::string bytes = Utf8ToCodePage(one, CP_ACP);
            e.bytes.insert(e.bytes.end(), bytes.begin(), bytes.end());
            units = bytes.size();
        }
        for (size_t unit = 0; unit < units; ++unit)
            for (size_t k = 0; k < perChar; ++k) {
                // The x and y advances of a character are neighbours in Dx: with ETO_PDY the third
                // character (ch 2) reads entries 4 and 5. Entries missing from a short Dx become
                // zero.
                size_t at = ch * perChar + k;
                e.dx.push_back(unit == 0 && at < t.Dx.size() ? t.Dx[at] : 0);
            }
        e.units += uint32_t(units);
    }
    // The loop has filled in zeros even for a text without advances. Kept, they would be written
    // as real advances and pile the characters on one spot.
    if (t.Dx.empty()) e.dx.clear();
    return e;
}

}  // namespace

// The size is written as zero and filled in by End. The returned buffer already holds the type and
// size, so fields appended to it start at offset 8 of the record.
std::vector<uint8_t>& EmfWriter::Begin(uint32_t type) {
    start_ = body_.size();
    EmfFieldOut out(body_);
    out.U32(type);
    out.U32(0);
    return body_;
}

// The size includes the padding: a comment with 5 data bytes takes 8 + 4 + 5 = 17 bytes and is
// stored as 20. As records end on a word boundary, the next one starts on one.
void EmfWriter::End() {
    body_.resize(start_ + Padded(body_.size() - start_), 0);
    uint32_t size = uint32_t(body_.size() - start_);
    std::memcpy(body_.data() + start_ + 4, &size, 4);
    ++records_;
}

// Keeps the handle count one above the highest index used, since index 0 belongs to the metafile
// itself: creating object 3 needs at least 4 handles. Indexes from 0xFFFF up are passed over
// because the header's count has only 16 bits.
void EmfWriter::UseIndex(uint32_t index) {
    if (index < 0xFFFF) handles_ = std::max(handles_, index + 1);
}

void EmfWriter::Poly(uint32_t type, const EmfPoly& r) {
    EmfFieldOut out(Begin(type));
    out(r.Bounds);
    out.U32(uint32_t(r.Points.size()));
    PutPoints(out, r.Points, !IsRecord16(type));
    End();
}

// The part counts go before the points and are not compared with them here; the caller must make
// them add up to Points.size().
void EmfWriter::PolyPoly(uint32_t type, const EmfPolyPoly& r) {
    EmfFieldOut out(Begin(type));
    out(r.Bounds);
    out.U32(uint32_t(r.Counts.size()));
    out.U32(uint32_t(r.Points.size()));
    for (int32_t c : r.Counts) out.U32(uint32_t(c));
    PutPoints(out, r.Points, !IsRecord16(type));
    End();
}

void EmfWriter::PolyDraw(uint32_t type, const EmfPolyDraw& r) {
    EmfFieldOut out(Begin(type));
    out(r.Bounds);
    out.U32(uint32_t(r.Points.size()));
    PutPoints(out, r.Points, type == EMR_POLYDRAW);
    // One byte per point, so the record may end off a word boundary; End pads it.
    out.Bytes(r.Types);
    End();
}

void EmfWriter::Value(uint32_t type, uint32_t value) {
    EmfFieldOut out(Begin(type));
    out.U32(value);
    End();
}

void EmfWriter::Point(uint32_t type, TPoint p) {
    EmfFieldOut out(Begin(type));
    out(p);
    End();
}

void EmfWriter::Rect(uint32_t type, const TRect& r) {
    EmfFieldOut out(Begin(type));
    out(r);
    End();
}

// A record of type and size alone, 8 bytes.
void EmfWriter::Empty(uint32_t type) {
    Begin(type);
    End();
}

void EmfWriter::Pixel(const EmfPixel& r) {
    EmfFieldOut out(Begin(EMR_SETPIXELV));
    out(r);
    End();
}

void EmfWriter::RoundRect(const EmfRoundRect& r) {
    EmfFieldOut out(Begin(EMR_ROUNDRECT));
    out(r);
    End();
}

void EmfWriter::Arc(uint32_t type, const EmfArc& r) {
    EmfFieldOut out(Begin(type));
    out(r);
    End();
}

void EmfWriter::AngleArc(const EmfAngleArc& r) {
    EmfFieldOut out(Begin(EMR_ANGLEARC));
    out(r);
    End();
}

void EmfWriter::ScaleExtent(uint32_t type, const EmfScaleExtent& r) {
    EmfFieldOut out(Begin(type));
    out(r);
    End();
}

void EmfWriter::SetWorldTransform(const EmfXForm& r) {
    EmfFieldOut out(Begin(EMR_SETWORLDTRANSFORM));
    out(r);
    End();
}

void EmfWriter::ModifyWorldTransform(const EmfModifyWorldTransform& r) {
    EmfFieldOut out(Begin(EMR_MODIFYWORLDTRANSFORM));
    out(r);
    End();
}

void EmfWriter::CreatePen(const EmfCreatePen& r) {
    UseIndex(r.Index);
    EmfFieldOut out(Begin(EMR_CREATEPEN));
    out(r);
    End();
}

void EmfWriter::CreateBrush(const EmfCreateBrush& r) {
    UseIndex(r.Index);
    EmfFieldOut out(Begin(EMR_CREATEBRUSHINDIRECT));
    out(r);
    End();
}

void EmfWriter::CreateFont(const EmfCreateFont& r) {
    UseIndex(r.Index);
    EmfFieldOut out(Begin(EMR_EXTCREATEFONTINDIRECTW));
    out(r);
    End();
}

// The bitmap of a record goes after its fixed fields: info, then bits, each on a word boundary.
// `fieldsAt` is where the record's four offset and size fields are.
static void PlaceBitmap(std::vector<uint8_t>& rec, size_t start, size_t fieldsAt,
                        const EmfBitmap& b) {
    // Offsets count from the start of the record. rec.data() is fetched anew on each call because
    // the inserts below can move the buffer.
    auto put = [&](size_t at, uint32_t v) { std::memcpy(rec.data() + start + at, &v, 4); };
    // Without a bitmap the four fields keep the zeros the caller wrote, which mean that there is
    // none.
    if (b.Info.empty()) return;
    // Padding is measured from the record's start, as the stored offsets are. In a DIB brush
    // record the fixed fields end at 32, so a 40-byte info goes to 32 and the bits to 72.
    rec.resize(start + Padded(rec.size() - start), 0);
    put(fieldsAt, uint32_t(rec.size() - start));
    put(fieldsAt + 4, uint32_t(b.Info.size()));
    rec.insert(rec.end(), b.Info.begin(), b.Info.end());
    rec.resize(start + Padded(rec.size() - start), 0);
    if (!b.Bits.empty()) {
        put(fieldsAt + 8, uint32_t(rec.size() - start));
        put(fieldsAt + 12, uint32_t(b.Bits.size()));
        rec.insert(rec.end(), b.Bits.begin(), b.Bits.end());
    }
}

void EmfWriter::ExtCreatePen(const EmfExtCreatePen& r) {
    UseIndex(r.Index);
    EmfFieldOut out(Begin(EMR_EXTCREATEPEN));
    out(r.Index);
    // Room for the bitmap's offsets and sizes, at offset 12 after type, size and index.
    // PlaceBitmap fills them in once the style entries are out, as the bitmap must follow those.
    out.Zeros(16);
    out(r.Style);
    out(r.Width);
    out(r.Brush);
    out.U32(uint32_t(r.StyleEntries.size()));
    for (uint32_t e : r.StyleEntries) out(e);
    PlaceBitmap(body_, start_, 12, r.Pattern);
    End();
}

void EmfWriter::CreateDibBrush(uint32_t type, const EmfCreateDibBrush& r) {
    UseIndex(r.Index);
    EmfFieldOut out(Begin(type));
    out(r.Index);
    out(r.Usage);
    out.Zeros(16);
    PlaceBitmap(body_, start_, 16, r.Bitmap);
    End();
}

void EmfWriter::Palette(uint32_t type, const EmfPalette& r) {
    UseIndex(r.Index);
    EmfFieldOut out(Begin(type));
    out(r.Index);
    // The two types differ in layout: a created palette has a 16-bit version and a 16-bit count,
    // while set entries have a 32-bit start and a 32-bit count.
    if (type == EMR_CREATEPALETTE) {
        out(r.Version);
        out.U16(uint16_t(r.Entries.size()));
    } else {
        out(r.Start);
        out.U32(uint32_t(r.Entries.size()));
    }
    for (uint32_t e : r.Entries) out(e);
    End();
}

// Only the number of entries is written; their values are not part of this record.
void EmfWriter::ResizePalette(const EmfPalette& r) {
    EmfFieldOut out(Begin(EMR_RESIZEPALETTE));
    out(r.Index);
    out.U32(uint32_t(r.Entries.size()));
    End();
}

void EmfWriter::RegionPaint(uint32_t type, const EmfRegionPaint& r) {
    EmfFieldOut out(Begin(type));
    out(r.Bounds);
    // The size of the region data alone, without the brush and stroke that may stand between: two
    // rectangles give 64.
    out.U32(uint32_t(32 + 16 * r.Region.Rects.size()));
    if (type == EMR_FILLRGN || type == EMR_FRAMERGN) out(r.BrushIndex);
    if (type == EMR_FRAMERGN) out(r.Stroke);
    PutRegionData(out, r.Region);
    End();
}

void EmfWriter::SelectClipRegion(const EmfSelectClipRegion& r) {
    EmfFieldOut out(Begin(EMR_EXTSELECTCLIPRGN));
    out.U32(r.HasRegion ? uint32_t(32 + 16 * r.Region.Rects.size()) : 0);
    out(r.Mode);
    if (r.HasRegion) PutRegionData(out, r.Region);
    End();
}

// The bitmap fields sit at a different offset in each layout, so the lambdas note where they wrote
// the zeros and PlaceBitmap patches them after the switch, when the fixed fields are complete.
void EmfWriter::Blit(uint32_t type, const EmfBlit& b) {
    EmfFieldOut out(Begin(type));
    out(b.Bounds);
    size_t bitmapAt = 0, maskAt = 0;
    auto bitmapFields = [&] {
        bitmapAt = body_.size() - start_;
        out.Zeros(16);
    };
    auto maskFields = [&] {
        out(b.Mask);
        out(b.MaskUsage);
        maskAt = body_.size() - start_;
        out.Zeros(16);
    };
    switch (type) {
        case EMR_PLGBLT:
            for (TPoint p : b.Parallelogram) out(p);
            out(b.Src);
            out(b.SrcSize);
            out(b.SrcTransform);
            out(b.SrcBkColor);
            out(b.Usage);
            bitmapFields();
            maskFields();
            break;
        case EMR_SETDIBITSTODEVICE:
            out(b.Dest);
            out(b.Src);
            out(b.SrcSize);
            bitmapFields();
            out(b.Usage);
            out(b.StartScan);
            out(b.Scans);
            break;
        case EMR_STRETCHDIBITS:
            out(b.Dest);
            out(b.Src);
            out(b.SrcSize);
            bitmapFields();
            out(b.Usage);
            out(b.Rop);
            out(b.DestSize);
            break;
        default:
            out(b.Dest);
            out(b.DestSize);
            out(b.Rop);
            out(b.Src);
            out(b.SrcTransform);
            out(b.SrcBkColor);
            out(b.Usage);
            bitmapFields();
            if (type == EMR_MASKBLT) maskFields();
            // These two copy without scaling, so their records have no source size; the
            // destination size serves for both.
            if (type != EMR_BITBLT && type != EMR_MASKBLT) out(b.SrcSize);
            break;
    }
    PlaceBitmap(body_, start_, bitmapAt, b.Bitmap);
    // Zero means that the type has no mask: a real position is never 0, because the record begins
    // with its type and size.
    if (maskAt) PlaceBitmap(body_, start_, maskAt, b.MaskBitmap);
    End();
}

// Text structures of a text record; their strings and advances follow all of them.
static void PutTexts(std::vector<uint8_t>& rec, size_t start, const std::vector<EmfText>& texts,
                     bool wide) {
    // Two passes: first the text structures with zero offsets, then the strings and advances,
    // whose places are known only when the last structure is out. fieldsAt keeps where each
    // structure's string offset is.
    std::vector<size_t> fieldsAt;
    std::vector<EncodedText> encoded;
    EmfFieldOut out(rec);
    for (const EmfText& t : texts) {
        encoded.push_back(EncodeText(t, wide));
        out(t.Reference);
        out.U32(encoded.back().units);
        fieldsAt.push_back(rec.size() - start);
        out.U32(0);
        out(t.Options);
        if (!(t.Options & ETO_NO_RECT)) out(t.Rect);
        out.U32(0);
    }
    auto put = [&](size_t at, uint32_t v) { std::memcpy(rec.data() + start + at, &v, 4); };
    for (size_t i = 0; i < texts.size(); ++i) {
        const EncodedText& e = encoded[i];
        if (e.units) put(fieldsAt[i], uint32_t(rec.size() - start));
        out.Bytes(e.bytes);
        rec.resize(start + Padded(rec.size() - start), 0);
        // The advance offset ends the structure: 4 bytes of string offset, 4 of options and 16 of
        // rectangle put it 24 further on, or 8 when the rectangle is left out. For "abc" in
        // EMR_EXTTEXTOUTW with a rectangle, the string is at 76, its 6 bytes are padded to 84, and
        // the advances start there.
        size_t dxAt = fieldsAt[i] + ((texts[i].Options & ETO_NO_RECT) ? 8 : 24);
        if (!e.dx.empty()) {
            put(dxAt, uint32_t(rec.size() - start));
            for (int32_t d : e.dx) out(d);
        }
    }
}

void EmfWriter::ExtTextOut(uint32_t type, const EmfExtTextOut& r) {
    EmfFieldOut out(Begin(type));
    out(r.Bounds);
    out(r.GraphicsMode);
    out(r.ExScale);
    out(r.EyScale);
    PutTexts(body_, start_, {r.Text}, type == EMR_EXTTEXTOUTW);
    End();
}

void EmfWriter::PolyTextOut(uint32_t type, const EmfPolyTextOut& r) {
    EmfFieldOut out(Begin(type));
    out(r.Bounds);
    out(r.GraphicsMode);
    out(r.ExScale);
    out(r.EyScale);
    out.U32(uint32_t(r.Texts.size()));
    PutTexts(body_, start_, r.Texts, type == EMR_POLYTEXTOUTW);
    End();
}

void EmfWriter::Comment(std::span<const uint8_t> data) {
    EmfFieldOut out(Begin(EMR_GDICOMMENT));
    // The exact length, as the record's own size also counts the padding.
    out.U32(uint32_t(data.size()));
    out.Bytes(data);
    End();
}

void EmfWriter::GradientFill(const EmfGradientFill& r) {
    EmfFieldOut out(Begin(EMR_GRADIENTFILL));
    out(r.Bounds);
    out.U32(uint32_t(r.Vertices.size()));
    size_t per = r.Mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
    // The file counts shapes, not indexes: six indexes are two triangles or three rectangles.
    out.U32(uint32_t(r.Indices.size() / per));
    out(r.Mode);
    for (const EmfTriVertex& v : r.Vertices) out(v);
    for (uint32_t i : r.Indices) out(i);
    End();
}

void EmfWriter::FloodFill(const EmfFloodFill& r) {
    EmfFieldOut out(Begin(EMR_EXTFLOODFILL));
    out(r);
    End();
}

// The fields are those after type and size. Object indexes inside them are not seen by UseIndex,
// so a caller that creates objects this way must state enough Handles in the header given to
// Finish.
void EmfWriter::Raw(uint32_t type, std::span<const uint8_t> fields) {
    EmfFieldOut out(Begin(type));
    out.Bytes(fields);
    End();
}

// Call once, after the last record: EMR_EOF is appended to body_, which is not cleared. Sizes,
// counts and signature in the header are worked out here, whatever `h` says; its Handles can only
// raise the count.
std::vector<uint8_t> EmfWriter::Finish(EmfHeader h, const EmfEof& eof) {
    // EMR_EOF: its palette, then the size of the record again.
    {
        EmfFieldOut out(Begin(EMR_EOF));
        out.U32(uint32_t(eof.Palette.size()));
        // The palette follows four 32-bit fields: type, size, count and this offset.
        out.U32(eof.Palette.empty() ? 0 : 16);
        for (uint32_t e : eof.Palette) out(e);
        // Adds 4 for this field itself. With no palette the record is 20 bytes, and End finds
        // nothing to pad, so both sizes agree.
        out.U32(uint32_t(body_.size() - start_ + 4));
        End();
    }
    uint32_t fixed = h.HeaderSize == 88 || h.HeaderSize == 100 ? h.HeaderSize : 108;
    std::u16string description = Utf8ToUtf16(h.Description);
    std::vector<uint8_t> file;
    EmfFieldOut out(file);
    // A description of 5 units after 108 fixed bytes ends at 118, so the header takes 120.
    uint32_t headerBytes = uint32_t(Padded(fixed + 2 * description.size()));
    out.U32(EMR_HEADER);
    out.U32(headerBytes);
    out(h.Bounds);
    out(h.Frame);
    out.U32(ENHMETA_SIGNATURE);
    out.U32(h.Version ? h.Version : 0x10000);
    out.U32(uint32_t(headerBytes + body_.size()));
    // End has already counted EMR_EOF; the one added is the header.
    out.U32(uint32_t(records_ + 1));
    out.U16(uint16_t(std::max<uint32_t>(handles_, h.Handles)));
    out.U16(0);
    out.U32(uint32_t(description.size()));
    out.U32(description.empty() ? 0 : fixed);
    out.U32(uint32_t(eof.Palette.size()));
    out(h.Device);
    out(h.Millimeters);
    if (fixed >= 100) {
        out(h.PixelFormatSize);
        out(h.PixelFormatOffset);
        out(h.OpenGL);
    }
    if (fixed >= 108) out(h.Micrometers);
    for (char16_t u : description) out.U16(uint16_t(u));
    file.resize(headerBytes, 0);
    file.insert(file.end(), body_.begin(), body_.end());
    return file;
}

EmfHeader EmfPictureHeader(TSize pixels, TSize frame) {
    // Frames in micrometres must fit the 32-bit fields too.
    constexpr double kMaxFrame = INT32_MAX / 10;
    auto hundredths = [&](int32_t px) {
        // Assumes 96 pixels to the inch, which is 2540 hundredths of a millimetre: 96 pixels give
        // 2540.
        return int32_t(std::min(std::round(px * 2540.0 / 96), kMaxFrame));
    };
    pixels = {std::max(pixels.cx, 1), std::max(pixels.cy, 1)};
    // If either side is missing, both are derived from the pixels, so a given width is dropped
    // along with a zero height.
    if (frame.cx <= 0 || frame.cy <= 0) frame = {hundredths(pixels.cx), hundredths(pixels.cy)};
    frame = {std::min(frame.cx, int32_t(kMaxFrame)), std::min(frame.cy, int32_t(kMaxFrame))};
    EmfHeader h;
    // Bounds are inclusive, so 100 pixels run from 0 to 99.
    h.Bounds = {0, 0, pixels.cx - 1, pixels.cy - 1};
    h.Frame = {0, 0, frame.cx, frame.cy};
    h.Device = pixels;
    h.Micrometers = {frame.cx * 10, frame.cy * 10};
    // Rounded to the nearest millimetre (2540 gives 25) and at least 1, so that a tiny picture
    // does not state a device of size zero.
    h.Millimeters = {std::max(1, (frame.cx + 50) / 100), std::max(1, (frame.cy + 50) / 100)};
    return h;
}

std::vector<uint8_t> WriteEmfRegionData(const std::vector<TRect>& rects) {
    EmfRegionData d;
    d.Rects = rects;
    d.RegionSize = uint32_t(16 * rects.size());
    for (size_t i = 0; i < rects.size(); ++i) {
        const TRect& r = rects[i];
        // The first rectangle seeds the bound. Starting from zeros would stretch it to the origin:
        // {10, 10, 20, 20} alone would get Left 0. With no rectangles the bound stays zero and
        // only the 32-byte header is written.
        if (i == 0) {
            d.Bound = r;
        } else {
            d.Bound = {std::min(d.Bound.Left, r.Left), std::min(d.Bound.Top, r.Top),
                       std::max(d.Bound.Right, r.Right), std::max(d.Bound.Bottom, r.Bottom)};
        }
    }
    std::vector<uint8_t> out;
    EmfFieldOut o(out);
    PutRegionData(o, d);
    return out;
}

}  // namespace platform
