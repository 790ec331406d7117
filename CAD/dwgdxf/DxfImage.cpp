/*
 * Loads a DXF drawing from a stream or the clipboard into the image's converter, and registers the
 * image class for the "dxf" extension. Loading chooses the text or the binary reader, runs it over
 * the converter's own copy of the bytes, then applies the view twist and computes the extents.
 * Small guard objects close the read in a fixed order, even when it throws. A thread-local pointer
 * names the image being loaded for the length of that span.
 */
#include "CAD/dwgdxf/DxfImage.h"

#include <memory>
#include <mutex>

#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ModelClasses.h"
#include "platform/graphics/Clipboard.h"
#include "platform/graphics/PictureFormats.h"

namespace ravlin {

namespace {

// Per thread, so that loads on two threads each see only their own image.
thread_local const TkwCADdxfImage* tLoadingImage = nullptr;

// The calling thread's loading image for the span of one read, whatever way it ends.
class TdxfLoadingMark {
public:
    // Remembers the earlier image, so a load nested in another gives the outer one back when it
    // ends.
    explicit TdxfLoadingMark(const TkwCADdxfImage* AImage) : FPrevious(tLoadingImage) {
        tLoadingImage = AImage;
    }
    ~TdxfLoadingMark() { tLoadingImage = FPrevious; }
    TdxfLoadingMark(const TdxfLoadingMark&) = delete;
    TdxfLoadingMark& operator=(const TdxfLoadingMark&) = delete;

private:
    const TkwCADdxfImage* FPrevious;
};

// The database hears the end of the read and the image takes the file's comment, also when
// the read raised.
class TdxfReadEnd {
public:
    TdxfReadEnd(TkwCADdxfImage& AImage, TkwDXFConverter& AConv, const TdxfReader& AReader)
        : FImage(AImage), FConv(AConv), FReader(AReader) {}
    ~TdxfReadEnd() {
        FConv.EndRead();
        FImage.SetFileInfo(FReader.FileInfo());
    }
    TdxfReadEnd(const TdxfReadEnd&) = delete;
    TdxfReadEnd& operator=(const TdxfReadEnd&) = delete;

private:
    TkwCADdxfImage& FImage;
    TkwDXFConverter& FConv;
    const TdxfReader& FReader;
};

// Only the address matters: it is the key under which the format is registered and later
// unregistered.
const char kDxfClassId = 0;

std::mutex& RegistrationLock() {
    // A function-local static is built on first use and its initialisation is thread-safe, so
    // registration may run before other globals are ready.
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
    // The private format only marks that a drawing is there; the drawing itself is read from the
    // plain text format. Any other format leaves the buffer empty and ends in the exception below.
    if (AFormat == FCBFormat) text = platform::TClipboard::GetAsHandle(platform::CF_TEXT);
    if (text.empty()) throw platform::EInvalidGraphic("Invalid DXF data");
    platform::TMemoryViewStream stream(text);
    LoadFromStream(stream);
}

void TkwCADdxfImage::SaveToClipboardFormat(uint16_t& AFormat,
                                           std::vector<uint8_t>& AClipboardObject) {
    // Format 0 with an empty object is the result when there is no converter or no source.
    AFormat = 0;
    AClipboardObject.clear();
    if (!Converter() || !Converter()->Source()) return;
    platform::TMemoryStream stream;
    SaveToStream(stream);
    const std::span<const uint8_t> bytes = stream.Bytes();
    AClipboardObject.assign(bytes.begin(), bytes.end());
    AFormat = platform::CF_TEXT;
    // Four zero bytes go under the private format as the marker that LoadFromClipboardFormat asks
    // for; the real bytes are returned as text.
    platform::TClipboard::SetAsHandle(FCBFormat, std::vector<uint8_t>(4, 0));
}

void TkwCADdxfImage::LoadFromStream(platform::TStream& Stream) {
    TkwImageWithHandles::LoadFromStream(Stream);
    TkwDXFConverter* conv = Converter();
    if (!conv) throw platform::EReadError("No drawing to read into");
    int32_t groupCodeSize = 0;
    const bool binary = IsBinaryDXF(Stream, groupCodeSize);
    // The reader parses the database's copy of the bytes, so the database can tell how far
    // the read has come.
    conv->SetSourceStream(Stream);
    const std::span<const uint8_t> data = conv->Source()->Bytes();
    std::unique_ptr<TdxfReader> reader =
        binary ? std::make_unique<TdxfBinReader>(data, groupCodeSize, conv)
               : std::make_unique<TdxfReader>(data, conv);
    {
        // Guards are destroyed in reverse order: the source is released first, then EndRead runs
        // and the file comment is taken, and the loading mark goes last. The reader is declared
        // outside this block because the second step still uses it.
        TdxfLoadingMark mark(this);
        conv->BeginRead();
        // Built only after BeginRead has returned, so EndRead is not called for a read that failed
        // to begin.
        TdxfReadEnd end(*this, *conv, *reader);
        struct SourceRelease {
            TkwDXFConverter* Conv;
            ~SourceRelease() { Conv->ReleaseSource(); }
        } release{conv};
        reader->Read();
        // Twist and extents are worked out while the source is still held and IsLoading is still
        // true on this thread.
        ApplyViewTwist();
        GetExtents();
    }
}

bool TkwCADdxfImage::IsLoading() const {
    return tLoadingImage == this;
}

const TkwCADdxfImage* TkwCADdxfImage::LoadingImage() {
    return tLoadingImage;
}

const TkwImageClass& TkwCADdxfImage::ImageClass() {
    static const TkwImageClass dxfClass("TkwCADdxfImage", nullptr,
                                        [] { return std::make_unique<TkwCADdxfImage>(); });
    return dxfClass;
}

void RegisterDxfImageFormat() {
    // Registering and unregistering share one lock, so neither sees the other half done.
    std::lock_guard<std::mutex> hold(RegistrationLock());
    RegisterModelClasses();
    TkwCADdxfImage::ClipboardFormat();
    platform::TPicture::RegisterFileFormat(
        "dxf", "AutoCAD DXF", [] { return std::make_unique<TkwCADdxfImage>(); }, &kDxfClassId);
    RegisterFileExtension("dxf", TkwCADdxfImage::ImageClass());
}

void UnregisterDxfImageFormat() {
    std::lock_guard<std::mutex> hold(RegistrationLock());
    platform::TPicture::UnregisterGraphicClass(&kDxfClassId);
    UnregisterFileExtensions(TkwCADdxfImage::ImageClass());
}

}  // namespace ravlin
