#pragma once
// The preview an EPS file carries for programs that cannot run PostScript: its binary header
// points to a TIFF or a WMF picture beside the PostScript.
#include <cstdint>
#include <span>

#include "platform/graphics/Bitmap.h"

namespace platform {

enum class TEpsPreviewKind : uint8_t { None, Tiff, Wmf };

struct TEpsPreview {
    TEpsPreviewKind Kind = TEpsPreviewKind::None;
    std::span<const uint8_t> Bytes;  // within the file's bytes
};

// The TIFF preview when there is one, else the WMF preview; Kind None for PostScript without
// a binary header or a header without previews. Raises EInvalidGraphic "Image is not valid"
// when the header points outside the file.
TEpsPreview FindEpsPreview(std::span<const uint8_t> bytes);

// The TIFF preview as a bitmap; raises EInvalidGraphic when the file has none or it cannot be
// read.
Bitmap ReadEpsTiffPreview(std::span<const uint8_t> bytes);

}  // namespace platform
