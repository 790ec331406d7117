/*
 * Draws raster image entities and OLE frames to whichever outputs the pass has: a pick canvas, an
 * exporter's callbacks or a canvas. A raster image first has its clip polygon pushed, then its
 * frame is mapped to device corners, a full or reduced picture is chosen, and the shape of the
 * frame decides between a plain rectangle and a three-corner placement. OLE frames take a shorter
 * path, decoding the presentation stored with the object. When there is no usable picture, both
 * fall back to an outline of the frame.
 */
#include "CAD/render/DrawRasterImages.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "CAD/base/Matrices.h"
#include "CAD/model/CADIterate.h"
#include "CAD/model/Converter.h"
#include "CAD/model/DrawingProps.h"
#include "CAD/model/Ole2Frame.h"
#include "CAD/model/RasterImages.h"
#include "CAD/render/CADImage.h"
#include "CAD/render/DrawEntities.h"
#include "CAD/render/DrawingPass.h"
#include "CAD/render/GraphicPicture.h"
#include "platform/graphics/DibBitmap.h"
#include "platform/graphics/Metafile.h"

namespace ravlin {

namespace {

using DevicePoint = platform::TPoint;
using platform::TPointF;

// Device points of the frame: its lower-left, lower-right, upper-right and upper-left corners.
struct DeviceFrame {
    TPointF Corner[4];
};

DeviceFrame MapFrame(const TkwDrawingPass& APass, const TkwDXFImageEnt& AImage) {
    const TFMatrix& m = APass.Image().DeviceMatrix();
    DeviceFrame f;
    // Point3 comes before Point2 because the entity numbers the end of V as 2 and the far corner
    // as 3. This order walks round the perimeter; in the entity's own order the outline and the
    // pick polygon would cross themselves.
    const TFPoint corners[4] = {AImage.Point(), AImage.Point1(), AImage.Point3(), AImage.Point2()};
    for (int i = 0; i < 4; ++i) {
        const TFPoint d = TransformFPoint(corners[i], m);
        f.Corner[i] = {d.X, d.Y};
    }
    return f;
}

double Distance(TPointF a, TPointF b) {
    return std::hypot(a.X - b.X, a.Y - b.Y);
}

// Upright on the device: U runs right along X and V up (device Y down) without a turn.
bool IsUpright(const DeviceFrame& F) {
    constexpr double kEps = 1e-9;
    const double ux = F.Corner[1].X - F.Corner[0].X, uy = F.Corner[1].Y - F.Corner[0].Y;
    const double vx = F.Corner[3].X - F.Corner[0].X, vy = F.Corner[3].Y - F.Corner[0].Y;
    // The strict signs also turn away mirrored and collapsed frames. Corners 0, 1 and 3 at
    // (10,50), (110,50) and (10,20) give ux = 100 and vy = -30, which is upright; mirrored in X,
    // ux is -100 and the frame takes the three-corner path.
    return ux > 0 && std::fabs(uy) < kEps && std::fabs(vx) < kEps && vy < 0;
}

void DrawOutline(TkwDrawingPass& APass, const TkwDXFEntity* AEntity, const DeviceFrame& F) {
    DevicePoint points[5];
    // The fifth point wraps round to corner 0, which closes the outline.
    for (int i = 0; i < 5; ++i)
        points[i] = {int32_t(std::lround(F.Corner[i % 4].X)),
                     int32_t(std::lround(F.Corner[i % 4].Y))};
    APass.OutClosedPolyline(AEntity, points, 5);
}

// The picture to draw: the entity's own, or a cached reduced copy when it is shown much smaller
// than it is or is too large to draw as it is.
const TkwModelPicture* ChooseGraphic(TkwDrawingPass& APass, TkwDXFImageEnt& AImage,
                                     const DeviceFrame& F) {
    // Used without a null test: DrawPicture calls here only after it has found a picture that is
    // not empty.
    TkwModelPicture* picture = AImage.Picture();
    const TkwCachingRasterMode mode = APass.Image().CachingRasterMode;
    if (picture->IsMetafile()) return picture;
    // The sides are measured as lengths between corners, so a turned frame gets the same reduction
    // as an upright one of its size.
    const int32_t factor = mode == crmNone
                               ? 1
                               : CachedReduction(mode, Distance(F.Corner[0], F.Corner[1]),
                                                 Distance(F.Corner[0], F.Corner[3]),
                                                 picture->Width(), picture->Height());
    if (factor > 1) {
        AImage.CacheReducedCopy(factor);
        if (AImage.ScaledBitmap()) return AImage.ScaledBitmap();
        return picture;
    }
    // The product is taken in double because large sides overflow 32 bits: 50000 by 50000 is 2.5e9
    // pixels.
    if (double(picture->Width()) * picture->Height() > TkwDXFImageEnt::kReduceAbovePixels) {
        // A copy already made in mode 0 is reused, so redrawing does not reduce the picture again.
        if (!AImage.ScaledBitmap() || AImage.ScaleMode() != 0) AImage.PrepareScaledBitmap(0);
        if (AImage.ScaledBitmap()) return AImage.ScaledBitmap();
    }
    return picture;
}

void DrawPicture(TkwDrawingPass& APass, TkwDXFImageEnt& AImage) {
    TkwModelPicture* picture = AImage.Picture();
    const DeviceFrame frame = MapFrame(APass, AImage);
    if (!picture || picture->Empty()) {
        // A picture that could not be loaded shows where it would be.
        DrawOutline(APass, &AImage, frame);
        return;
    }
    // Tested after the missing-picture case, so that outline appears even with images hidden.
    // Hidden images are neither picked nor exported.
    if (!APass.Image().ShowImages()) return;
    // The whole quad is filled in the entity's pick colour, so pixels that the transparent colour
    // leaves out still pick the image.
    if (APass.FPickCanvas && APass.PickColor) {
        std::vector<platform::TPointF> quad(frame.Corner, frame.Corner + 4);
        APass.FPickCanvas->FillPolygonF(
            quad, platform::pfmWinding,
            platform::TFill::Solid(platform::ColorToOpaqueARGB(APass.PickColor(&AImage))));
    }
    if (APass.Image().IsIterator()) {
        // An exporter takes the picture with its frame's corners, turned or not.
        if (APass.Exp.ExpImageUV)
            APass.Exp.ExpImageUV(APass.GetPoint(AImage.Point()), APass.GetPoint(AImage.Point1()),
                                 APass.GetPoint(AImage.Point2()), APass.GetPoint(AImage.Point3()),
                                 *ChooseGraphic(APass, AImage, frame));
        return;
    }
    if (!APass.FCanvas) return;
    const TkwModelPicture* graphic = ChooseGraphic(APass, AImage, frame);
    const auto* drawn = AsGraphicPicture(graphic);
    if (!drawn) return DrawOutline(APass, &AImage, frame);
    const bool transparent = AImage.Transparency() && !drawn->IsMetafile();
    // A transparent bitmap skips this shortcut even when upright, since the colour key is set only
    // on the path below.
    if (IsUpright(frame) && !transparent) {
        // Device Y grows downward, so the top comes from the upper-left corner and the bottom from
        // the lower-left. The corners (10,50), (110,50) and (10,20) give left 10, top 20, right
        // 110, bottom 50.
        const platform::TRect rect{
            int32_t(std::lround(frame.Corner[0].X)), int32_t(std::lround(frame.Corner[3].Y)),
            int32_t(std::lround(frame.Corner[1].X)), int32_t(std::lround(frame.Corner[0].Y))};
        APass.Image().DrawImageEntity(&AImage, *drawn, rect);
        return;
    }
    // A turned or mirrored metafile arrives here too and is drawn through its bitmap.
    const platform::Bitmap& bitmap = drawn->DrawingBitmap();
    if (bitmap.Empty()) return DrawOutline(APass, &AImage, frame);
    // The picture's top-left, top-right and bottom-left corners.
    const TPointF dest[3] = {frame.Corner[3], frame.Corner[2], frame.Corner[0]};
    platform::TImageOptions options;
    if (transparent) {
        // Low and high are the same colour, so the key covers that one colour and no near shades.
        options.UseColorKey = true;
        options.KeyLow = options.KeyHigh = platform::ColorToOpaqueARGB(AImage.TransparentColor());
    }
    APass.FCanvas->DrawImage(bitmap, dest, {0, 0, double(bitmap.Width()), double(bitmap.Height())},
                             options);
}

}  // namespace

// Both sides must fit, so a picture squeezed in one direction keeps its detail in the other. With
// a source of 4000 by 4000 shown at 500 by 500, 4000 / 8 = 500 fits and crmDoubleCache gives 8; at
// 501 by 501 it gives 4. Other caching modes stop at 4, and above 1000 on either side the result
// is 1.
int32_t CachedReduction(TkwCachingRasterMode AMode, double ADeviceU, double ADeviceV,
                        double ASourceU, double ASourceV) {
    auto fits = [&](double f) { return ADeviceU <= ASourceU / f && ADeviceV <= ASourceV / f; };
    if (AMode == crmDoubleCache && fits(8)) return 8;
    if (AMode != crmNone && fits(4)) return 4;
    return 1;
}

void StretchImageIntoRect(TkwDrawingPass& APass, const TkwDXFEntity* AEntity,
                          const TkwModelPicture& APicture, const platform::TRect& ARect) {
    // One pixel more to the right and the bottom, so neighbouring tiles meet.
    const platform::TRect rect{ARect.Left, ARect.Top, ARect.Right + 1, ARect.Bottom + 1};
    if (APass.Image().IsIterator()) {
        if (APass.Exp.ExpImage) APass.Exp.ExpImage(rect, APicture);
        return;
    }
    platform::Canvas* canvas = APass.FCanvas;
    const auto* picture = AsGraphicPicture(&APicture);
    if (!canvas || !picture) return;
    if (picture->IsMetafile()) {
        // Metafile records can paint outside the target rectangle, so the clip is narrowed for the
        // playback and the saved state then brings the old clip back.
        const int32_t saved = canvas->SaveDC();
        canvas->IntersectClipRect(rect);
        canvas->StretchDraw(rect, picture->Graphic());
        canvas->RestoreDC(saved);
    } else {
        canvas->StretchDraw(rect, picture->DrawingBitmap());
    }
    // The inversion works on pixels already painted, so it must follow the stretch. A null entity
    // fails the cast and is left as drawn.
    const auto* image = dynamic_cast<const TkwDXFImageEnt*>(AEntity);
    if (image && image->IsMonoChrome() && APass.Image().BackgroundColor() == 0)
        canvas->InvertRect(rect);
}

void DrawRasterImage(TkwDrawingPass& APass, TkwDXFEntity* AEntity) {
    auto* image = dynamic_cast<TkwDXFImageEnt*>(AEntity);
    if (!image) return;
    // Too few points enclose no area, so the image is drawn without a clip of its own and without
    // the frame below.
    if (image->ClipPointsCount() < 2 || image->PointCount() < 3) {
        DrawPicture(APass, *image);
        return;
    }
    std::vector<DevicePoint> points;
    for (const TFPoint& p : image->PolyPoints()) points.push_back(APass.GetPoint(p));
    TkwRegion region;
    region.SetPolygon(points.data(), int32_t(points.size()), 2);
    {
        // The destructor takes the clip back at the end of this block, also when drawing throws.
        // The frame is drawn after that, so its lines are not cut by the image's own clip.
        struct Pop {
            TkwDrawingPass& pass;
            const TkwDXFEntity* entity;
            int32_t saved;
            ~Pop() { pass.PopClip(entity, saved); }
        } pop{APass, AEntity, APass.PushClip(AEntity)};
        APass.IntersectClip(AEntity, &region);
        DrawPicture(APass, *image);
    }
    TkwDXFConverter* conv = APass.Image().Converter();
    if (conv && DisplayImageFrame(*conv))
        DrawPointList(APass, AEntity, {image->PolyPoints().begin(), image->PolyPoints().end()},
                      true);
}

namespace {

// The picture the object keeps of itself; null when it has none or it cannot be read.
std::unique_ptr<TkwGraphicPicture> OlePresentation(const TkwDXFOle2Frame& AFrame) {
    const TkwOlePresentation& picture = AFrame.Presentation();
    if (picture.Kind == TkwOlePresentation::opNone) return nullptr;
    // Damaged data raises a platform exception, which becomes null here so that the caller draws
    // the frame instead.
    try {
        if (picture.Kind == TkwOlePresentation::opMetafile) {
            auto metafile = std::make_unique<platform::Metafile>();
            metafile->LoadFromBytes(picture.Data);
            return std::make_unique<TkwGraphicPicture>(std::move(metafile));
        }
        const platform::DibParts parts = platform::SplitPackedDib(picture.Data);
        return std::make_unique<TkwGraphicPicture>(
            platform::DibToBitmap(platform::DecodeDib(parts.Info, parts.Bits)));
    } catch (const platform::Exception&) {
        return nullptr;
    }
}

// The picture upright in the frame's device box, on a ground of the window colour; an exporter
// gets it with the frame's corners.
void PutOlePresentation(TkwDrawingPass& APass, const TFPoint (&ACorners)[4],
                        const platform::TRect& ABox, const TkwGraphicPicture& APicture) {
    // DrawOle has already made sure of what is used below: at least one image callback for an
    // exporter, a canvas otherwise.
    if (APass.Image().IsIterator()) {
        if (APass.Exp.ExpImageUV) {
            // Insertion, along U, along V and far: the frame's lower left first.
            const TFPoint lo{std::min(ACorners[0].X, ACorners[2].X),
                             std::min(ACorners[0].Y, ACorners[2].Y), ACorners[0].Z};
            const TFPoint hi{std::max(ACorners[0].X, ACorners[2].X),
                             std::max(ACorners[0].Y, ACorners[2].Y), ACorners[0].Z};
            APass.Exp.ExpImageUV(APass.GetPoint(lo), APass.GetPoint({hi.X, lo.Y, lo.Z}),
                                 APass.GetPoint({lo.X, hi.Y, lo.Z}), APass.GetPoint(hi), APicture);
        } else {
            APass.Exp.ExpImage(ABox, APicture);
        }
        return;
    }
    platform::Canvas& canvas = *APass.FCanvas;
    // The canvas keeps its brush between entities, so the old one is put back once the ground is
    // filled.
    const platform::TBrush brush = canvas.Brush();
    canvas.SetBrush({platform::clWhite, platform::bsSolid});
    canvas.FillRect(ABox);
    canvas.SetBrush(brush);
    if (APicture.IsMetafile())
        canvas.StretchDraw(ABox, APicture.Graphic());
    else
        canvas.StretchDraw(ABox, APicture.DrawingBitmap());
}

}  // namespace

void DrawOle(TkwDrawingPass& APass, TkwDXFEntity* AEntity) {
    auto* frame = dynamic_cast<TkwDXFOle2Frame*>(AEntity);
    if (!frame) return;
    // The object itself is never started here: the picture it keeps of itself stands for it,
    // or the frame without one.
    const TFPoint a = frame->Point(), b = frame->Point1();
    // Only two opposite corners are stored; the other two each borrow X from one and Y from the
    // other. Indices 0 and 2 stay opposite, which PutOlePresentation relies on.
    const TFPoint corners[4] = {a, {b.X, a.Y, a.Z}, b, {a.X, b.Y, b.Z}};
    std::vector<DevicePoint> device;
    for (int i = 0; i < 4; ++i) device.push_back(APass.GetPoint(corners[i]));
    if (APass.FPickCanvas && APass.PickColor)
        APass.FPickCanvas->FillRegion(platform::Region(device.data(), 4, platform::pfmWinding),
                                      {APass.PickColor(AEntity), platform::bsSolid});
    const bool exporting = APass.Exp.ExpImageUV || APass.Exp.ExpImage;
    if (APass.Image().IsIterator() ? exporting : APass.FCanvas != nullptr) {
        // Grown over all four points, because a turned or mirrored view can put any corner
        // leftmost or topmost. In a turned view this is the box around the frame, not the frame
        // itself.
        platform::TRect box{device[0].X, device[0].Y, device[0].X, device[0].Y};
        for (const DevicePoint& p : device)
            box = {std::min(box.Left, p.X), std::min(box.Top, p.Y), std::max(box.Right, p.X),
                   std::max(box.Bottom, p.Y)};
        // A box without width or height has no room for a picture, so decoding is skipped and the
        // frame is drawn.
        if (box.Right > box.Left && box.Bottom > box.Top)
            if (const auto picture = OlePresentation(*frame)) {
                PutOlePresentation(APass, corners, box, *picture);
                return;
            }
    }
    APass.Pens.SetColor(APass.Params().Color, ctBrush);
    DrawPointList(APass, AEntity, corners, true);
}

}  // namespace ravlin
