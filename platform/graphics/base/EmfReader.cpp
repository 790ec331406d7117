/*
 * Reads an enhanced metafile held in memory: it frames the records, checks them and decodes them
 * into typed structures. The EmfReader constructor walks the file with FrameEmfRecord and hands
 * each record to CheckEmfRecord, which looks up its type in kTypes and, where the table names a
 * typed reader, runs it to see whether it throws. The typed readers test kind and minimum size
 * with Expect, take the fields in file order through EmfFieldIn, and test counts and offsets
 * before using them. Records, bitmaps and comments are views, so the bytes of the file must
 * outlive them.
 */
#include "platform/graphics/base/EmfReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/ByteCursor.h"
#include "platform/core/TextConversion.h"
#include "platform/graphics/base/EmfFields.h"

namespace platform {

namespace {

// Does not return, which lets a function end in a call to it without a result of its own. The
// message begins with the record's name from kTypes.
[[noreturn]] void Damaged(const EmfRecord& r, const char* why) {
    throw EMetafileError(std::string(EmfRecordName(r.Type)) + " record is damaged: " + why);
}

// The typed readers call this first. After it, the record has one of the listed types and at least
// the bytes that kTypes counts as its fixed fields; anything variable still needs its own test.
void Expect(const EmfRecord& r, std::initializer_list<uint32_t> types) {
    if (std::find(types.begin(), types.end(), r.Type) == types.end())
        throw EMetafileError(std::string(EmfRecordName(r.Type)) +
                             " record is not of the kind asked for");
    if (r.Size() < EmfRecordMinSize(r.Type)) Damaged(r, "shorter than its fixed fields");
}

// Relies on the records with 16-bit points having consecutive type numbers.
bool Is16(uint32_t type) {
    return type >= EMR_POLYBEZIER16 && type <= EMR_POLYDRAW16;
}

// Counts are unsigned in the file; those that cannot be a size are refused before anything is
// allocated for them.
uint32_t CheckedCount(const EmfRecord& r, uint32_t count, size_t itemSize, size_t available) {
    // The count is widened before it is multiplied. In 32 bits, 0x40000000 items of 8 bytes would
    // wrap to 0 and pass.
    if (count > uint32_t(INT32_MAX) || size_t(count) * itemSize > available)
        Damaged(r, "a count runs past the record");
    return count;
}

// Expects the reader to stand at the first point. A wide point is two 32-bit values, a narrow one
// two signed 16-bit values that are widened. The count is tested before the vector is made, so a
// false count cannot cause a huge allocation.
std::vector<TPoint> ReadPoints(const EmfRecord& r, EmfFieldIn& in, uint32_t count, bool wide) {
    size_t itemSize = wide ? 8 : 4;
    CheckedCount(r, count, itemSize, in.Remaining());
    std::vector<TPoint> pts(count);
    for (TPoint& p : pts) {
        if (wide) {
            p.X = in.I32();
            p.Y = in.I32();
        } else {
            p.X = in.I16();
            p.Y = in.I16();
        }
    }
    return pts;
}

// A view of [offset, offset + size) of the record, or nothing when the offset is 0.
std::span<const uint8_t> Part(const EmfRecord& r, uint32_t offset, uint32_t size) {
    // A size of 0 gives the empty view too, so callers that need the bytes have to test for
    // emptiness themselves.
    if (offset == 0 || size == 0) return {};
    // Offsets below 8 would point into the type and size fields. Once the offset is known to lie
    // in the record the subtraction cannot wrap, whereas offset + size could: 100 + 0xFFFFFFF0
    // gives 84 in 32 bits.
    if (offset < 8 || offset > r.Size() || size > r.Size() - offset)
        Damaged(r, "an offset or size points outside the record");
    return r.Bytes.subspan(offset, size);
}

// A record with neither part is valid and gives an empty bitmap. A header alone is accepted as
// well, but bits alone are not, since nothing would describe them.
EmfBitmap ReadBitmap(const EmfRecord& r, uint32_t offInfo, uint32_t cbInfo, uint32_t offBits,
                     uint32_t cbBits) {
    EmfBitmap b;
    b.Info = Part(r, offInfo, cbInfo);
    b.Bits = Part(r, offBits, cbBits);
    if (!b.Info.empty()) {
        uint32_t headerSize = 0;
        // If the info is too short to hold its own size field, headerSize stays 0 and the next
        // test refuses it.
        if (b.Info.size() >= 4) std::memcpy(&headerSize, b.Info.data(), 4);
        if (headerSize < 12 || headerSize > b.Info.size())
            Damaged(r, "the bitmap header does not fit its size");
    } else if (!b.Bits.empty()) {
        Damaged(r, "bitmap bits without a bitmap header");
    }
    return b;
}

// ReadEmfRegionData does not know which record its bytes came from, so its errors are caught and
// thrown again under the name of the record. The reader must stand at the start of the region
// data.
EmfRegionData RegionOf(const EmfRecord& r, EmfFieldIn& in, uint32_t size) {
    if (size > in.Remaining()) Damaged(r, "the region data runs past the record");
    try {
        return ReadEmfRegionData(in.Bytes(size));
    } catch (const EMetafileError& e) {
        Damaged(r, e.what());
    }
}

// A text of the text records, at the record-relative offset `at`.
EmfText ReadText(const EmfRecord& r, size_t at, bool wide) {
    // A cursor of its own, because a poly text record holds several texts. The string and advance
    // offsets count from the start of the record, which is why the whole record is passed.
    EmfFieldIn in(r, at);
    EmfText t;
    in(t.Reference);
    t.Chars = in.U32();
    uint32_t offString = in.U32();
    in(t.Options);
    // Without the rectangle the advance offset follows the options directly, and Rect keeps its
    // default.
    if (!(t.Options & ETO_NO_RECT)) in(t.Rect);
    uint32_t offDx = in.U32();
    uint32_t unit = wide ? 2 : 1;
    CheckedCount(r, t.Chars, unit, r.Size());
    std::span<const uint8_t> text = Part(r, offString, t.Chars * unit);
    // Part returns an empty view for an offset of 0, which is an error as soon as there are
    // characters to show.
    if (t.Chars > 0 && text.empty()) Damaged(r, "the text lies outside the record");
    // With ETO_PDY each character has two values side by side, a horizontal and a vertical one, so
    // the arrays hold perChar entries per character.
    size_t perChar = (t.Options & ETO_PDY) ? 2 : 1;
    std::vector<int32_t> dx;
    if (offDx != 0 && t.Chars > 0) {
        CheckedCount(r, t.Chars, 4 * perChar, r.Size());
        // The product fits 32 bits, as the count check has just shown it to be no larger than the
        // record.
        std::span<const uint8_t> raw = Part(r, offDx, uint32_t(t.Chars * 4 * perChar));
        dx.resize(t.Chars * perChar);
        std::memcpy(dx.data(), raw.data(), raw.size());
    }
    if (wide) {
        // Advances belong to UTF-16 units; a surrogate pair is one character with both advances.
        std::u16string units(t.Chars, u'\0');
        if (!text.empty()) std::memcpy(units.data(), text.data(), text.size());
        t.Text = Utf16ToUtf8(units);
        if (!dx.empty()) {
            for (size_t i = 0; i < units.size(); ++i) {
                // A high surrogate followed by a low one counts as a pair. For the units A, D83D,
                // DE00 with advances 10, 7, 5 the result is two advances, 10 and 12. A lone
                // surrogate keeps its own advance.
                bool pair = i + 1 < units.size() && units[i] >= 0xD800 && units[i] < 0xDC00 &&
                            units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000;
                for (size_t k = 0; k < perChar; ++k) {
                    int64_t sum =
                        int64_t(dx[i * perChar + k]) + (pair ? dx[(i + 1) * perChar + k] : 0);
                    // The sum is made in 64 bits and clamped, since two advances near INT32_MAX
                    // would overflow 32 bits.
                    t.Dx.push_back(int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX)));
                }
                // Skips the second half of the pair, whose advance is already in the sum.
                if (pair) ++i;
            }
        }
    } else {
        t.Text = CodePageToUtf8(text, CP_ACP);
        t.Dx = std::move(dx);
        // A multi-byte code page may join bytes into one character: one advance each.
        size_t chars = 0;
        // The loop step counts characters, while NextCodePoint moves the byte index i itself.
        for (size_t i = 0; i < t.Text.size(); ++chars) NextCodePoint(t.Text, i);
        if (!t.Dx.empty()) t.Dx.resize(chars * perChar);
    }
    return t;
}

