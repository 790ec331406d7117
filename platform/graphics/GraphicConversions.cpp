/*
 * Reduces graphics to bitmaps by stretching them over a white canvas, and decodes bytes into
 * graphics by trying one decoder after another. Sizes pass through one helper that caps the larger
 * side and keeps both at least 1. Failures inside the guarded steps come back as null instead of
 * an exception, so callers test the result. The stream loader only gathers bytes and leaves
 * decoding to the memory loader.
 */
#include "platform/graphics/GraphicConversions.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/PictureFormats.h"
#include "platform/graphics/RasterPictures.h"

namespace platform {
namespace {

// Both sides scaled so that the larger is at most the limit; integer arithmetic.
TSize LimitSides(int64_t w, int64_t h, int32_t limit) {
    // Taken before either side changes, so both are scaled by the same ratio. For 10000 x 2 and a
    // limit of 4096, w becomes 4096 and h becomes 8192 / 10000 = 0, which the return raises to 1.
    const int64_t larger = std::max(w, h);
    if (larger > limit) {
        w = w * limit / larger;
        h = h * limit / larger;
    }
    return {int32_t(std::max<int64_t>(1, w)), int32_t(std::max<int64_t>(1, h))};
}

// The graphic loaded from the bytes; null when it refuses them or holds nothing after.
std::unique_ptr<TGraphic> Decode(std::unique_ptr<TGraphic> graphic,
                                 std::span<const uint8_t> bytes) {
    // Lets a caller pass the result of a factory straight in, even when it made nothing.
    if (!graphic) return nullptr;
    try {
        TMemoryViewStream stream(bytes);
        graphic->LoadFromStream(stream);
        return graphic->Empty() ? nullptr : std::move(graphic);
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

std::unique_ptr<Bitmap> CopyBitmapAs24(const Bitmap& source) {
    auto copy = std::make_unique<Bitmap>(source);
    copy->SetPixelFormat(pf24bit);
    return copy;
}

std::unique_ptr<Bitmap> DrawGraphicToBitmap(TGraphic& graphic) {
    const TSize size = LimitSides(graphic.Width(), graphic.Height(), MaxReducedSide);
    auto bmp = std::make_unique<Bitmap>(size.cx, size.cy, pf24bit);
    // Whatever the graphic leaves undrawn stays white.
    bmp->Fill(clWhite);
    bmp->GetCanvas().StretchDraw({0, 0, size.cx, size.cy}, graphic);
    return bmp;
}

std::unique_ptr<TkwBitmap> CreateBitmapFromGraphic(TGraphic& graphic) {
    try {
        auto result = std::make_unique<TkwBitmap>();
        // An engine bitmap is assigned directly, so it skips the MaxReducedSide cap that the drawn
        // route applies.
        if (dynamic_cast<TkwBitmap*>(&graphic)) {
            result->Assign(&graphic);
        } else {
            std::unique_ptr<Bitmap> bmp = DrawGraphicToBitmap(graphic);
            result->Assign(*bmp);
        }
        return result;
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::unique_ptr<TGraphic> CloneGraphic(TGraphic& graphic) {
    try {
        return CopyGraphic(graphic);
    } catch (const std::exception&) {
        // A class no format makes, or one that cannot copy itself: its bitmap picture.
        return CreateBitmapFromGraphic(graphic);
    }
}

std::unique_ptr<TkwBitmap> CreateScaledBitmap(TGraphic& graphic, int32_t factor) {
    // The factor is checked here because the divisions below stand before the try block.
    if (graphic.Empty() || factor <= 0) return nullptr;
    // Integer division comes first, then the cap: 40000 / 4 = 10000 is cut to 4096, and 5 / 8 = 0
    // is raised to 1.
    const TSize size =
        LimitSides(graphic.Width() / factor, graphic.Height() / factor, MaxReducedSide);
    try {
        // Only an engine bitmap that is already 32-bit keeps that depth; anything else is drawn at
        // 24 bits.
        const TPixelFormat format =
            dynamic_cast<TkwBitmap*>(&graphic) &&
                    static_cast<TkwBitmap&>(graphic).PixelFormat() == pf32bit
                ? pf32bit
                : pf24bit;
        Bitmap bmp(size.cx, size.cy, format);
        bmp.Fill(clWhite);
        bmp.GetCanvas().StretchDraw({0, 0, size.cx, size.cy}, graphic);
        auto result = std::make_unique<TkwBitmap>();
        result->Assign(bmp);
        return result;
    } catch (const std::exception&) {
        return nullptr;
    }
}

void StretchImageToMetafile(TGraphic& graphic, Metafile& target) {
    // Hundredths of a millimetre at 96 pixels an inch.
    constexpr double kPerPixel = 2540.0 / 96;
    // One missing side replaces both, so the proportions come from the graphic. This must precede
    // the canvas, which takes its device size from the target when built.
    if (target.MMWidth() <= 0 || target.MMHeight() <= 0) {
        target.SetMMWidth(int32_t(std::lround(graphic.Width() * kPerPixel)));
        target.SetMMHeight(int32_t(std::lround(graphic.Height() * kPerPixel)));
    }
    // The target receives the drawing when this canvas is destroyed at the end of the function.
    MetafileCanvas canvas(target);
    const TSize size = canvas.DeviceSize();
    canvas.StretchDraw({0, 0, size.cx, size.cy}, graphic);
}

std::unique_ptr<TGraphic> LoadGraphicFromMemory(std::span<const uint8_t> bytes,
                                                const std::string& ext) {
    if (bytes.empty()) return nullptr;
    // A null from the factory, a decoder that throws and a decoder that ends up empty all look
    // alike here and lead to the raster attempt.
    if (std::unique_ptr<TGraphic> g = Decode(TPicture::CreateGraphic(ext), bytes)) return g;
    // A name whose extension lies about the content still shows when the content is a raster.
    return Decode(std::make_unique<TRasterPicture>(), bytes);
}

std::unique_ptr<TGraphic> LoadGraphicFromStream(TStream& stream, const std::string& ext) {
    try {
        std::vector<uint8_t> bytes(size_t(std::max<int64_t>(0, stream.Size())));
        // The stream is read from its start, wherever its position was.
        stream.Seek(0, soBeginning);
        const int64_t got = stream.Read(bytes.data(), int64_t(bytes.size()));
        // A short read shrinks the buffer, so the decoder never sees the zero-filled tail.
        bytes.resize(size_t(std::max<int64_t>(0, got)));
        return LoadGraphicFromMemory(bytes, ext);
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace platform
