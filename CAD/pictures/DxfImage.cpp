/*
 * Reads DXF into the image's converter from a stream or from clipboard text, and offers the file
 * text back to the clipboard. Clipboard reading wraps the text in a memory stream and goes through
 * the same LoadFromStream as a file. Copying uses two entries, the text itself and a marker in the
 * DXF format that tells it from other plain text.
 */
#include "CAD/pictures/DxfImage.h"

#include <memory>
#include <mutex>

#include "CAD/dwgdxf/DxfLoad.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ModelClasses.h"
#include "platform/graphics/Clipboard.h"
#include "platform/graphics/PictureFormats.h"

namespace ravlin {

namespace {

const char kDxfClassId = 0;

std::mutex& DxfRegistrationLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

TkwCADdxfImage::TkwCADdxfImage() : FCBFormat(ClipboardFormat()) {}

uint16_t TkwCADdxfImage::ClipboardFormat() {
    static const uint16_t format = platform::RegisterClipboardFormat("Belmarsk DXF Image");
    return format;
}

void TkwCADdxfImage::LoadFromClipboardFormat(uint16_t AFormat) {
    std::vector<uint8_t> text;
    // The format given only serves as a check; the data comes from CF_TEXT. A wrong format leaves
    // the text empty and so ends in the same exception as a clipboard without text.
    if (AFormat == FCBFormat) text = platform::TClipboard::GetAsHandle(platform::CF_TEXT);
    if (text.empty()) throw platform::EInvalidGraphic("Invalid DXF data");
    platform::TMemoryViewStream stream(text);
    LoadFromStream(stream);
}

void TkwCADdxfImage::SaveToClipboardFormat(uint16_t& AFormat,
                                           std::vector<uint8_t>& AClipboardObject) {
    // Cleared first, so the early return below reports format 0 and no data.
    AFormat = 0;
    AClipboardObject.clear();
    if (!Converter() || !Converter()->Source()) return;
    platform::TMemoryStream stream;
    SaveToStream(stream);
    const std::span<const uint8_t> bytes = stream.Bytes();
    AClipboardObject.assign(bytes.begin(), bytes.end());
    AFormat = platform::CF_TEXT;
    // The marker's content does not matter, since LoadFromClipboardFormat takes the text from
    // CF_TEXT.
    platform::TClipboard::SetAsHandle(FCBFormat, std::vector<uint8_t>(4, 0));
}

void TkwCADdxfImage::LoadFromStream(platform::TStream& Stream) {
    TkwImageWithHandles::LoadFromStream(Stream);
    TkwDXFConverter* conv = Converter();
    if (!conv) throw platform::EReadError("No drawing to read into");
    TkwLoadingMark mark(this);
    // The file's comment is the image's also when the read raised.
    struct FileInfoKeep {
        TkwCADdxfImage& Image;
        std::string Info;
        // Runs during unwinding too, which is why the info is handed over here and not after the
        // call.
        ~FileInfoKeep() { Image.SetFileInfo(std::move(Info)); }
    } keep{*this, {}};
    // The view twist and extents are passed as a callback, so LoadDxf decides when they run within
    // the load.
    LoadDxf(*conv, Stream, keep.Info, [this] {
        ApplyViewTwist();
        GetExtents();
    });
}

const TkwImageClass& TkwCADdxfImage::ImageClass() {
    static const TkwImageClass dxfClass("TkwCADdxfImage", nullptr,
                                        [] { return std::make_unique<TkwCADdxfImage>(); });
    return dxfClass;
}

void RegisterDxfImageFormat() {
    std::lock_guard<std::mutex> hold(DxfRegistrationLock());
    RegisterModelClasses();
    TkwCADdxfImage::ClipboardFormat();
    platform::TPicture::RegisterFileFormat(
        "dxf", "AutoCAD DXF", [] { return std::make_unique<TkwCADdxfImage>(); }, &kDxfClassId);
    RegisterFileExtension("dxf", TkwCADdxfImage::ImageClass());
}

void UnregisterDxfImageFormat() {
    std::lock_guard<std::mutex> hold(DxfRegistrationLock());
    platform::TPicture::UnregisterGraphicClass(&kDxfClassId);
    UnregisterFileExtensions(TkwCADdxfImage::ImageClass());
}

}  // namespace ravlin