// One row of the table below. A null check means that the minimum size is the whole test.
struct TypeInfo {
    const char* name;
    uint32_t minSize;
    void (*check)(const EmfRecord&);
};

// Wraps readers of different return types in one function type, so that they fit TypeInfo::check.
// The decoded value is dropped; what counts is whether the reader throws.
template <auto Reader>
void Check(const EmfRecord& r) {
    (void)Reader(r);
}

// Asks for no more than type and size, which FrameEmfRecord already demands, so a record of
// unknown type passes the check and is kept.
constexpr TypeInfo kUnknown{"EMR_UNKNOWN", 8, nullptr};

// Every type of the format: its name, the size of its fixed fields, and the check of its variable
// fields (by its typed reader) where it has any the drawing reads.
const TypeInfo kTypes[EMR_LAST + 1] = {
    kUnknown,
    {"EMR_HEADER", 88, Check<ReadEmfHeader>},
    {"EMR_POLYBEZIER", 28, Check<ReadEmfPoly>},
    {"EMR_POLYGON", 28, Check<ReadEmfPoly>},
    {"EMR_POLYLINE", 28, Check<ReadEmfPoly>},
    {"EMR_POLYBEZIERTO", 28, Check<ReadEmfPoly>},
    {"EMR_POLYLINETO", 28, Check<ReadEmfPoly>},
    {"EMR_POLYPOLYLINE", 32, Check<ReadEmfPolyPoly>},
    {"EMR_POLYPOLYGON", 32, Check<ReadEmfPolyPoly>},
    {"EMR_SETWINDOWEXTEX", 16, nullptr},
    {"EMR_SETWINDOWORGEX", 16, nullptr},
    {"EMR_SETVIEWPORTEXTEX", 16, nullptr},
    {"EMR_SETVIEWPORTORGEX", 16, nullptr},
    {"EMR_SETBRUSHORGEX", 16, nullptr},
    {"EMR_EOF", 20, Check<ReadEmfEof>},
    {"EMR_SETPIXELV", 20, nullptr},
    {"EMR_SETMAPPERFLAGS", 12, nullptr},
    {"EMR_SETMAPMODE", 12, nullptr},
    {"EMR_SETBKMODE", 12, nullptr},
    {"EMR_SETPOLYFILLMODE", 12, nullptr},
    {"EMR_SETROP2", 12, nullptr},
    {"EMR_SETSTRETCHBLTMODE", 12, nullptr},
    {"EMR_SETTEXTALIGN", 12, nullptr},
    {"EMR_SETCOLORADJUSTMENT", 32, nullptr},
    {"EMR_SETTEXTCOLOR", 12, nullptr},
    {"EMR_SETBKCOLOR", 12, nullptr},
    {"EMR_OFFSETCLIPRGN", 16, nullptr},
    {"EMR_MOVETOEX", 16, nullptr},
    {"EMR_SETMETARGN", 8, nullptr},
    {"EMR_EXCLUDECLIPRECT", 24, nullptr},
    {"EMR_INTERSECTCLIPRECT", 24, nullptr},
    {"EMR_SCALEVIEWPORTEXTEX", 24, nullptr},
    {"EMR_SCALEWINDOWEXTEX", 24, nullptr},
    {"EMR_SAVEDC", 8, nullptr},
    {"EMR_RESTOREDC", 12, nullptr},
    {"EMR_SETWORLDTRANSFORM", 32, nullptr},
    {"EMR_MODIFYWORLDTRANSFORM", 36, nullptr},
    {"EMR_SELECTOBJECT", 12, nullptr},
    {"EMR_CREATEPEN", 28, nullptr},
    {"EMR_CREATEBRUSHINDIRECT", 24, nullptr},
    {"EMR_DELETEOBJECT", 12, nullptr},
    {"EMR_ANGLEARC", 28, nullptr},
    {"EMR_ELLIPSE", 24, nullptr},
    {"EMR_RECTANGLE", 24, nullptr},
    {"EMR_ROUNDRECT", 32, nullptr},
    {"EMR_ARC", 40, nullptr},
    {"EMR_CHORD", 40, nullptr},
    {"EMR_PIE", 40, nullptr},
    {"EMR_SELECTPALETTE", 12, nullptr},
    {"EMR_CREATEPALETTE", 16, Check<ReadEmfPalette>},
    {"EMR_SETPALETTEENTRIES", 20, Check<ReadEmfPalette>},
    {"EMR_RESIZEPALETTE", 16, nullptr},
    {"EMR_REALIZEPALETTE", 8, nullptr},
    {"EMR_EXTFLOODFILL", 24, nullptr},
    {"EMR_LINETO", 16, nullptr},
    {"EMR_ARCTO", 40, nullptr},
    {"EMR_POLYDRAW", 28, Check<ReadEmfPolyDraw>},
    {"EMR_SETARCDIRECTION", 12, nullptr},
    {"EMR_SETMITERLIMIT", 12, nullptr},
    {"EMR_BEGINPATH", 8, nullptr},
    {"EMR_ENDPATH", 8, nullptr},
    {"EMR_CLOSEFIGURE", 8, nullptr},
    {"EMR_FILLPATH", 24, nullptr},
    {"EMR_STROKEANDFILLPATH", 24, nullptr},
    {"EMR_STROKEPATH", 24, nullptr},
    {"EMR_FLATTENPATH", 8, nullptr},
    {"EMR_WIDENPATH", 8, nullptr},
    {"EMR_SELECTCLIPPATH", 12, nullptr},
    {"EMR_ABORTPATH", 8, nullptr},
    kUnknown,
    {"EMR_GDICOMMENT", 12, Check<ReadEmfComment>},
    {"EMR_FILLRGN", 32, Check<ReadEmfRegionPaint>},
    {"EMR_FRAMERGN", 40, Check<ReadEmfRegionPaint>},
    {"EMR_INVERTRGN", 28, Check<ReadEmfRegionPaint>},
    {"EMR_PAINTRGN", 28, Check<ReadEmfRegionPaint>},
    {"EMR_EXTSELECTCLIPRGN", 16, Check<ReadEmfSelectClipRegion>},
    {"EMR_BITBLT", 100, Check<ReadEmfBlit>},
    {"EMR_STRETCHBLT", 108, Check<ReadEmfBlit>},
    {"EMR_MASKBLT", 128, Check<ReadEmfBlit>},
    {"EMR_PLGBLT", 140, Check<ReadEmfBlit>},
    {"EMR_SETDIBITSTODEVICE", 76, Check<ReadEmfBlit>},
    {"EMR_STRETCHDIBITS", 80, Check<ReadEmfBlit>},
    {"EMR_EXTCREATEFONTINDIRECTW", 104, nullptr},
    {"EMR_EXTTEXTOUTA", 60, Check<ReadEmfExtTextOut>},
    {"EMR_EXTTEXTOUTW", 60, Check<ReadEmfExtTextOut>},
    {"EMR_POLYBEZIER16", 28, Check<ReadEmfPoly>},
    {"EMR_POLYGON16", 28, Check<ReadEmfPoly>},
    {"EMR_POLYLINE16", 28, Check<ReadEmfPoly>},
    {"EMR_POLYBEZIERTO16", 28, Check<ReadEmfPoly>},
    {"EMR_POLYLINETO16", 28, Check<ReadEmfPoly>},
    {"EMR_POLYPOLYLINE16", 32, Check<ReadEmfPolyPoly>},
    {"EMR_POLYPOLYGON16", 32, Check<ReadEmfPolyPoly>},
    {"EMR_POLYDRAW16", 28, Check<ReadEmfPolyDraw>},
    {"EMR_CREATEMONOBRUSH", 32, Check<ReadEmfCreateDibBrush>},
    {"EMR_CREATEDIBPATTERNBRUSHPT", 32, Check<ReadEmfCreateDibBrush>},
    {"EMR_EXTCREATEPEN", 52, Check<ReadEmfExtCreatePen>},
    {"EMR_POLYTEXTOUTA", 40, Check<ReadEmfPolyTextOut>},
    {"EMR_POLYTEXTOUTW", 40, Check<ReadEmfPolyTextOut>},
    {"EMR_SETICMMODE", 12, nullptr},
    {"EMR_CREATECOLORSPACE", 12, nullptr},
    {"EMR_SETCOLORSPACE", 12, nullptr},
    {"EMR_DELETECOLORSPACE", 12, nullptr},
    {"EMR_GLSRECORD", 12, nullptr},
    {"EMR_GLSBOUNDEDRECORD", 28, nullptr},
    {"EMR_PIXELFORMAT", 48, nullptr},
    {"EMR_DRAWESCAPE", 16, nullptr},
    {"EMR_EXTESCAPE", 16, nullptr},
    kUnknown,
    {"EMR_SMALLTEXTOUT", 36, nullptr},
    {"EMR_FORCEUFIMAPPING", 16, nullptr},
    {"EMR_NAMEDESCAPE", 20, nullptr},
    {"EMR_COLORCORRECTPALETTE", 24, nullptr},
    {"EMR_SETICMPROFILEA", 20, nullptr},
    {"EMR_SETICMPROFILEW", 20, nullptr},
    {"EMR_ALPHABLEND", 108, Check<ReadEmfBlit>},
    {"EMR_SETLAYOUT", 12, nullptr},
    {"EMR_TRANSPARENTBLT", 108, Check<ReadEmfBlit>},
    kUnknown,
    {"EMR_GRADIENTFILL", 36, Check<ReadEmfGradientFill>},
    {"EMR_SETLINKEDUFIS", 16, nullptr},
    {"EMR_SETTEXTJUSTIFICATION", 16, nullptr},
    {"EMR_COLORMATCHTOTARGETW", 24, nullptr},
    {"EMR_CREATECOLORSPACEW", 12, nullptr},
};

