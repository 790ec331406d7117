/*
 * Holds a picture as a header block and padded rows in a store that several bitmaps may share. The
 * size and format setters check the limits and then call Rebuild, which writes a new header and
 * zeroed rows, so old pixels are lost. Code that writes into the store in place calls MakePrivate
 * first, so the other holders keep their pixels. Drawing turns the needed part into a 32-bit
 * bitmap and stretches that. Loading copies plain uncompressed rows directly and sends other
 * encodings through a decoder and Assign.
 */
#include "platform/graphics/DibBitmap.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Exception.h"
#include "platform/core/StreamErrors.h"
#include "platform/graphics/Canvas.h"

namespace platform {

namespace {

constexpr int32_t kHeaderSize = 40;
constexpr int32_t kFileHeaderSize = 14;

// Low words of the named ternary raster operations; the drawing code looks at the index only.
uint16_t RopLowWord(uint8_t index) {
    switch (index) {
        case 0x00:
            return 0x0042;
        case 0x11:
            return 0x00A6;
        case 0x33:
            return 0x0008;
        case 0x44:
            return 0x0328;
        case 0x55:
            return 0x0009;
        case 0x5A:
            return 0x0049;
        case 0x66:
            return 0x0046;
        case 0x88:
            return 0x00C6;
        case 0xAA:
            return 0x0029;
        case 0xBB:
            return 0x0226;
        case 0xC0:
            return 0x00CA;
        case 0xCC:
            return 0x0020;
        case 0xEE:
            return 0x0086;
        case 0xF0:
            return 0x0021;
        case 0xFB:
            return 0x0A09;
        case 0xFF:
            return 0x0062;
        default:
            // An index not listed gets low word 0; SetROP still keeps the index itself in the
            // code.
            return 0;
    }
}

// These four helpers work byte by byte, low byte first, so the result does not depend on the
// machine's byte order and p needs no alignment.
void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint16_t Get16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Rounded a x b / c, as the system's MulDiv; -1 when c is 0.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    // The product is formed in 64 bits so that it cannot overflow. Half the divisor is added to
    // the magnitude, which rounds halves away from zero: 5 x 1 / 2 gives 3 and -5 x 1 / 2 gives
    // -3.
    int64_t n = int64_t(a) * b;
    int64_t half = std::abs(int64_t(c)) / 2;
    int64_t r = (n >= 0) == (c > 0) ? (std::abs(n) + half) / std::abs(int64_t(c))
                                    : -((std::abs(n) + half) / std::abs(int64_t(c)));
    return int32_t(r);
}

// The leftmost pixel sits in the highest bits of its byte. At 1 bit, pixel 10 is bit 5 of row[1];
// at 4 bits, even pixels are the high half. The caller keeps x inside the row.
uint32_t GetPixelBits(const uint8_t* row, int32_t x, int32_t bpp) {
    switch (bpp) {
        case 1:
            return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case 4:
            return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
        case 8:
            return row[x];
        case 16:
            return Get16(row + 2 * x);
        case 24:
            return uint32_t(row[3 * x]) | (uint32_t(row[3 * x + 1]) << 8) |
                   (uint32_t(row[3 * x + 2]) << 16);
        case 32:
            return Get32(row + 4 * x);
        default:
            return 0;
    }
}

// The counterpart of GetPixelBits. Below 8 bits the byte is read, changed and written back, so the
// neighbouring pixels in it survive. At 1 bit, any nonzero value sets the pixel.
void SetPixelBits(uint8_t* row, int32_t x, int32_t bpp, uint32_t v) {
    switch (bpp) {
        case 1: {
            uint8_t mask = uint8_t(0x80 >> (x & 7));
            row[x >> 3] = uint8_t(v ? row[x >> 3] | mask : row[x >> 3] & ~mask);
            break;
        }
        case 4:
            row[x >> 1] = (x & 1) ? uint8_t((row[x >> 1] & 0xF0) | (v & 0xF))
                                  : uint8_t((row[x >> 1] & 0x0F) | ((v & 0xF) << 4));
            break;
        case 8:
            row[x] = uint8_t(v);
            break;
        case 16:
            Put16(row + 2 * x, uint16_t(v));
            break;
        case 24:
            row[3 * x] = uint8_t(v);
            row[3 * x + 1] = uint8_t(v >> 8);
            row[3 * x + 2] = uint8_t(v >> 16);
            break;
        case 32:
            Put32(row + 4 * x, v);
            break;
        default:
            break;
    }
}

TPixelFormat FormatOfBits(int32_t bits) {
    switch (bits) {
        case 1:
            return pf1bit;
        case 4:
            return pf4bit;
        case 8:
            return pf8bit;
        case 16:
            // 16 bits is taken as five bits per colour, which is how ToBitmap reads both 16-bit
            // formats.
            return pf15bit;
        case 24:
            return pf24bit;
        case 32:
            return pf32bit;
        default:
            return pfDevice;
    }
}

void CheckSize(int32_t w, int32_t h, int32_t bits) {
    if (w < 0 || h < 0 || w > TkwBitmap::MaxSide || h > TkwBitmap::MaxSide)
        throw Exception("Bitmap size out of range");
    // 64 bits are needed here: 65535 x 65535 at 32 bits comes to about 17 thousand million bytes.
    // A bitmap without a pixel format has 0 bits and passes whatever its sides within MaxSide.
    int64_t row = ((int64_t(w) * bits + 31) / 32) * 4;
    if (row * h > TkwBitmap::MaxBytes) throw Exception("Bitmap size out of range");
}

}  // namespace

