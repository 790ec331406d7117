/*
 * Turns a CGM stream into a drawing by handing it to a loader that lives only for the load, then
 * fits the view and extents to the result. Failure is reported through an error flag taken from
 * the loader. The same code adapts pen widths while drawing and enters the class in the picture
 * and extension registries under one lock.
 */
#include "CAD/pictures/CgmImage.h"

#include <cmath>
#include <mutex>

#include "CAD/import/cgm/CgmLoad.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/render/DrawingPass.h"
#include "platform/graphics/Clipboard.h"
#include "platform/graphics/PictureFormats.h"

namespace ravlin {

namespace {

// Only the address matters: it is the key under which the picture format is registered and later
// taken back.
const char kCgmClassId = 0;

std::mutex& CgmRegistrationLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

TkwCGMImage::TkwCGMImage() {
    if (TkwDXFConverter* conv = Converter()) TkwCGMLoader::PrepareDrawing(*conv);
    SetStretch(false);
}

TkwCGMImage::~TkwCGMImage() = default;

uint16_t TkwCGMImage::ClipboardFormat() {
    static const uint16_t format = platform::RegisterClipboardFormat("Belmarsk CGM Image");
    return format;
}

const TkwImageClass& TkwCGMImage::ImageClass() {
    static const TkwImageClass cgmClass("TkwCGMImage", nullptr,
                                        [] { return std::make_unique<TkwCGMImage>(); });
    return cgmClass;
}

void TkwCGMImage::LoadFromStream(platform::TStream& Stream) {
    TkwVectorImage::LoadFromStream(Stream);
    FError = false;
    TkwDXFConverter* conv = Converter();
    if (!conv) {
        FError = true;
        return;
    }
    TkwLoadingMark mark(this);
    // Layout 0 is current while the loader runs; afterwards the layout the loader names, if it
    // names one, takes its place.
    if (TkwDXFEntity* model = GetLayout(0)) SetCurrentLayout(model);
    // A member and not a local, so that StopLoading can reach the loader during the read, for
    // instance from a progress handler. Outside a load the pointer is null and StopLoading does
    // nothing.
    FLoader = std::make_unique<TkwCGMLoader>(*conv);
    FLoader->OnProgress = [this](TProgressStage Stage, int64_t Done, int64_t Count) {
        DoProgressPercent(static_cast<platform::TProgressStage>(Stage), Done, Count);
    };
    FLoader->LoadFromStream(Stream);
    FError = FLoader->Error();
    if (TkwDXFEntity* shown = FLoader->CurrentLayout()) SetCurrentLayout(shown);
    FLoader.reset();
    ApplyViewTwist();
    GetExtents();
    SetDefaultPlotSettings(false, false);
}

void TkwCGMImage::StopLoading() {
    if (FLoader) FLoader->StopLoading();
}

void TkwCGMImage::ApplyLineWeight(const TkwDXFEntity* Entity) {
    TkwVectorImage::ApplyLineWeight(Entity);
    TkwPens& pens = Pass().Pens;
    if (!Entity) return;
    // CGM widths are lengths of the picture (VDC units): the pen grows and shrinks with it.
    if (IsShowLineWeight() && Entity->LineWeight() > 0) {
        const TFMatrix& m = IterateMatrix();
        // The length of the matrix's X axis is the scale: with EX at (3, 4) it is 5, so a weight
        // of 2 gives a pen of 10 at a line weight scale of 1.
        pens.SetPenWidth(Entity->LineWeight() * std::hypot(m.EX.X, m.EX.Y) * LineWeightScale());
    }
    if (pens.FPenWidth <= 1) return;
    const auto style = static_cast<uint32_t>(Entity->GetEndCapStyle() | Entity->GetJoinStyle());
    pens.SetGeometricPenMiter(TkwPens::PS_GEOMETRIC | style, 10);
}

void RegisterCgmImageFormat() {
    std::lock_guard<std::mutex> hold(CgmRegistrationLock());
    RegisterModelClasses();
    TkwCGMImage::ClipboardFormat();
    platform::TPicture::RegisterFileFormat(
        "cgm", "CGM image", [] { return std::make_unique<TkwCGMImage>(); }, &kCgmClassId);
    RegisterFileExtension("cgm", TkwCGMImage::ImageClass());
}

void UnregisterCgmImageFormat() {
    std::lock_guard<std::mutex> hold(CgmRegistrationLock());
    // Takes back both registrations; the model classes and the clipboard format stay.
    platform::TPicture::UnregisterGraphicClass(&kCgmClassId);
    UnregisterFileExtensions(TkwCGMImage::ImageClass());
}

}  // namespace ravlin
