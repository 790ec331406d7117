/*
 * Builds a Windows metafile in memory as little-endian 16-bit words. The drawing methods turn
 * their arguments into parameter words and pass them to Record, which appends to one shared body
 * and tracks the longest record. Finish then wraps a copy of that body in headers whose sizes
 * depend on it, so it comes after the last record. WriteWmfImage runs the whole sequence for a
 * single picture.
 */
#include "platform/graphics/base/WmfWriter.h"

#include <algorithm>
#include <climits>

#include "platform/core/StreamErrors.h"
#include "platform/graphics/base/EmfRecords.h"
#include "platform/graphics/base/WmfTranslator.h"

namespace platform {

namespace {

constexpr uint16_t kSetMapMode = 0x0103, kSetWindowOrg = 0x020B, kSetWindowExt = 0x020C,
                   kStretchDib = 0x0F43;
constexpr uint32_t SRCCOPY_ROP = 0x00CC0020;
// Bytes of the metafile header: nine words.
constexpr uint16_t kHeaderWords = 9;

// Keeps the two's complement bits of a signed coordinate, so -1 becomes 0xFFFF; 32768 throws
// instead of wrapping to a negative.
uint16_t Word16(int32_t v) {
    if (v < SHRT_MIN || v > SHRT_MAX)
        throw EWriteError("A coordinate does not fit a Windows metafile record");
    return uint16_t(int16_t(v));
}

void PutWord(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void PutLong(std::vector<uint8_t>& out, uint32_t v) {
    PutWord(out, uint16_t(v));
    PutWord(out, uint16_t(v >> 16));
}

}  // namespace

void WmfWriter::Record(uint16_t function, std::span<const uint16_t> words,
                       std::span<const uint8_t> bytes) {
    // Size in words: its own two, the function and the parameters.
    const uint64_t size = 3 + words.size() + (bytes.size() + 1) / 2;
    // Checked before the first append, so a refused record leaves the body as it was.
    if (size > UINT32_MAX) throw EWriteError("A record is too large for a Windows metafile");
    PutLong(body_, uint32_t(size));
    PutWord(body_, function);
    for (uint16_t w : words) PutWord(body_, w);
    body_.insert(body_.end(), bytes.begin(), bytes.end());
    // The size above rounds up, so the padding must match it: 5 bytes count as 3 words and need a
    // sixth byte, or the next record would start off its boundary.
    if (bytes.size() % 2) body_.push_back(0);
    maxRecord_ = std::max(maxRecord_, uint32_t(size));
    ++records_;
}

void WmfWriter::SetMapMode(uint16_t mode) {
    const uint16_t w[] = {mode};
    Record(kSetMapMode, w);
}

// Points and extents go y first.
void WmfWriter::SetWindowOrg(TPoint org) {
    const uint16_t w[] = {Word16(org.Y), Word16(org.X)};
    Record(kSetWindowOrg, w);
}

void WmfWriter::SetWindowExt(TSize ext) {
    const uint16_t w[] = {Word16(ext.cy), Word16(ext.cx)};
    Record(kSetWindowExt, w);
}

void WmfWriter::StretchDib(const TRect& dest, const TRect& source, std::span<const uint8_t> info,
                           std::span<const uint8_t> bits, uint32_t rop) {
    // Parameters run in the reverse of the usual call order, height before width and y before x,
    // with the low word of the 32-bit rop first. These 11 words plus 3 of record header put the
    // DIB at word 14.
    const uint16_t w[] = {uint16_t(rop),           uint16_t(rop >> 16),    uint16_t(DIB_RGB_COLORS),
                          Word16(source.Height()), Word16(source.Width()), Word16(source.Top),
                          Word16(source.Left),     Word16(dest.Height()),  Word16(dest.Width()),
                          Word16(dest.Top),        Word16(dest.Left)};
    std::vector<uint8_t> packed(info.begin(), info.end());
    packed.insert(packed.end(), bits.begin(), bits.end());
    Record(kStretchDib, w, packed);
}

std::vector<uint8_t> WmfWriter::Finish(const std::optional<WmfPlaceable>& placeable,
                                       uint16_t objects) {
    std::vector<uint8_t> out;
    if (placeable) {
        const TRect& b = placeable->Box;
        const uint16_t head[] = {uint16_t(WMF_PLACEABLE_KEY),
                                 uint16_t(WMF_PLACEABLE_KEY >> 16),
                                 0,
                                 Word16(b.Left),
                                 Word16(b.Top),
                                 Word16(b.Right),
                                 Word16(b.Bottom),
                                 placeable->Inch,
                                 0,
                                 0};
        uint16_t checksum = 0;
        for (uint16_t w : head) {
            PutWord(out, w);
            // XOR of the ten words before it, which is why the checksum itself is written after
            // the loop.
            checksum ^= w;
        }
        PutWord(out, checksum);
    }
    // Counted in words without the placeable header. Records are padded, so the halving is exact:
    // a body of 28 bytes gives 9 + 14 + 3 = 26.
    const uint64_t total = kHeaderWords + body_.size() / 2 + 3;
    if (total > UINT32_MAX) throw EWriteError("The picture is too large for a Windows metafile");
    PutWord(out, 1);  // a memory metafile, as files keep them
    PutWord(out, kHeaderWords);
    PutWord(out, 0x0300);
    PutLong(out, uint32_t(total));
    PutWord(out, objects);
    PutLong(out, maxRecord_);
    PutWord(out, 0);
    out.insert(out.end(), body_.begin(), body_.end());
    PutLong(out, 3);  // META_EOF
    PutWord(out, 0);
    return out;
}

std::vector<uint8_t> WriteWmfImage(const DibImage& image, TSize size) {
    WmfWriter wmf;
    const TRect box{0, 0, size.cx, size.cy};
    // Comes before the window extent, which GDI ignores in the fixed-scale mapping modes.
    wmf.SetMapMode(uint16_t(MM_ANISOTROPIC));
    wmf.SetWindowOrg({0, 0});
    wmf.SetWindowExt(size);
    // An empty image still yields a complete metafile, holding just the three mapping records.
    if (image.Width > 0 && image.Height > 0)
        wmf.StretchDib(box, {0, 0, image.Width, image.Height},
                       EncodeDibInfo(image.Width, image.Height, 24),
                       EncodeDibBits(image, 24, false), SRCCOPY_ROP);
    return wmf.Finish(WmfPlaceable{box, 96});
}

}  // namespace platform