TkwBitmap::TkwBitmap() : FImg(std::make_shared<TkwBitmapImage>()), FROP(SRCCOPY) {}
TkwBitmap::~TkwBitmap() = default;

int32_t TkwBitmap::BitsPerPixel(TPixelFormat Format) {
    switch (Format) {
        case pf1bit:
            return 1;
        case pf4bit:
            return 4;
        case pf8bit:
            return 8;
        case pf15bit:
        case pf16bit:
            return 16;
        case pf24bit:
            return 24;
        case pf32bit:
            return 32;
        default:
            return 0;
    }
}

bool TkwBitmap::GetEmpty() const {
    // A bitmap may have a size before it has a format; until both are set there is no header block
    // and there are no rows.
    return FWidth == 0 || FHeight == 0 || FPixelFormat == pfDevice;
}

int32_t TkwBitmap::RowSize() const {
    // Rows are padded to a multiple of 4 bytes: 10 pixels at 24 bits are 30 bytes, stored as 32.
    // CheckSize has bounded the width, so 32-bit arithmetic is enough.
    return ((FWidth * BitsPerPixel(FPixelFormat) + 31) / 32) * 4;
}

int32_t TkwBitmap::ColorTableSize() const {
    int32_t bits = BitsPerPixel(FPixelFormat);
    // In bytes, at 4 per entry: 64 for 4-bit pictures, 1024 for 8-bit ones, 0 where pixels hold
    // colours directly.
    return bits <= 8 && bits > 0 ? 4 << bits : 0;
}

void TkwBitmap::SetROP(uint8_t Index) {
    // The index goes into bits 16 to 23, where ROP() reads it back. Index 0xCC gives 0x00CC0020,
    // the value of SRCCOPY.
    FROP = (uint32_t(Index) << 16) | RopLowWord(Index);
}

void TkwBitmap::SetPixelFormat(TPixelFormat Value) {
    if (Value == FPixelFormat) return;
    // Checked before the field changes, so a refused format leaves the bitmap as it was. The
    // pixels are not converted to the new format; Rebuild drops them.
    CheckSize(FWidth, FHeight, BitsPerPixel(Value));
    FPixelFormat = Value;
    Rebuild();
}

void TkwBitmap::SetSize(int32_t AWidth, int32_t AHeight) {
    if (AWidth == FWidth && AHeight == FHeight) return;
    CheckSize(AWidth, AHeight, BitsPerPixel(FPixelFormat));
    FWidth = AWidth;
    FHeight = AHeight;
    Rebuild();
}

void TkwBitmap::Rebuild() {
    // Other holders keep the old store with their pixels. There is no point in copying it as
    // MakePrivate does, since the contents are thrown away next.
    if (FImg.use_count() > 1) FImg = std::make_shared<TkwBitmapImage>();
    FImg->FData.clear();
    FImg->FInfo.clear();
    if (!GetEmpty()) {
        FImg->FInfo.assign(size_t(kHeaderSize + ColorTableSize()), 0);
        uint8_t* h = FImg->FInfo.data();
        Put32(h, kHeaderSize);
        Put32(h + 4, uint32_t(FWidth));
        Put32(h + 8, uint32_t(FHeight));  // positive: rows bottom-up
        Put16(h + 12, 1);
        Put16(h + 14, uint16_t(BitsPerPixel(FPixelFormat)));
        // FData was cleared above, so resize fills every byte with zero, padding included.
        FImg->FData.resize(size_t(RowSize()) * size_t(FHeight));
    }
    Changed();
}

