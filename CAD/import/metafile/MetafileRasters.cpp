// The bit-block records: a bitmap becomes an image entity, a blit without bits a filled solid,
// a single source pixel a point.
#include <cmath>

#include "CAD/import/metafile/MetafileConverter.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelPicture.h"
#include "CAD/model/RasterImages.h"
#include "CAD/model/Solids.h"
#include "platform/core/StreamErrors.h"
#include "platform/graphics/base/Dib.h"

namespace ravlin {

namespace {

// Sources of this many pixels or more are passed over.
constexpr double kMaxBlitPixels = 2.5e7;
constexpr uint32_t kSrcCopy = 0x00CC0020, kSrcPaint = 0x00EE0086, kSrcAnd = 0x008800C6,
                   kSrcInvert = 0x00660046, kNotSrcCopy = 0x00330008;

// The source pixel put over the destination pixel by the raster operation.
uint32_t Combine(uint32_t rop, uint32_t s, uint32_t d) {
    switch (rop) {
        case kSrcAnd:
            return s & d;
        case kSrcPaint:
            return s | d;
        case kSrcInvert:
            return (s ^ d) | 0xFF000000u;
        case kNotSrcCopy:
            return ~s | 0xFF000000u;
        default:
            return s;
    }
}

}  // namespace

void TkwConvertMetafileToCad::Blit(const platform::EmfRecord& r) {
    const platform::EmfBlit b = platform::ReadEmfBlit(r);
    const bool dibits = r.Type == platform::EMR_STRETCHDIBITS;
    // BITBLT and TRANSPARENTBLT copy at the destination's size.
    const bool stretched = dibits || r.Type == platform::EMR_STRETCHBLT;
    const platform::TSize src =
        stretched ? b.SrcSize : platform::TSize{std::abs(b.DestSize.cx), std::abs(b.DestSize.cy)};
    if (src.cx <= 0 || src.cy <= 0 || double(src.cx) * src.cy >= kMaxBlitPixels) return;
    const uint32_t passed = dibits ? FParamsDraw.BkColor : b.SrcBkColor;
    const platform::EmfLogBrush& brush = SelectedBrush();
    const bool hasBits = !b.Bitmap.Empty() && !b.Bitmap.Bits.empty();
    if (!hasBits && (brush.Color == FParamsDraw.BkColor || brush.Color == MetafileNoneColor))
        return;
    const uint32_t rop = b.Rop == 0 ? kSrcCopy : b.Rop;
    const platform::TPoint at = b.Dest;
    const platform::TSize size = b.DestSize;
    if (!hasBits) {
        // The brush over the destination rectangle.
        ApplyPen();
        SetFillParams(passed, 0, false, 0);
        FData.Point = MapPoint(at.X, at.Y);
        FData.Point1 = MapPoint(double(at.X) + size.cx, at.Y);
        FData.Point2 = MapPoint(at.X, double(at.Y) + size.cy);
        FData.Point3 = MapPoint(double(at.X) + size.cx, double(at.Y) + size.cy);
        MakeEntity<TkwDXFSolid>(false, true);
        return;
    }
    if (src.cx == 1 && src.cy == 1) {
        ApplyPen();
        FData.Point = MapPoint(at);
        MakeEntity<TkwDXFPoint>(false, false);
        return;
    }
    std::vector<uint32_t> pixels;
    if (!BlitPixels(b, src, rop, brush.Color, pixels)) return;
    // The picture's lower left pixel lies at the destination's left and lower edge on the page;
    // mirrored sizes turn the vectors round, as they mirror the copy.
    auto* image = FConverter->MakeObject<TkwDXFImageEnt>();
    image->SetPoint(MapPoint(at.X, double(at.Y) + size.cy));
    image->SetUVector(MapVector(double(size.cx) / src.cx, 0));
    image->SetVVector(MapVector(0, -double(size.cy) / src.cy));
    image->SetTransparency(true);
    image->SetTransparentColor(passed & 0xFFFFFF);
    image->SetClippingBoundaryType(0);
    if (const auto& fromPixels = PictureServices().FromPixels) {
        if (std::unique_ptr<TkwModelPicture> picture = fromPixels(src.cx, src.cy, pixels))
            image->SetImage(*picture);
    }
    image->SetSize({double(src.cx), double(src.cy), 0});
    FData.Color = MapColor(SelectedPen().Color, 1);
    image->SetColorCAD(FData.Color);
    PlaceEntity(image, false, false);
}

// The source bitmap at its own size over the brush, by the raster operation; false when the
// bitmap cannot be decoded or is smaller than the source it is said to be.
bool TkwConvertMetafileToCad::BlitPixels(const platform::EmfBlit& b, platform::TSize src,
                                         uint32_t rop, uint32_t brushColor,
                                         std::vector<uint32_t>& pixels) const {
    platform::DibImage dib;
    try {
        dib = platform::DecodeDib(b.Bitmap.Info, b.Bitmap.Bits, b.Usage);
    } catch (const platform::EReadError&) {
        return false;
    }
    if (dib.Width < src.cx || dib.Height < src.cy) return false;
    // A black brush under a masking copy stands for the background.
    uint32_t back = brushColor;
    if ((back == 0 || back == MetafileNoneColor) && rop == kSrcAnd)
        back = FParamsDraw.BkColor != 0 ? FParamsDraw.BkColor : 0xFFFFFF;
    const uint32_t d = platform::ColorToOpaqueARGB(back);
    pixels.resize(size_t(src.cx) * size_t(src.cy));
    // The source rectangle starts at the record's source point, kept within the bitmap.
    const int32_t x0 = std::clamp(b.Src.X, 0, dib.Width - src.cx);
    const int32_t y0 = std::clamp(b.Src.Y, 0, dib.Height - src.cy);
    for (int32_t y = 0; y < src.cy; ++y)
        for (int32_t x = 0; x < src.cx; ++x)
            pixels[size_t(y) * size_t(src.cx) + size_t(x)] =
                Combine(rop, dib.At(x0 + x, y0 + y) | 0xFF000000u, d);
    return true;
}

}  // namespace ravlin
