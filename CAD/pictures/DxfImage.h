#pragma once
// The image of DXF drawings, text and binary, and its registration as the picture format of
// .dxf files. Loads on different threads never meet: each has its own reader and database,
// and the marker of the image being loaded is kept per thread (TkwCADImage::LoadingImage).
#include <cstdint>
#include <string>
#include <vector>

#include "CAD/model/FileExtensionRegistry.h"
#include "CAD/render/FormatImageBases.h"

namespace ravlin {

class TkwCADdxfImage : public TkwImageWithHandles {
public:
    TkwCADdxfImage();

    // Reads the rest of the stream as a DXF file into the image's drawing. A read error
    // reaches the caller; the drawing then keeps what was read, with loading ended.
    void LoadFromStream(platform::TStream& Stream) override;
    bool IsNativeCADFormat() const override { return true; }
    // DXF text travels on the clipboard as plain text, marked by the DXF clipboard format.
    // Given that format, reads the clipboard's text; any other format, or no text, raises
    // EInvalidGraphic "Invalid DXF data".
    void LoadFromClipboardFormat(uint16_t AFormat);
    // The file text with CF_TEXT, while the drawing holds its file; the marker goes on the
    // clipboard. Format 0 and no data otherwise.
    void SaveToClipboardFormat(uint16_t& AFormat, std::vector<uint8_t>& AClipboardObject);
    // The clipboard format "Belmarsk DXF Image".
    static uint16_t ClipboardFormat();

    // The class the drawing's extension registry makes DXF images by.
    static const TkwImageClass& ImageClass();

private:
    uint16_t FCBFormat;
};

// What the library does once at start for DXF: the model classes entered in the class
// registry, and .dxf registered as a picture format and in the drawing's extension registry
// (external references load through it). Calling it again changes nothing. It runs before
// any load: loads only read the registries.
void RegisterDxfImageFormat();
// Takes the registrations of the DXF image back (the model classes stay).
void UnregisterDxfImageFormat();

}  // namespace ravlin