void TkwBitmap::MakePrivate() {
    // Copies header and rows together. A row pointer fetched before this call still points into
    // the old store, which now belongs to the others.
    if (FImg.use_count() > 1) FImg = std::make_shared<TkwBitmapImage>(*FImg);
}

uint8_t* TkwBitmap::GetScanLine(int32_t ARow) {
    if (FImg->FData.empty() || ARow < 0 || ARow >= FHeight) return nullptr;
    MakePrivate();
    // Image row 0 of a 10-row bitmap is stored row 9. MakePrivate has to come first, or the
    // pointer would lead into pixels that other bitmaps share.
    return FImg->FData.data() + size_t(FHeight - 1 - ARow) * size_t(RowSize());
}

uint8_t* TkwBitmap::RowData() {
    if (FImg->FData.empty()) return nullptr;
    MakePrivate();
    return FImg->FData.data();
}

// Unlike RowData this does not split off a private copy, so reading leaves the sharing as it is.
const uint8_t* TkwBitmap::ImageData() const {
    return FImg->FData.empty() ? nullptr : FImg->FData.data();
}

void TkwBitmap::SetColors(const uint8_t* AColors) {
    int32_t n = ColorTableSize();
    if (n == 0 || !AColors || FImg->FInfo.empty()) return;
    MakePrivate();
    // AColors must hold the full table, whatever number of colours the picture uses. The table
    // lies right behind the header, and Rebuild has already made room for it.
    std::memcpy(FImg->FInfo.data() + kHeaderSize, AColors, size_t(n));
    Changed();
}

void TkwBitmap::Assign(const TGraphic* Source) {
    if (const auto* src = dynamic_cast<const TkwBitmap*>(Source)) {
        if (src == this) return;
        // No pixels are copied: both bitmaps now hold one store, and the first to write splits
        // off. The size and format are members outside the store, so they have to be copied along
        // with it.
        FImg = src->FImg;
        SetTransparent(src->Transparent());
        FWidth = src->FWidth;
        FHeight = src->FHeight;
        FROP = src->FROP;
        FPixelFormat = src->FPixelFormat;
        Changed();
        return;
    }
    if (Source && !Source->Empty()) {
        // Any other graphic is drawn into a device bitmap first.
        Bitmap tmp(Source->Width(), Source->Height(), pf32bit);
        // Parts the graphic leaves unpainted come out white.
        tmp.Fill(clWhite);
        const_cast<TGraphic*>(Source)->Draw(tmp.GetCanvas(), {0, 0, tmp.Width(), tmp.Height()});
        Assign(tmp);
        return;
    }
    // A null or empty source that is not a TkwBitmap is left to the base class.
    TGraphic::Assign(Source);
}

void TkwBitmap::Assign(const Bitmap& Source) {
    FImg = std::make_shared<TkwBitmapImage>();
    FPixelFormat = Source.Empty() ? pfDevice : Source.PixelFormat();
    // The old size is cleared so that SetSize sees a change and allocates, even when the source
    // has the same size.
    FWidth = FHeight = 0;
    FROP = SRCCOPY;
    SetSize(Source.Width(), Source.Height());
    // SetSize returns early for a 0 x 0 source, so this call is what reports the change in that
    // case.
    Rebuild();
    if (GetEmpty()) return;
    int32_t bytes = FWidth * BitsPerPixel(FPixelFormat) / 8;
    for (int32_t y = 0; y < FHeight; ++y)
        std::memcpy(GetScanLine(y), Source.ScanLine(y), size_t(bytes));
}

void TkwBitmap::AssignTo(Bitmap& Dest) {
    Dest.SetPixelFormat(FPixelFormat == pf24bit ? pf24bit : pf32bit);
    if (Dest.Empty()) Dest.SetSize(FWidth, FHeight);
    Draw(Dest.GetCanvas(), {0, 0, Dest.Width(), Dest.Height()});
}

