// fDrawBmp, fDrawCad and fCancelDraw: a drawing file drawn into a bitmap without a window.
#include <QCoreApplication>
#include <algorithm>
#include <memory>
#include <optional>

#include "CAD/model/ConverterFonts.h"
#include "CAD/pictures/DwgImage.h"
#include "CAD/pictures/DxfImage.h"
#include "engine/EngineStart.h"
#include "engine/ExportState.h"
#include "engine/Exports.h"
#include "engine/ThumbnailDrawing.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Clipboard.h"
#include "platform/graphics/PictureFormats.h"

namespace ravlin {

namespace {

// Draws a drawing file into a 24-bit bitmap without a window, or onto a canvas the caller
// supplies. The exported functions turn raw arguments into a target rectangle and flags, then go
// through DrawThumbnail or DrawThumbnailOnThread to LoadAndDraw, which picks a reader by
// extension, loads, fits and paints. The window's path shares this pointer and the cancel flag
// below, and lets events run during the load so that a cancel can arrive. The threaded path
// touches neither and relies on its own stop callback.
TkwCADImage* LoadingThumbnail = nullptr;
bool ThumbnailCancelled = false;

// The comparison is exact, so ext must be in lower case with its dot. Any other extension, even an
// empty one, gets the DWG reader.
std::unique_ptr<platform::TGraphic> ImageFor(const std::string& ext) {
    if (ext == ".dxf") return std::make_unique<TkwCADdxfImage>();
    if (ext == ".plt") {
        std::unique_ptr<platform::TGraphic> plot = platform::TPicture::CreateGraphic(ext);
        if (!plot) throw platform::EInvalidGraphic("No reader of plot files");
        return plot;
    }
    return std::make_unique<TkwDWGImage>();
}

// The image fCancelDraw reaches; a draw started from the events a load lets run restores the
// outer one when it ends.
class TLoadingThumbnail {
public:
    // Null is accepted: it stands for an image that is no TkwCADImage, whose load a cancel cannot
    // stop but only flag.
    explicit TLoadingThumbnail(TkwCADImage* image) : FOuter(LoadingThumbnail) {
        LoadingThumbnail = image;
    }
    ~TLoadingThumbnail() { LoadingThumbnail = FOuter; }
    TLoadingThumbnail(const TLoadingThumbnail&) = delete;
    TLoadingThumbnail& operator=(const TLoadingThumbnail&) = delete;

private:
    TkwCADImage* FOuter;
};

// Each pixel keeps only what a 5-6-5 bitmap holds, widened back so white stays white.
void ReduceTo16Bit(platform::Bitmap& bmp) {
    // The walk steps three bytes a pixel, so the bitmap must already be pf24bit.
    for (int32_t y = 0; y < bmp.Height(); ++y) {
        uint8_t* p = bmp.ScanLine(y);
        for (int32_t x = 0; x < bmp.Width(); ++x, p += 3) {
            // The low bits dropped are refilled from the top bits: 0xFF gives 0xF8 | 0x07 = 0xFF,
            // and 0x85 gives 0x80 | 0x04 = 0x84. The middle byte keeps six bits, so there 0x85
            // becomes 0x84 | 0x02 = 0x86.
            p[0] = uint8_t((p[0] & 0xF8) | (p[0] >> 5));
            p[1] = uint8_t((p[1] & 0xFC) | (p[1] >> 6));
            p[2] = uint8_t((p[2] & 0xF8) | (p[2] >> 5));
        }
    }
}

// Loads and draws; stop is asked during the load (which it stops) and after it.
std::unique_ptr<platform::Bitmap> LoadAndDraw(const std::string& fileName,
                                              const platform::TRect& target, bool inverse,
                                              const std::function<bool()>& stop,
                                              const platform::TGraphic::TProgressEvent& progress) {
    const std::string ext = LowerExtension(fileName);
    std::unique_ptr<platform::TGraphic> image = ImageFor(ext);
    auto* cad = dynamic_cast<TkwCADImage*>(image.get());
    // Only the window's draw is reached by fCancelDraw.
    std::optional<TLoadingThumbnail> loading;
    if (progress) loading.emplace(cad);
    // Without a progress handler the load polls stop itself at each progress call. The lambda
    // holds stop by reference, so it must not outlive this function; it is cleared as soon as the
    // load returns.
    image->OnProgress = progress
                            ? progress
                            : [&stop, cad](platform::TGraphic*, platform::TProgressStage, uint8_t,
                                           bool, const platform::TRect&, const std::string&) {
                                  if (cad && stop()) cad->StopLoading();
                              };
    image->LoadFromFile(fileName);
    image->OnProgress = nullptr;
    if (cad) {
        // The DXF image works its extents out as its load ends; the others may not.
        if (ext != ".dxf") cad->GetExtents();
        cad->SetIsWithoutBorder(true);
        cad->SetBackgroundColor(inverse ? 0x000000 : 0xFFFFFF);
        cad->SetDefaultColor(inverse ? 0xFFFFFF : 0x000000);
        cad->SmoothText = true;
    }
    // An empty drawing may report a size of 0; at least 1 keeps the proportions given to
    // FitDrawingRect usable.
    const int32_t W = std::max(1, image->Width()), H = std::max(1, image->Height());
    // A plot image has no StopLoading to call, so its cancel takes effect here. For the others
    // this keeps a half-loaded drawing from being painted.
    if (stop()) return nullptr;
    // The target's right and bottom edges are included: Left 0 and Right 99 give a width of 100,
    // and the fit below gets 99, the last pixel's index.
    const int32_t w = target.Right - target.Left + 1, h = target.Bottom - target.Top + 1;
    // Drawn in 32 bits, where lines go straight into the pixels, then kept in 24.
    auto bmp = std::make_unique<platform::Bitmap>(w, h, platform::pf32bit);
    bmp->Fill(inverse ? 0x000000 : 0xFFFFFF);
    bmp->GetCanvas().StretchDraw(FitDrawingRect(W, H, w - 1, h - 1), *image);
    bmp->SetPixelFormat(platform::pf24bit);
    ReduceTo16Bit(*bmp);
    return bmp;
}

}  // namespace

std::unique_ptr<platform::Bitmap> DrawThumbnail(const std::string& fileName,
                                                const platform::TRect& target, bool inverse) {
    StartEngine();
    // Cleared before the load, so a cancel given before this call does not carry over into it.
    ThumbnailCancelled = false;
    const std::string ext = LowerExtension(fileName);
    if (ext == ".dxf" || ext == ".dwg") SetSearchPathFor(fileName);
    // How a host's cancel button reaches fCancelDraw during the load.
    return LoadAndDraw(
        fileName, target, inverse, [] { return ThumbnailCancelled; },
        [](platform::TGraphic*, platform::TProgressStage, uint8_t, bool, const platform::TRect&,
           const std::string&) { QCoreApplication::processEvents(); });
}

std::unique_ptr<platform::Bitmap> DrawThumbnailOnThread(const std::string& fileName,
                                                        const std::string& fontPath,
                                                        const platform::TRect& target, bool inverse,
                                                        const std::function<bool()>& stop) {
    StartEngine();
    // Lives until the function returns, so it covers both the load and the drawing that follows
    // it.
    TkwThreadSHXSearchPath fonts(SearchPathFor(fileName, fontPath));
    return LoadAndDraw(fileName, target, inverse, stop, nullptr);
}

// Stopping the load ends it early, and the flag makes LoadAndDraw answer null afterwards. The flag
// alone serves when no image is registered.
void CancelThumbnail() {
    if (LoadingThumbnail) LoadingThumbnail->StopLoading();
    ThumbnailCancelled = true;
}

}  // namespace ravlin

