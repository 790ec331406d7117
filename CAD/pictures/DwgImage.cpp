/*
 * Loads DWG files into a converter, or shows the preview bitmap stored in a file in place of its
 * drawing. The converter holds the preview's raw bytes, and Preview() decodes them on demand;
 * drawing, measuring and assigning all ask it first and fall back to the base class when it
 * answers null. Loading takes the preview only if the process setting allows it and no external
 * reference is loading on this thread. Registration enters the class for its three extensions
 * under one lock.
 */
#include "CAD/pictures/DwgImage.h"

#include <algorithm>
#include <mutex>
#include <span>
#include <vector>

#include "CAD/dwgdxf/DwgFileLayout.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/XrefFiles.h"
#include "CAD/render/ConverterDrawing.h"
#include "platform/core/Streams.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Clipboard.h"
#include "platform/graphics/PictureFormats.h"

namespace ravlin {

void TkwDWGImage::LoadFromStream(platform::TStream& Stream) {
    TkwCADImage::LoadFromStream(Stream);
    FLoadWarning.clear();
    auto* conv = dynamic_cast<TkwDWGConverter*>(Converter());
    if (!conv) throw EdwgError("DWG image without a DWG drawing");
    const int64_t size = Stream.Size() - Stream.Position();
    // Bytes in memory already are read where they are: a drawing is never held twice.
    std::vector<uint8_t> copy;
    // Points either into the stream's own memory or into the copy above, which is declared outside
    // the branch so that it outlives both load calls.
    std::span<const uint8_t> file;
    if (auto* memory = dynamic_cast<platform::TCustomMemoryStream*>(&Stream)) {
        // The unread part is the tail: a stream of 100 bytes at position 30 has a size of 70 here,
        // and the last 70 bytes are taken. A position past the end counts as nothing left.
        file = memory->Bytes().last(static_cast<size_t>(std::max<int64_t>(size, 0)));
        // Leaves the stream at its end, as the reading branch does.
        Stream.Seek(0, platform::soEnd);
    } else {
        copy.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
        if (!copy.empty()) Stream.ReadBuffer(copy.data(), static_cast<int64_t>(copy.size()));
        file = copy;
    }
    if (file.empty()) {
        GetExtents();
        return;
    }
    const TdwgProgressEvent progress = [this](TProgressStage stage, int32_t done, int32_t count) {
        DoProgressPercent(static_cast<platform::TProgressStage>(stage), done, count);
    };
    TdwgLoadResult result = LoadDwg(*conv, file, progress, ReadDwgPreviewImages());
    // A stored preview that does not decode shows nothing: the drawing stands for it.
    if (!conv->Preview().empty() && !Preview()) result = LoadDwg(*conv, file, progress);
    FLoadWarning = result.Warning;
    SetMillimetres(result.Millimetres);
    ApplyViewTwist();
    // With a preview the size comes from the bitmap, so the drawing's extents are not needed.
    if (!Preview()) GetExtents();
}

// Decodes again only when the converter's bytes differ from those decoded last. A failed decode
// keeps the bytes but drops the bitmap, so the next call answers null without another try.
// Although const, it writes the cached fields, so calls on one image from several threads need a
// lock outside.
const platform::Bitmap* TkwDWGImage::Preview() const {
    auto* conv = dynamic_cast<const TkwDWGConverter*>(Converter());
    if (!conv || conv->Preview().empty()) return nullptr;
    if (conv->Preview() != FDecodedBytes) {
        FDecodedBytes = conv->Preview();
        FDecoded = std::make_unique<platform::Bitmap>();
        if (!FDecoded->LoadFromMemory(FDecodedBytes.data(), FDecodedBytes.size()) ||
            FDecoded->Empty())
            FDecoded.reset();
    }
    return FDecoded.get();
}

bool TkwDWGImage::LoadPreviewFromFile(const std::filesystem::path& fileName) {
    auto* conv = dynamic_cast<TkwDWGConverter*>(Converter());
    if (!conv) return false;
    const std::vector<uint8_t> file = platform::ReadFileBytes(fileName);
    // The old preview goes before any check, so each later failure leaves none. The file is read
    // earlier still: if that raises, the old preview is kept.
    conv->SetPreview({});
    if (file.size() < 6) return false;
    try {
        // The version text is the first six bytes, which is why shorter files were turned away
        // above.
        if (DwgVersionFromText(std::string(file.begin(), file.begin() + 6)) < acR13) return false;
        TdwgFileStructure structure;
        structure.Read(file);
        conv->SetPreview(structure.Preview());
    } catch (const platform::Exception&) {
        return false;
    }
    // Decodes now, not at the first draw, so that true means there is a bitmap to show.
    if (Preview()) return true;
    conv->SetPreview({});
    return false;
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
        // The static cast holds because source->Preview() answers non-null only after finding a
        // TkwDWGConverter. Returning here skips the base class's Assign, so this image's drawing
        // is not replaced by the source's.
        conv->SetPreview(static_cast<const TkwDWGConverter*>(source->Converter())->Preview());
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

// Its address is the key shared by the three extensions, so one call takes all of them back.
const char kDwgClassId = 0;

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