// Types past the end of the table share the entry for unknown ones, so the index stays inside the
// array whatever the file says.
const TypeInfo& InfoOf(uint32_t type) {
    return type <= EMR_LAST ? kTypes[type] : kUnknown;
}

}  // namespace

const char* EmfRecordName(uint32_t type) {
    return InfoOf(type).name;
}

uint32_t EmfRecordMinSize(uint32_t type) {
    return InfoOf(type).minSize;
}

bool EmfBitmap::operator==(const EmfBitmap& o) const {
    // Spans have no equality of their own. Comparing the contents makes two bitmaps equal even if
    // they are views of different files.
    return std::ranges::equal(Info, o.Info) && std::ranges::equal(Bits, o.Bits);
}

bool EmfComment::operator==(const EmfComment& o) const {
    return Identifier == o.Identifier && std::ranges::equal(Data, o.Data);
}

// Reads just type and size and leaves the fields alone. The record it returns is a view of data,
// and its size is at least 8, a multiple of 4 and within the data.
EmfRecord FrameEmfRecord(std::span<const uint8_t> data, size_t offset) {
    // The offset is tested first so that the subtraction cannot wrap.
    if (offset > data.size() || data.size() - offset < 8)
        throw EMetafileError("Metafile record is cut short");
    EmfRecord r;
    uint32_t size;
    std::memcpy(&r.Type, data.data() + offset, 4);
    std::memcpy(&size, data.data() + offset + 4, 4);
    // A size below 8 would not cover the two fields just read, and a size of 0 would keep the loop
    // of EmfReader at the same place for ever.
    if (size < 8 || size % 4 != 0)
        throw EMetafileError(std::string(EmfRecordName(r.Type)) +
                             " record has a size that is not a whole number of words");
    if (size > data.size() - offset)
        throw EMetafileError(std::string(EmfRecordName(r.Type)) +
                             " record runs past the end of the file");
    r.Offset = offset;
    r.Bytes = data.subspan(offset, size);
    return r;
}

