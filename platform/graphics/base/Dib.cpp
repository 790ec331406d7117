/*
 * Converts between stored bitmaps and plain 32-bit pixels. ReadDibHeader reduces the header forms
 * to one DibHeader with masks and colour table located; DecodeDib builds on it, checks size and
 * data length, then sends run-length data through DecodeRle and the rest through a per-pixel loop.
 * Bad input ends in Refuse, which throws, but run-length data that breaks off gives a partly
 * filled picture. The Encode functions go the other way and write bottom-up rows. Fields are
 * copied in the machine's own byte order, so a little-endian host is expected.
 */
#include "platform/graphics/base/Dib.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/core/StreamErrors.h"

namespace platform {

namespace {

// memcpy because a field may lie at any alignment. Nothing is checked here: the caller must know
// that four bytes are there.
uint32_t Get32(std::span<const uint8_t> d, size_t at) {
    uint32_t v;
    std::memcpy(&v, d.data() + at, 4);
    return v;
}
uint16_t Get16(std::span<const uint8_t> d, size_t at) {
    return uint16_t(d[at] | (d[at + 1] << 8));
}

[[noreturn]] void Refuse(const char* why) {
    throw EReadError(std::string("Bitmap image is not valid: ") + why);
}

uint32_t Argb(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

// A colour channel by its mask, widened to 8 bits by repeating its bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    // A mask of 0 means the channel is absent, and Of then gives 0. For the test the mask is moved
    // down to bit 0: 0x1F + 1 = 0x20 shares no bit with 0x1F, while 0x5 + 1 = 0x6 shares one with
    // 0x5 and is refused.
    explicit Channel(uint32_t m) : mask(m) {
        if (!m) return;
        shift = std::countr_zero(m);
        bits = std::popcount(m);
        if (((m >> shift) & ((m >> shift) + 1)) != 0) Refuse("a colour mask is not contiguous");
    }
    uint8_t Of(uint32_t pixel) const {
        if (!mask) return 0;
        // Five bits 10110 (22) are repeated to 1011010110, whose top eight, 10110101, give 181; so
        // 0 stays 0 and 31 becomes 255. Channels wider than eight bits keep their top eight.
        uint32_t v = (pixel & mask) >> shift;
        if (bits >= 8) return uint8_t(v >> (bits - 8));
        uint32_t r = 0;
        int filled = 0;
        while (filled < 8) {
            r = (r << bits) | v;
            filled += bits;
        }
        return uint8_t(r >> (filled - 8));
    }
};

uint8_t Unpremultiply(uint8_t c, uint8_t a) {
    if (a == 0) return 0;
    // Rounds to nearest: colour 64 at alpha 128 gives 16384 / 128 = 128. The limit catches colours
    // greater than their alpha, which would exceed 255.
    return uint8_t(std::min(255u, (uint32_t(c) * 255 + a / 2) / a));
}

// Run-length encoded pixels into palette indexes, rows in file order. Runs past the right edge
// or the last row are cut off; data that ends early leaves the rest at index 0.
std::vector<uint8_t> DecodeRle(std::span<const uint8_t> d, const DibHeader& h) {
    size_t w = size_t(h.Width), rows = size_t(h.Height);
    std::vector<uint8_t> idx(w * rows, 0);
    bool four = h.Compression == BI_RLE4;
    size_t x = 0, y = 0, i = 0, n = d.size();
    // x moves on even when the pixel is dropped, so a run past the right edge does not spill into
    // the next row.
    auto put = [&](uint8_t v) {
        if (x < w && y < rows) idx[y * w + x] = v;
        ++x;
    };
    while (i + 1 < n && y < rows) {
        uint8_t count = d[i], value = d[i + 1];
        i += 2;
        if (count > 0) {
            // With four bits the two halves of the byte alternate, high first: count 5 and value
            // 0x12 give 1, 2, 1, 2, 1.
            for (uint32_t k = 0; k < count; ++k)
                put(four ? uint8_t((k & 1) ? value & 0xF : value >> 4) : value);
            continue;
        }
        switch (value) {
            case 0:  // end of line
                x = 0;
                ++y;
                break;
            case 1:  // end of bitmap
                return idx;
            case 2:  // delta
                if (i + 1 >= n) return idx;
                // Pixels jumped over keep index 0. A jump below the last row ends the loop.
                x += d[i];
                y += d[i + 1];
                i += 2;
                break;
            default: {  // absolute run, padded to a whole word
                // Here value is a pixel count: 5 four-bit pixels take 3 bytes, and i then moves by
                // 4 to skip the padding.
                size_t bytes = four ? (value + 1) / 2 : value;
                if (i + bytes > n) return idx;
                for (uint32_t k = 0; k < value; ++k)
                    put(four ? uint8_t((k & 1) ? d[i + k / 2] & 0xF : d[i + k / 2] >> 4)
                             : d[i + k]);
                i += (bytes + 1) & ~size_t(1);
                break;
            }
        }
    }
    return idx;
}

std::vector<uint32_t> ColorTable(std::span<const uint8_t> info, const DibHeader& h,
                                 std::span<const uint32_t> palette) {
    std::vector<uint32_t> table(h.TableEntries, Argb(0, 0, 0));
    for (uint32_t i = 0; i < h.TableEntries; ++i) {
        size_t at = h.TableOffset + size_t(i) * h.EntrySize;
        if (h.EntrySize == 2) {
            uint16_t k = Get16(info, at);
            // COLORREF keeps red in the lowest byte, the reverse of the result's order, so the
            // channels are taken apart. An index beyond the palette gives black.
            uint32_t c = k < palette.size() ? palette[k] : 0;
            table[i] = Argb(uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16));
        } else {
            table[i] = Argb(info[at + 2], info[at + 1], info[at]);
        }
    }
    return table;
}

}  // namespace

