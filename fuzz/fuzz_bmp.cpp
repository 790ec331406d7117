// Reads arbitrary bytes as a bitmap file, then turns, saves and draws what was read.
#include <cstddef>
#include <cstdint>

#include "platform/core/Exception.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DibBitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::TMemoryViewStream in({data, size});
    platform::TkwBitmap b;
    try {
        b.LoadFromStream(in);
    } catch (const platform::Exception&) {
        return 0;
    }
    if (b.Empty() || int64_t(b.Width()) * b.Height() > 4 * 1024 * 1024) return 0;
    b.Rotate(90);
    platform::TMemoryStream out;
    b.SaveToStream(out);
    platform::Bitmap target(16, 16);
    b.Draw(target.GetCanvas(), {0, 0, 16, 16});
    return 0;
}