// Returns the problem as text, empty if there is none, so that a damaged record can be noted and
// passed over.
std::string CheckEmfRecord(const EmfRecord& r) {
    const TypeInfo& info = InfoOf(r.Type);
    // For types without a check function this is the only test, so it cannot be left to Expect in
    // the typed readers.
    if (r.Size() < info.minSize)
        return std::string(info.name) + " record is damaged: shorter than its fixed fields";
    if (!info.check) return {};
    try {
        // Decodes the record in full and discards the result; a later call of the typed reader
        // decodes it again.
        info.check(r);
    } catch (const EReadError& e) {
        return e.what();
    }
    return {};
}

TRect EmfPictureBox(const EmfHeader& h) {
    // Within a range whose widths and heights still fit 32 bits.
    static constexpr double kLimit = 1 << 29;
    // Clamped while still a double, because converting a value outside the range of int32_t is
    // undefined. Two clamped edges are at most 2^30 apart, so their difference fits.
    auto at = [](double v) { return int32_t(std::clamp(std::round(v), -kLimit, kLimit)); };
    // Micrometers are more exact, but stay unread in headers shorter than 108 bytes; the
    // millimetres then stand in for them.
    double umX = h.Micrometers.cx > 0 ? h.Micrometers.cx : h.Millimeters.cx * 1000.0;
    double umY = h.Micrometers.cy > 0 ? h.Micrometers.cy : h.Millimeters.cy * 1000.0;
    const TRect& f = h.Frame;
    // Every divisor and extent has to be positive, otherwise the box comes from the bounds further
    // down.
    if (umX > 0 && umY > 0 && h.Device.cx > 0 && h.Device.cy > 0 && f.Right > f.Left &&
        f.Bottom > f.Top) {
        // Frames are in hundredths of a millimetre: ten micrometres.
        double sx = h.Device.cx * 10.0 / umX, sy = h.Device.cy * 10.0 / umY;
        // For example, 1920 pixels across 508 mm give a scale of 19200 / 508000, so a frame edge
        // at 2540 (25.4 mm) lands on pixel 96.
        TRect box{at(f.Left * sx), at(f.Top * sy), at(f.Right * sx), at(f.Bottom * sy)};
        // Rounding can collapse a very small frame to nothing, and the bounds are then used
        // instead.
        if (box.Right > box.Left && box.Bottom > box.Top) return box;
    }
    // Bounds are inclusive; a box of at least one unit each way.
    const TRect& b = h.Bounds;
    // Bounds of 0 to 99 become 0 to 100, a width of 100. Adding 1.0 makes the sum a double, so an
    // edge at INT32_MAX does not overflow.
    TRect box{at(b.Left), at(b.Top), at(b.Right + 1.0), at(b.Bottom + 1.0)};
    box.Right = std::max(box.Right, box.Left + 1);
    box.Bottom = std::max(box.Bottom, box.Top + 1);
    return box;
}

bool IsEmfData(std::span<const uint8_t> data) {
    // Covers the fixed header fields, so that both copies below stay inside the data.
    if (data.size() < 88) return false;
    uint32_t type, signature;
    std::memcpy(&type, data.data(), 4);
    // The signature follows type and size (8 bytes) and two rectangles of 16 bytes each, hence 40.
    std::memcpy(&signature, data.data() + 40, 4);
    return type == EMR_HEADER && signature == ENHMETA_SIGNATURE;
}