DibHeader ReadDibHeader(std::span<const uint8_t> info, uint32_t usage) {
    if (info.size() < 12) Refuse("the header is cut short");
    DibHeader h;
    h.HeaderSize = Get32(info, 0);
    uint32_t used = 0;
    if (h.HeaderSize == 12) {
        h.Width = Get16(info, 4);
        h.Height = Get16(info, 6);
        h.BitCount = Get16(info, 10);
        h.EntrySize = 3;
    } else if (h.HeaderSize >= 40 && h.HeaderSize <= info.size()) {
        h.Width = int32_t(Get32(info, 4));
        int32_t height = int32_t(Get32(info, 8));
        // This value has no positive counterpart in 32 bits, so negating it below would overflow.
        if (height == INT32_MIN) Refuse("the height is out of range");
        h.TopDown = height < 0;
        h.Height = height < 0 ? -height : height;
        h.BitCount = Get16(info, 14);
        h.Compression = Get32(info, 16);
        h.ImageSize = Get32(info, 20);
        used = Get32(info, 32);
    } else {
        Refuse("the header size is unknown");
    }
    if (h.HeaderSize > info.size()) Refuse("the header is cut short");
    if (h.Width <= 0 || h.Height <= 0) Refuse("the size is empty or negative");
    size_t tableAt = h.HeaderSize;
    switch (h.Compression) {
        case BI_RGB:
            if (h.BitCount != 1 && h.BitCount != 4 && h.BitCount != 8 && h.BitCount != 16 &&
                h.BitCount != 24 && h.BitCount != 32)
                Refuse("the bit count is not supported");
            if (h.BitCount == 16) {
                h.RedMask = 0x7C00;
                h.GreenMask = 0x03E0;
                h.BlueMask = 0x001F;
            } else if (h.BitCount == 32) {
                h.RedMask = 0xFF0000;
                h.GreenMask = 0xFF00;
                h.BlueMask = 0xFF;
            }
            break;
        case BI_RLE8:
        case BI_RLE4:
            if (h.BitCount != (h.Compression == BI_RLE8 ? 8 : 4))
                Refuse("the bit count does not match the compression");
            break;
        case BI_BITFIELDS:
        case BI_ALPHABITFIELDS: {
            if (h.BitCount != 16 && h.BitCount != 32)
                Refuse("bit fields need 16 or 32 bits per pixel");
            size_t masks = h.Compression == BI_ALPHABITFIELDS ? 4 : 3;
            // Headers of 52 bytes or more hold the masks inside, at offset 40; a shorter one is
            // followed by them, which pushes the colour table back by 12 or 16 bytes.
            size_t at = h.HeaderSize >= 52 ? 40 : h.HeaderSize;
            if (at + 4 * masks > info.size()) Refuse("the colour masks are cut short");
            h.RedMask = Get32(info, at);
            h.GreenMask = Get32(info, at + 4);
            h.BlueMask = Get32(info, at + 8);
            if (masks == 4 || h.HeaderSize >= 56) h.AlphaMask = Get32(info, at + 12);
            if (h.HeaderSize < 52) tableAt += 4 * masks;
            break;
        }
        case BI_JPEG:
        case BI_PNG:
            break;
        default:
            Refuse("the compression is unknown");
    }
    if (usage == 1) h.EntrySize = 2;
    h.TableOffset = tableAt;
    if (h.BitCount <= 8 && h.Compression != BI_JPEG && h.Compression != BI_PNG) {
        // A used count of 0 stands for the full table, 256 entries at 8 bits. The check divides
        // the room left instead of multiplying the count, which could overflow 32 bits.
        h.TableEntries = used ? used : 1u << h.BitCount;
        if (h.TableEntries > (info.size() - tableAt) / h.EntrySize)
            Refuse("the colour table runs past its data");
    } else {
        // These pixels do not go through the table, but its length still counts towards InfoSize,
        // so that packed bits are looked for after it.
        h.TableEntries = used;
    }
    h.InfoSize = tableAt + size_t(h.TableEntries) * h.EntrySize;
    return h;
}

