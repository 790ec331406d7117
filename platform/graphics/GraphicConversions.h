#pragma once
// Turning any graphic into bitmaps: whole, reduced for large pictures, or copied; and decoding
// a picture held in memory. Every function returns a new object the caller owns.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/core/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DibBitmap.h"
#include "platform/graphics/Graphic.h"

namespace platform {

// The largest side the reduced copies of large pictures get.
inline constexpr int32_t MaxReducedSide = 4096;

// A 24-bit copy of a bitmap.
std::unique_ptr<Bitmap> CopyBitmapAs24(const Bitmap& source);
// The graphic drawn over a 24-bit bitmap of its size, both sides scaled to 4096 for the larger
// when that is more, and each at least 1.
std::unique_ptr<Bitmap> DrawGraphicToBitmap(TGraphic& graphic);
// The engine's bitmap picture of any graphic; null when the graphic cannot be drawn.
std::unique_ptr<TkwBitmap> CreateBitmapFromGraphic(TGraphic& graphic);
// A copy of the graphic's own kind where it can be copied, else its bitmap picture.
std::unique_ptr<TGraphic> CloneGraphic(TGraphic& graphic);
// The graphic reduced by a factor (4 or 8): each side divided, at least 1, the larger at most
// 4096, drawn with smooth stretching. Null for an empty graphic.
std::unique_ptr<TkwBitmap> CreateScaledBitmap(TGraphic& graphic, int32_t factor);

class Metafile;

// The graphic drawn stretched over the whole of a metafile: its size in hundredths of a
// millimetre, or the graphic's own at 96 pixels an inch when it has none.
void StretchImageToMetafile(TGraphic& graphic, Metafile& target);

// Decodes a picture in memory: by the registered picture format of the extension (without or
// with its dot), else as a raster the image readers know by its content. Null when nothing can
// read it. No file is written.
std::unique_ptr<TGraphic> LoadGraphicFromMemory(std::span<const uint8_t> bytes,
                                                const std::string& ext);
// The same for the whole of a stream.
std::unique_ptr<TGraphic> LoadGraphicFromStream(TStream& stream, const std::string& ext);

}  // namespace platform
