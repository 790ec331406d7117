/*
 * Fills the small and, when asked, the large bitmap of a request with a picture of a drawing.
 * LoadDwgThumbnail takes the stored preview, or the engine's drawing where that is allowed, into
 * one working bitmap, then fits it on the ground colour and frames it. The two render functions
 * skip the stored preview and share RenderThumbnail, which draws at the largest wanted size and
 * reduces from there. For these request functions false means a stop was asked; a file without
 * picture still gives true, with grey or a cross.
 */
#include "filemanager/drawings/DrawingThumbnails.h"

#include <algorithm>
#include <fstream>

#include "filemanager/common/CadClient.h"
#include "filemanager/drawings/DwgProbe.h"
#include "filemanager/drawings/PictureFitting.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Resample.h"

namespace qeldesk {

namespace {

constexpr platform::TColor NoPreviewGrey = platform::RGBColor(128, 128, 128);
constexpr platform::TColor FrameRed = platform::RGBColor(255, 0, 0);
constexpr platform::TColor FrameBlue = platform::RGBColor(0, 0, 255);
// Every resampling here reaches three pixels out, whatever the kernel's own width.
constexpr float Support = 3.0f;

// A name that is not in the table quietly gives the first filter, so a misspelt name changes the
// kernel instead of failing. The result refers into the table itself, which lets PlaceFitted take
// its address.
const platform::TResampleFilter& Filter(const char* name) {
    for (const platform::TResampleFilter& f : platform::ResampleFilters)
        if (std::string_view(f.Name) == name) return f;
    return platform::ResampleFilters[0];
}

// QRect::right() is the last column inside, while the canvas wants the first one outside. A
// rectangle at left 10 with width 80 has right() 89 and must give 90, hence left plus width.
platform::TRect Exclusive(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

QRect Whole(const platform::Bitmap& b) {
    return QRect(0, 0, b.Width(), b.Height());
}

// Through the canvas: the bitmap may have one open already, which a direct fill would miss.
void FillWith(platform::Bitmap& b, platform::TColor colour) {
    platform::Canvas& canvas = b.GetCanvas();
    canvas.SetBrushColor(colour);
    canvas.FillRect({0, 0, b.Width(), b.Height()});
}

// The picture fitted into target, centred; stretched as it is or, with filter, resampled to
// the fitted size first.
void PlaceFitted(const platform::Bitmap& picture, platform::Bitmap& target,
                 const platform::TResampleFilter* filter) {
    const QRect fitted = FitRectKeepAspect(Whole(target), Whole(picture), true);
    // With nothing to draw the target keeps the ground its caller has filled in.
    if (fitted.isEmpty()) return;
    if (!filter) {
        target.GetCanvas().StretchDraw(Exclusive(fitted), picture);
        return;
    }
    // Made exactly as large as the fitted rectangle, so the Draw below copies pixel for pixel and
    // only the filter scales.
    platform::Bitmap resampled(fitted.width(), fitted.height(), platform::pf24bit);
    platform::ResampleBitmap(picture, resampled, filter->Filter, Support);
    target.GetCanvas().Draw(fitted.left(), fitted.top(), resampled);
}

// Four filled strips laid over the edge of the picture, so it has to run after PlaceFitted. For
// 100 by 80 and width 3 the bottom strip starts at row 77 and the right one at column 97. The min
// and max keep the strips inside a bitmap smaller than the frame: with height 2 the top strip ends
// at 2 and the bottom one starts at 0.
void DrawFrame(platform::Bitmap& b, platform::TColor colour, int32_t width) {
    platform::Canvas& canvas = b.GetCanvas();
    canvas.SetBrushColor(colour);
    const int32_t w = b.Width(), h = b.Height();
    canvas.FillRect({0, 0, w, std::min(width, h)});
    canvas.FillRect({0, std::max(0, h - width), w, h});
    canvas.FillRect({0, 0, std::min(width, w), h});
    canvas.FillRect({std::max(0, w - width), 0, w, h});
}

void MarkBoth(const TPictureRequest& r) {
    DrawNoPreviewMark(r.Small);
    if (r.MakeLarge) DrawNoPreviewMark(r.Large);
}

// The bitmap the engine draws into: the large one when a large picture is asked, so that it
// is not enlarged from the small one.
platform::Bitmap& DrawTarget(const TPictureRequest& r) {
    // A large bitmap without pixels falls back to the small one. Callers get a reference to the
    // request's own bitmap, and RenderThumbnail compares its address to learn which one it was.
    return r.MakeLarge && !r.Large.Empty() ? r.Large : r.Small;
}

// The callback may be unset, which counts as no stop.
bool StopAsked(const TPictureRequest& r) {
    return r.StopRequested && r.StopRequested();
}

// On a worker the stop callback goes into the engine call and can end it midway. Otherwise the
// draw gets no callback: the stop is looked at only after the call has returned, and then passed
// on with CadCancelDraw.
bool EngineDraws(const TPictureRequest& r, platform::Bitmap& into, bool blackBackground) {
    if (r.OnWorker)
        return CadDrawBitmapOnThread(r.Folder + r.Name, r.FontPaths, into, blackBackground,
                                     r.StopRequested);
    // This rectangle ends at the last pixel, 199 and 149 for a bitmap of 200 by 150, unlike the
    // exclusive ones given to the canvas.
    const bool drawn = CadDrawBitmap(r.Folder + r.Name, r.FontPaths, into, blackBackground,
                                     {0, 0, into.Width() - 1, into.Height() - 1});
    if (StopAsked(r)) CadCancelDraw();
    return drawn;
}

// The engine's picture in both bitmaps on grey where it gives none.
bool RenderThumbnail(const TPictureRequest& r, bool blackBackground) {
    platform::Bitmap& target = DrawTarget(r);
    const int32_t width = target.Width(), height = target.Height();
    // The engine draws into a bitmap of its own, so the request's bitmaps stay as they were until
    // the result is accepted. A bitmap that comes back in another size is treated like a failed
    // draw.
    platform::Bitmap drawn(width, height, platform::pf24bit);
    if (!EngineDraws(r, drawn, blackBackground) || drawn.Width() != width ||
        drawn.Height() != height) {
        // A draw stopped midway is no picture: kept, it would stand for the file in the cache.
        if (StopAsked(r)) return false;
        FillWith(r.Small, NoPreviewGrey);
        if (r.MakeLarge) FillWith(r.Large, NoPreviewGrey);
        return true;
    }
    target = drawn;
    target.SetPixelFormat(platform::pf24bit);
    // Unequal addresses mean the large bitmap was drawn, and the small one is still to be made
    // from it. The ground is filled first because the two may differ in proportions, which leaves
    // bars beside the fitted picture.
    if (&target != &r.Small) {
        FillWith(r.Small, blackBackground ? platform::clBlack : platform::clWhite);
        PlaceFitted(target, r.Small, &Filter("Lanczos3"));
    }
    return true;
}

}  // namespace

void DrawNoPreviewMark(platform::Bitmap& bitmap) {
    if (bitmap.Empty()) return;
    platform::Canvas& canvas = bitmap.GetCanvas();
    canvas.SetBrushColor(NoPreviewGrey);
    canvas.FillRect({0, 0, bitmap.Width(), bitmap.Height()});
    canvas.SetPenColor(platform::clBlack);
    canvas.SetPenWidth(1);
    // The last column and row, 99 and 79 for a bitmap of 100 by 80, so the diagonals aim at the
    // corner pixels.
    const int32_t r = bitmap.Width() - 1, b = bitmap.Height() - 1;
    canvas.MoveTo(0, 0);
    canvas.LineTo(r, b);
    canvas.MoveTo(r, 0);
    canvas.LineTo(0, b);
}

bool LoadDwgThumbnail(const TPictureRequest& r) {
    const std::string path = r.Folder + r.Name;
    const TDwgPreview preview = ExtractDwgPreview(path, r.BlackBackground, false);
    // True from AC1021 on. Besides choosing the frame, it bars the engine from drawing a missing
    // preview and selects the softer filter for a stored one.
    const bool newer = preview.R2007 || preview.R2010 || preview.PngGeneration;
    platform::Bitmap work;
    if (preview.Bmp.empty()) {
        // Newer files without a preview are left to the quick view.
        if (!r.DrawMissingPreview || newer) {
            MarkBoth(r);
            return true;
        }
        const platform::Bitmap& size = DrawTarget(r);
        // Drawn at the size of the large bitmap when one is asked; the small picture is then a
        // reduction of the same drawing.
        work = platform::Bitmap(size.Width(), size.Height(), platform::pf24bit);
        if (!EngineDraws(r, work, r.BlackBackground)) {
            if (StopAsked(r)) return false;
            // Drops whatever a failed draw left, so that the emptiness test below sends it to the
            // cross.
            work = {};
        }
    } else if (!work.LoadFromMemory(preview.Bmp.data(), preview.Bmp.size())) {
        work = {};
    }
    // A failed draw and a stored preview that does not load meet here, and both end as a marked
    // file with true.
    if (work.Empty()) {
        MarkBoth(r);
        return true;
    }
    work.SetPixelFormat(platform::pf24bit);
    const platform::TColor ground = r.BlackBackground ? platform::clBlack : platform::clWhite;
    FillWith(r.Small, ground);
    // A drawn picture has the large size: reduced by resampling, lines stay visible.
    const bool drawn = preview.Bmp.empty();
    // Three cases: a stored preview from AC1021 on uses B-Spline, an engine drawing uses Lanczos3,
    // and an older stored preview, say of an AC1015 file, has no filter and is simply stretched.
    PlaceFitted(work, r.Small, newer ? &Filter("B-Spline") : drawn ? &Filter("Lanczos3") : nullptr);
    if (r.MakeLarge) {
        FillWith(r.Large, ground);
        PlaceFitted(work, r.Large, &Filter("Lanczos3"));
    }
    // The frame tells the version, not the source of the picture: an AC1018 file drawn by the
    // engine gets the same blue 3 pixels as one with a stored preview.
    const bool blue = preview.R2000 || preview.R2004 || newer;
    const int32_t width = preview.R2004 || newer ? 3 : 1;
    DrawFrame(r.Small, blue ? FrameBlue : FrameRed, width);
    if (r.MakeLarge) DrawFrame(r.Large, blue ? FrameBlue : FrameRed, width);
    return true;
}

bool DwgPreviewToBitmap(const std::string& folder, const std::string& name,
                        platform::Bitmap& target, bool monochrome) {
    const TDwgPreview preview = ExtractDwgPreview(folder + name, false, monochrome);
    platform::Bitmap work;
    // The condition also does the loading: work is filled by its second part, and the third
    // catches a BMP that loads without giving pixels.
    if (preview.Bmp.empty() || !work.LoadFromMemory(preview.Bmp.data(), preview.Bmp.size()) ||
        work.Empty()) {
        DrawNoPreviewMark(target);
        return false;
    }
    work.SetPixelFormat(platform::pf24bit);
    FillWith(target, platform::clWhite);
    PlaceFitted(work, target, nullptr);
    return true;
}

bool RenderDwgThumbnail(const TPictureRequest& r) {
    return RenderThumbnail(r, r.BlackBackground);
}

bool RenderCadThumbnail(const TPictureRequest& r) {
    return RenderThumbnail(r, false);
}

void RegisterDrawingThumbnails() {
    PictureMakers().LoadDwgThumbnail = LoadDwgThumbnail;
    PictureMakers().RenderDwgThumbnail = RenderDwgThumbnail;
    PictureMakers().RenderCadThumbnail = RenderCadThumbnail;
    PictureMakers().DwgPreviewToBitmap = DwgPreviewToBitmap;
    PictureMakers().ReadDwgVersionCode = [](const std::string& path, uint8_t& code) {
        // Opening the file first tells an unreadable file from an unknown version, since
        // DwgFileVersionCode gives 0 for both. On false the caller's code is left unchanged.
        if (!std::ifstream(path, std::ios::binary)) return false;
        code = DwgFileVersionCode(path);
        return true;
    };
}

}  // namespace qeldesk