DibImage DecodeDib(std::span<const uint8_t> info, std::span<const uint8_t> bits, uint32_t usage,
                   std::span<const uint32_t> palette, bool fourthByteIsAlpha) {
    DibHeader h = ReadDibHeader(info, usage);
    if (h.Compression == BI_JPEG || h.Compression == BI_PNG)
        Refuse("embedded JPEG and PNG pictures are decoded elsewhere");
    int64_t pixels = int64_t(h.Width) * h.Height;
    if (pixels > MaxDibPixels) Refuse("it is too large");
    bool rle = h.Compression == BI_RLE8 || h.Compression == BI_RLE4;
    // Run-length data cannot blow up beyond all proportion to what it is made of.
    if (rle && pixels > std::max<int64_t>(int64_t(1) << 20, int64_t(bits.size()) * 1024))
        Refuse("its run-length data is too short for its size");
    // Checked before anything is allocated for the pixels.
    int64_t stride = h.Stride();
    // The last row may lack its padding: 3 pixels at 24 bits have a stride of 12 but need just 9
    // bytes there.
    int64_t lastRow = (int64_t(h.Width) * h.BitCount + 7) / 8;
    if (!rle && stride * (h.Height - 1) + lastRow > int64_t(bits.size()))
        Refuse("its bits are shorter than its rows");
    DibImage img;
    img.Width = h.Width;
    img.Height = h.Height;
    img.Pixels.resize(size_t(pixels));
    // Maps a row of the file to its row in the top-down result: of 3 bottom-up rows, file row 0
    // lands in row 2.
    auto rowOf = [&](int32_t fileRow) { return h.TopDown ? fileRow : h.Height - 1 - fileRow; };
    std::vector<uint32_t> table;
    if (h.BitCount <= 8) table = ColorTable(info, h, palette);
    // A pixel may name an entry beyond a short table; it becomes black instead of reading past the
    // end.
    auto lookup = [&](uint32_t i) { return i < table.size() ? table[i] : Argb(0, 0, 0); };

    if (rle) {
        std::vector<uint8_t> idx = DecodeRle(bits, h);
        for (int32_t y = 0; y < h.Height; ++y) {
            uint32_t* out = img.Pixels.data() + size_t(rowOf(y)) * size_t(h.Width);
            const uint8_t* in = idx.data() + size_t(y) * size_t(h.Width);
            for (int32_t x = 0; x < h.Width; ++x) out[x] = lookup(in[x]);
        }
        return img;
    }

    Channel red(h.RedMask), green(h.GreenMask), blue(h.BlueMask), alpha(h.AlphaMask);
    bool premultiplied = fourthByteIsAlpha && h.BitCount == 32;
    // BI_RGB declares no alpha mask, so the top byte is taken; a mask declared by bit fields is
    // kept.
    if (premultiplied && !alpha.mask && h.Compression == BI_RGB) alpha = Channel(0xFF000000);
    img.HasAlpha = alpha.mask != 0;
    for (int32_t y = 0; y < h.Height; ++y) {
        const uint8_t* row = bits.data() + size_t(stride) * size_t(y);
        uint32_t* out = img.Pixels.data() + size_t(rowOf(y)) * size_t(h.Width);
        for (int32_t x = 0; x < h.Width; ++x) {
            switch (h.BitCount) {
                case 1:
                    // The leftmost pixel is the highest bit: pixel 10 is bit 5 of byte 1.
                    out[x] = lookup((row[x >> 3] >> (7 - (x & 7))) & 1);
                    break;
                case 4:
                    out[x] = lookup((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF);
                    break;
                case 8:
                    out[x] = lookup(row[x]);
                    break;
                case 24:
                    out[x] = Argb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                    break;
                default: {
                    uint32_t v = h.BitCount == 16 ? uint32_t(row[2 * x] | (row[2 * x + 1] << 8))
                                                  : Get32({row, size_t(4 * h.Width)}, 4 * x);
                    // Alpha comes first, widened to 8 bits, as the colours are divided by it
                    // below.
                    uint8_t a = alpha.mask ? alpha.Of(v) : 255;
                    uint8_t r = red.Of(v), g = green.Of(v), b = blue.Of(v);
                    if (premultiplied) {
                        r = Unpremultiply(r, a);
                        g = Unpremultiply(g, a);
                        b = Unpremultiply(b, a);
                    }
                    out[x] = Argb(r, g, b, a);
                    break;
                }
            }
        }
    }
    return img;
}

DibParts SplitPackedDib(std::span<const uint8_t> packed, uint32_t usage) {
    DibHeader h = ReadDibHeader(packed, usage);
    // ReadDibHeader checks the table's length only up to 8 bits per pixel; for deeper pixels this
    // test keeps the split in range. Both parts are views, so the packed bytes must outlive them.
    if (h.InfoSize > packed.size()) Refuse("the colour table runs past its data");
    return {packed.first(h.InfoSize), packed.subspan(h.InfoSize)};
}

std::vector<uint8_t> EncodeDibInfo(int32_t width, int32_t height, uint16_t bitCount) {
    // Fields not set below stay zero, which means BI_RGB and no colour table at 24 or 32 bits. The
    // height is written as given, and a positive one means bottom-up rows, as EncodeDibBits lays
    // them out.
    std::vector<uint8_t> out(40, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
    put32(0, 40);
    put32(4, uint32_t(width));
    put32(8, uint32_t(height));
    out[12] = 1;
    out[14] = uint8_t(bitCount);
    // 10 by 5 pixels at 24 bits: 240 bits round up to 32 bytes a row, 160 in all.
    put32(20, uint32_t(((int64_t(width) * bitCount + 31) / 32) * 4 * height));
    return out;
}

std::vector<uint8_t> EncodeDibBits(const DibImage& img, uint16_t bitCount, bool premultiply) {
    size_t stride = size_t(((int64_t(img.Width) * bitCount + 31) / 32) * 4);
    std::vector<uint8_t> out(stride * size_t(img.Height), 0);
    for (int32_t y = 0; y < img.Height; ++y) {
        uint8_t* row = out.data() + stride * size_t(img.Height - 1 - y);
        for (int32_t x = 0; x < img.Width; ++x) {
            uint32_t c = img.At(x, y);
            uint8_t a = uint8_t(c >> 24), r = uint8_t(c >> 16), g = uint8_t(c >> 8), b = uint8_t(c);
            if (premultiply) {
                // Adding 127 rounds to nearest: 150 at alpha 100 is 58.8 and gives 59.
                r = uint8_t((r * a + 127) / 255);
                g = uint8_t((g * a + 127) / 255);
                b = uint8_t((b * a + 127) / 255);
            }
            // Counts whole bytes per pixel, so bitCount has to be 24 or 32.
            uint8_t* p = row + size_t(x) * (bitCount / 8);
            p[0] = b;
            p[1] = g;
            p[2] = r;
            if (bitCount == 32) p[3] = premultiply ? a : 0;
        }
    }
    return out;
}

std::vector<uint8_t> EncodeCoreBitmapFile(const DibImage& image) {
    // The core header keeps each side in 16 bits.
    if (image.Width <= 0 || image.Height <= 0 || image.Width > 0xFFFF || image.Height > 0xFFFF)
        throw EReadError("Bitmap too large for a core header");
    const std::vector<uint8_t> bits = EncodeDibBits(image, 24, false);
    constexpr uint32_t offset = 14 + 12;
    std::vector<uint8_t> out(offset + bits.size());
    // Copies the low bytes of v. Each side gets two, which is why larger sides are refused above.
    auto put = [&](size_t at, uint32_t v, size_t size) { std::memcpy(out.data() + at, &v, size); };
    out[0] = 'B';
    out[1] = 'M';
    put(2, uint32_t(offset + bits.size()), 4);
    put(10, offset, 4);
    put(14, 12, 4);
    put(18, uint32_t(image.Width), 2);
    put(20, uint32_t(image.Height), 2);
    put(22, 1, 2);
    put(24, 24, 2);
    std::copy(bits.begin(), bits.end(), out.begin() + offset);
    return out;
}

}  // namespace platform