// Throws if the data is no enhanced metafile or its header cannot be read. Trouble further on is
// recorded in error_, damaged_ and the records themselves, so a partly broken file still gives
// what can be read.
EmfReader::EmfReader(std::span<const uint8_t> file) {
    if (!IsEmfData(file)) throw EMetafileError("Metafile is not an enhanced metafile");
    // The header is read ahead for its record count. The walk starts again at offset 0, so the
    // header is also the first entry of records_.
    EmfRecord head = FrameEmfRecord(file, 0);
    header_ = ReadEmfHeader(head);
    // As many as the header counts, but never more than the file can hold.
    records_.reserve(std::min<size_t>(header_.Records, file.size() / 8));
    size_t at = 0;
    while (at < file.size()) {
        EmfRecord r;
        try {
            r = FrameEmfRecord(file, at);
        } catch (const EMetafileError& e) {
            // Without a usable size the next record cannot be found, so the walk ends here and
            // keeps the records so far. The number in the message counts from 1.
            error_ = "Record " + std::to_string(records_.size() + 1) + " at offset " +
                     std::to_string(at) + ": " + e.what();
            return;
        }
        // Damage inside a well-framed record does not stop the walk: it is noted and counted, and
        // the size still leads to the next record.
        r.Problem = CheckEmfRecord(r);
        if (r.Damaged()) ++damaged_;
        at += r.Size();
        // Taken before the record is moved into the vector.
        bool last = r.Type == EMR_EOF;
        records_.push_back(std::move(r));
        // Bytes after the EOF record are not looked at.
        if (last) return;
    }
}

EmfHeader ReadEmfHeader(const EmfRecord& r) {
    Expect(r, {EMR_HEADER});
    EmfFieldIn in(r);
    EmfHeader h;
    in(h.Bounds);
    in(h.Frame);
    in(h.Signature);
    in(h.Version);
    in(h.Bytes);
    in(h.Records);
    in(h.Handles);
    in(h.Reserved);
    in(h.DescriptionChars);
    in(h.DescriptionOffset);
    in(h.PaletteEntries);
    in(h.Device);
    in(h.Millimeters);
    if (h.Signature != ENHMETA_SIGNATURE) Damaged(r, "the signature is wrong");
    // The fixed fields end where the record, the description or the pixel format begins.
    uint32_t limit = r.Size();
    if (h.DescriptionChars && h.DescriptionOffset) limit = std::min(limit, h.DescriptionOffset);
    // The header comes in three lengths. A description at offset 100 in a record of 200 bytes
    // limits it to 100, while one at 88 leaves the 88 bytes already read.
    h.HeaderSize = limit >= 108 ? 108 : limit >= 100 ? 100 : 88;
    if (h.HeaderSize >= 100) {
        in(h.PixelFormatSize);
        in(h.PixelFormatOffset);
        in(h.OpenGL);
        // A pixel format that starts inside the assumed header shows the header to be shorter. At
        // offset 100 in a record first taken for 108 bytes, it sets the size back to 100, and
        // Micrometers is then not read from bytes that belong to the pixel format.
        if (h.PixelFormatSize && h.PixelFormatOffset && h.PixelFormatOffset < h.HeaderSize) {
            if (h.PixelFormatOffset < 100) Damaged(r, "the pixel format overlaps the header");
            h.HeaderSize = 100;
        }
    }
    if (h.HeaderSize >= 108) in(h.Micrometers);
    if (h.DescriptionChars && h.DescriptionOffset) {
        // A description offset below 88 also ends up with a header size of 88 above, so the
        // overlap has to be refused here.
        if (h.DescriptionOffset < 88) Damaged(r, "the description overlaps the header");
        CheckedCount(r, h.DescriptionChars, 2, r.Size());
        std::span<const uint8_t> d = Part(r, h.DescriptionOffset, h.DescriptionChars * 2);
        std::u16string units(h.DescriptionChars, u'\0');
        std::memcpy(units.data(), d.data(), d.size());
        h.Description = Utf16ToUtf8(units);
    }
    // Called for its range check alone; the pixel format is not kept.
    if (h.HeaderSize >= 100 && h.PixelFormatSize && h.PixelFormatOffset)
        (void)Part(r, h.PixelFormatOffset, h.PixelFormatSize);
    return h;
}

// Serves both point widths: Is16 picks the size of a point, and the result holds 32-bit points
// either way.
EmfPoly ReadEmfPoly(const EmfRecord& r) {
    Expect(r,
           {EMR_POLYBEZIER, EMR_POLYGON, EMR_POLYLINE, EMR_POLYBEZIERTO, EMR_POLYLINETO,
            EMR_POLYBEZIER16, EMR_POLYGON16, EMR_POLYLINE16, EMR_POLYBEZIERTO16, EMR_POLYLINETO16});
    EmfFieldIn in(r);
    EmfPoly p;
    in(p.Bounds);
    uint32_t count = in.U32();
    p.Points = ReadPoints(r, in, count, !Is16(r.Type));
    return p;
}

EmfPolyPoly ReadEmfPolyPoly(const EmfRecord& r) {
    Expect(r, {EMR_POLYPOLYLINE, EMR_POLYPOLYGON, EMR_POLYPOLYLINE16, EMR_POLYPOLYGON16});
    EmfFieldIn in(r);
    EmfPolyPoly p;
    in(p.Bounds);
    // A first limit against the whole record. The closer one follows when the total has been read
    // and the reader stands at the list of counts.
    uint32_t parts = CheckedCount(r, in.U32(), 4, r.Size());
    uint32_t total = in.U32();
    CheckedCount(r, parts, 4, in.Remaining());
    p.Counts.resize(parts);
    // Summed in 64 bits, so that large counts cannot wrap round to a total that happens to match.
    uint64_t sum = 0;
    for (int32_t& c : p.Counts) {
        uint32_t n = in.U32();
        if (n > uint32_t(INT32_MAX)) Damaged(r, "a part has a negative point count");
        c = int32_t(n);
        sum += n;
    }
    // Parts of 3 and 4 points need a total of 7. Later code can then cut Points by Counts without
    // running past the end.
    if (sum != total) Damaged(r, "the part counts do not add up to the point count");
    p.Points = ReadPoints(r, in, total, !Is16(r.Type));
    return p;
}