using namespace ravlin;

platform::Bitmap* fDrawBmp(const char* fileName, const char* fontPath, int32_t left, int32_t top,
                           int32_t right, int32_t bottom, int32_t inverse) {
    try {
        // A null or empty path leaves the engine's present font path in force.
        if (fontPath && *fontPath) EngineFontPath() = fontPath;
        // Only the low byte of inverse counts, so 256 reads as off. The released bitmap belongs to
        // the caller, who hands it back to fFreeBmp.
        return DrawThumbnail(fileName ? fileName : "", {left, top, right, bottom},
                             (inverse & 0xFF) != 0)
            .release();
    } catch (...) {
        return nullptr;  // the host learns of a failure by the missing bitmap
    }
}

void fFreeBmp(platform::Bitmap* bitmap) {
    delete bitmap;
}

void fCancelDraw() {
    CancelThumbnail();
}

platform::Bitmap* fDrawBmpOnThread(const char* fileName, const char* fontPath, int32_t right,
                                   int32_t bottom, int32_t inverse, int32_t (*stop)(void* context),
                                   void* context) {
    try {
        // A null stop callback means the draw is never stopped. The size comes from the last
        // pixel's indexes: right 99 and bottom 49 give 100 by 50.
        return DrawThumbnailOnThread(fileName ? fileName : "", fontPath ? fontPath : "",
                                     {0, 0, right, bottom}, (inverse & 0xFF) != 0,
                                     [stop, context] { return stop && stop(context) != 0; })
            .release();
    } catch (...) {
        return nullptr;
    }
}

void fDrawCad(const std::string& fileName, const std::string& fontPath, platform::Canvas& canvas,
              int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t inverse) {
    // Set even when empty, unlike in fDrawBmp. Nothing is caught here either, so a read failure
    // reaches the caller, while a cancelled draw leaves the canvas as it was.
    EngineFontPath() = fontPath;
    const std::unique_ptr<platform::Bitmap> bmp =
        DrawThumbnail(fileName, {left, top, right, bottom}, (inverse & 0xFF) != 0);
    if (bmp) canvas.StretchDraw({left, top, right, bottom}, *bmp);
}
