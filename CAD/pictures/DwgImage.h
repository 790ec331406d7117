#pragma once
// The image class of DWG drawings and its registration as a picture format. A preview the load
// kept in place of the drawing is decoded here, when the image is drawn or measured.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/model/FileExtensionRegistry.h"
#include "CAD/render/FormatImageBases.h"
#include "platform/graphics/Bitmap.h"

namespace ravlin {

// The image of .dwg, .dwt and .gp2 files; its drawing must be a TkwDWGConverter.
class TkwDWGImage : public TkwImageWithHandles {
public:
    // A new DWG drawing that checks the handles it is given.
    TkwDWGImage();
    explicit TkwDWGImage(std::shared_ptr<TkwImageDrawing> Drawing)
        : TkwImageWithHandles(std::move(Drawing)) {}
    // Reads the rest of the stream as a DWG file; an empty stream loads nothing. While the
    // library reads preview images, a file's stored preview stands for its drawing.
    void LoadFromStream(platform::TStream& Stream) override;
    // A preview draws itself and gives the size; without one, the drawing does.
    void Draw(platform::Canvas& ACanvas, const platform::TRect& Rect) override;
    // From a DWG image with a preview only the preview is copied.
    void Assign(const platform::TGraphic* Source) override;
    // The drawing's preview decoded; null when it has none or it does not decode.
    const platform::Bitmap* Preview() const;
    // Reads only the preview a DWG file stores, never its drawing; the image then draws and
    // measures as that preview. False, with no preview kept, when the file is no DWG file of
    // R13 or later or stores none that decodes. A file that cannot be opened raises.
    bool LoadPreviewFromFile(const std::filesystem::path& fileName);
    bool IsNativeCADFormat() const override { return true; }
    // Empty, or the warning of the last load: the first object that could not be read.
    const std::string& LoadWarning() const { return FLoadWarning; }
    // The clipboard format "Belmarsk DWG Image".
    static uint16_t ClipboardFormat();
    // The class the drawing's extension registry makes DWG images by.
    static const TkwImageClass& ImageClass();

protected:
    // A preview is drawn as its bitmap.
    bool MayDrawInBands() const override { return !Preview(); }
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;

private:
    std::string FLoadWarning;
    // The preview bytes last decoded and their bitmap.
    mutable std::vector<uint8_t> FDecodedBytes;
    mutable std::unique_ptr<platform::Bitmap> FDecoded;
};

// What the library does once at start for DWG: the model classes entered in the class
// registry, the clipboard format, and .dwg, .dwt and .gp2 registered as picture formats and in
// the drawing's extension registry (external references load through it). Calling it again
// changes nothing.
void RegisterDwgImageFormat();
// Takes the registrations of the DWG image back (the model classes stay).
void UnregisterDwgImageFormat();

}  // namespace ravlin