EmfPolyDraw ReadEmfPolyDraw(const EmfRecord& r) {
    Expect(r, {EMR_POLYDRAW, EMR_POLYDRAW16});
    EmfFieldIn in(r);
    EmfPolyDraw p;
    in(p.Bounds);
    uint32_t count = in.U32();
    p.Points = ReadPoints(r, in, count, r.Type == EMR_POLYDRAW);
    // The types follow all the points, one byte for each, so Types and Points have the same
    // length.
    CheckedCount(r, count, 1, in.Remaining());
    std::span<const uint8_t> types = in.Bytes(count);
    p.Types.assign(types.begin(), types.end());
    return p;
}

// The value comes back as its raw 32 bits. Where a record's field is signed or an enumeration, the
// caller has to convert it.
uint32_t ReadEmfValue(const EmfRecord& r) {
    Expect(r, {EMR_SETMAPPERFLAGS, EMR_SETMAPMODE, EMR_SETBKMODE, EMR_SETPOLYFILLMODE, EMR_SETROP2,
               EMR_SETSTRETCHBLTMODE, EMR_SETTEXTALIGN, EMR_SETTEXTCOLOR, EMR_SETBKCOLOR,
               EMR_RESTOREDC, EMR_SELECTOBJECT, EMR_DELETEOBJECT, EMR_SELECTPALETTE,
               EMR_SETARCDIRECTION, EMR_SETMITERLIMIT, EMR_SELECTCLIPPATH, EMR_SETICMMODE,
               EMR_SETLAYOUT});
    EmfFieldIn in(r);
    return in.U32();
}

// For the extent records X and Y carry a width and a height instead of a position.
TPoint ReadEmfPoint(const EmfRecord& r) {
    Expect(r, {EMR_SETWINDOWEXTEX, EMR_SETWINDOWORGEX, EMR_SETVIEWPORTEXTEX, EMR_SETVIEWPORTORGEX,
               EMR_SETBRUSHORGEX, EMR_OFFSETCLIPRGN, EMR_MOVETOEX, EMR_LINETO});
    EmfFieldIn in(r);
    TPoint p;
    in(p);
    return p;
}

TRect ReadEmfRect(const EmfRecord& r) {
    Expect(r, {EMR_EXCLUDECLIPRECT, EMR_INTERSECTCLIPRECT, EMR_ELLIPSE, EMR_RECTANGLE, EMR_FILLPATH,
               EMR_STROKEANDFILLPATH, EMR_STROKEPATH});
    EmfFieldIn in(r);
    TRect rc;
    in(rc);
    return rc;
}

// T alone selects the Fields overload, so the listed types must be records that have exactly that
// layout. Expect has already tested the size kTypes gives for them.
template <typename T>
T ReadFixed(const EmfRecord& r, std::initializer_list<uint32_t> types) {
    Expect(r, types);
    EmfFieldIn in(r);
    T v;
    Fields(in, v);
    return v;
}

EmfPixel ReadEmfPixel(const EmfRecord& r) {
    return ReadFixed<EmfPixel>(r, {EMR_SETPIXELV});
}
EmfRoundRect ReadEmfRoundRect(const EmfRecord& r) {
    return ReadFixed<EmfRoundRect>(r, {EMR_ROUNDRECT});
}
EmfArc ReadEmfArc(const EmfRecord& r) {
    return ReadFixed<EmfArc>(r, {EMR_ARC, EMR_ARCTO, EMR_CHORD, EMR_PIE});
}
EmfAngleArc ReadEmfAngleArc(const EmfRecord& r) {
    return ReadFixed<EmfAngleArc>(r, {EMR_ANGLEARC});
}
EmfScaleExtent ReadEmfScaleExtent(const EmfRecord& r) {
    return ReadFixed<EmfScaleExtent>(r, {EMR_SCALEVIEWPORTEXTEX, EMR_SCALEWINDOWEXTEX});
}
EmfXForm ReadEmfSetWorldTransform(const EmfRecord& r) {
    return ReadFixed<EmfXForm>(r, {EMR_SETWORLDTRANSFORM});
}
EmfModifyWorldTransform ReadEmfModifyWorldTransform(const EmfRecord& r) {
    return ReadFixed<EmfModifyWorldTransform>(r, {EMR_MODIFYWORLDTRANSFORM});
}
EmfCreatePen ReadEmfCreatePen(const EmfRecord& r) {
    return ReadFixed<EmfCreatePen>(r, {EMR_CREATEPEN});
}
EmfCreateBrush ReadEmfCreateBrush(const EmfRecord& r) {
    return ReadFixed<EmfCreateBrush>(r, {EMR_CREATEBRUSHINDIRECT});
}
EmfCreateFont ReadEmfCreateFont(const EmfRecord& r) {
    return ReadFixed<EmfCreateFont>(r, {EMR_EXTCREATEFONTINDIRECTW});
}
EmfFloodFill ReadEmfFloodFill(const EmfRecord& r) {
    return ReadFixed<EmfFloodFill>(r, {EMR_EXTFLOODFILL});
}

EmfExtCreatePen ReadEmfExtCreatePen(const EmfRecord& r) {
    Expect(r, {EMR_EXTCREATEPEN});
    EmfFieldIn in(r);
    EmfExtCreatePen p;
    in(p.Index);
    // The declarators are evaluated from left to right, which keeps these reads in file order.
    uint32_t offBmi = in.U32(), cbBmi = in.U32(), offBits = in.U32(), cbBits = in.U32();
    in(p.Style);
    in(p.Width);
    in(p.Brush);
    uint32_t entries = CheckedCount(r, in.U32(), 4, in.Remaining());
    p.StyleEntries.resize(entries);
    for (uint32_t& e : p.StyleEntries) e = in.U32();
    // Offsets count from the start of the record, so the pattern can be viewed after the other
    // fields, wherever the reader stands.
    p.Pattern = ReadBitmap(r, offBmi, cbBmi, offBits, cbBits);
    return p;
}

