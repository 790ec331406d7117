#pragma once
// Pixel formats by bit count, and the sizes of rasters: fitting a side to a maximum and
// splitting a large image into tiles the bitmap classes can hold.
#include <cstdint>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DibBitmap.h"
#include "platform/graphics/Graphic.h"

namespace platform {

// A tile's pixel bytes stay within this budget (7 MiB).
inline constexpr int64_t TileByteBudget = 7340032;

// 1, 4, 8, 15, 16, 24 and 32 bits; anything else is pfCustom.
TPixelFormat BitCountToPixelFormat(int32_t bits);
// The bits a pixel of the format takes in a tile: pfDevice counts as 24, pfCustom as 0.
int32_t TileBitsPerPixel(TPixelFormat format);
// The format of the engine's bitmap picture; pfCustom for any other graphic.
TPixelFormat GetGraphicPixelFormat(const TGraphic* graphic);

// A PNG picture's transparent colour, with transparent set to whether it has one; for any other
// graphic the default, with transparent left as it was.
TColor GetPngTransparentColor(const TGraphic* graphic, bool& transparent, TColor defaultColor);
// The graphic's own resizing: a bitmap picture keeps its pixels where they fit.
void SetGraphicSize(TGraphic& graphic, int32_t w, int32_t h);
void SetBitmapSize(Bitmap& bitmap, int32_t w, int32_t h);
// The bitmap takes the source's width and height.
void SizeBitmapLike(Bitmap& bitmap, const TkwBitmap& source);

// The longer side (a when they are equal) becomes x and the other follows in proportion.
void ScaleLongerSideTo(double& a, double& b, double x);
// A source side of exactly 0 counts as 1 and a maximum of 0 or less as 100000; both sides are
// rounded half to even.
void FitSizeToMax(int32_t& w, int32_t& h, int32_t maxSize, double srcW, double srcH);

// k tiles a side, k the square root of the number of budgets the image needs, rounded up. Each
// tile is at least one pixel; lastIndex is the index of the last tile in each direction, one
// more than k - 1 where a narrower tile covers the rest.
void GetImageTiling(int32_t w, int32_t h, TPixelFormat format, TPoint& lastIndex, TPoint& tileSize);

}  // namespace platform
