/*
 * Maps bit counts to pixel formats and works out sizes for rasters. Fitting goes through
 * ScaleLongerSideTo and rounds only at the end, while tiling derives the tile size from the bytes
 * the whole image would take.
 */
#include "platform/graphics/RasterSizes.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/DibBitmap.h"
#include "platform/graphics/RasterPictures.h"

namespace platform {

TPixelFormat BitCountToPixelFormat(int32_t bits) {
    static constexpr std::pair<int32_t, TPixelFormat> formats[] = {
        {1, pf1bit},   {4, pf4bit},   {8, pf8bit},  {15, pf15bit},
        {16, pf16bit}, {24, pf24bit}, {32, pf32bit}};
    for (const auto& [b, f] : formats)
        if (b == bits) return f;
    return pfCustom;
}

int32_t TileBitsPerPixel(TPixelFormat format) {
    // Indexed by the format's enum value, so the order must follow TPixelFormat; 15-bit pixels
    // take 16.
    static constexpr int32_t bits[] = {24, 1, 4, 8, 16, 16, 24, 32, 0};
    return format <= pfCustom ? bits[format] : 0;
}

TPixelFormat GetGraphicPixelFormat(const TGraphic* graphic) {
    // The cast gives null for a null graphic too, which then counts as pfCustom.
    const auto* dib = dynamic_cast<const TkwBitmap*>(graphic);
    return dib ? dib->PixelFormat() : pfCustom;
}

TColor GetPngTransparentColor(const TGraphic* graphic, bool& transparent, TColor defaultColor) {
    const auto* raster = dynamic_cast<const TRasterPicture*>(graphic);
    if (!raster || !raster->IsPng()) return defaultColor;
    const std::optional<TColor> colour = raster->PngTransparentColor();
    transparent = colour.has_value();
    return colour.value_or(defaultColor);
}

void SetGraphicSize(TGraphic& graphic, int32_t w, int32_t h) {
    if (auto* dib = dynamic_cast<TkwBitmap*>(&graphic)) return dib->SetSize(w, h);
    graphic.SetWidth(w);
    graphic.SetHeight(h);
}

void SetBitmapSize(Bitmap& bitmap, int32_t w, int32_t h) {
    bitmap.SetSize(w, h);
}

void SizeBitmapLike(Bitmap& bitmap, const TkwBitmap& source) {
    bitmap.SetSize(source.Width(), source.Height());
}

void ScaleLongerSideTo(double& a, double& b, double x) {
    if (a >= b) {
        // The other side is worked out before the longer one is overwritten. Two zero sides skip
        // the division.
        if (a != 0) b = x * b / a;
        a = x;
    } else {
        a = x * a / b;
        b = x;
    }
}

void FitSizeToMax(int32_t& w, int32_t& h, int32_t maxSize, double srcW, double srcH) {
    if (srcW == 0) srcW = 1;
    if (srcH == 0) srcH = 1;
    if (maxSize <= 0) maxSize = 100000;
    // Smaller sources are scaled up as well. With a maximum of 100, 400 by 300 becomes 100 by 75,
    // and 200 by 25 becomes 100 by 12, from 12.5.
    ScaleLongerSideTo(srcW, srcH, maxSize);
    // nearbyint rounds half to even in the default rounding mode.
    w = int32_t(std::nearbyint(srcW));
    h = int32_t(std::nearbyint(srcH));
}

void GetImageTiling(int32_t w, int32_t h, TPixelFormat format, TPoint& lastIndex,
                    TPoint& tileSize) {
    // 4000 by 3000 at 24 bits is 36000000 bytes, so n is 5 and k is 3. Tiles are 1333 by 1000 and
    // lastIndex is (3, 2): a fourth column holds the one pixel left over.
    const int64_t bytes = int64_t(std::max(w, 0)) * std::max(h, 0) * TileBitsPerPixel(format) / 8;
    const int64_t n = std::max<int64_t>(1, (bytes + TileByteBudget - 1) / TileByteBudget);
    const int32_t k = int32_t(std::ceil(std::sqrt(double(n))));
    // An image narrower than k pixels still gets tiles of one pixel, never of none.
    tileSize = {std::max(1, w / k), std::max(1, h / k)};
    const auto last = [](int32_t side, int32_t tile) {
        return std::max(0, (side + tile - 1) / tile - 1);
    };
    lastIndex = {last(w, tileSize.X), last(h, tileSize.Y)};
}

}  // namespace platform
