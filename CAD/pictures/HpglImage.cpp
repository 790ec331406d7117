/*
 * Reads HPGL plots into a converter and works out their paper size in hundredths of a millimetre.
 * The size comes from the drawing's extents, and a plot size given in the file replaces either
 * side when the PS setting is on. It is worked out anew whenever the extents, the setting or the
 * assigned source change, and the conversions between plotter steps and millimetres rest on it.
 * Registration happens once under a lock and can be repeated after it is taken back.
 */
#include "CAD/pictures/HpglImage.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "CAD/import/hpgl/HpglConverter.h"
#include "CAD/import/hpgl/HpglLoad.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/PlotSettings.h"
#include "CAD/render/ConverterDrawing.h"
#include "platform/graphics/Clipboard.h"
#include "platform/graphics/PictureFormats.h"

namespace ravlin {

namespace {

const char kHpglClassId = 0;
// Read and written only under the registration lock.
bool gHpglRegistered = false;

std::mutex& HpglRegistrationLock() {
    static std::mutex lock;
    return lock;
}

// Hundredths of a millimetre, to the nearest (halves to even).
int32_t Hundredths(double value) {
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(value);
    // Written as a negation so that NaN, which fails every comparison, also gives 0. The bound
    // stays below the int32_t limit of 2147483647, so the cast cannot overflow.
    if (!(std::fabs(r) < 2e9)) return 0;
    return int32_t(r);
}

// Plot size PS and IN leave untouched: the plotter's own page.
bool IsDefaultSide(double side, double plotterDefault) {
    return side == 0 || side == plotterDefault;
}

}  // namespace

TkwHPGLImage::TkwHPGLImage()
    : TkwVectorImage(std::make_shared<TkwConverterDrawing>(MakeConverter<TkwHPGLConverter>())),
      FCBFormat(ClipboardFormat()) {
    if (TkwDXFConverter* conv = Converter()) conv->SetUseSHXFonts(false);
}

uint16_t TkwHPGLImage::ClipboardFormat() {
    static const uint16_t format = platform::RegisterClipboardFormat("Belmarsk HPGL Image");
    return format;
}

const TkwImageClass& TkwHPGLImage::ImageClass() {
    static const TkwImageClass hpglClass("TkwHPGLImage", nullptr,
                                         [] { return std::make_unique<TkwHPGLImage>(); });
    return hpglClass;
}

void TkwHPGLImage::LoadFromStream(platform::TStream& Stream) {
    TkwVectorImage::LoadFromStream(Stream);
    TkwDXFConverter* conv = Converter();
    if (!conv) throw platform::EReadError("No drawing to read into");
    // A load that starts inside another on this thread (an external reference of the drawing
    // loading) is marked for its span and leaves the other one to go on.
    TkwLoadingMark mark(this);
    struct TLoadEnd {
        TkwDXFConverter& Conv;
        ~TLoadEnd() { Conv.SetLoading(false); }
    } end{*conv};
    // Raised only after the guard exists, so the mark is lowered again even if the read throws.
    conv->SetLoading(true);
    TkwPlotReadOptions options;
    options.UsePSInstruction = FUsePSInstr;
    options.OnProgress = [this](uint8_t stage, int64_t done, int64_t count) {
        DoProgress(stage, done, count);
    };
    const TFPoint page = ReadPlotData(*conv, Stream, options);
    ApplyViewTwist();
    if (IsLoading()) GetExtents();
    for (int32_t i = 0, n = conv->LayoutsCount(); i < n; ++i) {
        auto* layout = dynamic_cast<TkwDXFLayout*>(conv->GetLayout(i));
        TkwDXFPlotSettings* plot = layout ? layout->PlotSettings() : nullptr;
        if (!plot) continue;
        // The plot window becomes the layout's box, and the image origin takes the distances of
        // its lower left corner from zero: a corner at (-20, 5) gives an origin of (20, 5).
        const TFRect box = layout->Box();
        TkwPlotSettingsData* data = plot->DataPtr();
        data->PlotWindowAreaMin = {box.Left, box.Bottom};
        data->PlotWindowAreaMax = {box.Right, box.Top};
        data->PaperImageOrigin = {std::fabs(box.Left), std::fabs(box.Bottom)};
    }
    FPage = page;
    // The extents were applied before the plot size was known.
    UpdatePaperSize();
    RotateImages();
    SetDefaultPlotSettings(false, false);
}

void TkwHPGLImage::DoProgress(uint8_t Stage, int64_t Done, int64_t Count) {
    DoProgressPercent(platform::TProgressStage(Stage), Done, Count);
}

void TkwHPGLImage::Assign(const platform::TGraphic* Source) {
    TkwVectorImage::Assign(Source);
    // Another HPGL image also hands over its setting and page, both of which the paper size
    // depends on, so it is worked out after them. Assigning the image to itself skips this.
    if (const auto* plot = dynamic_cast<const TkwHPGLImage*>(Source); plot && plot != this) {
        FUsePSInstr = plot->FUsePSInstr;
        FPage = plot->FPage;
        UpdatePaperSize();
    }
}

void TkwHPGLImage::SetUsePSInstruction(bool Value) {
    if (Value == FUsePSInstr) return;
    FUsePSInstr = Value;
    UpdatePaperSize();
}

void TkwHPGLImage::ApplyExtents(const TFRect& ABox, bool AIsDefinedSpace) {
    TkwVectorImage::ApplyExtents(ABox, AIsDefinedSpace);
    // Keeps the paper size in step with each change of the extents.
    UpdatePaperSize();
}

void TkwHPGLImage::SetDefaultViewModePlotSettings() {
    ShowPlotSetting = true;
    ShowPlotForModel = true;
    ShowPlotMargins = true;
}

void TkwHPGLImage::UpdatePaperSize() {
    const TFRect& pure = PureExtents();
    const double w = pure.Right - pure.Left, h = pure.Top - pure.Bottom;
    // Extents count as millimetres here: a width of 210 gives 21000. These values stand unless a
    // plot size replaces them below.
    FMMWidth = Hundredths(w * 100);
    FMMHeight = Hundredths(h * 100);
    if (!FUsePSInstr) return;
    // A plotter unit is 0.025 mm: 2.5 hundredths.
    if (!IsDefaultSide(FPage.X, 8128)) FMMWidth = std::abs(Hundredths(FPage.X * 2.5));
    // Each side is judged alone. A height of 8000 units gives 20000 hundredths, or 200 mm, while 0
    // or 10160 keeps the height from the extents. A negative side counts by its size.
    if (!IsDefaultSide(FPage.Y, 10160)) FMMHeight = std::abs(Hundredths(FPage.Y * 2.5));
}

// Scales the offset from the box's lower left corner by paper size over box size. With a box from
// 0 to 400 and a paper width of 10000, step 100 lands at 100 * 100 / 400 = 25 mm.
TFPoint TkwHPGLImage::ConvertHPGLStepsToMM(const TFPoint& P) const {
    const TFRect box = Drawing().LayoutBox(CurrentLayout());
    double w = box.Right - box.Left, h = box.Top - box.Bottom;
    // A flat box would divide by zero; 1 stands in for the missing side.
    if (w == 0) w = 1;
    if (h == 0) h = 1;
    return {MMWidth() / 100.0 * (P.X - box.Left) / w, MMHeight() / 100.0 * (P.Y - box.Bottom) / h,
            0};
}

// The inverse of ConvertHPGLStepsToMM: with the same box and paper, 25 mm gives 400 * 25 * 100 /
// 10000 = step 100. Here the paper size is the divisor, so it is the one guarded against zero.
TFPoint TkwHPGLImage::ConvertMMToHPGLSteps(const TFPoint& P) const {
    const TFRect box = Drawing().LayoutBox(CurrentLayout());
    double mw = MMWidth(), mh = MMHeight();
    if (mw == 0) mw = 1;
    if (mh == 0) mh = 1;
    return {box.Left + (box.Right - box.Left) * P.X * 100 / mw,
            box.Bottom + (box.Top - box.Bottom) * P.Y * 100 / mh, 0};
}

void RegisterHpglImageFormat() {
    std::lock_guard<std::mutex> hold(HpglRegistrationLock());
    // Once: a format registered for a plot extension since then is left in place.
    if (gHpglRegistered) return;
    gHpglRegistered = true;
    RegisterModelClasses();
    TkwHPGLImage::ClipboardFormat();
    for (std::string_view ext : PlotFileExtensions) {
        platform::TPicture::RegisterFileFormat(
            std::string(ext), "HPGL/2 image", [] { return std::make_unique<TkwHPGLImage>(); },
            &kHpglClassId);
        RegisterFileExtension(ext, TkwHPGLImage::ImageClass());
    }
}

void UnregisterHpglImageFormat() {
    std::lock_guard<std::mutex> hold(HpglRegistrationLock());
    platform::TPicture::UnregisterGraphicClass(&kHpglClassId);
    // Lets a later RegisterHpglImageFormat do its work again instead of returning early.
    gHpglRegistered = false;
}

}  // namespace ravlin