// The rectangle must lie inside the bitmap and the rows must exist, as nothing is checked here;
// Draw clamps and tests both before calling.
Bitmap TkwBitmap::ToBitmap(const TRect& s) const {
    Bitmap out(s.Width(), s.Height(), pf32bit);
    int32_t bpp = BitsPerPixel(FPixelFormat);
    const uint8_t* table = FImg->FInfo.data() + kHeaderSize;
    int32_t entries = ColorTableSize() / 4;
    int32_t rowSize = RowSize();
    for (int32_t y = s.Top; y < s.Bottom; ++y) {
        const uint8_t* row = FImg->FData.data() + size_t(FHeight - 1 - y) * size_t(rowSize);
        uint32_t* dst = reinterpret_cast<uint32_t*>(out.ScanLine(y - s.Top));
        for (int32_t x = s.Left; x < s.Right; ++x) {
            uint32_t v = GetPixelBits(row, x, bpp);
            uint32_t argb;
            if (bpp <= 8) {
                // An index beyond the table falls back to entry 0. Entries are stored blue, green,
                // red.
                const uint8_t* e = int32_t(v) < entries ? table + 4 * v : table;
                argb = 0xFF000000u | (uint32_t(e[2]) << 16) | (uint32_t(e[1]) << 8) | e[0];
            } else if (bpp == 16) {
                // Five bits become eight by repeating the top ones below, so the range is filled:
                // 31 gives 255 and 16 gives 132. A plain shift would stop at 248.
                uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                argb = 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) |
                       ((b << 3) | (b >> 2));
            } else {
                // The top byte of a 32-bit pixel is dropped and the result is opaque.
                argb = 0xFF000000u | (v & 0xFFFFFF);
            }
            dst[x - s.Left] = argb;
        }
    }
    return out;
}

void TkwBitmap::Draw(Canvas& ACanvas, const TRect& ARect) {
    if (GetEmpty() || FImg->FData.empty()) return;
    TRect vis = ARect;
    // A metafile records the whole picture; elsewhere the work is limited to what the clip box
    // lets through.
    if (!ACanvas.IsMetafile()) vis = IntersectRects(ARect, ACanvas.ClipBox());
    if (vis.IsEmpty()) return;
    int32_t aw = ARect.Width(), ah = ARect.Height();
    if (aw == 0 || ah == 0) return;
    // With SRCAND, white source pixels leave the destination unchanged, so a white background
    // seems to vanish. The bitmap's own raster operation is not used then.
    uint32_t rop = Transparent() ? SRCAND : FROP;
    // The part of the bitmap behind the visible area, one pixel wider on each side where possible.
    int32_t l = MulDiv(vis.Left - ARect.Left, FWidth, aw);
    if (l > 0) --l;
    int32_t t = MulDiv(vis.Top - ARect.Top, FHeight, ah);
    if (t > 0) --t;
    int32_t r = MulDiv(vis.Right - ARect.Left, FWidth, aw);
    if (r < FWidth) ++r;
    int32_t b = MulDiv(vis.Bottom - ARect.Top, FHeight, ah);
    if (b < FHeight) ++b;
    l = std::clamp(l, 0, FWidth);
    r = std::clamp(r, 0, FWidth);
    t = std::clamp(t, 0, FHeight);
    b = std::clamp(b, 0, FHeight);
    if (r <= l || b <= t) return;
    // The target is worked out again from the widened source, which keeps the scale: columns 24 to
    // 76 above land on 48 to 152.
    TRect dest{ARect.Left + MulDiv(l, aw, FWidth), ARect.Top + MulDiv(t, ah, FHeight),
               ARect.Left + MulDiv(r, aw, FWidth), ARect.Top + MulDiv(b, ah, FHeight)};
    // Device coordinate limits the drawing has always kept to.
    dest.Left = std::max(dest.Left, -12288);
    dest.Top = std::max(dest.Top, -12288);
    if (dest.Right - dest.Left > 32767) dest.Right = dest.Left + 24576;
    if (dest.Bottom - dest.Top > 32767) dest.Bottom = dest.Top + 24576;
    Bitmap part = ToBitmap({l, t, r, b});
    ACanvas.StretchBlt(dest, part, {0, 0, r - l, b - t}, rop);
}