// The two record types have the same layout; the result does not tell which one it came from.
EmfCreateDibBrush ReadEmfCreateDibBrush(const EmfRecord& r) {
    Expect(r, {EMR_CREATEMONOBRUSH, EMR_CREATEDIBPATTERNBRUSHPT});
    EmfFieldIn in(r);
    EmfCreateDibBrush b;
    in(b.Index);
    in(b.Usage);
    uint32_t offBmi = in.U32(), cbBmi = in.U32(), offBits = in.U32(), cbBits = in.U32();
    b.Bitmap = ReadBitmap(r, offBmi, cbBmi, offBits, cbBits);
    return b;
}

EmfPalette ReadEmfPalette(const EmfRecord& r) {
    Expect(r, {EMR_CREATEPALETTE, EMR_SETPALETTEENTRIES});
    EmfFieldIn in(r);
    EmfPalette p;
    in(p.Index);
    uint32_t count;
    // The two records differ after the index: a new palette has a 16-bit version and a 16-bit
    // count, a change of entries a 32-bit start and a 32-bit count.
    if (r.Type == EMR_CREATEPALETTE) {
        in(p.Version);
        count = in.U16();
    } else {
        in(p.Start);
        count = in.U32();
    }
    CheckedCount(r, count, 4, in.Remaining());
    p.Entries.resize(count);
    for (uint32_t& e : p.Entries) e = in.U32();
    return p;
}

EmfPalette ReadEmfResizePalette(const EmfRecord& r) {
    Expect(r, {EMR_RESIZEPALETTE});
    EmfFieldIn in(r);
    EmfPalette p;
    in(p.Index);
    uint32_t count = in.U32();
    if (count > 0xFFFF) Damaged(r, "a palette holds at most 65535 entries");
    // The record carries a count and no colours, so the entries are zeros and just their number
    // has a meaning.
    p.Entries.resize(count);
    return p;
}

EmfRegionPaint ReadEmfRegionPaint(const EmfRecord& r) {
    Expect(r, {EMR_FILLRGN, EMR_FRAMERGN, EMR_INVERTRGN, EMR_PAINTRGN});
    EmfFieldIn in(r);
    EmfRegionPaint p;
    in(p.Bounds);
    // The size stands before the brush and stroke fields but the data after them, so it is kept
    // until those are read.
    uint32_t size = in.U32();
    if (r.Type == EMR_FILLRGN || r.Type == EMR_FRAMERGN) in(p.BrushIndex);
    if (r.Type == EMR_FRAMERGN) in(p.Stroke);
    p.Region = RegionOf(r, in, size);
    return p;
}

EmfSelectClipRegion ReadEmfSelectClipRegion(const EmfRecord& r) {
    Expect(r, {EMR_EXTSELECTCLIPRGN});
    EmfFieldIn in(r);
    EmfSelectClipRegion c;
    uint32_t size = in.U32();
    in(c.Mode);
    // A size of 0 is valid and means that the record names no region, which HasRegion keeps apart
    // from a region without rectangles.
    c.HasRegion = size > 0;
    if (c.HasRegion) c.Region = RegionOf(r, in, size);
    return c;
}

EmfBlit ReadEmfBlit(const EmfRecord& r) {
    Expect(r, {EMR_BITBLT, EMR_STRETCHBLT, EMR_MASKBLT, EMR_PLGBLT, EMR_SETDIBITSTODEVICE,
               EMR_STRETCHDIBITS, EMR_ALPHABLEND, EMR_TRANSPARENTBLT});
    EmfFieldIn in(r);
    EmfBlit b;
    in(b.Bounds);
    uint32_t offBmi = 0, cbBmi = 0, offBits = 0, cbBits = 0;
    // The four values stand at different places in the layouts, so each case calls this where its
    // record has them. The bitmap itself is built once, after the switch.
    auto bitmapFields = [&] {
        offBmi = in.U32();
        cbBmi = in.U32();
        offBits = in.U32();
        cbBits = in.U32();
    };
    // The mask is built at once, as its offsets are needed nowhere else.
    auto maskFields = [&] {
        in(b.Mask);
        in(b.MaskUsage);
        uint32_t mo = in.U32(), mc = in.U32(), mbo = in.U32(), mbc = in.U32();
        b.MaskBitmap = ReadBitmap(r, mo, mc, mbo, mbc);
    };
    switch (r.Type) {
        case EMR_PLGBLT:
            for (TPoint& p : b.Parallelogram) in(p);
            in(b.Src);
            in(b.SrcSize);
            in(b.SrcTransform);
            in(b.SrcBkColor);
            in(b.Usage);
            bitmapFields();
            maskFields();
            break;
        case EMR_SETDIBITSTODEVICE:
            in(b.Dest);
            in(b.Src);
            in(b.SrcSize);
            bitmapFields();
            in(b.Usage);
            in(b.StartScan);
            in(b.Scans);
            // The record has one size and no scaling, so source and destination get the same.
            b.DestSize = b.SrcSize;
            // Both are unsigned in the structure; the casts refuse values with the top bit set.
            if (int32_t(b.StartScan) < 0 || int32_t(b.Scans) < 0)
                Damaged(r, "a scan line count is negative");
            break;
        case EMR_STRETCHDIBITS:
            in(b.Dest);
            in(b.Src);
            in(b.SrcSize);
            bitmapFields();
            in(b.Usage);
            in(b.Rop);
            in(b.DestSize);
            break;
        default:  // BITBLT and the records that share its fields
            in(b.Dest);
            in(b.DestSize);
            in(b.Rop);
            in(b.Src);
            in(b.SrcTransform);
            in(b.SrcBkColor);
            in(b.Usage);
            bitmapFields();
            if (r.Type == EMR_MASKBLT) maskFields();
            // These two copy without scaling and store no source size. For the others it is the
            // last field, after the bitmap offsets.
            if (r.Type == EMR_BITBLT || r.Type == EMR_MASKBLT)
                b.SrcSize = b.DestSize;
            else
                in(b.SrcSize);
            break;
    }
    b.Bitmap = ReadBitmap(r, offBmi, cbBmi, offBits, cbBits);
    // Without a bitmap the source size is not used for reading pixels, so a negative one is let
    // through. With one, BITBLT and MASKBLT are refused for a negative destination size too, since
    // it was copied to SrcSize.
    if (!b.Bitmap.Empty() && (b.SrcSize.cx < 0 || b.SrcSize.cy < 0))
        Damaged(r, "the source size is negative");
    return b;
}

