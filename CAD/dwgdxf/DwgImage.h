#pragma once
// The drawing database of DWG files, the load that fills it (the version check, the choice of
// reader and the steps around the read) and the image class of DWG drawings. A fault in one
// object leaves the drawing without that object; the load then answers a warning that names
// the object's handle.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "CAD/base/Enums.h"
#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/Converter.h"
#include "CAD/model/FileExtensionRegistry.h"
#include "CAD/render/FormatImageBases.h"
#include "platform/graphics/Bitmap.h"

namespace ravlin {

// The version of a DWG version text; raises EdwgError "Unsupported old DWG version ID:" or
// "Unsupported new DWG version ID:" with the text quoted.
TkwDWGVersion DwgVersionFromText(std::string_view text);

class TkwDWGConverter : public TkwDXFConverter {
public:
    using TkwDXFConverter::TkwDXFConverter;

    // 0 for a supported DWG version text; raises otherwise.
    uint8_t VersionFromString(std::string_view text) const override;
    // Every new DWG drawing starts with its tables in place.
    void InitializeDrawing() override;
    void StopLoading() override { FStopped = true; }
    bool Stopped() const { return FStopped; }
    // A load starts unstopped, whatever an earlier load was told.
    void ResetStopped() { FStopped = false; }
    // The file's own preview when a load read it in place of the drawing; null otherwise.
    const platform::Bitmap* Preview() const { return FImage.get(); }
    void SetPreview(std::unique_ptr<platform::Bitmap> image) { FImage = std::move(image); }

private:
    bool FStopped = false;
    std::unique_ptr<platform::Bitmap> FImage;
};

struct TdwgLoadResult {
    TkwDWGVersion Version = acR2000;
    // Empty, or "EdwgError: Entity handle = $2F." for the first object that could not be read.
    std::string Warning;
    int32_t ObjectsFailed = 0;
    bool Millimetres = false;  // the drawing's MEASUREMENT is metric
};

// Reads a whole DWG file into the database. An empty file reads nothing; a file shorter than
// its version text raises the stream's read error; structural faults raise EdwgError. With
// readPreview, a file that stores a preview gives only that (the database's Preview) and its
// drawing is not read.
TdwgLoadResult LoadDwg(TkwDWGConverter& conv, std::span<const uint8_t> file,
                       const TdwgProgressEvent& progress = {}, bool readPreview = false);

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
    const platform::Bitmap* Preview() const;
    bool IsNativeCADFormat() const override { return true; }
    // Empty, or the warning of the last load: the first object that could not be read.
    const std::string& LoadWarning() const { return FLoadWarning; }
    // The clipboard format "Belmarsk DWG Image".
    static uint16_t ClipboardFormat();
    // The class the drawing's extension registry makes DWG images by.
    static const TkwImageClass& ImageClass();

protected:
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;

private:
    std::string FLoadWarning;
};

// What the library does once at start for DWG: the model classes entered in the class
// registry, the clipboard format, and .dwg, .dwt and .gp2 registered as picture formats and in
// the drawing's extension registry (external references load through it). Calling it again
// changes nothing.
void RegisterDwgImageFormat();
// Takes the registrations of the DWG image back (the model classes stay).
void UnregisterDwgImageFormat();

}  // namespace ravlin