void TkwBitmap::SaveToStream(TStream& AStream) {
    uint8_t fh[kFileHeaderSize] = {};
    // An empty bitmap is written as the file header alone, with size and offset both 14. With an
    // 8-bit format the rows start at 14 + 40 + 1024 = 1078.
    uint32_t headerBlock = GetEmpty() ? 0 : uint32_t(FImg->FInfo.size());
    uint32_t offset = kFileHeaderSize + headerBlock;
    Put16(fh, 0x4D42);
    Put32(fh + 2, uint32_t(FImg->FData.size()) + offset);
    Put32(fh + 10, offset);
    AStream.WriteBuffer(fh, kFileHeaderSize);
    if (headerBlock) AStream.WriteBuffer(FImg->FInfo.data(), headerBlock);
    if (!FImg->FData.empty()) AStream.WriteBuffer(FImg->FData.data(), int64_t(FImg->FData.size()));
}

void TkwBitmap::LoadFromStream(TStream& AStream) {
    // Everything from the current position to the end counts as this bitmap, so the stream must
    // not carry other data behind it. The extra megabyte in the limit leaves room for headers and
    // the colour table.
    int64_t size = AStream.Size() - AStream.Position();
    if (size < kFileHeaderSize + kHeaderSize || size > MaxBytes + (1 << 20))
        throw Exception("Bitmap image is not valid");
    std::vector<uint8_t> data(static_cast<size_t>(size));
    AStream.ReadBuffer(data.data(), size);
    const uint8_t* h = data.data() + kFileHeaderSize;
    uint32_t headerSize = Get32(h);
    int32_t w = int32_t(Get32(h + 4)), hgt = int32_t(Get32(h + 8));
    uint16_t bits = Get16(h + 14);
    uint32_t compression = Get32(h + 16);
    uint32_t used = Get32(h + 32);
    uint32_t offset = Get32(data.data() + 10);
    TPixelFormat format = FormatOfBits(bits);
    bool topDown = hgt < 0;
    // INT32_MIN is refused because it has no positive counterpart, and a negative height is
    // negated below. The size test above already ensured that all the header fields read here lie
    // within the data.
    if (Get16(data.data()) != 0x4D42 || headerSize < kHeaderSize || w <= 0 || hgt == 0 ||
        hgt == INT32_MIN)
        throw Exception("Bitmap image is not valid");
    if (compression != 0 || format == pfDevice) {
        Bitmap decoded;
        if (compression == BI_JPEG || compression == BI_PNG) {
            // Embedded pictures go through the platform's decoders.
            if (!decoded.LoadFromMemory(data.data(), data.size()) || decoded.Empty())
                throw Exception("Bitmap image is not valid");
        } else {
            // Without this test the span lengths below could wrap around or run past the data.
            if (int64_t(offset) < kFileHeaderSize + int64_t(headerSize) || offset > size)
                throw Exception("Bitmap image is not valid");
            std::span<const uint8_t> info(data.data() + kFileHeaderSize, offset - kFileHeaderSize);
            std::span<const uint8_t> bits(data.data() + offset, size_t(size) - offset);
            try {
                // A decoder's read error is turned into the same exception as the other refusals,
                // so callers see one kind of failure for a bad image.
                decoded = DibToBitmap(DecodeDib(info, bits));
            } catch (const EReadError&) {
                throw Exception("Bitmap image is not valid");
            }
        }
        Assign(decoded);
        return;
    }
    if (topDown) hgt = -hgt;
    CheckSize(w, hgt, bits);
    int64_t rowSize = ((int64_t(w) * bits + 31) / 32) * 4;
    // A count of 0, or one too large for the bit depth, means the full table. An 8-bit file with
    // 16 colours fills 16 entries, and the other 240 stay zero from Rebuild.
    int32_t entries =
        bits <= 8 ? (used > 0 && used <= (1u << bits) ? int32_t(used) : 1 << bits) : 0;
    int64_t tableAt = kFileHeaderSize + int64_t(headerSize);
    // Tested before any member changes, so a truncated file leaves the old picture in place. The
    // sums are done in 64 bits to keep large offsets from wrapping.
    if (tableAt + 4 * int64_t(entries) > size || int64_t(offset) + rowSize * hgt > size)
        throw Exception("Bitmap image is not valid");
    FImg = std::make_shared<TkwBitmapImage>();
    FPixelFormat = format;
    FWidth = w;
    FHeight = hgt;
    FROP = SRCCOPY;
    // The members were set directly, so Rebuild has to write the header and size the rows before
    // the copies below.
    Rebuild();
    if (entries)
        std::memcpy(FImg->FInfo.data() + kHeaderSize, data.data() + tableAt, size_t(4 * entries));
    for (int32_t y = 0; y < hgt; ++y) {
        // Rows are stored bottom-up, so a top-down file is read backwards: with height 3, stored
        // row 0 comes from file row 2.
        const uint8_t* src =
            data.data() + offset + size_t(topDown ? hgt - 1 - y : y) * size_t(rowSize);
        std::memcpy(FImg->FData.data() + size_t(y) * size_t(rowSize), src, size_t(rowSize));
    }
    Changed();
}