EmfExtTextOut ReadEmfExtTextOut(const EmfRecord& r) {
    Expect(r, {EMR_EXTTEXTOUTA, EMR_EXTTEXTOUTW});
    EmfFieldIn in(r);
    EmfExtTextOut t;
    in(t.Bounds);
    in(t.GraphicsMode);
    in(t.ExScale);
    in(t.EyScale);
    // The text fields start where the reader stands, at 36: 8 for type and size, 16 for the
    // bounds, 4 for the mode and 8 for the scales.
    t.Text = ReadText(r, in.Position(), r.Type == EMR_EXTTEXTOUTW);
    return t;
}

EmfPolyTextOut ReadEmfPolyTextOut(const EmfRecord& r) {
    Expect(r, {EMR_POLYTEXTOUTA, EMR_POLYTEXTOUTW});
    EmfFieldIn in(r);
    EmfPolyTextOut t;
    in(t.Bounds);
    in(t.GraphicsMode);
    in(t.ExScale);
    in(t.EyScale);
    // Each text takes at least 24 bytes (40 with its rectangle).
    uint32_t count = CheckedCount(r, in.U32(), 24, in.Remaining());
    // ReadText uses its own cursor and does not move this one, so the position of each text is
    // tracked here.
    size_t at = in.Position();
    for (uint32_t i = 0; i < count; ++i) {
        EmfText text = ReadText(r, at, r.Type == EMR_POLYTEXTOUTW);
        // Reference point 8, then count, string offset, options and advance offset at 4 each make
        // 24; the rectangle adds 16. A wrong step would misread all the texts that follow.
        at += (text.Options & ETO_NO_RECT) ? 24 : 40;
        t.Texts.push_back(std::move(text));
    }
    return t;
}

EmfComment ReadEmfComment(const EmfRecord& r) {
    Expect(r, {EMR_GDICOMMENT});
    EmfFieldIn in(r);
    EmfComment c;
    uint32_t size = in.U32();
    if (size > in.Remaining()) Damaged(r, "the comment runs past the record");
    c.Data = in.Bytes(size);
    // Shorter comments leave Identifier at its default. The four bytes also remain part of Data.
    if (size >= 4) std::memcpy(&c.Identifier, c.Data.data(), 4);
    return c;
}

EmfGradientFill ReadEmfGradientFill(const EmfRecord& r) {
    Expect(r, {EMR_GRADIENTFILL});
    EmfFieldIn in(r);
    EmfGradientFill g;
    in(g.Bounds);
    uint32_t vertices = in.U32(), objects = in.U32();
    in(g.Mode);
    // Has to come before the indices, since the mode decides how many of them make up one object.
    if (g.Mode > GRADIENT_FILL_TRIANGLE) Damaged(r, "the gradient mode is unknown");
    CheckedCount(r, vertices, 16, in.Remaining());
    g.Vertices.resize(vertices);
    for (EmfTriVertex& v : g.Vertices) Fields(in, v);
    // A triangle names three vertices, a rectangle two corners. Two triangles thus need 6 indices,
    // or 24 bytes.
    size_t per = g.Mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
    CheckedCount(r, objects, 4 * per, in.Remaining());
    g.Indices.resize(size_t(objects) * per);
    for (uint32_t& i : g.Indices) {
        i = in.U32();
        // After this test every index can be used on Vertices without a further check.
        if (i >= vertices) Damaged(r, "a vertex index is out of range");
    }
    return g;
}

EmfEof ReadEmfEof(const EmfRecord& r) {
    Expect(r, {EMR_EOF});
    EmfFieldIn in(r);
    uint32_t count = in.U32(), offset = in.U32();
    EmfEof e;
    // The offset is ignored when there are no entries, so it may hold any value.
    if (count == 0) return e;
    // The entries end before the closing size field.
    if (count > (r.Size() - 4) / 4) Damaged(r, "the palette runs past the record");
    std::span<const uint8_t> raw = Part(r, offset, count * 4);
    // Part has shown that the entries end within the record, so the sum cannot wrap. This test
    // also keeps them off the last 4 bytes and refuses an offset of 0, for which Part gave an
    // empty view.
    if (raw.empty() || offset + count * 4 > r.Size() - 4)
        Damaged(r, "the palette lies outside the record");
    e.Palette.resize(count);
    std::memcpy(e.Palette.data(), raw.data(), raw.size());
    return e;
}

// Takes bare region data, not a record, so its errors name no record; RegionOf adds the name.
EmfRegionData ReadEmfRegionData(std::span<const uint8_t> data) {
    ByteCursor c(data);
    EmfRegionData d;
    // The header is four 32-bit values and a rectangle, 32 bytes together, tested before the first
    // read.
    if (data.size() < 32) throw EMetafileError("region data is shorter than its header");
    uint32_t headerSize = c.ReadU32(), type = c.ReadU32(), count = c.ReadU32();
    d.RegionSize = c.ReadU32();
    // Inside braces the calls are evaluated from left to right, so the four edges are read in file
    // order.
    d.Bound = {c.ReadI32(), c.ReadI32(), c.ReadI32(), c.ReadI32()};
    if (headerSize < 32 || headerSize > data.size())
        throw EMetafileError("region data has a header of the wrong size");
    if (type != 1) throw EMetafileError("region data is not made of rectangles");
    // The header may state a size above 32; the rectangles begin after the size it gives, not
    // after the last field read.
    c.Seek(headerSize);
    // Dividing the bytes left by the 16 of a rectangle avoids a product that could overflow: with
    // 40 bytes left, 2 rectangles pass and 3 do not.
    if (count > c.Remaining() / 16)
        throw EMetafileError("region data counts more rectangles than it holds");
    d.Rects.resize(count);
    for (TRect& rc : d.Rects) rc = {c.ReadI32(), c.ReadI32(), c.ReadI32(), c.ReadI32()};
    return d;
}

}  // namespace platform
