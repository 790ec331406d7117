// The previews of EPS files over arbitrary bytes: the binary header's sections stay inside the
// file, and the TIFF or WMF they point to is read and drawn without a crash.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Clipboard.h"
#include "platform/graphics/EpsPreview.h"
#include "platform/graphics/Metafile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    try {
        platform::TEpsPreview preview = platform::FindEpsPreview(bytes);
        if (preview.Kind == platform::TEpsPreviewKind::None) return 0;
        if (preview.Bytes.data() < data ||
            preview.Bytes.data() + preview.Bytes.size() > data + size)
            std::abort();
        if (preview.Kind == platform::TEpsPreviewKind::Tiff) {
            (void)platform::ReadEpsTiffPreview(bytes);
        } else {
            platform::Metafile metafile;
            metafile.LoadFromBytes(preview.Bytes);
            platform::Bitmap target(32, 32);
            target.GetCanvas().StretchDraw({0, 0, 32, 32}, metafile);
        }
    } catch (const platform::Exception&) {
    }
    return 0;
}