// The image's pixels are packed top row first without padding, so they are copied row by row to
// wherever the bitmap keeps each one.
Bitmap DibToBitmap(const DibImage& image) {
    Bitmap out(image.Width, image.Height, pf32bit);
    if (image.HasAlpha) out.SetHasAlpha(true);
    for (int32_t y = 0; y < image.Height; ++y)
        std::memcpy(out.ScanLine(y), image.Pixels.data() + size_t(y) * size_t(image.Width),
                    size_t(image.Width) * 4);
    return out;
}

DibImage BitmapToDib(const Bitmap& bitmap) {
    DibImage img;
    img.Width = bitmap.Width();
    img.Height = bitmap.Height();
    img.HasAlpha = bitmap.HasAlpha();
    img.Pixels.reserve(size_t(img.Width) * size_t(img.Height));
    // Reading through PixelARGB gives 32-bit values whatever format the bitmap has.
    for (int32_t y = 0; y < img.Height; ++y)
        for (int32_t x = 0; x < img.Width; ++x) img.Pixels.push_back(bitmap.PixelARGB(x, y));
    return img;
}

void TkwBitmap::LoadFromClipboardFormat() {
    throw Exception("Not implemented");
}
void TkwBitmap::SaveToClipboardFormat() {
    throw Exception("Not implemented");
}

// An angle between quarters is cut towards zero: 135 turns once, -45 not at all, and 450 equals
// 90. The rotated rows are built in a separate block, then swapped in and the header patched.
void TkwBitmap::Rotate(int32_t AAngle) {
    // Negative angles turn the other way: -90 is three quarters.
    int32_t turns = ((AAngle / 90) % 4 + 4) % 4;
    if (GetEmpty() || turns == 0 || FImg->FData.empty()) return;
    MakePrivate();
    int32_t bpp = BitsPerPixel(FPixelFormat);
    int32_t ow = FWidth, oh = FHeight, oldRow = RowSize();
    int32_t nw = turns == 2 ? ow : oh, nh = turns == 2 ? oh : ow;
    int32_t newRow = ((nw * bpp + 31) / 32) * 4;
    std::vector<uint8_t> out(size_t(newRow) * size_t(nh), 0);
    // This pointer is used for the whole loop, so an OnRotate handler, called before each new row,
    // must not change this bitmap's pixels, size or format.
    const uint8_t* old = FImg->FData.data();
    auto oldStored = [&](int32_t s) { return old + size_t(s) * size_t(oldRow); };
    for (int32_t r = 0; r < nh; ++r) {
        if (OnRotate) OnRotate(this);
        uint8_t* row = out.data() + size_t(r) * size_t(newRow);
        for (int32_t i = 0; i < nw; ++i) {
            // A half turn reads both rows and columns backwards. In a 3 x 2 picture turned once
            // clockwise, new stored row 0 takes old column 2, the right edge, which ends up at the
            // bottom.
            uint32_t v;
            if (turns == 1)  // clockwise: new row r is old column width-1-r, from the bottom row up
                v = GetPixelBits(oldStored(i), ow - 1 - r, bpp);
            else if (turns == 3)  // counter-clockwise: old column r, from the top row down
                v = GetPixelBits(oldStored(oh - 1 - i), r, bpp);
            else
                v = GetPixelBits(oldStored(oh - 1 - r), ow - 1 - i, bpp);
            SetPixelBits(row, i, bpp, v);
        }
    }
    FImg->FData = std::move(out);
    FWidth = nw;
    FHeight = nh;
    // Width and height are patched in place because Rebuild would drop the rotated pixels. Bit
    // depth and colour table do not change.
    Put32(FImg->FInfo.data() + 4, uint32_t(nw));
    Put32(FImg->FInfo.data() + 8, uint32_t(nh));
    Changed();
}

}  // namespace platform
