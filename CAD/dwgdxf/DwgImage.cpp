/*
 * Loads a DWG stream into a drawing database and presents the result as a picture. The image's
 * stream loader hands the remaining bytes to LoadDwg, which checks the version, runs a TdwgReader
 * inside a read scope and passes back the warning and the unit flag. The converter holds what the
 * steps share: the stop flag, which the reader polls, and the preview bitmap. While a preview is
 * set, painting and size come from it instead of the database. Registration and its reversal run
 * under one lock.
 */
#include "CAD/dwgdxf/DwgImage.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "CAD/base/Constants.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/XrefFiles.h"
#include "CAD/render/ConverterDrawing.h"
#include "platform/core/StreamErrors.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Clipboard.h"
#include "platform/graphics/PictureFormats.h"

namespace ravlin {

// Code 0 accepts the text, 1 and 2 both give the "old" error, and any other code falls to the
// "new" one, so a further result code needs a case of its own here.
TkwDWGVersion DwgVersionFromText(std::string_view text) {
    TkwDWGVersion version = acR2000;
    switch (GetDWGVersionFromHeader(text, version)) {
        case 0:
            return version;
        case 1:
        case 2:
            throw EdwgError("Unsupported old DWG version ID: \"" + std::string(text) + "\"");
        default:
            throw EdwgError("Unsupported new DWG version ID: \"" + std::string(text) + "\"");
    }
}

uint8_t TkwDWGConverter::VersionFromString(std::string_view text) const {
    DwgVersionFromText(text);
    return 0;
}

void TkwDWGConverter::InitializeDrawing() {
    TkwDXFConverter::InitializeDrawing();
    InitializeSectionsBegin();
}

namespace {

// Ends the read on every way out: the database leaves its loading state and hears the end.
struct TdwgReadScope {
    TkwDWGConverter& Conv;
    explicit TdwgReadScope(TkwDWGConverter& conv) : Conv(conv) {
        Conv.BeginRead();
        Conv.SetLoading(true);
    }
    // After a good read LoadDwg has already cleared the loading state, and the status test avoids
    // clearing it twice. When ReadFile throws, the state is still stLoading and is cleared here,
    // before EndRead.
    ~TdwgReadScope() {
        if (Conv.Status() == stLoading) Conv.SetLoading(false);
        Conv.EndRead();
    }
};

}  // namespace

TdwgLoadResult LoadDwg(TkwDWGConverter& conv, std::span<const uint8_t> file,
                       const TdwgProgressEvent& progress, bool readPreview) {
    TdwgLoadResult result;
    // A preview of an earlier load no longer stands for what the database holds.
    conv.SetPreview(nullptr);
    if (file.empty()) return result;
    // The version text takes the first six bytes, such as "AC1015"; with fewer, the copy below
    // would run past the end of the span.
    if (file.size() < 6) throw platform::EReadError();
    const std::string text(file.begin(), file.begin() + 6);
    result.Version = DwgVersionFromText(text);
    conv.HeadVarStructPtr()->Version = static_cast<uint8_t>(result.Version);
    // Files before R13 have a layout of their own, which this reader does not know.
    if (result.Version < acR13) throw EdwgError("Unsupported old DWG version ID: \"" + text + "\"");
    // Must come before the read: the reader asks Stopped() through StopRequested, and a flag left
    // from an earlier StopLoading would still be set.
    conv.ResetStopped();
    TdwgReader reader(&conv, file);
    reader.SetVersion(result.Version);
    reader.OnProgress = progress;
    reader.StopRequested = [&conv] { return conv.Stopped(); };
    reader.ReadPreviewImage = readPreview;
    {
        // The inner block ends the read before the steps below, so the preview, the sorting and
        // the viewport order are handled after EndRead.
        TdwgReadScope scope(conv);
        reader.ReadFile();
        conv.SetLoading(false);
    }
    conv.SetPreview(reader.TakePreview());
    conv.SortEntities();
    reader.SetViewportOrder();
    result.Warning = reader.StoredError();
    result.ObjectsFailed = reader.ObjectsFailed();
    result.Millimetres = reader.Structure().Measurement() == 1;
    return result;
}

void TkwDWGImage::LoadFromStream(platform::TStream& Stream) {
    TkwCADImage::LoadFromStream(Stream);
    // Cleared before anything below can throw, so a failed load does not keep the warning of the
    // previous one.
    FLoadWarning.clear();
    auto* conv = dynamic_cast<TkwDWGConverter*>(Converter());
    if (!conv) throw EdwgError("DWG image without a DWG drawing");
    const int64_t size = Stream.Size() - Stream.Position();
    // A stream positioned past its end gives a negative size, for example 100 - 120 = -20, which
    // becomes an empty buffer instead of a huge allocation.
    std::vector<uint8_t> file(static_cast<size_t>(std::max<int64_t>(size, 0)));
    if (!file.empty()) Stream.ReadBuffer(file.data(), static_cast<int64_t>(file.size()));
    if (file.empty()) {
        GetExtents();
        return;
    }
    const TdwgLoadResult result = LoadDwg(
        *conv, file,
        [this](TProgressStage stage, int32_t done, int32_t count) {
            // The stage is converted by number, so both enumerations must keep matching values.
            DoProgressPercent(static_cast<platform::TProgressStage>(stage), done, count);
        },
        ReadDwgPreviewImages());
    FLoadWarning = result.Warning;
    SetMillimetres(result.Millimetres);
    ApplyViewTwist();
    if (!conv->Preview()) GetExtents();
}

const platform::Bitmap* TkwDWGImage::Preview() const {
    auto* conv = dynamic_cast<const TkwDWGConverter*>(Converter());
    return conv ? conv->Preview() : nullptr;
}

void TkwDWGImage::Draw(platform::Canvas& ACanvas, const platform::TRect& Rect) {
    if (const platform::Bitmap* preview = Preview())
        ACanvas.StretchDraw(Rect, *preview);
    else
        TkwCADImage::Draw(ACanvas, Rect);
}

int32_t TkwDWGImage::GetWidth() const {
    const platform::Bitmap* preview = Preview();
    return preview ? preview->Width() : TkwCADImage::GetWidth();
}

int32_t TkwDWGImage::GetHeight() const {
    const platform::Bitmap* preview = Preview();
    return preview ? preview->Height() : TkwCADImage::GetHeight();
}

void TkwDWGImage::Assign(const platform::TGraphic* Source) {
    auto* source = dynamic_cast<const TkwDWGImage*>(Source);
    auto* conv = dynamic_cast<TkwDWGConverter*>(Converter());
    if (source && source->Preview() && conv) {
        // The bitmap is copied, so each converter owns its own preview and either image can be
        // freed first.
        conv->SetPreview(std::make_unique<platform::Bitmap>(*source->Preview()));
        return;
    }
    TkwCADImage::Assign(Source);
}

TkwDWGImage::TkwDWGImage()
    : TkwImageWithHandles(std::make_shared<TkwConverterDrawing>(
          MakeConverter<TkwDWGConverter>(TkwImageWithHandles::ConverterParams()))) {}

uint16_t TkwDWGImage::ClipboardFormat() {
    static const uint16_t format = platform::RegisterClipboardFormat("Belmarsk DWG Image");
    return format;
}

const TkwImageClass& TkwDWGImage::ImageClass() {
    static const TkwImageClass dwgClass("TkwDWGImage", nullptr,
                                        [] { return std::make_unique<TkwDWGImage>(); });
    return dwgClass;
}

namespace {

// Its address is the key that registration and removal share; one key covers all three extensions.
const char kDwgClassId = 0;

// A local static is built on first use, so a call during static initialisation of another source
// file still finds a constructed mutex.
std::mutex& RegistrationLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

void RegisterDwgImageFormat() {
    std::lock_guard<std::mutex> hold(RegistrationLock());
    RegisterModelClasses();
    TkwDWGImage::ClipboardFormat();
    for (const auto& [ext, description] :
         {std::pair{"dwg", "AutoCAD DWG"}, std::pair{"dwt", "AutoCAD DWT"},
          std::pair{"gp2", "AutoCAD DWG"}}) {
        platform::TPicture::RegisterFileFormat(
            ext, description, [] { return std::make_unique<TkwDWGImage>(); }, &kDwgClassId);
        RegisterFileExtension(ext, TkwDWGImage::ImageClass());
    }
}

void UnregisterDwgImageFormat() {
    std::lock_guard<std::mutex> hold(RegistrationLock());
    platform::TPicture::UnregisterGraphicClass(&kDwgClassId);
    UnregisterFileExtensions(TkwDWGImage::ImageClass());
}

}  // namespace ravlin
