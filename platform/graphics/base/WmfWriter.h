#pragma once
// Writing Windows metafiles: records of 16-bit words appended in drawing order, and Finish puts
// the metafile header (after the placeable header, when the picture has a box) in front and
// META_EOF at the end. Every coordinate is a 16-bit word, so callers keep pictures within
// 32767 units a side. Free of Qt.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/graphics/base/Dib.h"
#include "platform/graphics/base/GraphicsTypes.h"

namespace platform {

// The placeable header's picture box, in logical units, and how many of them make an inch.
struct WmfPlaceable {
    TRect Box;
    uint16_t Inch = 1440;
};

class WmfWriter {
public:
    // A record of parameter words followed by bytes, padded to a whole word.
    void Record(uint16_t function, std::span<const uint16_t> words,
                std::span<const uint8_t> bytes = {});
    void SetMapMode(uint16_t mode);
    void SetWindowOrg(TPoint org);
    void SetWindowExt(TSize ext);
    // META_STRETCHDIB: the source rectangle of a device-independent bitmap (its BITMAPINFO and
    // bits) stretched over the destination. Raises EWriteError for coordinates beyond 16 bits.
    void StretchDib(const TRect& dest, const TRect& source, std::span<const uint8_t> info,
                    std::span<const uint8_t> bits, uint32_t rop);

    size_t RecordCount() const { return records_; }
    // The file: the placeable header (checksum filled in) when given, the metafile header with
    // its sizes in words, the records and META_EOF.
    std::vector<uint8_t> Finish(const std::optional<WmfPlaceable>& placeable, uint16_t objects = 0);

private:
    std::vector<uint8_t> body_;
    size_t records_ = 0;
    uint32_t maxRecord_ = 3;  // META_EOF's size
};

// Pixels as a placeable WMF of `size` units at 96 an inch: one record stretches the whole image,
// in 24 bits, over the picture. Raises EWriteError when `size` exceeds 16 bits.
std::vector<uint8_t> WriteWmfImage(const DibImage& image, TSize size);

}  // namespace platform
