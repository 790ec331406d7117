/*
 * Turns a Windows metafile held in memory into an enhanced one. TranslateWmf checks the header and
 * runs a Translator, which walks the records once, rewrites each one that has an EMF form through
 * an EmfWriter, and finishes with a header computed from the picture's size. Along the way it
 * mirrors the drawing state that later records depend on: the object slots, the selected font and
 * palette, the mapping and its saved copies. A record that cannot be translated is counted and
 * passed over, while a record size that does not fit ends the walk, and what came before is still
 * written out.
 */
#include "platform/graphics/base/WmfTranslator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/core/TextConversion.h"
#include "platform/graphics/base/Dib.h"
#include "platform/graphics/base/DrawingTools.h"
#include "platform/graphics/base/EmfReader.h"
#include "platform/graphics/base/EmfWriter.h"

namespace platform {

namespace {

// WMF record functions.
enum : uint16_t {
    // The high byte of a function number counts the parameter words of the record's plain form:
    // 0x0418 has four, the sides of a box. HasBitmap relies on this for the blits, so these values
    // are more than labels.
    META_EOF = 0x0000,
    META_REALIZEPALETTE = 0x0035,
    META_SETPALENTRIES = 0x0037,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETPOLYFILLMODE = 0x0106,
    META_SETSTRETCHBLTMODE = 0x0107,
    META_SAVEDC = 0x001E,
    META_RESTOREDC = 0x0127,
    META_INVERTREGION = 0x012A,
    META_PAINTREGION = 0x012B,
    META_SELECTCLIPREGION = 0x012C,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_RESIZEPALETTE = 0x0139,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_SETLAYOUT = 0x0149,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPATTERNBRUSH = 0x01F9,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SETVIEWPORTORG = 0x020D,
    META_SETVIEWPORTEXT = 0x020E,
    META_OFFSETWINDOWORG = 0x020F,
    META_OFFSETVIEWPORTORG = 0x0211,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_OFFSETCLIPRGN = 0x0220,
    META_FILLREGION = 0x0228,
    META_SETMAPPERFLAGS = 0x0231,
    META_SELECTPALETTE = 0x0234,
    META_CREATEPALETTE = 0x00F7,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_SCALEWINDOWEXT = 0x0410,
    META_SCALEVIEWPORTEXT = 0x0412,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_FLOODFILL = 0x0419,
    META_RECTANGLE = 0x041B,
    META_SETPIXEL = 0x041F,
    META_FRAMEREGION = 0x0429,
    META_TEXTOUT = 0x0521,
    META_POLYPOLYGON = 0x0538,
    META_EXTFLOODFILL = 0x0548,
    META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D,
    META_CREATEREGION = 0x06FF,
    META_ARC = 0x0817,
    META_PIE = 0x081A,
    META_CHORD = 0x0830,
    META_BITBLT = 0x0922,
    META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32,
    META_STRETCHBLT = 0x0B23,
    META_DIBSTRETCHBLT = 0x0B41,
    META_SETDIBTODEV = 0x0D33,
    META_STRETCHDIB = 0x0F43,
};

// Thrown when a record is too short, names an unusable object or has no EMF form. Run catches it
// around each record, so it costs that one record and not the picture.
class WmfDamaged {};

// Origins and extents that records keep moving stay within 32 bits.
int32_t Saturated(int64_t v) {
    // Takes a 64-bit value so that callers can add or multiply before the limit is applied; a sum
    // past INT32_MAX stays at INT32_MAX instead of wrapping to a negative coordinate.
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
TPoint Offset(TPoint p, int32_t dx, int32_t dy) {
    return {Saturated(int64_t(p.X) + dx), Saturated(int64_t(p.Y) + dy)};
}

// The parameters of one record: 16-bit words after the six bytes of size and function.
struct WmfRecord {
    // Params is a view into the file's bytes, so a record is good only while that data is.
    uint16_t Function = 0;
    std::span<const uint8_t> Params;
    size_t Words() const { return Params.size() / 2; }
    // Words are little-endian and unaligned, hence built from bytes. Every word read passes this
    // check, so the cases in Record can read parameters without testing the length first; a short
    // record ends in WmfDamaged.
    uint16_t U(size_t i) const {
        if (2 * i + 2 > Params.size()) throw WmfDamaged();
        return uint16_t(Params[2 * i] | (Params[2 * i + 1] << 8));
    }
    int16_t S(size_t i) const { return int16_t(U(i)); }
    // The low word comes first: words 0x3344, 0x1122 give 0x11223344.
    uint32_t U32(size_t i) const { return U(i) | (uint32_t(U(i + 1)) << 16); }
    // A start exactly at the end is allowed and gives an empty span; callers that need a number of
    // bytes check the size themselves.
    std::span<const uint8_t> BytesFrom(size_t word) const {
        if (2 * word > Params.size()) throw WmfDamaged();
        return Params.subspan(2 * word);
    }
    // A record without its optional bitmap has exactly the words its function number counts.
    bool HasBitmap() const { return Words() > size_t(Function >> 8); }
};

// Free slots can be handed out again. Empty ones are taken by a creation record that gave no
// usable object; they keep their number until deleted, so that later objects keep theirs.
enum class Slot : uint8_t { Free, Empty, Pen, Brush, Font, Palette, Region };

struct SlotEntry {
    Slot kind = Slot::Free;
    // Charset and height are filled in for fonts alone. Selecting the font copies them to charset_
    // and fontHeight_, which texts are decoded and measured by.
    uint8_t charset = 0;
    int16_t height = 0;
    std::vector<TRect> rects;  // regions stay here: EMF has no region objects
};

// Window and viewport as the records set them, for the offset records (which EMF lacks) and for
// the device boxes of texts.
struct Mapping {
    // These start as a device context does: one logical unit to one device unit, no offsets. Run
    // replaces them when the picture's window is known.
    uint32_t mode = MM_TEXT;
    TPoint windowOrg, viewportOrg;
    TSize windowExt{1, 1}, viewportExt{1, 1};
};

class Translator {
public:
    // Keeps a view of the data and a reference to the result, so both must outlive the translator.
    // One object serves one Run, because the position, the slots and the writer are not reset.
    Translator(std::span<const uint8_t> data, WmfTranslation& out) : data_(data), out_(out) {}
    void Run();

private:
    void Header();
    std::optional<TRect> FirstWindow() const;
    void Record(const WmfRecord& r);
    uint32_t NewSlot(Slot kind);
    SlotEntry* SlotAt(uint16_t index, Slot kind);
    // WMF stores most points with y first, so the words 20, 10 are the point (10, 20). Polygon
    // points are the exception and are read directly as x, y.
    TPoint Pt(const WmfRecord& r, size_t word) const { return {r.S(word + 1), r.S(word)}; }
    // Boxes are stored backwards too: bottom, right, top, left.
    TRect Box(const WmfRecord& r, size_t word) const {
        return {r.S(word + 3), r.S(word + 2), r.S(word + 1), r.S(word)};
    }
    void Track(TPoint logical);
    TPoint ToDevice(TPoint p) const;
    std::string Decode(std::span<const uint8_t> bytes, std::vector<size_t>* charStarts) const;
    void Text(TPoint at, uint32_t options, const TRect& rect, std::span<const uint8_t> bytes,
              const std::vector<int32_t>& dx);
    void Poly(uint32_t type, const WmfRecord& r, size_t count, size_t at);
    void Blit(const WmfRecord& r);
    void Region(const WmfRecord& r);

    std::span<const uint8_t> data_;
    WmfTranslation& out_;
    // Records are appended as they are read; the header needs the drawn bounds and so is made
    // last, in Run.
    EmfWriter emf_;
    // Byte offset of the next record. Header moves it past the one or two headers, Run past each
    // record.
    size_t at_ = 0;
    bool placeable_ = false;
    TRect box_;
    uint16_t inch_ = 1440;  // logical units per inch
    // The index is the WMF object number, and the EMF handle is always that index plus one. Both
    // numberings must stay in step through creation and deletion.
    std::vector<SlotEntry> slots_;
    // The character set of the selected font. The starting value 1 is not in the table of
    // CodePageOfCharset, so text before the first font is decoded with CP_ACP.
    uint8_t charset_ = 1;
    // Slot of the selected palette, 0xFFFF for none. NewSlot never lets the table grow past 0xFFFF
    // entries, so 0xFFFF cannot be a real index.
    uint16_t palette_ = 0xFFFF;
    int32_t fontHeight_ = 12;
    Mapping map_;
    // One mapping for each SAVEDC still open, the oldest first.
    std::vector<Mapping> saved_;
    // The box of all tracked points in device units, with both edges included; empty until
    // something is tracked. It gives the picture's size when no window is known.
    std::optional<TRect> drawn_;
};

void Translator::Header() {
    auto u16 = [&](size_t at) { return uint16_t(data_[at] | (data_[at + 1] << 8)); };
    uint32_t key = 0;
    std::memcpy(&key, data_.data(), 4);
    // The placeable header is 22 bytes in front of the ordinary 18-byte one. It brings the
    // picture's box and the units per inch, both of which the ordinary header lacks.
    if (key == WMF_PLACEABLE_KEY) {
        if (data_.size() < 22 + 18) throw EMetafileError("Metafile is not a Windows metafile");
        placeable_ = true;
        box_ = {int16_t(u16(6)), int16_t(u16(8)), int16_t(u16(10)), int16_t(u16(12))};
        // The corners may come in either order. Ordering them here keeps the window's extents from
        // being negative for placeable files.
        if (box_.Left > box_.Right) std::swap(box_.Left, box_.Right);
        if (box_.Top > box_.Bottom) std::swap(box_.Top, box_.Bottom);
        // Zero units per inch would later be a divisor, so the default of 1440 stays in that case.
        if (u16(14)) inch_ = u16(14);
        at_ = 22;
    }
    // The length is tested first because the other conditions read bytes of the header. The nine
    // is the header's own length in words.
    if (data_.size() < at_ + 18 || (u16(at_) != 1 && u16(at_) != 2) || u16(at_ + 2) != 9)
        throw EMetafileError("Metafile is not a Windows metafile");
    // The header's object count sizes the table in advance. It is not a limit: NewSlot adds slots
    // when a file creates more.
    slots_.resize(u16(at_ + 10));
    at_ += 18;
}

// Takes the lowest free slot, as a player of the WMF does, because records never state the number
// of the object they create. With slots 0 and 2 taken, the next object is number 1.
uint32_t Translator::NewSlot(Slot kind) {
    auto it = std::find_if(slots_.begin(), slots_.end(),
                           [](const SlotEntry& s) { return s.kind == Slot::Free; });
    if (it == slots_.end()) {
        // Keeps indexes below 0xFFFF, and so the handle, index plus one, within 16 bits.
        if (slots_.size() >= 0xFFFF) throw WmfDamaged();
        it = slots_.insert(slots_.end(), SlotEntry{});
    }
    *it = SlotEntry{kind, 0, 0, {}};
    return uint32_t(it - slots_.begin());
}

// Null for an index out of range as well as for a slot of another kind. The pointer lasts until
// the next NewSlot, which may move the table.
SlotEntry* Translator::SlotAt(uint16_t index, Slot kind) {
    if (index >= slots_.size() || slots_[index].kind != kind) return nullptr;
    return &slots_[index];
}

// Widens the drawn box by one point, using the mapping in force at this record. It therefore has
// to be called while the record is handled, before a later one changes the mapping.
void Translator::Track(TPoint logical) {
    // Where the point lands on the device: in the metric and English modes y grows upwards.
    const TPoint p = ToDevice(logical);
    TRect r{p.X, p.Y, p.X, p.Y};
    if (drawn_)
        r = {std::min(drawn_->Left, p.X), std::min(drawn_->Top, p.Y), std::max(drawn_->Right, p.X),
             std::max(drawn_->Bottom, p.Y)};
    drawn_ = r;
}

TPoint Translator::ToDevice(TPoint p) const {
    // Subtract the window origin, scale by viewport over window extent, then add the viewport
    // origin. With window origin 100, window extent 200 and viewport extent 400, x = 150 lands at
    // 50 * 400 / 200 = 100.
    double x = p.X - map_.windowOrg.X, y = p.Y - map_.windowOrg.Y;
    switch (map_.mode) {
        case MM_TEXT:
            break;
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC:
            // A zero extent leaves that axis unscaled instead of dividing by zero.
            if (map_.windowExt.cx) x = x * map_.viewportExt.cx / map_.windowExt.cx;
            if (map_.windowExt.cy) y = y * map_.viewportExt.cy / map_.windowExt.cy;
            break;
        case MM_LOMETRIC:
        case MM_HIMETRIC:
        case MM_LOENGLISH:
        case MM_HIENGLISH:
        case MM_TWIPS: {
            // Metric modes: units per inch of the mode against the picture's own.
            static const double perInch[] = {254, 2540, 100, 1000, 1440};
            // The table follows the order of the mode values from MM_LOMETRIC to MM_TWIPS. At 96
            // units an inch, 254 units of MM_LOMETRIC become 96 across and -96 down. The extents
            // play no part in these modes.
            double f = inch_ / perInch[map_.mode - MM_LOMETRIC];
            x *= f;
            y *= -f;
            break;
        }
        default:
            break;
    }
    auto at = [](double v, int32_t org) {
        // The clamp comes before the conversion, since a double beyond the range of int64_t has no
        // defined integer value. At 1e12 there is ample room left to add the origin, and Saturated
        // brings the sum to 32 bits.
        return Saturated(std::isfinite(v) ? int64_t(std::clamp(std::round(v), -1e12, 1e12)) + org
                                          : org);
    };
    return {at(x, map_.viewportOrg.X), at(y, map_.viewportOrg.Y)};
}

// Texts are bytes in the code page of the selected font's character set; double-byte code pages
// join a lead byte and the next into one character.
std::string Translator::Decode(std::span<const uint8_t> bytes,
                               std::vector<size_t>* charStarts) const {
    // Depends on charset_, so the font must have been selected before its text is decoded.
    int32_t cp = CodePageOfCharset(charset_);
    // True when a byte opens a two-byte character in the current code page. Single-byte pages take
    // the default and never join bytes.
    auto lead = [&](uint8_t b) {
        switch (cp) {
            case 932:
                return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
            case 936:
            case 949:
            case 950:
                return b >= 0x81 && b <= 0xFE;
            case 1361:
                return (b >= 0x84 && b <= 0xD3) || (b >= 0xD8 && b <= 0xDE) ||
                       (b >= 0xE0 && b <= 0xF9);
            default:
                return false;
        }
    };
    std::string text;
    for (size_t i = 0; i < bytes.size();) {
        // A lead byte at the very end has no partner and is converted alone, so the walk never
        // reads past the text.
        size_t n = lead(bytes[i]) && i + 1 < bytes.size() ? 2 : 1;
        // Records where each character begins in the bytes; Text needs this to turn advances per
        // byte into advances per character.
        if (charStarts) charStarts->push_back(i);
        text += CodePageToUtf8(bytes.subspan(i, n), cp);
        i += n;
    }
    return text;
}

void Translator::Text(TPoint at, uint32_t options, const TRect& rect,
                      std::span<const uint8_t> bytes, const std::vector<int32_t>& dx) {
    EmfExtTextOut t;
    std::vector<size_t> starts;
    t.Text.Text = Decode(bytes, &starts);
    t.Text.Reference = at;
    // This flag is taken out of the options while the rectangle is passed along as given, all
    // zeros when the record had none.
    t.Text.Options = options & ~uint32_t(ETO_NO_RECT);
    t.Text.Rect = rect;
    int64_t width = 0;
    if (!dx.empty()) {
        for (size_t c = 0; c < starts.size(); ++c) {
            size_t end = c + 1 < starts.size() ? starts[c + 1] : bytes.size();
            int32_t sum = 0;
            // WMF gives an advance for each byte, EMF for each character, so a pair's two values
            // are added. In code page 932 the bytes 0x83 0x41 with advances 8 and 8 make one
            // character of advance 16.
            for (size_t b = starts[c]; b < end && b < dx.size(); ++b) sum += dx[b];
            t.Text.Dx.push_back(sum);
            width += sum;
        }
    } else {
        // Without advances the text is about 0.6 of the font height a character wide.
        width = std::lround(0.6 * std::abs(fontHeight_) * double(starts.size()));
    }
    // The device box that a recording device would have measured, from what is known here.
    TPoint a = ToDevice(at), b = ToDevice({Saturated(at.X + width), at.Y + std::abs(fontHeight_)});
    // The corners are ordered after mapping, because a mode whose y grows upwards swaps top and
    // bottom.
    t.Bounds = {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
    Track(at);
    emf_.ExtTextOut(EMR_EXTTEXTOUTW, t);
}

void Translator::Poly(uint32_t type, const WmfRecord& r, size_t count, size_t at) {
    EmfPoly p;
    for (size_t i = 0; i < count; ++i) {
        // Points are x then y here, unlike Pt. A count larger than the record holds throws before
        // anything is written, so no partial figure reaches the output.
        p.Points.push_back({r.S(at + 2 * i), r.S(at + 2 * i + 1)});
        Track(p.Points.back());
    }
    emf_.Poly(type, p);
}

void Translator::Blit(const WmfRecord& r) {
    EmfBlit b;
    uint32_t type = EMR_BITBLT;
    b.Rop = r.U32(0);
    // Words 0 and 1 hold the raster operation, except in SETDIBTODEV, which uses fixed positions
    // and sets w itself.
    size_t w = 2;  // next word
    // These two always carry a bitmap; the others have a form without one.
    bool bitmap = r.Function == META_STRETCHDIB || r.Function == META_SETDIBTODEV || r.HasBitmap();
    switch (r.Function) {
        case META_STRETCHDIB:
            type = EMR_STRETCHDIBITS;
            b.Usage = r.U(w++);
            b.SrcSize = {r.S(w + 1), r.S(w)};
            b.Src = Pt(r, w + 2);
            b.DestSize = {r.S(w + 5), r.S(w + 4)};
            b.Dest = Pt(r, w + 6);
            w += 8;
            break;
        case META_DIBSTRETCHBLT:
        case META_STRETCHBLT:
            type = EMR_STRETCHBLT;
            b.SrcSize = {r.S(w + 1), r.S(w)};
            b.Src = Pt(r, w + 2);
            // The form without a bitmap has one unused word between the source and the
            // destination, so the destination starts a word later.
            w += bitmap ? 4 : 5;
            b.DestSize = {r.S(w + 1), r.S(w)};
            b.Dest = Pt(r, w + 2);
            w += 4;
            break;
        case META_SETDIBTODEV:
            type = EMR_SETDIBITSTODEVICE;
            b.Usage = r.U(0);
            b.Scans = r.U(1);
            b.StartScan = r.U(2);
            b.Src = Pt(r, 3);
            // Height comes before width in the file. The record has no separate destination size,
            // since it copies without stretching.
            b.SrcSize = {r.S(6), r.S(5)};
            b.Dest = Pt(r, 7);
            b.DestSize = b.SrcSize;
            // The first two words, read above as a raster operation, are the usage and the scan
            // count in this record.
            b.Rop = 0;
            w = 9;
            break;
        default:  // DIBBITBLT, BITBLT
            b.Src = Pt(r, w);
            // DIBBITBLT has 9 parameter words without a bitmap: 2 of operation, 2 of source, 1
            // unused, 2 of size and 2 of destination. With one, the unused word is missing and the
            // bitmap starts at word 8.
            w += bitmap ? 2 : 3;
            b.DestSize = {r.S(w + 1), r.S(w)};
            b.SrcSize = b.DestSize;
            b.Dest = Pt(r, w + 2);
            w += 4;
            break;
    }
    Track(b.Dest);
    Track({b.Dest.X + b.DestSize.cx, b.Dest.Y + b.DestSize.cy});
    if (bitmap) {
        // Only device-independent bitmaps are kept; the old device bitmaps are passed over.
        if (r.Function == META_BITBLT || r.Function == META_STRETCHBLT) throw WmfDamaged();
        // By now w has passed every fixed parameter, so the rest of the record is the header,
        // colours and bits in one piece.
        std::span<const uint8_t> packed = r.BytesFrom(w);
        DibParts parts;
        try {
            parts = SplitPackedDib(packed, b.Usage);
        } catch (const EReadError&) {
            throw WmfDamaged();
        }
        b.Bitmap = {parts.Info, parts.Bits};
        if (b.SrcSize.cx < 0 || b.SrcSize.cy < 0) throw WmfDamaged();
    } else {
        // With no source there is nothing to stretch, so the record becomes a plain EMR_BITBLT
        // that only paints the destination.
        b.SrcSize = {};
        if (type == EMR_STRETCHBLT) type = EMR_BITBLT;
    }
    emf_.Blit(type, b);
}

// META_CREATEREGION: scans of left and right pairs between a top and a bottom.
void Translator::Region(const WmfRecord& r) {
    // The slot is taken before the scans are read. Should a scan run past the record, it stays
    // Empty and the numbers of later objects still match.
    uint32_t slot = NewSlot(Slot::Empty);
    size_t scans = r.U(5);
    size_t w = 11;
    std::vector<TRect> rects;
    for (size_t s = 0; s < scans; ++s) {
        // The count is of x values, two to a pair. It is repeated after the pairs, which is the
        // extra word in the step below: a count of 2 makes 3 + 2 + 1 = 6 words for the scan.
        size_t pairs = r.U(w) / 2;
        int32_t top = r.S(w + 1), bottom = r.S(w + 2);
        for (size_t p = 0; p < pairs; ++p)
            rects.push_back({r.S(w + 3 + 2 * p), top, r.S(w + 4 + 2 * p), bottom});
        w += 3 + 2 * pairs + 1;
    }
    // No EMF record is written for a region; its rectangles go out whenever it is selected or
    // painted.
    slots_[slot].kind = Slot::Region;
    slots_[slot].rects = std::move(rects);
}

void Translator::Record(const WmfRecord& r) {
    // EMF handle 0 stands for the metafile itself, so slot 0 becomes handle 1.
    auto object = [&](uint16_t i) { return uint32_t(i) + 1; };
    switch (r.Function) {
        case META_SETBKCOLOR:
            return emf_.Value(EMR_SETBKCOLOR, r.U32(0));
        case META_SETTEXTCOLOR:
            return emf_.Value(EMR_SETTEXTCOLOR, r.U32(0));
        case META_SETBKMODE:
            return emf_.Value(EMR_SETBKMODE, r.U(0));
        case META_SETMAPMODE:
            // The mapping is mirrored in map_ as well as written, here and in the window and
            // viewport cases, so that Track and the text boxes agree with what a player will do.
            map_.mode = r.U(0);
            return emf_.Value(EMR_SETMAPMODE, r.U(0));
        case META_SETROP2:
            return emf_.Value(EMR_SETROP2, r.U(0));
        case META_SETPOLYFILLMODE:
            return emf_.Value(EMR_SETPOLYFILLMODE, r.U(0));
        case META_SETSTRETCHBLTMODE:
            return emf_.Value(EMR_SETSTRETCHBLTMODE, r.U(0));
        case META_SETTEXTALIGN:
            return emf_.Value(EMR_SETTEXTALIGN, r.U(0));
        case META_SETMAPPERFLAGS:
            return emf_.Value(EMR_SETMAPPERFLAGS, r.U32(0));
        case META_SETLAYOUT:
            return emf_.Value(EMR_SETLAYOUT, r.U(0));
        case META_SETWINDOWORG:
            map_.windowOrg = Pt(r, 0);
            return emf_.Point(EMR_SETWINDOWORGEX, map_.windowOrg);
        case META_SETWINDOWEXT:
            map_.windowExt = {r.S(1), r.S(0)};
            return emf_.Point(EMR_SETWINDOWEXTEX, {map_.windowExt.cx, map_.windowExt.cy});
        case META_SETVIEWPORTORG:
            map_.viewportOrg = Pt(r, 0);
            return emf_.Point(EMR_SETVIEWPORTORGEX, map_.viewportOrg);
        case META_SETVIEWPORTEXT:
            map_.viewportExt = {r.S(1), r.S(0)};
            return emf_.Point(EMR_SETVIEWPORTEXTEX, {map_.viewportExt.cx, map_.viewportExt.cy});
        case META_OFFSETWINDOWORG:
            // The new origin is worked out here and written as an absolute one. Origin (10, 10)
            // moved by (5, 0) is written as (15, 10).
            map_.windowOrg = Offset(map_.windowOrg, r.S(1), r.S(0));
            return emf_.Point(EMR_SETWINDOWORGEX, map_.windowOrg);
        case META_OFFSETVIEWPORTORG:
            map_.viewportOrg = Offset(map_.viewportOrg, r.S(1), r.S(0));
            return emf_.Point(EMR_SETVIEWPORTORGEX, map_.viewportOrg);
        case META_SCALEWINDOWEXT:
        case META_SCALEVIEWPORTEXT: {
            EmfScaleExtent s{r.S(3), r.S(2), r.S(1), r.S(0)};
            TSize& ext = r.Function == META_SCALEWINDOWEXT ? map_.windowExt : map_.viewportExt;
            // A zero divisor leaves the mirrored extent alone. Multiplying first, in 64 bits,
            // keeps precision: 100 * 3 / 2 is 150.
            if (s.XDenom && s.YDenom)
                ext = {Saturated(int64_t(ext.cx) * s.XNum / s.XDenom),
                       Saturated(int64_t(ext.cy) * s.YNum / s.YDenom)};
            return emf_.ScaleExtent(
                r.Function == META_SCALEWINDOWEXT ? EMR_SCALEWINDOWEXTEX : EMR_SCALEVIEWPORTEXTEX,
                s);
        }
        case META_SAVEDC:
            saved_.push_back(map_);
            return emf_.Empty(EMR_SAVEDC);
        case META_RESTOREDC: {
            int32_t n = r.S(0);
            // Negative numbers count back from the latest save, positive ones from the first. With
            // three saves, -1 keeps index 2 and 1 keeps index 0. The restored level and those
            // after it are dropped; a number that names no save changes nothing here.
            int64_t keep = n < 0 ? int64_t(saved_.size()) + n : int64_t(n) - 1;
            if (n != 0 && keep >= 0 && keep < int64_t(saved_.size())) {
                map_ = saved_[size_t(keep)];
                saved_.resize(size_t(keep));
            }
            return emf_.Value(EMR_RESTOREDC, uint32_t(n));
        }
        case META_MOVETO:
            Track(Pt(r, 0));
            return emf_.Point(EMR_MOVETOEX, Pt(r, 0));
        case META_LINETO:
            Track(Pt(r, 0));
            return emf_.Point(EMR_LINETO, Pt(r, 0));
        case META_OFFSETCLIPRGN:
            return emf_.Point(EMR_OFFSETCLIPRGN, Pt(r, 0));
        case META_EXCLUDECLIPRECT:
            return emf_.Rect(EMR_EXCLUDECLIPRECT, Box(r, 0));
        case META_INTERSECTCLIPRECT:
            return emf_.Rect(EMR_INTERSECTCLIPRECT, Box(r, 0));
        case META_ELLIPSE:
        case META_RECTANGLE: {
            TRect b = Box(r, 0);
            Track({b.Left, b.Top});
            Track({b.Right, b.Bottom});
            return emf_.Rect(r.Function == META_ELLIPSE ? EMR_ELLIPSE : EMR_RECTANGLE, b);
        }
        case META_ROUNDRECT: {
            // The corner ellipse comes first, height before width, and the box follows from word
            // 2.
            EmfRoundRect rr{Box(r, 2), {r.S(1), r.S(0)}};
            Track({rr.Box.Left, rr.Box.Top});
            Track({rr.Box.Right, rr.Box.Bottom});
            return emf_.RoundRect(rr);
        }
        case META_ARC:
        case META_PIE:
        case META_CHORD: {
            // The words run end point, start point, box, the reverse of the order in the EMF
            // record.
            EmfArc a{Box(r, 4), Pt(r, 2), Pt(r, 0)};
            Track({a.Box.Left, a.Box.Top});
            Track({a.Box.Right, a.Box.Bottom});
            uint32_t type = r.Function == META_ARC   ? EMR_ARC
                            : r.Function == META_PIE ? EMR_PIE
                                                     : EMR_CHORD;
            return emf_.Arc(type, a);
        }
        case META_SETPIXEL:
            Track(Pt(r, 2));
            return emf_.Pixel({Pt(r, 2), r.U32(0)});
        case META_FLOODFILL:
            // Mode 0 is FLOODFILLBORDER, the only behaviour the older record has; the extended one
            // carries its mode in word 0.
            return emf_.FloodFill({Pt(r, 2), r.U32(0), 0});
        case META_EXTFLOODFILL:
            return emf_.FloodFill({Pt(r, 3), r.U32(1), r.U(0)});
        case META_POLYGON:
        case META_POLYLINE:
            return Poly(r.Function == META_POLYGON ? EMR_POLYGON16 : EMR_POLYLINE16, r, r.U(0), 1);
        case META_POLYPOLYGON: {
            EmfPolyPoly p;
            // All the counts come before all the points, and one position runs on through the
            // polygons. Counts 3 and 4 put the first polygon at word 3 and the second at word 9.
            size_t parts = r.U(0), at = 1 + parts;
            for (size_t i = 0; i < parts; ++i) {
                p.Counts.push_back(r.U(1 + i));
                for (int32_t k = 0; k < p.Counts.back(); ++k, at += 2) {
                    p.Points.push_back({r.S(at), r.S(at + 1)});
                    Track(p.Points.back());
                }
            }
            return emf_.PolyPoly(EMR_POLYPOLYGON16, p);
        }
        case META_TEXTOUT: {
            // The text is padded to a whole word and the point follows it: 5 bytes take 3 words,
            // so the point is at word 4.
            size_t n = r.U(0), words = (n + 1) / 2;
            std::span<const uint8_t> s = r.BytesFrom(1);
            if (s.size() < n) throw WmfDamaged();
            return Text(Pt(r, 1 + words), 0, {}, s.first(n), {});
        }
        case META_EXTTEXTOUT: {
            TPoint at = Pt(r, 0);
            size_t n = r.U(2);
            uint32_t options = r.U(3);
            size_t w = 4;
            TRect rect;
            // The rectangle is present only with one of these two options, and then pushes the
            // text from word 4 to word 8. Its sides are in the usual order, left first.
            if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
                rect = {r.S(4), r.S(5), r.S(6), r.S(7)};
                w = 8;
            }
            std::span<const uint8_t> s = r.BytesFrom(w);
            if (s.size() < n) throw WmfDamaged();
            // Advances, one 16-bit value per byte of the text, are optional.
            std::vector<int32_t> dx;
            size_t dxAt = w + (n + 1) / 2;
            // Advances count only when there is one for every byte. Three bytes from word 4 end at
            // word 6, so the record needs 9 words; with fewer, Text estimates the width.
            if (r.Words() >= dxAt + n)
                for (size_t i = 0; i < n; ++i) dx.push_back(r.S(dxAt + i));
            return Text(at, options, rect, s.first(n), dx);
        }
        case META_PATBLT: {
            EmfBlit b;
            b.Rop = r.U32(0);
            b.DestSize = {r.S(3), r.S(2)};
            b.Dest = Pt(r, 4);
            return emf_.Blit(EMR_BITBLT, b);
        }
        case META_BITBLT:
        case META_DIBBITBLT:
        case META_STRETCHBLT:
        case META_DIBSTRETCHBLT:
        case META_STRETCHDIB:
        case META_SETDIBTODEV:
            return Blit(r);
        case META_CREATEPENINDIRECT: {
            // In every creation case the slot is taken first and given its kind only once the
            // parameters are read. A record that fails in between leaves it Empty, and the objects
            // after it keep their numbers.
            uint32_t slot = NewSlot(Slot::Empty);
            EmfCreatePen p{object(uint16_t(slot)), r.U(0), {r.S(1), r.S(2)}, r.U32(3)};
            slots_[slot].kind = Slot::Pen;
            return emf_.CreatePen(p);
        }
        case META_CREATEBRUSHINDIRECT: {
            uint32_t slot = NewSlot(Slot::Empty);
            EmfCreateBrush b{object(uint16_t(slot)), {r.U(0), r.U32(1), r.U(3)}};
            slots_[slot].kind = Slot::Brush;
            return emf_.CreateBrush(b);
        }
        case META_CREATEFONTINDIRECT: {
            uint32_t slot = NewSlot(Slot::Empty);
            EmfCreateFont f;
            f.Font.Height = r.S(0);
            f.Font.Width = r.S(1);
            f.Font.Escapement = r.S(2);
            f.Font.Orientation = r.S(3);
            f.Font.Weight = r.S(4);
            std::span<const uint8_t> b = r.BytesFrom(5);
            if (b.size() < 8) throw WmfDamaged();
            f.Font.Italic = b[0];
            f.Font.Underline = b[1];
            f.Font.StrikeOut = b[2];
            f.Font.CharSet = b[3];
            f.Font.OutPrecision = b[4];
            f.Font.ClipPrecision = b[5];
            f.Font.Quality = b[6];
            f.Font.PitchAndFamily = b[7];
            // The face name may be cut short by the end of the record and need not have a closing
            // zero; at most 32 bytes are taken, up to the first zero.
            std::span<const uint8_t> face = b.subspan(8, std::min<size_t>(32, b.size() - 8));
            face = face.first(std::find(face.begin(), face.end(), 0) - face.begin());
            // Decoded with the new font's own character set, not the one selected at the moment.
            f.Font.FaceName = CodePageToUtf8(face, CodePageOfCharset(f.Font.CharSet));
            f.Index = object(uint16_t(slot));
            // Keeps what Text will need, because the font's own record cannot be read back from
            // the writer.
            slots_[slot] = {Slot::Font, f.Font.CharSet, int16_t(f.Font.Height), {}};
            return emf_.CreateFont(f);
        }
        case META_CREATEPALETTE: {
            uint32_t slot = NewSlot(Slot::Empty);
            EmfPalette p;
            p.Version = r.U(0);
            size_t n = r.U(1);
            // Entries take two words each after the version and the count.
            for (size_t i = 0; i < n; ++i) p.Entries.push_back(r.U32(2 + 2 * i));
            p.Index = object(uint16_t(slot));
            slots_[slot].kind = Slot::Palette;
            return emf_.Palette(EMR_CREATEPALETTE, p);
        }
        case META_DIBCREATEPATTERNBRUSH: {
            uint32_t slot = NewSlot(Slot::Empty);
            EmfCreateDibBrush b;
            b.Index = object(uint16_t(slot));
            b.Usage = r.U(1);
            DibParts parts;
            try {
                parts = SplitPackedDib(r.BytesFrom(2), b.Usage);
            } catch (const EReadError&) {
                throw WmfDamaged();
            }
            b.Bitmap = {parts.Info, parts.Bits};
            slots_[slot].kind = Slot::Brush;
            return emf_.CreateDibBrush(EMR_CREATEDIBPATTERNBRUSHPT, b);
        }
        case META_CREATEPATTERNBRUSH:
            // A device bitmap pattern: the slot is taken, the brush has no EMF form.
            NewSlot(Slot::Empty);
            throw WmfDamaged();
        case META_CREATEREGION:
            return Region(r);
        case META_SELECTOBJECT: {
            uint16_t i = r.U(0);
            // WMF selects regions with the same record as other objects, but in EMF that is a clip
            // region record with the rectangles inside.
            if (SlotEntry* region = SlotAt(i, Slot::Region)) {
                EmfSelectClipRegion c;
                c.HasRegion = true;
                c.Region = ReadEmfRegionData(WriteEmfRegionData(region->rects));
                return emf_.SelectClipRegion(c);
            }
            // EMF selects palettes with a record of their own. The slot is remembered because the
            // records that change or resize a palette do not name one.
            if (SlotAt(i, Slot::Palette)) {
                palette_ = i;
                return emf_.Value(EMR_SELECTPALETTE, object(i));
            }
            if (SlotEntry* font = SlotAt(i, Slot::Font)) {
                charset_ = font->charset;
                // A height of 0 asks for a default size, so 12 stands in for it when widths are
                // estimated.
                fontHeight_ = font->height ? font->height : 12;
            }
            // Selecting an object that never came to be is passed over, leaving the previous
            // selection in force.
            if (i >= slots_.size() || slots_[i].kind == Slot::Free || slots_[i].kind == Slot::Empty)
                throw WmfDamaged();
            return emf_.Value(EMR_SELECTOBJECT, object(i));
        }
        case META_SELECTPALETTE:
            if (!SlotAt(r.U(0), Slot::Palette)) throw WmfDamaged();
            palette_ = r.U(0);
            return emf_.Value(EMR_SELECTPALETTE, object(r.U(0)));
        case META_REALIZEPALETTE:
            return emf_.Empty(EMR_REALIZEPALETTE);
        case META_SETPALENTRIES:
        case META_RESIZEPALETTE: {
            // Without a selected palette there is no handle to write.
            if (palette_ == 0xFFFF) throw WmfDamaged();
            EmfPalette p;
            p.Index = object(palette_);
            if (r.Function == META_RESIZEPALETTE) {
                // Only the number of entries matters for a resize, so their values stay zero.
                p.Entries.resize(r.U(0));
                return emf_.ResizePalette(p);
            }
            p.Start = r.U(0);
            size_t n = r.U(1);
            for (size_t i = 0; i < n; ++i) p.Entries.push_back(r.U32(2 + 2 * i));
            return emf_.Palette(EMR_SETPALETTEENTRIES, p);
        }
        case META_DELETEOBJECT: {
            uint16_t i = r.U(0);
            if (i >= slots_.size() || slots_[i].kind == Slot::Free) throw WmfDamaged();
            // Regions and Empty slots have no EMF object behind them, so no delete is written.
            // This must be read before the slot is cleared below.
            bool emfObject = slots_[i].kind != Slot::Region && slots_[i].kind != Slot::Empty;
            // The slot may next hold another kind of object, which palette records must not reach.
            if (i == palette_) palette_ = 0xFFFF;
            slots_[i] = SlotEntry{};
            if (emfObject) emf_.Value(EMR_DELETEOBJECT, object(i));
            return;
        }
        case META_SELECTCLIPREGION:
        case META_INVERTREGION:
        case META_PAINTREGION:
        case META_FILLREGION:
        case META_FRAMEREGION: {
            SlotEntry* region = SlotAt(r.U(0), Slot::Region);
            if (!region) throw WmfDamaged();
            EmfRegionData data = ReadEmfRegionData(WriteEmfRegionData(region->rects));
            if (r.Function == META_SELECTCLIPREGION) {
                EmfSelectClipRegion c;
                c.HasRegion = true;
                c.Region = std::move(data);
                return emf_.SelectClipRegion(c);
            }
            EmfRegionPaint p;
            p.Bounds = data.Bound;
            p.Region = std::move(data);
            uint32_t type = EMR_INVERTRGN;
            if (r.Function == META_PAINTREGION) type = EMR_PAINTRGN;
            if (r.Function == META_FILLREGION || r.Function == META_FRAMEREGION) {
                // Filling and framing name a brush in word 1. It has to be a live brush slot,
                // since its handle goes into the record.
                if (!SlotAt(r.U(1), Slot::Brush)) throw WmfDamaged();
                p.BrushIndex = object(r.U(1));
                type = EMR_FILLRGN;
            }
            if (r.Function == META_FRAMEREGION) {
                // The frame's thickness is stored height first, as sizes are elsewhere in WMF.
                p.Stroke = {r.S(3), r.S(2)};
                type = EMR_FRAMERGN;
            }
            return emf_.RegionPaint(type, p);
        }
        default:
            // Escapes and records without an EMF form.
            throw WmfDamaged();
    }
}

// The first window a file without a placeable header sets: its picture.
std::optional<TRect> Translator::FirstWindow() const {
    // Looks ahead without moving at_, since Run still has to translate these records. The first
    // origin seen before the extent is the one used, or (0, 0) if there was none.
    std::optional<TPoint> org;
    for (size_t at = at_; at + 6 <= data_.size();) {
        uint32_t words;
        std::memcpy(&words, data_.data() + at, 4);
        // A bad size just ends the search here; Run meets the same record later and reports it.
        if (words < 3 || words > (data_.size() - at) / 2) break;
        WmfRecord r;
        r.Function = uint16_t(data_[at + 4] | (data_[at + 5] << 8));
        r.Params = data_.subspan(at + 6, size_t(words) * 2 - 6);
        at += size_t(words) * 2;
        // Skipping records of fewer than two words keeps the reads below from throwing, which
        // matters because this runs outside the try block in Run.
        if (r.Function == META_EOF || r.Words() < 2) continue;
        if (r.Function == META_SETWINDOWORG && !org) org = Pt(r, 0);
        if (r.Function == META_SETWINDOWEXT) {
            TPoint o = org.value_or(TPoint{});
            return TRect{o.X, o.Y, o.X + r.S(1), o.Y + r.S(0)};
        }
    }
    return std::nullopt;
}

void Translator::Run() {
    Header();
    // Needs Header to have run, for box_ and at_.
    std::optional<TRect> window = placeable_ ? std::optional<TRect>(box_) : FirstWindow();
    // Nothing in such a file tells its scale, so the usual 96 units an inch are taken.
    if (!placeable_) inch_ = 96;
    // The picture's window, when known, maps onto device units of the same size, so that
    // players and the converter see the same picture whatever the file's own viewport.
    TSize size{1, 1};
    if (window) {
        // At least 1 each way, so the viewport is never empty. The window keeps its sign while the
        // size does not: a window height of -100 becomes a viewport height of 100, and y = -50
        // lands at 50.
        size = {std::max(std::abs(window->Width()), 1), std::max(std::abs(window->Height()), 1)};
        map_ = {MM_ANISOTROPIC,
                {window->Left, window->Top},
                {},
                {window->Width(), window->Height()},
                size};
        // These go ahead of the file's own records and match map_ exactly, so tracking starts from
        // the same state as a player.
        emf_.Value(EMR_SETMAPMODE, map_.mode);
        emf_.Point(EMR_SETWINDOWORGEX, map_.windowOrg);
        emf_.Point(EMR_SETWINDOWEXTEX, {map_.windowExt.cx, map_.windowExt.cy});
        emf_.Point(EMR_SETVIEWPORTORGEX, {0, 0});
        emf_.Point(EMR_SETVIEWPORTEXTEX, {size.cx, size.cy});
    }
    while (at_ < data_.size()) {
        if (data_.size() - at_ < 6) {
            out_.Error = "Metafile ends in the middle of a record";
            break;
        }
        uint32_t words;
        std::memcpy(&words, data_.data() + at_, 4);
        WmfRecord r;
        r.Function = uint16_t(data_[at_ + 4] | (data_[at_ + 5] << 8));
        // Three words are the size and function alone. A smaller size would make the parameter
        // length below wrap around, and 0 would never move on. Halving the rest of the file avoids
        // doubling an unchecked size.
        if (words < 3 || words > (data_.size() - at_) / 2) {
            out_.Error = "Record at offset " + std::to_string(at_) +
                         " has a size that does not fit the file";
            break;
        }
        r.Params = data_.subspan(at_ + 6, size_t(words) * 2 - 6);
        // Moved on before the record is handled, so a throw still continues with the next one.
        at_ += size_t(words) * 2;
        if (r.Function == META_EOF) break;
        try {
            Record(r);
        } catch (const WmfDamaged&) {
            ++out_.Skipped;
        } catch (const EReadError&) {
            ++out_.Skipped;
        }
    }
    // Without a window the picture is what was drawn, where it lands on the device.
    TRect device{0, 0, size.cx, size.cy};
    // The drawn box includes its last points, while Right and Bottom lie outside: points from 0 to
    // 9 give a width of 10.
    if (!window && drawn_)
        device = {drawn_->Left, drawn_->Top, drawn_->Right + 1, drawn_->Bottom + 1};
    // Device units to hundredths of a millimetre: 96 units at 96 an inch are 2540.
    auto mm100 = [&](int32_t v) { return int32_t(std::lround(v * 2540.0 / inch_)); };
    int32_t w = device.Width(), h = device.Height();
    EmfHeader header;
    // EMF bounds include their right and bottom edges, so one is taken off again.
    header.Bounds = {device.Left, device.Top, device.Right - 1, device.Bottom - 1};
    header.Frame = {mm100(device.Left), mm100(device.Top), mm100(device.Right),
                    mm100(device.Bottom)};
    header.Device = {w, h};
    // A picture under half a millimetre would round to 0, so 1 is the least; the micrometres below
    // carry the finer figure.
    header.Millimeters = {std::max(1, int32_t(std::lround(w * 25.4 / inch_))),
                          std::max(1, int32_t(std::lround(h * 25.4 / inch_)))};
    header.Micrometers = {int32_t(std::lround(w * 25400.0 / inch_)),
                          int32_t(std::lround(h * 25400.0 / inch_))};
    // One more than the slots, for handle 0. The limit keeps a full table of 0xFFFF slots from
    // wrapping to 0.
    header.Handles = uint16_t(std::min<size_t>(slots_.size() + 1, 0xFFFF));
    out_.Emf = emf_.Finish(header);
}

}  // namespace

bool IsWmfData(std::span<const uint8_t> data) {
    if (data.size() < 18) return false;
    uint32_t key;
    std::memcpy(&key, data.data(), 4);
    // The ordinary header is looked for behind the placeable one when its key is there, so such
    // data needs 40 bytes in all.
    size_t at = key == WMF_PLACEABLE_KEY ? 22 : 0;
    if (data.size() < at + 18) return false;
    uint16_t type = uint16_t(data[at] | (data[at + 1] << 8));
    uint16_t headerWords = uint16_t(data[at + 2] | (data[at + 3] << 8));
    uint16_t version = uint16_t(data[at + 4] | (data[at + 5] << 8));
    // The version is tested here and not in Header, so this check has to come first, as it does in
    // TranslateWmf.
    return (type == 1 || type == 2) && headerWords == 9 && (version == 0x100 || version == 0x300);
}

// Data without a proper header raises EMetafileError. Damage further on does not: it shows in
// Error and Skipped of the result, next to the part that was translated.
WmfTranslation TranslateWmf(std::span<const uint8_t> wmf) {
    if (!IsWmfData(wmf)) throw EMetafileError("Metafile is not a Windows metafile");
    WmfTranslation out;
    Translator(wmf, out).Run();
    return out;
}

int32_t CodePageOfCharset(uint8_t charset) {
    static constexpr struct {
        uint8_t charset;
        int32_t codePage;
    } kTable[] = {{0, 1252},   {2, 28591},  {77, 10000}, {128, 932},  {129, 949},  {130, 1361},
                  {134, 936},  {136, 950},  {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255},
                  {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},  {238, 1250}, {255, 437}};
    for (const auto& e : kTable)
        if (e.charset == charset) return e.codePage;
    // Character sets not in the table, among them 1, the default set, use the system's ANSI code
    // page.
    return CP_ACP;
}

}  // namespace platform
