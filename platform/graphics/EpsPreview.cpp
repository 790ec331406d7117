/*
 * Locates the picture embedded in an EPS file by reading the binary header's fields in order, then
 * decodes it if it is a TIFF. The spans returned borrow the caller's bytes, so those must outlive
 * them.
 */
#include "platform/graphics/EpsPreview.h"

#include "platform/core/ByteCursor.h"
#include "platform/graphics/Clipboard.h"

namespace platform {

namespace {

constexpr uint32_t EpsMagic = 0xC6D3D0C5;
constexpr size_t HeaderSize = 30;

struct TEpsHeader {
    uint32_t PostScriptOffset, PostScriptLength;
    uint32_t WmfOffset, WmfLength;
    uint32_t TiffOffset, TiffLength;
};

[[noreturn]] void Invalid() {
    throw EInvalidGraphic("Image is not valid");
}

std::span<const uint8_t> Section(std::span<const uint8_t> bytes, uint32_t offset, uint32_t length) {
    // Offset is checked first so the subtraction cannot wrap: with 100 bytes and offset 90, length
    // 10 passes and 11 throws.
    if (offset < HeaderSize || offset > bytes.size() || length > bytes.size() - offset) Invalid();
    return bytes.subspan(offset, length);
}

}  // namespace

TEpsPreview FindEpsPreview(std::span<const uint8_t> bytes) {
    ByteCursor in(bytes);
    if (bytes.size() < HeaderSize || in.ReadU32() != EpsMagic) return {};
    TEpsHeader h{};
    // Read only to advance the cursor; the PostScript range is not checked.
    h.PostScriptOffset = in.ReadU32();
    h.PostScriptLength = in.ReadU32();
    h.WmfOffset = in.ReadU32();
    h.WmfLength = in.ReadU32();
    h.TiffOffset = in.ReadU32();
    h.TiffLength = in.ReadU32();
    // A TIFF range outside the file throws, even if a WMF is present.
    if (h.TiffLength > 0)
        return {TEpsPreviewKind::Tiff, Section(bytes, h.TiffOffset, h.TiffLength)};
    if (h.WmfLength > 0) return {TEpsPreviewKind::Wmf, Section(bytes, h.WmfOffset, h.WmfLength)};
    return {};
}

Bitmap ReadEpsTiffPreview(std::span<const uint8_t> bytes) {
    TEpsPreview preview = FindEpsPreview(bytes);
    Bitmap picture;
    if (preview.Kind != TEpsPreviewKind::Tiff ||
        !picture.LoadFromMemory(preview.Bytes.data(), preview.Bytes.size()) || picture.Empty())
        Invalid();
    return picture;
}

}  // namespace platform
